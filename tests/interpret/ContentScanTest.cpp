// Scans of content without interpretation: the saves a form's content leaves open (closed before
// it is split into a page), counted on operators only, and the inline images the scans and the
// renaming pass over.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/PdfFile.h"
#include "interpret/ContentScan.h"
#include "interpret/GraphicsResources.h"
#include "interpret/ResourceRenaming.h"

using namespace vellumor;

TEST(ContentScan, UnmatchedSavesCountOperatorsOnly) {
  struct Case {
    const char* name;
    std::string content;
    int32_t open;
  } cases[] = {
      {"nested saves, one closed", "q q 0 0 m S Q", 1},
      {"a restore without its save is ignored", "Q Q q", 1},
      {"balanced", "q Q q Q", 0},
      {"letters inside strings and names", "q (Q) Tj /Q gs [(q)] TJ", 1},
      {"inline-image data", "q BI /W 2 /H 1 /BPC 8 ID QQ EI q", 2},
      {"glued to a delimiter", "q[(a)]TJ Q", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    TPdfFile scratch;
    EXPECT_EQ(UnmatchedSaves(scratch, reinterpret_cast<const uint8_t*>(c.content.data()),
                             static_cast<int32_t>(c.content.size())),
              c.open)
        << c.name;
  }
}

// Unfiltered inline images whose /CS names a colour-space resource: the data hold as many
// components per sample as that space has, and bytes inside them that look like "EI", "q" or a
// resource name are data. A scan that took one component per sample ended the image at the "EI"
// inside the data and read the rest as operators.
TEST(ContentScan, InlineImagesTakeTheComponentsOfTheirNamedSpace) {
  TTColor rgb, cmyk, lab, indexed, devicen, separation;
  rgb.ikind = 3;  // an ICC-based space of three components
  cmyk.ikind = 4;
  lab.kind = 5;
  indexed.kind = 3;
  indexed.ikind = 3;
  devicen.kind = 2;
  devicen.n = 5;
  devicen.ikind = 4;  // its alternate space is no component count of the samples
  separation.kind = 1;
  separation.n = 1;
  const TInlineColorSpaces spaces = [&](std::string_view name) -> const TTColor* {
    if (name == "/RGB0") return &rgb;
    if (name == "/CMYK0") return &cmyk;
    if (name == "/Lab0") return &lab;
    if (name == "/Ix0") return &indexed;
    if (name == "/DN0") return &devicen;
    if (name == "/Sep0") return &separation;
    return nullptr;
  };
  // 8 samples; the first 8 bytes are followed by an end mark, a "q" and a font selection.
  auto data = [](size_t bytes) {
    std::string d = "abcdefgh EI q /F1 2 Tf x";
    d.resize(bytes, 'z');
    return d;
  };
  struct Case {
    const char* name;
    std::string space;
    size_t bytes;  // of the data
  } cases[] = {
      {"ICC-based RGB", "/RGB0", 24},
      {"CMYK", "/CMYK0", 32},
      {"Lab", "/Lab0", 24},
      {"Indexed: one index per sample", "/Ix0", 8},
      {"an unknown name: one component", "/Nothing", 8},
      {"DeviceN resource: one component per colorant", "/DN0", 40},
      {"Separation resource: one component", "/Sep0", 8},
      {"DeviceN in the dictionary, colorants named like keys",
       "[/DeviceN [/W /H] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]", 16},
      {"DeviceN in the dictionary, one colorant", "[/DeviceN [/Spot] /DeviceGray << /FunctionType 2 >>]", 8},
  };
  TRenameMaps maps;
  maps.bykind[TRessRename::rkFont - 1] = {{"/F1", "/abcde1"}};
  maps.bykind[TRessRename::rkColorSpace - 1] = {{"/RGB0", "/fghij2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = "BI /W 8 /H 1 /BPC 8 /CS " + c.space + " ID " + data(c.bytes) + " EI";
    const std::string content = "q " + image + " Q q /F1 1 Tf";
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const auto len = static_cast<int32_t>(content.size());
    TPdfFile scratch;
    EXPECT_EQ(UnmatchedSaves(scratch, bytes, len, spaces), 1);
    std::vector<std::string> operators;
    ForEachContentToken(scratch, bytes, len, [&](std::string_view t, int32_t, bool isoperator) {
      if (isoperator) operators.emplace_back(t);
    }, spaces);
    EXPECT_EQ(operators, (std::vector<std::string>{"q", "BI", "Q", "q", "Tf"}));

    const std::string renamed = c.space == "/RGB0" ? "/fghij2" : c.space;
    const std::string want = "q BI /W 8 /H 1 /BPC 8 /CS " + renamed + " ID " + data(c.bytes) + " EI Q q /abcde1 1 Tf";
    const std::vector<uint8_t> out = RenameResourceNames(scratch, bytes, content.size(), maps, spaces);
    EXPECT_EQ(std::string(out.begin(), out.end()), want);
  }
}
