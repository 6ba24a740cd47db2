// Scans of content without interpretation: the saves a form's content leaves open (closed before
// it is split into a page), counted on operators only.
#include <gtest/gtest.h>

#include <string>

#include "core/PdfFile.h"
#include "interpret/ContentScan.h"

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
