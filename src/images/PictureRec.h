// The picture record (`TBild`): one image or form XObject of the document, with its uses on
// pages. Page loading creates the records; the picture reader fills and decodes them when it
// comes, and adds its fields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DynaArray.h"
#include "document/PageUse.h"
#include "interpret/PageObject.h"

namespace vellumor {

// A decoded picture bitmap; the pixel library's record takes its place with the picture reader.
struct dib {
  int32_t width = 0, height = 0, bits = 0;
  std::vector<uint8_t> poi;  // the pixels; empty when the bitmap holds none
};

// Releases the pixels of a bitmap; one without pixels is left alone.
inline void FreeDib(dib& d) {
  if (d.poi.empty()) return;
  d = dib{};
}

// Where the painter drew a form: the page object that drew it and its screen rectangle.
struct TFormUseRect {
  int32_t textnr = 0;
  int32_t rect[4] = {0, 0, 0, 0};
};

struct TBild {
  int32_t pos = 0;  // position of the dictionary body
  int32_t obj = 0, gen = 0;
  bool smaskinterpreted = false;  // the soft-mask pass has looked at it
  bool smasksetted = false;       // it has a /SMask
  bool bildisasmask = false;      // made by the soft-mask pass for another picture's mask
  bool toinclude = false;         // inserted by the user
  bool changed = false;
  bool readed = false;            // LoadAllPictures has read it
  int32_t smask = 0;              // 1-based number of the mask's record
  int32_t smaskobj = 0, smaskgen = 0, smaskpos = 0;
  int32_t earlychange = 0;
  TMatrixx matrix;
  std::unique_ptr<TDynaArray<ttext>> texte;  // the objects of a form XObject
  std::unique_ptr<TDynaArray<TPageUse>> picpages;
  std::unique_ptr<TDynaArray<TFormUseRect>> rres;
  dib di;
};

}  // namespace vellumor
