// The transformation, graphics-state resources, colours in every kind of colour space, pattern
// colours, save and restore, and the error lines of broken operands.
#include <gtest/gtest.h>

#include <charconv>

#include "interpret/ColorConversion.h"
#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// The path painted after `ops`.
const ttext& PathAfter(InterpretHarness& h, const std::string& ops) {
  h.Run(ops + " 0 0 m 1 1 l B");
  const auto paths = h.Paths();
  EXPECT_FALSE(paths.empty()) << ops;
  static const ttext none;
  return paths.empty() ? none : *paths.back();
}

TTColor& AddColorSpace(InterpretHarness& h, const char16_t* name, int32_t kind, int32_t n = 0, int32_t ikind = 0) {
  TTColor* c = h.colors.Add();
  c->pages = InterpretHarness::Uses({{1, name}});
  c->kind = kind;
  c->n = n;
  c->ikind = ikind;
  return *c;
}

}  // namespace

TEST(GraphicsState, MatricesConcatenateAndGiveTheRotation) {
  InterpretHarness h;
  const TMatrixx m = PathAfter(h, "2 0 0 2 10 20 cm 2 0 0 2 10 20 cm").matrix0;
  EXPECT_FLOAT_EQ(m.a, 4);
  EXPECT_FLOAT_EQ(m.d, 4);
  EXPECT_FLOAT_EQ(m.e, 30);
  EXPECT_FLOAT_EQ(m.f, 60);
  // The rotation of runs: the CTM's angle plus Tlm's; an initial matrix does not count.
  h.AddFont(u"/F1");
  h.options.setinitmatrix = true;
  h.options.initmat = TMatrixx{0, 1, -1, 0, 0, 0};
  h.Run("BT /F1 10 Tf (a) Tj ET 0 1 -1 0 0 0 cm BT /F1 10 Tf 0 1 -1 0 0 0 Tm (a) Tj ET");
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0]->alpha, 0);
  EXPECT_FLOAT_EQ(runs[1]->alpha, 270);  // 180 from the two quarter turns of the CTM, 90 from Tlm
}

TEST(GraphicsState, ColourOperatorsTable) {
  struct Case {
    const char* ops;
    uint32_t col1, col2;
  };
  const Case cases[] = {
      {"1 0.5 0 rg", 0, 0x0080FF},             // 127.5 rounds to the even 128
      {"0.5 g", 0, 0x808080},
      {"1.003 1.003 1.003 rg", 0, kWhite},     // past 1 stays white, no wrap to black
      {"-0.2 g 1.2 G", kWhite, 0},
      {"0 0 0 0 k 0 1 1 0 K", kRed, kWhite},
      {"0 0 1 rg x 0 0 rg", 0, kBlue},         // an operand that is no number changes nothing
      {"/DeviceRGB cs 0 1 0 sc", 0, kGreen},
      {"/DeviceGray CS 0.5 SC", 0x808080, 0},  // one operand: grey
      {"/DeviceCMYK cs 0 1 1 0 scn", 0, kRed}, // four: CMYK through the converter
      {"1 0 0 rg q 0 0 1 rg 0 1 0 RG Q", 0, kRed},  // Q restores both sides
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    const ttext& o = PathAfter(h, c.ops);
    EXPECT_EQ(o.col1, c.col1) << c.ops;
    EXPECT_EQ(o.col2, c.col2) << c.ops;
  }
}

