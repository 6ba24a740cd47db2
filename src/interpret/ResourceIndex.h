// The resources an interpretation run looks up by name: colour spaces, graphics states,
// patterns, optional-content properties and fonts, each answered for the run's page.
//
// The document keeps one record per resource with the pages and names it is known under, so a
// name is resolved by searching the records. A run resolves the same few names over and over;
// the index walks a list once, the first time the run asks for that kind, and keeps a map from
// name to record. Which record wins when several match follows the interpreter's rules: the last
// match for colour spaces, graphics states and patterns, the first for properties and fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/DynaArray.h"
#include "fonts/FontRec.h"
#include "images/PictureRec.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

// The document lists an index reads; a list left nullptr holds nothing.
struct TResourceLists {
  const TDynaArray<TTColor>* colors = nullptr;
  const TDynaArray<TGStateRec>* gstates = nullptr;
  const TDynaArray<TPatternRec>* patterns = nullptr;
  const TDynaArray<TProperty>* properties = nullptr;
  const TDynaArray<TFontRec>* fonts = nullptr;
  uint32_t picturecount = 0;  // records in `bilder`
  const TDynaArray<TBild>* pictures = nullptr;  // `bilder`, for "Do"
  // The document's combined graphics states (`gscombined`); without it a "gs" replaces the state.
  std::vector<TGStateCombination>* gscombined = nullptr;
  // A Type3 glyph's run: the page (from 1) whose pictures it may name; 0 none.
  int32_t picturepage = 0;
};

class TRunResources {
 public:
  // thepage counts from 1 (0 for a Type3 glyph procedure, which finds only resources known on
  // every page).
  TRunResources(const TResourceLists& lists, int32_t thepage) : lists_(lists), page_(thepage - 1) {}

  // Index in `colors` of the colour space the page knows by `name`; -1 none.
  int32_t FindColorSpace(std::string_view name);
  // Index in `GStates` of the graphics state; -1 none. `softmask` receives the 0-based picture
  // of the last matching state whose soft-mask group is a picture of the list, or -1.
  int32_t FindExtGState(std::string_view name, int32_t* softmask = nullptr);
  // The gstatenr in force once GStates entry `index` is applied over `inforce` (ApplyGState).
  int32_t ApplyExtGState(int32_t inforce, int32_t index);
  // Whether GStates entry `index` sets or removes the soft mask.
  bool SetsSoftMask(int32_t index) const;
  // Index in `patterns` of the last pattern the page knows by that name, else of the last of that
  // name on any page; -1 none.
  int32_t FindPattern(std::string_view name);
  // Index in `properties` of the first property the page knows by that name; -1 none.
  int32_t FindProperty(std::string_view name);
  // Index in `fonts` of the first font record that serves the name on the page; -1 none.
  int32_t FindFont(std::string_view name);
  // Index in `bilder` of the first picture the page knows by that name (or that every page knows
  // by it: added pictures and forms' resources); -1 none.
  int32_t FindPicture(std::string_view name);

  const TTColor* ColorSpace(int32_t index) const { return At(lists_.colors, index); }
  const TFontRec* Font(int32_t index) const { return At(lists_.fonts, index); }
  const TGStateRec* GState(int32_t index) const { return At(lists_.gstates, index); }
  // Index in `fonts` of the first record of that font dictionary object, whatever its pages (a
  // font set by an ExtGState has no name); -1 none.
  int32_t FindFontObject(int32_t obj, int32_t gen) const;
  const TBild* Picture(int32_t index) const { return At(lists_.pictures, index); }
  uint32_t FontCount() const { return lists_.fonts ? lists_.fonts->Count() : 0; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, int32_t, Hash, std::equal_to<>>;
  struct GStateEntry {
    int32_t index = -1;
    int32_t softmask = -1;
  };
  using GStateMap = std::unordered_map<std::string, GStateEntry, Hash, std::equal_to<>>;

  template <typename T>
  static const T* At(const TDynaArray<T>* list, int32_t index) {
    if (!list || index < 0 || static_cast<uint32_t>(index) >= list->Count()) return nullptr;
    return &(*list)[static_cast<uint32_t>(index)];
  }
  static int32_t Lookup(const Map& map, std::string_view name);

  void BuildColorSpaces();
  void BuildExtGStates();
  void BuildPatterns();
  void BuildProperties();
  void BuildFonts();
  void BuildPictures();

  TResourceLists lists_;
  int32_t page_;  // 0-based
  std::optional<Map> colors_, patterns_, properties_, fonts_, pictures_;
  std::optional<GStateMap> gstates_;
};

// A resource name as the bytes of a content token; false when a unit lies above 0xFF, so that
// no token can name it.
bool NarrowName(const std::u16string& name, std::string& out);

}  // namespace vellumor
