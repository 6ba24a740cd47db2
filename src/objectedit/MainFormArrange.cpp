// The window's side of arranging, deleting and copying page objects: the Selection menu's align,
// size and spacing commands and paint order, the picture menu's paint order, Delete and the
// colour deletes, and Copy, Cut and the pastes with the selection of what was pasted. A command
// that rewrites the page twice (delete, then paste) takes one undo level for both.
#include <QAction>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "annotations/AnnotationForm.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "document/KeptPages.h"
#include "images/PicturePlacement.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "objectedit/ObjectTransform.h"
#include "pages/PageObjectCommands.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "render/PaintedFrames.h"
#include "tools/ToolPress.h"

namespace vellumor {

namespace {

// The first of two rewrites of one command takes no undo level: the second takes it for both.
class TOneUndoStep {
 public:
  // Saves the flag's old value instead of assuming false, so a step nested in another one leaves
  // the outer step's setting in force when it ends.
  explicit TOneUndoStep(TDocument& d) : d_(d), saved_(d.donotsaveundointerpret) { d.donotsaveundointerpret = true; }
  // Restoring in the destructor also covers an early return from the guarded block, as when
  // PictureToTopOrBack finds that the picture could not be deleted.
  ~TOneUndoStep() { d_.donotsaveundointerpret = saved_; }
  TOneUndoStep(const TOneUndoStep&) = delete;
  TOneUndoStep& operator=(const TOneUndoStep&) = delete;

 private:
  TDocument& d_;
  bool saved_;
};

}  // namespace

// Gives the 1-based page the arrange commands work on, or 0 when there is none. The page of the
// current selection, globalrrepage, wins over the page field, and the field is then set to it,
// with setnoscrollpos up only while the field changes.
int32_t TMainForm::ArrangePage() {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return 0;
  setnoscrollpos = true;
  if (pageed) pageed->setValue(nr);
  setnoscrollpos = false;
  return nr;
}

// One pass over the selected framed objects of the page gathers their common box, the largest
// width and height and, for the spacing modes, the distinct edges. The switch then picks from
// these the one or two target values the mode needs, and DoMatrixTransformation does the moving or
// resizing.
void TMainForm::AlignSelectedObjects(int32_t mode) {
  std::vector<float> spaces;
  const int32_t nr = ArrangePage();
  if (nr == 0) return;
  inmoveselectedobjects = false;
  // This takes one cursor off the application's override stack; the check keeps it from restoring
  // when none is set.
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  // The frames are those of the last paint: one is needed only when the view or the objects
  // changed since.
  if (PaintBox1 && !PaintedFramesCurrent(*this, nr)) PaintBox1->repaint();
  float maxw = 0, maxh = 0;
  TScreenRect frame;
  bool any = false;
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (o.page != nr || !o.selected || !HasFrame(o)) continue;
    const TScreenRect r = ObjectFrame(o);
    maxw = std::max(maxw, static_cast<float>(r.right - r.left));
    maxh = std::max(maxh, static_cast<float>(r.bottom - r.top));
    // Mode 9 spaces by top edges, mode 10 by left edges. Equal edges are entered once, so objects
    // standing in one row count as one: tops 120, 50, 10 and 50 give 10, 50, 120 after sorting,
    // with value 10 and value2 120.
    const float edge = static_cast<float>(mode == 9 ? r.top : r.left);
    if ((mode == 9 || mode == 10) && std::find(spaces.begin(), spaces.end(), edge) == spaces.end())
      spaces.push_back(edge);
    // The first object seeds the box, so no made-up starting corner takes part in the minimum and
    // maximum of the later ones.
    if (!any) {
      frame = r;
    } else {
      frame.left = std::min(frame.left, r.left), frame.top = std::min(frame.top, r.top);
      frame.right = std::max(frame.right, r.right), frame.bottom = std::max(frame.bottom, r.bottom);
    }
    any = true;
  }
  // Past this point at least one object was counted, and in modes 9 and 10 each counted object has
  // its edge in spaces, so front() and back() below have an element to return.
  if (!any) return;
  std::sort(spaces.begin(), spaces.end());
  float value = 0, value2 = 0;
  switch (mode) {
    case 0: value = static_cast<float>(frame.left); break;
    case 1: value = static_cast<float>(frame.top); break;
    case 2: value = static_cast<float>(frame.right); break;
    case 3: value = static_cast<float>(frame.bottom); break;
    // Half the extent is added to the near edge to get the middle: left 100 and right 300 give 200
    // / 2 + 100 = 200.
    case 4: value = static_cast<float>((frame.right - frame.left) / 2 + frame.left); break;
    case 5: value = static_cast<float>((frame.bottom - frame.top) / 2 + frame.top); break;
    case 6: value = maxh; break;
    case 7: value = maxw; break;
    case 8: value = maxw, value2 = maxh; break;
    case 9:
    case 10:
      value = spaces.front();
      value2 = spaces.back();
      break;
    default: return;
  }
  // The transformation numbers its modes one higher than the menu's, so align left goes over as 1
  // and equal horizontal spaces as 11. The values were measured on screen frames, which is why the
  // page's view scale goes with them.
  DoMatrixTransformation(*this, IdentityMatrix(), mode + 1, value, value2, tools::ViewScaleOf(*this, nr), spaces);
}

