// Font descriptors, embedded programs of every kind opened as FreeType faces, the charmap choice,
// Type3 glyph procedures and the standard fonts' widths, on small files written here around real
// font files (Debian's fonts-liberation2 and fonts-urw-base35, and Ghostscript's Type1C output);
// broken programs set the load-error flag and leave the font to an installed face; on the shared
// corpus every font pdffonts calls embedded gets a face.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FONT_FORMATS_H

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/FontFiles.h"
#include "support/FontPdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::kLiberationSans;
using testsupport::kNimbusSansType1;
using testsupport::kNimbusSansOpenType;
using testsupport::EmbeddedFontPdf;
using testsupport::Font;
using testsupport::FontPage;
using testsupport::Open;
using testsupport::TempDir;

namespace {

struct Opened {
  std::unique_ptr<TDocument> form = std::make_unique<TDocument>();
  TempDir dir;
};

std::string FaceFormat(TDocument& form, TFontRec& f) {
  FT_Face face = form.FontFace(f);
  return face ? FT_Get_Font_Format(face) : "";
}

// A copy of Liberation Sans whose cmap lists the given (platform, encoding) pairs in that order,
// each pointing at one of the file's own subtables (format 4 for every pair but (1,0), which
// keeps the Mac Roman subtable).
std::vector<uint8_t> WithCharmaps(const std::vector<std::pair<int, int>>& ids) {
  std::vector<uint8_t> b = testsupport::ReadBytes(kLiberationSans);
  auto u16 = [&](size_t p) { return static_cast<uint32_t>(b[p] << 8 | b[p + 1]); };
  auto u32 = [&](size_t p) { return u16(p) << 16 | u16(p + 2); };
  const uint32_t tables = u16(4);
  size_t cmap = 0;
  for (uint32_t t = 0; t < tables; ++t)
    if (std::string(b.begin() + 12 + 16 * t, b.begin() + 16 + 16 * t) == "cmap") cmap = u32(12 + 16 * t + 8);
  EXPECT_NE(cmap, 0u);
  // Liberation Sans: (0,3) format 4, (1,0) format 6, (3,1) format 4.
  std::map<std::pair<int, int>, uint32_t> offset;
  for (uint32_t r = 0; r < u16(cmap + 2); ++r)
    offset[{static_cast<int>(u16(cmap + 4 + 8 * r)), static_cast<int>(u16(cmap + 6 + 8 * r))}] =
        u32(cmap + 8 + 8 * r);
  EXPECT_LE(ids.size(), u16(cmap + 2));
  b[cmap + 2] = 0;
  b[cmap + 3] = static_cast<uint8_t>(ids.size());
  for (size_t r = 0; r < ids.size(); ++r) {
    const uint32_t off = ids[r] == std::pair{1, 0} ? offset[{1, 0}] : offset[{3, 1}];
    const size_t p = cmap + 4 + 8 * r;
    b[p] = 0, b[p + 1] = static_cast<uint8_t>(ids[r].first);
    b[p + 2] = 0, b[p + 3] = static_cast<uint8_t>(ids[r].second);
    b[p + 4] = off >> 24, b[p + 5] = off >> 16 & 255, b[p + 6] = off >> 8 & 255, b[p + 7] = off & 255;
  }
  return b;
}

// A record of its own on the form, made current, as the face loader expects it.
TFontRec& NewRecord(TDocument& form) {
  TFontRec* f = form.fonts.Add();
  f->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&form.achar);
  f->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&form.aunicode);
  return *f;
}

// The window starts FreeType when it is made, a document without a window at its first opening:
// records given programs without an opening need the library started first.
class TFaceDocument : public TDocument {
 public:
  TFaceDocument() { StartFreeType(); }
};

}  // namespace

// ---- descriptors ----

