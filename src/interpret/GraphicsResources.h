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
#include "interpret/Functions.h"
#include "interpret/PageObject.h"

namespace vellumor {

struct TGStateRec {
  std::unique_ptr<TDynaArray<TPageUse>> pages;  // the pages using it, with their names
  int32_t pos = 0;        // position of the dictionary body
  bool readed = false;    // ReadInExtGState has read it
  float salpha = 1;       // /CA, stroking opacity
  float alpha = 1;        // /ca, non-stroking opacity
  bool isrenamedfromXObject = false;  // made for a resource of a form, known on every page
};

// One pattern per page and name.
struct TPatternRec {
  std::u16string name;
  int32_t page = 0;
  int32_t pos = 0;
  TMatrixx matrix;
  bool readed = false;
  // The pattern's own /Resources and where its category dictionaries lie.
  bool interpreted = false;
  bool fressetted = false;
  int32_t frespos = 0;
  int32_t fontpos = 0, objpos = 0, colorpos = 0, shadpos = 0, pattpos = 0, extgpos = 0;
  bool fontsetted = false, objsetted = false, colorsetted = false, shadsetted = false, pattsetted = false,
       extgsetted = false;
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
  bool isrenamedfromXObject = false;
};

// An optional-content property (/Properties entry).
struct TProperty {
  std::unique_ptr<TDynaArray<TPageUse>> pages;
  std::unique_ptr<TDynaArray<TOCGroup>> ocgs;
  int32_t obj = 0, gen = 0;
  int32_t pos = 0;
  std::u16string name;
  bool interpreted = false;
  bool isocmd = false;  // an optional-content membership dictionary
  int32_t vistype = 0;  // /P: 0 /AnyOn, 1 /AllOn, 2 /AnyOff, 3 /AllOff
};

// A resource of a form XObject or a pattern (or of an annotation's appearance), under the new
// name that makes it unique in the document: the interpreter looks resources up by page and
// name only, and a form's names may clash with its page's.
struct TRessRename {
  enum TKind { rkColorSpace = 1, rkXObject, rkExtGState, rkFont, rkPattern, rkShading };
  int32_t kind = 0;
  int32_t obj = 0;  // kDirectResource for a dictionary written in place
  int32_t gen = 0;  // for a direct dictionary: the position of its "<<"
  int32_t nr = 0;   // the owner's index in `bilder` or `patterns`; the pseudo page of an appearance
  std::u16string oldname;  // with its slash
  std::u16string newname;
  bool used = false;
  bool ispattern = false;
  bool loaded = false;     // a document record has been made (or tried)
  bool duplicate = false;  // an earlier entry names the same object and gives the name
  static constexpr int32_t kDirectResource = -9999;
};

// The /Resources key of each kind, at index kind - 1.
constexpr const char* kResourceKindKeys[6] = {"/ColorSpace", "/XObject", "/ExtGState", "/Font", "/Pattern", "/Shading"};

}  // namespace vellumor
