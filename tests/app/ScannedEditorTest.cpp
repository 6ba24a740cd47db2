// The scanned-page editor window on the offscreen platform: gestures and keys on the editing view,
// zoom steps, text typed and cut into letters, a picture dropped into a rectangle, projects saved
// and refused, the save questions, the options file; and through the main window the picture
// tool's hand-over and the difference view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "app/PictureWindows.h"
#include "convert/ScannedForm.h"
#include "core/Random.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Dialogs: file dialogs take the next file (Rejected when none is left), other dialogs `answer`.
// Messages are recorded and answered with `reply`.
struct ScannedResponder {
  std::vector<ModalRequest> messages;
  std::deque<QString> files;
  std::function<int(QDialog*)> answer;
  QMessageBox::StandardButton reply = QMessageBox::Ok;
  ScannedResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Menu) return 0;
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r);
        return (r.buttons & reply) ? reply : QMessageBox::Ok;
      }
      if (auto* fd = qobject_cast<QFileDialog*>(r.dialog)) {
        if (files.empty()) return QDialog::Rejected;
        fd->selectFile(files.front());
        files.pop_front();
        return QDialog::Accepted;
      }
      return answer ? answer(r.dialog) : QDialog::Rejected;
    });
  }
  ~ScannedResponder() { SetModalResponder({}); }
};

dib PlainPicture(int32_t w, int32_t h, uint32_t colour) {
  dib d;
  newdib(d, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) setpixel(d, x, y, colour);
  return d;
}

// A light page with two dark squares: A at (10, 10) and B at (40, 10), 8 pixels each.
dib TwoSquares() {
  dib d = PlainPicture(80, 40, 0xE0E0E0);
  for (int32_t y = 10; y < 18; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      setpixel(d, 10 + x, y, 0x202020);
      setpixel(d, 40 + x, y, 0x202020);
    }
  return d;
}

struct EditorWindow {
  ScannedResponder responder;
  testsupport::TempDir dir;
  TScannedForm form;
  EditorWindow() {
    SeedRandom(5);
    form.settingspath = dir.path() / "settings";
    form.show();
    form.OpenFromdib(TwoSquares());
    form.PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
  }
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers k = {}) {
    QTest::mousePress(form.PaintBox3, b, k, QPoint(x, y));
  }
  void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers k = {}) {
    QTest::mouseRelease(form.PaintBox3, b, k, QPoint(x, y));
  }
  void Click(int x, int y, Qt::KeyboardModifiers k = {}) {
    Press(x, y, Qt::LeftButton, k);
    Release(x, y, Qt::LeftButton, k);
  }
  std::vector<bool> Selected() const {
    std::vector<bool> out;
    for (const TCharObj& o : form.page.charobjs) out.push_back(o.selected);
    return out;
  }
};

TEST(ScannedEditorWindow, TakesThePictureApart) {
  EditorWindow w;
  ASSERT_EQ(w.form.page.charobjs.size(), 2u);
  EXPECT_EQ(w.form.page.charobjs[0].x, 10);
  EXPECT_EQ(w.form.page.charobjs[1].x, 40);
  EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Quorvel Scrivane 1.0 - [unbenannt.sca]"));
  // With equal thresholds and no edits the page comes back as it was taken in.
  w.form.SchwellEd->setValue(50);
  ASSERT_TRUE(w.form.RenderAll());
  const dib result = w.form.GetResultAsDIB();
  const dib original = TwoSquares();
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(getpixel(result, x, y), getpixel(original, x, y)) << x << "," << y;
}

