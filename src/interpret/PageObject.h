// A page object: one text run, picture, form or path that the content interpreter makes from a
// page's content, and the matrix type objects are placed with.
//
// This holds what page loading, undo and the document reset touch; the content interpreter
// adds the fields it fills (widths, paths, text blocks ...) when it comes.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {

// Six floats a, b, c, d, e, f; a point (u, v) maps to (u*a + v*c + e, u*b + v*d + f).
struct TMatrixx {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

inline TMatrixx IdentityMatrix() { return TMatrixx{1, 0, 0, 1, 0, 0}; }

struct ttext {
  uint8_t objtyp = 0;        // 0 text run, 1 picture or form, 2 path or save/restore entry
  std::u16string textcommand;
  float fsizeTf = 0;
  float fsize = 0;
  float hoch = 0;
  int32_t fontnr = -1;       // index in `fonts`; -1 or out of range: no font
  bool fsizeisnegativ = false;
  float alpha = 0;
  TMatrixx matrix2;
  float wid = 0;
  std::u16string gstatename;
};

}  // namespace vellumor
