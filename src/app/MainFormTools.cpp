// Tool selection: the page view has one mouse tool at a time. Each tool is an action of one radio
// group; choosing it resets the state the previous tool left (UnCheckAllTools) and raises the
// tool-group flag the page view's mouse handling reads. Also the left tool panel's controls that
// set up new graphics: shape buttons, fill mode, line cap, join and dash, line width and its
// preview.
#include <QAction>
#include <QActionGroup>
#include <QBitmap>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "annotations/AnnotationForm.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "bitmapeditor/RgbHsl.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// The tool-group flag a tool raises.
enum TToolFlag { kNoFlag, kZeiger, kTextAdd, kTextblock, kNewPic, kGrafik, kKommentar };

// Extra settings of a tool command.
enum TToolNote : uint32_t {
  // Each note is a single bit, so a row of kTools joins several with | and ToolCommand tests each
  // one with &. A further note needs a free bit; the next is 4096.
  kNone = 0,
  // The warning does not stop the choice: ToolCommand goes on to check the action and raise its
  // flag after the scan.
  kScan = 1,               // warn when the page holds no text object
  kClearFirst = 2,         // clear every highlight before choosing
  kRepaintAlways = 4,      // the pointer and view tools repaint in any case
  kNoDragText = 8,         // dragingtext := false
  kNoDragGraphic = 16,     // dragingGraphic := false
  kAddPicMode0 = 32,       // addpicmode := 0
  kNoTimeStamp = 64,       // lasttimestampisok := false before the action is checked
  kDrawAll = 128,          // indrawonlyvisible := false before anything else
  kReflowOn = 256,         // check "Try to reflow old text"
  kReflowOff = 512,        // uncheck it
  kMeasure = 1024,         // show the measure tool's window, cross cursor
  kWaiting = 2048,         // its presses are not handled yet: the tool stays disabled
};

// One row of the tool table. The name is the action's object name: BindToolCommands looks the
// action up by it, and FindTool later finds the row again from the action that was triggered.
struct TTool {
  const char* name;
  TToolFlag flag;
  uint32_t notes;
};

// Names must be unique, since FindTool returns the first match. The notes of a row add up:
// TextMovearea1 has 1 + 32 + 8 = 41, so choosing it scans the page for text, sets addpicmode to 0
// and clears dragingtext. A row with kNoFlag leaves the tool-group flags down.
constexpr TTool kTools[] = {
    {"Zeiger1Btn", kZeiger, kRepaintAlways},
    {"Selection1", kZeiger, kRepaintAlways},
    {"LupeBtn", kNoFlag, kRepaintAlways},
    {"HandBtn", kNoFlag, kRepaintAlways},
    // Text tools.
    {"TextAusgeben1", kTextAdd, kNone},
    {"Textandernneu1", kTextAdd, kDrawAll | kScan},
    {"Textndern1", kTextAdd, kScan},
    {"Textlschen1", kTextAdd, kScan},
    {"TextReplacetext1", kTextAdd, kScan},
    {"TextMove1", kTextAdd, kScan | kNoDragText},
    {"TextMovearea1", kTextAdd, kScan | kAddPicMode0 | kNoDragText},
    {"TextFont1", kTextAdd, kScan},
    {"TextDeletearea1", kTextAdd, kScan | kAddPicMode0},
    {"TextDeleteareaOnAllPages1", kTextAdd, kScan | kAddPicMode0},
    {"Redaction", kTextAdd, kAddPicMode0},
    {"TextToVectorBtn", kTextAdd, kScan},
    {"TextPosition1", kTextAdd, kScan},
    {"TextFreetextedit1", kTextAdd, kScan | kReflowOn},
    {"AddTextDirectBtn", kTextAdd, kClearFirst | kReflowOff},
    {"Splittextobject1", kTextAdd, kClearFirst | kScan},
    {"Hervorheben1", kTextAdd, kNone},
    {"Durchstreichen1", kTextAdd, kNone},
    {"Unterstreichen1", kTextAdd, kNone},
    // Text-block tools.
    {"Textblockndern1", kTextblock, kScan},
    {"TextblockVerschieben1", kTextblock, kScan},
    {"Textblockzoomen1", kTextblock, kScan},
    {"Textblocklschen1", kTextblock, kScan},
    {"TextblockRotate1", kTextblock, kScan},
    {"TextBlockSkew1", kTextblock, kScan},
    {"TextblockPositionandsize1", kTextblock, kScan},
    {"TextBlockMirror1", kTextblock, kScan},
    {"Textblockflip1", kTextblock, kScan},
    // Picture tools.
    {"Bildhinzufgen1", kNewPic, kNoTimeStamp | kAddPicMode0},
    {"AddNewPicBtn", kNewPic, kNoTimeStamp | kAddPicMode0},
    {"PicturesEditpicture2", kNewPic, kNoTimeStamp},
    {"PicturesEditpicture1", kNewPic, 0},
    {"PicturesEdittextinscannedpicture1", kNewPic, kClearFirst},
    {"Bildlschen1", kNewPic, kNone},
    {"Bildspeichernunter1", kNewPic, kNone},
    {"Bildverschieben1", kNewPic, kNone},
    {"Bildzoomen1", kNewPic, kNone},
    {"PicturesRotate1", kNewPic, kNone},
    {"PicturesSkew1", kNewPic, kNone},
    {"PicturesPositionandsize2", kNewPic, kNone},
    {"PicturesMirror1", kNewPic, kNone},
    {"PicturesFlip1", kNewPic, kNone},
    {"PicturesBringtothetopremoveclipingpath1", kNewPic, kNone},
    {"PicturesBringtothebackbehindthetext1", kNewPic, kNone},
    {"DeletePicturesOnAllPages", kNewPic, kAddPicMode0},
    {"RecognizeDXFAction", kNewPic, kNone},
    // Graphics tools.
    {"AddVektorBtn", kGrafik, kAddPicMode0},
    {"DelVektorBtn", kGrafik, kNone},
    {"GraphicsDeletearea1", kGrafik, kNoDragGraphic | kAddPicMode0},
    {"DeleteAreaOnAllPages", kGrafik, kNoDragGraphic | kAddPicMode0},
    {"GraphicsMove1", kGrafik, kNoDragGraphic},
    {"GraphicsMovearea1", kGrafik, kNoDragGraphic | kAddPicMode0},
    {"GraphicsChangearea1", kGrafik, kClearFirst | kNoDragGraphic | kAddPicMode0},
    {"PipetteBtn", kGrafik, kNone},
    {"AddVectorText", kGrafik, kClearFirst},
    {"DimensionAction", kGrafik, kClearFirst | kMeasure | kAddPicMode0},
    // Annotation and form-field tools.
    {"Notiz1", kKommentar, kNone},
    {"FreierText1", kKommentar, kNone},
    {"Stempel1", kKommentar, kNone},
    {"Revisioncloud", kKommentar, kNone},
    {"PolygonAction", kKommentar, kNone},
    {"PolyLineAction", kKommentar, kNone},
    {"ArrowAction", kKommentar, kNone},
    {"CommentAddlinkannotation2", kKommentar, kNone},
    {"AnnotationsFormsAddformfield1", kKommentar, kNone},
    {"AnnotationsFormsAddcheckbox1", kKommentar, kNone},
    {"AnnotationsFormsFreehighlight1", kKommentar, kClearFirst},
    {"RectFreeHiLight", kKommentar, kClearFirst},
    {"MarkerHilightAction", kKommentar, kClearFirst},
    {"AnnotationsFormsRectangle1", kKommentar, kClearFirst},
    {"AnnotationsFormsEllipse1", kKommentar, kClearFirst},
    {"AnnotationsFormsLine1", kKommentar, kClearFirst},
    {"AnnotationsFormsPencil1", kKommentar, kClearFirst},
    {"AddRadioButton", kKommentar, kClearFirst},
    {"AnnotationsFormsAddlistbox1", kKommentar, kClearFirst},
    {"AnnotationsFormsAddcombobox1", kKommentar, kClearFirst},
    {"AddPushButton", kKommentar, kClearFirst},
};

