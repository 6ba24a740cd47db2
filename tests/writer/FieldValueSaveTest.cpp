// Form values through a save: a value nobody edited goes back with the bytes it was read with
// (its string, its line ends), a widget's /Contents never becomes a value, and a value typed anew
// keeps the line ends it was typed with. qpdf reads the values of source and copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

struct TValueCase {
  const char* name;
  const char* entry;  // the widget's /V entry as the file holds it (empty: none)
  const char* extra;  // other entries of the widget
};

// Text fields, one widget each: an empty literal, an empty hex string, a multi-line value with LF
// inside and a CR last, a field without /V whose widget has /Contents, and a plain value.
constexpr TValueCase kValueCases[] = {
    {"empty", "/V ()", ""},
    {"emptyhex", "/V <>", ""},
    {"lines", "/V (one\ntwo\r)", "/Ff 4096"},
    {"tooltip", "", "/Contents (a tooltip)"},
    {"plain", "/V (hello)", ""},
    {"utf16", "/V <FEFF00E90020263A>", ""},
};

std::string ValueForm() {
  minipdf::Document d;
  std::string fields;
  for (size_t i = 0; i < std::size(kValueCases); ++i) fields += std::to_string(4 + i) + " 0 R ";
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
        "] /DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>");
  d.Add("<< /Type /Pages /Kids [" + std::to_string(4 + std::size(kValueCases)) + " 0 R] /Count 1 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  int y = 20;
  for (const TValueCase& c : kValueCases) {
    d.Add(std::string("<< /Type /Annot /Subtype /Widget /FT /Tx /T (") + c.name + ") /Rect [20 " + std::to_string(y) +
          " 200 " + std::to_string(y + 30) + "] /DA (/Helv 10 Tf 0 g) " + c.entry + " " + c.extra + " >>");
    y += 40;
  }
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + fields + "] >>");
  return d.Build();
}

// The value qpdf reads for the field `fullname` ("u:text" quoted, or null; "missing").
std::string QpdfValueOf(const fs::path& file, const std::string& fullname) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  const auto m =
      testsupport::RegexSearch(json, R"re("fullname": ")re" + fullname + R"re(",[^}]*?"value": ("(?:[^"\\]|\\.)*"|null))re");
  return m ? (*m)[1] : "missing";
}

TComment* ValueWidget(TDocument& doc, const std::u16string& name) {
  for (uint32_t p = 0; p < doc.pages.Count(); ++p)
    for (uint32_t a = 0; doc.pages[p].annots && a < doc.pages[p].annots->Count(); ++a) {
      TComment& c = (*doc.pages[p].annots)[a];
      if (c.kind == 7 && c.captionsetted && c.caption == name) {
        doc.apage = &doc.pages[p];
        return &c;
      }
    }
  return nullptr;
}

}  // namespace

TEST(FieldValueSave, UnchangedValuesKeepTheirBytesAndEditedOnesTheirLineEnds) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  const fs::path in = dir / "in.pdf";
  testsupport::WriteBytes(in, ValueForm());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", in.string()}).status, 0);

  const fs::path unchanged = dir / "unchanged.pdf";
  {
    testsupport::TRecordingDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(in));
    ASSERT_EQ(doc.SavePDFNEW(unchanged), 1);
  }
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", unchanged.string()}).status, 0);
  const std::string written = testsupport::ReadText(unchanged);
  for (const TValueCase& c : kValueCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QpdfValueOf(unchanged, c.name), QpdfValueOf(in, c.name));
    // The string as read, byte for byte.
    const std::string entry = c.entry;
    if (!entry.empty()) {
      EXPECT_NE(written.find(entry.substr(3)), std::string::npos);
    }
  }
  EXPECT_EQ(QpdfValueOf(unchanged, "tooltip"), "null");

  // Values typed anew: line ends as typed, an empty value empty; the others as read.
  const fs::path edited = dir / "edited.pdf";
  {
    testsupport::TRecordingDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(unchanged));
    for (const auto& [name, value] : {std::pair<std::u16string, std::u16string>{u"lines", u"alpha\nbeta\n"},
                                      {u"plain", u""}}) {
      TComment* c = ValueWidget(doc, name);
      ASSERT_NE(c, nullptr);
      doc.acom = c;
      doc.SetCommentText(false, value);
      c->comchanged = true;
    }
    ASSERT_EQ(doc.SavePDFNEW(edited), 1);
  }
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", edited.string()}).status, 0);
  EXPECT_EQ(QpdfValueOf(edited, "lines"), R"("u:alpha\nbeta\n")");
  EXPECT_EQ(QpdfValueOf(edited, "plain"), R"("u:")");
  for (const char* kept : {"empty", "emptyhex", "tooltip", "utf16"}) EXPECT_EQ(QpdfValueOf(edited, kept), QpdfValueOf(in, kept)) << kept;
}
