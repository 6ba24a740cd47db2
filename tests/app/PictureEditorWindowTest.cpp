// The bitmap editor window offscreen, driven through the modal hook: the hand-over and the two
// ways out, the command states, files, clipboard round trips with and without a mask, the tool
// options, zoom and the colour panel, hints, cursors and placement, the page's double click.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QProgressBar>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <functional>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "PageViewTestSupport.h"
#include "app/MainForm.h"
#include "bitmapeditor/RgbHsl.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "bitmapeditor/window/ImageDialogs.h"
#include "images/BitmapUtilities.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

dib EditorRgb(int w, int h) {
  dib d;
  newdib(d, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, static_cast<uint32_t>((x * 40) | (y * 30) << 8 | 0x400000));
  return d;
}

bool SamePixels(const dib& a, const dib& b) {
  if (!a.poi || !b.poi || DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b) || DibBitCount(a) != DibBitCount(b))
    return false;
  return std::memcmp(a.poi, b.poi, static_cast<size_t>(a.bytew) * static_cast<size_t>(DibHeight(a))) == 0;
}

// Answers the editor's own showing with a script, message boxes with `answer`, file dialogs
// with `file`, and records the messages.
struct EditorResponder {
  std::function<int(TDIBMainForm&)> whileShown;
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  QString file;
  int fileFilter = -1;
  std::vector<ModalRequest> messages;
  int dialogs = 0;
  EditorResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) {
        messages.push_back(r);
        return (r.buttons & answer) ? answer : QMessageBox::Ok;
      }
      if (r.kind != ModalRequest::Dialog) return 0;
      ++dialogs;
      if (auto* editor = dynamic_cast<TDIBMainForm*>(r.dialog)) return whileShown ? whileShown(*editor) : QDialog::Rejected;
      if (auto* fd = qobject_cast<QFileDialog*>(r.dialog)) {
        if (file.isEmpty()) return QDialog::Rejected;
        if (fileFilter >= 0) fd->selectNameFilter(fd->nameFilters().value(fileFilter));
        fd->selectFile(file);
        return QDialog::Accepted;
      }
      return QDialog::Accepted;
    });
  }
  ~EditorResponder() { SetModalResponder({}); }
};

QAction* Act(TDIBMainForm& w, const char* name) {
  QAction* a = w.Action(QString::fromLatin1(name));
  EXPECT_TRUE(a) << name;
  return a;
}

}  // namespace

// Use changes, don't use changes (OK and Cancel), the title bar's close and a showing that ends
// without any exit: only "use changes" gives the picture back, whatever the last use chose.
TEST(PictureEditorWindow, HandOverGivesThePictureBackOnlyOnUseChanges) {
  TDIBMainForm editor;
  EditorResponder r;
  struct Case {
    const char* what;
    std::function<void(TDIBMainForm&)> leave;
    QMessageBox::StandardButton answer;
    bool used;
  };
  const Case cases[] = {
      {"use changes", [](TDIBMainForm& w) { Act(w, "FileExitItem")->trigger(); }, QMessageBox::Ok, true},
      {"don't use, OK", [](TDIBMainForm& w) { Act(w, "BacktoVellumorusechanges1")->trigger(); }, QMessageBox::Ok, false},
      {"title bar close", [](TDIBMainForm& w) { w.reject(); }, QMessageBox::Ok, false},
      {"no exit at all", [](TDIBMainForm&) {}, QMessageBox::Ok, false},
  };
  for (const Case& c : cases) {
    editor.overtake = true;  // what a previous use may have left
    editor.MDIChild1->cansave = true;
    editor.MDIChild1->SaveFilename = u"/tmp/opened-last-time.bmp";
    r.answer = c.answer;
    r.whileShown = [&](TDIBMainForm& w) {
      EXPECT_FALSE(w.overtake) << c.what << ": undecided at the showing";
      EXPECT_FALSE(w.MDIChild1->cansave) << c.what << ": no save target";
      // Delete the whole picture to the background colour (white).
      Act(w, "Lschen1")->trigger();
      c.leave(w);
      return QDialog::Accepted;
    };
    dib back = HandPictureToEditor(editor, EditorRgb(6, 4));
    EXPECT_EQ(back.poi != nullptr, c.used) << c.what;
    if (back.poi) {
      EXPECT_EQ(getpixel(back, 3, 2), 0xFFFFFFu) << c.what;
    }
    // The frame is ready for the next picture.
    TMDIChild& f = *editor.MDIChild1;
    EXPECT_EQ(DibWidth(f.di), 320) << c.what;
    EXPECT_EQ(f.CanUndo, 0) << c.what;
    EXPECT_FALSE(f.changed) << c.what;
    EXPECT_FALSE(f.selaktiv) << c.what;
  }
  // Cancel in the don't-use question keeps the window and the choice as they were.
  r.answer = QMessageBox::Cancel;
  r.whileShown = [&](TDIBMainForm& w) {
    Act(w, "BacktoVellumorusechanges1")->trigger();
    EXPECT_FALSE(w.overtake);
    EXPECT_EQ(w.result(), 0);
    Act(w, "FileExitItem")->trigger();
    return QDialog::Accepted;
  };
  EXPECT_TRUE(HandPictureToEditor(editor, EditorRgb(3, 3)).poi);
}

