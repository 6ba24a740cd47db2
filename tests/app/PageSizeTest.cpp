// "Change page size": the dialog's presets and proportions, and the command that applies it to
// the selected pages (only what was edited, scaled content, undo, cancel).
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageSizeForm.h"
#include "app/ProgramOptions.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

TEST(PageSizeFormTest, ProportionsAndPresets) {
  TPageSizeForm form;
  form.BreitEd->SetValue(210);
  form.HochEd->SetValue(297);
  form.cbreited->SetValue(100);
  form.choched->SetValue(50);
  form.FormShow();
  // The ratio comes from the values at show, not from the last ones typed.
  form.MaintainAspect1Check->setChecked(true);
  form.BreitEd->SetValue(105);
  EXPECT_DOUBLE_EQ(form.HochEd->Value(), 148.5);
  form.BreitEd->SetValue(210);
  EXPECT_DOUBLE_EQ(form.HochEd->Value(), 297);
  form.HochEd->SetValue(594);
  EXPECT_DOUBLE_EQ(form.BreitEd->Value(), 420);
  // Checking the box after a change by hand sets the height from the width.
  form.MaintainAspect1Check->setChecked(false);
  form.HochEd->SetValue(100);
  EXPECT_DOUBLE_EQ(form.BreitEd->Value(), 420);
  form.MaintainAspect1Check->click();
  EXPECT_DOUBLE_EQ(form.HochEd->Value(), 594);

  struct Case {
    int button;  // index into PresetBtn
    bool inch;
    double w, h;
    bool crop;
  };
  const Case cases[] = {
      {0, false, 216, 279, false},
      {1, false, 216, 356, false},
      {2, false, 148, 210, false},
      {3, true, 210 / kMmPerInch, 297 / kMmPerInch, false},
      {11, false, 420, 594, true},
      {6, true, 8.5, 11, true},
  };
  for (const Case& c : cases) {
    form.inchunits = c.inch;
    for (TRxSpinEdit* e : {form.BreitEd, form.HochEd, form.cbreited, form.choched}) e->SetLimits(1, 20000);
    form.BreitEd->SetValue(300);
    form.HochEd->SetValue(300);
    form.LeftEd->SetValue(7);
    form.MaintainAspect1Check->setChecked(true);
    form.MaintainAspect2Check->setChecked(true);
    form.FormShow();
    form.PresetBtn[c.button]->click();
    TRxSpinEdit* w = c.crop ? form.cbreited : form.BreitEd;
    TRxSpinEdit* h = c.crop ? form.choched : form.HochEd;
    EXPECT_NEAR(w->Value(), c.w, 0.005) << c.button;
    EXPECT_NEAR(h->Value(), c.h, 0.005) << c.button;
    // The aspect box of that panel is unchecked, so the height is not taken from the width.
    EXPECT_FALSE((c.crop ? form.MaintainAspect2Check : form.MaintainAspect1Check)->isChecked());
    EXPECT_DOUBLE_EQ(form.LeftEd->Value(), 7);
    if (c.crop) {
      EXPECT_DOUBLE_EQ(form.BreitEd->Value(), 300) << "a crop preset leaves the media box";
    }
  }
}

namespace {

std::string BoxesPdf(const std::vector<std::string>& boxes, const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < boxes.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(boxes.size()) + " >>");
  for (size_t i = 0; i < boxes.size(); ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R " + boxes[i] + " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", content));
  }
  return d.Build();
}

struct SizeChange {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  std::function<int(TPageSizeForm&)> answer;
  int shown = 0;
  SizeChange() {
    gdi::SetScreenLogPixels(96);
    // "English (mm)": millimetres although the language is English.
    form.LanguageEnglish2->setChecked(true);
    SetModalResponder([this](const ModalRequest& r) -> int {
      auto* dialog = dynamic_cast<TPageSizeForm*>(r.dialog);
      if (!dialog) return r.kind == ModalRequest::Message ? int(QMessageBox::Ok) : int(QDialog::Rejected);
      ++shown;
      dialog->FormShow();
      return answer ? answer(*dialog) : 2;
    });
  }
  ~SizeChange() { SetModalResponder({}); }
  bool Open(const std::string& bytes) {
    const auto p = dir / "doc.pdf";
    testsupport::WriteBytes(p, bytes);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    return form.openthePDFnow(p);
  }
  void SelectAll() {
    for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i) form.ListView1->topLevelItem(i)->setSelected(true);
  }
  std::vector<float> Media(int i) {
    const TPageBox& b = form.pages[static_cast<uint32_t>(i)].mediabox;
    return {b.x1, b.y1, b.x2, b.y2};
  }
};

constexpr float kA4w = 210 / 25.39995f * 72, kA4h = 297 / 25.39995f * 72;

}  // namespace

// Cancel changes nothing, the modified mark included; OK with nothing edited changes no page.
TEST(PageSizeTest, CancelAndUneditedOkChangeNothing) {
  SizeChange t;
  ASSERT_TRUE(t.Open(BoxesPdf({"/MediaBox [0 0 595.3 841.9]", "/MediaBox [3 4 612 792] /CropBox [10 10 500 700]"},
                              "0 0 1 rg 0 0 10 10 re f")));
  t.SelectAll();
  t.form.SetStateToNotModified();
  const auto before0 = t.Media(0), before1 = t.Media(1);
  t.form.ChangeSizeBtnClick();
  EXPECT_EQ(t.shown, 1);
  EXPECT_FALSE(t.form.modifieddocument);
  t.answer = [](TPageSizeForm&) { return 1; };
  t.form.ChangeSizeBtnClick();
  EXPECT_EQ(t.Media(0), before0);
  EXPECT_EQ(t.Media(1), before1);
  EXPECT_TRUE(t.form.pages[1].hascropbox);
  EXPECT_FALSE(t.form.modifieddocument);
  EXPECT_EQ(t.form.pages[0].undolevels, 0);
}

