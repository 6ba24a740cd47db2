// The layout of the import window's document: lines broken to the width of their area, column
// or table cell, distributed over pages and balanced columns, footnotes placed, fields evaluated;
// and the PDF output of the laid-out pages. Qt-free: the window (a Qt class) derives from it as
// from the model, and the probe, the tests and the fuzz targets lay documents out without one.
//
// Lines move in runs: rejoining builds the new line array in one pass and wrapping works on a
// gap buffer, so a layout is linear in the number of lines; pages take their overflow by
// moving the tail of the line array. A layout without dirty lines changes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "convert/WordImportModel.h"

namespace vellumor {

class TPDFCanvas;
class TImportPaintTarget;
struct TImportPageGeometry;

// One section's placement into columns (see getspalteninfo).
using tspalteninf = std::vector<int32_t>;
using pspalteninf = tspalteninf*;

// The tab step a paragraph format without a usable one counts with, mm.
inline constexpr double kImportDefaultTabStep = 12.5;
// Columns narrower than this (mm) make the section one column.
inline constexpr double kImportMinColumnWidth = 1.0;
// Layouts a change may cause through painting (a frame that keeps moving) before painting stops
// asking for more.
inline constexpr int32_t kImportMaxRelayoutRounds = 8;

class TWordLayout : public TWordImportModel {
 public:
  TWordLayout() = default;

  // ---- Line breaking ----
  void MakeSoftEnters();
  void CompleteRefresh();
  void SetAllDirtyFlags();
  void ClearAllDirtyFlags();
  // Normalises a line reference across the area chain; false when there is no such line.
  bool GoToLine(int32_t& f, int32_t& z) const;
  virtual void ScrollCursorinView() {}
  // The one-shot repaint after a layout: the window restarts its timer.
  virtual void RestartTimer2() {}
  // The preview canvas's horizontal resolution.
  virtual int32_t ScreenDpi() const;

  // ---- Areas, anchors and fields ----
  static bool istOnAllPagesGedeckt(uint8_t onall, int32_t page, int32_t y);
  int32_t getFreeAnkerID() const;
  int32_t getfieldWithAnkerID(int32_t startf, int32_t id) const;
  bool iscolladingwithfield(int32_t page0, int32_t pw, int32_t ph, int32_t dpi0, double& x, double y, double w, double h,
                            int32_t tf, int32_t tz, double ccx, double ccy, bool firstabsline, bool onlyanker);
  void FelderAktuallisieren();
  // What "file" and "filepath" fields read: the window's caption.
  virtual std::u16string FieldCaption() const { return u"Quorvel Verbafold 1.1"; }

  // ---- Pages, columns and footnotes ----
  int32_t GetAnzPages() const;
  bool isfirstSpaltenrow(int32_t f, int32_t z) const;
  void getspalteninfo(int32_t f, int32_t z, int32_t& anzlines, int32_t& theline, bool& uptotheend, bool& veryfirst,
                      pspalteninf& sinf, double& empfh, int32_t& thecol, bool& firstcolline, bool& lastcolline,
                      double& jumpy, double& afterjumpy, double heightmm, bool& mustbeanewpage, int32_t& lastcol);
  int32_t GetFootNoteField(int32_t fn) const;
  int32_t GetFieldofPage(int32_t page) const;

  // ---- Shared by the painters ----
  // Whether line z of area f starts a paragraph (the line before it in its cell ends one).
  bool IsParagraphStart(int32_t f, int32_t z) const;
  // The table-cell geometry of a painting: start and end of the table within an available width
  // o, the cells' widths turned into millimetres; x offset and width of cell z. Changes the row's
  // lines as the painters do.
  void PlaceTableCell(TFeld& feld, int32_t z, double o, double& xoffset, double& cellwidth);
  // The painting pass that only converts table widths (the first painting after a file was read).
  void RefreshTableWidths();
  // Paints page `page` (from 0): its body, the headers and footers shown on it, its frames.
  // `relayout` is set when painting moved something the layout depends on (screen only).
  void PaintImportPage(TImportPaintTarget& target, const TImportPageGeometry& g, int32_t page, bool& relayout);
  void PaintImportArea(TImportPaintTarget& target, const TImportPageGeometry& g, int32_t f, int32_t page,
                       bool& relayout);

  // ---- PDF output ----
  // Writes every page; false (and no file) when the file cannot be made or writing failed or
  // Escape stopped it: message 5 with the name was shown for the first two.
  bool SavePDFFile(const std::filesystem::path& fname);
  void DrawPagesPDF(TPDFCanvas& pdf, int32_t printpage);
  virtual void ShowInfoMessage(std::u16string_view text) { lastmessage = std::u16string(text); }

  bool cursorende = false;
  // The paragraph format found at a hard break, given to the line after it.
  std::optional<TAbsatz> TempAbsatz0;
  // Layouts asked for by painting since the last change (the window resets it).
  int32_t relayoutrounds = 0;

 protected:
  // Page size of the layout in mm, from the screen page (step 1).
  double layoutpagewidthmm = 210, layoutpageheightmm = 297;

 private:
  struct TColumnPlan {
    int32_t first = 0, count = 0;
    double limit = 0;
    bool uptotheend = false, veryfirst = false;
    double T = 0;
    std::vector<int32_t> column;   // per line of the section
    std::vector<double> jumpy, afterjumpy;
    std::vector<int32_t> starts;   // sinf
    int32_t lastcol = 0;
  };
  void GatherContinuations();
  void RejoinArea(int32_t f, double textwidth);
  void WrapArea(int32_t f, double textwidth, std::map<int32_t, int32_t>& counters);
  void FillAreas();
  double EmptyLineHeight(int32_t font);
  const TColumnPlan& PlanColumns(int32_t f, int32_t first, int32_t count, double limit);
  std::map<std::tuple<int32_t, int32_t, int32_t>, TColumnPlan> columnplans_;
  int32_t lastfont_ = -1;
};

}  // namespace vellumor