// Compares the exact, case-sensitive object name. The result points into the constant table, so it
// stays valid for the whole run; nullptr means that the action is not a tool.
const TTool* FindTool(const QString& name) {
  for (const TTool& tool : kTools)
    if (name == QLatin1String(tool.name)) return &tool;
  return nullptr;
}

// The shape buttons: number and caption.
constexpr std::pair<int, const char*> kShapes[] = {
    {1, "Circle"},          {2, "Ellipse"}, {3, "Square"},          {4, "Rectangle"},   {5, "Line horizontal"},
    {6, "Line vertical"},   {7, "Line"},    {8, "Brush"},           {10, "Bezier curve"}, {11, "Arrow"},
    {12, "Polyline"},       {13, "Polygon"}, {14, "Table"},
    {15, "Double line (hold the STRG or ALT key down to create a horizontal/vertical line)"},
};

// Images of the line style buttons: cap 16..18, join 19..21, dash 23..27.
constexpr int kCapFirst = 16, kJoinFirst = 19, kDashFirst = 23;

// Draws the picture for one image number. Numbers outside the cap and join ranges are taken as
// dash patterns.
QIcon LineStyleIcon(int image) {
  QPixmap pixmap(24, 24);
  // A new QPixmap has undefined content; without the fill, stray pixels could stand behind the
  // line.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (image >= kCapFirst && image < kCapFirst + 3) {
    const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    p.setPen(QPen(Qt::black, 8, Qt::SolidLine, caps[image - kCapFirst]));
    // The ends lie 6 pixels or more from the picture's edge because round and square caps reach
    // half the pen width, 4 pixels, past them: the line then covers 2 to 20, while the flat cap
    // stops at 6 and 16.
    p.drawLine(6, 12, 16, 12);
  } else if (image >= kJoinFirst && image < kJoinFirst + 3) {
    const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap, joins[image - kJoinFirst]));
    // The corner at (12, 6) is the only joint, so it is the one place where the three pictures
    // differ.
    p.drawPolyline(QPolygon({QPoint(5, 20), QPoint(12, 6), QPoint(19, 20)}));
  } else {
    const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // The clamp keeps the index inside the five styles: image 25 gives dashes[2], the dotted line,
    // while 22 would give -1 and is drawn as the solid line.
    p.setPen(QPen(Qt::black, 2, dashes[std::clamp(image - kDashFirst, 0, 4)]));
    p.drawLine(2, 12, 22, 12);
  }
  return QIcon(pixmap);
}

