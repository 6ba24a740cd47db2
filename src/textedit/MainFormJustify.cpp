// Justifying the selected text runs line by line (left, right, centred, both sides), the
// justification of text the add-text tool has just placed, and joining neighbouring runs of one
// line over the whole document. The window measures the runs' rectangles at its dpi and zoom,
// shows each page the merge walks and reports its progress; the lines, moves, joins and the walk
// itself are the document's.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <algorithm>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "textedit/RunGeometry.h"

namespace vellumor {

namespace {

bool TakesPartInJustify(const ttext& o, int32_t p) {
  return o.page == p && o.objtyp == kObjText && o.selected && o.textobj && !o.textobj->ntext.empty();
}

}  // namespace

void TMainForm::MeasurePageRuns(int32_t p) {
  InterpretForExport(p);
  MeasurePageRunRects(pages, texte, p, ViewDpi(), zoomed ? zoomed->value() : 100.0);
}

void TMainForm::JustifyText(int32_t mode) { JustifySelection(std::clamp(mode, 0, 2)); }

void TMainForm::TextJustifyselectedtextonbothsides1Click() { JustifySelection(3); }

void TMainForm::JustifySelection(int32_t mode) {
  const int32_t p = globalrrepage != 0 ? globalrrepage : PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  if (PageEdValue() != p && pageed) {
    setnoscrollpos = true;
    pageed->setValue(p);
    setnoscrollpos = false;
  }
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  MeasurePageRuns(p);

  std::vector<int32_t> runs;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (TakesPartInJustify(texte[i], p)) runs.push_back(static_cast<int32_t>(i));
  if (runs.empty())
    ShowErrorMessage(Text(117));
  else
    JustifyRuns(p, std::move(runs), mode, inaddtextjustifymode, ViewUnits(ViewDpi(), zoomed ? zoomed->value() : 100.0));
  InterpretPageAgain(p - 1);
  pages[static_cast<uint32_t>(p - 1)].repaintneeded = true;
  RepaintView();
}

void TMainForm::JustifyAddedText(int32_t apag) {
  if (!AddTextForm || apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return;
  const TAddTextForm& dialog = *AddTextForm;
  const bool centre = dialog.CenterJustifyCheck && dialog.CenterJustifyCheck->isChecked();
  const bool right = dialog.RightJustifyCheck && dialog.RightJustifyCheck->isChecked();
  if (!centre && !right) return;
  const int64_t n = dialog.Memo1->toPlainText().split(QLatin1Char('\n')).size();
  // Text put behind the page's other content stands first in the list, else last.
  const bool inback = dialog.PasteinBackCheck && dialog.PasteinBackCheck->isChecked();
  int64_t set = 0;
  const auto count = static_cast<int64_t>(texte.Count());
  for (int64_t k = 0; k < count && set < n; ++k) {
    ttext& o = texte[static_cast<uint32_t>(inback ? k : count - 1 - k)];
    if (o.page != apag || o.objtyp != kObjText) continue;
    o.selected = true;
    ++set;
  }
  globalrrepage = apag;
  inaddtextjustifymode = true;
  JustifyText(centre ? 2 : 1);
  inaddtextjustifymode = false;
}

void TMainForm::MergeTextActionExecute() {
  if (pages.Count() == 0) return;
  escapepressed = false;
  TMergeWalk walk;
  walk.scale = ViewScale(ViewDpi(), zoomed ? zoomed->value() : 100.0);
  walk.next = [this](int32_t i, int32_t n) {
    QCoreApplication::processEvents();
    if (escapepressed) return false;
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / n));
    statusBar()->showMessage(QStringLiteral("%1 / %2").arg(i).arg(n));
    return true;
  };
  // The page is shown alone (the others are given back first) and stays held.
  walk.hold = [this](int32_t i, bool& giveback) {
    ShowSearchPage(i);
    cursorpage = i;
    giveback = false;
    return true;
  };
  walk.rewritten = [this](int32_t i) {
    MeasurePageRuns(i);
    pages[static_cast<uint32_t>(i - 1)].repaintneeded = true;
  };
  MergeTextRunsOfAllPages(walk);
  SetProStatus(0);
  statusBar()->clearMessage();
  RepaintView();
}

void TMainForm::BindJustifyCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("TextLeftjustifyselectedtext1", [this] { JustifyText(0); });
  bind("TextRightjustifyselectedtext1", [this] { JustifyText(1); });
  bind("TextCenterjustifytext1", [this] { JustifyText(2); });
  bind("TextJustifyselectedtextonbothsides1", [this] { TextJustifyselectedtextonbothsides1Click(); });
  bind("MergeTextAction", [this] { MergeTextActionExecute(); });
}

}  // namespace vellumor
