// The GDI font layer: Windows face names reach the metric-compatible installed faces, the font
// file comes back whole, and the metrics agree with FreeType reading the same file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <string>
#include <vector>

#include "fonts/MemoryFace.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"

using namespace vellumor;
using namespace vellumor::gdi;

namespace {

// A font selected into a DISPLAY context, both released at the end.
struct Selected {
  // The initialisers run in the order the members are declared, font first and then the context.
  // Both handles belong to this object until its destructor runs.
  HFONT font;
  HDC dc;
  Selected(std::u16string_view face, int32_t height, bool bold = false, bool italic = false)
      : font(CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, 0, 0, ANSI_CHARSET, OUT_TT_ONLY_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, face)),
        dc(CreateDCW(u"DISPLAY")) {
    // The calls under test take only the context, so they reach the font through this selection. A
    // context without one makes GetFontData return GDI_ERROR, as a later test checks.
    SelectObject(dc, font);
  }
  // The context goes first, so the font is no longer selected into a live context when it is
  // deleted.
  ~Selected() {
    DeleteDC(dc);
    DeleteObject(font);
  }
};

// The file fontconfig itself names for a pattern.
std::string FcMatchFile(const std::string& pattern) {
  // The format holds only the file property and no newline, so the output can be compared with a
  // path as it stands.
  return testsupport::Run({"fc-match", "-f", "%{file}", pattern}).out;
}

// An independent FreeType reading of a font file, in font units.
struct Reference {
  // Must stay declared before `face`, which is initialised from it, and must live as long as the
  // face is used.
  testsupport::MemoryFace program;
  FT_Face face;
  explicit Reference(const std::filesystem::path& file) : program(file), face(program.face()) {}
  // Advance of the character at `ppem` pixels per em, rounded.
  int32_t Advance(char32_t c, int32_t ppem) {
    // FT_LOAD_NO_SCALE gives the advance in font units, untouched by hinting or a pixel size, so
    // one loaded face serves every ppem.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE);
    // The division is done in double and rounded once at the end: an advance of 1139 units at 12
    // ppem with 2048 units per em is 6.67, so 7, where integer division would give 6.
    return static_cast<int32_t>(std::lround(double(face->glyph->metrics.horiAdvance) * ppem / face->units_per_EM));
  }
};

}  // namespace

