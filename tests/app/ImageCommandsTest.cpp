// The picture editor's image commands through their dialogs, answered by a scripted responder:
// command states by depth, the size dialogs' linked edits, previews that never add up and a Cancel
// that gives the picture back byte for byte, the user's filter list and file, and printed
// placement read back from the PDF the print wrote.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "app/Texts.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureGeometry.h"
#include "bitmapeditor/UserFilterFile.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/EditorColourDialogs.h"
#include "bitmapeditor/window/ImageCommandTexts.h"
#include "bitmapeditor/window/ImageCommands.h"
#include "bitmapeditor/window/ImageDialogs.h"
#include "bitmapeditor/window/PicturePrinting.h"
#include "bitmapeditor/window/PreviewDialogs.h"
#include "bitmapeditor/window/UserFilterDialogs.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Answers every dialog with `dialog` (its result is the modal result) and records messages.
struct Script {
  // While this is unset, a dialog is answered as cancelled.
  std::function<int(QDialog*)> dialog;
  std::vector<QString> messages;
  Script() {
    // The responder keeps a pointer to this object, so a Script has to stay where it was made and
    // live as long as dialogs may open. Nested dialogs come through the same function, which is
    // why the tests tell them apart by type.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) return dialog ? dialog(r.dialog) : int(QDialog::Rejected);
      messages.push_back(r.text);
      // Yes wins wherever a message offers it, so questions to the user are answered with consent;
      // the rest get OK.
      return (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
  }
  // Removes the responder before the pointer it holds goes stale.
  ~Script() { SetModalResponder({}); }
};

// At 24 bits the low byte grows with the column and the second with the row, so neighbouring
// pixels differ and a shift shows up: pixel (3, 1) is 120 | 30 << 8 | 0x400000. At lower depths
// the value is a palette index that runs along the diagonals and wraps at the number of colours.
dib Picture(int w, int h, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      setpixel(d, x, y,
               bits == 24 ? static_cast<uint32_t>((x * 40) | (y * 30) << 8 | 0x400000)
                          : static_cast<uint32_t>((x + y) % (1 << bits)));
  return d;
}

// Gathers what a Cancel has to restore: the whole pixel block with its row padding, the colour
// table and the palette record. It takes 1024 bytes of table, 256 entries of 4, at any depth, so
// the picture's header block must have room for that many.
std::vector<uint8_t> Bytes(const dib& d) {
  std::vector<uint8_t> v(d.poi, d.poi + d.bytew * DibHeight(d));
  const auto* table = reinterpret_cast<const uint8_t*>(d.pmi->bmiColors);
  v.insert(v.end(), table, table + 1024);
  const auto* pal = reinterpret_cast<const uint8_t*>(&d.pal);
  v.insert(v.end(), pal, pal + sizeof(LPAL));
  return v;
}

// Loads the picture as a user's file would be, which leaves no undo point. The tests can therefore
// read a CanUndo of 1 as the work of the command they ran.
struct EditorFrame {
  explicit EditorFrame(dib picture) { f.LoadPicture(std::move(picture), u"NONAME"); }
  TPictureFrame f;
};

}  // namespace

TEST(ImageCommands, StatesByDepth) {
  const QStringList names = ImageCommandNames();
  EXPECT_TRUE(names.contains(QStringLiteral("Rotieren1")));
  EXPECT_TRUE(names.contains(QStringLiteral("BenutzerdefinierteFilter1")));
  // Without a picture window the command is off, and a name that is not an image command is off
  // too.
  EXPECT_FALSE(ImageCommandEnabled(QStringLiteral("Rotieren1"), nullptr));
  EXPECT_FALSE(ImageCommandEnabled(QStringLiteral("FileNewItem"), nullptr));
  struct Case {
    int bits;
    // Commands that must be enabled and commands that must be disabled at this depth; names in
    // neither list are not checked.
    std::vector<const char*> on, off;
  } cases[] = {
      {1,
       {"N16Farbent4Bit2", "N256Farbent8Bit2", "N16MillionenFarbent24Bit1", "Farbenumkehren1", "Rotieren1"},
       {"N2Farbent1Bit1", "Paletteladen1", "Palettespeichern1", "Paletteeditieren1", "PaletteladenBildanpassen1",
        "Graustufen1", "Soften1"}},
      {4,
       {"N2Farbent1Bit1", "N256Farbent8Bit2", "N16MillionenFarbent24Bit1", "Paletteeditieren1", "Graustufen1"},
       {"N16Farbent4Bit1", "N256Farbent8Bit1", "XFarben4Bit8Bit1", "N16Farbent4Bit2", "Soften1", "Perspektive1"}},
      {8,
       {"N2Farbent1Bit1", "N16Farbent4Bit1", "XFarben4Bit8Bit1", "Paletteladen1"},
       {"N256Farbent8Bit1", "N256Farbent8Bit2"}},
      {24,
       {"N256Farbent8Bit1", "Soften1", "Perspektive1", "BenutzerdefinierteFilter1", "Hinzufgen1"},
       {"N16MillionenFarbent24Bit1", "Paletteeditieren1", "Schattenhinzufgen1", "Druckknopferstellen1", "Rckgngig1",
        "VomUntergrundlsen1", "MitUntergrundverschmelzen1"}},
  };
  for (const Case& c : cases) {
    EditorFrame e(Picture(4, 4, c.bits));
    for (const char* n : c.on) EXPECT_TRUE(ImageCommandEnabled(QString::fromLatin1(n), &e.f)) << c.bits << " " << n;
    for (const char* n : c.off) EXPECT_FALSE(ImageCommandEnabled(QString::fromLatin1(n), &e.f)) << c.bits << " " << n;
  }
  // A selection offers the effects and Float; a floating one Defloat instead.
  EditorFrame e(Picture(6, 6));
  // This frame holds a true-colour picture, in which the 24-bit case above found these same
  // commands disabled, so the selection alone makes the difference.
  e.f.SelectAll();
  EXPECT_TRUE(ImageCommandEnabled(QStringLiteral("Schattenhinzufgen1"), &e.f));
  EXPECT_TRUE(ImageCommandEnabled(QStringLiteral("VomUntergrundlsen1"), &e.f));
  EXPECT_TRUE(ImageCommandEnabled(QStringLiteral("Rckgngig1"), &e.f));
  // Floating has to succeed before the next checks mean anything, hence ASSERT.
  ASSERT_TRUE(RunImageCommand(QStringLiteral("VomUntergrundlsen1"), e.f, nullptr));
  EXPECT_FALSE(ImageCommandEnabled(QStringLiteral("Schattenhinzufgen1"), &e.f));
  EXPECT_TRUE(ImageCommandEnabled(QStringLiteral("MitUntergrundverschmelzen1"), &e.f));
  // An unknown name is reported as not run, so a caller can offer it elsewhere.
  EXPECT_FALSE(RunImageCommand(QStringLiteral("FileNewItem"), e.f, nullptr));
}