TEST(FontDescriptors, EntriesAreRead) {
  TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
        "/F3 7 0 R /F4 8 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT ET"));
  // 5: full descriptor (object 9) with a program (object 10) and a CIDSet (object 11).
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 32 /FontDescriptor 9 0 R >>");
  // 6: a direct descriptor without /Descent, with a /CharSet naming an unknown glyph.
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /G /FontDescriptor << /Flags 4 /CharSet (/xyz) >> >>");
  // 7: an empty descriptor; 8: none at all.
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /H /FontDescriptor 12 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /I >>");
  d.Add("<< /Type /FontDescriptor /Flags 32 /Descent -212 /MissingWidth 250.5 /CharSet (/a/b\\/c) "
        "/CIDSet 11 0 R /FontFile2 10 0 R >>");
  d.Add(minipdf::Stream("/Length1 " + std::to_string(testsupport::ReadText(kLiberationSans).size()), testsupport::ReadText(kLiberationSans)));
  d.Add(minipdf::Stream("", std::string("\xFF\x01", 2)));
  d.Add("<<>>");
  TDocument form;
  Open(form, dir, d.Build());
  EXPECT_FALSE(form.er);

  const TFontRec* f = Font(form, u"/F1");
  ASSERT_TRUE(f);
  EXPECT_FLOAT_EQ(f->descent, -212);
  EXPECT_TRUE(f->hasmissingwidth);
  EXPECT_FLOAT_EQ(f->missingwidth, 250.5f);
  EXPECT_EQ(f->flags, 32);
  EXPECT_EQ(f->fontfilekind, 2);
  EXPECT_EQ(f->fontfileobj, 10);
  EXPECT_EQ(f->fontfilegen, 0);
  EXPECT_TRUE(f->hasfontfile);
  EXPECT_TRUE(f->embedded);
  ASSERT_TRUE(f->hasfontfileentry);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form.fi) + f->fontfileentrypos,
                        static_cast<size_t>(f->fontfileentrylen)),
            "/FontFile2 10 0 R");
  form.SeekFile(f->descfirstkeypos);
  EXPECT_EQ(form.ReadToken(), "/Type");
  // The CIDSet's bytes.
  EXPECT_TRUE(f->hascidsetref);
  ASSERT_TRUE(f->hascidset);
  EXPECT_EQ(f->cidset, (std::vector<uint8_t>{0xFF, 0x01}));
  EXPECT_EQ(f->cidsetlen, 2);
  // /CharSet: backslashes gone; the names' WinAnsi codes, then FirstChar + i for the rest.
  EXPECT_TRUE(f->hascharset);
  EXPECT_EQ(f->charsettext, u"(/a/b/c)");
  EXPECT_EQ(f->charsetcodes[0], 97);
  EXPECT_EQ(f->charsetcodes[1], 98);
  EXPECT_EQ(f->charsetcodes[2], 99);
  EXPECT_EQ(f->charsetcodes[3], 35);
  EXPECT_EQ(f->charsetcodes[4], 36);
  EXPECT_EQ(f->charsetnames[0], u"a");
  EXPECT_EQ(f->charsetnames[2], u"c");

  const TFontRec* g = Font(form, u"/F2");
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->descent, -100);
  EXPECT_EQ(g->flags, 4);
  EXPECT_EQ(g->charsetcodes[0], 32);
  EXPECT_FALSE(g->hasfontfile);
  EXPECT_FALSE(g->embedded);

  const TFontRec* h = Font(form, u"/F3");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->descfirstkeypos, h->descpos + 2);
  EXPECT_FLOAT_EQ(h->descent, -100);

  const TFontRec* i = Font(form, u"/F4");
  ASSERT_TRUE(i);
  EXPECT_FLOAT_EQ(i->descent, 0);
  EXPECT_FALSE(i->hasface);
}

// ---- programs ----