TEST(GraphicsState, ColourSpacesFromTheResources) {
  InterpretHarness h;
  AddColorSpace(h, u"/Sep", 1, 1).sepcol = kGreen;
  AddColorSpace(h, u"/Lab", 5);
  AddColorSpace(h, u"/DN", 2, 2);
  AddColorSpace(h, u"/SepLab", 1, 1).islabinsep = true;
  std::vector<std::vector<double>> tintinputs;
  h.options.tint = [&](int32_t cs, const double* in, int32_t n, double* out) -> int32_t {
    tintinputs.emplace_back(in, in + n);
    out[0] = 1, out[1] = 0, out[2] = 0;
    return cs == 0 ? 3 : cs == 2 ? 1 : 3;
  };
  std::vector<double> lab;
  h.options.labtorgb = [&](double L, double a, double b) {
    lab = {L, a, b};
    return 0x123456u;
  };
  // Selecting a Separation space shows its colorant's colour; a tint of three outputs is RGB.
  EXPECT_EQ(PathAfter(h, "/Sep cs").col2, kGreen);
  EXPECT_EQ(PathAfter(h, "/Sep cs 0.7 sc").col2, kRed);
  ASSERT_EQ(tintinputs.size(), 1u);
  EXPECT_EQ(tintinputs[0], std::vector<double>{0.7});
  // DeviceN of two colorants takes two inputs; one output is a grey.
  EXPECT_EQ(PathAfter(h, "/DN CS 0.25 0.5 SCN").col1, kWhite);
  EXPECT_EQ(tintinputs.back(), (std::vector<double>{0.25, 0.5}));
  // Lab: the components rounded, unscaled; a Separation with a Lab alternate alike.
  EXPECT_EQ(PathAfter(h, "/Lab cs 50.4 -20.6 10 sc").col2, 0x123456u);
  EXPECT_EQ(lab, (std::vector<double>{50, -21, 10}));
  EXPECT_EQ(PathAfter(h, "/SepLab cs 1 sc").col2, 0x123456u);
  EXPECT_EQ(lab, (std::vector<double>{1, 0, 0}));
  // A name valid on another page, or unknown, is a device space.
  h.page = 2;
  EXPECT_EQ(PathAfter(h, "/Sep cs 0 1 0 sc").col2, kGreen);
  EXPECT_EQ(tintinputs.size(), 3u);
}

// A DeviceN space takes one operand per colorant, however many it has, up to the inputs a
// function evaluates; the window of the messages stays seven tokens.
TEST(GraphicsState, DeviceNOfManyColorantsReadsAllItsOperands) {
  struct Case {
    int32_t colorants;
    bool evaluated;
  };
  const Case cases[] = {{5, true}, {6, true}, {7, true}, {12, true}, {32, true}, {33, false}};
  for (const Case& c : cases) {
    InterpretHarness h;
    AddColorSpace(h, u"/DN", 2, c.colorants);
    std::vector<double> inputs;
    h.options.tint = [&](int32_t, const double* in, int32_t n, double* out) -> int32_t {
      inputs.assign(in, in + n);
      out[0] = 0, out[1] = 0, out[2] = 1;
      return 3;
    };
    // Operands 0.01, 0.02, ... after a few unrelated tokens the window has long dropped.
    std::string ops = "1 0 0 rg 0 0 0 RG /DN cs";
    std::vector<double> expected;
    for (int32_t i = 1; i <= c.colorants; ++i) {
      // to_chars: the content stream's decimal point whatever the locale (the suite reruns in German).
      char digits[32];
      const auto end = std::to_chars(digits, digits + sizeof digits, i / 100.0).ptr;
      ops += " " + std::string(digits, end);
      expected.push_back(i / 100.0);
    }
    const ttext& o = PathAfter(h, ops + " scn");
    if (c.evaluated) {
      EXPECT_EQ(o.col2, kBlue) << c.colorants;
      EXPECT_EQ(inputs, expected) << c.colorants;
    } else {
      // More colorants than a function takes: no tint, the colour the space's selection set.
      EXPECT_EQ(o.col2, 0u) << c.colorants;
      EXPECT_TRUE(inputs.empty()) << c.colorants;
    }
    EXPECT_TRUE(h.messages.empty()) << c.colorants;
  }
  // An operand far back that is no number ends the operator with the colour as it was, and the
  // error line lists the last four operands, the last first.
  InterpretHarness h;
  AddColorSpace(h, u"/DN", 2, 8);
  int calls = 0;
  h.options.tint = [&](int32_t, const double*, int32_t, double* out) -> int32_t {
    ++calls;
    out[0] = 0, out[1] = 0, out[2] = 1;
    return 3;
  };
  EXPECT_EQ(PathAfter(h, "/DN cs 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 sc 0.1 x 0.3 0.4 0.5 0.6 0.7 0.8 sc").col2, kBlue);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Exception StrToFloat error Str to Convert: x;65 0 0.8 0.7 0.6 0.5");
}

