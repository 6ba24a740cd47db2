// Selection commands without the mouse: select all (by the filter), select nothing, invert the
// annotation selection, select by line colour, the Selection tool; and which object commands a
// selection enables.
#include <QAction>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>

#include "annotations/AnnotationWindow.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {


// Enabled exactly while page objects of the current page are selected.
constexpr const char* kObjectCommands[] = {
    "CopyTextAction",       "EditCopy1",           "CutBtn",
    "BringSelectedToTop",   "BringSelectedToBack", "RotateAction",     "MoveSelectedObjects",
    "PositionAction",       "ScaleSelectionAction", "SkewSelectedObjects", "FlipSelected",
    "MirrorSelectedAction", "ChangeFontforObjects", "CopytoOtherFile",  "UngroupAction",
    "AlignObjectsLeft",     "Alignhorizontalcenters", "AlignObjectsRight", "AlignObjectsTop",
    "Alignverticalcenters", "AlignObjectsBottom",  "MakeSameHeightAction", "MakeSameWidthAction",
    "MakeSameSizeAction",   "EqualverticalSpacesAction", "EqualHorizontalSpacesAction"};

}  // namespace

// The pane is picked by its visible tab caption, so these literals have to change together with
// the captions. On a tab with another caption nothing is repainted.
void RepaintPaneOnShow(TMainForm& form) {
  const QString tab = form.PageControl2 ? form.PageControl2->tabText(form.PageControl2->currentIndex()) : QString();
  if (tab == QLatin1String("Bookmarks")) {
    if (form.PaintBox3) form.PaintBox3->update();
  } else if (tab == QLatin1String("Pages")) {
    form.PaintBox2Paint();
  } else if (tab == QLatin1String("Edit") && form.PaintBox1) {
    RepaintPageView(form.PaintBox1);
  }
}

// Replaces the selection with the current page's objects that pass the filter. With lineonly just
// the paths stroked in Shape1's colour qualify, and the filter must still admit paths. False means
// there was no valid page and the old selection is untouched; true does not promise that anything
// got selected.
bool SelectAllObjects(TMainForm& form, bool lineonly) {
  // Rounded and range-checked as a double before the cast, so an odd value never becomes an index.
  // Pages count from 1, the array from 0; a missing pageed gives 0 and fails the check.
  const double nr = form.pageed ? std::nearbyint(form.pageed->value()) : 0;
  if (nr < 1 || nr > static_cast<double>(form.pages.Count())) return false;
  const int32_t p = static_cast<int32_t>(nr);
  form.apage = &form.pages[static_cast<uint32_t>(p - 1)];
  form.DeHighlightAll();
  // Clears the objects of all pages, not just this one. The toggles below rely on it: each object
  // is visited once and starts out false, so the negation selects it.
  for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
  const uint32_t kinds = form.SelectionFilterKinds();
  // Screen pixels per page unit: at 96 dpi and 150 % zoom, 96 / 72 * 1.5 = 2.
  const double s = form.ViewDpi() / 72.0 * (form.zoomed ? form.zoomed->value() : 100.0) / 100.0;
  const float M = form.apage->pagebox.x1, Mb = form.apage->pagebox.y1;
  const int32_t H = form.apage->pixheight;
  const QColor line = form.Shape1 ? form.Shape1->Brush().Color : QColor(Qt::black);
  // The test runs before the decrement, so the unsigned index ends after 0 without wrapping: three
  // objects are visited as 2, 1, 0.
  for (uint32_t i = form.texte.Count(); i-- > 0;) {
    ttext& o = form.texte[i];
    if (o.page != p) continue;
    if (o.objtyp == kObjText && (kinds & kText) && !lineonly) {
      o.selected = !o.selected;
      form.globalrrepage = p;
      o.selectedhhrect = RectToTextmark(o.screenrre);
    } else if (o.objtyp == kObjPicture && (kinds & kPictures) && !lineonly) {
      PictureFrame(form, i, s, H);
      o.selected = !o.selected;
      form.globalrrepage = p;
    } else if (o.objtyp == kObjPath && (kinds & kPaths)) {
      if (lineonly && !(o.stroke && ColorsMatch(o.col1, line))) continue;
      // Paths that save or restore the clip are selected without a frame, and they leave
      // globalrrepage alone.
      if (o.saveclippath || o.restoreclippath) {
        o.selected = !o.selected;
        continue;
      }
      // Curves by their Bezier bounds: a curve's start and control points can lie far from the
      // line drawn.
      float minx, miny, maxx, maxy;
      if (!PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy)) continue;
      // A vertical or horizontal line has a box without width or height. One unit on both sides
      // gives it a frame with area: x 100 to 100 becomes 99 to 101, which is 198 to 202 at s = 2.
      if (minx == maxx) minx -= 1, maxx += 1;
      if (miny == maxy) miny -= 1, maxy += 1;
      o.selected = !o.selected;
      form.globalrrepage = p;
      // Page y grows upwards and screen y downwards, hence the subtraction from H. With H = 1600
      // and s = 2, miny 100 lands at 1400 and maxy 300 at 1000.
      o.selectedhhrect =
          RectToTextmark(TScreenRect{SatRound(minx * s), H - SatRound(miny * s), SatRound(maxx * s), H - SatRound(maxy * s)});
    }
  }
  // Has to follow the loop, since it derives the command states from the selected flags just set.
  form.PruefeObObjekteAusgewaehlt();
  RepaintPaneOnShow(form);
  return true;
}

