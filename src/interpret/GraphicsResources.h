// The document-wide records of graphics resources: graphics states, patterns, shadings, colour
// spaces and optional-content properties. Page loading creates them with their uses and
// positions; the resource readers of the content interpreter fill the rest when they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/DynaArray.h"
#include "document/Catalog.h"
#include "document/PageUse.h"
#include "interpret/ColorConversion.h"
#include "interpret/PageObject.h"

namespace vellumor {

// A function of a shading or colour space (sampled, exponential, stitching, PostScript); the
// function reader adds its data.
struct TFunc {};

struct TGStateRec {
  std::unique_ptr<TDynaArray<TPageUse>> pages;  // the pages using it, with their names
  int32_t pos = 0;        // position of the dictionary body
  bool readed = false;    // ReadInExtGState has read it
  float salpha = 1;       // /CA, stroking opacity
  float alpha = 1;        // /ca, non-stroking opacity
};

// One pattern per page and name.
struct TPatternRec {
  std::u16string name;
  int32_t page = 0;
  int32_t pos = 0;
  TMatrixx matrix;
  bool readed = false;
};

// One shading per page and name.
struct TShadingRec {
  std::u16string name;
  int32_t page = 0;
  int32_t pos = 0;
  std::unique_ptr<TDynaArray<TPageUse>> pages;  // page list of its colour space
  std::unique_ptr<TFunc> func, func2;
  bool readed = false;
};

struct TTColor {
  std::unique_ptr<TDynaArray<TPageUse>> pages;
  int32_t pos = 0;
  std::unique_ptr<TFunc> func;  // tint function
};

// An optional-content property (/Properties entry).
struct TProperty {
  std::unique_ptr<TDynaArray<TPageUse>> pages;
  std::unique_ptr<TDynaArray<TOCGroup>> ocgs;
  int32_t obj = 0, gen = 0;
  int32_t pos = 0;
  std::u16string name;
  bool interpreted = false;
};

// Releases a function with everything it owns and sets the pointer to none.
inline void FreeFunc(std::unique_ptr<TFunc>& f) { f.reset(); }

}  // namespace vellumor