TEST(ScannedEditorWindow, ClicksDragsAndKeys) {
  EditorWindow w;
  w.Click(12, 12);
  EXPECT_EQ(w.Selected(), (std::vector<bool>{true, false}));
  w.Click(42, 12, Qt::ShiftModifier);
  EXPECT_EQ(w.Selected(), (std::vector<bool>{true, true}));
  // A press on a selected object drags it, so Ctrl takes B out with a band.
  w.Press(36, 6, Qt::LeftButton, Qt::ControlModifier);
  w.Release(50, 20, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(w.Selected(), (std::vector<bool>{true, false}));
  // A press on the selection drags it.
  w.Press(12, 12);
  QTest::mouseMove(w.form.PaintBox3, QPoint(17, 15));
  w.Release(17, 15);
  EXPECT_EQ(w.form.page.charobjs[0].x, 15);
  EXPECT_EQ(w.form.page.charobjs[0].y, 13);
  EXPECT_TRUE(w.form.windowTitle().endsWith(QStringLiteral("*]")));
  QTest::keyClick(w.form.keyedit, Qt::Key_Right);
  QTest::keyClick(w.form.keyedit, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(w.form.page.charobjs[0].x, 16);
  EXPECT_EQ(w.form.page.charobjs[0].y, 23);
  w.form.keyeditKeyDown(Qt::Key_Delete, {});
  EXPECT_TRUE(w.form.page.charobjs[0].deleted);
  EXPECT_EQ(w.form.page.anzundos, 4);
  w.form.Act("EditUndo1")->trigger();
  w.form.Act("EditUndo1")->trigger();
  EXPECT_FALSE(w.form.page.charobjs[0].deleted);
  EXPECT_EQ(w.form.page.charobjs[0].x, 16);
  EXPECT_EQ(w.form.page.charobjs[0].y, 13);
  // A band over everything.
  w.Press(1, 1);
  EXPECT_TRUE(w.form.inzeiger);
  QTest::mouseMove(w.form.PaintBox3, QPoint(60, 30));
  w.Release(60, 30);
  EXPECT_EQ(w.Selected(), (std::vector<bool>{true, true}));
}

TEST(ScannedEditorWindow, ZoomToolSteps) {
  EditorWindow w;
  w.form.Act("Zoom1")->trigger();
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    w.Click(5, 5);
    seen.push_back(static_cast<int>(w.form.ZoomEd->value()));
  }
  for (int i = 0; i < 9; ++i) {
    w.Press(5, 5, Qt::RightButton);
    w.Release(5, 5, Qt::RightButton);
    seen.push_back(static_cast<int>(w.form.ZoomEd->value()));
  }
  EXPECT_EQ(seen, (std::vector<int>{150, 225, 300, 200, 133, 89, 59, 39, 26, 17, 11, 10}));
  EXPECT_EQ(w.form.PaintBox3->width(), 8);  // trunc(80 x 10 %)
}

TEST(ScannedEditorWindow, ContextPasteLandsAtTheClickAt200) {
  EditorWindow w;
  w.form.ZoomEd->setValue(200);
  w.Click(85, 25);  // B at 200 %
  EXPECT_EQ(w.Selected(), (std::vector<bool>{false, true}));
  w.form.Act("EditCopy1")->trigger();
  w.Press(100, 60, Qt::RightButton);
  w.Release(100, 60, Qt::RightButton);
  w.form.PopupMenu1->findChild<QAction*>(QStringLiteral("Einfgen1"))->trigger();
  ASSERT_EQ(w.form.page.charobjs.size(), 3u);
  EXPECT_EQ(w.form.page.charobjs[2].x, 50);
  EXPECT_EQ(w.form.page.charobjs[2].y, 30);
}

TEST(ScannedEditorWindow, TypedTextBecomesLetters) {
  for (int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    EditorWindow w;
    w.form.ZoomEd->setValue(zoom);
    w.form.FontSizeEd->setValue(30);
    w.form.Act("TextEinfgen1")->trigger();
    const size_t before = w.form.page.charobjs.size();
    w.Click(20 * zoom / 100, 36 * zoom / 100);
    EXPECT_TRUE(w.form.textinsertmode);
    QTest::keyClicks(w.form.ScrollBox3, QStringLiteral("ijx"));
    QTest::keyClick(w.form.ScrollBox3, Qt::Key_Backspace);
    EXPECT_EQ(w.form.thetext, QStringLiteral("ij"));
    QTest::keyClick(w.form.ScrollBox3, Qt::Key_Return);
    EXPECT_FALSE(w.form.textinsertmode);
    // Two dots and two stems, inside the cell whose foot is at page (20, 36).
    ASSERT_EQ(w.form.page.charobjs.size(), before + 4);
    for (size_t i = before; i < w.form.page.charobjs.size(); ++i) {
      const TCharObj& o = w.form.page.charobjs[i];
      EXPECT_GE(o.x, 20);
      EXPECT_GE(o.y, 6);
      EXPECT_LE(o.y + DibHeight(o.mask()), 36);
      EXPECT_FALSE(o.selected);
    }
    EXPECT_EQ(w.form.page.anzundos, 1);
  }
}

TEST(ScannedEditorWindow, PictureFillsTheDrawnRectangle) {
  EditorWindow w;
  const fs::path file = w.dir.path() / "wide.bmp";
  ASSERT_EQ(SaveDib(PlainPicture(400, 100, 0xFFFFFF), file, kDibSaveBmp), 1);
  w.form.Act("OptionsWaitforsecondmouseclickwhenaddingapicture1")->setChecked(false);
  w.form.Act("Bildeinfgen1")->trigger();
  w.responder.files.push_back(QString::fromStdString(file.string()));
  w.Press(5, 5);
  QTest::mouseMove(w.form.PaintBox3, QPoint(50, 30));
  w.Release(25, 25);  // 20 x 20 from (5, 5)
  ASSERT_EQ(w.form.page.charobjs.size(), 3u);
  const TCharObj& o = w.form.page.charobjs[2];
  EXPECT_EQ(o.x, 5);
  EXPECT_EQ(DibWidth(o.mask()), 20);
  EXPECT_EQ(DibHeight(o.mask()), 5);
  // Opaque: the white picture hides the square under it.
  w.form.page.charobjs[2].x = 10, w.form.page.charobjs[2].y = 10;
  const dib result = w.form.GetResultAsDIB();
  EXPECT_EQ(getpixel(result, 12, 12), 0xFFFFFFu);
}

TEST(ScannedEditorWindow, ProjectsSaveReopenAndRefuseDamage) {
  EditorWindow w;
  const fs::path file = w.dir.path() / "work.sca";
  w.form.page.charobjs[1].selected = true;
  w.form.keyeditKeyDown(Qt::Key_Delete, {});
  w.responder.files.push_back(QString::fromStdString(file.string()));
  ASSERT_TRUE(w.form.SaveFile());
  EXPECT_FALSE(w.form.page.changed);
  EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Quorvel Scrivane 1.0 - [") + QString::fromStdString(file.string()) + "]");
  const std::vector<uint8_t> saved = testsupport::ReadBytes(file);

  // A damaged copy is refused whole: objects, layers, name and caption stay.
  const fs::path broken = w.dir.path() / "broken.sca";
  testsupport::WriteBytes(broken, std::string(saved.begin(), saved.end() - 5));
  w.form.RenderAll();
  const QString title = w.form.windowTitle();
  ASSERT_FALSE(w.form.OpenProjectFile(QString::fromStdString(broken.string())));
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_TRUE(w.responder.messages[0].text.startsWith(QStringLiteral("Error opening file ")));
  EXPECT_EQ(w.form.windowTitle(), title);
  EXPECT_TRUE(w.form.afilename.isEmpty());
  EXPECT_FALSE(w.form.page.charobjs[1].deleted);

  w.form.page.SaveForUndo();
  ASSERT_TRUE(w.form.OpenProjectFile(QString::fromStdString(file.string())));
  EXPECT_TRUE(w.form.page.charobjs[1].deleted);
  EXPECT_EQ(w.form.page.anzundos, 0);  // no undo into the previous work

  // A project that cannot be written is reported and stays changed.
  w.form.afilename = QString::fromStdString((w.dir.path() / "missing" / "x.sca").string());
  w.form.SetChanged();
  EXPECT_FALSE(w.form.SaveFile());
  EXPECT_TRUE(w.responder.messages.back().text.startsWith(QStringLiteral("Error saving file ")));
  EXPECT_TRUE(w.form.page.changed);
  EXPECT_EQ(testsupport::ReadBytes(file), saved);
}

// Escape reaches the window through the progress step's event loop: a project being read, a
// separation and a turn each stop there with the editor as it was, and without a message.
TEST(ScannedEditorWindow, EscapeStopsLongStepsWithNothingChanged) {
  EditorWindow w;
  const fs::path file = w.dir.path() / "work.sca";
  w.form.page.charobjs[1].selected = true;
  w.form.keyeditKeyDown(Qt::Key_Delete, {});
  w.responder.files.push_back(QString::fromStdString(file.string()));
  ASSERT_TRUE(w.form.SaveFile());
  ASSERT_TRUE(w.form.page.ReStoreFromUndo());  // both letters back, unsaved
  ASSERT_FALSE(w.form.page.charobjs[1].deleted);
  w.form.afilename.clear();
  w.form.SetChanged();
  const QString title = w.form.windowTitle();
  const dib background = w.form.page.dibk;
  const int32_t undos = w.form.page.anzundos;

  const auto escape = [&] {
    QCoreApplication::postEvent(&w.form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  };
  const auto unchanged = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(w.form.page.charobjs.size(), 2u);
    EXPECT_FALSE(w.form.page.charobjs[1].deleted);
    EXPECT_EQ(w.form.page.dibk.poi, background.poi);
    EXPECT_EQ(w.form.page.rotation, 0);
    EXPECT_EQ(w.form.page.anzundos, undos);
    EXPECT_TRUE(w.form.page.changed);
    EXPECT_TRUE(w.form.afilename.isEmpty());
    EXPECT_EQ(w.form.windowTitle(), title);
    EXPECT_TRUE(w.responder.messages.empty());
    EXPECT_FALSE(w.form.working);
  };
  escape();
  EXPECT_FALSE(w.form.OpenProjectFile(QString::fromStdString(file.string())));
  unchanged("project");
  escape();
  EXPECT_FALSE(w.form.RenderAll());
  unchanged("separation");
  w.responder.reply = QMessageBox::No;  // the turn's save question
  escape();
  w.form.Act("RotateLeft")->trigger();
  w.responder.messages.clear();
  unchanged("turn");

  // Without Escape the same project is read.
  ASSERT_TRUE(w.form.OpenProjectFile(QString::fromStdString(file.string())));
  EXPECT_TRUE(w.form.page.charobjs[1].deleted);
}

TEST(ScannedEditorWindow, QuestionsBeforeWorkIsLost) {
  EditorWindow w;
  w.form.page.charobjs[0].selected = true;
  w.form.Act("BearbeitenNachvorne1")->trigger();
  EXPECT_TRUE(w.form.page.changed);  // reordering is a change
  // Closing and turning ask; Cancel keeps both the window and the page.
  w.responder.reply = QMessageBox::Cancel;
  w.form.close();
  EXPECT_TRUE(w.form.isVisible());
  w.form.Act("RotateLeft")->trigger();
  EXPECT_EQ(w.form.page.rotation, 0);
  ASSERT_EQ(w.responder.messages.size(), 2u);
  EXPECT_EQ(w.responder.messages[0].text, QStringLiteral("You changed the file. Do you want to save the file now?"));
  // No: the turn goes ahead.
  w.responder.reply = QMessageBox::No;
  w.form.Act("RotateLeft")->trigger();
  EXPECT_EQ(w.form.page.rotation, 3);
  EXPECT_EQ(w.form.page.Width(), 40);
  // Return never asks and gives OK.
  w.form.SetChanged();
  w.form.ReturntoVellumor1Click();
  EXPECT_EQ(w.form.result(), QDialog::Accepted);
  EXPECT_EQ(w.responder.messages.size(), 3u);
}

TEST(ScannedEditorWindow, OptionsAreWrittenToTheSettingsFolder) {
  EditorWindow w;
  w.form.progpath = w.dir.path() / "program";
  fs::create_directories(w.form.progpath);
  testsupport::WriteBytes(w.form.progpath / "scaoptions.dat", std::string("\1\0\0\0\1\0\0\0\2\0\0\0", 12));
  w.form.LoadOptions();
  EXPECT_TRUE(w.form.Act("OptionsHidebackground1")->isChecked());
  EXPECT_FALSE(w.form.Act("OptionsDonotbufferdrawingoperations1")->isChecked());
  w.form.Act("OptionsHidebackground1")->trigger();
  const std::vector<uint8_t> written = testsupport::ReadBytes(w.form.settingspath / "scaoptions.dat");
  EXPECT_EQ(written, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A page with a picture of red, green, blue and white pixels drawn over 100 x 50 units.
std::string PicturePage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "q 100 0 0 50 100 400 cm /Im1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12)));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R >> >> "
        "/Contents 3 0 R >>");
  return d.Build();
}

TEST(ScannedEditorHandOver, PictureToolEditsThePageAsAScan) {
  testsupport::PageViewWindow v;
  ASSERT_TRUE(v.OpenChecked(PicturePage(), "scan.pdf"));
  int shown = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* editor = r.kind == ModalRequest::Dialog ? dynamic_cast<TScannedForm*>(r.dialog) : nullptr;
    if (!editor) return QDialog::Rejected;
    ++shown;
    EXPECT_EQ(editor->page.Width(), 2);
    EXPECT_EQ(editor->PageControl1->currentIndex(), 1);
    // The white pixel is the one letter; without it the ground shows there.
    EXPECT_EQ(editor->page.charobjs.size(), 1u);
    editor->page.SelectAll();
    editor->keyeditKeyDown(Qt::Key_Delete, {});
    return QDialog::Accepted;
  });
  int32_t picture = -1;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i)
    if (v.form.texte[i].objtyp == kObjPicture) picture = static_cast<int32_t>(i);
  ASSERT_GE(picture, 0);
  EXPECT_TRUE(v.form.EditPictureAsScannedPage(picture, true));
  SetModalResponder({});
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(v.form.modifieddocument);
  const dib& di = v.form.bilder[static_cast<uint32_t>(v.form.texte[static_cast<uint32_t>(picture)].bildnr)].di;
  ASSERT_EQ(DibWidth(di), 2);
  EXPECT_NE(getpixel(di, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(getpixel(di, 0, 0), 0x0000FFu);  // the first row: red, green
  v.SaveChecked("edited.pdf");
}

TEST(ScannedEditorHandOver, CancelLeavesThePicture) {
  testsupport::PageViewWindow v;
  ASSERT_TRUE(v.OpenChecked(PicturePage(), "scan.pdf"));
  SetModalResponder([](const ModalRequest&) { return int(QDialog::Rejected); });
  int32_t picture = -1;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i)
    if (v.form.texte[i].objtyp == kObjPicture) picture = static_cast<int32_t>(i);
  ASSERT_GE(picture, 0);
  v.form.popupobjnr = picture;
  v.form.EditPicInScannedEditor();
  SetModalResponder({});
  EXPECT_FALSE(v.form.modifieddocument);
}