namespace {

// Changes the paint order by copying the selection, deleting it and pasting it at the other end of
// the content. The copy goes first because the paste has only the object clipboard to draw from
// once the originals are gone.
void BringSelected(TMainForm& f, bool toback) {
  if (f.ArrangePage() == 0) return;
  f.donotcopytextcontent = true;
  const bool copied = f.CopySelectedObjects();
  f.donotcopytextcontent = false;
  // Nothing selected: nothing to move, and the clipboard's old objects must not be pasted.
  if (!copied) return;
  {
    // The guard ends with this block, before PasteObjects runs: held any longer, it would keep the
    // paste from taking the undo level as well.
    const TOneUndoStep step(f);
    f.DelSelectedObjects();
  }
  // With this flag up PasteObjects does not turn to PasteText while a caret is active, so the
  // objects just deleted are the ones that come back.
  f.donotpastetext = true;
  f.PasteObjects(toback);
  f.donotpastetext = false;
}

}  // namespace

void TMainForm::BringSelectedToTopExecute() { BringSelected(*this, false); }

void TMainForm::BringSelectedToBackExecute() { BringSelected(*this, true); }

namespace {

// Moves the picture under the context menu by cutting its operators from the page and writing new
// ones before or after the whole content. Each check that can fail for want of a name or an index
// comes before the cut, so a picture that cannot be written again stays where it is.
void PictureToTopOrBack(TMainForm& f, bool front) {
  if (f.popupobjnr < 0 || static_cast<uint32_t>(f.popupobjnr) >= f.texte.Count()) return;
  ttext& o = f.texte[static_cast<uint32_t>(f.popupobjnr)];
  if (o.objtyp != kObjPicture) return;
  o.highlighted = false;
  if (o.bildnr == -1) {
    ShowMessage(Text(84), Text(83), QMessageBox::Critical);
    return;
  }
  // Only -1 is reported to the user; other numbers outside the picture list end the command
  // silently.
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= f.bilder.Count()) return;
  const TBild& b = f.bilder[static_cast<uint32_t>(o.bildnr)];
  std::u16string name;
  if (b.toinclude) {
    name = b.toincludename;
  } else {
    const int32_t page = f.PageEdValue() - 1;
    // Pages count from 0 here, so page 3 in the field looks for entries with page 2. The loop does
    // not stop at a match: with several entries for the page, the last name is used.
    for (uint32_t u = 0; b.picpages && u < b.picpages->Count(); ++u)
      if ((*b.picpages)[u].page == page) name = (*b.picpages)[u].name;
  }
  if (name.empty()) return;
  // Matrix, colour, mask and graphics state are taken as copies now; after the delete nothing
  // reads o or b again.
  float cm[6] = {o.matrix0.a, o.matrix0.b, o.matrix0.c, o.matrix0.d, o.matrix0.e, o.matrix0.f};
  const uint32_t color = o.col2;
  const bool mask = b.imagemask;
  // The picture keeps the graphics state it was painted in (its opacity, blend mode).
  std::u16string gs = o.gstatename;
  // gstatenr counts from 1, with 0 for none: 3 means GStates[2]. A new state is added only when
  // one of the two alphas differs from 1, and a state the object already names is used as it is.
  if (gs.empty() && o.gstatenr > 0 && static_cast<uint32_t>(o.gstatenr) <= f.GStates.Count()) {
    const TGStateRec& g = f.GStates[static_cast<uint32_t>(o.gstatenr - 1)];
    if (g.salpha != 1 || g.alpha != 1) gs = f.AddGState(g.salpha, g.alpha);
  }
  const int32_t apag = o.page - 1;
  {
    const TOneUndoStep step(f);
    if (!DelPicFromPageSrc(f, apag, o.streampos, o.streamend)) return;
  }
  TPictureOperators ops = PictureAgainOperators(name, cm, front, mask, color);
  if (!gs.empty()) {
    const std::u16string line = gs + u" gs\r\n";
    // The state goes with the picture: inside its q ... Q at the back, after the old content's Q
    // on top.
    std::u16string& text = front ? ops.after : ops.before;
    // The gs line goes in behind the first line of the text, the 2 stepping over CR LF: with a
    // first line of one character the break is at 1 and the insert at 3. A text without a line
    // break gets no state.
    const size_t at = text.find(u"\r\n");
    if (at != std::u16string::npos) text.insert(at + 2, line);
  }
  f.AddToPageSourceCode(ops.before, ops.after);
}

}  // namespace

