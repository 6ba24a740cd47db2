// Fuzzes picture decoding as the painter's first drawing runs it. Bytes 0 to 7 give the filter
// code (0 to 7), width and height (1 to 256 each), bits per component (1, 2, 4, 8, 16), the
// components of a named space (1, 3, 4), the predictor, the fax /K and flags (colour space read
// at the file's start, /Decode inversion, byte alignment, own JBIG2 decoder first); the rest is
// the file: a colour space value at its start, and the stream after its first "stream".
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/PdfFile.h"
#include "images/PictureDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size < 8) return 0;
  const std::vector<uint8_t> bytes(data + 8, data + size);
  TPdfFile f;
  f.fi = bytes.data();
  f.flen = static_cast<int32_t>(bytes.size());
  TBild b;
  const int32_t depths[] = {1, 2, 4, 8, 16};
  const int32_t comps[] = {1, 3, 4, 1};
  const char* names[] = {"", "/DCTDecode", "/FlateDecode", "/CCITTFaxDecode", "/LZWDecode", "/RunLengthDecode",
                         "/JPXDecode", "/JBIG2Decode"};
  b.isimage = true;
  b.filter = data[0] % 8;
  if (b.filter) {
    b.filterssetted = true;
    b.filters = {names[b.filter]};
  }
  b.width = 1 + data[1];
  b.height = 1 + data[2];
  b.bpp = depths[data[3] % 5];
  b.FarbMODE = comps[data[4] % 4];
  b.predictor = (data[5] & 1) ? 10 + data[5] % 6 : 0;
  b.prebits = b.bpp;
  b.precolors = b.FarbMODE;
  b.precolumns = b.width;
  b.CCITTkparam = static_cast<int8_t>(data[6]) % 3;
  b.readcolorspace = data[7] & 1;
  b.colorspacepos = 0;
  b.decodeinvert = b.invertccitt = data[7] & 2;
  b.EncodedByteAlign = data[7] & 4;
  b.earlychange = 1;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t at = text.find("stream");
  b.pos2 = at == std::string_view::npos ? 0 : static_cast<int32_t>(at);
  b.len = f.flen;
  TPictureContext how;
  how.ownjbig2first = data[7] & 8;
  LoadOnePicture(f, b, how);
  if (b.di.poi) getpixel(b.di, DibWidth(b.di) - 1, 0);
  return 0;
}
