// Measuring through the installed fonts (the gdi font layer): the text pane's font at a height in
// points, and a face at an em of 1000 pixels for the RTF writer's character scaling.
#pragma once

#include <map>
#include <string>

#include "export/RtfWriter.h"
#include "export/TextExportLines.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

class TGdiTextMeasure : public TTextMeasure {
 public:
  TGdiTextMeasure(std::u16string face, bool bold, bool italic);
  ~TGdiTextMeasure() override;
  TGdiTextMeasure(const TGdiTextMeasure&) = delete;
  TGdiTextMeasure& operator=(const TGdiTextMeasure&) = delete;
  void SetHeight(double points) override;
  int32_t WidthPx(std::u16string_view text) override;
  int32_t HeightPx(std::u16string_view text) override;
  int32_t Resolution() const override { return resolution_; }

 private:
  std::u16string face_;
  bool bold_, italic_;
  int32_t resolution_;
  gdi::HDC dc_ = nullptr;
  std::map<int32_t, gdi::HFONT> fonts_;  // by pixel height
  // Widths of single units at the current height: most text is a few dozen characters.
  std::map<std::pair<int32_t, char16_t>, int32_t> widths_;
  int32_t height_ = -1;
};

// "Times New Roman" (a metric-compatible face) at an em of 1000 pixels.
class TGdiRtfMeasure : public TRtfMeasure {
 public:
  explicit TGdiRtfMeasure(std::u16string face = u"Times New Roman");
  ~TGdiRtfMeasure() override;
  TGdiRtfMeasure(const TGdiRtfMeasure&) = delete;
  TGdiRtfMeasure& operator=(const TGdiRtfMeasure&) = delete;
  double CharWidth(char16_t c, bool bold, bool italic) override;
  double Descent(bool bold, bool italic) override;

 private:
  gdi::HFONT Font(bool bold, bool italic);
  std::u16string face_;
  gdi::HDC dc_ = nullptr;
  gdi::HFONT fonts_[4] = {};
  std::map<std::pair<int, char16_t>, double> widths_;
};

}  // namespace vellumor