// The pictures of the shape, fill-mode and width buttons, drawn at the panel's button size.
QIcon PanelIcon(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // The painter arrives with antialiasing, a black pen of 1.5 and no brush. A draw function may
  // change these freely, as the painter lives only for this one picture.
  draw(p);
  return QIcon(pixmap);
}

// The number is the one kShapes gives the button. A shape added there needs its own case here, or
// it gets the double line of the default branch.
QIcon ShapeIcon(int number) {
  return PanelIcon([number](QPainter& p) {
    switch (number) {
      case 1: p.drawEllipse(QRectF(4, 4, 16, 16)); break;
      case 2: p.drawEllipse(QRectF(2, 7, 20, 10)); break;
      case 3: p.drawRect(QRectF(4, 4, 16, 16)); break;
      case 4: p.drawRect(QRectF(2, 7, 20, 10)); break;
      case 5: p.drawLine(QPointF(3, 12), QPointF(21, 12)); break;
      case 6: p.drawLine(QPointF(12, 3), QPointF(12, 21)); break;
      case 7: p.drawLine(QPointF(4, 20), QPointF(20, 4)); break;
      case 8: {
        QPainterPath path(QPointF(3, 16));
        path.cubicTo(QPointF(8, 4), QPointF(12, 22), QPointF(21, 8));
        // Replaces the thin pen of PanelIcon, so that the brush stroke differs from the Bezier
        // curve of case 10.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
        break;
      }
      case 10: {
        QPainterPath path(QPointF(3, 19));
        path.cubicTo(QPointF(6, 2), QPointF(18, 22), QPointF(21, 5));
        p.drawPath(path);
        break;
      }
      case 11:
        p.drawLine(QPointF(4, 20), QPointF(19, 5));
        p.drawPolyline(QPolygonF({QPointF(12, 5), QPointF(19, 5), QPointF(19, 12)}));
        break;
      case 12: p.drawPolyline(QPolygonF({QPointF(3, 19), QPointF(9, 6), QPointF(15, 16), QPointF(21, 4)})); break;
      case 13: p.drawPolygon(QPolygonF({QPointF(4, 19), QPointF(8, 5), QPointF(20, 8), QPointF(17, 20)})); break;
      case 14:
        p.drawRect(QRectF(3, 5, 18, 14));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
      default:
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(3, 14), QPointF(21, 14));
        break;
    }
  });
}

// Modes 0 to 2 are the ids of the buttons in FillModeButtons; 3 is used only for the picture of
// PasteinBackCheck.
QIcon FillModeIcon(int mode) {
  return PanelIcon([mode](QPainter& p) {
    if (mode == 3) {
      // Behind: a filled square under an outlined one.
      p.setBrush(QColor(0x40, 0x70, 0xC0));
      // The blue square has to be drawn first: the white one then covers the corner where they
      // overlap, from (10, 10) to (14, 14), and so appears in front.
      p.drawRect(QRectF(10, 10, 11, 11));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 3, 11, 11));
      return;
    }
    // Mode 0 has an outline and no filling, mode 1 a filling without outline, mode 2 both, with a
    // slightly thicker pen.
    p.setBrush(mode == 0 ? QBrush(Qt::NoBrush) : QBrush(QColor(0x40, 0x70, 0xC0)));
    if (mode == 1) p.setPen(Qt::NoPen);
    if (mode == 2) p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRectF(4, 6, 16, 12));
  });
}

// Here the width counts pixels of the picture, while the same number set in LinieEd counts points.
// The flat cap keeps the lines equally long at every width.
QIcon WidthIcon(int width) {
  return PanelIcon([width](QPainter& p) {
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
  });
}

}  // namespace

// Reads the number SetImageIndex stored as a dynamic property; a button that never got one gives
// 0.
int TMainForm::ImageIndex(const QToolButton* button) { return button->property("ImageIndex").toInt(); }

// Number and picture are set together here. Writing the property alone would leave the old picture
// on the button, and the next click would step on from a number the user does not see.
void TMainForm::SetImageIndex(QToolButton* button, int index) {
  button->setProperty("ImageIndex", index);
  button->setIcon(LineStyleIcon(index));
}

