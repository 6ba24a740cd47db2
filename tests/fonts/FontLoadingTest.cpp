// Font loading: the font dictionaries, names and encodings, ToUnicode maps, CID fonts and the
// shared stream reading, on small files written here; damaged fonts load what they can; and on
// real files the records agree with pdffonts and the code-to-Unicode maps with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/ToUnicode.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Objects 1 to 4: the catalog, the page tree, one page whose fonts /F1 ... /Fn are objects 5 ...,
// and its content. The caller adds the n fonts next, then any further objects.
minipdf::Document PageOfFonts(int fonts) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string res;
  // For two fonts this gives "/F1 5 0 R /F2 6 0 R ", so a test's font /Fn has to be added as
  // object n + 4.
  for (int i = 0; i < fonts; ++i) res += "/F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + res +
        ">> >> /Contents 4 0 R >>");
  // The content shows no text, so the font records the tests find come from the page's resources
  // and not from any use of the fonts.
  d.Add(minipdf::Stream("", "BT ET"));
  return d;
}

// Opens the file; qpdf must find it sound first unless the test damages it on purpose.
void OpenLoaded(TDocument& form, const TempDir& dir, const std::string& pdf, bool clean = true) {
  // The fixed name lets a test run another tool on the same file after the opening.
  const auto file = dir / "fonts.pdf";
  testsupport::WriteBytes(file, pdf);
  if (clean) {
    const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
    // A failed ASSERT leaves just this helper, not the test that called it, so tests check the
    // number of records themselves where they depend on it.
    ASSERT_EQ(check.status, 0) << check.out;
  }
  ASSERT_TRUE(form.openthePDFnow(file));
}

// The records of the file's own fonts; the default font every opening adds is left out.
uint32_t FileFontCount(const TDocument& form) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (!form.fonts[i].writeonlywhenused) ++n;
  return n;
}

// Takes the name with its slash and gives the first record that has it. The reference points into
// the form's list, so it is good only while the form and its records stay.
const TFontRec& Font(const TDocument& form, const std::u16string& resname) {
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].resname == resname) return form.fonts[i];
  ADD_FAILURE() << "no font " << testsupport::ShowUtf16(resname);
  // Static, so that the reference is still valid after the return: the test has failed by then but
  // can go on reading fields.
  static TFontRec none;
  return none;
}

// A record without a map and one with an empty map both give an empty list; hastounicode is what
// shows that the dictionary named a map.
std::vector<TToUnicodeRange> Ranges(const TFontRec& f) {
  std::vector<TToUnicodeRange> out;
  if (f.tounicode)
    for (uint32_t i = 0; i < f.tounicode->Count(); ++i) out.push_back((*f.tounicode)[i]);
  return out;
}

// Writes each range as (from,to,dest) in hex without leading zeros, in the order of the record, so
// one string comparison checks values, number and order.
std::string ShowRanges(const TFontRec& f) {
  std::string s;
  char buf[64];
  for (const TToUnicodeRange& r : Ranges(f)) {
    std::snprintf(buf, sizeof buf, "(%X,%X,%X) ", r.from, r.to, r.dest);
    s += buf;
  }
  return s;
}

// Slots count from the first entry of /Widths, not from code 0: with /FirstChar 32, slot 3 belongs
// to code 35.
std::vector<int> WidthSlots(const TFontRec& f) {
  std::vector<int> out;
  for (int i = 0; i < 256; ++i)
    if (f.haswidth[static_cast<size_t>(i)]) out.push_back(i);
  return out;
}

// The first token at a recorded position.
std::string TokenAt(TDocument& form, int32_t pos) {
  // The reader stays behind the token, so a ReadToken right after this gives the one that follows.
  // Several tests use that to look one token further.
  form.SeekFile(pos);
  return form.ReadToken();
}

// Holds the forms a map can take: single codes, a surrogate pair, a range with an array of
// targets, one of them two characters long, and a range with a running target.
const std::string kCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Test-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar\n<01> <0041>\n<02> <D835DC00>\nendbfchar\n"
    "2 beginbfrange\n<10> <11> [<0066> <00660069>]\n<20> <7E> <0020>\nendbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";
// Each member of the array form becomes a range of its own, while <20> <7E> stays whole. A target
// of two UTF-16 units is packed into one number: 0066 0069 shows as 660069.
const std::string kCMapRanges = "(1,1,41) (2,2,D835DC00) (10,10,66) (11,11,660069) (20,7E,20) ";

}  // namespace

