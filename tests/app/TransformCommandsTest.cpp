// The transform commands of the Selection menu and of the picture and text menus, answered by
// the scripted responder on one page: a picture, a text block and a path under a translated
// matrix, a clip with a shading, a box that starts at (100, 100).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QRadioButton>
#include <cmath>
#include <functional>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A red-and-blue picture of 2 x 1 pixels, 100 x 50 units, at (230, 640) on the page.
std::string TransformFixture() {
  // Object numbers follow the order of the Add calls: the font is 5, the picture 6, the shading 7.
  // A new object goes at the end, or the references in the page's resources point at the wrong
  // one.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The box is Letter-sized (612 x 792) but starts at (100, 100), so code that mixes up page
  // coordinates and offsets from the box's corner comes out 100 units off.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
        ">> /XObject << /Im1 6 0 R >> /Shading << /Sh0 7 0 R >> >> >>");
  // The outer matrix adds (30, 40) to the three objects inside it: the picture lands at (230,
  // 640), the run at (230, 440), the line from (230, 340) to (330, 340). The clip comes after that
  // matrix is undone and stays at (450, 150).
  d.Add(minipdf::Stream("", "q 1 0 0 1 30 40 cm\nq 100 0 0 50 200 600 cm /Im1 Do Q\n"
                            "BT /F1 20 Tf 200 400 Td (Hello) Tj ET\n2 w 200 300 m 300 300 l S\nQ\n"
                            "q 450 150 100 100 re W n /Sh0 sh Q\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The length 6 is given because the pixel data holds zero bytes; without it the string would end
  // after the first byte. Three bytes a pixel: red on the left, blue on the right.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
  d.Add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [450 0 550 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
  return d.Build();
}

struct TPoint {
  double x = 0, y = 0;
};

// A window on the fixture with what the tests share: finding an object, selecting the three that
// count, reading their places and running a command with scripted answers.
struct TransformWindow : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(TransformFixture(), "transform.pdf"); }
  // Gives the index of the first plain object of a type on page 1, or -1. The tests look the index
  // up again after a command instead of keeping the old one.
  int Find(uint8_t type) const {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      // Entries that belong to a clip or a shading are passed over, so a search for a path means
      // the stroked line.
      if (o.page != 1 || o.objtyp != type || o.saveclippath || o.restoreclippath || o.setclip || o.issh) continue;
      // Points() reads the path's first element, so a path without points must not be found.
      if (type == kObjPath && (!o.path || o.path->Count() == 0)) continue;
      return static_cast<int>(i);
    }
    return -1;
  }
  // The picture's origin, the run's origin and the path's first point, on the page.
  std::array<TPoint, 3> Points() const {
    // The order picture, run, path is fixed: the tests use [0], [1] and [2] of the result.
    const int pic = Find(kObjPicture), run = Find(kObjText), path = Find(kObjPath);
    EXPECT_GE(pic, 0);
    EXPECT_GE(run, 0);
    EXPECT_GE(path, 0);
    // The checks above record a failure but do not stop the function, so it has to leave before a
    // -1 is used as an index. The caller then gets three zero points.
    if (pic < 0 || run < 0 || path < 0) return {};
    const ttext& p = form.texte[static_cast<uint32_t>(pic)];
    const ttext& r = form.texte[static_cast<uint32_t>(run)];
    const TPathPoint& q = (*form.texte[static_cast<uint32_t>(path)].path)[0];
    return {TPoint{p.matrix0.e, p.matrix0.f}, TPoint{r.matrix2.e, r.matrix2.f}, TPoint{q.x2, q.y2}};
  }
  // The picture, the run and the path selected (not the clip).
  void SelectThree() {
    // The flags are written straight into the objects, without a mouse, so the form's own page and
    // selection state must be set as well before the frames are rebuilt.
    for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
    for (uint8_t type : {kObjPicture, kObjText, kObjPath}) form.texte[static_cast<uint32_t>(Find(type))].selected = true;
    form.globalrrepage = 1;
    form.globalselected = true;
    form.ReselectAfterRun();  // the frames a selection gets
    form.PruefeObObjekteAusgewaehlt();
    Repaint();
  }
  int SelectedCount() const {
    int n = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) n += form.texte[i].selected && form.texte[i].page == 1;
    return n;
  }
  // The page's content as a string; comparing it before and after shows whether a command changed,
  // or an undo restored, the bytes.
  std::string Content() const { return testsupport::PageContent(form.pages[0]); }
  // Runs the action with the next dialog answered by `answer` (its result).
  int Trigger(const char* action, const std::function<int(QDialog*)>& answer) {
    // Counts dialogs alone. Menus and message boxes are answered with Ok and leave the result as
    // it is, so a return of 1 means that one dialog really came up.
    int dialogs = 0;
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
      ++dialogs;
      return answer(r.dialog);
    });
    QAction* a = form.Act(QString::fromLatin1(action));
    // A disabled action would ignore the trigger quietly, and a test that expects no change would
    // pass without the command having run.
    EXPECT_TRUE(a && a->isEnabled() && !a->property("unbound").toBool()) << action;
    if (a) a->trigger();
    // The responder holds references to this function's locals and must be gone before it returns.
    SetModalResponder({});
    Repaint();
    return dialogs;
  }
};