// The common reset before a tool is chosen. It lowers the flags but does not uncheck the former
// action: the exclusive ToolGroup does that when the next one is checked. Callers must therefore
// raise their own flag after this call, not before. A null act is allowed and leaves
// CurrentToolAction as it is.
void TMainForm::UnCheckAllTools(QAction* act) {
  intextpastemode = false;
  if (keyedit) keyedit->setFocus();
  // The caret page's highlight was painted last: paint the view again without it.
  if (lastpaintwashilight && PaintBox1) PaintBox1->update();
  texteditmarking = false;
  if (CurrentToolAction && act) {
    CurrentToolAction->setIcon(act->icon());
    CurrentToolAction->setProperty("ImageIndex", act->property("ImageIndex"));
  }
  if (ShapeButtons) {
    // An exclusive group keeps one button down; release them all.
    ShapeButtons->setExclusive(false);
    for (QAbstractButton* button : ShapeButtons->buttons()) button->setChecked(false);
    // Back to exclusive, so that the next click on a shape releases the one before it.
    ShapeButtons->setExclusive(true);
  }
  // All flags fall in one step and ToolCommand then raises at most one, so two tool groups are not
  // active together after a choice.
  ZeigerBtnchecked = TextAddBtnchecked = Textblock1checked = NewPicBtnchecked = GrafikBtnchecked =
      KommentarBtnchecked = Stamps1checked = false;
  // Choosing a tool also ends these modes, among them the one FineRotationExecute starts.
  inmeasure = inpagecrop = inpagefinerot = false;
}

// Runs a tool's row in a fixed order: clear the selection if asked, reset the previous tool, scan,
// check the action, raise the flag, then apply the remaining notes. The reset must come before the
// flag, because it lowers every flag. An action without a row changes nothing.
void TMainForm::ToolCommand(QAction* act) {
  const TTool* tool = FindTool(act->objectName());
  if (!tool) return;
  const uint32_t notes = tool->notes;
  if (notes & kDrawAll) indrawonlyvisible = false;
  if (notes & kClearFirst) DeHighlightAll();
  UnCheckAllTools(act);
  // The scan runs after the reset and before the new flag is raised, so its message appears while
  // no tool-group flag is up.
  if (notes & kScan) ScanForTextObjects();
  if (notes & kNoTimeStamp) lasttimestampisok = false;
  // setChecked does not emit triggered, so this does not start ToolCommand again. It matters when
  // the function is called without a click; after a click the action is already checked.
  act->setChecked(true);
  switch (tool->flag) {
    case kZeiger: ZeigerBtnchecked = true; break;
    case kTextAdd: TextAddBtnchecked = true; break;
    case kTextblock: Textblock1checked = true; break;
    case kNewPic: NewPicBtnchecked = true; break;
    case kGrafik: GrafikBtnchecked = true; break;
    case kKommentar: KommentarBtnchecked = true; break;
    case kNoFlag: break;
  }
  if (notes & kNoDragText) dragingtext = false;
  if (notes & kNoDragGraphic) dragingGraphic = false;
  if (notes & kAddPicMode0) addpicmode = 0;
  if ((notes & kReflowOn) && FreeTextEditOneObject) FreeTextEditOneObject->setChecked(true);
  if ((notes & kReflowOff) && FreeTextEditOneObject) FreeTextEditOneObject->setChecked(false);
  if ((notes & kMeasure) && ScrollBox1) ScrollBox1->viewport()->setCursor(Qt::CrossCursor);
  // The pointer and view tools leave the selection alone. The other tools clear it and repaint
  // only if something was selected. DeHighlightAll stands left of the && so that it runs even when
  // PaintBox1 is null.
  if (notes & kRepaintAlways) {
    if (PaintBox1) PaintBox1->update();
  } else if (DeHighlightAll() && PaintBox1) {
    PaintBox1->update();
  }
}

// Puts the tool actions into one radio group, connects them and adds their names to bound. Names
// for which Act finds no action are skipped.
void TMainForm::BindToolCommands(QSet<QString>& bound) {
  ToolGroup = new QActionGroup(this);
  ToolGroup->setObjectName(QStringLiteral("ToolGroup"));
  // ToolCommand relies on this: checking the new action is what releases the old one.
  ToolGroup->setExclusive(true);
  for (const TTool& tool : kTools) {
    QAction* action = Act(QString::fromLatin1(tool.name));
    if (!action) continue;
    action->setCheckable(true);
    ToolGroup->addAction(action);
    // A tool that would look pressed and then do nothing is left unbound, so disabled.
    if (tool.notes & kWaiting) continue;
    // Connected to triggered and not to toggled; with toggled, the release of the old tool and
    // each setChecked in the code would run the command too.
    connect(action, &QAction::triggered, this, [this, action] { ToolCommand(action); });
    bound.insert(action->objectName());
  }
  // This only sets the check mark: without triggered, ToolCommand does not run and
  // ZeigerBtnchecked is not raised here.
  if (Zeiger1Btn) Zeiger1Btn->setChecked(true);
}