TEST(FontLoading, DictionaryEntriesNamesAndSimpleEncodings) {
  TempDir dir;
  // The twelve fonts take objects 5 to 16, so what they refer to starts at 17. Another font would
  // move all those references.
  minipdf::Document d = PageOfFonts(12);
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica-Bold /FirstChar 32 /Widths [500 600 x 700]"
        " /FontBBox [-50 -200 1000 900] >>");                                               // 5  /F1
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");                      // 6  /F2
  d.Add("<< /Type /Font /Encoding /WinAnsiEncoding /Subtype /Type1 /BaseFont /Arial,Bold >>");  // 7  /F3
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /Arial-BoldMT /Encoding /MacRomanEncoding >>");  // 8
  d.Add("<< /Type /Font /BaseFont /ABC+Foo#20Bar >>");                                       // 9  /F5
  d.Add("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs 17 0 R /FirstChar 0"
        " /Widths 19 0 R /FontBBox [0 0 750 750] /Encoding << /BaseEncoding /MacRomanEncoding"
        " /Differences [32 /space /a 65 /A] >> /Resources << >> >>");                        // 10 /F6
  d.Add("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 x 0 0] /Widths 20 0 R /CharProcs << /g 18 0 R >>"
        " /FontBBox [0 0 1 1] /Encoding << /Differences [0 /g] >> >>");                        // 11 /F7
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");                        // 12 /F8
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding 21 0 R >>");             // 13 /F9
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding /90ms-RKSJ-H >>");     // 14 /F10
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H >>");           // 15 /F11
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /Bar /Encoding"
        " << /Differences [300 /a 5 /x#41y /b#zz /c /d# 40 /quotesingle 65 /Euro] >> >>");            // 16 /F12
  d.Add("<< /g 18 0 R >>");                                                                  // 17
  d.Add(minipdf::Stream("", "750 0 d0"));                                                    // 18
  d.Add("[250 500 ]");                                                                       // 19
  d.Add("<< /NotAnArray 1 >>");                                                              // 20
  d.Add("/WinAnsiEncoding");                                                                 // 21
  TDocument form;
  OpenLoaded(form, dir, d.Build(), false);  // the stray "x" and "#" tokens are on purpose
  ASSERT_EQ(FileFontCount(form), 12u);
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (!form.fonts[i].writeonlywhenused) {
      EXPECT_TRUE(form.fonts[i].loaded) << i;
    }

  const TFontRec& f1 = Font(form, u"/F1");
  EXPECT_EQ(f1.fontobj, 5);
  EXPECT_EQ(f1.fonttype, 1);
  EXPECT_EQ(f1.basefont, u"/ABCDEF+Helvetica-Bold");
  // Both the subset tag before the plus and the style after the hyphen are cut from the face name;
  // they live on as issubset and bold.
  EXPECT_EQ(f1.facename, u"Helvetica");
  EXPECT_TRUE(f1.issubset && f1.bold && !f1.italic);
  EXPECT_EQ(f1.encodingindex, 1);  // a Type1 font without /Encoding; the tagged name is no standard name
  EXPECT_FALSE(f1.encodingfixed);
  EXPECT_EQ(f1.firstchar, 32);
  // The stray "x" uses up slot 2 without giving it a width, so 700 stays at slot 3, its own place
  // in the array.
  EXPECT_EQ(WidthSlots(f1), (std::vector<int>{0, 1, 3}));
  EXPECT_FLOAT_EQ(f1.widths[3], 700);
  // The box [-50 -200 1000 900] is 1000 + 50 wide and 900 + 200 high.
  EXPECT_FLOAT_EQ(f1.bboxwidth, 1050);
  EXPECT_FLOAT_EQ(f1.bboxheight, 1100);

  const TFontRec& f2 = Font(form, u"/F2");
  // The same face as /F1 but without a tag: now it is a standard name, which fixes the encoding at
  // 0.
  EXPECT_EQ(f2.encodingindex, 0);
  EXPECT_TRUE(f2.encodingfixed && f2.bold);
  EXPECT_EQ(f2.facename, u"Helvetica");

  const TFontRec& f3 = Font(form, u"/F3");  // /Encoding before /Subtype
  // The kind of font also sets an encoding, 1 for the Type1 font /F1. The one named in the
  // dictionary must survive a /Subtype read after it.
  EXPECT_EQ(f3.encodingindex, 2);
  EXPECT_TRUE(f3.encodingfixed && f3.hasencoding && f3.bold);
  EXPECT_EQ(f3.codepage, 0);
  EXPECT_EQ(f3.facename, u"Arial");

  const TFontRec& f4 = Font(form, u"/F4");
  EXPECT_EQ(f4.fonttype, 2);
  EXPECT_TRUE(f4.istruetype);
  EXPECT_EQ(f4.facename, u"Arial");
  EXPECT_TRUE(f4.bold && !f4.italic);  // the writer's mark after the style keeps it bold
  EXPECT_EQ(f4.encodingindex, 1);

  const TFontRec& f5 = Font(form, u"/F5");
  EXPECT_EQ(f5.fonttype, 0);
  // With neither /Subtype nor /Encoding the kind stays 0 and the encoding 3.
  EXPECT_EQ(f5.encodingindex, 3);
  // Three letters before the plus are no subset tag, yet they are cut from the face name all the
  // same, and #20 in it is read as a blank.
  EXPECT_FALSE(f5.issubset);
  EXPECT_EQ(f5.facename, u"Foo Bar");
  // Without a /FontBBox the box measures 1 by 1, not 0.
  EXPECT_FLOAT_EQ(f5.bboxwidth, 1);
  EXPECT_FLOAT_EQ(f5.bboxheight, 1);

  const TFontRec& f6 = Font(form, u"/F6");
  EXPECT_EQ(f6.fonttype, 3);
  EXPECT_TRUE(f6.istype3 && f6.hasfontmatrix);
  EXPECT_FLOAT_EQ(f6.fontmatrix[0], 0.001f);
  EXPECT_FLOAT_EQ(f6.fontmatrix[3], 0.001f);
  ASSERT_TRUE(f6.hascharprocs);
  // The recorded position is that of the dictionary in object 17, past the reference: the first
  // token there opens it and the next is its first glyph name.
  EXPECT_EQ(TokenAt(form, f6.charprocspos), "<<");
  EXPECT_EQ(form.ReadToken(), "/g");
  // The widths come from object 19, reached through the reference.
  EXPECT_EQ(WidthSlots(f6), (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(f6.widths[1], 500);
  EXPECT_EQ(f6.encodingindex, 1);
  EXPECT_TRUE(f6.hasencodingpos && f6.hasencoding);
  // A number in /Differences sets the code and the names after it count up: 32 /space /a gives
  // codes 32 and 33, then 65 starts again at /A.
  EXPECT_EQ(f6.diffnames[32], "space");
  EXPECT_EQ(f6.diffnames[33], "a");
  EXPECT_EQ(f6.diffnames[65], "A");
  EXPECT_EQ(f6.diffunicode[32], 32);
  EXPECT_EQ(f6.diffunicode[33], 'a');
  EXPECT_EQ(f6.diffunicode[65], 'A');
  EXPECT_FALSE(f6.hasdiffname[34]);

  const TFontRec& f7 = Font(form, u"/F7");
  // One entry that is no number, the "x", makes the whole matrix count as absent.
  EXPECT_FALSE(f7.hasfontmatrix);
  EXPECT_TRUE(WidthSlots(f7).empty());  // the /Widths object holds no array
  ASSERT_TRUE(f7.hascharprocs);
  // Here /CharProcs stands in the font dictionary itself, so the position leads there and not to
  // another object.
  EXPECT_EQ(TokenAt(form, f7.charprocspos), "<<");
  EXPECT_EQ(form.ReadToken(), "/g");
  EXPECT_TRUE(f7.hasdiffname[0]);
  EXPECT_EQ(f7.diffnames[0], "g");
  EXPECT_EQ(f7.diffunicode[0], 'g');

  const TFontRec& f8 = Font(form, u"/F8");
  EXPECT_EQ(f8.facename, u"ZapfDingbats");
  // The font has no /Encoding; its name alone brings in the glyph names, 188 of them, with a1 at
  // code 33.
  EXPECT_EQ(f8.diffnames[33], "a1");
  EXPECT_EQ(std::count(f8.hasdiffname.begin(), f8.hasdiffname.end(), true), 188);

  const TFontRec& f9 = Font(form, u"/F9");  // the encoding object holds a name
  EXPECT_TRUE(f9.hasencodingpos);
  EXPECT_EQ(f9.encodingindex, 2);
  EXPECT_TRUE(f9.encodingfixed);

  const TFontRec& f10 = Font(form, u"/F10");
  // This CMap name selects a code page and leaves the encoding at 3, while /Identity-H of the next
  // font sets cmapencoded and encoding 4.
  EXPECT_EQ(f10.codepage, 932);
  EXPECT_EQ(f10.encodingindex, 3);
  EXPECT_FALSE(f10.cmapencoded);
  EXPECT_EQ(f10.fonttype, 4);

  const TFontRec& f11 = Font(form, u"/F11");
  EXPECT_EQ(f11.encodingindex, 4);
  EXPECT_TRUE(f11.cmapencoded && f11.encodingfixed);

  const TFontRec& f12 = Font(form, u"/F12");
  // #41 is the letter A. The entry 300 /a before it is dropped, as codes end at 255, and the 5
  // that follows starts the count afresh.
  EXPECT_EQ(f12.diffnames[5], "xAy");
  EXPECT_EQ(f12.diffnames[6], "c");  // /b#zz is skipped without taking a code
  EXPECT_EQ(f12.diffnames[7], "d");  // a "#" at the end is dropped
  EXPECT_EQ(f12.diffunicode[40], '\'');
  int stored = static_cast<int>(std::count(f12.hasdiffname.begin(), f12.hasdiffname.end(), true));
  EXPECT_EQ(stored, 5);  // nothing for code 300
  // Typed text finds the code whose /Differences glyph shows it, by the glyph's Unicode value.
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u20AC'", &f12, false), u"A(");
  // The codes named /Euro and /quotesingle are 65 and 40, which are "A" and "(" as characters, so
  // the text differs from the codes in both directions.
  EXPECT_EQ(MakeUpStr2tt2W(u"A(", &f12), u"\u20AC'");
}

// A /BaseFont kept in an object of its own is followed to the name; a reference to a missing
// object or to an object that holds no name gives no name. pdffonts reads the same names.
TEST(FontLoading, BaseFontByReference) {
  TempDir dir;
  minipdf::Document d = PageOfFonts(4);
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont 9 0 R >>");                 // 5 /F1
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont 10 0 R >>");                // 6 /F2
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont 30 0 R >>");                // 7 /F3: no such object
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont 11 0 R >>");             // 8 /F4
  d.Add("/ABCDEF+Times-BoldItalic");                                        // 9
  d.Add("/Helvetica");                                                      // 10
  d.Add("12");                                                              // 11
  TDocument form;
  // The file must pass qpdf although object 30 is absent: PDF treats a reference to a missing
  // object as null, not as damage.
  OpenLoaded(form, dir, d.Build());
  ASSERT_EQ(FileFontCount(form), 4u);

  const TFontRec& f1 = Font(form, u"/F1");
  EXPECT_EQ(f1.basefont, u"/ABCDEF+Times-BoldItalic");
  EXPECT_EQ(f1.facename, u"Times");
  EXPECT_TRUE(f1.issubset && f1.bold && f1.italic);
  const TFontRec& f2 = Font(form, u"/F2");
  EXPECT_EQ(f2.facename, u"Helvetica");
  EXPECT_TRUE(f2.encodingfixed);  // a standard name, wherever it stands
  EXPECT_EQ(f2.encodingindex, 0);
  for (const char16_t* res : {u"/F3", u"/F4"}) {
    EXPECT_TRUE(Font(form, res).basefont.empty()) << testsupport::ShowUtf16(res);
    EXPECT_TRUE(Font(form, res).facename.empty()) << testsupport::ShowUtf16(res);
  }

  // The checks above have already run at this point; a machine without pdffonts skips just the
  // comparison.
  if (!testsupport::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts missing";
  const testsupport::CommandResult listed = testsupport::Run({"pdffonts", (dir / "fonts.pdf").string()});
  ASSERT_EQ(listed.status, 0);
  const std::map<int, std::string> want = {
      {5, "ABCDEF+Times-BoldItalic"}, {6, "Helvetica"}, {7, "[none]"}, {8, "[none]"}};
  std::istringstream rows(listed.out);
  int seen = 0;
  for (std::string line; std::getline(rows, line);) {
    for (const auto& [obj, name] : want) {
      // A row ends in the object number and the generation. The blank put before the number keeps
      // object 5 from matching a row of object 15.
      if (!line.ends_with(" " + std::to_string(obj) + "  0")) continue;
      ++seen;
      EXPECT_EQ(line.substr(0, line.find(' ')), name) << line;
      // Object 5 is /F1, 6 is /F2 and so on. The name is built from one digit, which is enough for
      // these four fonts.
      const TFontRec& f = Font(form, u"/F" + std::u16string(1, static_cast<char16_t>(u'0' + obj - 4)));
      EXPECT_EQ(f.basefont.empty() ? "[none]" : Utf16ToUtf8(f.basefont.substr(1)), name);
    }
  }
  // Were the rows laid out differently, none would match and nothing would be compared; this count
  // makes that a failure.
  EXPECT_EQ(seen, 4) << listed.out;
}

TEST(FontLoading, SecondCallChangesNothing) {
  TempDir dir;
  minipdf::Document d = PageOfFonts(1);
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /Widths [278] >>");
  TDocument form;
  OpenLoaded(form, dir, d.Build());
  ASSERT_EQ(FileFontCount(form), 1u);
  // Values the file does not hold, 99 for 32 and 1 for 278: if ReadFonts read the loaded record
  // again, it would put the file's values back.
  form.fonts[0].firstchar = 99;
  form.fonts[0].widths[0] = 1;
  form.ReadFonts();
  EXPECT_EQ(form.fonts[0].firstchar, 99);
  EXPECT_FLOAT_EQ(form.fonts[0].widths[0], 1);
  EXPECT_EQ(form.dirs->Count(), 0u);
}

TEST(FontLoading, ToUnicodeStreamsThroughTheirFilters) {
  TempDir dir;
  // The fonts are objects 5 to 11 and their streams start at 12. All readable streams hold the
  // same map, so the result depends only on how each one is stored.
  minipdf::Document d = PageOfFonts(7);
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /A /ToUnicode 12 0 R >>");  // 5 plain
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /B /ToUnicode 13 0 R >>");  // 6 Flate, /Length by reference
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /C /ToUnicode 15 0 R >>");  // 7 hex then Flate
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /D /ToUnicode 16 0 R >>");  // 8 unsupported filter
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /E /ToUnicode 40 0 R >>");  // 9 missing object
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 17 0 R >>");  // 10 filter by reference
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /G /ToUnicode 19 0 R >>");  // 11 no /Length
  d.Add(minipdf::Stream("", kCMap));                                           // 12
  // The same compressed bytes serve several streams below, which differ in their filter entries
  // and in how /Length is given.
  const std::string z = minipdf::Deflate(kCMap);
  d.Add("<< /Filter /FlateDecode /Length 14 0 R >>\nstream\n" + z + "\nendstream");  // 13
  d.Add(std::to_string(z.size()));                                                   // 14
  d.Add(minipdf::Stream("/Filter [/AHx /Fl]", testsupport::ToHex(z) + ">"));                 // 15
  d.Add(minipdf::Stream("/Filter [/FlateDecode /JBIG2Decode]", z));                  // 16
  d.Add(minipdf::Stream("/Filter 18 0 R", z));                                       // 17
  d.Add("[/FlateDecode]");                                                           // 18
  d.Add("<< >>\nstream\n" + kCMap + "\nendstream");                                  // 19
  TDocument form;
  OpenLoaded(form, dir, d.Build(), false);
  ASSERT_EQ(FileFontCount(form), 7u);
  EXPECT_EQ(ShowRanges(Font(form, u"/F1")), kCMapRanges);
  EXPECT_EQ(ShowRanges(Font(form, u"/F2")), kCMapRanges);
  // The filters are undone in the order of the array, hex first and then Flate, and their short
  // names work as well as the long ones.
  EXPECT_EQ(ShowRanges(Font(form, u"/F3")), kCMapRanges);
  // Flate could be undone here but the filter after it cannot; the half-decoded data must not be
  // taken for a map.
  EXPECT_EQ(ShowRanges(Font(form, u"/F4")), "");
  EXPECT_EQ(ShowRanges(Font(form, u"/F5")), "");
  // The flag says that the dictionary names a map, not that one was read: object 40 does not
  // exist.
  EXPECT_TRUE(Font(form, u"/F5").hastounicode);
  EXPECT_EQ(ShowRanges(Font(form, u"/F6")), kCMapRanges);
  // Without a /Length no data is taken, even though the stream has its endstream.
  EXPECT_EQ(ShowRanges(Font(form, u"/F7")), "");
  EXPECT_TRUE(Font(form, u"/F2").tufilters.empty());  // freed once decoded
  EXPECT_EQ(form.sbuf.size(), 0u);

  // The map read through the loader turns codes into text, ligature values included.
  EXPECT_EQ(ProcessToUnicode(Font(form, u"/F2"), u"\x01\x10\x11\x41"), u"AffiA");
}

TEST(FontLoading, ToUnicodeStopsWhenTheOpeningIsCancelled) {
  TempDir dir;
  minipdf::Document d = PageOfFonts(1);
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /A /ToUnicode 6 0 R >>");
  d.Add(minipdf::Stream("", kCMap));
  TDocument form;
  OpenLoaded(form, dir, d.Build());
  // Shows first that this map can be read, so that the empty result at the end can only come from
  // the cancelling.
  ASSERT_EQ(ShowRanges(form.fonts[0]), kCMapRanges);
  form.fonts[0].tounicode->Clear();
  // The record must count as not loaded, or the second reading would pass it over and the flag
  // would not be tested.
  form.fonts[0].loaded = false;
  form.BreakingNow = true;
  form.ReadToUnicodeCMaps();
  form.BreakingNow = false;
  EXPECT_EQ(ShowRanges(form.fonts[0]), "");
}

TEST(FontLoading, EmbeddedEncodingCMapGivesTheCodeWidth) {
  TempDir dir;
  const std::string one = "/CMapName /One def 1 begincodespacerange <00> <FF> endcodespacerange endcmap";
  const std::string two = "/CMapName /Two def 1 begincodespacerange <0000> <FFFF> endcodespacerange endcmap";
  minipdf::Document d = PageOfFonts(3);
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /A /Encoding 8 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding 9 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding 10 0 R >>");
  d.Add(minipdf::Stream("/Type /CMap /CMapName /One", one));
  d.Add(minipdf::Stream("/Type /CMap /CMapName /Two /Filter /FlateDecode", minipdf::Deflate(two)));
  d.Add(minipdf::Stream("/Type /CMap /CMapName /Bad /Filter /DCTDecode", two));
  TDocument form;
  OpenLoaded(form, dir, d.Build(), false);  // the /DCTDecode stream holds no image, so qpdf warns
  const TFontRec& a = Font(form, u"/F1");
  EXPECT_TRUE(a.hascmapstream && a.singlebytecmap);
  // The length is that of the decoded CMap. The second font shows the difference: its stream is
  // compressed, and cmaplen is still the size of the plain text.
  EXPECT_EQ(a.cmaplen, static_cast<int32_t>(one.size()));
  const TFontRec& b = Font(form, u"/F2");
  EXPECT_TRUE(b.hascmapstream);
  EXPECT_FALSE(b.singlebytecmap);
  EXPECT_EQ(b.cmaplen, static_cast<int32_t>(two.size()));
  // The stream is there, but its filter cannot be undone, so the font is treated as having no CMap
  // stream.
  EXPECT_FALSE(Font(form, u"/F3").hascmapstream);
}

TEST(FontLoading, CIDFontsWidthsOrderingsAndGlyphMaps) {
  TempDir dir;
  minipdf::Document d = PageOfFonts(5);
  // The argument goes in as it is, so the tests can give the array inline, by reference, or with a
  // reference inside it.
  auto type0 = [](const std::string& descendants) {
    return "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+Cid /Encoding /Identity-H /DescendantFonts " +
           descendants + " >>";
  };
  d.Add(type0("[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid"
              " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
              " /W [1 [500 600] 5 7 300 9 [500.6 499.5] 20 22 300.6 70000 [500]] /DW 500"
              " /CIDToGIDMap /Identity /FontDescriptor << /Type /FontDescriptor /Flags 4 >> >>]"));  // 5
  d.Add(type0("15 0 R"));    // 6: the array is an object of its own
  d.Add(type0("[10 0 R]"));  // 7
  d.Add(type0("[18 0 R]"));  // 8
  d.Add(type0("[30 0 R]"));  // 9: the CIDFont is missing
  d.Add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Cid /W [10 11 0 R 20 [7]] /CIDSystemInfo 12 0 R"
        " /FontDescriptor 13 0 R /CIDToGIDMap 14 0 R >>");                                          // 10
  d.Add("[400 500]");                                                                               // 11
  d.Add("<< /Registry (Adobe) /Ordering (Korea2) /Supplement 0 >>");                                // 12
  d.Add("<< /Type /FontDescriptor /Flags 4 /FontName /Cid >>");                                     // 13
  // The length 6 is needed because the data has zero bytes, at which a plain literal would end.
  // Read as big-endian pairs it gives glyphs 0, 5 and 7 for CIDs 0, 1 and 2.
  d.Add(minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(std::string("\0\0\0\5\0\7", 6))));          // 14
  d.Add("[16 0 R]");                                                                                // 15
  d.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /W 17 0 R /DW x"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>");             // 16
  d.Add("[3 [250] 4 6 125]");                                                                       // 17
  d.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDToGIDMap 19 0 R"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 0 >> >>");                // 18
  d.Add(minipdf::Stream("/Filter /JBIG2Decode", "xx"));                                             // 19
  TDocument form;
  OpenLoaded(form, dir, d.Build(), false);
  ASSERT_EQ(FileFontCount(form), 5u);
  // Lists the CIDs that have a width of their own. A CID that would fall back on the default width
  // is left out, so the maps below also prove that nothing extra was stored.
  auto widths = [](const TFontRec& f) {
    std::map<int, int> out;
    if (f.cidwidths)
      for (int i = 0; i < 65536; ++i)
        if (f.cidwidths->Has(static_cast<uint32_t>(i))) out[i] = f.cidwidths->Width(static_cast<uint32_t>(i));
    return out;
  };

  const TFontRec& a = Font(form, u"/F1");
  ASSERT_TRUE(a.hasdescendant && a.hascidwidths);
  // A generation of -1 marks a CIDFont written inside the Type0 dictionary. descendantobj is then
  // a position in the file and not an object number.
  EXPECT_EQ(a.descendantgen, -1);
  EXPECT_EQ(TokenAt(form, a.descendantobj), "/DescendantFonts");
  EXPECT_EQ(a.cidwidths->dw, 500);
  // Widths in a list are rounded, 500.6 to 501 and 499.5 to 500, while 300.6 given for the range
  // 20 to 22 is cut to 300. CID 70000 lies beyond 65535 and is dropped.
  EXPECT_EQ(widths(a), (std::map<int, int>{{1, 500}, {2, 600}, {5, 300}, {6, 300}, {7, 300}, {9, 501}, {10, 500},
                                           {20, 300}, {21, 300}, {22, 300}}));
  EXPECT_TRUE(a.codesareglyphs);
  EXPECT_EQ(a.cidwidthoffset, 0);
  EXPECT_TRUE(a.hascidsysinfo);
  // /Identity is a name, so there is no stream to refer to.
  EXPECT_FALSE(a.hascidtogidref);
  ASSERT_TRUE(a.hasdescpos);
  // The descriptor is written inline, so its position is recorded; a descriptor given by reference
  // sets hasdescref and descobj, as in /F3.
  EXPECT_FALSE(a.hasdescref);
  EXPECT_EQ(TokenAt(form, a.descpos), "<<");
  EXPECT_EQ(form.ReadToken(), "/Type");

  const TFontRec& b = Font(form, u"/F2");
  // Two steps lead here: object 15 is the array, and its member names object 16, which is the one
  // recorded.
  EXPECT_EQ(b.descendantobj, 16);
  EXPECT_EQ(b.descendantgen, 0);
  // The default width then stays at 1000, the value PDF gives a font without /DW.
  EXPECT_EQ(b.cidwidths->dw, 1000);  // /DW x is no integer
  EXPECT_EQ(widths(b), (std::map<int, int>{{3, 250}, {4, 125}, {5, 125}, {6, 125}}));
  EXPECT_TRUE(b.codesareglyphs);  // (Japan1)
  EXPECT_EQ(b.cidwidthoffset, 0);

  const TFontRec& c = Font(form, u"/F3");
  // "10 11 0 R" has to be read as CID 10 followed by a reference to the list in object 11. Taken
  // number by number, it would look like the range 10 to 11 with width 0.
  EXPECT_EQ(widths(c), (std::map<int, int>{{10, 400}, {11, 500}, {20, 7}}));
  EXPECT_EQ(c.cidwidthoffset, 32);  // (Korea2)
  EXPECT_TRUE(c.codesareglyphs);
  EXPECT_TRUE(c.hasdescref);
  EXPECT_EQ(c.descobj, 13);
  ASSERT_TRUE(c.hascidtogid);
  // The map is kept as the decoded bytes, two for each CID, high byte first.
  EXPECT_EQ(c.cidtogid, (std::vector<uint8_t>{0, 0, 0, 5, 0, 7}));
  EXPECT_EQ(c.cidtogidlen, 6);

  const TFontRec& g = Font(form, u"/F4");
  EXPECT_EQ(g.cidwidthoffset, 32);  // (GB1)
  // The reference is recorded even though the data behind it cannot be decoded, so the two flags
  // have to be told apart.
  EXPECT_TRUE(g.hascidtogidref);
  EXPECT_FALSE(g.hascidtogid);  // its filter is not supported
  EXPECT_TRUE(g.cidtogid.empty());

  const TFontRec& m = Font(form, u"/F5");
  // The array names a descendant, and that is enough for this flag; with the CIDFont missing there
  // are no widths.
  EXPECT_TRUE(m.hasdescendant);
  EXPECT_FALSE(m.hascidwidths);
}

