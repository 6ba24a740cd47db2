// The right click on the page view: which of the page view's menus opens, and what it leaves
// for the menu's commands. Menu items are the window's actions; a command whose work does not
// exist yet stands disabled.
#include <QAction>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QMenu>
#include <functional>

#include "app/ColorShape.h"
#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PressContext.h"
#include "platform/ModalHook.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {


// One line per item: "name | caption"; "-" a separator; "> caption" opens a submenu and "<"
// closes it. An empty name is a command that has no action of its own yet.
struct TMenuDef {
  // Also becomes the object name of the built menu, by which PageViewMenu finds it again.
  const char* name;
  // The items in the line format above, parted by line breaks; blanks around a line, a name or a
  // caption are trimmed.
  const char* items;
};

// A name may stand in several menus, as EditPaste1 does; where the window has that action, all of
// them share it, with its state and caption.
constexpr TMenuDef kMenus[] = {
    {"KommentarMenu", R"(Duplicateselectedfields1 | D&uplicate selected fields
Createmultipleduplicates1 | Create multiple duplicates...
-
BringFormFieldToTheTop | Bring to the top
BringFormFieldToTheBack | Bring to the back
-
DeleteKommentarAction | Delete)"},
    {"LinePointMenu", R"(InKurveAction | Spline
StraightLineAction | Line
-
ClosePathAction | Close path
OpenPathAction | Open path
BreakPathAction | Break path
-
DeletePointAction | Delete point
InsertpointAction | Insert point
Pointposition1 | Point position...
-
OddEvenAction | Odd even fill mode
NonZeroWinAction | Nonzero winding fill mode
-
BorderAction | Only border
FilledAction | Filled
FilledBorderAction | Filled with border
-
UngroupAction | Ungroup vector objects
SplitIntoLinesAction | Split into lines)"},
    {"ObjectsMenu", R"(EditCopy1 | Copy
EditPaste1 | Paste
PasteInPlaceBtn | Paste and select position
CopytoOtherFile | Copy to other pdf file
PasteFromOtherFile | Paste from other pdf file
PasteOtherSelect | Paste from other pdf file and select position
CopyTextAction | Copy the text to the clipboard
EditDelete1 | Delete
-
BringSelectedToTop | Bring to the top (remove clipping path)
BringSelectedToBack | Bring to the back (behind the text)
RotateAction | Rotate...
MirrorSelectedAction | Mirror
FlipSelected | Flip
SkewSelectedObjects | Skew
PositionAction | Position...
MoveSelectedObjects | Move...
ScaleSelectionAction | Scale...
ChangeFontforObjects | Font...
UngroupAction | Ungroup vector objects
-
EditSelectnothing1 | Select nothing
-
> Align
TextLeftjustifyselectedtext1 | Left justify selected text
TextCenterjustifytext1 | Center justify text
TextRightjustifyselectedtext1 | Right justify selected text
TextJustifyselectedtextonbothsides1 | Justify selected text on both sides
-
AlignObjectsLeft | Align to the left
Alignhorizontalcenters | Align horizontal centers
AlignObjectsRight | Align to the right
AlignObjectsTop | Align to the top
Alignverticalcenters | Align vertical centers
AlignObjectsBottom | Align to the bottom
-
MakeSameHeightAction | Make same height
MakeSameWidthAction | Make same width
MakeSameSizeAction | Make same size
EqualverticalSpacesAction | Equal vertical spaces
EqualHorizontalSpacesAction | Equal horizontal spaces
<)"},
    {"TextMenu", R"(ChangeTextInPlace | Change
ReplaceTextInplace | Replace text
DeleteTextInplce | Delete
TextPositioninPlace | Position...
FontInPlace | Font
-
TextMove1 | Move
-
EditPaste1 | Paste
-
Zeiger1Btn | Pointer)"},
    {"PicMenu", R"(EditPictureInplace | Edit picture...
ReplacePictureInplace | Replace picture...
DeletePictureInPlace | Delete
Savepicinplace | Save as...
ZoomPicinInplace | Change size (++)
ZoomPicoutInplace | Change size (--)
PositionpicInplace | Position and size...
RotateInplace | Rotate
SkewInplace | Skew
MirrorInplace | Mirror
FlipInplace | Flip
ToTopInplace | Bring to the top (remove clipping path)
ToBackInplace | Bring to the back (behind the text)
-
Bildverschieben1 | Move
-
EditPaste1 | Paste
-
Zeiger1Btn | Pointer)"},
    {"VektorMenu", R"(UngroupOneVektorObject | Ungroup vector object
DeleteOneVektorObject | Delete)"},
    {"NoObjPopUp", R"(AddTextinPlaceAction | Add text
-
DelPageBtn | Delete page
-
PreviousPageAction | Previous page
NextPageAction | Next page
-
ZoomInAction | Change size (++)
ZoomOutAction | Change size (--)
-
EditPaste1 | Paste
PasteInPlaceBtn | Paste and select position
PasteFromOtherFile | Paste from other pdf file
PasteOtherSelect | Paste from other pdf file and select position
-
Zeiger1Btn | Pointer)"},
    {"MeasurePopup", R"(Finishmeasure1 | Finish measure...
Closepath2 | Close path...
Cancelmeasure1 | Cancel measure...)"},
};

}  // namespace

