// The value dialogs: what they offer, what their own buttons do, the predefined field sizes in
// either unit, and "Save font..." writing the embedded program as the file holds it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "app/ColorComboBox.h"
#include "app/FontListForm.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Members are built in this order and destroyed in reverse, so the responder is in place before
// the form is built and outlives it.
struct Dialogs {
  testsupport::Responder responder;
  TMainForm form;
};

}  // namespace

// Shown in millimetres, a field of 2 inches reads 50.7999; OK stores 2 inches back, Cancel
// changes nothing; in inch units the values are inches.
TEST(ValueDialogsTest, PredefinedSizesInEitherUnit) {
  Dialogs t;
  t.form.LanguageEnglish2->setChecked(true);  // "English (mm)"
  t.form.predefwidthform = 2.0f;
  t.form.predefheightother = 0.5f;
  int answer = QDialog::Accepted;
  double shown = 0;
  QString unit;
  // The handler captures the locals by reference: changing answer between runs turns the same
  // handler from Cancel into OK, and shown and unit hold what the latest dialog displayed.
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TPreDefFormSizeForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    shown = d->Edits[0]->Value();
    unit = d->Units[11]->text();
    // Written before either answer is returned, so the Cancel run also has a changed edit to
    // discard. In millimetres 25.39995 is exactly one inch by the dialog's factor, the one that
    // makes 2 inches read 50.7999.
    d->Edits[11]->SetValue(25.39995);
    return answer;
  });
  // Cancel goes first, while the stored height is still 0.5; after an OK run it would already be
  // 1.0 and a wrongly stored value would not show.
  answer = QDialog::Rejected;
  t.form.PreDefinedSizeBtnExecute();
  EXPECT_DOUBLE_EQ(shown, 50.7999);
  EXPECT_EQ(unit, QStringLiteral("mm"));
  EXPECT_EQ(t.form.predefheightother, 0.5f);
  answer = QDialog::Accepted;
  t.form.PreDefinedSizeBtnExecute();
  EXPECT_NEAR(t.form.predefwidthform, 2.0f, 1e-5);
  EXPECT_NEAR(t.form.predefheightother, 1.0f, 1e-5);
  t.form.LanguageEnglish1->setChecked(true);
  // Through its menu entry, which stays enabled after the menus are bound.
  QAction* command = t.form.Act(QStringLiteral("PreDefinedSizeBtn"));
  ASSERT_TRUE(command && command->isEnabled());
  command->trigger();
  // The width has been through millimetres and back in the OK run, hence a tolerance instead of an
  // exact match.
  EXPECT_NEAR(shown, 2.0, 1e-4);
  EXPECT_EQ(unit, QStringLiteral("inch"));
  // The handler types the same 25.39995 again, but now the unit is the inch, so the number is
  // stored without conversion.
  EXPECT_NEAR(t.form.predefheightother, 25.39995f, 1e-3);
  // The handler refers to locals of this test, so it is removed before they go out of scope.
  SetModalResponder({});
}

