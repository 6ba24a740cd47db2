// Font programs a save adds to the fonts read without one (PDF/A, "embed all fonts"), and the
// switch under which a save writes no font program at all (removing every embedded font).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "writer/UnusedObjects.h"

namespace vellumor {

class TDocument;
class TPdfWriter;

// While one lives, saves of the document write no font program: the /FontFile entries of kept
// descriptors are cut out and fonts the program added are written without theirs.
class TFontProgramsLeftOut {
 public:
  explicit TFontProgramsLeftOut(const TDocument& d);
  ~TFontProgramsLeftOut();
  TFontProgramsLeftOut(const TFontProgramsLeftOut&) = delete;
  TFontProgramsLeftOut& operator=(const TFontProgramsLeftOut&) = delete;

 private:
  const TDocument& d_;
};
bool FontProgramsLeftOut(const TDocument& d);

struct TFontProgramPlan {
  uint32_t font = 0;  // index in fonts
  int32_t obj = 0;    // the number reserved for its program
};

// The fonts read from the file without a program into which this save embeds the one loaded
// for them, each with a number of its own above the planned range. Only a TrueType-outline
// program, and only into the descriptor of a simple /TrueType font: a /FontFile2 of a Type1 or
// Type3 font would not be read, and a CIDFont's glyph numbers belong to the font it was made
// with. Empty unless createpdfa or embedallfonts is set.
std::vector<TFontProgramPlan> NumberFontPrograms(TDocument& d, TPdfWriter& w);

// The copy's patches: "/FontFile2 N 0 R" at the first key of each planned descriptor, and, while
// font programs are left out, the cut of every /FontFile entry read. Call after
// CollectPatchPositions; the patches stay sorted by position.
void AddFontProgramPatches(const TDocument& d, TPdfWriter& w, const std::vector<TFontProgramPlan>& plan);

// "Remove all embedded fonts and unused objects and save as...": the document saved into a
// temporary copy without font programs, read back, then reduced into target as
// ReduceFileSizeTo does. 1 when done. A failed first save leaves the document as it was; a
// failure after the copy was read back leaves that copy under the document's name, modified.
// The temporary copy is removed however it ends.
int32_t RemoveEmbeddedFontsTo(TDocument& d, const std::filesystem::path& target, const TCleanupHooks& hooks = {});

}  // namespace vellumor
