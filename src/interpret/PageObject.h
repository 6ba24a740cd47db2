// A page object: one text run, picture, form or path that the content interpreter makes from a
// page's content, and the matrix type objects are placed with.
//
// This holds what page loading, undo, the document reset and the text painters touch; the
// content interpreter adds the fields it fills (paths, pictures ...) when it comes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellumor {

// Six floats a, b, c, d, e, f; a point (u, v) maps to (u*a + v*c + e, u*b + v*d + f).
struct TMatrixx {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

inline TMatrixx IdentityMatrix() { return TMatrixx{1, 0, 0, 1, 0, 0}; }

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
  uint32_t col1 = 0, col2 = 0;  // the run's two colours (0x00BBGGRR)
  TScreenRect screenrre;     // the run's rectangle on screen
  std::u16string gstatename;
};

}  // namespace vellumor