// Broken dictionaries, width arrays and maps load what they can and never stop the opening.
TEST(FontLoading, DamagedFontsLoadWhatTheyCan) {
  TempDir dir;
  std::string flood;
  // Each of the 2000 entries covers 65536 CIDs, about 131 million steps in all from a few
  // kilobytes of text.
  for (int i = 0; i < 2000; ++i) flood += "0 65535 1 ";
  std::string longwidths = "[";
  // A thousand widths for a table of 256 slots; each equals its index, so a value written to the
  // wrong slot would show.
  for (int i = 0; i < 1000; ++i) longwidths += std::to_string(i) + " ";
  longwidths += "]";
  std::string noise;
  // Computed bytes look random but are the same in each run, so a failure can be repeated.
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>((i * 7919) % 251);
  // The nine fonts are objects 5 to 13; what they refer to starts at 14. Objects 98 and 99 do not
  // exist.
  minipdf::Document d = PageOfFonts(9);
  d.Add("<< /Type /Font /Subtype /Type0 /DescendantFonts [14 0 R] >>");                                 // 5
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont / /FirstChar 1e99 /Widths " + longwidths + " >>");  // 6
  d.Add("<< /Type /Font /Subtype /TrueType /ToUnicode 16 0 R /Encoding 99 0 R >>");                      // 7
  d.Add("<< /Type /Font /Subtype /TrueType /ToUnicode 17 0 R /DescendantFonts 18 0 R >>");               // 8
  d.Add("<< /Type /Font /Subtype /Type1 /Encoding << /Differences [ 1e40 /a -5 /b 255 /c /d >>"
        " /FontBBox [1 2] /FontMatrix [1 2 3] /Widths [ >>");                                            // 9
  d.Add("<< /Type /Font /Subtype /Type0 /DescendantFonts [<< /W [ [ [ ] 5 [ 1 2 ] ] ] 3 ] /DW 1e9 >>] >>");  // 10
  d.Add("<< /Type /Font /Subtype /Type0 /DescendantFonts [19 0 R] >>");                                    // 11
  d.Add("<< /Type /Font /Subtype /Type3 /Widths 20 0 R /CharProcs 99 0 R /FontDescriptor 98 0 R >>");      // 12
  d.Add("<< /Type /Font /Subtype /TrueType /ToUnicode 21 0 R >>");                                         // 13
  d.Add("<< /Type /Font /Subtype /CIDFontType2 /W 15 0 R >>");                                             // 14
  d.Add("[" + flood + "]");                                                                                // 15
  d.Add("<< /Length 99999999 >>\nstream\n1 beginbfchar <01> <0041> endbfchar\nendstream");               // 16
  d.Add(minipdf::Stream("", noise));                                                                       // 17
  d.Add("<< /NotAnArray 1 >>");                                                                            // 18
  d.Add("<< /Type /Font /Subtype /CIDFontType2 /W [0 [100] 1 19 0 R] >>");                                 // 19: names itself
  d.Add("[500 600");                                                                                       // 20: open array
  d.Add("<< /Length -5 >>\nstream\n1 beginbfchar <01> <0041> endbfchar\nendstream");                      // 21
  TDocument form;
  OpenLoaded(form, dir, d.Build(), false);
  ASSERT_EQ(FileFontCount(form), 9u);
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (!form.fonts[i].writeonlywhenused) {
      EXPECT_TRUE(form.fonts[i].loaded) << i;
    }

  const TFontRec& flooded = Font(form, u"/F1");
  ASSERT_TRUE(flooded.hascidwidths);
  // One pass over the first entry already reaches the last CID, so the width is set although the
  // reader stops long before the end.
  EXPECT_EQ(flooded.cidwidths->Width(65535), 1);  // read up to the step limit
  // The width reader reports the flood as damage (later steps of the opening may clear er).
  for (uint32_t i = 0; i < form.fonts.Count(); ++i) form.fonts[i].loaded = form.fonts[i].resname != u"/F1";
  // The loop before has left /F1 as the one record still to load, and er is cleared here, so what
  // it shows afterwards comes from reading the flood.
  form.er = false;
  form.ReadCIDFonts();
  EXPECT_TRUE(form.er);

  const TFontRec& manywidths = Font(form, u"/F2");
  // Entries past the 256th are dropped, and the last slot keeps its own value, 255.
  EXPECT_EQ(WidthSlots(manywidths).size(), 256u);
  EXPECT_FLOAT_EQ(manywidths.widths[255], 255);
  EXPECT_EQ(manywidths.firstchar, 0);  // 1e99 is no integer
  // A lone slash is an empty name: it is kept as read, and the face name made from it is empty.
  EXPECT_EQ(manywidths.basefont, u"/");
  EXPECT_EQ(manywidths.facename, u"");

  const TFontRec& pastend = Font(form, u"/F3");  // /Length beyond the file takes what is there
  ASSERT_FALSE(Ranges(pastend).empty());
  EXPECT_EQ(Ranges(pastend)[0].dest, 0x41u);
  // hasencoding tells that the entry exists, hasencodingpos that something was found behind it.
  // Object 99 is missing, so the encoding stays at 3.
  EXPECT_TRUE(pastend.hasencoding);
  EXPECT_FALSE(pastend.hasencodingpos);
  EXPECT_EQ(pastend.encodingindex, 3);

  EXPECT_FALSE(Font(form, u"/F4").hasdescendant);  // the named object holds no array
  const TFontRec& broken = Font(form, u"/F5");
  // Two numbers make no box and three no matrix: the box keeps its 1 by 1 and the matrix counts as
  // absent.
  EXPECT_FLOAT_EQ(broken.bboxwidth, 1);
  EXPECT_FALSE(broken.hasfontmatrix);
  EXPECT_EQ(broken.diffnames[255], "c");  // 1e40 and -5 name no code; the last token counts as "]"
  EXPECT_EQ(std::count(broken.hasdiffname.begin(), broken.hasdiffname.end(), true), 1);

  const TFontRec& nested = Font(form, u"/F6");
  ASSERT_TRUE(nested.hascidwidths);
  // 1e9 is no integer in PDF syntax, so /DW falls back to 1000; the brackets nested in /W do no
  // harm to the rest of the record.
  EXPECT_EQ(nested.cidwidths->dw, 1000);

  const TFontRec& self = Font(form, u"/F7");
  ASSERT_TRUE(self.hascidwidths);
  EXPECT_EQ(self.cidwidths->Width(0), 100);
  EXPECT_EQ(self.cidwidths->Width(2), 100);  // the numbers of object 19 from CID 1 on: 0 100 1 ...
  // Object 19 is read as a plain list of numbers, 0 100 1 19 and so on, for CIDs 1, 2, 3, 4. It is
  // not followed into itself again, so the reading ends.
  EXPECT_EQ(self.cidwidths->Width(4), 19);

  const TFontRec& t3 = Font(form, u"/F8");
  // The array has no closing bracket; the two widths before the end of the object still count.
  EXPECT_EQ(WidthSlots(t3), (std::vector<int>{0, 1}));
  EXPECT_FALSE(t3.hascharprocs);
  EXPECT_FALSE(t3.hasdescpos);

  EXPECT_TRUE(Ranges(Font(form, u"/F9")).empty());  // negative /Length
}