void TMainForm::ToTopInplaceExecute() { PictureToTopOrBack(*this, true); }

void TMainForm::ToBackInplaceExecute() { PictureToTopOrBack(*this, false); }

// ---- deleting

void TMainForm::DeleteSelObjectClick() { DelSelectedObjects(); }

// Serves both annotations and page objects: the annotation form deletes first when it exists, then
// the selected objects go.
void TMainForm::EditDelete1Click() {
  // A caret in the page view: the key is typing's.
  if (cursorobj >= 0 && cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count() && ScrollBox1 &&
      ScrollBox1->hasFocus())
    return;
  if (AnnotationForm) AnnotationForm->DelComBtnClick();
  DelSelectedObjects();
}

namespace {

// Deletes on every page the paths of the swatch colour; Escape gives the pages changed so far
// their old content back.
void DeleteColouredPaths(TMainForm& f, bool lines) {
  // Lines take their colour from Shape1, filled paths from Shape2; a missing swatch gives colour
  // value 0.
  const TColorShape* shape = lines ? f.Shape1 : f.Shape2;
  const uint32_t color = shape ? ColorValue(shape->Brush().Color) : 0;
  f.escapepressed = false;
  TKeptPages kept;
  const auto undo = f.UndoMark();
  const uint32_t count = f.pages.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const auto nr = static_cast<int32_t>(i) + 1;
    if (f.pageed) f.pageed->setValue(nr);
    f.globalrrepage = nr;
    // Progress counts the pages already done: at the fifth of eight pages i is 4 and the status
    // shows 50.
    f.SetProStatus(static_cast<int32_t>(i * 100 / std::max<uint32_t>(count, 1)));
    TPageRec& page = f.pages[i];
    if (!page.contentdecoded) continue;
    // The colour search goes through interpreted objects, so a page not yet interpreted needs this
    // first.
    if (!page.interpreted) f.InterpretPageAgain(static_cast<int32_t>(i));
    if (f.SelectPathsOfColor(nr, lines, color) > 0) {
      // The page must be kept before the delete, while it still has its old content. Pages without
      // a matching path are not kept and so are not touched by a later PutBack.
      kept.Keep(i, page);
      f.DelSelectedObjects();
    }
    f.KeepResponsive();
    // The test comes after the page's delete and after KeepResponsive has let key presses in, so
    // the page just changed is among those put back, and Escape during the last page still takes
    // back the whole run.
    if (f.escapepressed) {
      kept.PutBack(f.pages, [&f](uint32_t k, TPageRec& p) {
        f.InterpretPageAgain(static_cast<int32_t>(k));
        p.repaintneeded = true;
      });
      // With the old contents back, the undo levels taken since the mark would only lead to states
      // of the abandoned run.
      f.DropUndoLevelsSince(undo);
      break;
    }
  }
  f.SetProStatus(0);
  f.RepaintView();
}

}  // namespace

void TMainForm::DelLinesWithColorActionExecute() { DeleteColouredPaths(*this, true); }

void TMainForm::DelFilledObjectsBtnExecute() { DeleteColouredPaths(*this, false); }

