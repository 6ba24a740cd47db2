#include "interpret/ResourceIndex.h"

#include "interpret/GraphicsStates.h"

namespace vellumor {

bool NarrowName(const std::u16string& name, std::string& out) {
  out.clear();
  out.reserve(name.size());
  for (char16_t c : name) {
    if (c > 0xFF) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

int32_t TRunResources::Lookup(const Map& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? -1 : it->second;
}

namespace {

// Calls use(name) for every entry of a page list that counts: on the page, or any entry when the
// record is known on every page.
template <typename F>
void ForEachUse(const std::unique_ptr<TDynaArray<TPageUse>>& uses, int32_t page, bool everypage, F use) {
  if (!uses) return;
  std::string narrow;
  for (uint32_t u = 0; u < uses->Count(); ++u) {
    const TPageUse& e = (*uses)[u];
    if ((everypage || e.page == page) && NarrowName(e.name, narrow)) use(narrow);
  }
}

}  // namespace

void TRunResources::BuildColorSpaces() {
  colors_.emplace();
  if (!lists_.colors) return;
  for (uint32_t i = 0; i < lists_.colors->Count(); ++i) {
    const TTColor& c = (*lists_.colors)[i];
    ForEachUse(c.pages, page_, c.isrenamedfromXObject,
               [&](const std::string& n) { (*colors_)[n] = static_cast<int32_t>(i); });
  }
}

void TRunResources::BuildExtGStates() {
  gstates_.emplace();
  if (!lists_.gstates) return;
  for (uint32_t i = 0; i < lists_.gstates->Count(); ++i) {
    const TGStateRec& g = (*lists_.gstates)[i];
    const bool masked = g.sm.smask > 0 && static_cast<uint32_t>(g.sm.smask) <= lists_.picturecount;
    ForEachUse(g.pages, page_, g.isrenamedfromXObject || g.created, [&](const std::string& n) {
      GStateEntry& e = (*gstates_)[n];
      e.index = static_cast<int32_t>(i);
      if (masked) e.softmask = g.sm.smask - 1;
    });
  }
}

void TRunResources::BuildPatterns() {
  patterns_.emplace();
  if (!lists_.patterns) return;
  // Each page that names a pattern has a record of its own, the same object or not: the run's
  // page takes the last record it knows the name by, another page's only when it knows none.
  const TDynaArray<TPatternRec>& list = *lists_.patterns;
  auto known = [&](int32_t i) {
    const int32_t page = list[static_cast<uint32_t>(i)].page;
    return page == page_ || page == -1;
  };
  std::string narrow;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (!NarrowName(list[i].name, narrow)) continue;
    const int32_t index = static_cast<int32_t>(i);
    auto [it, added] = patterns_->try_emplace(narrow, index);
    if (!added && (known(index) || !known(it->second))) it->second = index;
  }
}

void TRunResources::BuildProperties() {
  properties_.emplace();
  if (!lists_.properties) return;
  for (uint32_t i = 0; i < lists_.properties->Count(); ++i)
    ForEachUse((*lists_.properties)[i].pages, page_, (*lists_.properties)[i].isrenamedfromXObject,
               [&](const std::string& n) { properties_->emplace(n, static_cast<int32_t>(i)); });
}

void TRunResources::BuildFonts() {
  fonts_.emplace();
  if (!lists_.fonts) return;
  std::string narrow;
  for (uint32_t i = 0; i < lists_.fonts->Count(); ++i) {
    const TFontRec& f = (*lists_.fonts)[i];
    const uint32_t pagecount = f.usepages ? f.usepages->Count() : 0;
    const uint32_t aliascount = f.resnames ? f.resnames->Count() : 0;
    // A record serves a page through its page list: a program-made font serves every page, a
    // font known under its own name only serves the pages it lists unless it came from an
    // appearance stream. A record with no pages serves none.
    if (pagecount == 0) continue;
    bool onpage = f.allpages || (aliascount == 0 && !f.fromappearance);
    for (uint32_t k = 0; k < pagecount && !onpage; ++k) onpage = (*f.usepages)[k] == page_;
    if (!onpage) continue;
    // Alias j names the font on page j of the page list; a page entry without an alias of its
    // own uses the font's first name (a form's font is listed on every page under one name).
    if (f.allpages) {
      for (uint32_t j = 0; j < aliascount; ++j)
        if (NarrowName((*f.resnames)[j], narrow)) fonts_->emplace(narrow, static_cast<int32_t>(i));
    } else {
      for (uint32_t j = 0; j < pagecount; ++j) {
        if ((*f.usepages)[j] != page_) continue;
        const bool alias = j < aliascount && !(*f.resnames)[j].empty();
        if (NarrowName(alias ? (*f.resnames)[j] : f.resname, narrow)) fonts_->emplace(narrow, static_cast<int32_t>(i));
      }
    }
    if ((f.allpages || aliascount == 0) && NarrowName(f.resname, narrow))
      fonts_->emplace(narrow, static_cast<int32_t>(i));
  }
}

void TRunResources::BuildPictures() {
  pictures_.emplace();
  if (!lists_.pictures) return;
  std::string narrow;
  for (uint32_t i = 0; i < lists_.pictures->Count(); ++i) {
    const TBild& b = (*lists_.pictures)[i];
    if ((b.toinclude || b.isrenamedfromXObject) && NarrowName(b.toincludename, narrow))
      pictures_->emplace(narrow, static_cast<int32_t>(i));
    ForEachUse(b.picpages, page_ < 0 && lists_.picturepage > 0 ? lists_.picturepage - 1 : page_, false,
               [&](const std::string& n) { pictures_->emplace(n, static_cast<int32_t>(i)); });
  }
}

int32_t TRunResources::FindColorSpace(std::string_view name) {
  if (!colors_) BuildColorSpaces();
  return Lookup(*colors_, name);
}

int32_t TRunResources::FindExtGState(std::string_view name, int32_t* softmask) {
  if (!gstates_) BuildExtGStates();
  auto it = gstates_->find(name);
  if (softmask) *softmask = it == gstates_->end() ? -1 : it->second.softmask;
  return it == gstates_->end() ? -1 : it->second.index;
}

int32_t TRunResources::ApplyExtGState(int32_t inforce, int32_t index) {
  if (!lists_.gstates) return index + 1;
  return ApplyGState(*lists_.gstates, lists_.gscombined, inforce, index);
}

bool TRunResources::SetsSoftMask(int32_t index) const {
  const TGStateRec* g = At(lists_.gstates, index);
  return g && (g->smasksetted || g->smasknone);
}

int32_t TRunResources::FindPattern(std::string_view name) {
  if (!patterns_) BuildPatterns();
  return Lookup(*patterns_, name);
}

int32_t TRunResources::FindProperty(std::string_view name) {
  if (!properties_) BuildProperties();
  return Lookup(*properties_, name);
}

int32_t TRunResources::FindFontObject(int32_t obj, int32_t gen) const {
  if (!lists_.fonts || obj <= 0) return -1;
  for (uint32_t i = 0; i < lists_.fonts->Count(); ++i) {
    const TFontRec& f = (*lists_.fonts)[i];
    if (f.fontobj == obj && f.fontgen == gen && !f.iscopy) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TRunResources::FindFont(std::string_view name) {
  if (!fonts_) BuildFonts();
  return Lookup(*fonts_, name);
}

}  // namespace vellumor

namespace vellumor {

int32_t TRunResources::FindPicture(std::string_view name) {
  if (!pictures_) BuildPictures();
  return Lookup(*pictures_, name);
}

}  // namespace vellumor
