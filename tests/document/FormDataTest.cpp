// Form data: the CSV line of the widgets' values (bytes both ways, hostile files, the round trip
// through a saved file checked with qpdf) and the calculated fields.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "annotations/FieldCalculation.h"
#include "annotations/FormCsv.h"
#include "document/FormFiles.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteBytes;

namespace {

// Two pages. Page 1: text field "name", check box "agree", the first button of radio group
// "pick", combo box "choice" without a value, the two widgets of text field "twice"; page 2: the
// second button of "pick" and text field "notes". Eight widgets in all.
std::string FormPdf() {
  auto states = [&](const std::string& on) { return "/AP << /N << /" + on + " 14 0 R /Off 14 0 R >> >>"; };
  return formfiles::FormFile(
      {{5, 6, 8, 10, 12, 13}, {9, 15}},
      {
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /Rect [50 700 250 720] /P 3 0 R >>",
          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [50 660 70 680] /P 3 0 R " +
              states("Yes") + " >>",
          "<< /FT /Btn /Ff 49152 /T (pick) /V /A /Kids [8 0 R 9 0 R] >>",
          "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /A /Rect [50 620 70 640] /P 3 0 R " + states("A") + " >>",
          "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /Off /Rect [50 620 70 640] /P 4 0 R " + states("B") +
              " >>",
          "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (choice) /Opt [(x) (y)] /Rect [50 580 250 600] /P 3 0 R >>",
          "<< /FT /Tx /T (twice) /V (both) /Kids [12 0 R 13 0 R] >>",
          "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [50 540 250 560] /P 3 0 R >>",
          "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [50 500 250 520] /P 3 0 R >>",
          minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 10 10 l S"),
          "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (notes) /Rect [50 700 250 720] /P 4 0 R >>",
      },
      "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 10 0 R 11 0 R 15 0 R] >>");
}

std::string Bytes(const fs::path& file) { return ReadText(file); }

// Each field's full name with its value and each widget's state, as qpdf reads the saved file.
std::vector<std::string> QpdfFields(const fs::path& file) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  std::vector<std::string> rows;
  const testsupport::TextPattern field(R"re("appearancestate": ("[^"]*"|null)[\s\S]*?"fullname": "([^"]*)"[\s\S]*?"value": ("(?:[^"\\]|\\.)*"|null))re");
  for (const auto& m : field.All(json)) rows.push_back(m[2] + "=" + m[3] + " as " + m[1]);
  return rows;
}

void ExpectSound(const fs::path& file) {
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

// Fills the blank form from fill.csv in dir and saves it as filled.pdf (sound to qpdf).
void FillAndSave(const fs::path& blank, const fs::path& dir) {
  formfiles::TFormDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(blank));
  ASSERT_TRUE(ImportCSVFile(doc, dir / "fill.csv"));
  ASSERT_EQ(doc.SavePDFNEW(dir / "filled.pdf"), 1);
  ExpectSound(dir / "filled.pdf");
}

// The filled form's export, imported into the blank form and exported again, gives the same
// bytes; the blank form so filled saves the same values.
void ExpectRoundTrip(const fs::path& blank, const fs::path& dir) {
  formfiles::TFormDocument saved;
  ASSERT_TRUE(saved.openthePDFnow(dir / "filled.pdf"));
  ASSERT_TRUE(ExportCSVFile(saved, dir / "a.csv"));
  formfiles::TFormDocument again;
  ASSERT_TRUE(again.openthePDFnow(blank));
  ASSERT_TRUE(ImportCSVFile(again, dir / "a.csv"));
  ASSERT_TRUE(ExportCSVFile(again, dir / "b.csv"));
  EXPECT_EQ(Bytes(dir / "a.csv"), Bytes(dir / "b.csv"));
  ASSERT_EQ(again.SavePDFNEW(dir / "again.pdf"), 1);
  ExpectSound(dir / "again.pdf");
  EXPECT_EQ(QpdfFields(dir / "again.pdf"), QpdfFields(dir / "filled.pdf"));
}

}  // namespace