// "Change size" with the aspect ratio kept: a typed width sets the height once, truncated.
TEST(ImageCommands, ResizeKeepsTheAspectRatio) {
  Script s;
  EditorFrame e(Picture(100, 40));
  s.dialog = [](QDialog* d) {
    // The responder hands over a plain QDialog. If another dialog should open, the cast gives null
    // and the test cancels it instead of using a wrong type.
    auto* form = dynamic_cast<TResizeForm*>(d);
    EXPECT_TRUE(form);
    if (!form) return int(QDialog::Rejected);
    EXPECT_EQ(form->BreitEdit->Value(), 100);
    EXPECT_EQ(form->HochEdit->Value(), 40);
    // 33 x 40 / 100 = 13.2, cut to 13. Were the height to answer in turn, 13 x 100 / 40 = 32.5
    // would overwrite the typed 33.
    form->BreitEdit->SetValue(33);
    EXPECT_EQ(form->HochEdit->Value(), 13);
    EXPECT_EQ(form->BreitEdit->Value(), 33) << "the height's change does not write the width back";
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(RunImageCommand(QStringLiteral("Grendern1"), e.f, nullptr));
  EXPECT_EQ(DibWidth(e.f.di), 33);
  EXPECT_EQ(DibHeight(e.f.di), 13);
  EXPECT_EQ(e.f.CanUndo, 1);
}

TEST(ImageCommands, SymmetricBorders) {
  Script s;
  EditorFrame e(Picture(10, 8));
  // The second colour fills the new border, so an unusual value tells border pixels from picture
  // pixels.
  e.f.setcol2(0x123456);
  s.dialog = [](QDialog* d) {
    auto* form = dynamic_cast<TAddBForm*>(d);
    if (!form) return int(QDialog::Rejected);
    form->TopEdit->SetValue(2);
    EXPECT_EQ(form->LeftEdit->Value(), 0) << "without Symmetrically each edit is its own";
    form->SymCheck->setChecked(true);
    EXPECT_EQ(form->LeftEdit->Value(), 0) << "checking the box alone copies nothing";
    // An edit made while the box is checked goes to all four sides and replaces the 2 typed at the
    // top before. The picture grows by 3 on each side, from 10 x 8 to 16 x 14.
    form->RightEdit->SetValue(3);
    EXPECT_EQ(form->TopEdit->Value(), 3);
    EXPECT_EQ(form->BottomEdit->Value(), 3);
    EXPECT_EQ(form->LeftEdit->Value(), 3);
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("Randhinzufgen1"), e.f, nullptr);
  EXPECT_EQ(DibWidth(e.f.di), 16);
  EXPECT_EQ(DibHeight(e.f.di), 14);
  EXPECT_EQ(getpixel(e.f.di, 0, 0), 0x123456u);

  // All four 0: nothing changes, no undo point.
  EditorFrame none(Picture(10, 8));
  // Accepts the dialog as it opens, with its borders at 0.
  s.dialog = [](QDialog*) { return int(QDialog::Accepted); };
  RunImageCommand(QStringLiteral("Randhinzufgen1"), none.f, nullptr);
  EXPECT_EQ(none.f.CanUndo, 0);
  EXPECT_EQ(DibWidth(none.f.di), 10);
}

// A small picture gets at least 320 x 200 proposed, placed in the middle.
TEST(ImageCommands, CanvasCentresThePicture) {
  Script s;
  EditorFrame e(Picture(101, 50));
  // Read before the command runs, because afterwards the frame holds the enlarged picture.
  const uint32_t corner = getpixel(e.f.di, 0, 0);
  s.dialog = [](QDialog* d) {
    auto* form = dynamic_cast<TCanvasSForm*>(d);
    if (!form) return int(QDialog::Rejected);
    // The picture is smaller than 320 x 200 both ways, so the minimum is proposed. The offsets
    // follow from it: (320 - 101) / 2 = 109.5 and (200 - 50) / 2 = 75.
    EXPECT_EQ(form->BreitEdit->Value(), 320);
    EXPECT_EQ(form->HochEdit->Value(), 200);
    EXPECT_EQ(form->OldBreitLabel->text(), QStringLiteral("101"));
    EXPECT_EQ(form->LeftEdit->Value(), 110) << "109.5 to the even neighbour";
    EXPECT_EQ(form->TopEdit->Value(), 75);
    // A new width moves the picture again: (400 - 101) / 2 = 149.5, which becomes 150, where
    // cutting off would give 149.
    form->BreitEdit->SetValue(400);
    EXPECT_EQ(form->LeftEdit->Value(), 150) << "149.5 to the even neighbour";
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("Rahmenvergrern1"), e.f, nullptr);
  ASSERT_EQ(DibWidth(e.f.di), 400);
  EXPECT_EQ(DibHeight(e.f.di), 200);
  // The corner must sit exactly at the offset, and the pixel one to its left must already be
  // background; together they catch a shift by one.
  EXPECT_EQ(getpixel(e.f.di, 150, 75), corner);
  EXPECT_EQ(getpixel(e.f.di, 149, 75), e.f.col2);
}

// Previews start from the copy each time; Reset only moves the controls; Cancel gives back the
// picture byte for byte, palette included; OK leaves one undo point.
TEST(ImageCommands, PreviewTwiceResetAndCancel) {
  // Run with true colour and with a palette, since a change to an 8-bit picture may lie in its
  // colour table as well as in its pixels.
  for (int bits : {24, 8}) {
    Script s;
    EditorFrame e(Picture(9, 5, bits));
    const std::vector<uint8_t> original = Bytes(e.f.di);
    s.dialog = [&](QDialog* d) {
      auto* form = dynamic_cast<THKForm*>(d);
      if (!form) return int(QDialog::Rejected);
      // The neutral positions are 0 and 100, as the Reset below shows, so both values ask for a
      // real change.
      form->TrackBar1->setValue(40);
      form->TrackBar2->setValue(150);
      form->VschauBitBtn4->click();
      const std::vector<uint8_t> once = Bytes(e.f.di);
      // Without a visible change the comparison after the second preview would pass for nothing.
      EXPECT_NE(once, original);
      form->VschauBitBtn4->click();
      EXPECT_EQ(Bytes(e.f.di), once) << "a second preview does not add to the first";
      form->BacksetBitBtnXP3->click();
      EXPECT_EQ(form->TrackBar1->value(), 0);
      EXPECT_EQ(form->TrackBar2->value(), 100);
      EXPECT_EQ(form->TrackBar3->value(), 0);
      EXPECT_EQ(Bytes(e.f.di), once) << "Reset leaves the last preview";
      return int(QDialog::Rejected);
    };
    RunImageCommand(QStringLiteral("HelligkeitundKontrast1"), e.f, nullptr);
    EXPECT_EQ(Bytes(e.f.di), original) << bits;
    EXPECT_EQ(e.f.CanUndo, 0);

    // Escape during a preview or OK: the picture stays as it was, no undo point remains.
    s.dialog = [&](QDialog* d) {
      auto* form = dynamic_cast<THKForm*>(d);
      if (!form) return int(QDialog::Rejected);
      form->TrackBar1->setValue(40);
      // Makes the running command stop at once, as Escape would. It stays set for the OK click
      // too, so both ways of applying the effect are broken off.
      e.f.Host().stopAtPercent = 0;
      form->VschauBitBtn4->click();
      EXPECT_EQ(Bytes(e.f.di), original);
      form->OkBitBtn1->click();
      EXPECT_EQ(Bytes(e.f.di), original);
      EXPECT_EQ(e.f.CanUndo, 0);
      // A percentage that is never reached, so the commands that follow run to their end again.
      e.f.Host().stopAtPercent = 1000;
      // Passes on what the OK click left in the dialog, since the responder's return value is what
      // counts as the modal result.
      return form->result();
    };
    RunImageCommand(QStringLiteral("HelligkeitundKontrast1"), e.f, nullptr);
    EXPECT_EQ(Bytes(e.f.di), original);

    s.dialog = [&](QDialog* d) {
      auto* form = dynamic_cast<THKForm*>(d);
      if (!form) return int(QDialog::Rejected);
      // The preview before OK is deliberate: the undo point must hold the picture from before the
      // dialog, not the previewed one. LoadFromUndo then has to give back the original bytes.
      form->TrackBar1->setValue(40);
      form->VschauBitBtn4->click();
      form->OkBitBtn1->click();
      return form->result();
    };
    RunImageCommand(QStringLiteral("HelligkeitundKontrast1"), e.f, nullptr);
    EXPECT_EQ(e.f.CanUndo, 1);
    const std::vector<uint8_t> applied = Bytes(e.f.di);
    EXPECT_NE(applied, original);
    e.f.LoadFromUndo();
    EXPECT_EQ(Bytes(e.f.di), original);
  }
}

TEST(ImageCommands, PerspectivePreviewAndSketch) {
  Script s;
  EditorFrame e(Picture(20, 20));
  const std::vector<uint8_t> original = Bytes(e.f.di);
  // The checks inside the responder do not run if no dialog opens, so this flag makes sure that
  // they did.
  bool shown = false;
  s.dialog = [&](QDialog* d) {
    auto* form = dynamic_cast<TPerspForm*>(d);
    if (!form) return int(QDialog::Rejected);
    shown = true;
    // Typing in the edit has to move the slider along, the negative sign included.
    form->StarkEd2->SetValue(-30);
    EXPECT_EQ(form->StarkED1->value(), -30);
    form->VschauBitBtn4->click();
    // The preview must first change the picture; otherwise the strength 0 preview below could not
    // show that drawing starts again from the copy.
    EXPECT_NE(Bytes(e.f.di), original);
    form->BacksetBitBtnXP3->click();
    EXPECT_EQ(form->StarkEd2->Value(), 0);
    form->VschauBitBtn4->click();
    EXPECT_EQ(Bytes(e.f.di), original) << "strength 0 redraws the picture unchanged";
    return int(QDialog::Rejected);
  };
  RunImageCommand(QStringLiteral("Perspektive1"), e.f, nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(Bytes(e.f.di), original);

  // Coordinates run from 0 to 56 in a box of 57. Strength 100 sideways shrinks the right edge to
  // its middle, 56 / 2 = 28. Strength -50 the other way halves the edge at y 0, which leaves 14 to
  // 42. Without perspective, 50 slants the shape: one edge moves 14 right and the other 14 left,
  // so corners may lie outside the box, at 71 and -14.
  struct Case {
    int s;
    bool persp, horz;
    QVector<QPoint> expect;
  } cases[] = {
      {0, true, true, {{56, 0}, {0, 0}, {0, 56}, {56, 56}}},
      {100, true, true, {{56, 28}, {0, 0}, {0, 56}, {56, 28}}},
      {-50, true, false, {{14, 0}, {0, 56}, {56, 56}, {42, 0}}},
      {50, false, true, {{14, 0}, {71, 0}, {43, 56}, {-14, 56}}},
  };
  for (const Case& c : cases) EXPECT_EQ(PerspectiveSketch(57, 57, c.s, c.persp, c.horz), c.expect) << c.s;
}

// Without a file the list is empty and even Cancel leaves a file of 8 bytes; a new filter whose
// top-right edit holds 1 copies the pixel two columns right and two rows up.
TEST(ImageCommands, UserFiltersFileAndGrid) {
  testsupport::TempDir dir;
  Script s;
  const QString file = QString::fromStdString((dir / "UserFilt.dat").string());
  {
    TUserFilterForm form;
    // Neither file exists yet, so there is nothing to list, and a file found later can only come
    // from SaveName.
    form.FileName = QString::fromStdString((dir / "none.dat").string());
    form.SaveName = file;
    // The form is never shown here, so the step that fills the list is called by hand, after the
    // file names are set.
    form.FormShow();
    EXPECT_EQ(form.ListBox1->count(), 0);
    // Apply without a chosen filter only gives a message. The form is still in use afterwards, as
    // the Cancel click shows.
    form.ApplyBtn->click();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0], Text(109));
    form.CancelBtn->click();
  }
  // A file without filters is 8 bytes, and one filter adds 1136, as the size at the end of this
  // test shows.
  EXPECT_EQ(std::filesystem::file_size(dir / "UserFilt.dat"), 8u);

  // Answers the filter editor that the New button opens. Its first OK has no name and must not
  // accept, so the test goes on in the same dialog and clicks OK again.
  s.dialog = [](QDialog* d) {
    auto* edit = dynamic_cast<TFilterEditForm*>(d);
    if (!edit) return int(QDialog::Rejected);
    edit->OkBtn->click();
    EXPECT_EQ(edit->result(), int(QDialog::Rejected)) << "no name: the editor stays open";
    edit->NameEdit->setText(QStringLiteral("Up right"));
    edit->RxSpinEdit[20]->SetValue(1);
    edit->OkBtn->click();
    return edit->result();
  };
  EditorFrame e(Picture(6, 6));
  // Taken before filtering. With y counted downwards, (3, 1) lies two columns right and two rows
  // up from (1, 3), the pixel compared at the end.
  const uint32_t source = getpixel(e.f.di, 3, 1);
  {
    TUserFilterForm form;
    form.SaveName = file;
    form.FormShow();
    form.NewBtn->click();
    ASSERT_EQ(form.ListBox1->count(), 1);
    EXPECT_EQ(form.ListBox1->currentRow(), -1) << "after New no entry is selected";
    // Apply works on the selected entry, and New leaves none selected, so the row has to be chosen
    // first.
    form.ListBox1->setCurrentRow(0);
    form.ApplyBtn->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.choosedf.fxmatrix[20], 1);
    // The chosen filter stays in the form after it is accepted and is applied by the caller; the
    // form itself does not touch the picture here.
    ASSERT_TRUE(FrameDibFilter(e.f, form.choosedf));
  }
  EXPECT_EQ(getpixel(e.f.di, 1, 3), source);
  EXPECT_EQ(std::filesystem::file_size(dir / "UserFilt.dat"), 8 + 1136u);
}