// Wraps a setter for one dialog class as an answer for Trigger. D has to be named by the caller,
// since it can't be deduced from a lambda. The captures are copies because the answer outlives
// this call, as in the table of cases below.
template <class D>
std::function<int(QDialog*)> With(const std::function<void(D&)>& set, int result = QDialog::Accepted) {
  return [set, result](QDialog* d) {
    auto* form = dynamic_cast<D*>(d);
    // A dialog of another class fails the test but is still answered, so the command under test
    // runs to its end.
    EXPECT_TRUE(form) << "another dialog came: " << d->objectName().toStdString();
    if (form) set(*form);
    return result;
  };
}

// The vectors from the picture to the run and to the path, as a transform's linear part moves
// them, and the moves of the picture's origin.
struct Want {
  // One command with its answer and the geometry expected of it. For a quarter turn, linear is {0,
  // 1, -1, 0}: the vector (0, -200) from the picture to the run becomes (200, 0).
  const char* action;
  std::function<int(QDialog*)> answer;
  std::array<double, 4> linear;  // (x, y) -> (a x + c y, b x + d y)
  bool shift;                    // the picture moves by (sx, sy)
  double sx, sy;
  bool centred;                  // the selection frame's middle stays
};

TEST(TransformCommands, SelectionCommandsTransformTheSelectionAsOneStep) {
  // The skew moves x by tan 20°, about 0.364, for each unit of y. The run lies 200 below the
  // picture's origin, so it ends up 72.8 further left relative to it.
  const double t20 = std::tan(20 * std::numbers::pi / 180);
  // For commands that need no input; a dialog that came up after all would be cancelled.
  auto none = [](QDialog*) { return QDialog::Rejected; };
  const Want cases[] = {
      {"RotateAction", With<TRotateForm>([](auto& f) { f.WinkelEd->setValue(90); }), {0, 1, -1, 0}, false, 0, 0, true},
      {"SkewSelectedObjects", With<TSkewForm>([](auto& f) { f.WinkelEd->setValue(20); }), {1, 0, t20, 1}, false, 0, 0,
       false},
      {"MirrorSelectedAction", none, {-1, 0, 0, 1}, false, 0, 0, true},
      {"FlipSelected", none, {1, 0, 0, -1}, false, 0, 0, true},
      {"MoveSelectedObjects", With<TMoveForm>([](auto& f) {
         // The fields count in inches here and Y runs downwards, while page space runs upwards: 1
         // and 2 become 72 and -144 units.
         f.MoveXEd->setValue(1);
         f.MoveYEd->setValue(2);
       }),
       {1, 0, 0, 1}, true, 72, -144, false},
      {"PositionAction", With<TPositionForm>([](auto& f) {
         EXPECT_FALSE(f.ZoomEd->isVisibleTo(&f));
         // The field holds a position, not a distance, so adding 1 to the value shown gives a move
         // of one inch wherever the selection lies.
         f.PosXEd->setValue(f.PosXEd->value() + 1);
       }),
       {1, 0, 0, 1}, true, 72, 0, false},
      {"ScaleSelectionAction", With<TScaleForm>([](auto& f) {
         EXPECT_TRUE(f.WidthEd->isVisibleTo(&f));
         f.ScaleEd->setValue(200);
       }),
       {2, 0, 0, 2}, false, 0, 0, true},
  };
  for (const Want& c : cases) {
    SCOPED_TRACE(c.action);
    // A new window for each case, so that no command starts from the result of the one before.
    TransformWindow w;
    ASSERT_TRUE(w.Open());
    w.SelectThree();
    const auto before = w.Points();
    const std::string content = w.Content();
    TScreenRect f0, f1;
    ASSERT_TRUE(SelectionFrame(w.form, 1, f0));
    w.Trigger(c.action, c.answer);
    const auto after = w.Points();
    ASSERT_TRUE(SelectionFrame(w.form, 1, f1));
    if (c.centred) {
      // The sum of two opposite edges is twice the middle, so a tolerance of 4 allows the middle
      // to shift by 2 pixels.
      EXPECT_NEAR(f1.left + f1.right, f0.left + f0.right, 4);
      EXPECT_NEAR(f1.top + f1.bottom, f0.top + f0.bottom, 4);
    }
    // Vectors from the picture's origin cancel any common move, so the linear part can be checked
    // without knowing the point the command turns or scales about.
    for (int j : {1, 2}) {
      const double vx = before[j].x - before[0].x, vy = before[j].y - before[0].y;
      EXPECT_NEAR(after[j].x - after[0].x, c.linear[0] * vx + c.linear[2] * vy, 0.05) << j;
      EXPECT_NEAR(after[j].y - after[0].y, c.linear[1] * vx + c.linear[3] * vy, 0.05) << j;
    }
    if (c.shift) {
      EXPECT_NEAR(after[0].x - before[0].x, c.sx, 0.01);
      EXPECT_NEAR(after[0].y - before[0].y, c.sy, 0.01);
    }
    EXPECT_EQ(w.SelectedCount(), 3);
    EXPECT_TRUE(w.form.modifieddocument);
    EXPECT_FALSE(w.form.inmoveselectedobjects);
    const auto saved = w.SaveChecked("out.pdf");
    if (testsupport::HaveTool("mutool")) {
      // Error output is merged into the text, so that the search for "error" sees the tool's
      // messages too.
      const auto trace = testsupport::Run({"sh", "-c", "mutool trace '" + saved.string() + "' 2>&1"});
      EXPECT_EQ(trace.status, 0);
      EXPECT_EQ(trace.out.find("error"), std::string::npos) << trace.out.substr(0, 2000);
      EXPECT_NE(trace.out.find("fill_image"), std::string::npos);
    }
    // One step back gives the page as it was.
    w.form.EditUndogobacktothesavedstate1->trigger();
    // The undo comes after the save, so this also shows that saving leaves the step in place.
    EXPECT_EQ(w.Content(), content);
  }
}