// The file that CreateFontW chose is compared with the one fontconfig names for an explicit
// pattern, so a wrong style of the right family fails too.
TEST(GdiFonts, WindowsFaceNamesMapToMetricCompatibleFaces) {
  struct Case {
    std::u16string face;
    bool bold, italic;
    std::string family;
    // Where fontformat=CFF is given, it narrows the match to the CFF file of that family.
    std::string pattern;  // what fc-match must resolve to the same file
  };
  // The lower-case "arial" row shows that case does not matter, and the last row that an installed
  // family's own name works unmapped.
  const Case cases[] = {
      {u"Arial", false, false, "Liberation Sans", "Liberation Sans"},
      {u"arial", true, true, "Liberation Sans", "Liberation Sans:style=Bold Italic"},
      {u"Times New Roman", false, true, "Liberation Serif", "Liberation Serif:style=Italic"},
      {u"Courier New", true, false, "Liberation Mono", "Liberation Mono:style=Bold"},
      {u"Helvetica", false, false, "Nimbus Sans", "Nimbus Sans:fontformat=CFF"},
      {u"Courier", false, false, "Nimbus Mono PS", "Nimbus Mono PS:fontformat=CFF"},
      {u"ZapfDingbats", false, false, "D050000L", "D050000L:fontformat=CFF"},
      {u"Liberation Serif", false, false, "Liberation Serif", "Liberation Serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ShowUtf16(c.face));
    Selected s(c.face, -12, c.bold, c.italic);
    ASSERT_NE(s.font, nullptr);
    EXPECT_EQ(s.font->family, c.family);
    EXPECT_EQ(s.font->file.string(), FcMatchFile(c.pattern));
    // These families have real bold and italic files, so neither style may be simulated.
    EXPECT_FALSE(s.font->synthbold);
    EXPECT_FALSE(s.font->synthitalic);
    // Expected to be set for the CFF rows as well, not just for fonts with TrueType outlines.
    EXPECT_TRUE(s.font->truetype);
  }
  EXPECT_EQ(MapFaceName(u"Times New Roman"), "Liberation Serif");
  // A name without a mapping comes back unchanged.
  EXPECT_EQ(MapFaceName(u"Unknown Face"), "Unknown Face");
}

TEST(GdiFonts, InstalledNamesIncludeMappedWindowsNames) {
  for (std::u16string_view name : {u"Arial", u"Times New Roman", u"Courier New", u"Liberation Sans", u"DejaVu Sans"})
    EXPECT_TRUE(IsFontInstalled(name)) << testsupport::ShowUtf16(std::u16string(name));
  EXPECT_TRUE(IsFontInstalled(u"ARIAL"));
  // A name that is merely answered by some substitute face must not count as installed.
  EXPECT_FALSE(IsFontInstalled(u"No Such Face 123"));
  // The program's Dingbats file is not shipped: the URW face answers to its name.
  EXPECT_EQ(AddFontResourceExW("/nonexistent/folder/ZapfDingbats.TTF", FR_PRIVATE), 1);
  EXPECT_TRUE(IsFontInstalled(u"ZapfDingbats"));
  // The return value is the number of fonts added, so any other missing file gives 0.
  EXPECT_EQ(AddFontResourceExW("/nonexistent/folder/Other.ttf", FR_PRIVATE), 0);
}

TEST(GdiFonts, GetFontDataGivesTheWholeFile) {
  Selected s(u"Arial", -1000, true);
  ASSERT_NE(s.font, nullptr);
  const std::vector<uint8_t> file = testsupport::ReadBytes(s.font->file);
  ASSERT_FALSE(file.empty());
  // Table 0 means the whole file, and a null buffer of length 0 asks for the size without copying.
  EXPECT_EQ(GetFontData(s.dc, 0, 0, nullptr, 0), file.size());
  std::vector<uint8_t> data(file.size());
  ASSERT_EQ(GetFontData(s.dc, 0, 0, data.data(), static_cast<uint32_t>(data.size())), file.size());
  EXPECT_EQ(data, file);
  // From an offset, and a short buffer.
  EXPECT_EQ(GetFontData(s.dc, 0, 100, nullptr, 0), file.size() - 100);
  uint8_t part[16];
  // When the buffer is shorter than what remains, it is filled and the count copied is returned:
  // 16 here, not the remaining size.
  ASSERT_EQ(GetFontData(s.dc, 0, 100, part, sizeof part), sizeof part);
  EXPECT_TRUE(std::equal(part, part + sizeof part, file.begin() + 100));
  // One byte past the end is an error, not an empty read.
  EXPECT_EQ(GetFontData(s.dc, 0, static_cast<uint32_t>(file.size()) + 1, nullptr, 0), GDI_ERROR);
  // A table by its tag, first character in the low byte: 'head' is 54 bytes.
  const uint32_t head = 'h' | ('e' << 8) | ('a' << 16) | (uint32_t('d') << 24);
  EXPECT_EQ(GetFontData(s.dc, head, 0, nullptr, 0), 54u);
  const uint32_t none = 'z' | ('z' << 8) | ('z' << 16) | (uint32_t('z') << 24);
  EXPECT_EQ(GetFontData(s.dc, none, 0, nullptr, 0), GDI_ERROR);
  // Nothing selected.
  HDC empty = CreateDCW(u"DISPLAY");
  EXPECT_EQ(GetFontData(empty, 0, 0, nullptr, 0), GDI_ERROR);
  DeleteDC(empty);
  EXPECT_EQ(CreateDCW(u"PRINTER"), nullptr);
}

TEST(GdiFonts, AbcWidthsAgreeWithFreeTypeAdvances) {
  struct Case {
    std::u16string face;
    bool bold, italic;
    int32_t height;
  };
  // A negative height is the em size in pixels, so -c.height is the ppem for the reference. At
  // 1000 small differences show up; at 12 the rounding is tested.
  const Case cases[] = {{u"Arial", false, false, -1000}, {u"Times New Roman", true, true, -1000},
                        {u"Courier New", false, false, -1000}, {u"Arial", false, false, -12},
                        {u"Helvetica", false, false, -1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ShowUtf16(c.face) + " " + std::to_string(c.height));
    Selected s(c.face, c.height, c.bold, c.italic);
    ASSERT_NE(s.font, nullptr);
    Reference ref(s.font->file);
    ASSERT_NE(ref.face, nullptr);
    // Both ends of the range are included: 0x17F - 0x20 + 1 = 352 entries, with character u at
    // index u - 0x20.
    std::vector<ABC> abc(0x17F - 0x20 + 1);
    ASSERT_TRUE(GetCharABCWidthsW(s.dc, 0x20, 0x17F, abc.data()));
    for (char32_t u = 0x20; u <= 0x17F; ++u) {
      // Glyph index 0 means the font lacks the character, so there is no advance of its own to
      // compare.
      if (FT_Get_Char_Index(ref.face, u) == 0) continue;
      const ABC& w = abc[u - 0x20];
      // A and C can be negative while B is unsigned. The cast keeps the sum signed: A = -1, B = 8,
      // C = 0 gives 7.
      EXPECT_EQ(w.abcA + int32_t(w.abcB) + w.abcC, ref.Advance(u, -c.height)) << "U+" << std::hex << uint32_t(u);
    }
    // B is the ink width: 'l' has ink, the space none.
    EXPECT_GT(abc['l' - 0x20].abcB, 0u);
    EXPECT_EQ(abc[0].abcB, 0u);
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32W(s.dc, u"Hello", &extent));
    int32_t sum = 0;
    // Each advance is rounded before adding, so two of 6.6 pixels make 14, not 13. No kerning is
    // included.
    for (char16_t ch : std::u16string(u"Hello")) sum += ref.Advance(ch, -c.height);
    EXPECT_EQ(extent.cx, sum);
  }
  Selected s(u"Arial", -1000);
  // The range 0 to 0xFFFF includes both ends, so the buffer needs 65536 entries.
  std::vector<ABC> all(65536);
  EXPECT_TRUE(GetCharABCWidthsW(s.dc, 0, 0xFFFF, all.data()));
  // A range whose last character lies before its first is refused.
  EXPECT_FALSE(GetCharABCWidthsW(s.dc, 10, 9, all.data()));
}

