// "Replace prices..." from its menu entry: each text object that is a price is multiplied, the
// rest of the page keeps its text; Cancel changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// One text object per line of page 1, one on page 2.
std::string PricePagesPdf() {
  // Objects take their numbers from the order of the Add calls: catalog 1, page tree 2, pages 3
  // and 4, contents 5 and 6, font 7. The references are written as plain numbers, so an object
  // added in between would break them.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  for (int i = 0; i < 2; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " + std::to_string(5 + i) +
          " 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
  // A BT and ET pair around each string makes it a text object of its own, the unit the command
  // tests for being a price.
  auto line = [](const std::string& text, int y) {
    return "BT /F1 14 Tf 20 " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
  };
  d.Add(minipdf::Stream("", line("19.00", 250) + line(" 5.-", 200) + line("19", 150) + line("Total 3.00", 100)));
  d.Add(minipdf::Stream("", line("7.50", 250)));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return d.Build();
}

// A run of blanks, line ends and form feeds becomes one space. Starting with blank set drops
// leading space, while trailing space still leaves one, hence the space that ends both expected
// strings.
std::string Words(const fs::path& pdf) {
  std::string text = testsupport::Run({"pdftotext", "-layout", pdf.string(), "-"}).out;
  std::string words;
  bool blank = true;
  for (char ch : text) {
    const bool space = ch == ' ' || ch == '\n' || ch == '\f';
    if (!space) words += ch;
    else if (!blank) words += ' ';
    blank = space;
  }
  return words;
}

}  // namespace

TEST(ReplacePrices, MultipliesThePricesOfEveryPageFromItsMenuEntry) {
  // Times 1.1, 19.00 gives 20.90, 5.- gives 5.50 and 7.50 gives 8.25. 19 has no decimals and Total
  // 3.00 has a word in front, so both stay.
  const struct {
    bool accept;
    const char* words;
  } cases[] = {
      {true, "20.90 5.50 19 Total 3.00 8.25 "},
      {false, "19.00 5.- 19 Total 3.00 7.50 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept ? "OK" : "Cancel");
    SetModalResponder([&c](const ModalRequest& r) -> int {
      if (auto* prices = dynamic_cast<TReplacePricesForm*>(r.dialog)) {
        prices->PriceMultEd->SetValue(1.1);
        prices->RadioButton1->setChecked(true);
        prices->OnlySelectedObjectsCheck->setChecked(false);
        return c.accept ? QDialog::Accepted : QDialog::Rejected;
      }
      return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
    TMainForm form;
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "p.pdf", PricePagesPdf());
    ASSERT_TRUE(form.openthePDFnow(dir / "p.pdf"));
    QAction* command = form.Act(QStringLiteral("ReplacePricesAction"));
    ASSERT_TRUE(command && command->isEnabled());
    command->trigger();
    // The responder refers to this round's c, so it is taken out before c goes away.
    SetModalResponder({});
    EXPECT_EQ(form.modifieddocument, c.accept);
    EXPECT_EQ(Words(testsupport::SaveCheckedCopy(form, dir / "saved.pdf")), c.words);
  }
}