// x and y are relative to PaintBox1 and are turned into screen coordinates here. The menu is
// remembered even if it is null or cannot be shown.
void TMainForm::PopupPageViewMenu(QMenu* menu, int32_t x, int32_t y) {
  lastpageviewmenu = menu;
  if (menu && PaintBox1) PopupMenu(menu, PaintBox1->mapToGlobal(QPoint(x, y)));
}

namespace {

// The page view menus' items that have no action of the window.
std::function<void()> MenuOwnCommand(TMainForm& form, const QString& name) {
  // The commands hold the form by reference; the menus are its children, so they do not outlive
  // it. A name added to a menu without a window action needs a line here, or its item stays
  // disabled.
  if (name == QLatin1String("AddTextinPlaceAction")) return [&form] { form.AddTextClick(); };
  if (name == QLatin1String("Duplicateselectedfields1")) return [&form] { form.Duplicateselectedfields1Click(); };
  if (name == QLatin1String("Createmultipleduplicates1")) return [&form] { form.Createmultipleduplicates1Click(); };
  if (name == QLatin1String("BringFormFieldToTheTop")) return [&form] { form.BringFormFieldToTheTopExecute(); };
  if (name == QLatin1String("BringFormFieldToTheBack")) return [&form] { form.BringFormFieldToTheBackExecute(); };
  if (name == QLatin1String("DeletePictureInPlace")) return [&form] { form.DelPicClick(); };
  if (name == QLatin1String("Savepicinplace")) return [&form] { form.SavePicClick(); };
  if (name == QLatin1String("ReplacePictureInplace")) return [&form] { form.ReplacePicClick(); };
  // With Ctrl held the picture goes to the scanned-page editor, else to the bitmap editor.
  if (name == QLatin1String("EditPictureInplace"))
    return [&form] {
      // The key and popupobjnr are read when the item is chosen, not when the menu is built,
      // because the menu is built once and used again for other pictures.
      if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
        form.EditPicInScannedEditor();
      else
        form.EditPictureInBitmapEditor(form.popupobjnr);
    };
  if (name == QLatin1String("OddEvenAction")) return [&form] { form.OddEvenActionExecute(); };
  if (name == QLatin1String("NonZeroWinAction")) return [&form] { form.NonZeroWinActionExecute(); };
  if (name == QLatin1String("BorderAction")) return [&form] { form.BorderActionExecute(); };
  if (name == QLatin1String("FilledAction")) return [&form] { form.FilledActionExecute(); };
  if (name == QLatin1String("FilledBorderAction")) return [&form] { form.FilledBorderActionExecute(); };
  // "Delete" deletes the selected records of the annotation window's page, as its button does.
  if (name == QLatin1String("DeleteKommentarAction"))
    return [] {
      // The window is looked up at the time of the command, and nothing happens while it does not
      // exist.
      if (AnnotationForm) AnnotationForm->DelComBtnClick();
    };
  // An empty function tells BuildMenu to disable the item.
  return {};
}

// Turns one table entry into a menu owned by the form. The variable menu is where the next item
// goes: the root, or the submenu between a "> caption" line and its "<".
QMenu* BuildMenu(TMainForm& form, const TMenuDef& def) {
  auto* root = new QMenu(&form);
  root->setObjectName(QString::fromLatin1(def.name));
  QMenu* menu = root;
  for (const QString& raw : QString::fromUtf8(def.items).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line == QLatin1String("-")) {
      menu->addSeparator();
    } else if (line.startsWith(QLatin1Char('>'))) {
      // Submenus always hang on the root, so they go one level deep; a second ">" before "<" would
      // open a sibling, not a nested menu.
      menu = root->addMenu(line.mid(1).trimmed());
    } else if (line == QLatin1String("<")) {
      menu = root;
    } else {
      const QString name = line.section(QLatin1Char('|'), 0, 0).trimmed();
      const QString caption = line.section(QLatin1Char('|'), 1).trimmed();
      // An action of the window comes first and keeps its own caption and enabled state; the
      // table's caption and MenuOwnCommand count only when there is none.
      QAction* action = name.isEmpty() ? nullptr : form.Act(name);
      if (!action) {
        action = new QAction(caption, root);
        if (!name.isEmpty()) action->setObjectName(name);
        const std::function<void()> command = MenuOwnCommand(form, name);
        action->setEnabled(static_cast<bool>(command));
        // With root as the context object the connection ends together with the menu.
        if (command) QObject::connect(action, &QAction::triggered, root, command);
      }
      menu->addAction(action);
    }
  }
  return root;
}

