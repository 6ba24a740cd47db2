// Font programs added to kept descriptors, or cut out of them.
#include "writer/FontProgramPlan.h"

#include <algorithm>
#include <unordered_set>

#include "document/Document.h"
#include "writer/FontPrograms.h"

namespace vellumor {

namespace {

// The documents whose saves leave font programs out; a save runs on the thread of its window.
std::vector<const TDocument*>& LeftOut() {
  static std::vector<const TDocument*> documents;
  return documents;
}

}  // namespace

TFontProgramsLeftOut::TFontProgramsLeftOut(const TDocument& d) : d_(d) { LeftOut().push_back(&d); }

TFontProgramsLeftOut::~TFontProgramsLeftOut() {
  auto& list = LeftOut();
  const auto at = std::find(list.begin(), list.end(), &d_);
  if (at != list.end()) list.erase(at);
}

bool FontProgramsLeftOut(const TDocument& d) {
  const auto& list = LeftOut();
  return std::find(list.begin(), list.end(), &d) != list.end();
}

std::vector<TFontProgramPlan> NumberFontPrograms(TDocument& d, TPdfWriter& w) {
  std::vector<TFontProgramPlan> plan;
  if (!(d.createpdfa || d.embedallfonts) || FontProgramsLeftOut(d)) return plan;
  // Records of one descriptor share its program.
  std::unordered_set<int32_t> descriptors;
  for (uint32_t i = 0; i < d.fonts.Count(); ++i) {
    const TFontRec& font = d.fonts[i];
    // Fonts the program added are written whole by the font writer.
    if (!font.dicttext.empty() || font.allpages) continue;
    if (font.embedded || font.hasfontfile || font.istype3 || font.fonttype == 1 || font.fonttype == 3) continue;
    if (!font.hasdescpos || font.descfirstkeypos <= 0 || font.descfirstkeypos >= d.flen) continue;
    if (!font.program || font.program->empty() || !IsTrueTypeOutlineFont(*font.program)) continue;
    // A CIDFont's codes name glyphs of the font it was made with: in a program found by name
    // (another build, another glyph order) they would draw other glyphs. A simple TrueType font
    // is read through its encoding and the program's cmap, which any build of the font fits.
    if (font.fonttype != 2 || font.hasdescendant || !descriptors.insert(font.descfirstkeypos).second) continue;
    plan.push_back({i, w.TakeExtraNumber()});
  }
  return plan;
}

void AddFontProgramPatches(const TDocument& d, TPdfWriter& w, const std::vector<TFontProgramPlan>& plan) {
  const size_t before = w.patches.size();
  auto add = [&](int32_t pos, std::string text, int32_t skip) {
    if (pos <= 0 || w.insertions.count(pos)) return;
    w.insertions[pos] = std::move(text);
    TPatch patch;
    patch.pos = pos;
    patch.kind = TPatch::kInsertText;
    patch.skip = skip;
    w.patches.push_back(patch);
  };
  for (const TFontProgramPlan& p : plan)
    add(d.fonts[p.font].descfirstkeypos, "/FontFile2 " + std::to_string(p.obj) + " 0 R ", 0);
  if (FontProgramsLeftOut(d))
    for (uint32_t i = 0; i < d.fonts.Count(); ++i) {
      const TFontRec& font = d.fonts[i];
      if (font.hasfontfileentry && font.fontfileentrylen > 0) add(font.fontfileentrypos, {}, font.fontfileentrylen);
    }
  if (w.patches.size() == before) return;
  std::stable_sort(w.patches.begin(), w.patches.end(), [](const TPatch& a, const TPatch& b) { return a.pos < b.pos; });
}

}  // namespace vellumor