// Every kind of program goes to FreeType unconverted and opens as a face; the program stream's
// /Subtype decides the font type where it has one.
TEST(FontPrograms, EveryKindOpensAsFace) {
  const std::string ttf = testsupport::ReadText(kLiberationSans);
  const std::string t1 = testsupport::ReadText(kNimbusSansType1);
  const std::string otf = testsupport::ReadText(kNimbusSansOpenType);
  struct Case {
    const char* name;
    std::string pdf;
    size_t programlen;
    int32_t fonttype;
    const char* format;
    const char* family;
    int32_t charmapkind;
  };
  const Case cases[] = {
      {"TrueType", EmbeddedFontPdf("/TrueType", "/FontFile2", minipdf::Stream("/Length1 " + std::to_string(ttf.size()), ttf)),
       ttf.size(), 2, "TrueType", "Liberation Sans", 1},
      {"Flate TrueType",
       EmbeddedFontPdf("/TrueType", "/FontFile2",
                       minipdf::Stream("/Filter /FlateDecode /Length1 " + std::to_string(ttf.size()), minipdf::Deflate(ttf))),
       ttf.size(), 2, "TrueType", "Liberation Sans", 1},
      {"Type1", EmbeddedFontPdf("/Type1", "/FontFile", minipdf::Stream("/Length1 " + std::to_string(t1.size()) + " /Length2 0 /Length3 0", t1)),
       t1.size(), 1, "Type 1", "Nimbus Sans", 1},
      // A compact program filed under a TrueType font: /OpenType leaves the type as declared.
      {"OpenType", EmbeddedFontPdf("/TrueType", "/FontFile3", minipdf::Stream("/Subtype /OpenType", otf)), otf.size(), 2,
       "CFF", "Nimbus Sans", 1},
      {"Type1 declared TrueType", EmbeddedFontPdf("/TrueType", "/FontFile", minipdf::Stream("/Subtype /Type1", t1)),
       t1.size(), 1, "Type 1", "Nimbus Sans", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TDocument form;
    Open(form, dir, c.pdf);
    EXPECT_FALSE(form.er);
    TFontRec* f = Font(form, u"/F1");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->hasprogramlen);
    EXPECT_EQ(static_cast<size_t>(f->programlen), c.programlen);
    const std::shared_ptr<std::vector<uint8_t>> program = form.FontProgram(*f);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->size(), c.programlen);
    EXPECT_EQ(f->fonttype, c.fonttype);
    ASSERT_TRUE(f->hasface);
    EXPECT_TRUE(f->charmapset);
    EXPECT_EQ(FaceFormat(form, *f), c.format);
    EXPECT_STREQ(f->face->family_name, c.family);
    EXPECT_EQ(f->charmapkind, c.charmapkind);
    EXPECT_TRUE(f->glyphprocs->Count() == 0);
  }
}

// Ghostscript writes its fonts as compact (Type1C) programs under /FontFile3.
TEST(FontPrograms, GhostscriptType1COpens) {
  TempDir dir;
  testsupport::WriteBytes(dir / "t.ps", "%!PS\n/NimbusSans-Regular findfont 24 scalefont setfont 72 700 moveto (Hello) show showpage\n");
  ASSERT_EQ(testsupport::Run({"ps2pdf", (dir / "t.ps").string(), (dir / "t.pdf").string()}).status, 0);
  const std::string fonts = testsupport::Run({"pdffonts", (dir / "t.pdf").string()}).out;
  ASSERT_NE(fonts.find("Type 1C"), std::string::npos) << fonts;
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(dir / "t.pdf"));
  EXPECT_FALSE(form.er);
  int faces = 0;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
    TFontRec& f = form.fonts[i];
    if (!f.hasfontfile) continue;
    EXPECT_EQ(f.fontfilekind, 3);
    EXPECT_EQ(f.fonttype, 1);
    ASSERT_TRUE(f.hasface);
    EXPECT_EQ(FaceFormat(form, f), "CFF");
    ++faces;
  }
  EXPECT_EQ(faces, 1);
}

