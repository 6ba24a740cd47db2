// The texts of a font the program adds from an installed font: its resource and base font
// names, and the dictionary text the writer later places into the font dictionary (widths and an
// inline font descriptor). Measurements come in as the GDI font layer reports them for the font
// at a height of 1000 pixels, so every number is already in thousandths of an em; the measuring
// context selects that font and gives its file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiFonts.h"

namespace vellumor {

// "/" and the face name's units 33 to 126; the delimiters % ( ) < > [ ] { } / and # are written
// as #xx, every other unit is left out.
std::u16string InstalledFontResourceName(std::u16string_view facename);

// "/" and the face name as a PDF name (units 33 to 126 as for the resource name, other units as
// #xx: their byte below 256, their UTF-8 bytes above; unit 0 dropped), then ",BoldItalic",
// ",Italic" or ",Bold".
std::u16string InstalledFontBaseFontName(std::u16string_view facename, bool bold, bool italic);

// Font descriptor /Flags from the text metrics: FixedPitch, Serif, Script, Italic, and either
// Symbolic (symbol character set) or Nonsymbolic, never both.
int32_t InstalledFontFlags(const gdi::TEXTMETRICW& tm);

// A number as the dictionary text writes it: an integer, or a decimal with a point when the
// value has a fraction; never an exponent.
std::string PdfNumberText(double value);

struct InstalledFontText {
  std::u16string dicttext;
  std::array<float, 256> widths{};  // by code
  std::array<bool, 256> haswidth{};
  float descent = 0;
};

// Code c's width is measured through this UTF-16 unit: the font is written with WinAnsiEncoding,
// so codes 128 to 159 stand for their Windows-1252 characters.
char16_t InstalledFontCodeUnit(int32_t code);

// A font with outline metrics. `abc` holds the ABC widths of the codes first to last
// (tmFirstChar to min(tmLastChar, 255), measured through InstalledFontCodeUnit) unless `unicode`.
// With `japanese` the text is the "/W [ ... ] ] " width list only (empty with `unicode`).
InstalledFontText BuildOutlineFontText(const gdi::OUTLINETEXTMETRICW& otm, std::span<const gdi::ABC> abc,
                                       std::u16string_view basefont, bool unicode, bool japanese);

// A font without outline metrics: descriptor from the text metrics, then the text width of each
// code from the low byte of tmFirstChar to the low byte of tmLastChar (`textwidths`, in order).
InstalledFontText BuildTextMetricFontText(const gdi::TEXTMETRICW& tm, std::span<const int32_t> textwidths,
                                          std::u16string_view basefont);

// The font and the display context it is selected into, released together.
class MeasuringContext {
 public:
  explicit MeasuringContext(gdi::HFONT font) : font_(font), dc_(gdi::CreateDCW(u"DISPLAY")) {
    if (dc_) gdi::SelectObject(dc_, font_);
  }
  ~MeasuringContext() {
    gdi::DeleteDC(dc_);
    gdi::DeleteObject(font_);
  }
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  gdi::HDC dc() const { return font_ ? dc_ : nullptr; }

  // The whole font file; empty when the font has none to give. A member of a collection is cut
  // out as a font file of its own: the face opened on it, and a program a save embeds, are then
  // the member that was measured.
  std::shared_ptr<std::vector<uint8_t>> FontFile() const;

 private:
  gdi::HFONT font_;
  gdi::HDC dc_;
};

}  // namespace vellumor