// Deeper true-colour pictures are edited as 24 bits; taking a picture empties the undo store,
// the foreground becomes index 0 and the background the last colour.
TEST(PictureEditorWindow, NewWindowStatesByDepth) {
  TDIBMainForm editor;
  EditorResponder r;
  struct Case {
    int bits;
    int edited;
    uint32_t background;
  } cases[] = {{1, 1, 1}, {4, 4, 15}, {8, 8, 255}, {16, 24, 0xFFFFFF}, {24, 24, 0xFFFFFF}, {32, 24, 0xFFFFFF}};
  for (const Case& c : cases) {
    dib d;
    newdib(d, 7, 5, c.bits);
    ASSERT_TRUE(editor.NewWindow(std::move(d), u"NONAME", false));
    TMDIChild& f = *editor.MDIChild1;
    EXPECT_EQ(DibBitCount(f.di), c.edited) << c.bits;
    EXPECT_EQ(f.col1, 0u) << c.bits;
    EXPECT_EQ(f.col2, c.background) << c.bits;
    EXPECT_EQ(f.CanUndo, 0);
    // Selection none and 1:1 only when there is something to undo.
    EXPECT_FALSE(Act(editor, "Nichtauswhlen1")->isEnabled());
    EXPECT_FALSE(Act(editor, "Nichtvergrert111")->isEnabled());
    Act(editor, "Allesauswhlen1")->trigger();
    EXPECT_TRUE(f.selaktiv);
    EXPECT_TRUE(Act(editor, "Nichtauswhlen1")->isEnabled());
    Act(editor, "N411")->trigger();
    EXPECT_TRUE(Act(editor, "Nichtvergrert111")->isEnabled());
    EXPECT_EQ(editor.ZoomBox->currentIndex(), 12);
    Act(editor, "Nichtvergrert111")->trigger();
  }
  EXPECT_TRUE(r.messages.empty());
}

TEST(PictureEditorWindow, PasteItemsFollowTheClipboard) {
  TDIBMainForm editor;
  EditorResponder r;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  QApplication::processEvents();
  EXPECT_FALSE(editor.findChild<QMenu*>(QStringLiteral("PasteItem"))->isEnabled());
  EXPECT_FALSE(Act(editor, "PasteSpeedBtn")->isEnabled());
  EXPECT_FALSE(Act(editor, "Zwischenablagelschen1")->isEnabled());
  // Another program's picture enables them through the clipboard's change.
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  clipboard->setImage(image);
  QApplication::processEvents();
  EXPECT_TRUE(editor.findChild<QMenu*>(QStringLiteral("PasteItem"))->isEnabled());
  EXPECT_TRUE(Act(editor, "Zwischenablagelschen1")->isEnabled());
  // ... and "As new picture" takes it as 24 bits, without a save target.
  editor.MDIChild1->cansave = true;
  editor.MDIChild1->SaveFilename = u"/tmp/old.bmp";
  Act(editor, "AlsBild1")->trigger();
  EXPECT_EQ(DibWidth(editor.MDIChild1->di), 4);
  EXPECT_EQ(DibBitCount(editor.MDIChild1->di), 24);
  EXPECT_EQ(getpixel(editor.MDIChild1->di, 1, 1), 0x0000FFu);
  EXPECT_FALSE(editor.MDIChild1->cansave);
  EXPECT_TRUE(editor.MDIChild1->SaveFilename.empty());
  Act(editor, "Zwischenablagelschen1")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(Act(editor, "PasteSpeedBtn")->isEnabled());
}