// An Indexed space gives its table's entry over every base the table can hold, Lab included:
// L* = byte x 100 / 255, a* and b* scaled into the base's range.
TEST(GraphicsState, IndexedSpacesGiveTheirTablesEntries) {
  struct Case {
    int32_t base;
    std::vector<uint8_t> table;
    const char* ops;
    uint32_t col2;
  };
  uint8_t r = 0, g = 0, b = 0;
  LabToRGB(50, 39, -16, r, g, b);  // the entry 128 178 89 over -100..100 and -50..50, truncated
  const uint32_t lab = r | g << 8 | static_cast<uint32_t>(b) << 16;
  const Case cases[] = {
      {1, {0x00, 0x80}, "1 sc", 0x808080},
      {3, {255, 0, 0, 0, 0, 255}, "1 sc", kBlue},
      {3, {255, 0, 0, 0, 0, 255}, "7 sc", kBlue},  // past hival: the last entry
      {4, {0, 255, 255, 0}, "0 sc", kRed},
      {5, {0, 0, 0, 255, 128, 128}, "1 sc", kWhite},
      {5, {0, 0, 0, 128, 178, 89}, "1 sc", lab},
      {5, {0, 128, 128}, "0 sc", 0},
      {5, {0, 0}, "0.5 sc", 0x808080},  // the table lacks the entry: the operand is a grey
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    TTColor& space = AddColorSpace(h, u"/I", 3, 0, c.base);
    space.indexcount = 1;
    space.rpal = c.table;
    space.rpallen = static_cast<int32_t>(c.table.size());
    space.mina = -100, space.maxa = 100, space.minb = -50, space.maxb = 50;
    EXPECT_EQ(PathAfter(h, std::string("/I cs ") + c.ops).col2, c.col2) << c.base << " " << c.ops;
  }
}

// "Q" without a saved state names the seven tokens of the window, the oldest first.
TEST(GraphicsState, UnmatchedRestoreListsTheSevenLastTokens) {
  InterpretHarness h;
  h.Run("1 2 3 4 5 6 7 8 9 Q");
  ASSERT_FALSE(h.messages.empty());
  EXPECT_EQ(h.messages[0].substr(h.messages[0].find(u'(')), u"(4;5;6;7;8;9;Q)");
}

TEST(GraphicsState, OneOperandColourInADeviceSpaceWritesTheErrorLineOfItsScope) {
  InterpretHarness h;
  EXPECT_EQ(PathAfter(h, "/DeviceGray cs 0.5 sc").col2, 0x808080u);
  ASSERT_EQ(h.messages.size(), 1u);
  // The last four operands, the last one first.
  EXPECT_EQ(h.messages[0], u"Exception StrToFloat error Str to Convert: /DeviceGray;85 0 0.5 cs /DeviceGray ");
  h.messageson = false;
  PathAfter(h, "/DeviceGray cs 0.5 sc");
  EXPECT_TRUE(h.messages.empty());
}

TEST(GraphicsState, PatternColours) {
  InterpretHarness h;
  for (const char16_t* name : {u"/P1", u"/P2", u"/P1"}) {
    TPatternRec* p = h.patterns.Add();
    p->name = name;
    p->page = 5;  // patterns are found whatever their page
  }
  AddColorSpace(h, u"/PatRGB", 4, 0, 3);
  // The last pattern of the name wins; an unknown one keeps the number and is reported.
  const ttext& o = PathAfter(h, "/Pattern cs /P1 scn /Pattern CS /P2 SCN /P9 SCN");
  EXPECT_EQ(o.pat0, 3);
  EXPECT_EQ(o.pat1, 2);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Invalid name for Pattern: /P9");
  // An uncoloured pattern on an RGB base takes its colour from the operands.
  const ttext& u = PathAfter(h, "/PatRGB cs 1 0 0 /P2 scn");
  EXPECT_EQ(u.pat0, 2);
  EXPECT_EQ(u.pat0comp, 3);
  EXPECT_EQ(u.pat0col, kRed);
  // On a CMYK base it keeps the four components, a byte each from C up, to be written again.
  AddColorSpace(h, u"/PatCMYK", 4, 0, 4);
  const ttext& k = PathAfter(h, "/PatCMYK CS 0 1 0.2 0.5 /P2 SCN");
  EXPECT_EQ(k.pat1comp, 4);
  EXPECT_EQ(k.pat1col, 0x8033FF00u);
  // A device colour ends the pattern.
  EXPECT_EQ(PathAfter(h, "/Pattern cs /P1 scn 0 g").pat0, 0);
}

