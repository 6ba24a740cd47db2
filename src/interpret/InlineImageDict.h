// The parts of an inline image ("BI" dictionary "ID" data "EI", ISO 32000-1, 8.9.7) that need no
// decoder: reading its dictionary with the abbreviated keys and finding where its data end. The
// content interpreter decodes the image from these; the resource renaming skips its data with
// them, so both agree on where the image ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TPdfFile;
struct TFunc;
struct TTColor;

// The dictionary of one inline image, with the values it starts from at every "BI".
struct TInlineImageDict {
  int32_t width = 0, height = 0, bpc = 0;
  int32_t components = 1;  // 1, 3, 4, or the colorants of a DeviceN space
  const TFunc* tint = nullptr;  // a named DeviceN space's tint transform, borrowed from its record
  bool indexed = false;
  std::vector<uint8_t> palette;  // an Indexed space's lookup table written in the dictionary
  int32_t hival = 0;
  int32_t palettebase = 0;  // components of the Indexed base: 1, 3, 4, 5 for Lab; 0 unknown
  int32_t mina = -128, maxa = 127, minb = -128, maxb = 127;  // the a* and b* range of a Lab base
  bool lab = false;  // the samples are L*, a*, b* of a named Lab space, in that range
  std::string colorspacename;  // a colour-space resource named by /CS; empty for none
  int32_t colorspacepos = -1;  // offset of that name's token in the buffer
  bool imagemask = false;
  bool invert = false;  // toggled by /Decode [1 0 ...] and /BlackIs1 true
  std::vector<std::string> filters;
  int32_t filterkind = 0;  // of the last filter: 0 none or other, 1 DCT, 2 Flate, 3 CCITT, 4 LZW, 5 RunLength
  int32_t k = 0;           // CCITT /K
  bool byteAlign = false;  // /EncodedByteAlign
  int32_t predictor = 0, prebits = 8, precolumns = 1, precolors = 1;
};

// Called with the failure text of an integer that does not convert.
using TInlineImageError = std::function<void(const std::string& error)>;

// Reads the keys after "BI" at the cursor, one token after the other, up to "ID"; an unknown key
// is passed over alone. False when the buffer ends before "ID" (no image).
bool ReadInlineImageDict(TPdfFile& f, TInlineImageDict& d, const TInlineImageError& interror = {});

// Where the data of an inline image lie in b[0, len): from `start` (after the one white-space byte
// behind "ID") to `end`; `next` is the position after the end mark ("EI" and the white-space byte
// that ends it). An unfiltered image takes exactly its expected size when the buffer holds it,
// else no data; a filtered one runs to the end mark. Without an end mark both run to len.
struct TInlineImageData {
  int32_t start = 0, end = 0, next = 0;
};
// expected: the size of the unfiltered samples, ((width x bpc x components + 7) / 8) x height.
TInlineImageData FindInlineImageData(const uint8_t* b, int32_t len, int32_t start, bool filtered, int64_t expected);

// The expected size of the samples, in 64 bits; -1 when width x height passes the pixel bound or a
// value is below 1.
int64_t InlineImageExpectedSize(const TInlineImageDict& d);

// The colour-space resource an inline image's /CS names, looked up in the resources that apply to
// the content; nullptr when none is known (the samples then have one component).
using TInlineColorSpaces = std::function<const TTColor*(std::string_view name)>;

// What a named colour space says about the samples (ISO 32000-1, 8.9.7: the name is a resource of
// the content): an Indexed space's lookup table, and the components of an ICC-based, RGB or CMYK
// space (three or four), of a Lab space (three) or of a DeviceN space (one per colorant, with its
// tint transform). The size of the data depends on them.
void ApplyNamedColorSpace(TInlineImageDict& d, const TTColor& space);

// Passes over the inline image whose dictionary follows the cursor (just after "BI") as the
// content interpreter reads it: the dictionary, its named colour space resolved through `spaces`,
// the data and the end mark. The cursor is left after the end mark, or at the buffer's end with
// false when the buffer ends before "ID".
bool PassInlineImage(TPdfFile& f, TInlineImageDict& d, const TInlineColorSpaces& spaces);

// Where the data begin: two bytes after the "D" of the "ID" read last, searching back from the
// cursor pos (taken as at most len, the buffer's length).
int32_t InlineImageDataStart(const uint8_t* b, int32_t len, int32_t pos);

}  // namespace vellumor
