// A page object: one text run, picture, form or path that the content interpreter makes from a
// page's content, and the matrix type objects are placed with.
//
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DynaArray.h"

namespace vellumor {

// Six floats a, b, c, d, e, f; a point (u, v) maps to (u*a + v*c + e, u*b + v*d + f).
struct TMatrixx {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

inline TMatrixx IdentityMatrix() { return TMatrixx{1, 0, 0, 1, 0, 0}; }

// A matrix from the six numbers a b c d e f of a /Matrix array.
inline TMatrixx MatrixOf(const std::array<double, 6>& v) {
  return TMatrixx{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                  static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])};
}

// A quadrilateral in screen pixels. As the text painter fills it: corner 1 the end of the run on
// its baseline, 2 the start at the top, 3 the end at the top, 4 the start on the baseline.
struct TTextMarkInt {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

// A screen rectangle (left, top, right, bottom), as a page object's `screenrre`.
struct TScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// An owning pointer that copies what it points to when the record holding it is copied (the
// undo store and the annotation copies duplicate page objects).
template <typename T>
class DeepPtr {
 public:
  DeepPtr() = default;
  DeepPtr(std::unique_ptr<T> p) : p_(std::move(p)) {}
  DeepPtr(const DeepPtr& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  DeepPtr(DeepPtr&&) noexcept = default;
  DeepPtr& operator=(const DeepPtr& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  DeepPtr& operator=(DeepPtr&&) noexcept = default;
  DeepPtr& operator=(std::unique_ptr<T> p) {
    p_ = std::move(p);
    return *this;
  }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }
  std::unique_ptr<T> release() { return std::move(p_); }

 private:
  std::unique_ptr<T> p_;
};

// The block a text run's `textobj` points to: its texts and the text state it was made with.
struct TTextObj {
  std::u16string text;   // display text: the codes through the font's encoding
  std::u16string ntext;  // code string, one unit per code; code 0 is stored as U+FFFF
  // Converted text: one-byte fonts' codes through the encoding element by element; for two-byte
  // fonts the code string again.
  std::u16string ctext;
  float lwidth = 0;     // line width x ((CTM.a + CTM.c) + (CTM.b + CTM.d)) / 2
  float leading = 0;    // TL
  float rise = 0;       // Ts
  float startx = 0;     // tx where the run starts (after leading TJ numbers)
  float descent = 0;    // the font's /Descent; -100 without a font record
  float wordspace = 0;  // Tw
  float hscale = 100;   // Tz, horizontal scaling in percent
  float charspace = 0;  // Tc
  int32_t markfrom = 0, markto = 0;  // marked character range (text marking)
  uint8_t rendermode = 0;  // Tr rounded: 0..7, 3 is invisible
};

// One segment of a path, already in page units, with the line style in force when it was added.
// A line keeps its control points on its ends.
struct TPathPoint {
  bool iscurve = false;      // a Bezier segment ("c", "v", "y")
  float lw = 0;              // line width as "w" set it (user space)
  float rawx2 = 0, rawy2 = 0;  // end point before the CTM
  float rawx1 = 0, rawy1 = 0;  // start point before the CTM
  float slw = 0;             // line width in page units
  float x1 = 0, y1 = 0;      // start point
  float cx1 = 0, cy1 = 0;    // first control point
  float x2 = 0, y2 = 0;      // end point
  float cx2 = 0, cy2 = 0;    // second control point
  uint8_t cap = 0;           // "J"
  uint8_t join = 0;          // "j"
  bool closep = false;       // the segment closes its subpath
  bool drawn = false;        // false for a move
  uint8_t dashphase = 0;     // low 8 bits of the dash phase
  std::vector<float> dash;   // the segment's own copy of the dash array
};

// The segments of a path object. Page objects are copied whole (undo, annotation copies), so
// the list copies its segments.
class TPathList : public TDynaArrayQuick<TPathPoint> {
 public:
  TPathList() = default;
  TPathList(const TPathList& o) : TDynaArrayQuick<TPathPoint>() {
    SetBufferSize(o.Count());  // one block
    for (uint32_t i = 0; i < o.Count(); ++i)
      if (TPathPoint* p = Add()) *p = o[i];
  }
  TPathList& operator=(const TPathList&) = delete;
};

struct dib;

// Kinds of page object (`objtyp`).
inline constexpr uint8_t kObjText = 0;     // a text run
inline constexpr uint8_t kObjPicture = 1;  // an image or form XObject, an inline image
inline constexpr uint8_t kObjPath = 2;     // a path, or the marker of a "q" or "Q"
inline constexpr uint8_t kObjBT = 3;       // the marker of a "BT"
inline constexpr uint8_t kObjET = 4;       // the marker of an "ET"

// One page object. A new object is all zeros (the list's Add value-initialises it), so a field
// an operator does not set is 0, false or empty. Byte ranges are offsets into the content buffer
// the object came from; editors that splice the buffer shift them.
struct ttext {
  uint8_t objtyp = 0;         // kObjText ... kObjET
  DeepPtr<TTextObj> textobj;  // text runs: the run's texts and text state
  // Source text: a run's operand and operator, a path's painting operator with its clip prefix,
  // a picture's XObject name; empty for inline images and markers.
  std::u16string textcommand;
  float breit = 0;    // text runs: the font size measured across, in page units
  float fsizeTf = 0;  // text runs: |Tfs|
  float fsize = 0;    // text runs: the font size measured upright in page units; 12 otherwise
  float xp = 0;       // text run origin; left edge of a picture's box; CTM.e for paths
  float yp = 0;       // top of a text run; bottom edge of a picture's box; CTM.f for paths
  float hoch = 0;     // text runs: the run's height (= fsize); 12 otherwise
  // ExtGState in force: its number in GStates counted from 1; 0 none; -n the n-th entry of
  // `gscombined`, when several applied in order left a state no single one holds
  int32_t gstatenr = 0;
  int32_t codepage = 0;  // text runs: the code page of the run's font record
  int32_t fontnr = 0;    // text runs: index of the font record in `fonts`; -1 none
  int32_t streampos = 0;   // first byte of the operators that made the object
  int32_t streamend = 0;   // end of those operators
  // Text runs: the read position after the operator and its white space; paths: the first
  // operand of the path's construction.
  int32_t streamend2 = 0;
  int32_t linenr = 0;  // text line number given when runs are grouped into lines
  int32_t page = 0;    // the page the run interpreted (from 1; 0 for a Type3 glyph)
  bool fsizeisnegativ = false;  // text runs: Tfs was negative
  bool selected = false;
  bool deletethis = false;      // marked for deletion by the area tools
  bool highlighted = false;     // hover highlight
  TTextMarkInt selectedhhrect;  // marking quadrilateral, recomputed by every paint
  bool issh = false;            // paths: made by "sh"
  bool inverted = false;        // pictures: colours inverted
  bool candeleteasvector = false;  // paths: the object paints (all but "n")
  bool restoreclippath = false;    // the marker of a "Q"
  bool saveclippath = false;       // the marker of a "q"
  bool stroke = false;   // paths: stroked
  uint8_t fill = 0;      // paths: 0 not filled, 1 non-zero winding, 2 even-odd
  uint8_t setclip = 0;   // paths: 0 no clip, 1 "W", 2 "W*"
  int32_t bildnr = 0;    // pictures: index in `bilder`; -1 inline image; -2 name not found
  std::shared_ptr<dib> bilddi;  // a picture the object carries itself (inline image, copy)
  float alpha = 0;       // rotation in degrees (pictures: the CTM's; runs: CTM's + Tlm's)
  float xw = 0;          // pictures: box width; paths and "BT": CTM.a + CTM.c
  float yh = 0;          // pictures: box height; paths and "BT": CTM.b + CTM.d
  TMatrixx gscm;         // the CTM when the ExtGState in force was selected
  TMatrixx matrix2;      // text runs: Tlm x CTM; "BT": the CTM
  TMatrixx matrix1;      // text runs and "BT": the CTM
  TMatrixx matrix0;      // paths, pictures, "BT": the CTM; text runs: Tlm
  DeepPtr<TPathList> path;  // paths: the segments; "q"/"Q" markers: an empty list
  // Forms: the line style (width, cap, join, dash) in force where the form is drawn, which its
  // content starts with; none when it is the initial one.
  DeepPtr<TPathPoint> formlinestyle;
  // Text runs, one float per character: the raw TJ number after it, the extra advance (Tc, Tw,
  // TJ) and the glyph advance.
  std::vector<float> gwids;
  std::vector<float> adds;
  std::vector<float> wids;
  float wid = 0;         // text runs: advance in unscaled text space; "BT": CTM.d + CTM.b
  uint32_t col1 = 0;     // stroke colour (0x00BBGGRR)
  uint32_t col2 = 0;     // fill colour
  TScreenRect screenrre;  // the object's rectangle on screen from the last paint
  bool imask = false;     // pictures: an image mask
  uint8_t smode = 0;      // text runs: string mode 1..4
  uint32_t pat0col = 0;   // fill pattern colour (uncoloured patterns): RGB; C, M, Y, K bytes when pat0comp is 4
  uint32_t pat1col = 0;   // stroke pattern colour
  int32_t pat0comp = 0;   // components of the fill pattern's colour space (1, 3, 4; 0 none)
  int32_t pat1comp = 0;
  int32_t pat0 = 0;       // fill pattern: number in `patterns` counted from 1; 0 none
  int32_t pat1 = 0;       // stroke pattern
  std::u16string gstatename;  // resource name of the ExtGState in force, with its slash
};

}  // namespace vellumor