// A grey page with a black bar drawn as a path and a white rectangle.
std::string DifferencePage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "0 g 100 600 200 20 re f\n"));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
  return d.Build();
}

TEST(ScannedDifferenceView, ModesShowInTheViewer) {
  testsupport::PageViewWindow v;
  ASSERT_TRUE(v.OpenChecked(DifferencePage(), "diff.pdf"));
  const bool pictures = v.form.ViewShowpictures1->isChecked();
  const bool invisible = v.form.ShowInvisibleTextCheck->isChecked();
  for (const char* mode : {"RadioButton1", "RadioButton2"}) {
    SCOPED_TRACE(mode);
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* d = r.kind == ModalRequest::Dialog ? dynamic_cast<TDifferenceModeForm*>(r.dialog) : nullptr;
      if (!d) return QDialog::Rejected;
      d->findChild<QRadioButton*>(QString::fromLatin1(mode))->setChecked(true);
      d->DisplaceXEd->setValue(5);
      d->DisplaceYEd->setValue(5);
      return QDialog::Accepted;
    });
    v.form.Act(QStringLiteral("ShowDifferenceBtn"))->trigger();
    SetModalResponder({});
    TViewPicForm* viewer = v.form.ViewPicForm;
    ASSERT_TRUE(viewer->isVisible());
    const dib& di = viewer->di;
    ASSERT_NE(di.poi, nullptr);
    // The bar sits at the same place in both layers: mode 1 is white over it; mode 0 shows the
    // bar black, shifted 5 right and 5 up, with the picture's bar at half strength beside it.
    const double s = 96.0 / 72.0 * v.form.zoomed->value() / 100.0;
    const int x = static_cast<int>(150 * s), y = DibHeight(di) - static_cast<int>(610 * s);
    if (std::string(mode) == "RadioButton1") {
      EXPECT_EQ(getpixel(di, x, y), 0xFFFFFFu);
    } else {
      EXPECT_EQ(getpixel(di, x + 5, y - 5), 0u);
      // Along the bar's top edge the shifted text is still white over the black picture.
      EXPECT_EQ(getpixel(di, x, DibHeight(di) - static_cast<int>(620 * s) + 2), 0x808080u);
    }
    EXPECT_EQ(getpixel(di, 5, DibHeight(di) - 5), 0xFFFFFFu);
    viewer->close();
  }
  EXPECT_EQ(v.form.ViewShowpictures1->isChecked(), pictures);
  EXPECT_EQ(v.form.ShowInvisibleTextCheck->isChecked(), invisible);
  // Cancel: nothing shown.
  SetModalResponder([](const ModalRequest&) { return int(QDialog::Rejected); });
  v.form.Act(QStringLiteral("ShowDifferenceBtn"))->trigger();
  SetModalResponder({});
  EXPECT_FALSE(v.form.ViewPicForm->isVisible());
}

}  // namespace