TEST(TransformCommands, CancelLeavesTheBytesAndTheDialogsAsTheyWere) {
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectThree();
  const std::string content = w.Content();
  for (const char* action : {"RotateAction", "SkewSelectedObjects", "MoveSelectedObjects", "PositionAction",
                             "ScaleSelectionAction"}) {
    // The count of 1 proves that the dialog was opened and cancelled, not that the command did
    // nothing. All five run in the same window, so a trace left by one would show up in the next.
    EXPECT_EQ(w.Trigger(action, [](QDialog*) { return QDialog::Rejected; }), 1) << action;
    EXPECT_EQ(w.Content(), content) << action;
    EXPECT_EQ(w.SelectedCount(), 3) << action;
  }
  EXPECT_FALSE(w.form.modifieddocument);
  // The scale dialog is left with its percentage alone, the position dialog with its zoom.
  EXPECT_FALSE(w.form.ScaleForm.get()->WidthEd->isVisibleTo(w.form.ScaleForm.get()));
  // isVisibleTo asks whether a control was hidden itself; isVisible would be false in any closed
  // dialog. The form keeps these dialogs, so controls shown for a selection have to be put back
  // for the next user of the dialog.
  EXPECT_FALSE(w.form.ScaleForm.get()->ComboBox1->isVisibleTo(w.form.ScaleForm.get()));
  EXPECT_FALSE(w.form.ScaleForm.get()->Label2->isVisibleTo(w.form.ScaleForm.get()));
  EXPECT_TRUE(w.form.PositionForm.get()->ZoomEd->isVisibleTo(w.form.PositionForm.get()));
}

