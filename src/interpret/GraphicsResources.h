// The document-wide records of graphics resources: graphics states, patterns, shadings, colour
// spaces and optional-content properties. Page loading creates them with their uses and
// positions; the resource readers of the content interpreter fill the rest when they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DynaArray.h"
#include "document/Catalog.h"
#include "document/PageUse.h"
#include "interpret/ColorConversion.h"
#include "interpret/Functions.h"
#include "interpret/PageObject.h"

namespace vellumor {

// The soft mask of a graphics state (ISO 32000-1, 11.6.5.2).
struct TSMask {
  int32_t s = 0;         // /S: 0 /Alpha (also when absent or unknown), 1 /Luminosity
  int32_t bccount = 0;   // backdrop components read into bc
  int32_t gpos = 0;      // the transparency group, just after its object header
  int32_t bcpos = 0;     // the /BC array
  bool gsetted = false;  // gpos, gobj and ggen are valid
  bool bcsetted = false;
  float bc[4] = {0, 0, 0, 0};
  int32_t gobj = 0, ggen = 0;
  int32_t smask = 0;  // number of the group's picture record in `bilder` counted from 1; 0 none
};

// One ExtGState dictionary, known on the pages and under the names of `pages`.
struct TGStateRec {
  // The pages using it, with their names: the names it is used under. A state the program made
  // has one entry (page 0), the name every save writes it under.
  std::unique_ptr<TDynaArray<TPageUse>> pages;
  int32_t pos = 0;        // position of the dictionary body; 0 for a state the program made
  int32_t bm = 0;         // blend mode 0 (/Normal) .. 16 (/Luminosity)
  bool isrenamedfromXObject = false;  // made for a resource of a form, known on every page
  // Made by the program for new content (AddGState): known on every page under its name, and
  // written as a new object at every save until the document is closed.
  bool created = false;
  bool interpreted = false;  // ReadInExtGState has read it
  bool ais = false;       // /AIS
  bool tk = false;        // /TK
  float salpha = 1;       // /CA, stroking opacity
  float alpha = 1;        // /ca, non-stroking opacity
  int32_t smaskpos = 0;   // the soft-mask dictionary
  bool smasksetted = false;
  TSMask sm;
  // Keys the dictionary holds: a state applied after another changes only those (/SMask /None
  // sets "no soft mask").
  bool hasbm = false, hassalpha = false, hasalpha = false, smasknone = false;
  // /LW, /LC, /LJ: line width, cap and join set by the state.
  bool haslw = false, haslc = false, haslj = false;
  float lw = 1;
  uint8_t lc = 0, lj = 0;
  // /D [array phase]: the dash pattern set by the state, read as the d operator reads it.
  bool hasdash = false;
  int32_t dashphase = 0;
  std::vector<float> dash;
  // /Font [font size]: the font dictionary's object and the size (read with the fonts).
  bool hasfont = false;
  int32_t fontobj = 0, fontgen = 0;
  float fontsize = 0;
};

// The transparency parameters that ExtGStates applied one after another leave in force, when no
// single one of them holds them all. A page object's `gstatenr` -n names entry n - 1.
struct TGStateCombination {
  int32_t bm = 0;
  float salpha = 1, alpha = 1;
  int32_t smaskfrom = 0;  // the state whose soft mask is in force: its number in GStates from 1; 0 none
  bool operator==(const TGStateCombination&) const = default;
};

// A colour space (ISO 32000-1, 8.6), one record per distinct value in the file, known on the pages
// and under the names of `pages`.
struct TTColor {
  std::unique_ptr<TDynaArray<TPageUse>> pages;
  int32_t n = 0;        // tint components of a Separation (1) or DeviceN space; the inputs of func
  int32_t rpallen = 0;  // bytes of rpal
  int32_t pallen = 0;   // /Length of an Indexed lookup stream as stored
  int32_t indexobj = 0, indexgen = 0;
  int32_t indexcount = 0;  // hival of an Indexed space
  int32_t ikind = 0;  // components of the device space values are given in: 1, 3, 4; 0 unknown
  int32_t kind = 0;   // 0 device, ICC-based or other, 1 Separation, 2 DeviceN, 3 Indexed, 4 Pattern, 5 Lab
  int32_t pos = 0;    // the colour-space value
  int32_t mina = -128, maxa = 127, minb = -128, maxb = 127;  // Lab /Range of a* and b*, rounded
  std::vector<uint8_t> rpal;  // an Indexed space's lookup table, rpallen bytes
  bool islabinsep = false;    // a Separation space whose alternate space is Lab
  bool isrenamedfromXObject = false;
  bool pallensetted = false;
  bool palfiltersetted = false;
  bool readpal = false;
  uint32_t sepcol = 0;        // display colour of a Separation colorant
  std::vector<std::string> palfilters;  // filters of the lookup stream, until it is decoded
  std::unique_ptr<TFunc> func;  // tint transform of a Separation or DeviceN space
};

// One shading dictionary (ISO 32000-1, 8.7.4.3); also the shading of a shading pattern.
struct TShadingRec {
  std::u16string name;  // resource name with its slash
  int32_t funcpos = 0;  // the /Function value; 0 none
  int32_t page = 0;     // 0-based page the name is valid on; -1 every page
  int32_t pos = 0;
  bool bboxsetted = false;
  bool interpreted = false;
  std::unique_ptr<TFunc> func;  // none when /Function is absent, an array or unreadable
  float bbox[4] = {0, 0, 0, 0};
  float coords[6] = {0, 0, 0, 0, 0, 0};  // x0 y0 x1 y1 (axial); x0 y0 r0 x1 y1 r1 (radial)
  TTColor color;  // its pos is the /ColorSpace value, 0 none
  int32_t shadingtype = 0;
  bool extend0 = false, extend1 = false;
  float domain[2] = {0, 1};
  // An array /Function: one single-output function per colour component, in order.
  std::vector<std::unique_ptr<TFunc>> funcs;
  float domain4[4] = {0, 1, 0, 1};      // /Domain of a function-based (type 1) shading
  TMatrixx matrix = IdentityMatrix();  // /Matrix of a type 1 shading
  // Mesh shadings (types 4 to 7): how the vertex data are packed, and the data decoded.
  int32_t bitspercoordinate = 0, bitspercomponent = 0, bitsperflag = 0, verticesperrow = 0;
  std::vector<float> decode;     // /Decode: x, y, then each colour component, min and max
  std::vector<uint8_t> meshdata;
};

// One pattern dictionary (ISO 32000-1, 8.7.3).
struct TPatternRec {
  std::u16string name;
  int32_t page = 0;  // 0-based page the name is valid on; -1 every page
  int32_t pos = 0;
  bool interpreted = false;  // read, and the names in its content replaced
  TShadingRec shading;       // the /Shading of a shading pattern
  int32_t frespos = 0;       // its /Resources
  int32_t patterntype = 0, painttype = 0, tilingtype = 0;
  int32_t len = 0;  // /Length of the content stream
  float xstep = 0, ystep = 0;
  TMatrixx matrix;
  std::vector<std::string> filters;  // working list while the content is decoded
  float bbox[4] = {0, 0, 0, 0};
  bool shadingsetted = false;
  bool filterssetted = false;
  bool fressetted = false;
  std::vector<uint8_t> formpoi;  // the decoded content of a tiling pattern
  int32_t formlen = 0;
  // Where the category dictionaries of its /Resources lie.
  int32_t fontpos = 0, objpos = 0, colorpos = 0, shadpos = 0, pattpos = 0, extgpos = 0, proppos = 0;
  bool fontsetted = false, objsetted = false, colorsetted = false, shadsetted = false, pattsetted = false,
       extgsetted = false, propsetted = false;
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
  bool isrenamedfromXObject = false;  // made for a resource of a form, known on every page
};

// A resource of a form XObject or a pattern (or of an annotation's appearance), under the new
// name that makes it unique in the document: the interpreter looks resources up by page and
// name only, and a form's names may clash with its page's.
struct TRessRename {
  enum TKind { rkColorSpace = 1, rkXObject, rkExtGState, rkFont, rkPattern, rkShading, rkProperties };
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

// One resource of a category dictionary: its name and object (TRessRename::kDirectResource and
// the position of its "<<" for a dictionary written in place).
struct TResourceEntry {
  std::u16string name;
  int32_t obj = 0;
  int32_t gen = 0;
};

// The /Resources key of each kind, at index kind - 1.
constexpr const char* kResourceKindKeys[6] = {"/ColorSpace", "/XObject", "/ExtGState", "/Font", "/Pattern", "/Shading"};
// The same with /Properties last: the marked content of forms and patterns names optional-content
// properties of their own.
constexpr const char* kOwnerResourceKindKeys[7] = {"/ColorSpace", "/XObject", "/ExtGState", "/Font",
                                                   "/Pattern",    "/Shading", "/Properties"};

}  // namespace vellumor