TEST(GraphicsState, GraphicsStatesByNameAndPage) {
  InterpretHarness h;
  h.picturecount = 2;
  auto add = [&](int32_t page, const char16_t* name, int32_t smask) {
    TGStateRec* g = h.gstates.Add();
    g->pages = InterpretHarness::Uses({{page, name}});
    g->sm.smask = smask;
  };
  add(1, u"/GS1", 2);
  add(1, u"/GS1", 0);  // the later record of the same name wins
  add(2, u"/GS2", 0);
  add(1, u"/GS3", 7);  // its soft mask names no picture
  const ttext& o = PathAfter(h, "2 0 0 2 0 0 cm /GS1 gs 1 0 0 1 0 0 cm");
  EXPECT_EQ(o.gstatenr, 2);
  EXPECT_EQ(o.gstatename, u"/GS1");
  EXPECT_FLOAT_EQ(o.gscm.a, 2);
  EXPECT_EQ(h.lastpicture, 1);  // the first record's mask, picture 2 counted from 1
  PathAfter(h, "/GS3 gs");
  EXPECT_EQ(h.lastpicture, -1);
  const ttext& p = PathAfter(h, "/GS1 gs /GS2 gs");
  EXPECT_EQ(p.gstatenr, 2);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Invalid name for GraphicSate: /GS2");
  // Records made for forms' resources are known on every page.
  h.gstates[2].isrenamedfromXObject = true;
  EXPECT_EQ(PathAfter(h, "/GS2 gs").gstatenr, 3);
}

TEST(GraphicsState, SaveAndRestoreTheWholeState) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  h.AddFont(u"/F2");
  TGStateRec* g = h.gstates.Add();
  g->pages = InterpretHarness::Uses({{1, u"/G"}});
  h.Run("BT /F1 10 Tf 1 Tc 2 Tw 80 Tz 3 TL 1 Ts q /F2 20 Tf 9 Tc 9 Tw 9 Tz 9 TL 9 Ts /G gs 5 5 Td Q (a) Tj ET");
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 1u);
  const ttext& r = *runs[0];
  EXPECT_EQ(r.fontnr, 0);
  EXPECT_FLOAT_EQ(r.fsizeTf, 10);
  EXPECT_FLOAT_EQ(r.textobj->charspace, 1);
  EXPECT_FLOAT_EQ(r.textobj->wordspace, 2);
  EXPECT_FLOAT_EQ(r.textobj->hscale, 80);
  EXPECT_FLOAT_EQ(r.textobj->leading, 3);
  EXPECT_FLOAT_EQ(r.textobj->rise, 1);
  EXPECT_EQ(r.gstatenr, 0);
  EXPECT_FLOAT_EQ(r.matrix0.e, 5);  // the line matrix is no part of the saved state
  // The markers: q before the change, Q after the restore.
  ASSERT_EQ(h.Kinds(), "BqQTE");
  EXPECT_TRUE(h.objects[1].path);
  EXPECT_EQ(h.objects[2].gstatenr, 0);
  EXPECT_EQ(h.objects[1].streampos, 0);

  // A Q without its q is reported with the token window and still leaves its marker.
  h.Run("1 0 0 RG Q");
  EXPECT_EQ(h.Kinds(), "Q");
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Unexpected Q operator (;;1;0;0;RG;Q)");
}

TEST(GraphicsState, BrokenOperandsWriteTheirLines) {
  struct Case {
    const char* content;
    const char16_t* line;
  };
  const Case cases[] = {
      {"12a w", u"Exception StrToFloat error Str to Convert: 12a;110 0 12a"},
      {"1 x 0 rg", u"Exception StrToFloat error Str to Convert: x;34 0 1 x 0"},
      {"0 0 1 x k", u"Exception StrToFloat error Str to Convert: x;12 0 0 0 1 x"},
      {"x g", u"Exception StrToFloat error Str to Convert: x;8 0 x"},
      {"0 0 1 z re", u"Exception StrToFloat error Str to Convert: z;39 0 0 0 1 z"},
      {"1 z m", u"Exception StrToFloat error Str to Convert: z;28 0 1 z"},
      {"[3 2] 1.5 d", u"Exception Integer error Str to Convert: 1.5 0 1.5"},
      {"--2 w", nullptr},  // a doubled minus reads once
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.Run(c.content);
    if (!c.line) {
      EXPECT_TRUE(h.messages.empty()) << c.content;
      continue;
    }
    ASSERT_EQ(h.messages.size(), 1u) << c.content;
    EXPECT_EQ(h.messages[0].substr(0, std::u16string(c.line).size()), c.line) << c.content;
  }
}