TEST(FormCsvLine, ValuesEncodeAndDecodeBackExactly) {
  struct Case {
    std::vector<std::u16string> values;
    std::string bytes;  // empty: only the way back is checked
  };
  const Case cases[] = {
      {{}, "\r\n"},
      {{u""}, "\"\"\r\n"},
      {{u"plain", u"ON", u""}, "\"plain\";\"ON\";\"\"\r\n"},
      {{u"say \"hi\"", u"a;b", u"C:\\temp"}, "\"say \"\"hi\"\"\";\"a;b\";\"C:\\\\temp\"\r\n"},
      {{u"l1\r\nl2", u"\n", u"\\r is no break"}, "\"l1\\r\\nl2\";\"\\n\";\"\\\\r is no break\"\r\n"},
      // Windows-1252 holds these: one byte each.
      {{u"\u20AC 5 caf\u00E9"}, "\"\x80 5 caf\xE9\"\r\n"},
      // It holds neither Omega nor Japanese: the line goes as UTF-8 with a byte-order mark.
      {{u"\u03A9", u"\u65E5\u672C", u"caf\u00E9"},
       "\xEF\xBB\xBF\"\xCE\xA9\";\"\xE6\x97\xA5\xE6\x9C\xAC\";\"caf\xC3\xA9\"\r\n"},
      {{u"\"", u"\"\"", u"\\", u"\\\\\"", u";", u" , "}, ""},
  };
  for (const Case& c : cases) {
    const std::string bytes = EncodeFormCsvLine(c.values);
    if (!c.bytes.empty()) {
      EXPECT_EQ(bytes, c.bytes);
    }
    EXPECT_EQ(DecodeFormCsvLine(bytes), c.values) << bytes;
  }
}

