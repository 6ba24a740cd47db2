// Graphics resources from arbitrary bytes: the input is a file whose cross-reference may or may
// not read; a colour space, an ExtGState with its soft mask, a shading, a pattern and an
// optional-content property are read at its start and as objects 1 to 4. Tint colours and
// Indexed entries of every space read are then asked for. Nothing may fault, every reader keeps
// the cursor where the contract says, and lookup tables stay under their bound.
#include <cstdint>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "interpret/ColorSpaces.h"
#include "interpret/GraphicsStates.h"
#include "interpret/OptionalContent.h"
#include "interpret/PatternsShadings.h"

using namespace vellumor;

namespace {

void Colours(const TTColor& c) {
  if (static_cast<int64_t>(c.rpal.size()) > limits::kMaxLookupTableBytes) __builtin_trap();
  static const float kInputs[] = {0.0f, 0.5f, 1.0f, -3.0f, 1e30f, 0.25f, 7.0f, 1.0f};
  uint32_t colour = 0;
  for (int32_t n : {1, 2, 4, 8}) TintColor(c, kInputs, n, CmykToRgbPlain, colour);
  for (double index : {0.0, 1.0, 255.0, -1.0, 1e300, 0.0 / 0.0}) IndexedColor(c, index, CmykToRgbPlain, colour);
}

void ReadAll(TPdfFile& f, int32_t pos) {
  TTColor c;
  c.pos = pos;
  ReadAColorSpace(f, c);
  Colours(c);

  TGStateRec g;
  g.pos = pos;
  const int32_t before = f.fpos;
  ReadAnExtGState(f, g, [](int32_t, int32_t, int32_t) { return 1; });
  if (f.fpos != before) __builtin_trap();

  TShadingRec s;
  s.pos = pos;
  ReadAShading(f, s);
  if (f.fpos != before) __builtin_trap();
  Colours(s.color);

  TPatternRec p;
  p.pos = pos;
  ReadAPatternDict(f, p);
  if (p.formlen < 0 || static_cast<size_t>(p.formlen) > p.formpoi.size()) __builtin_trap();

  TProperty prop;
  f.SeekFile(pos);
  ReadAProperty(f, prop);
  PropertyVisible(prop, [](int32_t obj, int32_t) { return obj % 2 == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(data, data + size));
  try {
    f.ReadCrossReference();
  } catch (...) {
    // A file without a readable table still has its bytes to read at a position.
  }
  ReadAll(f, 0);
  for (int32_t obj = 1; obj <= 4; ++obj) {
    f.SeekFile(0);
    if (f.findobjstart(obj, 0)) ReadAll(f, f.fpos);
  }
  return 0;
}