namespace {

// One row of pdffonts: the columns are cut where the header's dashes say.
struct PdffontsRow {
  std::string name, type, encoding, emb, sub, uni;
  int obj = 0, gen = 0;
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

std::vector<PdffontsRow> Pdffonts(const std::filesystem::path& file) {
  // The exit status is not looked at: output without the line of dashes gives no rows, and the
  // callers skip a file without rows.
  auto r = testsupport::Run({"pdffonts", file.string()});
  std::vector<PdffontsRow> rows;
  std::istringstream in(r.out);
  std::string line;
  std::vector<std::pair<size_t, size_t>> cols;
  while (std::getline(in, line)) {
    if (cols.empty()) {
      if (line.rfind("----", 0) != 0) continue;
      // Each group of dashes gives the start and width of a column: "---- ---" gives {0, 4} and
      // {5, 3}. Cutting at blanks would not do, as kinds such as "Type 1" contain one.
      for (size_t p = 0; p < line.size();) {
        size_t e = line.find(' ', p);
        if (e == std::string::npos) e = line.size();
        cols.push_back({p, e - p});
        p = e + 1;
      }
      continue;
    }
    // Seven columns are needed, since the object number is taken from the seventh.
    if (cols.size() < 7) break;
    auto cell = [&](size_t i) {
      // The last column (object number and generation) runs to the end of the line.
      size_t len = i + 1 < cols.size() ? cols[i].second : std::string::npos;
      // A line shorter than the header gives an empty cell here, where substr would throw.
      return cols[i].first < line.size() ? Trim(line.substr(cols[i].first, len)) : std::string();
    };
    PdffontsRow row{cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)};
    std::istringstream id(cell(6));
    // A cell that holds no number leaves obj at 0, which matches no record because those with
    // object 0 are passed over.
    id >> row.obj >> row.gen;
    rows.push_back(row);
  }
  return rows;
}

int TypeOf(const std::string& pdffontsType) {
  // Comparing the start of the text takes in the variants: "Type 1C" counts as 1, and "CID
  // TrueType" as 4, the number of a Type0 font.
  if (pdffontsType.rfind("CID", 0) == 0) return 4;
  if (pdffontsType.rfind("Type 1", 0) == 0) return 1;
  if (pdffontsType.rfind("TrueType", 0) == 0) return 2;
  if (pdffontsType == "Type 3") return 3;
  return 0;
}

// The corpus files, and a Type1C font that Ghostscript embeds, made in the test run.
std::vector<std::filesystem::path> FontFiles(const TempDir& dir) {
  std::vector<std::filesystem::path> files = testsupport::CorpusPdfs();
  if (testsupport::HaveTool("ps2pdf")) {
    testsupport::WriteBytes(dir / "cff.ps",
                            "%!PS\n/Times-Roman findfont 14 scalefont setfont 72 700 moveto (Type1C text) show\n"
                            "/Courier-Bold findfont 12 scalefont setfont 72 680 moveto (fixed) show showpage\n");
    testsupport::Run({"ps2pdf", (dir / "cff.ps").string(), (dir / "cff.pdf").string()});
    // The PDF is added only if ps2pdf really wrote it. It lies in dir, so the directory has to
    // outlive the use of the list.
    if (std::filesystem::exists(dir / "cff.pdf")) files.push_back(dir / "cff.pdf");
  }
  return files;
}

// Text-safe: pdftotext shows it as it is, one line per code.
bool Printable(const std::u16string& text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // A proper surrogate pair is passed over as a whole; a lone half reaches the test below and is
    // refused.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    // Leaves out blanks, controls, the soft hyphen, format characters, combining marks and
    // presentation forms. Such text may come back dropped, joined or spelled out, and the
    // comparison line by line would fail though the map is right.
    if (u <= 0x20 || (u >= 0x7F && u <= 0xA0) || (u >= 0xD800 && u <= 0xDFFF) || u == 0xAD || u >= 0xFFF0 ||
        (u >= 0x2000 && u <= 0x206F) || u == 0xFEFF || (u >= 0xFB00 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF) ||
        (u >= 0x0300 && u <= 0x036F))
      return false;
  }
  return true;
}


}  // namespace