// Clears the selected annotations and text objects of all pages and returns whether there were
// any. It does not repaint the view: other pages are marked with repaintneeded, and the shown page
// is left to the caller, as ToolCommand does with the result.
bool TMainForm::DeHighlightAll() {
  bool cleared = false;
  const int32_t current = PageEdValue();
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    // pages counts from 0, page numbers count from 1: with page 3 shown, i = 2 is the current page
    // and other is false.
    const bool other = static_cast<int32_t>(i) + 1 != current;
    if (page.selcomment != 0) {
      page.selcomment = 0;
      // Set for the current page too, unlike the marks for annotations and text objects below.
      page.repaintneeded = true;
      cleared = true;
    }
    // Runs whether or not the page has a selection, so the window also closes when the function
    // returns false. Without pages the loop does not run and the window is left alone.
    if (AnnotationForm) AnnotationForm->hide();
    // Counts down with an unsigned index: the test compares first and then subtracts, so three
    // annotations give k = 2, 1, 0 and the loop ends without a wrapped index being used. A page
    // without a list counts as 0.
    for (uint32_t k = page.annots ? page.annots->Count() : 0; k-- > 0;) {
      TComment& c = (*page.annots)[k];
      if (!c.selected) continue;
      c.selected = false;
      cleared = true;
      // The current page needs no mark, as the caller repaints the view when true is returned.
      if (other) page.repaintneeded = true;
    }
  }
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    // Falls for every text object, selected or not, and does not count for the result, which
    // reports selections only.
    o.highlighted = false;
    if (!o.selected) continue;
    o.selected = false;
    cleared = true;
    // The range is tested before the cast and the index: a page of 0 or below would become a huge
    // unsigned number. Pages 1 to Count() map to the indexes 0 to Count() - 1.
    if (o.page != current && o.page >= 1 && static_cast<uint32_t>(o.page) <= pages.Count())
      pages[static_cast<uint32_t>(o.page - 1)].repaintneeded = true;
  }
  // The text caret goes with the selection.
  if (ScrollBox1 && ScrollBox1->hasFocus()) DestroyCaret();
  // Must follow both loops, so that it finds the selection already cleared.
  PruefeObObjekteAusgewaehlt();
  return cleared;
}

// Looks for one text object on the shown page and tells the user when there is none. It returns
// nothing, so the caller cannot tell the outcome and goes on either way.
void TMainForm::ScanForTextObjects() {
  // A missing pageed gives 0, which the range test below turns away without a message.
  const auto page = static_cast<int32_t>(std::nearbyint(pageed ? pageed->value() : 0));
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return;
  // Stops at the first object of type 0 on the page, so the message is reached only after the
  // whole list was searched in vain.
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == page && texte[i].objtyp == 0) return;
  ShowMessage(Text(114), QString(), QMessageBox::Information);
}

// Chooses the vector tool for a shape. Checking AddVektorBtn from code does not emit triggered, so
// the steps ToolCommand would take, the reset, addpicmode and the flag, are done here. The index
// is the shape's number from kShapes.
void TMainForm::ShapeButtonClick(int index) {
  UnCheckAllTools(AddVektorBtn);
  if (AddVektorBtn) AddVektorBtn->setChecked(true);
  addpicmode = 0;
  GrafikBtnchecked = true;
  // UnCheckAllTools has just released all shape buttons, the clicked one included, so it is
  // pressed again. A number without a button gives null and is skipped.
  if (QAbstractButton* button = ShapeButtons->button(index)) button->setChecked(true);
  if (index == 8) inaddbrushcords = false;  // "Brush" starts a new stroke
}

// UnCheckAllTools ends this mode by clearing inpagefinerot alone, so the other two values are put
// back here at each start.
void TMainForm::FineRotationExecute() {
  inpagefinerot = true;
  inpagefinerotstart = false;
  inpagefinerotmode = 0;
}

// Runs on each change of the value and once from CreateToolPanels. The value is in points, 72 to
// the inch, so 72 gives exactly kMmPerInch as the hint.
void TMainForm::LinieEdChange() {
  // The hint gives the width in millimetres with a point, whatever the locale.
  const double mm = LinieEd->value() * static_cast<double>(kMmPerInch) / 72;
  LinieEd->setToolTip(QString::number(mm, 'f', 4) + QStringLiteral(" mm"));
  // While this is set, a new value still changes the hint, but neither repaints the preview nor
  // reaches the objects. Code that only wants to show a width can thus do so without altering
  // anything.
  if (setlineednochange) return;
  if (PaintBox4) PaintBox4->update();
  SetObjectsLineWidth(static_cast<float>(LinieEd->value()));
}

// Shows the line width as a dot in the line colour, at the size it has on the screen at 100
// percent.
void TMainForm::PaintBox4Paint(QPainter& canvas) {
  const QRect box = PaintBox4->rect();
  canvas.fillRect(box, Qt::white);
  // Black stands in until the colour swatch exists.
  const QColor color = Shape1 ? Shape1->Brush().Color : QColor(Qt::black);
  const int dpi = PaintBox4->logicalDpiX();
  // Points become pixels: 6 points at 96 dpi are 6 * 96 / 72 = 8. Very thin lines round to 0,
  // which Qt draws one pixel wide, so the preview never vanishes.
  const auto width = static_cast<int>(std::nearbyint(LinieEd->value() * dpi / 72));
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
  canvas.setPen(pen);
  const QPoint centre = box.center();
  // The line is only one pixel long; the round caps of the pen make the dot.
  canvas.drawLine(centre, centre + QPoint(1, 1));
}

