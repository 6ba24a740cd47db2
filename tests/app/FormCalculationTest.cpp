// Calculated fields as a user meets them: a value typed into the property window and committed
// recalculates the form (while View ▸ "Calculate form fields" is on), and the saved file holds the
// new values and appearances that show them, read back by qpdf and Poppler.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <sstream>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// a + b = c, d = c * 2; /CO lists d before c on purpose in `reversed`, so d sees c's old value.
std::string CalcForm(bool reversed) {
  minipdf::Document d = minipdf::Pages(1, std::string("/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 9 0 R] /CO [") +
                                              (reversed ? "7 0 R 6 0 R" : "6 0 R 7 0 R") +
                                              "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 8 0 R >> >> >>");
  d.objects[2].insert(d.objects[2].rfind(">>"), " /Annots [4 0 R 5 0 R 6 0 R 7 0 R 9 0 R] ");
  const auto field = [](const char* name, const char* value, int y, const char* script) {
    std::string body = std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (") + name + ") /V (" + value +
                       ") /DA (/Helv 12 Tf 0 g) /Rect [100 " + std::to_string(y) + " 300 " + std::to_string(y + 24) +
                       "] ";
    if (*script) body += std::string("/AA << /C << /S /JavaScript /JS (") + script + ") >> >> ";
    return body + ">>";
  };
  d.Add(field("a", "1", 700, ""));                                                              // 4
  d.Add(field("b", "2", 650, ""));                                                              // 5
  d.Add(field("c", "", 600, "AFSimple_Calculate\\(\"SUM\", new Array \\(\"a\", \"b\"\\)\\);"));  // 6
  d.Add(field("d", "", 550, "AFSimple_Calculate\\(\"PRD\", new Array \\(\"c\", \"two\"\\)\\);"));  // 7
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");  // 8
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /V (2) /Rect [400 500 500 520] >>");  // 9
  return d.Build();
}

struct Form {
  testsupport::TempDir dir;
  TMainForm form;
  TAnnotationForm& w;

  Form() : w(*AnnotationForm) {
    SetModalResponder([](const ModalRequest&) { return static_cast<int>(QMessageBox::Ok); });
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
  }
  ~Form() { SetModalResponder({}); }

  bool Open(bool reversed) {
    testsupport::WriteBytes(dir / "form.pdf", CalcForm(reversed));
    if (testsupport::Run({"qpdf", "--check", (dir / "form.pdf").string()}).status != 0) return false;
    if (!form.openthePDFnow(dir / "form.pdf")) return false;
    form.pageed->setValue(1);
    form.pages.GetObject(0);
    return true;
  }
  // Selects the field of object obj and types text as its value, then lets the timer commit.
  void Type(int obj, const char* text) {
    form.pages.GetObject(0);
    TDynaArray<TComment>& coms = *form.pages[0].annots;
    for (uint32_t i = 0; i < coms.Count(); ++i)
      if (coms[i].comsetted && coms[i].comobj == obj) form.SelectComment(static_cast<int32_t>(i), -1000000, -1000000,
                                                                         Qt::NoModifier, false);
    w.KommentarMemo->setPlainText(QString::fromUtf8(text));
    Timer1Timer(form);
  }
};

// The field values qpdf reads from a file, by full name.
std::map<std::string, std::string> QpdfValues(const fs::path& file) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  std::map<std::string, std::string> values;
  for (const char* name : {"a", "b", "c", "d"}) {
    const size_t at = json.find("\"fullname\": \"" + std::string(name) + "\"");
    if (at == std::string::npos) continue;
    const size_t v = json.find("\"value\": ", at);
    if (v == std::string::npos) continue;
    std::string value = json.substr(v + 9, json.find('\n', v) - v - 9);
    if (!value.empty() && value.back() == ',') value.pop_back();
    values[name] = value;
  }
  return values;
}

}  // namespace

TEST(FormCalculation, CommittedValueRecalculatesAndIsSaved) {
  struct Case {
    const char* label;
    bool on;
    bool reversed;
    const char* typed;
    const char* c;  // qpdf's value text of c and d after the save
    const char* d;
    const char* shown;  // the words Poppler reads on the flattened page, top down
  };
  const Case cases[] = {
      {"sum then product", true, false, "4", "\"u:6\"", "\"u:12\"", "4 2 6 12 2"},
      // d is calculated first and sees c still empty: its product is 2 (the empty operand is skipped).
      {"calculation order kept", true, true, "4", "\"u:6\"", "\"u:2\"", "4 2 6 2 2"},
      {"option off", false, false, "4", "\"u:\"", "\"u:\"", "4 2 2"},
      // A decimal comma is read; the result is a 32-bit float written plainly.
      {"decimal comma", true, false, "0,1", "\"u:2.09999990463257\"", "\"u:4.19999980926514\"", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Form t;
    ASSERT_TRUE(t.Open(k.reversed));
    t.form.CalcFormCheck->setChecked(k.on);
    t.Type(4, k.typed);
    EXPECT_EQ(t.w.needtocalcformfields, !k.on) << "cleared only by a calculation that ran";
    const fs::path out = t.dir / "saved.pdf";
    ASSERT_EQ(t.form.SavePDFNEW(out), 1);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    std::map<std::string, std::string> values = QpdfValues(out);
    EXPECT_EQ(values["a"], std::string("\"u:") + k.typed + "\"");
    EXPECT_EQ(values["c"], k.c);
    EXPECT_EQ(values["d"], k.d);
    if (!k.shown) continue;
    // The appearances show the new values: Poppler reads them once flattened into the page.
    const fs::path flat = t.dir / "flat.pdf";
    ASSERT_EQ(testsupport::Run({"qpdf", "--flatten-annotations=all", out.string(), flat.string()}).status, 0);
    std::istringstream text(testsupport::Run({"pdftotext", flat.string(), "-"}).out);
    std::string words, word;
    while (text >> word) words += (words.empty() ? "" : " ") + word;
    EXPECT_EQ(words, k.shown);
  }
}