// Only an edited value is written: every selected page keeps the rest of its own box,
// unrounded. Unchecking the crop box drops it from every page.
TEST(PageSizeTest, OnlyEditedValuesReachThePages) {
  SizeChange t;
  ASSERT_TRUE(t.Open(BoxesPdf({"/MediaBox [0 0 595.3 841.9] /CropBox [1 1 500 800]", "/MediaBox [3 4 612 792]"},
                              "0 0 1 rg 0 0 10 10 re f")));
  t.SelectAll();
  t.answer = [](TPageSizeForm& d) {
    d.LeftEd->SetValue(10);  // millimetres
    d.usecropcheck->setChecked(false);
    return 1;
  };
  t.form.ChangeSizeBtnClick();
  const float left = 10 * 72 / 25.39995f;
  auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > 0.01f) return false;
    return true;
  };
  EXPECT_TRUE(near(t.Media(0), {left, 0, left + 595.3f, 841.9f}));
  EXPECT_TRUE(near(t.Media(1), {left, 4, left + 609, 792}));
  EXPECT_FALSE(t.form.pages[0].hascropbox);
  EXPECT_FALSE(t.form.pages[1].hascropbox);
  EXPECT_TRUE(t.form.modifieddocument);
}

// 210 -> 297 mm with "Zoom content proportional to page width" puts a scale of 297/210 before
// the content, with a point whatever the locale; undo brings back boxes and content.
TEST(PageSizeTest, ProportionalZoomScalesTheContentAndUndoRestoresIt) {
  SizeChange t;
  const std::string content = "0 0 1 rg 0 0 10 10 re f";
  ASSERT_TRUE(t.Open(BoxesPdf({"/MediaBox [0 0 " + std::to_string(kA4w) + " " + std::to_string(kA4h) + "]"}, content)));
  t.SelectAll();
  const std::string original = testsupport::PageContent(t.form.pages[0]);
  t.answer = [](TPageSizeForm& d) {
    EXPECT_NEAR(d.BreitEd->Value(), 210, 0.01);
    EXPECT_EQ(d.Label5->text(), QStringLiteral(" mm"));
    d.ZoomProportionalCheck->setChecked(true);
    d.BreitEd->SetValue(297);
    d.HochEd->SetValue(420);
    return 1;
  };
  t.form.ChangeSizeBtnClick();
  const std::string now = testsupport::PageContent(t.form.pages[0]);
  EXPECT_EQ(now.rfind("1.41428", 0), 0u) << now;
  EXPECT_NE(now.find(" 0 0 1.41428"), std::string::npos) << now;
  EXPECT_NE(now.find(" 0 0 cm\r\n" + content), std::string::npos) << now;
  EXPECT_EQ(now.find(','), std::string::npos) << now;
  EXPECT_NEAR(t.form.pages[0].mediabox.x2, 297 / 25.39995f * 72, 0.05);
  EXPECT_TRUE(t.form.pages[0].changed);
  ASSERT_GE(t.form.pages[0].undolevels, 2);
  ASSERT_EQ(t.form.undopages.Count(), 1u);
  t.form.ReStoreFromUndo();
  EXPECT_EQ(testsupport::PageContent(t.form.pages[0]), original);
  EXPECT_NEAR(t.form.pages[0].mediabox.x2, kA4w, 0.01);
}

// A zoom of 100 changes only the boxes and keeps an undo level taken before the change; in inch
// units the captions read "inch".
TEST(PageSizeTest, BoxChangeInInchUnitsIsUndone) {
  SizeChange t;
  ASSERT_TRUE(t.Open(BoxesPdf({"/MediaBox [0 0 612 792]"}, "0 0 1 rg 0 0 10 10 re f")));
  ASSERT_FALSE(t.form.InchUnits());
  t.form.LanguageEnglish1->setChecked(true);
  ASSERT_TRUE(t.form.InchUnits());
  t.SelectAll();
  t.answer = [](TPageSizeForm& d) {
    EXPECT_EQ(d.Label5->text(), QStringLiteral("inch"));
    EXPECT_DOUBLE_EQ(d.BreitEd->Value(), 8.5);
    EXPECT_DOUBLE_EQ(d.BreitEd->MinValue(), 1);
    d.HochEd->SetValue(14);
    return 1;
  };
  const std::string original = testsupport::PageContent(t.form.pages[0]);
  t.form.ChangeSizeBtnClick();
  EXPECT_EQ(t.Media(0), (std::vector<float>{0, 0, 612, 1008}));
  EXPECT_EQ(testsupport::PageContent(t.form.pages[0]), original);
  ASSERT_GE(t.form.pages[0].undolevels, 2);
  ASSERT_EQ(t.form.undopages.Count(), 1u);
  t.form.ReStoreFromUndo();
  EXPECT_EQ(t.Media(0), (std::vector<float>{0, 0, 612, 792}));
}