TEST(ValueDialogsTest, DialogsOfferTheirDefaultsAndLimits) {
  Dialogs t;
  TMainForm& f = t.form;
  struct Case {
    const char* name;
    TRxSpinEdit* edit;
    double value, min, max;
  };
  const Case cases[] = {
      {"skew", f.SkewForm->WinkelEd, 0, -85, 85},
      {"scale", f.ScaleForm->ScaleEd, 100, 1, 1000},
      {"copies", f.DuplicateForm->NumEd, 1, 1, 100},
      {"picture opacity", f.AddPicToBackForm->FOpaEd, 30, 1, 100},
      {"table rows", f.CreateTableForm->RxSpinEdit2, 3, 1, 1000},
      {"price factor", f.ReplacePricesForm->PriceMultEd, 1, 0.01, 100},
      {"new pages", f.NumberofPagesForm->RxSpinEdit1, 1, 1, 10000},
      {"bitmap resolution", f.BitmapResolution->ResEd, 150, 10, 1440},
      {"jpeg 2000", f.ShrinkPDFForm->Jpeg2000ED, 50, 1, 1000},
      {"largest picture", f.ShrinkPDFForm->MaxPixEd, 3500, 1, 10000},
      {"splines", f.DXFExportForm->DivideEd, 10, 1, 100},
      {"displacement", f.DifferenceModeForm->DisplaceXEd, 5, 0, 100},
  };
  // Checked before any button is clicked, because the presets below change the resolution edit
  // that the table expects at 150.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.edit->Value(), c.value) << c.name;
    EXPECT_DOUBLE_EQ(c.edit->minimum(), c.min) << c.name;
    EXPECT_DOUBLE_EQ(c.edit->maximum(), c.max) << c.name;
  }
  // "Move x times" and "Rotate" have no limit.
  EXPECT_LT(f.MovePageXTimesForm->RxSpinEdit1->minimum(), -1e6);
  EXPECT_GT(f.RotateForm->WinkelEd->maximum(), 1e6);
  // The shrink dialog's choices start with no entry chosen.
  EXPECT_EQ(f.ShrinkPDFForm->BWList->currentIndex(), -1);
  EXPECT_EQ(f.HilightContentForm->ComboBox[9]->currentText(), QStringLiteral("Highlight"));
  EXPECT_EQ(f.HilightContentForm->FarloColorComboBox[7]->Selected(), QColor(0x00, 0x80, 0x80));

  // Own buttons: the resolution presets, "Split"'s neighbours, "Change content".
  const std::pair<QPushButton*, double> presets[] = {{f.BitmapResolution->BitBtn1, 72},
                                                      {f.BitmapResolution->BitBtn2, 96},
                                                      {f.BitmapResolution->BitBtn4, 300},
                                                      {f.BitmapResolution->BitBtn3, 150}};
  // The 150 preset comes last on purpose: the edit starts at 150, so only after 300 does the check
  // prove that the button sets it.
  for (const auto& [button, dpi] : presets) {
    button->click();
    EXPECT_DOUBLE_EQ(f.BitmapResolution->ResEd->Value(), dpi);
  }
  // The button closes the dialog with a code of its own, which a caller can tell from QDialog's
  // Rejected (0) and Accepted (1).
  f.EditTextsForm->ChangeBtn->click();
  EXPECT_EQ(f.EditTextsForm->result(), 4);
  f.AddOnlySomeForm->AddMoreBtn->click();
  EXPECT_EQ(f.AddOnlySomeForm->result(), 12);
}

TEST(ValueDialogsTest, TwinsAndTrackBarsInTheirDialogs) {
  Dialogs t;
  TMainForm& f = t.form;
  // Shown with 0.2 inch, the duplicate dialog shows 5.08 mm whatever the edit held.
  f.DuplicateForm->RxSpinEdit1->blockSignals(true);
  // With signals blocked the twin edits cannot update each other, which leaves 99 mm beside 0.2
  // inch. Only the show below can then bring them into line: 0.2 * 25.4 = 5.08.
  f.DuplicateForm->RxSpinEdit1->SetValue(99);
  f.DuplicateForm->RxSpinEdit1->blockSignals(false);
  f.DuplicateForm->XabstEd->blockSignals(true);
  f.DuplicateForm->XabstEd->SetValue(0.2);
  f.DuplicateForm->XabstEd->blockSignals(false);
  f.DuplicateForm->show();
  EXPECT_DOUBLE_EQ(f.DuplicateForm->RxSpinEdit1->Value(), 5.08);
  f.DuplicateForm->hide();
  f.CropForm->Leftmm->SetValue(10);
  // The comparison is exact: the twin must hold 0.3937, not the 0.3937008 that 10 / 25.4 gives.
  EXPECT_DOUBLE_EQ(f.CropForm->LeftInch->Value(), 0.3937);
  f.CropForm->Topinch->SetValue(1);
  EXPECT_DOUBLE_EQ(f.CropForm->Topmm->Value(), 25.40);
  f.PositionForm->PosYEdmm->SetValue(50.8);
  EXPECT_NEAR(f.PositionForm->PosYEd->Value(), 2.0, 1e-4);
  // The two pairs are driven from opposite ends: here the track bar moves its edit, below the edit
  // moves its track bar.
  f.OpaCityForm->TrackBar1->setValue(37);
  EXPECT_DOUBLE_EQ(f.OpaCityForm->SOpaEd->Value(), 37);
  f.OpaCityForm->FOpaEd->SetValue(64);
  EXPECT_EQ(f.OpaCityForm->TrackBar2->value(), 64);
  // The background picture's track bar is set from the edit at every show.
  f.AddPicToBackForm->FOpaEd->blockSignals(true);
  // Blocking the signals keeps the track bar from following at once, so the value 80 found after
  // the show must come from the show itself.
  f.AddPicToBackForm->FOpaEd->SetValue(80);
  f.AddPicToBackForm->FOpaEd->blockSignals(false);
  f.AddPicToBackForm->show();
  EXPECT_EQ(f.AddPicToBackForm->TrackBar2->value(), 80);
  f.AddPicToBackForm->hide();
}

