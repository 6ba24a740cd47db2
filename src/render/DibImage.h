// A picture's bitmap record as a QImage for drawing: rows top-down, 1-, 4- and 8-bit pictures as
// Format_Indexed8 with their colour table (so blits can read palette indexes), 24-bit as
// Format_RGB888 and 32-bit as Format_RGB32. A record without picture gives a null image.
#pragma once

#include <QImage>

#include "images/PictureRec.h"

namespace vellumor {

QImage DibImage(const dib& d);
// Any image (another program's clipboard picture, say) as a 24-bit record, transparent parts on
// white; empty when the image is null, larger than `maxpixels` or the record cannot be made.
dib FlatDibFromImage(const QImage& image, int64_t maxpixels);

}  // namespace vellumor
