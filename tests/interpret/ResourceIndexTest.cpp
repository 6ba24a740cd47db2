// Which font record serves a "Tf" name on a page: aliases by page, fonts the program added,
// fonts known under their own name only, and the first record that serves the name. Which
// pattern record a page's "scn" name finds.
#include <gtest/gtest.h>

#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

struct FontSpec {
  const char16_t* resname;
  std::vector<std::pair<const char16_t*, int32_t>> aliases = {};  // name and 0-based page
  std::vector<int32_t> extrapages = {};                           // pages without a name of their own
  bool allpages = false;
  bool fromappearance = false;
};

void AddFonts(InterpretHarness& h, const std::vector<FontSpec>& specs) {
  for (const FontSpec& s : specs) {
    TFontRec* f = h.fonts.Add();
    f->resname = s.resname;
    f->resnames = std::make_unique<TDynaArray<std::u16string>>();
    f->usepages = std::make_unique<TDynaArray<int32_t>>();
    for (const auto& [name, page] : s.aliases) {
      *f->resnames->Add() = name;
      *f->usepages->Add() = page;
    }
    for (int32_t page : s.extrapages) *f->usepages->Add() = page;
    f->allpages = s.allpages;
    f->fromappearance = s.fromappearance;
  }
}

}  // namespace

TEST(ResourceIndex, FontSelectionRules) {
  struct Case {
    std::vector<FontSpec> fonts;
    int32_t page;
    std::string name;
    int32_t found;  // index in the list, -1 none
  };
  const Case cases[] = {
      {{{u"/F1", {{u"/F1", 0}, {u"/F1", 1}}}}, 2, "/F1", 0},
      {{{u"/F1", {{u"/F1", 0}}}}, 2, "/F1", -1},                          // known on page 1 only
      {{{u"/F1", {{u"/F1", 0}, {u"/G", 1}}}}, 2, "/G", 0},                 // an alias of that page
      {{{u"/F1", {{u"/F1", 0}, {u"/G", 1}}}}, 1, "/G", -1},                // ... not of another
      {{{u"/A", {{u"/A", 0}}}, {u"/A", {{u"/A", 0}}}}, 1, "/A", 0},        // the first record wins
      {{{u"/Fm", {{u"/Fm", 0}}, {1, 2}}}, 3, "/Fm", 0},                    // a form's font: every page
      {{{u"/Fm", {{u"/G", 0}}, {1}}}, 2, "/Fm", 0},                        // ... under its first name
      {{{u"/Fm", {{u"/G", 0}}, {1}}}, 2, "/G", -1},                        // ... not page 1's alias
      {{{u"/N", {}, {4}}}, 1, "/N", 0},                                    // own name, no aliases
      {{{u"/N", {}, {4}, false, true}}, 1, "/N", -1},                      // ... unless from an appearance
      {{{u"/N", {}, {}}}, 1, "/N", -1},                                    // no pages: never
      {{{u"/Added", {{u"/X", 7}}, {}, true}}, 3, "/Added", 0},             // program fonts: every page
      {{{u"/Added", {{u"/X", 7}}, {}, true}}, 3, "/X", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    InterpretHarness h;
    AddFonts(h, c.fonts);
    TResourceLists lists{nullptr, nullptr, nullptr, nullptr, &h.fonts, 0};
    TRunResources index(lists, c.page);
    EXPECT_EQ(index.FindFont(c.name), c.found) << "case " << i;
  }
}

TEST(ResourceIndex, CopiedFontsRunUnderTheirOriginalsNumber) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  TFontRec& copy = h.AddFont(u"/F2");
  copy.iscopy = true;
  copy.copiedfrom = 0;
  h.fonts[0].widths[33] = 900;  // "A" in the original, 500 in the copy's own table
  h.Run("BT /F2 10 Tf (A) Tj ET");
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->fontnr, 0);
  EXPECT_FLOAT_EQ(runs[0]->wids[0], 5);  // the widths came with the record the name found
  EXPECT_EQ(h.lastfont, &h.fonts[0]);    // the record of the run's number is current afterwards
}

TEST(ResourceIndex, NamesOutsideTheByteRangeMatchNoToken) {
  InterpretHarness h;
  TTColor* c = h.colors.Add();
  c->pages = InterpretHarness::Uses({{1, u"/\u0141"}});
  TResourceLists lists{&h.colors, nullptr, nullptr, nullptr, nullptr, 0};
  TRunResources index(lists, 1);
  EXPECT_EQ(index.FindColorSpace("/A"), -1);
  EXPECT_EQ(index.FindColorSpace(std::string("/\x41", 2)), -1);
}

// Pages that name one pattern each have a record of it: a page finds its own, and another page's
// only for a name it does not know.
TEST(ResourceIndex, PatternOfTheRunsPageFirst) {
  struct Case {
    std::vector<std::pair<const char16_t*, int32_t>> patterns;  // name and 0-based page, -1 every page
    int32_t page;
    std::string name;
    int32_t found;
  };
  const Case cases[] = {
      {{{u"/P0", 0}, {u"/P0", 1}}, 1, "/P0", 0},  // page 1 keeps its own though page 2 comes later
      {{{u"/P0", 0}, {u"/P0", 1}}, 2, "/P0", 1},
      {{{u"/P0", 0}, {u"/P0", 0}}, 1, "/P0", 1},  // two of the page's own: the last
      {{{u"/P0", 0}, {u"/Pat7", 1}}, 1, "/P0", 0},
      {{{u"/P0", 0}, {u"/P0", 2}}, 2, "/P0", 1},  // no page knows it: the last of any page
      {{{u"/P0", 2}, {u"/P0", 0}}, 2, "/P0", 1},
      {{{u"/P0", 0}, {u"/R1", -1}}, 3, "/R1", 1},  // a form's pattern: every page
      {{{u"/P0", -1}, {u"/P0", 1}}, 1, "/P0", 0},
      {{{u"/P0", 0}}, 1, "/Q", -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TDynaArray<TPatternRec> patterns;
    for (const auto& [name, page] : c.patterns) {
      TPatternRec* p = patterns.Add();
      p->name = name;
      p->page = page;
    }
    TResourceLists lists{nullptr, nullptr, &patterns};
    TRunResources index(lists, c.page);
    EXPECT_EQ(index.FindPattern(c.name), c.found) << "case " << i;
  }
}