namespace {

// Switches on one of the two area delete tools. The other tools are unchecked before this action
// and its flag are set, and the view is repainted only if a highlight was really removed.
void ChooseDeleteArea(TMainForm& f, const char* action, bool text) {
  QAction* act = f.Act(QString::fromLatin1(action));
  if (!act) return;
  f.UnCheckAllTools(act);
  if (text) f.ScanForTextObjects();
  f.addpicmode = 0;
  act->setChecked(true);
  if (text)
    f.TextAddBtnchecked = true;
  else
    f.GrafikBtnchecked = true;
  if (f.DeHighlightAll()) f.RepaintView();
}

}  // namespace

void TMainForm::TextDeletearea1Click() { ChooseDeleteArea(*this, "TextDeletearea1", true); }

void TMainForm::GraphicsDeletearea1Click() { ChooseDeleteArea(*this, "GraphicsDeletearea1", false); }

// ---- the object clipboard

namespace {

void EnableActions(TMainForm& f, std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names)
    if (QAction* a = f.Act(QString::fromLatin1(name))) a->setEnabled(enabled);
}

}  // namespace

// A successful copy enables the paste actions; a failed one leaves them as they were, since an
// earlier copy may still be there to paste.
void TMainForm::CopyObjectClick() {
  // While text is typed in the view the command copies the marked text; Ctrl+C enabled the
  // actions for it and their old state comes back.
  if (TypingActive() && !donotcopytextcontent) {
    CopyText();
    EnableActions(*this, {"EditCopy1", "CopyTextAction", "CutBtn"}, Editcopywasenabled);
    return;
  }
  if (CopySelectedObjects()) EnableActions(*this, {"EditPaste1", "PasteinBackBtn", "PasteInPlaceBtn"}, true);
}

void TMainForm::EditCopy1Click() { CopyObjectClick(); }

namespace {

// The selection filter while the pasted objects are selected: read once, not per object.
std::optional<uint32_t>& PasteSelectionKinds() {
  // Holds a value only while PasteObjects selects; at other times it is empty and
  // SelectObjectPaste asks for the current filter itself.
  static std::optional<uint32_t> kinds;
  return kinds;
}

}  // namespace

// Pastes text or objects, then selects what was pasted. New objects stand at the start of the list
// when pasted to the back and at its end otherwise, so the walk starts at that end and stops when
// pasteselcounter is used up.
void TMainForm::PasteObjects(bool toback) {
  if (TypingActive() && !inpastetext && !donotpastetext) {
    PasteText();
    EnableActions(*this, {"EditPaste1", "PasteinBackBtn", "PasteInPlaceBtn"}, copytexte.Count() > 0);
    return;
  }
  if (!PasteCopiedObjects(toback)) return;
  // SelectObjectPaste toggles the selected flag instead of setting it, so everything must be
  // unselected first or a selected object would be switched off.
  for (uint32_t i = 0; i < texte.Count(); ++i) texte[i].selected = false;
  // The fresh text runs have no screen rectangles before a paint: they are measured from their
  // widths instead, so that the view's next paint is the only one.
  const uint32_t n = texte.Count();
  // The clamp keeps the visits within the list. With 3 objects to select in a list of 10 there are
  // 4 visits: indexes 9 to 6, or 0 to 3 when pasting to the back.
  const uint32_t visits = static_cast<uint32_t>(std::clamp<int64_t>(pasteselcounter + 1, 0, n));
  for (uint32_t k = 0; k < visits; ++k) {
    const uint32_t i = toback ? k : n - 1 - k;
    if (texte[i].objtyp == kObjText) texte[i].screenrre = MeasureRun(static_cast<int32_t>(i));
  }
  PasteSelectionKinds() = SelectionFilterKinds();
  if (toback) {
    for (uint32_t i = 0; i < n; ++i)
      if (SelectObjectPaste(static_cast<int32_t>(i))) break;
  } else {
    for (uint32_t i = n; i-- > 0;)
      if (SelectObjectPaste(static_cast<int32_t>(i))) break;
  }
  PasteSelectionKinds().reset();
  PruefeObObjekteAusgewaehlt();
  RepaintView();
}

void TMainForm::EditPaste1Click() { PasteObjects(false); }

void TMainForm::PasteinBackBtnExecute() { PasteObjects(true); }