// A program that cannot be used sets er, leaves the font without face (it is drawn with an
// installed one), and the rest of the file loads.
TEST(FontPrograms, BrokenProgramsSetErrorAndFallBack) {
  const std::string ttf = testsupport::ReadText(kLiberationSans);
  std::string damagedFlate = minipdf::Deflate(ttf);
  for (size_t i = 200; i < 400 && i < damagedFlate.size(); ++i) damagedFlate[i] = static_cast<char>(i);
  std::string headerOnly = ttf.substr(0, 300);
  std::string scrambled = ttf;
  for (size_t i = 12; i < 400; ++i) scrambled[i] = static_cast<char>(0xA5 ^ i);
  struct Case {
    const char* name;
    std::string program;  // object 7
    bool clean;           // qpdf finds the file sound
    bool hasprogramlen;
  };
  const Case cases[] = {
      {"missing object", "", false, false},
      {"no /Length", "<< /Length1 5 >>\nstream\nhello\nendstream", false, false},
      {"no stream keyword", "<< /Length 5 >>", true, true},
      {"garbage", minipdf::Stream("", "this is no font program at all"), true, true},
      {"empty", minipdf::Stream("", ""), true, true},
      {"cut short", minipdf::Stream("", headerOnly), true, true},
      {"scrambled tables", minipdf::Stream("", scrambled), true, true},
      {"damaged Flate", minipdf::Stream("/Filter /FlateDecode", damagedFlate), false, true},
      {"unsupported filter", minipdf::Stream("/Filter /JBIG2Decode", "abc"), true, true},
      {"unknown subtype bytes", minipdf::Stream("/Subtype /CIDFontType0C", "\x01\x00\x04\x02garbage"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TDocument form;
    std::string pdf = EmbeddedFontPdf("/TrueType", "/FontFile2", c.program.empty() ? "null" : c.program);
    if (c.program.empty()) {
      // Object 7 becomes a free entry.
      const size_t row = pdf.find("xref\n0 8\n") + 9 + 20 * 7;
      pdf.replace(row, 20, "0000000000 00000 f \n");
    }
    Open(form, dir, pdf, c.clean);
    EXPECT_TRUE(form.er);
    ASSERT_EQ(form.pages.Count(), 1u);
    TFontRec* f = Font(form, u"/F1");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->embedded);
    EXPECT_EQ(f->hasprogramlen, c.hasprogramlen);
    EXPECT_FALSE(f->hasface);
    EXPECT_EQ(f->face, nullptr);
    EXPECT_FLOAT_EQ(f->widths[0], 250);
  }
}

// ---- faces ----

TEST(FontFaces, CharmapIsChosenInPassOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ids;
    int32_t kind;  // expected; the record starts with 7
    std::pair<int, int> selected;
  };
  const Case cases[] = {
      {"Mac Roman before Windows Unicode", {{1, 0}, {3, 1}}, 1, {3, 1}},
      {"Unicode platform only", {{0, 3}}, 1, {0, 3}},
      {"Windows Symbol only", {{3, 0}}, 3, {3, 0}},
      {"Mac Roman and Symbol", {{3, 0}, {1, 0}}, 2, {1, 0}},
      {"Unicode platform before Windows Unicode", {{0, 3}, {3, 1}}, 1, {3, 1}},
      {"no match keeps the kind, last one selected", {{3, 10}}, 7, {3, 10}},
  };
  TFaceDocument form;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFontRec& f = NewRecord(form);
    f.charmapkind = 7;
    form.LoadFontFaceNow(std::make_shared<std::vector<uint8_t>>(WithCharmaps(c.ids)));
    TFontRec& g = *form.afont;
    ASSERT_TRUE(g.hasface);
    ASSERT_EQ(g.face->num_charmaps, static_cast<int>(c.ids.size()));
    EXPECT_EQ(g.charmapkind, c.kind);
    ASSERT_TRUE(g.face->charmap);
    EXPECT_EQ(g.face->charmap->platform_id, c.selected.first);
    EXPECT_EQ(g.face->charmap->encoding_id, c.selected.second);
    (void)f;
  }

  // The Mac Roman table on request, and back.
  TFontRec& f = NewRecord(form);
  form.LoadFontFaceNow(std::make_shared<std::vector<uint8_t>>(WithCharmaps({{1, 0}, {3, 1}})));
  form.SetFontEncodingMac();
  EXPECT_EQ(f.charmapkind, 2);
  EXPECT_EQ(f.face->charmap->platform_id, 1);
  EXPECT_NE(FT_Get_Char_Index(f.face, 'A'), 0u);
  form.SetFontEncoding();
  EXPECT_EQ(f.charmapkind, 1);
  EXPECT_EQ(f.face->charmap->platform_id, 3);
}

TEST(FontFaces, RefusedBytesLeaveTheRecord) {
  TFaceDocument form;
  for (const std::string& bytes : {std::string(), std::string("\0\1\0\0garbage", 11), std::string(5000, 'x')}) {
    TFontRec& f = NewRecord(form);
    f.charmapset = false;
    f.charmapkind = 0;
    form.LoadFontFaceNow(std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    EXPECT_FALSE(f.hasface);
    EXPECT_EQ(f.face, nullptr);
    EXPECT_FALSE(f.charmapset);
    EXPECT_EQ(f.charmapkind, 0);
  }
}

// FreeType reads the program from the record's memory: the face keeps it alive even after the
// document's records are gone, until the library is restarted.
TEST(FontFaces, FaceOutlivesItsRecord) {
  TFaceDocument form;
  NewRecord(form);
  form.LoadFontFaceNow(std::make_shared<std::vector<uint8_t>>(testsupport::ReadBytes(kLiberationSans)));
  ASSERT_TRUE(form.afont->hasface);
  FT_Face face = form.afont->face;
  form.ClearAll();
  EXPECT_EQ(form.fonts.Count(), 0u);
  ASSERT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 96, 96), 0);
  EXPECT_EQ(FT_Load_Char(face, 'W', FT_LOAD_RENDER), 0);
  EXPECT_GT(face->glyph->bitmap.width, 0u);
}

