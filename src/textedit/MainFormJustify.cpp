// Justifying the selected text runs line by line (left, right, centred, both sides), the
// justification of text the add-text tool has just placed, and joining neighbouring runs of one
// line over the whole document. Lines and neighbours come from the runs' rectangles on screen;
// the moves and joins are made on the document side.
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
#include "objectedit/MatrixMath.h"
#include "objectedit/PageObjectsHold.h"
#include "platform/ModalHook.h"
#include "render/PageGeometry.h"
#include "textedit/TextJustify.h"

namespace vellumor {

namespace {

bool TakesPartInJustify(const ttext& o, int32_t p) {
  return o.page == p && o.objtyp == kObjText && o.selected && o.textobj && !o.textobj->ntext.empty();
}

}  // namespace

void TMainForm::MeasurePageRuns(int32_t p) {
  InterpretForExport(p);
  TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  page.pagebox = ShownBox(page);
  PagePixelSize(page.pagebox, ViewDpi(), zoomed ? zoomed->value() : 100.0, page.pixwidth, page.pixheight);
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == p && texte[i].objtyp == kObjText) texte[i].screenrre = MeasureRun(static_cast<int32_t>(i));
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
  std::vector<TScreenRect> rects;
  int32_t L0 = 0, R0 = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    if (!TakesPartInJustify(texte[i], p)) continue;
    const TScreenRect& r = texte[i].screenrre;
    L0 = runs.empty() ? r.left : std::min(L0, r.left);
    R0 = runs.empty() ? r.right : std::max(R0, r.right);
    runs.push_back(static_cast<int32_t>(i));
    rects.push_back(r);
  }
  if (runs.empty()) {
    ShowErrorMessage(Text(117));
  } else {
    const bool both = mode == 3;
    const double dpi = ViewDpi(), zoom = zoomed ? zoomed->value() : 100.0;
    const double units = 72 / dpi * 100 / zoom;
    std::vector<TTextShift> shifts;
    for (const std::vector<size_t>& line : FormJustifyLines(rects, both)) {
      int32_t lmin = rects[line.front()].left, lmax = rects[line.front()].right;
      for (size_t j : line) lmin = std::min(lmin, rects[j].left), lmax = std::max(lmax, rects[j].right);
      for (size_t j : line) {
        ttext& o = texte[static_cast<uint32_t>(runs[j])];
        o.selected = false;
        if (!both) {
          const int32_t s = JustifyLineShift(static_cast<TJustifyMode>(mode), L0, R0, lmin, lmax, inaddtextjustifymode);
          if (s != 0) shifts.push_back(TTextShift{runs[j], s, false, 0});
          continue;
        }
        TMatrixx inv = o.matrix2;
        TStretch st;
        if (!invertmatrix(inv) || !StretchRun(rects[j].left, rects[j].right, lmin, lmax, L0, R0, o.textobj->ntext.size(),
                                              inv.a, o.textobj->hscale, units, st))
          continue;
        // A line stretched already: writing its place and spacing again would nest a second
        // move around the first and change nothing.
        if (st.shift == 0 && st.increment == 0) continue;
        shifts.push_back(TTextShift{runs[j], st.shift, true, st.increment + o.textobj->charspace});
      }
    }
    ApplyTextShifts(p, std::move(shifts), units);
  }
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
  const auto n = static_cast<int32_t>(pages.Count());
  if (n == 0) return;
  escapepressed = false;
  const float keptframe[4] = {maxflowx, maxflowy, maxflowx2, maxflowy2};
  // Neighbours are searched over the whole page, not within a block of text.
  maxflowx = maxflowy = 1e10f;
  maxflowx2 = maxflowy2 = -1e10f;
  // The walk reads one page at a time: the others are held packed meanwhile, and a page joined on
  // is once done with, else the new contents of a long document's pages would all stay whole
  // until the save. A page shown meanwhile was read (painted) again: it is packed again once the
  // walk has moved on from it.
  // Only a changed page is written anew by the save: its bytes are packed as the save packs them,
  // the others' at the fastest level.
  for (uint32_t k = 0; k < pages.Count(); ++k) pages[k].content.Pack(pages[k].changed);
  int32_t lastjoined = 0;
  auto packlastjoined = [this, &lastjoined] {
    if (lastjoined <= 0) return;
    TPageRec& page = pages[static_cast<uint32_t>(lastjoined - 1)];
    page.content.Pack(page.changed);
  };
  for (int32_t i = 1; i <= n; ++i) {
    QCoreApplication::processEvents();
    if (escapepressed) break;
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / n));
    statusBar()->showMessage(QStringLiteral("%1 / %2").arg(i).arg(n));
    // Holds page i alone: the others are given back first.
    ShowSearchPage(i);
    packlastjoined();
    lastjoined = i;
    cursorpage = i;
    apage = pages.GetObject(static_cast<uint32_t>(i - 1));
    const int32_t joined = JoinNeighbourRuns(i, [this, i](int32_t k) {
      cursorpage = i;
      float angle = TextAngle(k);
      if (angle == -180) angle = 180;
      if (angle == 90) return GetObjectOnthetop(k, true);
      if (angle == -90) return GetObjectOntheBottom(k);
      if (angle == 180) return GetObjectOntheleft(k);
      return GetObjectOntheright(k);
    });
    // A page where nothing was joined keeps its bytes.
    if (joined == 0) continue;
    TPageRec& page = pages[static_cast<uint32_t>(i - 1)];
    if (page.undolevels == 0) SaveForUndo(i);
    if (DeInterPretPage(i - 1)) SetStateToModified();
    // The objects the new content was written from go before it is read again: a long page
    // held both lists at once. Whether the view holds the page stays as it was.
    const bool interpreted = page.interpreted;
    GiveBackPageObjects(*this, static_cast<uint32_t>(i - 1));
    page.interpreted = interpreted;
    InterpretPageAgain(i - 1);
    MeasurePageRuns(i);
    page.repaintneeded = true;
    page.content.Pack(page.changed);
    lastjoined = i;
  }
  packlastjoined();
  maxflowx = keptframe[0], maxflowy = keptframe[1], maxflowx2 = keptframe[2], maxflowy2 = keptframe[3];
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