namespace {

// Lets a key that is a command's shortcut reach the command instead of the edit it is typed in.
class TCommandKeysFirst : public QObject {
 public:
  explicit TCommandKeysFirst(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Qt first asks the focused widget with ShortcutOverride whether it wants the key. Ignoring
    // the event and returning true keeps the edit from claiming it, so the shortcut runs. Keys
    // that are no shortcut still arrive as ordinary key presses.
    if (event->type() != QEvent::ShortcutOverride) return false;
    event->ignore();
    return true;
  }
};

// The line-width preview: PaintBox4Paint draws it.
class TPreviewBox : public QWidget {
 public:
  TPreviewBox(TMainForm& form, QWidget* parent) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.PaintBox4Paint(painter);
  }

 private:
  TMainForm& form_;
};

// The colour field: hue down, lightness across, drawn from pal24dib; a press takes its colour.
class TColorField : public QWidget {
 public:
  TColorField(TMainForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setFixedSize(52, 96);
    // Without tracking Qt sends moves only while a button is held, and PalPaintBoxMouseMove would
    // not hear of a pointer that merely passes over the field.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.PalPaintBoxPaint(painter);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    form_.PalPaintBoxMouseDown(event->button(), p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    form_.PalPaintBoxMouseMove(p.x(), p.y());
  }

 private:
  TMainForm& form_;
};

// A press on a colour swatch opens its colour dialog.
class TSwatchPress : public QObject {
 public:
  TSwatchPress(QObject* parent, std::function<void()> press) : QObject(parent), press_(std::move(press)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Any mouse button counts. Returning true ends the press here, so the swatch itself does not
    // receive it.
    if (event->type() != QEvent::MouseButtonPress) return false;
    press_();
    return true;
  }

 private:
  std::function<void()> press_;
};

// The parent owns and deletes the button; callers only keep the pointer.
QToolButton* MakeButton(QWidget* parent, const QString& name, const QString& hint, bool checkable) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  button->setFixedSize(26, 26);
  return button;
}

}  // namespace