// Copy with a free-hand selection and paste it back: the floating picture carries exactly the
// selected pixels; a copy without selection floats without a mask; a picture of another depth
// takes the frame's.
TEST(PictureEditorWindow, ClipboardRoundTripsWithAndWithoutMask) {
  TDIBMainForm editor;
  EditorResponder r;
  ASSERT_TRUE(editor.NewWindow(EditorRgb(10, 8), u"a", false));
  TMDIChild& f = *editor.MDIChild1;
  f.setcol2(0x00FF00);
  for (auto [x, y] : {std::pair{3, 2}, {4, 2}, {4, 3}, {5, 4}}) setpixel(f.seldib, x, y, 1);
  f.selaktiv = true;
  f.selrect = {3, 2, 5, 4};
  ASSERT_TRUE(editor.CopyItemClick());
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(QString::fromLatin1(kEditorDibMime)));
  ASSERT_TRUE(data->hasFormat(QString::fromLatin1(kEditorSelectionMime)));
  EXPECT_GT(data->data(QString::fromLatin1(kEditorSelectionMime)).size(), 1);
  EXPECT_TRUE(data->hasImage()) << "other programs get an image";
  Act(editor, "AlsAuswahl1")->trigger();
  ASSERT_TRUE(f.DragingNotFinished || f.inPaint);
  ASSERT_TRUE(f.dragSel);
  ASSERT_EQ(DibWidth(f.dragdi1), 3);
  EXPECT_EQ(getpixel(f.dragdi2, 0, 0), 1u);
  EXPECT_EQ(getpixel(f.dragdi2, 2, 0), 0u);
  EXPECT_EQ(getpixel(f.dragdi1, 0, 0), getpixel(f.di, 3, 2));
  EXPECT_EQ(getpixel(f.dragdi1, 2, 0), 0x00FF00u) << "unselected pixels are the background colour";

  // Without a selection: the whole picture and the byte 7.
  ASSERT_TRUE(editor.NewWindow(EditorRgb(5, 5), u"b", false));
  ASSERT_TRUE(editor.CopyItemClick());
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(kEditorSelectionMime)), QByteArray("\x07", 1));
  Act(editor, "AlstransparenteAuswahl1")->trigger();
  EXPECT_FALSE(f.dragSel);
  EXPECT_TRUE(f.dragtrans);
  EXPECT_EQ(DibWidth(f.dragdi1), 5);

  // Into an 8-bit picture: nearest palette entries.
  dib grey;
  newdib(grey, 6, 6, 8);
  ASSERT_TRUE(editor.NewWindow(std::move(grey), u"c", false));
  Act(editor, "AlsAuswahl1")->trigger();
  EXPECT_EQ(DibBitCount(f.dragdi1), 8);
  EXPECT_TRUE(r.messages.empty());
}