// Units: inches, millimetres (Move 25.4 an inch, Scale 25.39995), a size instead of a percentage.
TEST(TransformCommands, UnitsOfMoveAndScale) {
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  // Switched before any dialog opens; the "mm" labels checked below depend on it.
  w.form.LanguageEnglish2->setChecked(true);
  w.SelectThree();
  auto before = w.Points();
  w.Trigger("MoveSelectedObjects", With<TMoveForm>([](auto& f) {
              EXPECT_EQ(f.Label1->text(), QStringLiteral("mm"));
              f.MoveXEd->setValue(10);
              f.MoveYEd->setValue(10);
            }));
  auto after = w.Points();
  // 10 mm / 25.4 * 72 = 28.346 units, with the sign turned for Y because page space runs upwards.
  EXPECT_NEAR(after[0].x - before[0].x, 28.346457, 1e-3);
  EXPECT_NEAR(after[0].y - before[0].y, -28.346457, 1e-3);
  // "Set width" to twice the frame's width: everything doubles about the top-left corner.
  double shown = 0;
  before = after;
  TScreenRect frame0;
  ASSERT_TRUE(SelectionFrame(w.form, 1, frame0));
  w.Trigger("ScaleSelectionAction", With<TScaleForm>([&](auto& f) {
              EXPECT_EQ(f.Label4->text(), QStringLiteral("mm"));
              shown = f.WidthEd->value();
              f.RadioButton2->setChecked(true);
              f.WidthEd->setValue(shown * 2);
              // This choice holds the top-left corner, which the second frame is compared for
              // below. The 200 % case of the first test leaves the box alone, and there the middle
              // stays.
              f.ComboBox1->setCurrentIndex(1);
            }));
  // The frame is in view pixels at 96 to the inch, so a frame 96 pixels wide would show as
  // 25.39995.
  EXPECT_NEAR(shown, (frame0.right - frame0.left) / 96.0 * 25.39995, 1e-3);
  after = w.Points();
  EXPECT_NEAR(after[2].x - after[0].x, 2 * (before[2].x - before[0].x), 0.05);
  TScreenRect frame1;
  ASSERT_TRUE(SelectionFrame(w.form, 1, frame1));
  EXPECT_NEAR(frame1.left, frame0.left, 1);
  EXPECT_NEAR(frame1.top, frame0.top, 1);
  // A width of 0 is refused: nothing collapses.
  const std::string content = w.Content();
  w.Trigger("ScaleSelectionAction", With<TScaleForm>([](auto& f) {
              f.RadioButton2->setChecked(true);
              f.WidthEd->setValue(0);
            }));
  EXPECT_EQ(w.Content(), content);
}

