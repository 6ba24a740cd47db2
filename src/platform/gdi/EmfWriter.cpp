// libUEMF builds each record; the file is assembled here so that it can go through an atomic
// output, and the header, made last, carries the bounds of what was drawn and the counts.
#include "platform/gdi/EmfWriter.h"

#include <uemf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vellumor::gdi {

namespace {

// Takes red from the low byte, so 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF; the top
// byte is dropped.
U_COLORREF Colorref(uint32_t c) {
  return colorref3_set(static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                       static_cast<uint8_t>((c >> 16) & 0xFF));
}

// Overwrites four existing bytes in little-endian order, whatever the host's order: 0x12345678
// becomes 78 56 34 12. The vector must already reach at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Screen size of the reference device, in pixels.
constexpr int32_t kDeviceWidth = 1920, kDeviceHeight = 1080;

}  // namespace

// The entry at index 0 is a placeholder, so the first real handle is 1 and 0 is free to mean "no
// object".
TEmfRecorder::TEmfRecorder(int32_t logpixels) : logpixels_(logpixels > 0 ? logpixels : 96) { handles_.push_back(kNone); }

TEmfRecorder::~TEmfRecorder() {
  for (auto& [handle, font] : fonts_) gdi::DeleteObject(font);
}

// Takes ownership of a record libUEMF allocated: its bytes are copied to records_ and the block is
// freed. A null record is skipped and not counted, so count_ stays equal to the records stored.
void TEmfRecorder::Append(char* record) {
  if (!record) return;
  uint32_t size = 0;
  // An EMF record starts with a 32-bit type, then a 32-bit size that includes these 8 bytes.
  std::memcpy(&size, record + 4, 4);
  records_.insert(records_.end(), reinterpret_cast<uint8_t*>(record), reinterpret_cast<uint8_t*>(record) + size);
  ++count_;
  std::free(record);
}

void TEmfRecorder::Touch(int32_t x, int32_t y, int32_t margin) {
  // The first point replaces the zero defaults; without this the origin would belong to every
  // picture's bounds. A first point (100, 50) with margin 10 gives 90..110 by 40..60.
  if (!any_) {
    left_ = right_ = x;
    top_ = bottom_ = y;
    any_ = true;
  }
  left_ = std::min(left_, x - margin);
  right_ = std::max(right_, x + margin);
  top_ = std::min(top_, y - margin);
  bottom_ = std::max(bottom_, y + margin);
}

// Gives out the lowest free index, so with 1, 2 and 3 made and 2 deleted, 2 comes next. The table
// never shrinks: its size is the peak number of handles plus the placeholder, which Finish writes
// to the header.
uint32_t TEmfRecorder::NewHandle(Kind kind) {
  for (uint32_t i = 1; i < handles_.size(); ++i)
    if (handles_[i] == kNone) {
      handles_[i] = kind;
      return i;
    }
  handles_.push_back(kind);
  return static_cast<uint32_t>(handles_.size() - 1);
}

uint32_t TEmfRecorder::CreateFontIndirect(const LOGFONTW& f) {
  uint16_t face[U_LF_FACESIZE] = {};
  // Stops one unit short of the array, so a long name is cut and a zero always ends it.
  for (size_t i = 0; i < f.lfFaceName.size() && i + 1 < U_LF_FACESIZE; ++i) face[i] = f.lfFaceName[i];
  const U_LOGFONT lf = logfont_set(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                                   f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                                   f.lfQuality, f.lfPitchAndFamily, face);
  const uint32_t h = NewHandle(kFont);
  Append(U_EMREXTCREATEFONTINDIRECTW_set(h, reinterpret_cast<const char*>(&lf), nullptr));
  // The same font at no angle measures the advances the text record carries.
  LOGFONTW upright = f;
  upright.lfEscapement = upright.lfOrientation = 0;
  // If no measuring font can be made, the handle is still valid in the metafile; SelectObject then
  // finds no entry and leaves measure_ null.
  if (HFONT m = CreateFontIndirectW(upright)) fonts_.emplace_back(h, m);
  return h;
}

uint32_t TEmfRecorder::ExtCreatePen(uint32_t style, uint32_t width, uint32_t color) {
  // Built before a handle is taken, so a failure here uses up no index. The record holds its own
  // copy, hence the free below.
  PU_EXTLOGPEN elp = extlogpen_set(style, width, U_BS_SOLID, Colorref(color), 0, 0, nullptr);
  if (!elp) return 0;
  const uint32_t h = NewHandle(kPen);
  Append(U_EMREXTCREATEPEN_set(h, nullptr, 0, nullptr, elp));
  std::free(elp);
  return h;
}