TEST(GdiFonts, TextAndOutlineMetrics) {
  {
    Selected s(u"Arial", -1000);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
    Reference ref(s.font->file);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    // Turns font units into pixels for an em of 1000 pixels, matching the height of -1000 above.
    const double scale = 1000.0 / ref.face->units_per_EM;
    EXPECT_EQ(tm.tmAscent, std::lround(os2->usWinAscent * scale));
    EXPECT_EQ(tm.tmDescent, std::lround(os2->usWinDescent * scale));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // Internal leading is the part of the cell height that exceeds the em.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 1000);
    EXPECT_EQ(tm.tmFirstChar, 0x20);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: variable pitch
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);

    OUTLINETEXTMETRICW otm;
    ASSERT_EQ(GetOutlineTextMetricsW(s.dc, sizeof otm, &otm), sizeof otm);
    EXPECT_EQ(GetOutlineTextMetricsW(s.dc, 0, nullptr), sizeof otm);
    EXPECT_EQ(otm.otmEMSquare, ref.face->units_per_EM);
    EXPECT_EQ(otm.otmrcFontBox.left, std::lround(ref.face->bbox.xMin * scale));
    EXPECT_EQ(otm.otmrcFontBox.top, std::lround(ref.face->bbox.yMax * scale));
    // The outline ascent comes from the typographic value, while tmAscent above comes from the
    // Windows one; the two may differ.
    EXPECT_EQ(otm.otmAscent, std::lround(os2->sTypoAscender * scale));
    EXPECT_LT(otm.otmDescent, 0);
    EXPECT_EQ(otm.otmItalicAngle, 0);
    EXPECT_EQ(otm.otmpFamilyName, u"Liberation Sans");
  }
  {
    Selected s(u"Times New Roman", -1000, false, true);
    OUTLINETEXTMETRICW otm;
    ASSERT_EQ(GetOutlineTextMetricsW(s.dc, sizeof otm, &otm), sizeof otm);
    Reference ref(s.font->file);
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_POST));
    ASSERT_NE(post, nullptr);
    // Rules out the next check passing because both sides are zero.
    EXPECT_NE(otm.otmItalicAngle, 0);
    // The post table stores the angle as 16.16 fixed point: -12 degrees is -786432, and dividing
    // by 65536 and multiplying by 10 gives -120.
    EXPECT_EQ(otm.otmItalicAngle, std::lround(post->italicAngle / 65536.0 * 10));  // tenths of a degree
    EXPECT_TRUE(otm.otmTextMetrics.tmItalic);
    EXPECT_EQ(otm.otmTextMetrics.tmPitchAndFamily & 0xF0, FF_ROMAN);
  }
  {
    Selected s(u"Courier New", -1000);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
    // Despite its name, this bit is clear for a fixed-pitch face.
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_MODERN);
  }
  {
    // A positive height is the cell height.
    Selected s(u"Arial", 100);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
    // One pixel of slack covers rounding: ascent 80.5 and descent 19.5 round to 81 and 20, which
    // makes 101.
    EXPECT_NEAR(tm.tmHeight, 100, 1);
  }
}
