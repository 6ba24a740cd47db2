// A recorder of enhanced metafiles: the drawing calls a metafile canvas takes (fonts with
// escapement, wide text, geometric pens, solid brushes, path brackets with fill modes, lines and
// Bezier segments) become EMF records through libUEMF. The header's bounds are those of the
// points drawn; the reference device is a screen of the given resolution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiFonts.h"

namespace vellumor::gdi {

// Stock objects as SelectObject takes them.
inline constexpr uint32_t EMF_WHITE_BRUSH = 0x80000000u;
inline constexpr uint32_t EMF_NULL_BRUSH = 0x80000005u;
inline constexpr uint32_t EMF_BLACK_PEN = 0x80000007u;
inline constexpr uint32_t EMF_SYSTEM_FONT = 0x8000000Du;

// Pen styles of ExtCreatePen.
inline constexpr uint32_t PS_GEOMETRIC = 0x00010000u;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0x0000u, PS_ENDCAP_SQUARE = 0x0100u, PS_ENDCAP_FLAT = 0x0200u;
inline constexpr uint32_t PS_JOIN_ROUND = 0x0000u, PS_JOIN_BEVEL = 0x1000u, PS_JOIN_MITER = 0x2000u;
inline constexpr uint32_t EMF_ALTERNATE = 1, EMF_WINDING = 2;

class TEmfRecorder {
 public:
  explicit TEmfRecorder(int32_t logpixels = 96);
  ~TEmfRecorder();
  TEmfRecorder(const TEmfRecorder&) = delete;
  TEmfRecorder& operator=(const TEmfRecorder&) = delete;

  int32_t LogPixelsX() const { return logpixels_; }

  // Object handles (from 1); 0 when the record could not be made.
  uint32_t CreateFontIndirect(const LOGFONTW& font);
  uint32_t ExtCreatePen(uint32_t style, uint32_t width, uint32_t color);
  uint32_t CreateSolidBrush(uint32_t color);
  // Selects a handle or a stock object; returns the one of its kind selected before.
  uint32_t SelectObject(uint32_t handle);
  void DeleteObject(uint32_t handle);

  void SetTextColor(uint32_t color);
  void SetBkColor(uint32_t color);
  void SetPolyFillMode(uint32_t mode);
  // The text with its reference point at (x, y), in the selected font.
  void ExtTextOutW(int32_t x, int32_t y, const std::u16string& text);

  void BeginPath();
  void EndPath();
  void CloseFigure();
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void PolyBezierTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();

  // The whole file: header, records, end record.
  std::vector<uint8_t> Finish();
  // Records written after the header (tests count them by type).
  const std::vector<uint8_t>& Records() const { return records_; }

 private:
  enum Kind { kNone, kPen, kBrush, kFont };
  void Append(char* record);
  void Touch(int32_t x, int32_t y, int32_t margin = 0);
  uint32_t NewHandle(Kind kind);

  int32_t logpixels_ = 96;
  std::vector<uint8_t> records_;
  uint32_t count_ = 0;             // records so far
  std::vector<Kind> handles_;      // kind of each handle (index 0 unused)
  uint32_t pen_ = EMF_BLACK_PEN, brush_ = EMF_WHITE_BRUSH, font_ = EMF_SYSTEM_FONT;
  uint32_t penwidth_ = 1;          // of the selected pen, for the bounds
  HFONT measure_ = nullptr;        // the selected font's stand-in, for the text's advances
  std::vector<std::pair<uint32_t, HFONT>> fonts_;
  bool any_ = false;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int32_t curx_ = 0, cury_ = 0;
};

}  // namespace vellumor::gdi