// Cut takes an undo point and clears to the background; Delete with a floating picture drops it
// and leaves the picture as it was under it.
TEST(PictureEditorWindow, CutAndDeleteThenUndo) {
  TDIBMainForm editor;
  EditorResponder r;
  const dib original = EditorRgb(6, 6);
  ASSERT_TRUE(editor.NewWindow(MakeDIBCopy(original), u"a", false));
  TMDIChild& f = *editor.MDIChild1;
  Act(editor, "CutItem")->trigger();
  EXPECT_EQ(getpixel(f.di, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(f.CanUndo, 1);
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(kEditorDibMime)));
  f.LoadFromUndo();
  EXPECT_TRUE(SamePixels(f.di, original));
  Act(editor, "AlsAuswahl1")->trigger();
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);  // puts the floating picture down
  f.PaintBox1MouseUp(TMouseButton::left, {}, 1, 1);
  if (f.DragingNotFinished) {
    Act(editor, "Lschen1")->trigger();
    EXPECT_FALSE(f.DragingNotFinished);
    EXPECT_TRUE(SamePixels(f.di, original)) << "the floating picture is gone";
  }
}

// New and Open clear what the last picture left: the save target, the floating selection and the
// undo store; "Save" after New asks for a name; a failed save keeps the changed mark.
TEST(PictureEditorWindow, FilesNewOpenSaveAndSaveAs) {
  testsupport::TempDir dir;
  TDIBMainForm editor;
  EditorResponder r;
  TMDIChild& f = *editor.MDIChild1;
  editor.BeginShowing();
  // Save as BMP by filter entry, without an extension.
  ASSERT_TRUE(editor.NewWindow(EditorRgb(9, 7), u"x", false));
  r.file = QString::fromStdString((dir / "first").string());
  r.fileFilter = 0;
  Act(editor, "FileSaveAsItem")->trigger();
  const std::filesystem::path bmp = dir / "first.bmp";
  ASSERT_TRUE(std::filesystem::exists(bmp));
  EXPECT_TRUE(f.cansave);
  EXPECT_EQ(f.SaveFormat, 3);
  EXPECT_EQ(f.WinName, u"first.bmp");
  // Open it with a floating selection pending: the floating picture and the undo store go.
  Act(editor, "Allesauswhlen1")->trigger();
  f.DragingNotFinished = false;
  ASSERT_EQ(f.CanUndo, 1);
  ASSERT_TRUE(editor.OpenPictureFile(QString::fromStdString(bmp.string())));
  EXPECT_EQ(f.CanUndo, 0);
  EXPECT_FALSE(f.selaktiv);
  EXPECT_TRUE(SamePixels(f.di, EditorRgb(9, 7)));
  EXPECT_TRUE(f.cansave);
  // New: white, and no save target.
  r.answer = QMessageBox::No;
  Act(editor, "FileNewItem")->trigger();
  EXPECT_EQ(DibWidth(f.di), 320);
  EXPECT_EQ(getpixel(f.di, 10, 10), 0xFFFFFFu);
  EXPECT_FALSE(f.cansave);
  Act(editor, "Lschen1")->trigger();
  r.file.clear();
  Act(editor, "FileSaveItem")->trigger();  // goes to Save as, which is cancelled
  EXPECT_TRUE(f.changed);
  EXPECT_TRUE(SamePixels(OpenDib(bmp, kDibOpenAuto), EditorRgb(9, 7))) << "the opened file is not overwritten";
  // A file that cannot be read: message 27, the picture stays.
  r.messages.clear();
  EXPECT_FALSE(editor.OpenPictureFile(QString::fromStdString((dir / "none.png").string())));
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_TRUE(r.messages[0].text.endsWith(QStringLiteral("none.png")));
  EXPECT_EQ(DibWidth(f.di), 320);
  // A format that is not written: message 5, still changed.
  r.messages.clear();
  r.file = QString::fromStdString((dir / "pic").string());
  r.fileFilter = 2;  // GIF
  Act(editor, "FileSaveAsItem")->trigger();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_TRUE(f.changed);
  EXPECT_FALSE(f.cansave);
  // JPEG: the program's own quality comes back after the editor's save.
  SetJPEGQual(33);
  r.fileFilter = 5;
  Act(editor, "FileSaveAsItem")->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir / "pic.jpg"));
  EXPECT_EQ(GetJPEGQual(), 33);
  EXPECT_FALSE(f.changed);
}