TEST(FormCsvLine, LinesOfOtherProgramsAndDamagedLines) {
  struct Case {
    std::string bytes;
    std::vector<std::u16string> values;
  };
  const Case cases[] = {
      {"a;b;c", {u"a", u"b", u"c"}},
      {"a;;c", {u"a", u"", u"c"}},
      {"a;", {u"a"}},
      {";", {u""}},
      {"", {}},
      {"\r\n\"x\"", {}},
      // Only the first line counts.
      {"\"1\";\"2\"\r\n\"3\"\r\n", {u"1", u"2"}},
      {"\"1\"\n\"3\"", {u"1"}},
      // Between quoted values anything may stand.
      {"\"a\",\"b\" , \"c\"", {u"a", u"b", u"c"}},
      {"\"a\"  junk \"b\"", {u"a", u"b"}},
      // A backslash before anything but r, n or a backslash stands for itself.
      {"\"C:\\temp\\x\"", {u"C:\\temp\\x"}},
      // The last value lacks its closing quote: the values before it count.
      {"\"a\";\"b", {u"a"}},
      {"\"", {}},
      // Plain values are taken as they stand.
      {"x\\ny;\"q\"", {u"x\\ny", u"\"q\""}},
      // NUL bytes are characters like any other.
      {std::string("\"a\0b\";\"\0\"", 9), {std::u16string(u"a\0b", 3), std::u16string(u"\0", 1)}},
      // A byte-order mark makes the rest UTF-8; without it the bytes are Windows-1252.
      {"\xEF\xBB\xBF\"\xC3\xA9\"", {u"\u00E9"}},
      {"\"\xC3\xA9\"", {u"\u00C3\u00A9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeFormCsvLine(c.bytes), c.values) << testsupport::ToHex(c.bytes);
}

TEST(FormCsvLine, FirstLineIsReadUpToItsLimit) {
  testsupport::TempDir dir;
  EXPECT_FALSE(ReadFormCsvFirstLine(dir / "missing.csv").has_value());

  WriteBytes(dir / "two.csv", "\"a\";\"b\"\r\n\"c\"\r\n");
  EXPECT_EQ(ReadFormCsvFirstLine(dir / "two.csv"), "\"a\";\"b\"");

  // A 100 MB line without an end: read up to the limit, its unfinished value dropped.
  {
    std::ofstream out(dir / "long.csv", std::ios::binary);
    out << "\"first\";\"";
    const std::string block(1 << 20, 'x');
    for (int k = 0; k < 100; ++k) out << block;
  }
  const std::optional<std::string> line = ReadFormCsvFirstLine(dir / "long.csv");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->size(), limits::kMaxFormCsvLineBytes);
  EXPECT_EQ(DecodeFormCsvLine(*line), std::vector<std::u16string>{u"first"});
}

TEST(FormCsvFile, ExportWritesEveryWidgetInPageAndListOrder) {
  formfiles::Opened o;
  ASSERT_TRUE(o.Open(FormPdf()));
  ASSERT_TRUE(ExportCSVFile(o.form, o.dir / "out.csv"));
  EXPECT_EQ(Bytes(o.dir / "out.csv"), "\"Ann\";\"OFF\";\"ON\";\"\";\"both\";\"both\";\"OFF\";\"\"\r\n");
  EXPECT_TRUE(o.form.errors.empty());

  // A form without widgets gives an empty line.
  formfiles::Opened none;
  ASSERT_TRUE(none.Open(formfiles::FormFile({{}}, {})));
  ASSERT_TRUE(ExportCSVFile(none.form, none.dir / "none.csv"));
  EXPECT_EQ(Bytes(none.dir / "none.csv"), "\r\n");
}

TEST(FormCsvFile, FilesThatCannotBeWrittenOrReadAreReportedAndChangeNothing) {
  formfiles::Opened o;
  ASSERT_TRUE(o.Open(FormPdf()));
  WriteBytes(o.dir / "old.csv", "kept");
  // The target's folder is missing: nothing written, the message names the file.
  EXPECT_FALSE(ExportCSVFile(o.form, o.dir / "no" / "such.csv"));
  ASSERT_EQ(o.form.errors.size(), 1u);
  EXPECT_EQ(o.form.errors[0], u"Error: can not create the following file:  " + (o.dir / "no" / "such.csv").u16string());

  EXPECT_FALSE(ImportCSVFile(o.form, o.dir / "missing.csv"));
  ASSERT_EQ(o.form.errors.size(), 2u);
  EXPECT_EQ(o.form.errors[1], u"Error opening file  " + (o.dir / "missing.csv").u16string());
  EXPECT_EQ(o.form.undopages.Count(), 0u);
  ASSERT_TRUE(ExportCSVFile(o.form, o.dir / "old.csv"));
  EXPECT_EQ(Bytes(o.dir / "old.csv"), "\"Ann\";\"OFF\";\"ON\";\"\";\"both\";\"both\";\"OFF\";\"\"\r\n");
}

TEST(FormCsvFile, ImportFillsWidgetsByPosition) {
  struct Case {
    const char* name;
    std::string csv;
    std::string exported;  // the export right after
  };
  const Case cases[] = {
      {"every kind", "\"Zo\xEB \"\"Z\"\" \\\\ x\";\"on\";\"OFF\";\"y\";\"first\";\"second\";\"ON\";\"l1\\r\\nl2\"\r\n",
       "\"Zo\xEB \"\"Z\"\" \\\\ x\";\"ON\";\"OFF\";\"y\";\"second\";\"second\";\"ON\";\"l1\\r\\nl2\"\r\n"},
      // A radio button turned on turns the others of its group off, on any page.
      {"radio group", "\"\";\"1\";\"ON\";\"\";\"\";\"\";\"ON\"", "\"\";\"OFF\";\"OFF\";\"\";\"\";\"\";\"ON\";\"\"\r\n"},
      {"radio group kept", "\"x\";\"OFF\";\"ON\";\"\";\"\";\"\";\"OFF\"",
       "\"x\";\"OFF\";\"ON\";\"\";\"\";\"\";\"OFF\";\"\"\r\n"},
      // Fewer values fill the first widgets; the rest keep theirs. More values are ignored.
      {"short plain line", "New;ON", "\"New\";\"ON\";\"ON\";\"\";\"both\";\"both\";\"OFF\";\"\"\r\n"},
      {"long line", "a;OFF;ON;x;b;c;OFF;d;e;f;g", "\"a\";\"OFF\";\"ON\";\"x\";\"c\";\"c\";\"OFF\";\"d\"\r\n"},
      // Values Windows-1252 lacks come back through UTF-8.
      {"unicode", "\xEF\xBB\xBF\"\xCE\xA9\xE6\x97\xA5\"", "\xEF\xBB\xBF\"\xCE\xA9\xE6\x97\xA5\";\"OFF\";\"ON\";\"\";\"both\";\"both\";\"OFF\";\"\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    formfiles::Opened o;
    ASSERT_TRUE(o.Open(FormPdf()));
    WriteBytes(o.dir / "in.csv", c.csv);
    const int32_t levels = o.form.pages[0].undolevels;
    ASSERT_TRUE(ImportCSVFile(o.form, o.dir / "in.csv"));
    ASSERT_TRUE(ExportCSVFile(o.form, o.dir / "out.csv"));
    EXPECT_EQ(Bytes(o.dir / "out.csv"), c.exported);
    // The import can be undone: a level of the page it changed.
    EXPECT_EQ(o.form.pages[0].undolevels, levels + 1);
  }
}

TEST(FormCsvFile, ImportIntoAFormWithoutWidgetsChangesNothing) {
  formfiles::Opened o;
  ASSERT_TRUE(o.Open(formfiles::FormFile({{}}, {})));
  WriteBytes(o.dir / "in.csv", "\"a\";\"b\"\r\n");
  const int32_t levels = o.form.pages[0].undolevels;
  EXPECT_TRUE(ImportCSVFile(o.form, o.dir / "in.csv"));
  EXPECT_EQ(o.form.pages[0].undolevels, levels);
}

TEST(FormCsvFile, RoundTripThroughSavedFilesGivesTheSameBytesAndValues) {
  testsupport::TempDir dir;
  WriteBytes(dir / "blank.pdf", FormPdf());
  WriteBytes(dir / "fill.csv",
             "\"Zo\xEB \"\"Z\"\" \\\\ \xE9t\xE9\";\"ON\";\"OFF\";\"y\";\"two words\";\"two words\";\"ON\";\"l1\\r\\nl2\"\r\n");

  FillAndSave(dir / "blank.pdf", dir.path());
  const std::vector<std::string> filled = QpdfFields(dir / "filled.pdf");
  // qpdf marks text values with "u:"; a multi-line value keeps the line ends it was given.
  const std::vector<std::string> expected = {
      "name=\"u:Zo\u00EB \\\"Z\\\" \\\\ \u00E9t\u00E9\" as \"\"", "agree=\"/Yes\" as \"/Yes\"",
      "pick=\"/B\" as \"/Off\"",       "choice=\"u:y\" as \"\"",
      "twice=\"u:two words\" as \"\"", "twice=\"u:two words\" as \"\"",
      "pick=\"/B\" as \"/B\"",         "notes=\"u:l1\\r\\nl2\" as \"\""};
  EXPECT_EQ(filled, expected);

  ExpectRoundTrip(dir / "blank.pdf", dir.path());
}

TEST(FormCsvFile, CorpusFormFilledSavedAndRoundTripped) {
  const fs::path source = fs::path(VELLUMOR_CORPUS) / "py-pdf/012-libreoffice-form_libreoffice-form.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << source << " missing";
  testsupport::TempDir dir;
  // Three text fields, a radio group of two, a combo box, two check boxes, a text field.
  WriteBytes(dir / "fill.csv", "\"Smith\";\"Zo\xEB\";\"1990\";\"OFF\";\"ON\";\"German\";\"ON\";\"OFF\";\"a\\r\\nb\"\r\n");
  FillAndSave(source, dir.path());
  const std::vector<std::string> filled = QpdfFields(dir / "filled.pdf");
  ASSERT_EQ(filled.size(), 9u);
  EXPECT_EQ(filled[0], "Last Name=\"u:Smith\" as \"\"");
  EXPECT_EQ(filled[3].substr(0, 7), "female=");
  EXPECT_NE(filled[3].find(" as \"/Off\""), std::string::npos) << filled[3];
  EXPECT_EQ(filled[4].find(" as \"/Off\""), std::string::npos) << filled[4];
  EXPECT_EQ(filled[6], "gdpr=\"/Yes\" as \"/Yes\"");
  EXPECT_EQ(filled[7], "other=\"/Off\" as \"/Off\"");

  ExpectRoundTrip(source, dir.path());
}

TEST(FormCsvFile, HostileFilesFillWhatTheyCanAndSaveSoundFiles) {
  const std::string cases[] = {
      std::string("\"a\0b\";\"ON\0\";\"\0\"", 15),
      "\"unclosed;\"ON",
      "\"\xEF\xBB\xBF\";\"\xFF\xFE\"",
      "\xEF\xBB\xBF\"\xC3\";\"\xFF\x80\xBF\"",
      ";;;;;;;;;;;;;;;;;;;;;;;;;;;",
  };
  for (const std::string& csv : cases) {
    SCOPED_TRACE(testsupport::ToHex(csv));
    formfiles::Opened o;
    ASSERT_TRUE(o.Open(FormPdf()));
    WriteBytes(o.dir / "in.csv", csv);
    ASSERT_TRUE(ImportCSVFile(o.form, o.dir / "in.csv"));
    ASSERT_EQ(o.form.SavePDFNEW(o.dir / "out.pdf"), 1);
    ExpectSound(o.dir / "out.pdf");
  }
}

// Calculated fields: a = "1", b = "2,5", c = "x", and the field "r" that holds the result.
namespace {

std::string CalcPdf(const std::string& script, int order = 1) {
  auto tx = [](const std::string& name, const std::string& value, int y) {
    return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + ") /V (" + value + ") /Rect [50 " +
           std::to_string(y) + " 250 " + std::to_string(y + 20) + "] /P 3 0 R >>";
  };
  return formfiles::FormFile(
      {{4, 5, 6, 7}},
      {tx("a", "1", 700), tx("b", "2,5", 650), tx(" c ", "x", 600),
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (r) /V (old) /Rect [50 550 250 570] /P 3 0 R /AA << /C << /S "
       "/JavaScript /JS (" +
           script + ") >> >> >>"},
      order > 0 ? "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] /CO [7 0 R] >>"
                : "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >>");
}

}  // namespace

TEST(FieldCalculation, SimpleCalculateOverNamedFields) {
  struct Case {
    std::string script;
    std::u16string result;
  };
  const Case cases[] = {
      {"AFSimple_Calculate(\"SUM\", new Array(\"a\", \"b\", \"c\"));", u"3.5"},
      {"AFSimple_Calculate(\"AVG\", new Array(\"a\", \"b\", \"c\"));", u"1.75"},
      {"AFSimple_Calculate(\"MIN\", new Array(\"a\", \"b\", \"c\"));", u"1"},
      {"AFSimple_Calculate(\"MAX\", new Array(\"a\", \"b\", \"c\"));", u"2.5"},
      {"AFSimple_Calculate(\"PRD\", new Array(\"a\", \"b\", \"c\"));", u"2.5"},
      // Names nobody bears: a sum of nothing is 0, a maximum of nothing is no number.
      {"AFSimple_Calculate(\"SUM\", new Array(\"nobody\"));", u"0"},
      {"AFSimple_Calculate(\"PRD\", new Array(\"nobody\"));", u"1"},
      {"AFSimple_Calculate(\"MAX\", new Array(\"nobody\"));", u""},
      // Blanks around a name in the script or the field's name still match; case counts.
      {"AFSimple_Calculate(\"SUM\", new Array(\" a \", \"c\", \"B\"));", u"1"},
      {"AFSimple_Calculate(\"sum\", new Array(\"a\"));", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    formfiles::Opened o;
    ASSERT_TRUE(o.Open(CalcPdf(c.script)));
    EXPECT_EQ(InterPretScript(o.form, o.List(0)[3].cscript), c.result);
    bool needtocalc = true;
    CalculateFormFields(o.form, true, needtocalc);
    EXPECT_FALSE(needtocalc);
    EXPECT_EQ(GetTextOfField(o.form, u"r"), c.result);
    EXPECT_TRUE(o.List(0)[3].comchanged);
  }
}

TEST(FieldCalculation, ThirtyTwoBitSumsOrderAndFieldsLeftAlone) {
  bool needtocalc = true;
  // 0.1 + 0.2 in 32-bit floats.
  formfiles::Opened o;
  ASSERT_TRUE(o.Open(CalcPdf("AFSimple_Calculate(\"SUM\", new Array(\"p\", \"q\"));")));
  TComment& a = o.List(0)[0];
  TComment& b = o.List(0)[1];
  a.caption = u"p", b.caption = u"q", a.text = u"0.1", b.text = u"0.2";
  CalculateFormFields(o.form, true, needtocalc);
  EXPECT_EQ(GetTextOfField(o.form, u"r"), u"0.300000011920929");
  // A sum past the largest float is no number a field could show; an operand no float can hold
  // is skipped.
  a.text = u"3e38", b.text = u"3e38";
  CalculateFormFields(o.form, true, needtocalc);
  EXPECT_EQ(GetTextOfField(o.form, u"r"), u"");
  a.text = u"1e39", b.text = u"2";
  CalculateFormFields(o.form, true, needtocalc);
  EXPECT_EQ(GetTextOfField(o.form, u"r"), u"2");

  // A script that is no simple calculation is not run.
  formfiles::Opened other;
  ASSERT_TRUE(other.Open(CalcPdf("event.value = 1;")));
  EXPECT_EQ(InterPretScript(other.form, other.List(0)[3].cscript), u"");
  CalculateFormFields(other.form, true, needtocalc);
  EXPECT_EQ(GetTextOfField(other.form, u"r"), u"old");

  // Not in the calculation order: the script is never run.
  formfiles::Opened unordered;
  ASSERT_TRUE(unordered.Open(CalcPdf("AFSimple_Calculate(\"SUM\", new Array(\"a\"));", 0)));
  CalculateFormFields(unordered.form, true, needtocalc);
  EXPECT_EQ(GetTextOfField(unordered.form, u"r"), u"old");

  // A later order sees an earlier result; two fields named alike give the first one's value.
  formfiles::Opened chain;
  ASSERT_TRUE(chain.Open(CalcPdf("AFSimple_Calculate(\"SUM\", new Array(\"a\", \"a\"));")));
  TComment& first = chain.List(0)[0];
  first.cscript = u"AFSimple_Calculate(\"SUM\", new Array(\"r\", \"b\"));";
  first.cscriptissimple = true;
  first.calcorder = 2;
  chain.List(0)[3].calcorder = 1;
  chain.List(0)[2].caption = u"a";  // a second field named a, after the first
  CalculateFormFields(chain.form, true, needtocalc);
  // r := a + a ("1" twice: the second field named a is not seen) = 2, then a := r + b = 4.5.
  EXPECT_EQ(GetTextOfField(chain.form, u"r"), u"2");
  EXPECT_EQ(GetTextOfField(chain.form, u"a"), u"4.5");
}

TEST(FieldCalculation, OffMeansNothingAtAll) {
  formfiles::Opened o;
  ASSERT_TRUE(o.Open(CalcPdf("AFSimple_Calculate(\"SUM\", new Array(\"a\"));")));
  bool needtocalc = true;
  CalculateFormFields(o.form, false, needtocalc);
  EXPECT_TRUE(needtocalc);
  EXPECT_EQ(GetTextOfField(o.form, u"r"), u"old");
  EXPECT_FALSE(o.List(0)[3].comchanged);
}