TEST(ValueDialogsTest, PageChoiceMarksAndShowsAppendedPages) {
  Dialogs t;
  TAddOnlySomeForm* d = t.form.AddOnlySomeForm;
  for (int i = 1; i <= 6; ++i) new QTreeWidgetItem(d->ListView1, {QStringLiteral("Page %1").arg(i), QStringLiteral("Not deleted")});
  // Nothing is selected yet, so marking must leave all six rows alone.
  d->BitBtn3Click();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d->ListView1->topLevelItem(i)->text(1), QStringLiteral("Not deleted"));
  d->ListView1->topLevelItem(1)->setSelected(true);
  d->ListView1->topLevelItem(4)->setSelected(true);
  d->BitBtn3Click();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(d->ListView1->topLevelItem(i)->text(1),
              i == 1 || i == 4 ? QStringLiteral("Deleted") : QStringLiteral("Not deleted"));
  // Rows 1 and 4 are still selected from the marking above, and this button takes the mark off the
  // selection again.
  d->BitBtn4Click();
  EXPECT_EQ(d->ListView1->topLevelItem(4)->text(1), QStringLiteral("Not deleted"));
  int shownpage = 0;
  d->ShowPage = [&](int32_t p) { shownpage = p; };
  // The list holds appended pages only, so the ten old pages come first: row 0 is page 10 + 0 + 1
  // = 11.
  d->theoldnum = 10;
  d->ListView1->clearSelection();
  d->ListView1->setCurrentItem(d->ListView1->topLevelItem(0));
  d->ListView1->topLevelItem(0)->setSelected(true);
  d->ListView1Click();
  EXPECT_EQ(shownpage, 11);
  // The handler is called directly, so Qt's own select-all key handling plays no part in the
  // result.
  d->ListView1KeyDown(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(d->ListView1->selectedItems().size(), 6);
}

// "Save font..." writes the embedded program exactly as qpdf decodes the font file stream, into
// a new file renamed into place; a file that cannot be written is reported with its name.
TEST(ValueDialogsTest, SaveFontWritesTheProgramOrSaysWhyNot) {
  const auto source = testsupport::Corpus("py-pdf/002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf");
  TempDir dir;
  Dialogs t;
  ASSERT_TRUE(t.form.openthePDFnow(source));
  QString target;
  int dialogs = 0;
  QString filter;
  // This handler takes over message boxes as well as file dialogs, so it must add messages to the
  // responder's list itself for the checks below to see them.
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      t.responder.messages.push_back(r);
      return QMessageBox::Ok;
    }
    auto* d = qobject_cast<QFileDialog*>(r.dialog);
    if (!d) return QDialog::Rejected;
    ++dialogs;
    filter = d->selectedNameFilter();
    d->selectFile(target);
    return QDialog::Accepted;
  });
  QTreeWidget* list = t.form.FontListForm->ListView1;
  list->clear();
  // One row per font in the order of the font list, because the row index is used as the font
  // index when a row is selected below.
  for (uint32_t i = 0; i < t.form.fonts.Count(); ++i) new QTreeWidgetItem(list, {QString::number(i)});
  int embedded = -1;
  // The loop runs to the end, so the last font with an embedded program and a loaded face is
  // taken; -1 means there is none.
  for (uint32_t i = 0; i < t.form.fonts.Count(); ++i)
    if (t.form.fonts[i].hasfontfile && t.form.fonts[i].programlen > 0 && t.form.fonts[i].hasface)
      embedded = static_cast<int>(i);
  ASSERT_GE(embedded, 0);
  // Nothing selected: no dialog.
  t.form.SaveFontClick();
  EXPECT_EQ(dialogs, 0);
  list->setCurrentItem(list->topLevelItem(embedded));
  list->topLevelItem(embedded)->setSelected(true);
  target = QString::fromStdString((dir / "font.otf").string());
  // The target already exists with other content, so the save has to replace it completely.
  testsupport::WriteBytes(dir / "font.otf", "old");
  t.form.SaveFontClick();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(filter.startsWith(QStringLiteral("OpenType")));
  // Object 5 is the font program's stream in this particular document; another source file would
  // need its own number.
  const std::string expected =
      testsupport::Run({"qpdf", "--show-object=5", "--filtered-stream-data", source.string()}).out;
  // Without this check a failed qpdf run would give an empty text to compare with.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testsupport::ReadText(dir / "font.otf"), expected);
  EXPECT_TRUE(t.responder.messages.empty());

  // The folder "missing" is never created, so the dialog is accepted but the file cannot be opened
  // for writing.
  target = QString::fromStdString((dir / "missing" / "font.otf").string());
  t.form.SaveFontClick();
  ASSERT_EQ(t.responder.messages.size(), 1u);
  EXPECT_TRUE(t.responder.messages[0].text.contains(QStringLiteral("Couldn't open the file: ")));
  EXPECT_TRUE(t.responder.messages[0].text.contains(target));
  // The handler holds references to this test's locals and must not outlive them.
  SetModalResponder({});
}