// The options shown by tool, the brush presets with their sliders, and the colour panel.
TEST(PictureEditorWindow, ToolOptionsAndColourPanel) {
  TDIBMainForm editor;
  EditorResponder r;
  auto visible = [&](const char* name) { return !editor.Panel4->findChild<QWidget*>(QString::fromLatin1(name))->isHidden(); };
  struct Case {
    TEditorTool tool;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {TEditorTool::fill, {"TolEdit", "FillStyleBox", "DirectBox", "LoadPattBtn"}, {"ZoomBox", "SizeEdit", "BreitEdit"}},
      {TEditorTool::hand, {"ZoomBox"}, {"TolEdit", "SizeEdit", "TypBox"}},
      {TEditorTool::replace, {"SizeEdit", "BrushTypBox"}, {"TolEdit", "ZoomBox"}},
      {TEditorTool::shape, {"BreitEdit", "TypBox", "StilBox"}, {"SizeEdit", "ZoomBox"}},
  };
  for (const Case& c : cases) {
    editor.ToolButtons[c.tool]->click();
    EXPECT_EQ(editor.ToolDown(), c.tool);
    for (const char* n : c.shown) EXPECT_TRUE(visible(n)) << n;
    for (const char* n : c.hidden) EXPECT_FALSE(visible(n)) << n;
  }
  editor.BrushTypBox->setCurrentIndex(8);
  editor.BrushTypBoxChange(8);  // "Aerosol can"
  EXPECT_EQ(editor.TrackBar2->value(), 0);
  EXPECT_EQ(editor.TrackBar3->value(), 90);
  EXPECT_EQ(editor.TrackBar4->value(), 87);
  editor.TrackBar1->setValue(33);
  EXPECT_EQ(editor.Options().SizeEdit, 33);

  dib pal;
  newdib(pal, 4, 4, 8);
  ASSERT_TRUE(editor.NewWindow(std::move(pal), u"p", false));
  EXPECT_EQ(editor.PalPaintBox->height(), 1541);
  editor.PalPaintBoxMouseDown(Qt::RightButton, 5 + 12 + 2, 5 + 2);  // cell 1 of row 0
  EXPECT_EQ(editor.MDIChild1->col2, 1u);
  editor.PalPaintBoxMouseDown(Qt::LeftButton, 5 + 2, 5 + 12 + 2);  // cell 2
  EXPECT_EQ(editor.MDIChild1->col1, 2u);
  ASSERT_TRUE(editor.NewWindow(EditorRgb(4, 4), u"q", false));
  EXPECT_EQ(editor.PalPaintBox->height(), 96);
  // x = 2 is lightness 0, x = 48 lightness 249 of the row's hue.
  for (auto [x, lightness] : {std::pair{2, 0}, {48, 249}}) {
    uint32_t colour = 0;
    ASSERT_TRUE(TDIBMainForm::FieldColour(x, 40, colour));
    int32_t red = 0, green = 0, blue = 0;
    HslToRgb(40 * 255 / 95, 255, lightness, red, green, blue);
    EXPECT_EQ(colour, static_cast<uint32_t>(red | green << 8 | blue << 16)) << x;
  }
  uint32_t colour = 0;
  EXPECT_FALSE(TDIBMainForm::FieldColour(49, 40, colour));
  editor.PalPaintBoxMouseMove(48, 0);
  EXPECT_TRUE(editor.AColTimer1->isActive());
  EXPECT_EQ(editor.IndexLabel->text(), QStringLiteral("I --"));
  editor.AColTimer1Timer();
  EXPECT_EQ(editor.RedLabel->text(), QStringLiteral("R --"));
  EXPECT_FALSE(editor.AColTimer1->isActive());
}