TEST(FontFaces, ClearFontCacheDropsOwnCachesOnly) {
  TDocument form;
  TFontRec& plain = NewRecord(form);
  (void)plain;
  NewRecord(form).glyphcache = std::make_unique<TGlyphCache>();
  (*form.fonts[1].glyphcache)[65] = std::make_unique<TDynaArray<Tfontresult>>(&form.acache);
  Tfontresult* r = (*form.fonts[1].glyphcache)[65]->Add();
  r->pixels.assign(100, 1);
  TFontRec& copy = NewRecord(form);
  copy.iscopy = true;
  copy.glyphcache = std::make_unique<TGlyphCache>();
  form.ClearFontCache();
  EXPECT_FALSE(form.fonts[0].glyphcache);
  EXPECT_FALSE(form.fonts[1].glyphcache);
  EXPECT_TRUE(form.fonts[2].glyphcache);
}

// A face made from the file's program is closed once loaded and again with the glyph caches; it
// opens again from the file with the charmap it had selected, and a face from elsewhere (an
// installed program) stays open.
TEST(FontFaces, ClosedFaceOpensAgainAsItWas) {
  TempDir dir;
  const std::vector<uint8_t> ttf = WithCharmaps({{1, 0}, {3, 1}});
  TDocument form;
  Open(form, dir, EmbeddedFontPdf("/TrueType", "/FontFile2", minipdf::Stream("", std::string(ttf.begin(), ttf.end()))));
  TFontRec* f = Font(form, u"/F1");
  ASSERT_TRUE(f && f->hasface);
  EXPECT_EQ(f->face, nullptr);
  EXPECT_FALSE(f->program);
  ASSERT_TRUE(form.FontFace(*f));
  EXPECT_EQ(*form.FontProgram(*f), ttf);
  EXPECT_EQ(f->face->charmap->platform_id, 3);
  const FT_UInt unicodeA = FT_Get_Char_Index(f->face, 'A');
  form.afont = f;
  form.SetFontEncodingMac();
  const FT_UInt macA = FT_Get_Char_Index(f->face, 'A');
  ASSERT_NE(macA, 0u);
  for (int round = 0; round < 2; ++round) {
    form.ClearFontCache();
    EXPECT_EQ(f->face, nullptr);
    EXPECT_FALSE(f->program);
    ASSERT_TRUE(form.FontFace(*f));
    EXPECT_EQ(f->face->charmap->platform_id, 1);
    EXPECT_EQ(f->charmapkind, 2);
    EXPECT_EQ(FT_Get_Char_Index(f->face, 'A'), macA);
  }
  form.SetFontEncoding();
  form.ClearFontCache();
  ASSERT_TRUE(form.FontFace(*f));
  EXPECT_EQ(f->face->charmap->platform_id, 3);
  EXPECT_EQ(FT_Get_Char_Index(f->face, 'A'), unicodeA);

  TFontRec& installed = NewRecord(form);
  form.LoadFontFaceNow(std::make_shared<std::vector<uint8_t>>(testsupport::ReadBytes(kLiberationSans)));
  ASSERT_TRUE(installed.face);
  form.ClearFontCache();
  EXPECT_TRUE(installed.face);
  EXPECT_TRUE(installed.program);
}

// ---- Type3 glyph procedures ----

namespace {

// Font 5 is a Type3 font whose /CharProcs is `charprocs`; objects from 6 on are `more`.
std::string Type3Pdf(const std::string& charprocs, const std::vector<std::string>& more) {
  minipdf::Document d = FontPage();
  d.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs " + charprocs + " /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
        "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << /Font << /F1 5 0 R >> >> >>");
  for (const std::string& m : more) d.Add(m);
  return d.Build();
}

std::vector<std::pair<std::u16string, std::string>> Glyphs(const TFontRec& f) {
  std::vector<std::pair<std::u16string, std::string>> out;
  for (uint32_t i = 0; i < f.glyphprocs->Count(); ++i) {
    const TGlyphProc& g = (*f.glyphprocs)[i];
    EXPECT_EQ(static_cast<size_t>(g.datalen), g.data.size());
    EXPECT_TRUE(g.objects);
    out.emplace_back(g.name, std::string(g.data.begin(), g.data.end()));
  }
  return out;
}

using GlyphList = std::vector<std::pair<std::u16string, std::string>>;

}  // namespace