TEST(TransformCommands, PictureAndTextMenusTransformTheObjectUnderTheMenu) {
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  // Searches again at each call and returns a reference into the form's list, so values needed for
  // a later comparison are copied first, as m0 and q0 are.
  auto picture = [&]() -> const ttext& { return w.form.texte[static_cast<uint32_t>(w.Find(kObjPicture))]; };
  // A right click on the picture opens its menu with the commands enabled, on that picture.
  {
    QMenu* opened = nullptr;
    // Notes the menu and answers 0, so that no command is chosen from it.
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Menu) opened = r.menu;
      return 0;
    });
    const TPageRec& p = w.form.pages[0];
    // The picture's centre (280, 665) as a page pixel: the box's corner is taken off, the rest
    // scaled, and Y turned over because pixel rows count from the top. With 96 pixels to 72 units,
    // x is about 180 * 4/3 = 240.
    const QPoint pixel(static_cast<int>((280 - 100) * w.S()), p.pixheight - static_cast<int>((665 - 100) * w.S()) - 1);
    QWindow* window = w.form.windowHandle();
    QTest::mouseClick(window, Qt::RightButton, {},
                      window->mapFromGlobal(w.form.PaintBox1->mapToGlobal(pixel + QPoint(p.paintposx, p.paintposy))));
    // Pending events run while the responder is still set, so a menu opened from one of them is
    // caught as well.
    QApplication::processEvents();
    SetModalResponder({});
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->objectName(), QStringLiteral("PicMenu"));
    EXPECT_EQ(w.form.popupobjnr, w.Find(kObjPicture));
    for (const char* item : {"ZoomPicinInplace", "ZoomPicoutInplace", "PositionpicInplace", "SkewInplace",
                             "MirrorInplace", "FlipInplace", "RotateInplace"}) {
      QAction* found = nullptr;
      for (QAction* a : opened->actions())
        if (a->objectName() == QLatin1String(item)) found = a;
      ASSERT_TRUE(found) << item;
      EXPECT_TRUE(found->isEnabled()) << item;
    }
  }
  // From here on the object under the menu is set by hand, and again before each command, in place
  // of another right click.
  w.form.popupobjnr = w.Find(kObjPicture);
  const TMatrixx m0 = picture().matrix0;
  w.Trigger("ZoomPicinInplace", [](QDialog*) { return QDialog::Rejected; });
  EXPECT_NEAR(picture().matrix0.a, m0.a * 1.1, 1e-3);
  EXPECT_NEAR(picture().matrix0.e, m0.e, 1e-3);  // about its origin corner
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("ZoomPicoutInplace", [](QDialog*) { return QDialog::Rejected; });
  // Zooming out is the exact inverse of zooming in: the width goes from 100 to 110 and back to
  // 100, where a factor of 0.9 would give 99.
  EXPECT_NEAR(picture().matrix0.a, m0.a, 1e-3);
  // Position and size at 25 %: the corner lands where it was entered, to the page unit.
  w.form.zoomed->setValue(25);
  w.Repaint();
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("PositionpicInplace", With<TPositionForm>([](auto& f) {
              EXPECT_TRUE(f.ZoomEd->isVisibleTo(&f));
              f.PosXEd->setValue(3.01);
              f.PosYEd->setValue(2.02);
              f.ZoomEd->setValue(50);
            }));
  // X counts from the zero of page space, giving 216.72, not from the box's left edge at 100. Y
  // counts down from the box's top at 892: 892 - 145.44 = 746.56.
  EXPECT_NEAR(picture().matrix0.e, 3.01 * 72, 1e-3);
  EXPECT_NEAR(picture().matrix0.f, 892 - 2.02 * 72, 1e-3);
  EXPECT_NEAR(picture().matrix0.a, m0.a / 2, 1e-3);
  w.form.zoomed->setValue(100);
  w.Repaint();
  // A size of 0 is refused.
  std::string content = w.Content();
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("PositionpicInplace", With<TPositionForm>([](auto& f) { f.ZoomEd->setValue(0); }));
  EXPECT_EQ(w.Content(), content);
  // The text menu's Position: one inch to the right, half an inch down.
  const int run = w.Find(kObjText);
  const TMatrixx r0 = w.form.texte[static_cast<uint32_t>(run)].matrix2;
  w.form.popupobjnr = run;
  w.Trigger("TextPositioninPlace", With<TPositionForm>([](auto& f) {
              // The field was shown for the picture a moment ago and must be hidden again for a
              // text run.
              EXPECT_FALSE(f.ZoomEd->isVisibleTo(&f));
              f.PosXEd->setValue(f.PosXEd->value() + 1);
              f.PosYEd->setValue(f.PosYEd->value() + 0.5);
            }));
  const TMatrixx& r1 = w.form.texte[static_cast<uint32_t>(w.Find(kObjText))].matrix2;
  EXPECT_NEAR(r1.e - r0.e, 72, 0.01);
  EXPECT_NEAR(r1.f - r0.f, -36, 0.01);
  // Rotate turns the picture a quarter about its centre: the matrix's columns swap.
  w.form.popupobjnr = w.Find(kObjPicture);
  const TMatrixx q0 = picture().matrix0;
  w.Trigger("RotateInplace", With<TRotateForm>([](auto& f) { f.WinkelEd->setValue(90); }));
  // A matrix (a 0 0 d) turned a quarter counterclockwise becomes (0 a -d 0); the width, 50 since
  // the zoom to 50 %, is now found in b.
  EXPECT_NEAR(picture().matrix0.b, q0.a, 1e-3);
  EXPECT_NEAR(picture().matrix0.c, -q0.d, 1e-3);
  // Cancelled skew and rotation, no change; a menu opened on nothing does nothing.
  content = w.Content();
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("RotateInplace", [](QDialog*) { return QDialog::Rejected; });
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("SkewInplace", [](QDialog*) { return QDialog::Rejected; });
  // An index far past the last object stands for a menu opened on nothing.
  w.form.popupobjnr = 10000;
  w.Trigger("MirrorInplace", [](QDialog*) { return QDialog::Rejected; });
  EXPECT_EQ(w.Content(), content);
  w.SaveChecked("placed.pdf");
}