// The picture list's "Edit picture...": the document is marked modified only when the user took
// the picture over; a picture the painter inverts is edited as shown and comes back with the
// inversion in its pixels.
TEST(PictureEditorWindow, PictureListHandsOverAndTakesBack) {
  testsupport::TempDir dir;
  std::string grey;
  for (int i = 0; i < 16 * 8; ++i) grey += static_cast<char>(i * 2);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 160 0 0 80 0 0 cm /Im0 Do Q"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                        "/Filter /FlateDecode",
                        minipdf::Deflate(grey)));
  const std::filesystem::path file = dir / "grey.pdf";
  testsupport::WriteBytes(file, d.Build());
  EditorResponder r;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.bilder.Count(), 1u);
  form.DecodePictureOnDemand(0);
  ASSERT_TRUE(form.bilder[0].di.poi);
  const dib before = MakeDIBCopy(form.bilder[0].di);

  // Don't use: nothing changes, the document stays unmodified.
  r.whileShown = [](TDIBMainForm& w) {
    Act(w, "Lschen1")->trigger();
    Act(w, "BacktoVellumorusechanges1")->trigger();
    return QDialog::Accepted;
  };
  form.EditListPicture(0);
  EXPECT_FALSE(form.modifieddocument);
  EXPECT_FALSE(form.bilder[0].changed);
  EXPECT_TRUE(SamePixels(form.bilder[0].di, before));

  // Use changes on a picture the painter inverts: the editor sees it inverted.
  form.bilder[0].invertccitt = true;
  uint32_t shown = 0;
  r.whileShown = [&](TDIBMainForm& w) {
    const dib& e = w.MDIChild1->di;
    shown = e.pal.rgb0[getpixel(e, 3, 0)].peRed;
    Act(w, "FileExitItem")->trigger();
    return QDialog::Accepted;
  };
  form.EditListPicture(0);
  const uint32_t stored = before.pal.rgb0[getpixel(before, 3, 0)].peRed;
  EXPECT_EQ(shown, 255 - stored);
  EXPECT_TRUE(form.modifieddocument);
  EXPECT_TRUE(form.bilder[0].changed);
  EXPECT_FALSE(form.bilder[0].invertccitt) << "the inversion is in the pixels now";
  const dib& after = form.bilder[0].di;
  EXPECT_EQ(after.pal.rgb0[getpixel(after, 3, 0)].peRed, 255 - stored);
}

// Escape during long work asks it to stop and leaves the editor open; input meanwhile waits.
TEST(PictureEditorWindow, EscapeStopsLongWorkNotTheWindow) {
  TDIBMainForm editor;
  EditorResponder r;
  editor.show();
  EXPECT_TRUE(editor.Progress(0));
  QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_FALSE(editor.Progress(40)) << "the key reached the work";
  EXPECT_EQ(editor.ShowProzent->value(), 40);
  EXPECT_TRUE(editor.isVisible()) << "Escape did not close the editor";
  EXPECT_TRUE(editor.Progress(0)) << "the next work starts afresh";
}