// Every font record of a real file agrees with pdffonts on its object, name, kind, subset tag,
// ToUnicode map and (for the two encodings pdffonts names plainly) its encoding.
TEST(FontLoadingOracle, RecordsAgreeWithPdffonts) {
  if (!testsupport::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts missing";
  TempDir dir;
  int compared = 0;
  std::set<int> kinds;
  for (const auto& file : FontFiles(dir)) {
    std::vector<PdffontsRow> rows = Pdffonts(file);
    if (rows.empty()) continue;
    TDocument form;
    if (!form.openthePDFnow(file)) continue;
    // Files opened through the rewriting road are numbered anew: pdffonts reads that copy.
    const auto copy = dir / "copy.pdf";
    // The copy is the form's own bytes, so the object numbers in the records are valid in it
    // whichever way the file was opened.
    testsupport::WriteBytes(copy, std::string(form.filedata.begin(), form.filedata.end()));
    rows = Pdffonts(copy);
    for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
      const TFontRec& f = form.fonts[i];
      // A record without an object of its own cannot be matched, since rows are found by object
      // number and generation.
      if (f.fontobj == 0) continue;
      auto row = std::find_if(rows.begin(), rows.end(),
                              [&](const PdffontsRow& r) { return r.obj == f.fontobj && r.gen == f.fontgen; });
      const std::string where = file.filename().string() + " object " + std::to_string(f.fontobj);
      if (row == rows.end()) {
        ADD_FAILURE() << where << " is not listed by pdffonts";
        continue;
      }
      ++compared;
      kinds.insert(f.fonttype);
      EXPECT_TRUE(f.loaded) << where;
      EXPECT_EQ(f.fonttype, TypeOf(row->type)) << where << " " << row->type;
      // A /BaseFont given by reference is followed to its name.
      EXPECT_TRUE(f.basefont.empty() || f.basefont[0] == u'/') << where;
      const std::string base = f.basefont.empty() ? "[none]" : Utf16ToUtf8(f.basefont.substr(1));
      // A name that still holds a # escape is left out, as the two sides need not spell it alike.
      if (base.find('#') == std::string::npos) {
        EXPECT_EQ(base, row->name) << where;
      }
      EXPECT_EQ(f.hastounicode, row->uni == "yes") << where;
      EXPECT_EQ(f.issubset, row->sub == "yes") << where << " " << row->name;
      // Type3 fonts and records without an /Encoding entry are left out: encodingindex is compared
      // only where the dictionary itself gives an encoding.
      if (row->encoding == "WinAnsi" && f.fonttype != 3 && f.hasencoding) {
        EXPECT_EQ(f.encodingindex, 2) << where;
      }
      if (row->encoding == "Identity-H") {
        EXPECT_TRUE(f.cmapencoded && f.encodingindex == 4) << where;
      }
      if (f.fonttype == 4) {
        EXPECT_TRUE(f.hasdescendant && f.hascidwidths) << where;
      }
    }
  }
  // Files that do not open or list no fonts are skipped silently, so the test must prove that
  // enough records were compared.
  EXPECT_GT(compared, 20);
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4})) << "the files hold every kind of font";
}