uint32_t TEmfRecorder::CreateSolidBrush(uint32_t color) {
  const uint32_t h = NewHandle(kBrush);
  Append(U_EMRCREATEBRUSHINDIRECT_set(h, logbrush_set(U_BS_SOLID, Colorref(color), 0)));
  return h;
}

uint32_t TEmfRecorder::SelectObject(uint32_t handle) {
  Kind kind = kNone;
  if (handle & 0x80000000u) {
    // Apart from the two brushes and the font named here, any value with the top bit set counts as
    // a pen.
    kind = handle == EMF_NULL_BRUSH || handle == EMF_WHITE_BRUSH ? kBrush : handle == EMF_SYSTEM_FONT ? kFont : kPen;
  } else if (handle < handles_.size()) {
    kind = handles_[handle];
  }
  // Unknown, deleted and zero handles write no record and leave the selection as it was.
  if (kind == kNone) return 0;
  Append(U_EMRSELECTOBJECT_set(handle));
  uint32_t* slot = kind == kPen ? &pen_ : kind == kBrush ? &brush_ : &font_;
  // The slots start with stock objects, so even the first call returns a handle that can be
  // selected again later.
  const uint32_t previous = *slot;
  *slot = handle;
  if (kind == kFont) {
    // Cleared first because a stock font has no entry in fonts_ and must not be measured with the
    // font before it.
    measure_ = nullptr;
    for (auto& [h, f] : fonts_)
      if (h == handle) measure_ = f;
  }
  return previous;
}

void TEmfRecorder::DeleteObject(uint32_t handle) {
  // Stock objects lie far above the table's size, so they are ignored here and never deleted.
  if (handle == 0 || handle >= handles_.size() || handles_[handle] == kNone) return;
  Append(U_EMRDELETEOBJECT_set(handle));
  handles_[handle] = kNone;
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->first == handle) {
      // measure_ is a borrowed pointer to this font; it must be dropped before the font is freed,
      // or the next text would be measured through it.
      if (measure_ == it->second) measure_ = nullptr;
      gdi::DeleteObject(it->second);
      fonts_.erase(it);
      break;
    }
}

void TEmfRecorder::SetTextColor(uint32_t color) { Append(U_EMRSETTEXTCOLOR_set(Colorref(color))); }
void TEmfRecorder::SetBkColor(uint32_t color) { Append(U_EMRSETBKCOLOR_set(Colorref(color))); }
void TEmfRecorder::SetPolyFillMode(uint32_t mode) { Append(U_EMRSETPOLYFILLMODE_set(mode)); }

void TEmfRecorder::ExtTextOutW(int32_t x, int32_t y, const std::u16string& text) {
  if (text.empty()) return;
  std::vector<uint16_t> units(text.begin(), text.end());
  // One advance for each UTF-16 unit; a unit that cannot be measured keeps 0.
  std::vector<uint32_t> dx(text.size(), 0);
  int64_t extent = 0, height = 0;
  if (measure_) {
    HDC dc = CreateDCW(u"DISPLAY");
    gdi::SelectObject(dc, measure_);
    for (size_t i = 0; i < text.size(); ++i) {
      ABC abc;
      if (GetCharABCWidthsW(dc, text[i], text[i], &abc))
        dx[i] = static_cast<uint32_t>(std::max<int64_t>(0, abc.abcA + static_cast<int64_t>(abc.abcB) + abc.abcC));
      extent += dx[i];
    }
    height = measure_->pixelheight;
    gdi::SelectObject(dc, nullptr);
    DeleteDC(dc);
  }
  // The text may turn about its reference point: its box grows to a square around it.
  const int32_t reach = static_cast<int32_t>(std::min<int64_t>(std::max(extent, height) + height, 1 << 24));
  // An extent of 120 and a height of 16 reach 136 pixels to each side, enough for any angle; the
  // cap of 2^24 keeps the sum within int32_t.
  Touch(x, y, reach);
  const U_RECTL none = rectl_set(point32_set(0, 0), point32_set(-1, -1));
  char* emrtext = emrtext_set(point32_set(x, y), static_cast<U_NUM_STR>(units.size()), 2, units.data(), U_ETO_NONE, none,
                              dx.data());
  if (!emrtext) return;
  // At 96 pixels per inch this is about 26.46.
  const float scale = 2540.0f / static_cast<float>(logpixels_);  // 0.01 mm per pixel
  // The rectangle is the bounds of everything drawn so far, this text included, not the box of the
  // text alone.
  Append(U_EMREXTTEXTOUTW_set(rectl_set(point32_set(left_, top_), point32_set(right_, bottom_)), U_GM_COMPATIBLE,
                              scale, scale, reinterpret_cast<PU_EMRTEXT>(emrtext)));
  std::free(emrtext);
}