// The window's own surface, its hints, the hidden Toolbars command and the tool cursors.
TEST(PictureEditorWindow, StatusHintsToolbarsAndCursors) {
  TDIBMainForm editor;
  EditorResponder r;
  editor.resize(900, 700);
  editor.show();
  QApplication::processEvents();
  // A hovered item's hint goes to panel 0; the button's tooltip is its hint.
  QAction* mirror = Act(editor, "Horizontalspiegeln1");
  mirror->setStatusTip(QStringLiteral("Mirrors the picture at a horizontal straight line"));
  mirror->showStatusText(editor.MainMenu1);
  EXPECT_EQ(editor.StatusPanel0->text(), QStringLiteral("Mirrors the picture at a horizontal straight line"));
  QToolButton* button = nullptr;
  for (QToolButton* b : editor.SpeedPanel->findChildren<QToolButton*>())
    if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("CopySpeedBtn")) button = b;
  ASSERT_TRUE(button);
  QStatusTipEvent tip(button->defaultAction()->statusTip());
  QCoreApplication::sendEvent(&editor, &tip);
  EXPECT_EQ(editor.StatusPanel0->text(), QStringLiteral("Copy"));

  // The pointer over the window's bare surface: no picture; over the picture: its readout stays.
  editor.StatusPanel1->setText(QStringLiteral("before"));
  QMouseEvent overPicture(QEvent::MouseMove, editor.MDIChild1->mapTo(&editor, QPointF(5, 5)), QPointF(), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &overPicture);
  EXPECT_EQ(editor.StatusPanel1->text(), QStringLiteral("before"));
  QMouseEvent bare(QEvent::MouseMove, QPointF(editor.Panel4->mapTo(&editor, QPoint(1, 1))), QPointF(), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&editor, &bare);
  EXPECT_EQ(editor.StatusPanel1->text(), QStringLiteral("Picture: none"));

  // Toolbars: hidden in the menu, and its dialog's checks decide which bars show.
  QAction* bars = Act(editor, "Toolbars1");
  EXPECT_FALSE(bars->isVisible());
  std::vector<Qt::CheckState> seen;
  SetModalResponder([&](const ModalRequest& q) -> int {
    auto* d = dynamic_cast<TConfigBars*>(q.dialog);
    if (!d) return 0;
    seen.clear();
    for (int i = 0; i < 3; ++i) seen.push_back(d->CheckList->item(i)->checkState());
    d->CheckList->item(1)->setCheckState(Qt::Unchecked);
    return QDialog::Accepted;
  });
  bars->trigger();
  EXPECT_EQ(seen, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
  EXPECT_TRUE(editor.SpeedPanel->isVisible());
  EXPECT_FALSE(editor.SpeedBar1->isVisible());
  EXPECT_TRUE(editor.RightSidePanel->isVisible());
  bars->trigger();
  EXPECT_EQ(seen, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked})) << "the bars' state shown";

  // Each tool cursor is its own picture; the wand's add and remove forms differ from it.
  std::vector<QImage> pictures;
  for (int32_t n : {1002, 1003, 1005, 1006, 1007, 1008, 1009, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018}) {
    editor.MDIChild1->Host().SetCursor(n);
    const QCursor c = editor.MDIChild1->PaintBox1->cursor();
    ASSERT_EQ(c.shape(), Qt::BitmapCursor) << n;
    const QImage img = c.pixmap().toImage();
    for (const QImage& other : pictures) EXPECT_NE(img, other) << n;
    pictures.push_back(img);
  }
  editor.MDIChild1->Host().SetCursor(1000);
  EXPECT_EQ(editor.MDIChild1->PaintBox1->cursor().shape(), Qt::ArrowCursor);
}

// The window opens where it was left in an earlier run.
TEST(PictureEditorWindow, PlacementKeptBetweenRuns) {
  const QRect where(130, 90, 700, 520);
  {
    TDIBMainForm first;
    first.show();
    first.setGeometry(where);
    QApplication::processEvents();
    first.hide();
  }
  TDIBMainForm second;
  EXPECT_NE(second.geometry().size(), where.size());
  second.BeginShowing();
  EXPECT_EQ(second.geometry().size(), where.size());
}

// A double click on the page with exactly one picture selected hands that picture over.
TEST(PictureEditorWindow, PageDoubleClickOnTheSelectedPicture) {
  testsupport::PageViewWindow w;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        "/XObject << /Im1 6 0 R >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 20 250 Td (Words) Tj ET\nq 100 0 0 50 100 100 cm /Im1 Do Q\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
  ASSERT_TRUE(w.OpenChecked(d.Build(), "one-picture.pdf"));
  EditorResponder r;
  int shown = 0, width = 0;
  r.whileShown = [&](TDIBMainForm& e) {
    ++shown;
    width = DibWidth(e.MDIChild1->di);
    Act(e, "BacktoVellumorusechanges1")->trigger();
    return QDialog::Rejected;
  };
  auto select = [&](bool pictures, bool texts) {
    for (uint32_t i = 0; i < w.form.texte.Count(); ++i) {
      ttext& o = w.form.texte[i];
      o.selected = o.page == 1 && ((pictures && o.objtyp == kObjPicture) || (texts && o.objtyp == kObjText));
    }
  };
  select(true, true);
  w.form.PaintBox1DblClick();
  EXPECT_EQ(shown, 0) << "two objects selected";
  select(true, false);
  w.form.PaintBox1DblClick();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(w.form.texte[static_cast<uint32_t>(w.form.popupobjnr)].objtyp, kObjPicture);
  EXPECT_FALSE(w.form.modifieddocument) << "left without using changes";
}