// Mirrored in place the picture keeps its place with its colours swapped, in Poppler's render.
TEST(TransformCommands, MirroredPictureRendersInPlace) {
  if (!testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  // Each shot gets a directory of its own, so the second render can't replace the first.
  const auto shot = [&](const char* name) {
    const auto file = w.SaveChecked(name);
    const auto dir = w.dir / (std::string(name) + ".d");
    std::filesystem::create_directories(dir);
    return testsupport::PopplerPage(file, dir);
  };
  const auto before = shot("before.pdf");
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("MirrorInplace", [](QDialog*) { return QDialog::Rejected; });
  w.form.popupobjnr = w.Find(kObjPicture);
  // The picture has a single row of pixels, so the flip doesn't show; the swap of colours checked
  // below comes from the mirroring alone.
  w.Trigger("FlipInplace", [](QDialog*) { return QDialog::Rejected; });
  const auto after = shot("after.pdf");
  ASSERT_GT(before.w, 0);
  // The picture spans 230..330 x 640..690 of the page; the render starts at the box's corner.
  const int y = 665 - 100, left = 250 - 100, right = 310 - 100;
  // Compares blue, green and red one at a time. A difference of 40 leaves room for the renderer's
  // smoothing, while red and blue lie 255 apart.
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  // Counted from the box's corner the picture spans 130 to 230 with its middle at 180, so 150
  // falls in the red half and 210 in the blue one.
  EXPECT_TRUE(near(before.AtPagePoint(left, y), 0xFF0000u)) << std::hex << before.AtPagePoint(left, y);
  EXPECT_TRUE(near(before.AtPagePoint(right, y), 0x0000FFu));
  EXPECT_TRUE(near(after.AtPagePoint(left, y), 0x0000FFu)) << std::hex << after.AtPagePoint(left, y);
  EXPECT_TRUE(near(after.AtPagePoint(right, y), 0xFF0000u));
  // Outside the picture nothing changed.
  for (int x = 0; x < before.w; x += 7)
    for (int yy = 0; yy < before.h; yy += 7)
      if (x < 125 || x > 235 || yy < 535 || yy > 595) {
        // The picture covers 130..230 x 540..590 here; the 5 units left out around it keep its
        // smoothed edges away from this exact comparison. ASSERT ends the test at the first
        // difference instead of reporting hundreds.
        ASSERT_EQ(after.AtPagePoint(x, yy), before.AtPagePoint(x, yy)) << x << "," << yy;
      }
}

TEST(TransformCommands, ToolBarTurnsTheCurrentPageAndMarksTheDocument) {
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  struct Case {
    const char* action;
    int from, to;
  };
  // The quarter turns wrap round at both ends, 0 to 270 and 270 to 0. An angle that is no multiple
  // of 90 stays as it is, and the document must then not count as modified.
  const Case cases[] = {{"RotateLeft", 0, 270}, {"RotateLeft", 90, 0}, {"RotateRight", 270, 0},
                        {"RotateRight", 180, 270}, {"RotateLeft", 45, 45}};
  for (const Case& c : cases) {
    // Angle and flag are both reset by hand, so each case stands by itself.
    w.form.pages[0].rotate = c.from;
    w.form.modifieddocument = false;
    w.Trigger(c.action, [](QDialog*) { return QDialog::Rejected; });
    EXPECT_EQ(w.form.pages[0].rotate, c.to) << c.action << " " << c.from;
    EXPECT_EQ(w.form.modifieddocument, c.from != c.to) << c.action << " " << c.from;
  }
  w.form.pages[0].rotate = 90;
  const auto saved = w.SaveChecked("turned.pdf");
  const auto info = testsupport::Run({"pdfinfo", saved.string()});
  const size_t rot = info.out.find("Page rot:");
  ASSERT_NE(rot, std::string::npos) << info.out;
  // The search ends with the line, so a 90 elsewhere in the tool's output can't satisfy it.
  EXPECT_EQ(info.out.substr(rot, info.out.find('\n', rot) - rot).find("90") != std::string::npos, true) << info.out;
}

// Everything selected, the clip included: the shading under it goes along and stays whole.
TEST(TransformCommands, ClipAndItsShadingTurnTogether) {
  TransformWindow w;
  ASSERT_TRUE(w.Open());
  // Takes in the clip's entries, which SelectThree leaves out; the steps after it are the same as
  // there.
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) w.form.texte[i].selected = w.form.texte[i].page == 1;
  w.form.globalrrepage = 1;
  w.form.globalselected = true;
  w.form.ReselectAfterRun();
  w.form.PruefeObObjekteAusgewaehlt();
  w.Repaint();
  w.Trigger("RotateAction", With<TRotateForm>([](auto& f) { f.WinkelEd->setValue(30); }));
  // The shading must still be painted by its operator under the same resource name after the turn.
  EXPECT_NE(w.Content().find("/Sh0 sh"), std::string::npos);
  EXPECT_NE(w.Content(), std::string());
  w.SaveChecked("all.pdf");
}

}  // namespace