// Builds the left panel from top to bottom, then the colour panel and the hidden key edit. The
// actions must exist before this call, because the shape buttons take their enabled state from
// AddVektorBtn and follow it only if it is there.
void TMainForm::CreateToolPanels(QWidget* editTab) {
  LeftToolPanel = new QWidget(editTab);
  LeftToolPanel->setObjectName(QStringLiteral("LeftToolPanel"));
  auto* grid = new QGridLayout(LeftToolPanel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(1);
  // The next free grid row; each block of controls must move it past its own rows, or the
  // following block lands on top of it.
  int row = 0;

  ShapeButtons = new QButtonGroup(this);
  ShapeButtons->setObjectName(QStringLiteral("ShapeButtons"));
  ShapeButtons->setExclusive(true);
  int column = 0;
  for (const auto& [number, caption] : kShapes) {
    QToolButton* button = MakeButton(LeftToolPanel, QStringLiteral("ToolButton%1").arg(number), QString::fromLatin1(caption), true);
    button->setIcon(ShapeIcon(number));
    ShapeButtons->addButton(button, number);
    grid->addWidget(button, row, column);
    // Two buttons to a row: the fourteen shapes fill seven rows and leave row at 7 and column at
    // 0.
    if (++column == 2) column = 0, ++row;
  }
  // Closes a half-filled row; it has an effect only with an odd number of shapes.
  if (column) ++row, column = 0;
  // idClicked comes only from a click, so the setChecked calls in UnCheckAllTools and
  // ShapeButtonClick do not lead back here.
  connect(ShapeButtons, &QButtonGroup::idClicked, this, [this](int id) { ShapeButtonClick(id); });
  // A shape chooses the vector tool: while that tool waits for its work, the shapes wait too.
  const auto followVectorTool = [this] {
    const bool on = AddVektorBtn && AddVektorBtn->isEnabled();
    for (QAbstractButton* button : ShapeButtons->buttons()) button->setEnabled(on);
  };
  // The signal reports only later changes, so the state at the start is taken over by hand.
  followVectorTool();
  // changed is emitted for any property of the action, its check mark included; setting the same
  // enabled state again has no effect. The connection keeps its own copy of the lambda, which
  // holds only this.
  if (AddVektorBtn) connect(AddVektorBtn, &QAction::changed, this, followVectorTool);

  FillModeButtons = new QButtonGroup(this);
  FillModeButtons->setObjectName(QStringLiteral("FillModeButtons"));
  const char* const fills[][2] = {{"BorderCheck", "Only border"}, {"FilledCheck", "Filled"},
                                  {"FilledBorderCheck", "Filled with border"}};
  for (int mode = 0; mode < 3; ++mode) {
    QToolButton* button = MakeButton(LeftToolPanel, QString::fromLatin1(fills[mode][0]), QString::fromLatin1(fills[mode][1]), true);
    button->setIcon(FillModeIcon(mode));
    FillModeButtons->addButton(button, mode);
    // Modes 0 and 1 share the first row and mode 2 starts the second, which leaves its right cell
    // for PasteinBackCheck.
    grid->addWidget(button, row + mode / 2, mode % 2);
  }
  // Checked from code, so idClicked is not emitted and SetObjectsFillMode is not called while the
  // panel is built.
  FillModeButtons->button(0)->setChecked(true);
  connect(FillModeButtons, &QButtonGroup::idClicked, this, [this](int mode) { SetObjectsFillMode(mode); });
  // Stays outside FillModeButtons, so it switches on and off independently of the fill mode.
  PasteinBackCheck = MakeButton(LeftToolPanel, QStringLiteral("PasteinBackCheck"),
                                QStringLiteral("Insert in back of all other objects"), true);
  PasteinBackCheck->setIcon(FillModeIcon(3));
  grid->addWidget(PasteinBackCheck, row + 1, 1);
  row += 2;

  // A click advances the button's image: cap 16, 17, 18, 16 ...; join 19..21; dash 23..27.
  auto styleButton = [&](QToolButton*& button, const char* name, const char* hint, int start, int first, int count) {
    button = MakeButton(LeftToolPanel, QString::fromLatin1(name), QString::fromLatin1(hint), false);
    SetImageIndex(button, start);
    // The captured reference leads to the member passed in, such as LineCapStyle, which lives as
    // long as the form. A local pointer passed to styleButton would be gone by the first click.
    connect(button, &QToolButton::clicked, this, [this, &button, first, count] {
      // Steps on by one and wraps at the end. For the caps, 17 gives (17 - 15) % 3 + 16 = 18, and
      // 18 gives 3 % 3 + 16 = 16; for the dashes, 27 gives 5 % 5 + 23 = 23.
      SetImageIndex(button, (ImageIndex(button) - (first - 1)) % count + first);
    });
  };
  // Caps and joins start at the round variant, the dash pattern at the solid line.
  styleButton(LineCapStyle, "LineCapStyle", "Line cap", 17, kCapFirst, 3);
  styleButton(LineJoinStyle, "LineJoinStyle", "Line join", 20, kJoinFirst, 3);
  styleButton(LineDashStyle, "LineDashStyle", "Dash pattern", kDashFirst, kDashFirst, 5);
  grid->addWidget(LineCapStyle, row, 0);
  grid->addWidget(LineJoinStyle, row, 1);
  grid->addWidget(LineDashStyle, ++row, 0);
  ++row;

  LinieEd = new QDoubleSpinBox(LeftToolPanel);
  LinieEd->setObjectName(QStringLiteral("LinieEd"));
  LinieEd->setRange(0.01, 500);
  LinieEd->setDecimals(2);
  LinieEd->setValue(1);
  LinieEd->setFixedWidth(54);
  // Connected after the first setValue, so LinieEdChange does not run before the preview box below
  // exists.
  connect(LinieEd, &QDoubleSpinBox::valueChanged, this, [this] { LinieEdChange(); });
  grid->addWidget(LinieEd, row++, 0, 1, 2);
  for (int width = 1; width <= 6; ++width) {
    QToolButton* button = MakeButton(LeftToolPanel, QStringLiteral("brush%1").arg(width), QString::number(width), false);
    button->setIcon(WidthIcon(width));
    connect(button, &QToolButton::clicked, this, [this, width] {
      LinieEd->setValue(width);
      // Setting the value already shown emits no valueChanged, so the preview is asked to repaint
      // here as well.
      PaintBox4->update();
    });
    // Widths 1 to 6 fill three rows of two: width 3 goes to row + 1, column 0.
    grid->addWidget(button, row + (width - 1) / 2, (width - 1) % 2);
  }
  row += 3;
  PaintBox4 = new TPreviewBox(*this, LeftToolPanel);
  PaintBox4->setObjectName(QStringLiteral("PaintBox4"));
  PaintBox4->setFixedSize(52, 30);
  grid->addWidget(PaintBox4, row++, 0, 1, 2);
  // The empty row below the preview takes the spare height and keeps the controls together at the
  // top.
  grid->setRowStretch(row, 1);
  // The starting value was set before the signal was connected, so its hint is made here.
  LinieEdChange();

  RightSidePanel = new QWidget(editTab);
  RightSidePanel->setObjectName(QStringLiteral("RightSidePanel"));
  auto* right = new QVBoxLayout(RightSidePanel);
  right->setContentsMargins(2, 2, 2, 2);
  // Adds its widgets through the panel's layout, so the layout above must be in place first; the
  // colour field then follows below them.
  CreateColorShapes(RightSidePanel);
  PalPaintBox = new TColorField(*this, RightSidePanel);
  PalPaintBox->setObjectName(QStringLiteral("PalPaintBox"));
  right->addWidget(PalPaintBox);
  right->addStretch();

  keyedit = new QLineEdit(editTab);
  keyedit->setObjectName(QStringLiteral("keyedit"));
  // The hidden edit takes the focus whenever a tool is chosen: the commands' keys (Ctrl+H, Ctrl+U
  // ...) must not become its editing keys.
  keyedit->installEventFilter(new TCommandKeysFirst(keyedit));
  keyedit->setFixedSize(1, 1);
  // Moved outside the visible area instead of being hidden, because a hidden widget cannot take
  // the focus that UnCheckAllTools gives it.
  keyedit->move(-10, -10);
  InstallPageViewInput();
}

// The panel must already have a layout. The order of the addWidget calls is the order on the
// screen.
void TMainForm::CreateColorShapes(QWidget* panel) {
  Shape1 = new TColorShape(panel);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setToolTip(QStringLiteral("Line color"));
  Shape2 = new TColorShape(panel);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setToolTip(QStringLiteral("Fill color"));
  Shape2->SetBrushColor(QColor(255, 255, 0));
  panel->layout()->addWidget(Shape1);
  panel->layout()->addWidget(Shape2);
  // The filter is a child of the swatch it watches, so both go together.
  Shape1->installEventFilter(new TSwatchPress(Shape1, [this] { Shape1MouseDown(); }));
  Shape2->installEventFilter(new TSwatchPress(Shape2, [this] { Shape2MouseDown(); }));
  ColorChangeBtn = MakeButton(panel, QStringLiteral("ColorChangeBtn"), QStringLiteral("Exchange colors"), false);
  ColorChangeBtn->setText(QStringLiteral("<>"));
  connect(ColorChangeBtn, &QToolButton::clicked, this, [this] { ColorChangeBtnClick(); });
  panel->layout()->addWidget(ColorChangeBtn);
  OpaCityBtn = new QToolButton(panel);
  OpaCityBtn->setObjectName(QStringLiteral("OpaCityBtn"));
  OpaCityBtn->setText(QStringLiteral("Opacity"));
  OpaCityBtn->setToolTip(QStringLiteral("Opacity"));
  connect(OpaCityBtn, &QToolButton::clicked, this, [this] { OpaCityBtnClick(); });
  panel->layout()->addWidget(OpaCityBtn);
}

namespace {

// The program's own cursors: a picture drawn in black with a white rim, and its hot spot.
QCursor DrawnCursor(const std::function<void(QPainter&)>& draw, QPoint hot) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The same picture is drawn twice: first 4 pixels wide in white, then 2 wide in black on top,
  // which leaves a rim of one pixel on each side. In the other order the white would cover the
  // black. So draw must give the same lines on each call and leave the pen alone.
  for (int pass = 0; pass < 2; ++pass) {
    QPen pen(pass == 0 ? Qt::white : Qt::black, pass == 0 ? 4 : 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p);
  }
  return QCursor(pixmap, hot.x(), hot.y());
}

}  // namespace

