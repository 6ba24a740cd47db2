// The main window's entry to the image sample conversion: the work is standalone in
// images/ImageSamples.cpp; the window adds its current CMYK converter.
#include "document/Document.h"
#include "images/ImageSamples.h"

namespace vellumor {

void TDocument::InterPretPicData(uint8_t* nbuf, int64_t nbufl, int32_t FarbMode, int32_t bpp, int32_t width,
                                 int32_t height, dib& di, bool readcolorspace, bool invertccitt) {
  vellumor::InterPretPicData(nbuf, nbufl, FarbMode, bpp, width, height, di, readcolorspace, invertccitt, CMYKTORGB);
}

}  // namespace vellumor
