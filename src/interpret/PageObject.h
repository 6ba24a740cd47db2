// A page object: one text run, picture, form or path that the content interpreter makes from a
// page's content, and the matrix type objects are placed with.
//
// This holds what page loading, undo, the document reset, the text painters and the path and
// save/restore objects of the content interpreter use; text runs, pictures and the rest add
// their fields when they come.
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

 private:
  std::unique_ptr<T> p_;
};

// The string block of a text run.
struct TTextObj {
  std::u16string text;   // display text: the Unicode of the codes through the font's encoding
  std::u16string ntext;  // codes, one unit per code; code 0 is stored as U+FFFF
  // The Unicode of the codes through the simple encoding, or the raw bytes of two-byte fonts.
  std::u16string simpletext;
  float tzvalue = 100;      // horizontal scaling in percent
  uint8_t rendermode = 0;   // text rendering mode 0..7; 3 is invisible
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

struct ttext {
  uint8_t objtyp = 0;        // 0 text run, 1 picture or form, 2 path or save/restore entry
  DeepPtr<TTextObj> textobj;  // the run's strings; nullptr for other objects
  std::u16string textcommand;
  float fsizeTf = 0;         // the Tf size, as its absolute value
  float fsize = 0;           // the effective size on the page
  float hoch = 0;            // the run's height
  int32_t fontnr = -1;       // index in `fonts`; -1 or out of range: no font
  bool fsizeisnegativ = false;
  TTextMarkInt selectedhhrect;  // marking quadrilateral, recomputed by every paint
  float alpha = 0;           // the run's angle in degrees
  TMatrixx matrix2;          // text matrix; a and b give the direction per unit of advance
  // One float per code: `wids` the advance (Tf size x glyph width / 1000), `adds` the extra
  // displacement after the character; empty when the run has no widths.
  std::vector<float> gwids;
  std::vector<float> adds;
  std::vector<float> wids;
  float wid = 0;             // written by the text painter: the width of the character drawn
  uint32_t col1 = 0, col2 = 0;  // stroke and fill colour (0x00BBGGRR)
  TScreenRect screenrre;     // the run's rectangle on screen
  std::u16string gstatename;

  int32_t page = 0;          // the page interpreted (0 for a Type3 glyph procedure)
  // Paths and the save/restore entries.
  int32_t streampos = 0;     // content offset of the operator that made the object
  int32_t streamend = 0;     // ... and of its end
  int32_t streamend2 = 0;    // paths: offset of the first operand of the construction
  float xp = 0, yp = 0;      // reference point: text run origin and top; paths: CTM e, f
  float xw = 0, yh = 0;      // paths: CTM a + c, b + d
  TMatrixx matrix0;          // paths: the CTM
  bool candeleteasvector = false;  // paths: the object paints (all but "n")
  bool restoreclippath = false;    // the entry of a "Q"
  bool saveclippath = false;       // the entry of a "q"
  bool stroke = false;       // paths: stroked
  uint8_t fill = 0;          // paths: 0 not filled, 1 non-zero winding, 2 even-odd
  uint8_t setclip = 0;       // paths: 0 no clip, 1 "W", 2 "W*"
  DeepPtr<TPathList> path;   // paths: the segments; save/restore entries: an empty list
};

}  // namespace vellumor