// Returns true when the walk can stop because the count is used up, and false otherwise, whether
// or not xx was selected.
bool TMainForm::SelectObjectPaste(int32_t xx) {
  if (pasteselcounter <= 0) return true;
  if (xx < 0 || static_cast<uint32_t>(xx) >= texte.Count()) return false;
  ttext& o = texte[static_cast<uint32_t>(xx)];
  const int32_t p = PageEdValue();
  if (o.page != p) return false;
  // The count drops for each object on the page, even one the filter or a check below refuses.
  // Otherwise, with 3 pasted and one refused, the walk would go on and select an old object in its
  // place.
  --pasteselcounter;
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  const uint32_t kinds = PasteSelectionKinds() ? *PasteSelectionKinds() : SelectionFilterKinds();
  // Pixels per point: 96 dpi at 150 percent gives 96 / 72 * 1.5 = 2. Without a zoom field 100
  // percent is taken.
  const double s = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100.0;
  const int32_t H = page.pixheight;
  if (o.objtyp == kObjText) {
    if (!(kinds & pointer::kText) || !o.textobj || o.textobj->ntext.empty() || o.screenrre.left == 999999999) return false;
    o.selected = !o.selected;
    globalrrepage = p;
    inmoveselectedrotate = false;
    o.selectedhhrect = RectToTextmark(o.screenrre);
  } else if (o.objtyp == kObjPicture) {
    if (!(kinds & pointer::kPictures)) return false;
    apage = pages.GetObject(static_cast<uint32_t>(p - 1));
    PictureFrame(*this, static_cast<uint32_t>(xx), s, H);
    o.selected = !o.selected;
    globalrrepage = p;
    inmoveselectedrotate = false;
  } else if (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath) {
    if (!(kinds & pointer::kPaths)) return false;
    float minx, miny, maxx, maxy;
    if (!PathBox(o.path.get(), page.pagebox.x1, page.pagebox.y1, minx, miny, maxx, maxy)) return false;
    o.selected = !o.selected;
    globalrrepage = p;
    inmoveselectedrotate = false;
    // Page y grows upwards and screen y downwards, so y is taken from the page height: with H 1000
    // and s 2, miny 100 gives 800 and maxy 200 gives 600.
    o.selectedhhrect =
        RectToTextmark(TScreenRect{SatRound(minx * s), H - SatRound(miny * s), SatRound(maxx * s), H - SatRound(maxy * s)});
  }
  return false;
}