void TEmfRecorder::BeginPath() { Append(U_EMRBEGINPATH_set()); }
void TEmfRecorder::EndPath() { Append(U_EMRENDPATH_set()); }
void TEmfRecorder::CloseFigure() { Append(U_EMRCLOSEFIGURE_set()); }

void TEmfRecorder::MoveTo(int32_t x, int32_t y) {
  Touch(x, y);
  curx_ = x, cury_ = y;
  Append(U_EMRMOVETOEX_set(point32_set(x, y)));
}

void TEmfRecorder::LineTo(int32_t x, int32_t y) {
  Touch(x, y);
  curx_ = x, cury_ = y;
  Append(U_EMRLINETO_set(point32_set(x, y)));
}

void TEmfRecorder::PolyBezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const U_POINTL pts[3] = {point32_set(x1, y1), point32_set(x2, y2), point32_set(x3, y3)};
  // A Bezier curve stays inside the hull of its start and its three points, so their box encloses
  // it. From (0, 0) through (10, -20) and (30, 40) to (40, 0) the box is 0..40 by -20..40.
  const int32_t l = std::min({curx_, x1, x2, x3}), r = std::max({curx_, x1, x2, x3});
  const int32_t t = std::min({cury_, y1, y2, y3}), b = std::max({cury_, y1, y2, y3});
  Touch(l, t);
  Touch(r, b);
  // Moved only after the box is taken, since the box needs the old point as the curve's start.
  curx_ = x3, cury_ = y3;
  Append(U_EMRPOLYBEZIERTO_set(rectl_set(point32_set(l, t), point32_set(r, b)), 3, pts));
}

void TEmfRecorder::FillPath() { Append(U_EMRFILLPATH_set(rectl_set(point32_set(left_, top_), point32_set(right_, bottom_)))); }
void TEmfRecorder::StrokePath() {
  Append(U_EMRSTROKEPATH_set(rectl_set(point32_set(left_, top_), point32_set(right_, bottom_))));
}
void TEmfRecorder::StrokeAndFillPath() {
  Append(U_EMRSTROKEANDFILLPATH_set(rectl_set(point32_set(left_, top_), point32_set(right_, bottom_))));
}

// Changes no member, so it may be called again, also after more drawing. An empty result means
// that the header could not be made.
std::vector<uint8_t> TEmfRecorder::Finish() {
  // With nothing drawn, right and bottom lie before left and top, which marks an empty rectangle.
  const U_RECTL bounds = any_ ? rectl_set(point32_set(left_, top_), point32_set(right_, bottom_))
                              : rectl_set(point32_set(0, 0), point32_set(-1, -1));
  auto hundredths = [&](int32_t v) {
    // The frame is in 0.01 mm: 96 pixels at 96 per inch give 2540, one inch.
    return static_cast<int32_t>(std::llround(static_cast<double>(v) * 2540.0 / logpixels_));
  };
  const U_RECTL frame = any_ ? rectl_set(point32_set(hundredths(left_), hundredths(top_)),
                                         point32_set(hundredths(right_), hundredths(bottom_)))
                             : bounds;
  const U_SIZEL device = sizel_set(kDeviceWidth, kDeviceHeight);
  // At 96 pixels per inch, 1920 by 1080 pixels become 508 by 286 mm.
  const U_SIZEL mm = sizel_set(static_cast<int32_t>(std::lround(kDeviceWidth * 25.4 / logpixels_)),
                               static_cast<int32_t>(std::lround(kDeviceHeight * 25.4 / logpixels_)));
  char* header = U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, device, mm, 0);
  std::vector<uint8_t> out;
  if (!header) return out;
  uint32_t hsize = 0;
  std::memcpy(&hsize, header + 4, 4);
  out.assign(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + hsize);
  std::free(header);
  out.insert(out.end(), records_.begin(), records_.end());
  // EMR_EOF: no palette entries.
  const size_t eof = out.size();
  // The zero fill also sets the palette count at offset 8, which is not written below.
  out.resize(eof + 20, 0);
  Put32(out, eof, U_EMR_EOF);
  Put32(out, eof + 4, 20);
  Put32(out, eof + 12, 16);
  // The record's size is repeated as its last field, so that a reader can find its start from the
  // end of the file.
  Put32(out, eof + 16, 20);
  // The totals are known only now that every record is in place, so they are patched into the
  // finished header.
  Put32(out, 48, static_cast<uint32_t>(out.size()));  // nBytes
  Put32(out, 52, count_ + 2);                          // nRecords: with the header and the end
  const uint32_t handles = static_cast<uint32_t>(handles_.size());
  // The handle count is a 16-bit field and includes the reserved index 0.
  out[56] = static_cast<uint8_t>(handles);
  out[57] = static_cast<uint8_t>(handles >> 8);
  return out;
}

}  // namespace vellumor::gdi
