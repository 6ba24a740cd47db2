// Whether a run's font can show a typed character: its code must read back as the character and
// the font's program must have the glyph. Fonts of each kind on one page: subsets made with
// fontTools from DejaVu Sans, a standard font with /Differences, a Type3 font.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// A subset of DejaVu Sans with the glyphs of "Helo"; retain keeps every glyph's number.
std::string SubsetProgram(const TempDir& dir, bool retain) {
  // Each variant gets its own name, since one test makes both in the same directory.
  const std::filesystem::path out = dir / (retain ? "retained.ttf" : "subset.ttf");
  // With -c, Python's sys.argv[1] is the first argument after the script: source font, output
  // path, then 1 or 0 for keeping glyph numbers. Without retain_gids the kept glyphs are
  // renumbered from the start, and two-byte codes that are themselves glyph numbers would no
  // longer reach them.
  const std::string script =
      "import sys\n"
      "from fontTools import subset\n"
      "from fontTools.ttLib import TTFont\n"
      "o = subset.Options(); o.retain_gids = sys.argv[3] == '1'; o.notdef_outline = True\n"
      "f = TTFont(sys.argv[1]); s = subset.Subsetter(o); s.populate(text='Helo'); s.subset(f); f.save(sys.argv[2])\n";
  const auto r = testsupport::Run({"/usr/bin/python3", "-c", script, testsupport::kDejaVuSans.string(), out.string(),
                                   retain ? "1" : "0"});
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(out, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Both ends count, as they do for /FirstChar and /LastChar: 32 to 122 gives 91 entries.
std::string Widths(int from, int to, int w) {
  std::string s = "[";
  for (int i = from; i <= to; ++i) s += std::to_string(w) + " ";
  return s + "]";
}

struct FontRow {
  const char* what;
  char32_t shows, lacks;
};

// One page with font /F1 made of `objects` (the font first, as object 3), a run in it.
bool OpenWithFont(TDocument& doc, const TempDir& dir, const std::vector<std::string>& objects) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  // Catalog and page tree take numbers 1 and 2, so the font's objects run from 3 and the page
  // follows them. With five font objects (3 to 7) the page is 8 and its contents 9. References
  // written inside the objects rely on this order.
  d.Add("<< /Type /Pages /Kids [" + std::to_string(3 + objects.size()) + " 0 R] /Count 1 >>");
  for (const std::string& o : objects) d.Add(o);
  const int page = static_cast<int>(3 + objects.size());
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(page + 1) + " 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 72 700 Td (a) Tj ET"));
  const std::filesystem::path in = dir / "font.pdf";
  testsupport::WriteBytes(in, d.Build());
  // A malformed font definition stops here, so it cannot pass for a wrong answer of the character
  // lookup.
  if (testsupport::Run({"qpdf", "--check", in.string()}).status != 0) return false;
  return doc.openthePDFnow(in);
}

TEST(TypingFonts, ACodeCountsOnlyWhenTheFontShowsTheCharacter) {
  TempDir dir;
  const std::string subset = SubsetProgram(dir, false), retained = SubsetProgram(dir, true);
  // Left open on purpose: each case adds its own /FontFile2 reference and the closing brackets, as
  // the program's object number differs.
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontBBox [0 -300 "
                                 "1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -236 /CapHeight 700 /StemV 80 ";
  // The codes are the glyph numbers of H, e, l and o in the unsubset font, so this map fits only
  // the retained program. The letter l is code 004F, and z has no entry.
  const std::string tounicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 4 beginbfchar "
      "<002B> <0048> <0048> <0065> <004F> <006C> <0052> <006F> endbfchar endcmap end end";
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    char32_t shows, lacks;
  } cases[] = {
      {"WinAnsi TrueType subset",
       {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FirstChar 32 /LastChar 122 /Widths " +
            Widths(32, 122, 600) + " /Encoding /WinAnsiEncoding /FontDescriptor 4 0 R >>",
        descriptor + "/FontFile2 5 0 R >>", minipdf::Stream("/Length1 " + std::to_string(subset.size()), subset)},
       U'l', U'z'},
      {"Identity-H subset",
       {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H /DescendantFonts [4 0 R] "
        "/ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R /DW 600 /CIDToGIDMap /Identity >>",
        descriptor + "/FontFile2 6 0 R >>", minipdf::Stream("/Length1 " + std::to_string(retained.size()), retained),
        minipdf::Stream("", tounicode)},
       U'l', U'z'},
      // Code 97 shows "b" here: typing "a" must not write it.
      {"Type1 with /Differences, no ToUnicode",
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /BaseEncoding "
        "/WinAnsiEncoding /Differences [97 /b] >> >>"},
       U'b', U'a'},
      {"Type3 with a procedure for a only",
       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
        "<< /a 4 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 /Widths "
        "[500 500] >>",
        minipdf::Stream("", "500 0 d0 0 0 500 500 re f")},
       U'a', U'b'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDocument doc;
    ASSERT_TRUE(OpenWithFont(doc, dir, c.objects));
    doc.InterpretPageAgain(0);
    // Stays -1 when the page yields no text object, which the check after the loop turns into a
    // failure.
    int32_t fontnr = -1;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i)
      if (doc.texte[i].objtyp == kObjText) fontnr = doc.texte[i].fontnr;
    ASSERT_GE(fontnr, 0);
    char16_t code = 0;
    EXPECT_TRUE(doc.CodeForCharacter(fontnr, c.shows, code));
    // In the WinAnsi case z is code 122, inside both the encoding and the widths, so only the
    // missing glyph can rule it out. In the Type3 case /Differences names b at 98, but /CharProcs
    // has no procedure for it.
    EXPECT_FALSE(doc.CodeForCharacter(fontnr, c.lacks, code));
  }
}

}  // namespace