// The code-to-Unicode maps of real files agree with pdftotext: each map is put into a small file
// that shows every mapped code on a line of its own, and pdftotext reads those lines back.
TEST(FontLoadingOracle, ToUnicodeMapsAgreeWithPdftotext) {
  if (!testsupport::HaveTool("pdftotext") || !testsupport::HaveTool("qpdf")) GTEST_SKIP() << "poppler or qpdf missing";
  TempDir dir;
  int maps = 0, codes = 0;
  for (const auto& file : FontFiles(dir)) {
    TDocument form;
    if (!form.openthePDFnow(file)) continue;
    const auto copy = dir / "copy.pdf";
    testsupport::WriteBytes(copy, std::string(form.filedata.begin(), form.filedata.end()));
    // Fonts of one file often share a map, which then needs a single probe. The set starts empty
    // for each file because object numbers mean nothing across files.
    std::set<std::pair<int, int>> seen;
    for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
      const TFontRec& f = form.fonts[i];
      if (!HasToUnicodeRanges(f) || !seen.insert({f.tounicodeobj, f.tounicodegen}).second) continue;
      const std::string where = file.filename().string() + " ToUnicode " + std::to_string(f.tounicodeobj);
      // The probe gets the map as qpdf decodes it, not the ranges the loader made of it, so
      // pdftotext reads the same source on its own and an error of the loader shows up.
      auto cmap = testsupport::Run({"qpdf", "--show-object=" + std::to_string(f.tounicodeobj) + "," +
                                                std::to_string(f.tounicodegen),
                                    "--filtered-stream-data", copy.string()});
      ASSERT_TRUE(cmap.status == 0 || cmap.status == 3) << where;  // 3: qpdf repaired a damaged file

      // Codes of the map whose text pdftotext prints as it is; the first range holding a code wins.
      std::vector<uint16_t> shown;
      std::vector<std::string> expected;
      std::set<uint16_t> taken;
      for (const TToUnicodeRange& r : Ranges(f)) {
        // At most 41 codes of a range and 300 of a map are tried, which keeps the probe small. The
        // counter has 32 bits so that it can pass a range ending at FFFF.
        for (uint32_t c = r.from; c <= r.to && c <= r.from + 40u && shown.size() < 300; ++c) {
          if (c == 0 || !taken.insert(static_cast<uint16_t>(c)).second) continue;
          std::u16string text = ProcessToUnicode(f, std::u16string(1, static_cast<char16_t>(c)));
          if (!Printable(text)) continue;
          // The two lists grow together: entry k of one is the code on line k of the page, entry k
          // of the other the text expected there.
          shown.push_back(static_cast<uint16_t>(c));
          expected.push_back(Utf16ToUtf8(text));
        }
      }
      if (shown.empty()) continue;
      // One line per code, the first at the top of a page tall enough for all of them.
      const size_t top = 20 + 12 * shown.size();
      std::string content = "BT /F1 10 Tf 20 " + std::to_string(top) + " Td 12 TL\n";
      char buf[32];
      for (uint16_t c : shown) {
        // Four digits, because the probe font uses /Identity-H and takes two bytes for a code: 41
        // is written as <0041>.
        std::snprintf(buf, sizeof buf, "<%04X> Tj T*\n", c);
        content += buf;
      }
      content += "ET";
      minipdf::Document d;
      d.Add("<< /Type /Catalog /Pages 2 0 R >>");
      d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 " + std::to_string(top + 20) +
            "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
      d.Add(minipdf::Stream("", content));
      d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Probe /Encoding /Identity-H /DescendantFonts [6 0 R]"
            " /ToUnicode 7 0 R >>");
      d.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Probe /CIDSystemInfo << /Registry (Adobe)"
            " /Ordering (Identity) /Supplement 0 >> /DW 1000 >>");
      d.Add(minipdf::Stream("", cmap.out));
      testsupport::WriteBytes(dir / "probe.pdf", d.Build());
      auto text = testsupport::Run({"pdftotext", "-raw", "-enc", "UTF-8", (dir / "probe.pdf").string(), "-"});
      ASSERT_EQ(text.status, 0) << where;
      std::vector<std::string> lines;
      std::istringstream in(text.out);
      std::string line;
      while (std::getline(in, line)) {
        // pdftotext ends a page with a form feed, which would otherwise count as a line of its
        // own.
        if (!line.empty() && line.back() == '\f') line.pop_back();
        if (!line.empty()) lines.push_back(line);
      }
      // The numbers must agree before the lines are compared: a lost line would shift all that
      // follow and let the loop read past the end.
      ASSERT_EQ(lines.size(), expected.size()) << where;
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(lines[k], expected[k]) << where << " code " << shown[k];
      ++maps;
      codes += static_cast<int>(shown.size());
    }
  }
  // Guards against passing with next to nothing tested, as files that fail to open and maps
  // without printable codes are skipped.
  EXPECT_GE(maps, 10);
  // Puts the number of codes compared into the test report; it decides nothing.
  RecordProperty("codes", codes);
}