// Gives the cursor for a number; an unknown number gives the arrow. The drawn cursors are painted
// anew on every call.
QCursor TMainForm::CursorNumber(int number) {
  switch (number) {
    // The platform's standard cursors.
    case -2: return QCursor(Qt::ArrowCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case -4: return QCursor(Qt::IBeamCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -12: return QCursor(Qt::DragMoveCursor);
    case -14: return QCursor(Qt::SplitHCursor);
    case -15: return QCursor(Qt::SplitVCursor);
    case 1: case 4: return QCursor(Qt::SizeFDiagCursor);
    case 2: case 3: return QCursor(Qt::SizeBDiagCursor);
    case 5: case 6: return QCursor(Qt::SizeVerCursor);
    case 7: case 8: return QCursor(Qt::SizeHorCursor);
    case 9: return QCursor(Qt::PointingHandCursor);
    case 10: return QCursor(Qt::ArrowCursor);
    case 11:  // magnifying glass
      // The hot spot is the centre of the lens, not the handle.
      return DrawnCursor([](QPainter& p) { p.drawEllipse(QPoint(12, 12), 8, 8); p.drawLine(18, 18, 28, 28); }, {12, 12});
    case 12:  // an arrow over a stack of three pages
      return DrawnCursor([](QPainter& p) {
        p.drawLine(2, 2, 2, 16); p.drawLine(2, 2, 12, 12);
        // Each page is set off by 3 pixels; the last one covers 18 to 28 and stays inside the
        // 32-pixel picture. The hot spot is the tip of the arrow.
        for (int i = 0; i < 3; ++i) p.drawRect(12 + 3 * i, 16 + 3 * i, 10, 10);
      }, {2, 2});
    case 13:  // pen
      return DrawnCursor([](QPainter& p) { p.drawLine(2, 30, 8, 28); p.drawLine(8, 28, 28, 8); p.drawLine(2, 30, 4, 24); p.drawLine(4, 24, 24, 4); p.drawLine(24, 4, 28, 8); }, {2, 30});
    case 14:  // a note page centred on the hot spot
      return DrawnCursor([](QPainter& p) { p.drawRect(8, 6, 16, 20); p.drawLine(11, 12, 21, 12); p.drawLine(11, 16, 21, 16); p.drawLine(11, 20, 18, 20); }, {16, 16});
    case 1009:  // dropper
      return DrawnCursor([](QPainter& p) { p.drawLine(3, 29, 14, 18); p.drawEllipse(QPoint(22, 10), 6, 6); }, {3, 29});
    case 1110:  // rotation arrow
      return DrawnCursor([](QPainter& p) {
        // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and sweeps
        // 300 counter-clockwise, which leaves a gap of 60 degrees at the right.
        p.drawArc(QRect(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.drawLine(23, 6, 27, 11); p.drawLine(23, 6, 21, 12);
      }, {16, 16});
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace vellumor