// The edits of the grid stand as the kernel lies: edit 20 at the top right.
TEST(ImageCommands, FilterGridLayout) {
  TFilterEditForm edit;
  // The edits get their final positions only when the layout has run, so the form is shown and its
  // events processed before they are measured.
  edit.show();
  QApplication::processEvents();
  const QPoint first = edit.RxSpinEdit[0]->mapTo(&edit, QPoint());
  const QPoint topRight = edit.RxSpinEdit[20]->mapTo(&edit, QPoint());
  // Edit 1 lies under edit 0, so the numbers run down each column first. With five to a column,
  // edit 20 = 4 x 5 starts the fifth column.
  const QPoint below = edit.RxSpinEdit[1]->mapTo(&edit, QPoint());
  EXPECT_EQ(topRight.y(), first.y());
  EXPECT_GT(topRight.x(), first.x());
  EXPECT_GT(below.y(), first.y());
  EXPECT_EQ(below.x(), first.x());
}

// A divisor of 0 from the file is refused at Apply; an unreadable file survives a Cancel.
TEST(ImageCommands, HostileFilterFiles) {
  testsupport::TempDir dir;
  Script s;
  filtertype zero;
  // The divisor 0 can be written to the file and read back; only Apply refuses it.
  zero.fxdiv = 0;
  zero.name = u"Zero";
  const auto path = dir / "UserFilt.dat";
  ASSERT_TRUE(WriteUserFilterFile(path, {zero}));
  {
    TUserFilterForm form;
    form.SaveName = QString::fromStdString(path.string());
    form.FormShow();
    // Opening a list that has entries selects the first one, so Apply needs no click in the list.
    ASSERT_EQ(form.ListBox1->currentRow(), 0);
    form.ApplyBtn->click();
    EXPECT_NE(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(s.messages.size(), 1u);
    form.CancelBtn->click();
  }
  { std::ofstream(path, std::ios::binary) << "not a filter file"; }
  {
    TUserFilterForm form;
    form.SaveName = QString::fromStdString(path.string());
    form.FormShow();
    EXPECT_EQ(form.ListBox1->count(), 0);
    form.CancelBtn->click();
  }
  // 17 is the length of the text written above. This differs from a missing file, for which Cancel
  // does write an empty list of 8 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 17u) << "an unreadable file is not replaced on Cancel";
}

namespace {

struct PrintedImage {
  double a = 0, d = 0, e = 0, f = 0;
};

// The picture's placement as mutool traces the first page's image: width a, height d, corner (e, f)
// in points from the page's top left.
std::optional<PrintedImage> TraceImage(const std::filesystem::path& pdf) {
  const auto r = testsupport::Run({"mutool", "trace", pdf.string()});
  // Takes the first image that mutool reports. Its transform has six numbers, of which the second
  // and third, for turning and slanting, are left out of the result.
  const QRegularExpression re(QStringLiteral("fill_image[^>]*transform=\"([-0-9. ]+)\""));
  const auto m = re.match(QString::fromStdString(r.out));
  if (!m.hasMatch()) return std::nullopt;
  const QStringList v = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // An unexpected form of the output gives no value instead of wrong numbers, and the caller stops
  // the test.
  if (v.size() != 6) return std::nullopt;
  return PrintedImage{v[0].toDouble(), v[3].toDouble(), v[4].toDouble(), v[5].toDouble()};
}

}  // namespace

TEST(ImageCommands, PrintedPlacement) {
  if (!testsupport::HaveTool("mutool")) GTEST_SKIP();
  testsupport::TempDir dir;
  Script s;
  // A reference to the editor's own printer, so the format, the page and the file name set here
  // are the ones the print command uses.
  QPrinter& printer = EditorPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(300);
  // The page is 400 x 600 points without margins, so that percentages and offsets come out as
  // round numbers. ExactMatch keeps the size from being replaced by a similar standard one.
  printer.setPageLayout(QPageLayout(QPageSize(QSizeF(400, 600), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF()));
  struct Case {
    const char* what;
    std::function<void(TPrintForm&)> set;
    PrintedImage expect;
  } cases[] = {
      {"full page, aspect ratio",
       [](TPrintForm& f) {
         // The percentages keep the picture's shape through the page's: 60 x 1/2 x 400/600.
         f.BreitEdit->SetValue(60);
         EXPECT_NEAR(f.HochEdit->Value(), 20, 1);
         // The width that belongs to 40 is 40 x 2 x 600/400 = 120, above the limit of 100. The
         // printed picture still fills the page's width of 400, is 400 x 10/20 = 200 high and has
         // (600 - 200) / 2 = 200 above it.
         f.HochEdit->SetValue(40);
         EXPECT_EQ(f.BreitEdit->Value(), 100) << "about 120, clamped";
       },
       {400, 200, 0, 200}},
      {"full page, stretched", [](TPrintForm& f) { f.SverhCheck->setChecked(false); }, {400, 600, 0, 0}},
      {"50 % top left",
       [](TPrintForm& f) {
         // Half of 400 x 600 is 200 x 300. With centring off the picture starts at the page's
         // corner instead of at (100, 150).
         f.UserdefCheck->setChecked(true);
         f.SverhCheck->setChecked(false);
         f.ZentrCheck->setChecked(false);
         f.BreitEdit->SetValue(50);
         f.HochEdit->SetValue(50);
       },
       {200, 300, 0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case prints to its own file, so a print that fails cannot pass with the result of the
    // case before it.
    const auto out = dir / ("print" + std::to_string(n++) + ".pdf");
    printer.setOutputFileName(QString::fromStdString(out.string()));
    EditorFrame e(Picture(20, 10));
    s.dialog = [&](QDialog* d) {
      auto* form = dynamic_cast<TPrintForm*>(d);
      if (!form) return int(QDialog::Rejected);
      c.set(*form);
      return int(QDialog::Accepted);
    };
    RunImageCommand(QStringLiteral("Drucken1"), e.f, nullptr);
    // The file must be a sound PDF before its placement is read; ASSERT ends the test otherwise.
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0) << c.what;
    const auto placed = TraceImage(out);
    ASSERT_TRUE(placed) << c.what;
    EXPECT_NEAR(placed->a, c.expect.a, 0.5) << c.what;
    // The height may be negative, when the matrix turns the image upside down, so its size is
    // compared without the sign.
    EXPECT_NEAR(std::abs(placed->d), c.expect.d, 0.5) << c.what;
    EXPECT_NEAR(placed->e, c.expect.e, 0.5) << c.what;
    // The image's top edge: f is its top, or its bottom when the matrix turns it upside down.
    EXPECT_NEAR(placed->d < 0 ? placed->f + placed->d : placed->f, c.expect.f, 0.5) << c.what;
  }
  // No message so far, so the single one counted below belongs to the print that is refused.
  EXPECT_TRUE(s.messages.empty());

  // Nothing to place (no page size, or no picture): nothing is printed, and the user is told.
  const auto none = dir / "none.pdf";
  printer.setOutputFileName(QString::fromStdString(none.string()));
  EXPECT_FALSE(PrintPicture(dib{}, printer, {}));
  EXPECT_EQ(s.messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(none));
}

// Merging keeps twenty colours: checked when the dialog opens, 22 is the least count at once.
TEST(ImageCommands, ColourReductionDialogs) {
  Script s;
  EditorFrame e(Picture(16, 16));
  s.dialog = [](QDialog* d) {
    auto* form = dynamic_cast<TFreeDepthForm*>(d);
    if (!form) return int(QDialog::Rejected);
    EXPECT_TRUE(form->WinColCheck->isChecked());
    // 22 is the twenty kept colours plus two more, the same lower limit of 2 that applies once the
    // box is unchecked.
    EXPECT_EQ(form->NumColEd->minimum(), 22);
    EXPECT_EQ(form->NumColEd->Value(), 64);
    form->NumColEd->SetValue(5);
    EXPECT_EQ(form->NumColEd->Value(), 22);
    form->WinColCheck->click();
    EXPECT_EQ(form->NumColEd->minimum(), 2);
    EXPECT_EQ(form->NumColEd->Value(), 22) << "unchecking leaves the value";
    // 17 is allowed only now that the box is off. It is also one more than 4 bits can hold, so the
    // result must have 8 bits.
    form->NumColEd->SetValue(17);
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("XFarben4Bit8Bit1"), e.f, nullptr);
  EXPECT_EQ(DibBitCount(e.f.di), 8);
  EXPECT_EQ(e.f.CanUndo, 1);

  TDepthDownForm down;
  down.To256 = true;
  // The two palette choices enable opposite options: the standard palette allows dithering but not
  // keeping the colours, the optimised one the reverse.
  down.StdPalCheck->click();
  EXPECT_TRUE(down.DitherCheck->isEnabled());
  EXPECT_FALSE(down.WinColCheck->isEnabled());
  // Dithering is chosen while it is allowed, so that the switch to the other palette has a choice
  // to take back.
  down.DitherCheck->setChecked(true);
  down.OptPalCheck->click();
  EXPECT_FALSE(down.DitherCheck->isEnabled());
  EXPECT_TRUE(down.FSErrCheck->isChecked()) << "a disabled dithering choice falls back";
  EXPECT_TRUE(down.WinColCheck->isEnabled());
}

// The text dialog hands its lines and alignment to the frame; a blue font makes blue the drawing
// colour of a true-colour picture.
TEST(ImageCommands, TextDialogFeedsTheTextTool) {
  Script s;
  TMDIChild frame;
  frame.LoadPicture(Picture(10, 10), u"NONAME");
  s.dialog = [&](QDialog* d) {
    auto* form = dynamic_cast<TDIBAddTextForm*>(d);
    if (!form) return int(QDialog::Rejected);
    form->TxtMemo->setPlainText(QStringLiteral("one\ntwo"));
    form->Rightb->setChecked(true);
    // Hands over the font and its colour directly, as if the font dialog had been answered. The
    // red part is the low byte, so 0xFF0000 is blue.
    form->FontChosen(form->font, 0xFF0000);
    return int(QDialog::Accepted);
  };
  EXPECT_TRUE(RunEditorTextDialog(frame, nullptr));
  EXPECT_EQ(frame.textLines, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
  EXPECT_TRUE(frame.Rightb);
  EXPECT_EQ(frame.col1, 0xFF0000u);
  // Cancelling must be reported as false, so the caller does not place a text.
  s.dialog = [](QDialog*) { return int(QDialog::Rejected); };
  EXPECT_FALSE(RunEditorTextDialog(frame, nullptr));
}

// Typing 50 moves the slider to 50 and the file is written at 50; the program keeps its quality.
TEST(ImageCommands, JpegQualityOfTheEditorsSave) {
  // The form is one shared object, so a value set in it here is still there when the dialog opens
  // later.
  TJPEGQForm& form = JPEGQForm();
  EXPECT_EQ(&form, &JPEGQForm());
  // Checks the link from slider to edit; the responder below checks the other direction.
  form.QualED1->setValue(90);
  EXPECT_EQ(form.QualEd2->Value(), 90);
  Script s;
  s.dialog = [](QDialog* d) {
    auto* q = dynamic_cast<TJPEGQForm*>(d);
    if (!q) return int(QDialog::Rejected);
    q->QualEd2->SetValue(50);
    EXPECT_EQ(q->QualED1->value(), 50);
    return int(QDialog::Accepted);
  };
  int32_t quality = 0;
  ASSERT_TRUE(AskJpegQuality(nullptr, quality));
  EXPECT_EQ(quality, 50);
  testsupport::TempDir dir;
  // The program's own quality is set to something other than 50, so that a save which changed it
  // for good would show.
  SetJPEGQual(85);
  ASSERT_EQ(SaveWithJpegQuality(Picture(32, 32), dir / "q.jpg", kDibSaveJpeg, quality), 1);
  EXPECT_EQ(GetJPEGQual(), 85);
  // Reading the quality back from the file needs an outside tool, so this check is left out where
  // the tool is missing.
  if (testsupport::HaveTool("identify")) {
    EXPECT_EQ(testsupport::Run({"identify", "-format", "%Q", (dir / "q.jpg").string()}).out, "50");
  }
  s.dialog = [](QDialog*) { return int(QDialog::Rejected); };
  EXPECT_FALSE(AskJpegQuality(nullptr, quality));
}

// The palette editor draws only the picture's entries, 18 to a row, and edits one by a click.
TEST(ImageCommands, PaletteEditor) {
  Script s;
  EditorFrame e(Picture(4, 4, 4));
  s.dialog = [](QDialog* d) {
    // The click in the palette editor opens a colour dialog while the first dialog is still being
    // answered, so this function is called again from within itself.
    if (auto* colours = qobject_cast<QColorDialog*>(d)) {
      colours->setCurrentColor(QColor(1, 2, 3));
      return int(QDialog::Accepted);
    }
    auto* form = dynamic_cast<TPaleditForm*>(d);
    if (!form) return int(QDialog::Rejected);
    EXPECT_EQ(form->Columns(), 18);
    // Squares repeat every 18 pixels and are 16 wide, offsets 0 to 15, followed by a gap of 2.
    // This point is the last pixel of square 15.
    EXPECT_EQ(form->EntryAt(15 * 18 + 15, 15), 15);
    EXPECT_EQ(form->EntryAt(16 * 18, 0), -1) << "a 16-colour picture has no 17th square";
    EXPECT_EQ(form->EntryAt(16, 0), -1) << "the gap between squares";
    // x = 39 lies 3 pixels into square 2, so the label has to name entry 2, and the click that
    // follows edits the same one.
    form->PaintBox1MouseMove(18 * 2 + 3, 4);
    EXPECT_TRUE(form->InfoLabel->text().startsWith(Text(95) + QStringLiteral(":2 ; ")));
    form->PaintBox1MouseDown(18 * 2 + 3, 4);
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("Paletteeditieren1"), e.f, nullptr);
  // Red is the low byte, so the colour (1, 2, 3) reads as 0x030201.
  EXPECT_EQ(e.f.ValueToColour(2), 0x030201u);
  EXPECT_EQ(e.f.CanUndo, 1);
  EXPECT_TRUE(e.f.changed);
}

// Editing changes the chosen record; deleting the only filter leaves a file of 8 bytes.
TEST(ImageCommands, UserFiltersEditAndDelete) {
  testsupport::TempDir dir;
  Script s;
  const auto path = dir / "UserFilt.dat";
  filtertype one;
  one.fxdiv = 4;
  one.name = u"Four";
  ASSERT_TRUE(WriteUserFilterFile(path, {one}));
  s.dialog = [](QDialog* d) {
    auto* edit = dynamic_cast<TFilterEditForm*>(d);
    if (!edit) return int(QDialog::Rejected);
    // The editor must open with the values of the selected record; the first one is selected when
    // the list is filled.
    EXPECT_EQ(edit->NameEdit->text(), QStringLiteral("Four"));
    EXPECT_EQ(edit->DivEdit->Value(), 4);
    edit->DivEdit->SetValue(7);
    edit->OkBtn->click();
    return edit->result();
  };
  {
    TUserFilterForm form;
    form.SaveName = QString::fromStdString(path.string());
    form.FormShow();
    form.EditBtn->click();
    EXPECT_EQ(form.ListBox1->currentRow(), -1);
    form.CancelBtn->click();
  }
  // The edit reaches the file even though the list was closed with Cancel, which only declines to
  // apply a filter.
  ASSERT_EQ(ReadUserFilterFile(path)->at(0).fxdiv, 7) << "changes are kept also on Cancel";
  {
    TUserFilterForm form;
    form.SaveName = QString::fromStdString(path.string());
    form.FormShow();
    // Script answers Yes to a message that offers it, so the deletion goes ahead after message
    // 107.
    form.DelBtn->click();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0], Text(107));
    EXPECT_EQ(form.ListBox1->count(), 0);
    form.CancelBtn->click();
  }
  EXPECT_EQ(std::filesystem::file_size(path), 8u);
}

// The rotate dialog's choice: 270 degrees to the left is the quarter turn to the right.
TEST(ImageCommands, RotateDialogChoice) {
  Script s;
  EditorFrame e(Picture(5, 3));
  // Made from the untouched picture before the command replaces it. Turning 270 degrees left
  // equals 360 - 270 = 90 degrees right.
  const dib right = RotRight(e.f.di);
  s.dialog = [](QDialog* d) {
    auto* form = dynamic_cast<TDIBRotateForm*>(d);
    if (!form) return int(QDialog::Rejected);
    EXPECT_TRUE(form->InterpolCheck->isEnabled());
    form->Grad270Check->setChecked(true);
    form->RotLeftCheck->setChecked(true);
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("Rotieren1"), e.f, nullptr);
  // A quarter turn swaps the sides, 5 x 3 to 3 x 5. The width must be right before the loop reads
  // by the new size.
  ASSERT_EQ(DibWidth(e.f.di), 3);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(getpixel(e.f.di, x, y), getpixel(right, x, y));
  EXPECT_EQ(e.f.CanUndo, 1);
}

// The shadow dialog's values reach the effect: moved 3 right and 2 down, in the listed colour.
TEST(ImageCommands, ShadowDialogArguments) {
  Script s;
  dib white;
  newdib(white, 20, 20, 24);
  // The corner coordinates are inclusive, so 0 to 19 covers all 20 pixels. On plain white any
  // coloured pixel must come from the shadow.
  recht_filled(white, 0, 0, 19, 19, 0xFFFFFF);
  EditorFrame e(white);
  // Marks a square from 4 to 8 directly in the selection mask; UpdateSelddib then tells the frame
  // that the mask has changed.
  for (int y = 4; y <= 8; ++y)
    for (int x = 4; x <= 8; ++x) setpixel(e.f.seldib, x, y, 1);
  e.f.UpdateSelddib();
  s.dialog = [](QDialog* d) {
    auto* form = dynamic_cast<TShadowForm*>(d);
    if (!form) return int(QDialog::Rejected);
    EXPECT_TRUE(form->TransEd->isEnabled());
    form->ColorBox->setCurrentIndex(4);  // red
    form->HorzEd->SetValue(3);
    form->VertEd->SetValue(2);
    // Without transparency or blur the shadow has hard edges and its full colour, so single pixels
    // can be compared exactly.
    form->TransEd->SetValue(0);
    form->BlurEd->SetValue(0);
    return int(QDialog::Accepted);
  };
  RunImageCommand(QStringLiteral("Schattenhinzufgen1"), e.f, nullptr);
  // The square 4 to 8 moves to columns 7 to 11 and rows 6 to 10. This is its last corner, and the
  // next pixel on either axis must still be white.
  EXPECT_EQ(getpixel(e.f.di, 11, 10), 0x0000FFu);
  EXPECT_EQ(getpixel(e.f.di, 12, 10), 0xFFFFFFu);
  EXPECT_EQ(getpixel(e.f.di, 11, 11), 0xFFFFFFu);
  EXPECT_EQ(getpixel(e.f.di, 6, 6), 0xFFFFFFu) << "never over the selection itself";
  EXPECT_EQ(e.f.CanUndo, 1);
}

// Every command the window makes an action for has its caption; the hints and shortcuts given.
TEST(ImageCommands, EveryCommandHasItsCaption) {
  for (const QString& name : ImageCommandNames())
    EXPECT_FALSE(ImageCommandText(name).caption.isEmpty()) << name.toStdString();
  EXPECT_EQ(ImageCommandText(QStringLiteral("Rotieren1")).shortcut, QKeySequence(QStringLiteral("Ctrl+R")));
  EXPECT_EQ(ImageCommandText(QStringLiteral("Deformationen1")).hint, QStringLiteral("Distorts the picture"));
  // A name that is no image command gives an empty caption, so the loop above would notice a
  // command without a text.
  EXPECT_TRUE(ImageCommandText(QStringLiteral("FileNewItem")).caption.isEmpty());
}
