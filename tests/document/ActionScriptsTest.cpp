// Actions and scripts of annotations and fields are kept as text: /A and /AA as their entries
// (a referenced dictionary written out one level), the calculation, keystroke and format scripts
// from strings or streams. Nothing read runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormFiles.h"

using namespace vellumor;
using formfiles::FormFile;
using formfiles::Opened;

namespace {

// Builds the widget dictionary that both tests place as object 4. The entries are pasted in as
// they are, just before the closing brackets, so they must be whole key and value pairs; an empty
// string leaves a plain text field named total.
std::string Field(const std::string& entries) {
  return "<< /Type /Annot /Subtype /Widget /FT /Tx /T (total) /Rect [0 0 90 20] " + entries + " >>";
}

// Only whole lines that are equal count, not lines that merely contain the text, so a caller
// expecting 1 also catches a message reported twice.
int CountLines(const std::vector<std::u16string>& lines, const std::u16string& line) {
  int n = 0;
  for (const std::u16string& l : lines) n += l == line ? 1 : 0;
  return n;
}

TEST(ActionScripts, CalculationKeystrokeAndFormatScripts) {
  const std::string calc = "AFSimple_Calculate(\"SUM\", new Array (\"a\", \"b\"));";
  struct Case {
    const char* name;
    std::string aa;
    std::vector<std::string> more;  // objects 5 on
    std::u16string cscript, kscript, fscript;
    // Expected true where the calculation script holds AFSimple_Calculate. The keystroke row stays
    // false although its script calls an AF function too, and so does the plain script AB.
    bool simple;
    // False for the two rows whose script cannot be had: the JBIG2 stream and the reference to
    // object 9, which the file lacks.
    bool clean;
    std::u16string status;  // a line of the opening window, if any
  };
  // The literals are escaped twice, once for C++ and once for PDF: the keystroke row's file holds
  // \(2\), \n and "\\", which must be read as (2), a line feed and a single backslash. The hex row
  // beginning FEFF is big-endian UTF-16, while <4142> has no byte-order mark and gives one
  // character per byte, AB.
  const Case cases[] = {
      {"referenced action, Flate stream",
       "/AA << /C 5 0 R >>",
       {"<< /S /JavaScript /JS 6 0 R >>", minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(calc))},
       std::u16string(calc.begin(), calc.end()), u"", u"", true, true, u""},
      {"escaped literal strings",
       "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2\\);\\nx = \"\\\\\";) >> /F << /S /JavaScript /JS "
       "(f\\(\\)) >> >>",
       {}, u"", u"AFNumber_Keystroke(2);\nx = \"\\\";", u"f()", false, true, u""},
      {"UTF-16 hex string",
       "/AA << /C << /S /JavaScript /JS <FEFF0041004600530069006D0070006C0065005F00430061006C00630075006C006100740065> >> >>",
       {}, u"AFSimple_Calculate", u"", u"", true, true, u""},
      {"referenced /AA with a hex string", "/AA 5 0 R", {"<< /C << /S /JavaScript /JS <4142> >> >>"}, u"AB", u"", u"",
       false, true, u""},
      {"unsupported filter",
       "/AA << /C << /S /JavaScript /JS 5 0 R >> >>",
       {minipdf::Stream("/Filter /JBIG2Decode", "xyz")},
       u"", u"", u"", false, false, u"This compression is not supported: /JBIG2Decode"},
      {"missing stream", "/AA << /C << /S /JavaScript /JS 9 0 R >> >>", {}, u"", u"", u"", false, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    // The field must come first: objects are numbered from 4 in this order, so the references 5 0
    // R and 6 0 R in the rows mean the first and second of the added ones.
    std::vector<std::string> objects = {Field(c.aa)};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    ASSERT_TRUE(o.Open(FormFile({{4}}, objects), c.clean));
    const TComment& f = o.List(0)[0];
    EXPECT_EQ(f.cscript, c.cscript) << testsupport::ShowUtf16(f.cscript);
    EXPECT_EQ(f.kscript, c.kscript) << testsupport::ShowUtf16(f.kscript);
    EXPECT_EQ(f.fscript, c.fscript) << testsupport::ShowUtf16(f.fscript);
    EXPECT_EQ(f.cscriptissimple, c.simple);
    // The entry's text is kept in every row, also when its script was taken out or could not be
    // read.
    EXPECT_TRUE(f.aactions.starts_with(u"/AA")) << testsupport::ShowUtf16(f.aactions);
    EXPECT_EQ(CountLines(o.form.statuslines, c.status), c.status.empty() ? 0 : 1);
    // The rest of the record is read on, and the loader's state is the file's again.
    EXPECT_EQ(f.caption, u"total");
    // Coordinates are stored in inches, so the right edge at 90 units becomes 1.25.
    EXPECT_FLOAT_EQ(f.x2, 90 / 72.0f);
    EXPECT_EQ(o.form.flen, static_cast<int32_t>(o.form.filedata.size()));
  }
}

TEST(ActionScripts, ActionTexts) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> more;
    std::u16string action, aactions;
  };
  // The two layouts differ. A direct entry has each token followed by CR LF; a referenced one has
  // its key, a space and the object's tokens parted by CR alone. Only one level is written out:
  // /Next stays as 6 0 R, and the address in object 6 does not appear.
  const Case cases[] = {
      {"direct /A with a nested dictionary",
       "/A << /S /Launch /F << /Type /Filespec /F (calc.exe) >> >>",
       {},
       u"/A\r\n<<\r\n/S\r\n/Launch\r\n/F\r\n<<\r\n/Type\r\n/Filespec\r\n/F\r\n(calc.exe)\r\n>>\r\n>>\r\n",
       u""},
      {"referenced /A is written out",
       "/A 5 0 R",
       {"<< /S /URI /URI (https://example.org/) /Next 6 0 R >>", "<< /S /URI /URI (http://x) >>"},
       u"/A <<\r\r/S\r/URI\r/URI\r(https://example.org/)\r/Next\r6\r0\rR\r>>\r",
       u""},
      {"referenced /A that is missing", "/A 9 0 R", {}, u"", u""},
      {"other triggers stay in the additional actions",
       "/AA << /Fo 5 0 R /V << /S /JavaScript /JS (v) >> >>",
       {"<< /S /JavaScript /JS (focus) >>"},
       u"",
       u"/AA\r\n<<\r\n/Fo\r\n5\r\n0\r\nR\r\n/V\r\n<<\r\n/S\r\n/JavaScript\r\n/JS\r\n(v)\r\n>>\r\n>>\r\n"},
      {"referenced /AA is written out",
       "/AA 5 0 R",
       {"<< /Fo 6 0 R >>", "<< /S /JavaScript /JS (focus) >>"},
       u"",
       u"/AA <<\r\r/Fo\r6\r0\rR\r>>\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    std::vector<std::string> objects = {Field(c.entries)};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    // Works out to false only for the row naming object 9 with no added objects. A new row that
    // has both a dangling reference and added objects would be expected to open clean.
    ASSERT_TRUE(o.Open(FormFile({{4}}, objects), !c.more.empty() || c.entries.find("9 0 R") == std::string::npos));
    const TComment& f = o.List(0)[0];
    EXPECT_EQ(f.action, c.action) << testsupport::ShowUtf16(f.action);
    EXPECT_EQ(f.aactions, c.aactions) << testsupport::ShowUtf16(f.aactions);
    // Only /C, /K and /F inside /AA fill these. The /F in the first row belongs to a file
    // specification under /A, and the JavaScript under /V and /Fo stays in the entry's text alone.
    EXPECT_TRUE(f.cscript.empty() && f.kscript.empty() && f.fscript.empty());
    EXPECT_FALSE(o.form.er);
  }
}

}  // namespace