// Each menu is built at its first use and then found again as a direct child of the form. The
// enabled state of the items made here is therefore settled at that first build. An unknown name
// gives null, and then no menu opens.
QMenu* PageViewMenu(TMainForm& form, const char* name) {
  if (auto* menu = form.findChild<QMenu*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return menu;
  for (const TMenuDef& def : kMenus)
    if (qstrcmp(def.name, name) == 0) return BuildMenu(form, def);
  return nullptr;
}

}  // namespace

// The tests run in order of precedence and the first hit ends the search: running tools,
// annotations and form fields, path vertices, the frame of the selection, selected objects, then
// the object under the pointer. Moving a test changes which menu wins where things overlap.
void TMainForm::ShowContextMenuAtClick(TPressContext& pc) {
  // Stays null when the click ends without a menu, so an earlier one is not taken for the current
  // one.
  lastpageviewmenu = nullptr;
  auto open = [&](const char* name) { PopupPageViewMenu(PageViewMenu(*this, name), pc.wx, pc.wy); };
  // With the pipette the right click picks a colour from the painted picture into Shape2 and never
  // opens a menu. The valid check keeps a click outside the image from reading a pixel.
  if (GrafikBtnchecked && IsChecked(Act(QStringLiteral("PipetteBtn")))) {
    if (Shape2 && paintbit && paintbit->image.valid(pc.wx, pc.wy))
      Shape2->SetBrushColor(QColor(paintbit->image.pixel(pc.wx, pc.wy)));
    return;
  }
  if (inmeasure) return open("MeasurePopup");
  if (inpolyline || inpolygon || inrevisioncloud) return;
  if (inaddbrushcords && GrafikBtnchecked && IsChecked(AddVektorBtn)) return;
  // Here the right click only cancels the placing of a picture; a second one is needed to get a
  // menu.
  if (addpicmode > 0) {
    addpicmode = 0;
    if (PaintBox1) RepaintPageView(PaintBox1);
    return;
  }
  if (PaintBox1) RepaintPageView(PaintBox1);
  // Up to here only the widget position wx, wy was used. The tests below need the mapped X and Y,
  // so they must stay after this call.
  if (!MapPress(pc, pc.wx, pc.wy)) return;
  // Annotations and form fields are tested only if the selection filter lets them through;
  // otherwise the click goes on to what lies beneath.
  if (SelectionFilterKinds() & 8) {
    // A handle or the inside that would start a drag counts first; only when dragmod is not above
    // 0 is the annotation under the pointer looked for.
    setdragmod(pc.X, pc.Y);
    if (dragmod > 0) return open("KommentarMenu");
    pc.found = false;
    HitAnnotationAtClick(pc, true);
    if (pc.found) return open("KommentarMenu");
  }
  pc.hit = false;
  HitPathVertex(pc, true);
  if (pc.hit) return open("LinePointMenu");
  if (globalselected) {
    // Only a frame 11 pixels deep along the inside of the selection counts. With left 100, right
    // 300, top 50 and bottom 150, x from 100 to 111 or 289 to 300 hits within that height, and y
    // from 50 to 61 or 139 to 150 within that width. A click at (200, 100) falls through to the
    // object tests.
    const TScreenRect& r = globalrre;
    const bool band = ((r.left <= pc.X && pc.X <= r.left + 11) || (r.right - 11 <= pc.X && pc.X <= r.right)) &&
                      r.top <= pc.Y && pc.Y <= r.bottom;
    const bool band2 = ((r.top <= pc.Y && pc.Y <= r.top + 11) || (r.bottom - 11 <= pc.Y && pc.Y <= r.bottom)) &&
                       r.left <= pc.X && pc.X <= r.right;
    if (band || band2) return open("ObjectsMenu");
  }
  if (HitSelectedObject(pc) >= 0) return open("ObjectsMenu");
  const int32_t index = ObjectUnderPress(pc, true);
  popuppaintbox1height = pc.H;
  // The position is kept for the menu's commands, as there is no object to refer to.
  if (index < 0) {
    popupx = pc.X, popupy = pc.Y;
    return open("NoObjPopUp");
  }
  // Must be set before the menu opens, since commands such as EditPictureInplace read the object
  // from it.
  popupobjnr = index;
  ttext& o = texte[static_cast<uint32_t>(index)];
  std::unique_ptr<TBitmapPart> tbit;
  PrepareTBit(tbit);
  if (o.objtyp == kObjPath) {
    // The path's vertices show while its menu is open.
    if (tbit) {
      // drawvectorpoints takes no object as argument, so the path is made the current one for the
      // call and the former one is put back right after.
      ttext* const kept = atext;
      atext = &o;
      const float M = apage->pagebox.x1, N = apage->pagebox.y1;
      drawvectorpoints(tbit->Canvas(), static_cast<float>(pc.s()), M, N, pc.H, 0, 0, M, N, 0, 0);
      atext = kept;
    }
    ReleaseTBit(tbit);
    return open("VektorMenu");
  }
  if (tbit) DrawTextMark(tbit->Canvas(), o.selectedhhrect, 0);
  ReleaseTBit(tbit);
  if (o.objtyp == kObjPicture) {
    int32_t x1, y1, w, h;
    RenderBorders(x1, y1, w, h, o.matrix0, static_cast<float>(pc.s()), apage->pagebox.x1, apage->pagebox.y1, pc.H);
    // RenderBorders gives a corner with width and height, while the rectangle wants right and
    // bottom: 40, 60, 200, 100 becomes 40, 60, 240, 160.
    dragpicrect = TScreenRect{x1, y1, x1 + w, y1 + h};
    return open("PicMenu");
  }
  // Whatever is neither a path nor a picture is treated as text.
  open("TextMenu");
}

}  // namespace vellumor