TEST(Type3Glyphs, CharProcsAreRead) {
  const std::string a = "1000 0 0 0 750 750 d1 0 0 750 750 re f";
  // Glyph b shows text in its own font: reading it is no different, drawing it is the painter's
  // business (which stops at the nesting limit).
  const std::string b = "1000 0 d0 BT /F1 1 Tf (b) Tj ET";
  struct Case {
    const char* name;
    std::string pdf;
    bool clean;
    GlyphList expected;
  };
  const Case cases[] = {
      {"direct", Type3Pdf("<< /a 6 0 R /b 7 0 R >>", {minipdf::Stream("", a), minipdf::Stream("", b)}), true,
       {{u"/a", a}, {u"/b", b}}},
      {"by reference, Flate",
       Type3Pdf("6 0 R", {"<< /b 8 0 R /a 7 0 R /c 12 >>", minipdf::Stream("", a),
                          minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(b))}),
       true, {{u"/b", b}, {u"/a", a}}},
      {"missing glyph object and glyph without /Length",
       Type3Pdf("<< /a 6 0 R /x 40 0 R /b 7 0 R >>", {minipdf::Stream("", a), "<< >>\nstream\nxx\nendstream"}), false,
       {{u"/a", a}, {u"/b", ""}}},
      {"unsupported filter", Type3Pdf("<< /a 6 0 R >>", {minipdf::Stream("/Filter /DCTDecode", a)}), false,
       {{u"/a", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TDocument form;
    Open(form, dir, c.pdf, c.clean);
    TFontRec* f = Font(form, u"/F1");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->istype3);
    EXPECT_TRUE(f->hascharprocs);
    EXPECT_EQ(Glyphs(*f), c.expected);
    EXPECT_FALSE(f->hasface);
  }
}

TEST(Type3Glyphs, NotReadWhenTheOptionIsOff) {
  TempDir dir;
  // The "Read in Type3 Fonts" check box cleared.
  struct TWithoutType3 : TDocument {
    bool ReadType3Option() const override { return false; }
  } form;
  Open(form, dir, Type3Pdf("<< /a 6 0 R >>", {minipdf::Stream("", "0 0 m")}));
  TFontRec* f = Font(form, u"/F1");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->glyphprocs->Count(), 0u);
}

// ---- standard fonts ----

TEST(Base14Fonts, WidthsOfAStandardFontWithoutWidths) {
  TempDir dir;
  minipdf::Document d = FontPage();
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /a] >> >>");
  TDocument form;
  Open(form, dir, d.Build());
  TFontRec* f = Font(form, u"/F1");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->hasencoding);
  EXPECT_FLOAT_EQ(f->widths[32], 278);
  EXPECT_FLOAT_EQ(f->widths[97], 556);
  EXPECT_FLOAT_EQ(f->widths[65], 556);
  EXPECT_FLOAT_EQ(f->widths[161], 333);  // exclamdown in the standard encoding
  EXPECT_FALSE(f->haswidth[128]);        // nothing there
}

// ---- real files ----

// Every font pdffonts calls embedded (Type3 fonts aside) has a face; no other font has one.
TEST(FontProgramsCorpus, EmbeddedFontsGetFaces) {
  int checked = 0;
  for (const auto& file : testsupport::CorpusPdfs()) {
    if (file.parent_path().filename() != "py-pdf") continue;
    const auto listing = testsupport::Run({"pdffonts", file.string()});
    if (listing.status != 0) continue;
    // object number -> embedded, for the fonts that are not Type3.
    std::map<int, bool> embedded;
    std::istringstream in(listing.out);
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
      if (++row <= 2 || line.size() < 20) continue;
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (w.size() < 7 || line.find("Type 3") != std::string::npos) continue;
      const std::string& emb = w[w.size() - 5];
      embedded[std::stoi(w[w.size() - 2])] = emb == "yes";
    }
    if (embedded.empty()) continue;
    SCOPED_TRACE(file.filename().string());
    TDocument form;
    if (!form.openthePDFnow(file)) continue;
    for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
      const TFontRec& f = form.fonts[i];
      auto it = embedded.find(f.fontobj);
      if (f.fontobj == 0 || it == embedded.end()) continue;
      EXPECT_EQ(f.hasface, it->second) << "font object " << f.fontobj;
      if (it->second) {
        EXPECT_TRUE(f.hasprogramlen);
        EXPECT_GT(f.programlen, 0);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}
