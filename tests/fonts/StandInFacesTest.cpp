// The face that draws a font the file holds no program for: the standard fonts under the names
// writers give them, and the family, weight and slant asked of fontconfig for any other name.
#include <gtest/gtest.h>

#include <string>

#include "fonts/Base14Fonts.h"
#include "fonts/FontRec.h"
#include "fonts/StandInFaces.h"

using namespace vellumor;

namespace {

std::string AsciiOf(std::u16string_view s) { return std::string(s.begin(), s.end()); }

TEST(StandInFaces, WritersNamesOfTheStandardFonts) {
  struct Case {
    const char16_t* basefont;
    const char* standard;  // nullptr: not a standard font
  };
  const Case kCases[] = {
      {u"/Helvetica", "Helvetica"},
      {u"/Helvetica-Bold", "Helvetica-Bold"},
      {u"/Helvetica,Bold", "Helvetica-Bold"},
      {u"/Helvetica,BoldItalic", "Helvetica-BoldOblique"},
      {u"/Arial", "Helvetica"},
      {u"/ArialMT", "Helvetica"},
      {u"/Arial,BoldItalic", "Helvetica-BoldOblique"},
      {u"/Arial-BoldMT", "Helvetica-Bold"},
      {u"/Arial-ItalicMT", "Helvetica-Oblique"},
      {u"/ABCDEF+Arial-BoldItalicMT", "Helvetica-BoldOblique"},
      {u"/Times-Roman", "Times-Roman"},
      {u"/TimesNewRomanPSMT", "Times-Roman"},
      {u"/TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"},
      {u"/TimesNewRoman,Italic", "Times-Italic"},
      {u"/Times#20New#20Roman", "Times-Roman"},
      {u"/Courier", "Courier"},
      {u"/CourierNew,Bold", "Courier-Bold"},
      {u"/CourierNewPS-BoldItalicMT", "Courier-BoldOblique"},
      {u"/Symbol", "Symbol"},
      {u"/ZapfDingbats", "ZapfDingbats"},
      // Other faces of the families, and other families, are not the standard fonts.
      {u"/Arial-Black", nullptr},
      {u"/ArialNarrow-Bold", nullptr},
      {u"/Helvetica-Light", nullptr},
      {u"/Verdana", nullptr},
      {u"/Calibri,Bold", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : kCases) {
    const auto standard = StandardFontOfName(c.basefont);
    SCOPED_TRACE(AsciiOf(c.basefont));
    if (!c.standard) {
      EXPECT_FALSE(standard.has_value()) << *standard;
    } else {
      ASSERT_TRUE(standard.has_value());
      EXPECT_EQ(*standard, c.standard);
    }
  }
}

TEST(StandInFaces, FamilyWeightAndSlant) {
  constexpr int32_t kFixed = 1, kItalic = 1 << 6, kForceBold = 1 << 18;
  struct Case {
    const char16_t* basefont;
    int32_t flags, fontweight;
    int32_t cjk;
    const char* family;
    int32_t weight;
    bool italic, standard;
  };
  const Case kCases[] = {
      // The standard fonts take their URW faces; only the name decides their style.
      {u"/Helvetica-Bold", 0, 0, 0, "Nimbus Sans", 700, false, true},
      {u"/Arial,BoldItalic", 0, 0, 0, "Nimbus Sans", 700, true, true},
      {u"/Arial", kForceBold | kItalic, 0, 0, "Nimbus Sans", 400, false, true},
      {u"/Courier", 0, 0, 0, "Nimbus Mono PS", 400, false, true},
      {u"/Times-BoldItalic", 0, 0, 0, "Nimbus Roman", 700, true, true},
      {u"/Symbol", 0, 0, 0, "Standard Symbols PS", 400, false, true},
      {u"/ZapfDingbats", 0, 0, 0, "D050000L", 400, false, true},
      // Any other name: its family, the weight its style words give, else the descriptor's.
      {u"/Arial-Black", 0, 0, 0, "Arial", 900, false, false},
      {u"/Verdana", 0, 0, 0, "Verdana", 400, false, false},
      {u"/Verdana-BoldItalic", 0, 0, 0, "Verdana", 700, true, false},
      {u"/XYZABC+Calibri-Light", 0, 0, 0, "Calibri", 300, false, false},
      {u"/Calibri", 0, 600, 0, "Calibri", 600, false, false},
      {u"/Calibri", kForceBold, 0, 0, "Calibri", 700, false, false},
      {u"/Georgia", kItalic, 0, 0, "Georgia", 400, true, false},
      {u"/MinionPro-SemiboldIt", 0, 0, 0, "MinionPro", 600, true, false},
      {u"/", kFixed, 0, 0, "Nimbus Mono PS", 400, false, false},
      // Japanese, Chinese and Korean characters: a face that has them, whatever the name.
      {u"/Ryumin-Light", 0, 0, 1, "IPAGothic", 400, false, false},
      {u"/AdobeHeitiStd-Regular", 0, 0, 2, "Droid Sans Fallback", 400, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(AsciiOf(c.basefont));
    const TStandInFace face = StandInFaceOf(c.basefont, c.flags, c.fontweight, c.cjk);
    EXPECT_EQ(AsciiOf(face.family), c.family);
    EXPECT_EQ(face.weight, c.weight);
    EXPECT_EQ(face.italic, c.italic);
    EXPECT_EQ(face.standard, c.standard);
  }
}

// A font without a program and without /Widths under a writer's name of a standard font is
// measured as that font; one with a program keeps its own metrics.
TEST(StandInFaces, WritersNamesTakeTheStandardWidths) {
  TFontRec bold;
  bold.basefont = u"/Arial,Bold";
  bold.encodingindex = 2;
  ASSERT_TRUE(ApplyBase14Metrics(bold));
  EXPECT_EQ(bold.widths['m'], 889);  // Helvetica-Bold's, not Helvetica's 833
  EXPECT_EQ(bold.widths['i'], 278);

  TFontRec embedded;
  embedded.basefont = u"/Arial,Bold";
  embedded.hasfontfile = true;
  EXPECT_FALSE(ApplyBase14Metrics(embedded));
  EXPECT_FALSE(embedded.haswidth['m']);
}

}  // namespace