void EditSelectall1Click(TMainForm& form) {
  if (form.PageControl2 && form.PageControl2->tabText(form.PageControl2->currentIndex()) == QLatin1String("Pages")) {
    // As the list's own Ctrl+A: the preview does not follow a select-all.
    if (form.ListView1) form.PagesSelectall1Click();
    // Leaves even without a list, so this tab never falls through to selecting text or page
    // objects.
    return;
  }
  // With a caret in the page view: the text around it.
  if (form.TypingActive() && !form.donotselecttextcontent) {
    form.SelectAllText();
    return;
  }
  SelectAllObjects(form, false);
}

void EditSelectnothing1Click(TMainForm& form) {
  // When DeHighlightAll returns false, command states and panes stay as they are.
  if (!form.DeHighlightAll()) return;
  form.PruefeObObjekteAusgewaehlt();
  RepaintPaneOnShow(form);
}

void SelectLineColorBtnExecute(TMainForm& form) { SelectAllObjects(form, true); }

void InvertSelectionExecute(TMainForm& form) {
  const double nr = form.pageed ? std::nearbyint(form.pageed->value()) : 0;
  if (nr < 1 || nr > static_cast<double>(form.pages.Count())) return;
  const int32_t p = static_cast<int32_t>(nr);
  TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
  form.apage = &page;
  int32_t last = 0;
  for (uint32_t i = 0; page.annots && i < page.annots->Count(); ++i) {
    TComment& c = (*page.annots)[i];
    // Either flag counts as selected here, but only selected is written. An annotation with
    // parentsetted therefore ends deselected each time, and inverting twice need not restore the
    // first state.
    if (c.parentsetted || c.selected) {
      c.selected = false;
    } else {
      c.selected = true;
      // Stored from 1, with 0 for none, and the last one selected wins: if 2 and 4 of five were
      // selected, 1, 3 and 5 now are, and last is 5.
      last = static_cast<int32_t>(i) + 1;
    }
  }
  // The page's selected annotation is one still selected: a deselected one left there would be
  // what Delete removes.
  page.selcomment = last;
  page.repaintneeded = true;
  commentchanged(form);
  form.SaveForUndo(p);
  // Reads selcomment as well as the flags, so both must be up to date by now.
  form.PruefeObObjekteAusgewaehlt();
  if (form.PaintBox1) RepaintPageView(form.PaintBox1);
}

void Selection1Click(TMainForm& form) {
  if (QAction* a = form.Act(QStringLiteral("Selection1"))) form.ToolCommand(a);
}

void TMainForm::PruefeObObjekteAusgewaehlt() {
  bool objects = false, annots = false;
  const double nr = pageed ? std::nearbyint(pageed->value()) : 0;
  if (nr >= 1 && nr <= static_cast<double>(pages.Count())) {
    for (uint32_t i = 0; i < texte.Count() && !objects; ++i) objects = texte[i].selected && texte[i].page == nr;
    const TPageRec& page = pages[static_cast<uint32_t>(nr) - 1];
    const uint32_t count = page.annots ? page.annots->Count() : 0;
    // The number may be 0 or lie past the end of the list, so it counts only within 1 to count.
    // Otherwise the loop below looks for a selected flag.
    annots = page.selcomment >= 1 && static_cast<uint32_t>(page.selcomment) <= count;
    for (uint32_t i = 0; i < count && !annots; ++i) annots = (*page.annots)[i].selected;
  }
  // A command whose work does not exist yet stays disabled whatever is selected.
  auto enable = [&](const char* name, bool on) {
    if (QAction* a = Act(QString::fromLatin1(name)); a && !a->property("unbound").toBool()) a->setEnabled(on);
  };
  // These two also serve annotations. With just an annotation selected, EditDelete1 is enabled
  // while CutBtn and the rest of kObjectCommands are disabled.
  enable("EditDelete1", objects || annots);
  enable("EditSelectnothing1", objects || annots);
  for (const char* name : kObjectCommands) enable(name, objects);
}

void BindSelectionCommands(TMainForm& form, QSet<QString>& bound) {
  auto bind = [&](const char* name, void (*handler)(TMainForm&)) {
    QAction* a = form.Act(QString::fromLatin1(name));
    if (!a) return;
    // The handler is captured by value because the parameter is gone once bind returns. The form
    // is the context object, so the connection ends with it. A second call for the same form would
    // connect again and run each handler twice per trigger.
    QObject::connect(a, &QAction::triggered, &form, [&form, handler] { handler(form); });
    bound.insert(a->objectName());
  };
  bind("EditSelectall1", &EditSelectall1Click);
  bind("EditSelectnothing1", &EditSelectnothing1Click);
  bind("InvertSelection", &InvertSelectionExecute);
  bind("SelectLineColorBtn", &SelectLineColorBtnExecute);
}

}  // namespace vellumor
