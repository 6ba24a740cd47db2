// Saving a file this writer made, again and again: each save writes every object once, so the
// file does not grow with the number of saves. The /Annots arrays are written over the ones the
// file has, and the form's default fonts are written only when an appearance names them. The
// oracle is qpdf: its check, the objects it lists, and which of them the trailer reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The objects of a file as qpdf lists them, and those nothing reaches from the trailer.
struct TObjectCensus {
  bool ok = false;
  std::vector<std::string> objects;    // "n g", in qpdf's order
  std::vector<std::string> unreached;  // "n g"
};

TObjectCensus Census(const fs::path& file) {
  TObjectCensus census;
  const testsupport::CommandResult r = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", file.string()});
  if (r.status != 0 && r.status != 3) return census;
  // Each object of the second element of "qpdf" opens on a line of its own, six spaces in;
  // a reference is a JSON string "n g R" (strings of the file are written "u:..." or "b:...").
  std::map<std::string, std::set<std::string>> refs;
  std::string current;
  const testsupport::TextPattern key(R"re(^      "(obj:(\d+ \d+) R|trailer)": )re");
  const testsupport::TextPattern ref(R"re("(\d+ \d+) R")re");
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (const auto m = key.Search(line)) {
      current = (*m)[1] == "trailer" ? "trailer" : std::string((*m)[2]);
      if (current != "trailer") census.objects.push_back(current);
      refs[current];
      continue;
    }
    if (current.empty()) continue;
    for (const auto& m : ref.All(line)) refs[current].insert(m[1]);
  }
  if (!refs.count("trailer")) return census;
  std::set<std::string> reached;
  std::vector<std::string> work{"trailer"};
  while (!work.empty()) {
    const std::string n = work.back();
    work.pop_back();
    if (!reached.insert(n).second) continue;
    const auto at = refs.find(n);
    if (at != refs.end()) work.insert(work.end(), at->second.begin(), at->second.end());
  }
  for (const std::string& n : census.objects)
    if (!reached.count(n)) census.unreached.push_back(n);
  census.ok = true;
  return census;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// A form with a text field that has its appearance, a note and a link; page 1 names its
// annotations through an array object, page 2 in place.
minipdf::Document FormAndAnnotations() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> /Annots 6 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> /Annots [10 0 R] >>");
  d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
  d.Add("[7 0 R 11 0 R]");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Smith) /Rect [10 150 110 170] /F 4 "
        "/DA (/Helv 10 Tf 0 g) /AP << /N 8 0 R >> /P 3 0 R >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /Helv 12 0 R >> >>",
                        "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (Smith) Tj ET EMC"));
  d.Add("<< /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 12 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 1] /Dest [3 0 R /XYZ 0 200 0] >>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [200 150 220 170] /Contents (a note) /C [1 1 0] >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d;
}

// A widget made in the program on page p, as the form tools make one.
TComment& NewField(TDocument& doc, uint32_t p, const std::u16string& type, int32_t ff, const std::u16string& name,
                   float y) {
  doc.apage = &doc.pages[p];
  TComment& c = *doc.pages[p].annots->Add();
  CreateCommentLists(c, doc.CommentBindings());
  c.kind = 7;
  c.flex = doc.getnewflex();
  c.x1 = 2.5f;
  c.y1 = y;
  c.x2 = 3.2f;
  c.y2 = y + 0.3f;
  c.flags = 4;
  c.formtype = type;
  c.ffflags = ff;
  c.caption = name;
  c.captionsetted = true;
  return c;
}

// The first page of a file at 36 dpi, as Poppler paints it.
std::string Render(const fs::path& file, const fs::path& stem) {
  testsupport::Run({"pdftoppm", "-r", "36", "-png", "-singlefile", file.string(), stem.string()});
  return ReadText(fs::path(stem.string() + ".png"));
}

// The fields qpdf reads: full name and value, in its order.
std::vector<std::string> FieldValues(const fs::path& file) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  std::vector<std::string> fields;
  for (const auto& m : testsupport::TextPattern(R"re("fullname": "([^"]*)")re").All(json)) fields.push_back(m[1]);
  for (const auto& m : testsupport::TextPattern(R"re("value": ("[^"]*"|null|\[))re").All(json)) fields.push_back(m[1]);
  return fields;
}

}  // namespace

TEST(ResaveQpdf, EverySaveOfOwnOutputWritesEachObjectOnce) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  struct Case {
    const char* what;
    minipdf::Document source;  // used when file is empty
    std::string file;          // a corpus file
    bool addfields;            // a check box and a push button made in the first session
    bool formfonts;            // the first save writes the form's default fonts
  };
  const std::vector<Case> cases = {
      {"no annotations", [] {
         minipdf::Document d;
         d.Add("<< /Type /Catalog /Pages 2 0 R >>");
         d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << >> >>");
         d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
         return d;
       }(), "", false, false},
      {"form and annotations", FormAndAnnotations(), "", false, false},
      {"fields made in the program", FormAndAnnotations(), "", true, true},
      {"LibreOffice form", {}, "py-pdf/012-libreoffice-form_libreoffice-form.pdf", false, false},
      {"annotated file", {}, "py-pdf/024-annotations_annotated_pdf.pdf", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    fs::path in = dir / "in.pdf";
    if (k.file.empty()) {
      WriteBytes(in, k.source.Build());
    } else {
      in = fs::path(VELLUMOR_CORPUS) / k.file;
      if (!fs::exists(in)) {
        ADD_FAILURE() << in << " missing";
        continue;
      }
    }
    size_t first = 0;
    std::string render, second;
    std::vector<std::string> fields;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const fs::path out = dir / ("round" + std::to_string(round) + ".pdf");
      {
        testsupport::TRecordingDocument doc;
        ASSERT_TRUE(doc.openthePDFnow(in));
        if (k.addfields && round == 1) {
          NewField(doc, 0, u"/Btn", 0, u"agree", 0.5f).ischecked = true;
          NewField(doc, 0, u"/Btn", 0x10000, u"send", 1.0f).ca = u"Send";
        }
        ASSERT_EQ(doc.SavePDFNEW(out), 1);
      }
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0) << "qpdf --check " << out;
      const TObjectCensus census = Census(out);
      ASSERT_TRUE(census.ok) << out;
      EXPECT_TRUE(census.unreached.empty()) << "objects nothing names: " << Joined(census.unreached);
      const std::string picture = Render(out, dir / ("page" + std::to_string(round)));
      EXPECT_FALSE(picture.empty());
      // Only what an appearance names: the check box's ZapfDingbats, the push button's Helvetica.
      const std::string bytes = ReadText(out);
      if (round == 1) {
        EXPECT_EQ(bytes.find("/Name /Helv") != std::string::npos, k.formfonts);
        EXPECT_EQ(bytes.find("/Name /ZaDb") != std::string::npos, k.formfonts);
      }
      // A save of a save of ours, unchanged, writes the same bytes but for the document ID.
      const std::string masked = testsupport::RegexReplace(bytes, R"re(/ID \[[^\]]*\])re", "/ID");
      if (round == 2) second = masked;
      if (round == 3) {
        EXPECT_TRUE(masked == second) << "the third save differs from the second";
      }
      if (round == 1) {
        first = census.objects.size();
        render = picture;
        fields = FieldValues(out);
      } else {
        EXPECT_EQ(census.objects.size(), first) << Joined(census.objects);
        EXPECT_EQ(picture, render) << "page 1 painted differently after save " << round;
        EXPECT_EQ(FieldValues(out), fields);
      }
      in = out;
    }
  }
}