// Puts the view into a running drag of the selection without a button press. The start and the new
// rectangle are both globalrre, so the drag begins with no shift and no rotation.
void TMainForm::StartMovingPasted() {
  inmoveselectedobjectsSpecial = true;
  inmoveselectedobjects = true;
  inmoveselecteddragmod2 = 9;
  inmoveselectedglobalrre = globalrre;
  inmoveselectedglobalrrenew = globalrre;
  moveselectedobjectsstartx = globalrre.left;
  moveselectedobjectsstarty = globalrre.top;
  inmoveselectedRotXstart = inmoveselectedRotX;
  inmoveselectedRotYstart = inmoveselectedRotY;
  inmoveselectedRotwink = 0;
  // No platform lets a program move the pointer everywhere (Wayland, offscreen): the view gets
  // the move the pointer's own position gives, as a warp would send it.
  if (PaintBox1) {
    const QPointF local = PaintBox1->mapFromGlobal(QPointF(QCursor::pos()));
    QMouseEvent move(QEvent::MouseMove, local, QPointF(QCursor::pos()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so all the drag state above has to be set by
    // now, and the event may live on the stack.
    QCoreApplication::sendEvent(PaintBox1, &move);
  }
}

void TMainForm::PasteInPlaceBtnExecute() {
  if (Zeiger1Btn) Zeiger1Btn->trigger();
  donotpastetext = true;
  PasteObjects(false);
  donotpastetext = false;
  StartMovingPasted();
}

void TMainForm::PasteOtherSelectExecute() {
  if (Zeiger1Btn) Zeiger1Btn->trigger();
  PasteFromOtherFileExecute(*this);
  StartMovingPasted();
}

// The delete depends on the copy: if nothing was copied, nothing is removed. The flag makes this
// an object copy even while text is being typed.
void TMainForm::CutBtnExecute() {
  donotcopytextcontent = true;
  const bool copied = CopySelectedObjects();
  donotcopytextcontent = false;
  if (!copied) return;
  EnableActions(*this, {"EditPaste1", "PasteinBackBtn", "PasteInPlaceBtn"}, true);
  DelSelectedObjects();
  PruefeObObjekteAusgewaehlt();
}

void TMainForm::PasteinBackCheckClick() { pasteinbackdown = PasteinBackCheck && PasteinBackCheck->isChecked(); }

// Moves the selection by copy, delete and paste after the user agrees. False means that the pages
// were unfit, the user declined or nothing was copied; in each case the objects stay where they
// are.
bool TMainForm::MoveSelectionToPage(int32_t target) {
  const int32_t from = globalrrepage;
  if (target < 1 || static_cast<uint32_t>(target) > pages.Count() || from < 1 || from == target) return false;
  if (ShowMessage(Text(171), Text(172), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return false;
  if (!CopySelectedObjects()) return false;
  DelSelectedObjects();
  // The field must show the target before the paste, because SelectObjectPaste selects only
  // objects on the page it shows.
  if (pageed) pageed->setValue(target);
  donotpastetext = true;
  PasteObjects(false);
  donotpastetext = false;
  return true;
}

// Creates the picture menu's own actions first, so that they are in actionsbyname when the
// handlers are bound by name below.
void TMainForm::BindArrangeCommands(QSet<QString>& bound) {
  // The picture menu's own items stand beside the window's actions under their names.
  const std::pair<const char*, const char*> inplace[] = {
      {"ToTopInplace", "Bring to the top (remove clipping path)"},
      {"ToBackInplace", "Bring to the back (behind the text)"},
      {"DeleteOneVektorObject", "Delete"},
  };
  for (const auto& [name, caption] : inplace) {
    const QString key = QString::fromLatin1(name);
    // An action already registered under the name is kept, so no second one is made for it.
    if (actionsbyname.contains(key)) continue;
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(key);
    actionsbyname.insert(key, action);
  }
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  // The numbers are the cases of the switch in AlignSelectedObjects and have to change together
  // with it.
  const std::pair<const char*, int32_t> aligns[] = {
      {"AlignObjectsLeft", 0},          {"Alignhorizontalcenters", 4},  {"AlignObjectsRight", 2},
      {"AlignObjectsTop", 1},           {"Alignverticalcenters", 5},    {"AlignObjectsBottom", 3},
      {"MakeSameHeightAction", 6},      {"MakeSameWidthAction", 7},     {"MakeSameSizeAction", 8},
      {"EqualverticalSpacesAction", 9}, {"EqualHorizontalSpacesAction", 10},
  };
  // The mode is copied into the handler, since the table is a local that is gone by the time the
  // command is used.
  for (const auto& [name, mode] : aligns) bind(name, [this, mode = mode] { AlignSelectedObjects(mode); });
  bind("BringSelectedToTop", [this] { BringSelectedToTopExecute(); });
  bind("BringSelectedToBack", [this] { BringSelectedToBackExecute(); });
  bind("ToTopInplace", [this] { ToTopInplaceExecute(); });
  bind("ToBackInplace", [this] { ToBackInplaceExecute(); });
  bind("EditDelete1", [this] { EditDelete1Click(); });
  bind("DeleteOneVektorObject", [this] {
    // The path under the context menu alone, cut from the content (a clip keeps clipping).
    if (popupobjnr < 0 || static_cast<uint32_t>(popupobjnr) >= texte.Count()) return;
    DeleteOneVektorObject(static_cast<uint32_t>(popupobjnr));
  });
  bind("DelLinesWithColorAction", [this] { DelLinesWithColorActionExecute(); });
  bind("DelFilledObjectsBtn", [this] { DelFilledObjectsBtnExecute(); });
  bind("EditCopy1", [this] { EditCopy1Click(); });
  bind("EditPaste1", [this] { EditPaste1Click(); });
  bind("PasteinBackBtn", [this] { PasteinBackBtnExecute(); });
  bind("PasteInPlaceBtn", [this] { PasteInPlaceBtnExecute(); });
  bind("PasteOtherSelect", [this] { PasteOtherSelectExecute(); });
  bind("CutBtn", [this] { CutBtnExecute(); });
  if (PasteinBackCheck) connect(PasteinBackCheck, &QToolButton::clicked, this, [this] { PasteinBackCheckClick(); });
}

}  // namespace vellumor
