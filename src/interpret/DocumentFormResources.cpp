// The resources of form XObjects and patterns, merged into the document lists. The interpreter
// finds resources by page and name only, so each resource of a form gets a name that is unique in
// the document, valid on every page, and the form's content is rewritten to use it.
#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "document/Document.h"
#include "core/Random.h"
#include "document/DictValues.h"
#include "interpret/ResourceIndex.h"
#include "interpret/ResourceRenaming.h"

namespace vellumor {

namespace {

// The seven category positions of a form or a pattern, in the order of kOwnerResourceKindKeys.
struct TOwnerPositions {
  int32_t* pos[7];
  bool* set[7];
};

TOwnerPositions PositionsOf(TBild& b) {
  return {{&b.colorpos, &b.objpos, &b.extgpos, &b.fontpos, &b.pattpos, &b.shadpos, &b.proppos},
          {&b.colorsetted, &b.objsetted, &b.extgsetted, &b.fontsetted, &b.pattsetted, &b.shadsetted, &b.propsetted}};
}

TOwnerPositions PositionsOf(TPatternRec& p) {
  return {{&p.colorpos, &p.objpos, &p.extgpos, &p.fontpos, &p.pattpos, &p.shadpos, &p.proppos},
          {&p.colorsetted, &p.objsetted, &p.extgsetted, &p.fontsetted, &p.pattsetted, &p.shadsetted, &p.propsetted}};
}

// Forms share their /Resources dictionaries: each is read once per merging pass.
void ReadOwnerPositions(TDocument& f, int32_t frespos, const TOwnerPositions& o) {
  auto it = f.rescategorycache.find(frespos);
  if (it == f.rescategorycache.end()) {
    std::vector<std::pair<int32_t, int32_t>> found;
    ReadResourceCategories(f, frespos, kOwnerResourceKindKeys,
                           [&](size_t k, int32_t pos) { found.emplace_back(static_cast<int32_t>(k), pos); });
    it = f.rescategorycache.emplace(frespos, std::move(found)).first;
  }
  for (const auto& [k, pos] : it->second) {
    *o.pos[k] = pos;
    *o.set[k] = true;
  }
}

std::u16string RandomResourceName(uint32_t number) {
  std::u16string name = u"/";
  for (int k = 0; k < 5; ++k) name += static_cast<char16_t>(u'a' + RandomBelow(26));
  for (char c : std::to_string(number)) name += static_cast<char16_t>(c);
  return name;
}

uint64_t OwnerKey(int32_t nr, bool ispattern) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(nr)) << 1) | (ispattern ? 1u : 0u);
}

std::string NarrowName(const std::u16string& name) {
  std::string s;
  s.reserve(name.size());
  for (char16_t c : name) s += static_cast<char>(c);
  return s;
}

// Registers every resource of a form or pattern whose content is not renamed yet, under the
// owner's index in its list.
template <typename Owner>
void RegisterOwnerResources(TDocument& f, Owner* owner, const Owner* first, bool ispattern) {
  if (!owner || owner->interpreted) return;
  const auto nr = static_cast<int32_t>(owner - first);
  const TOwnerPositions o = PositionsOf(*owner);
  for (int k = 0; k < 7; ++k)
    if (*o.set[k]) f.ParseKind(k + 1, *o.pos[k], nr, ispattern);
}

}  // namespace

void TDocument::ParseBildRessourcen() {
  if (!abild || !abild->fressetted || abild->interpreted) return;
  ReadOwnerPositions(*this, abild->frespos, PositionsOf(*abild));
}

void TDocument::ParsePatternRessourcen() {
  if (!apattern || !apattern->fressetted || apattern->interpreted) return;
  ReadOwnerPositions(*this, apattern->frespos, PositionsOf(*apattern));
}

void TDocument::DeepParseBildRessourcen() { RegisterOwnerResources(*this, abild, bilder.Data(), false); }

void TDocument::DeepParsePatternRessourcen() { RegisterOwnerResources(*this, apattern, patterns.Data(), true); }

void TDocument::ParseKind(int32_t kindofobj, int32_t thedirpos, int32_t nrtoset, bool setispattern) {
  // Forms share their resource dictionaries: each is read once per merging pass.
  auto it = resentrycache.find(thedirpos);
  if (it == resentrycache.end()) {
    std::vector<TResourceEntry> entries;
    const int32_t saved = fpos;
    ForEachResourceEntry(*this, thedirpos, TRessRename::kDirectResource,
                         [&](std::u16string name, int32_t obj, int32_t gen) {
                           entries.push_back(TResourceEntry{std::move(name), obj, gen});
                         });
    fpos = saved;
    it = resentrycache.emplace(thedirpos, std::move(entries)).first;
  }
  // Hundreds of forms add thousands of entries: the list grows geometrically, not by 100.
  if (ress.Count() + it->second.size() > ress.MemSize() / sizeof(TRessRename))
    ress.SetBufferSize(std::max<uint32_t>(ress.BufferSize(), ress.Count()));
  for (const TResourceEntry& e : it->second) {
    TRessRename* r = ress.Add();
    if (!r) return;
    r->kind = kindofobj;
    r->obj = e.obj;
    r->gen = e.gen;
    r->nr = nrtoset;
    r->ispattern = setispattern;
    r->oldname = e.name;
    r->newname = RandomResourceName(ress.Count());
  }
}

void TDocument::MergeDuplicateRenames() {
  // Every entry of an object takes the name of the object's first entry.
  std::unordered_map<int32_t, uint32_t> first;
  for (uint32_t i = 0; i < ress.Count(); ++i) {
    TRessRename& r = ress[i];
    if (r.obj == TRessRename::kDirectResource) continue;
    auto [it, inserted] = first.emplace(r.obj, i);
    if (inserted) continue;
    r.duplicate = true;
    r.newname = ress[it->second].newname;
  }
}

void TDocument::ReplaceNames(std::vector<uint8_t>& dbuf, int32_t& slen, int32_t thepage, bool queryispattern) {
  ReplaceOwnerNames(*this, dbuf, slen, thepage, queryispattern);
}

namespace {

// Where the colour spaces that an owner's inline images name are looked up: the owner's
// /ColorSpace dictionary (-1 none), and the page that draws it (the first, for a form drawn on
// several) for names the owner does not give, as the interpreter will find them.
std::pair<int32_t, int32_t> OwnerSpacePlaces(const TDocument& f, int32_t nr, bool ispattern) {
  int32_t own = -1, page = 0;
  if (nr >= 0 && ispattern && static_cast<uint32_t>(nr) < f.patterns.Count()) {
    const TPatternRec& p = f.patterns[static_cast<uint32_t>(nr)];
    if (p.colorsetted) own = p.colorpos;
    page = std::max(p.page, 0);
  } else if (nr >= 0 && !ispattern && static_cast<uint32_t>(nr) < f.bilder.Count()) {
    const TBild& b = f.bilder[static_cast<uint32_t>(nr)];
    if (b.colorsetted) own = b.colorpos;
    if (b.picpages && b.picpages->Count() > 0) page = std::max((*b.picpages)[0].page, 0);
  }
  return {own, page};
}

}  // namespace

std::optional<TOwnerRenames> OwnerRenames(TDocument& f, int32_t nr, bool ispattern) {
  // The entries of each owner, indexed as the list grows (it is emptied only with the document).
  if (f.ress.Count() < f.ressindexed) {
    f.ressbyowner.clear();
    f.ressindexed = 0;
  }
  for (; f.ressindexed < f.ress.Count(); ++f.ressindexed) {
    const TRessRename& r = f.ress[f.ressindexed];
    f.ressbyowner[OwnerKey(r.nr, r.ispattern)].push_back(f.ressindexed);
  }
  auto it = f.ressbyowner.find(OwnerKey(nr, ispattern));
  if (it == f.ressbyowner.end()) return std::nullopt;
  TOwnerRenames renames;
  // What the result depends on besides the content: the names, in the owner's order, and where
  // the colour spaces of its inline images are looked up.
  std::string& key = renames.key;
  for (uint32_t i : it->second) {
    const TRessRename& r = f.ress[i];
    if (r.kind < 1 || r.kind > 7) continue;
    std::string oldname = TPdfFile::UnescapeName(NarrowName(r.oldname)), newname = NarrowName(r.newname);
    key.append(1, static_cast<char>(r.kind)).append(oldname).append(1, '\0').append(newname).append(1, '\0');
    renames.maps.bykind[r.kind - 1].emplace(std::move(oldname), std::move(newname));
  }
  const auto [own, page] = OwnerSpacePlaces(f, nr, ispattern);
  key.append(std::to_string(own)).append(1, ' ').append(std::to_string(page));
  return renames;
}

void ReplaceOwnerNames(TDocument& f, std::vector<uint8_t>& dbuf, int32_t& slen, int32_t nr, bool ispattern) {
  if (slen < 0 || static_cast<size_t>(slen) > dbuf.size()) return;
  const std::optional<TOwnerRenames> renames = OwnerRenames(f, nr, ispattern);
  if (!renames) return;
  const auto length = static_cast<size_t>(slen);
  TPdfFile scratch;
  std::optional<std::vector<uint8_t>> renamed =
      RenameResourceNamesIfAny(scratch, dbuf.data(), length, renames->maps, f.OwnerColorSpaces(nr, ispattern));
  dbuf.resize(length);
  if (!renamed) return;
  dbuf = std::move(*renamed);
  slen = static_cast<int32_t>(dbuf.size());
}

void RenameFormContent(TDocument& f, TBild& form, int32_t nr, const TOwnerRenames& renames, TBytesArena& arena) {
  if (form.formlen < 0 || static_cast<size_t>(form.formlen) > form.formpoi.size()) return;
  const auto length = static_cast<size_t>(form.formlen);
  TPdfFile scratch;
  std::optional<TSharedBytes> renamed = RenameResourceNamesInto(arena, scratch, form.formpoi.data(), length,
                                                                renames.maps, f.OwnerColorSpaces(nr, false));
  // Without a changed name the content stays where it is.
  if (renamed)
    form.formpoi = std::move(*renamed);
  else
    form.formpoi.resize(length);
  form.formlen = static_cast<int32_t>(form.formpoi.size());
}

TInlineColorSpaces TDocument::OwnerColorSpaces(int32_t nr, bool ispattern) {
  const std::pair<int32_t, int32_t> places = OwnerSpacePlaces(*this, nr, ispattern);
  const int32_t own = places.first, page = places.second;
  // Read on demand, once per name: only inline images that name a space ask.
  auto read = std::make_shared<std::unordered_map<std::string, std::unique_ptr<TTColor>>>();
  return [this, own, page, read](std::string_view name) -> const TTColor* {
    const std::string key = TPdfFile::UnescapeName(name);
    if (auto it = read->find(key); it != read->end()) return it->second.get();
    const int32_t saved = fpos;
    int32_t pos = -1;
    if (own >= 0)
      ForEachDictEntry(*this, own, [&](const TDirEntry& e) {
        if (pos < 0 && !e.tokens.empty() && TPdfFile::UnescapeName(e.tokens[0]) == key && !ResolveDictPosition(*this, e, pos))
          pos = -1;
      });
    if (pos < 0) {
      TResourceLists lists;
      lists.colors = &colors;
      TRunResources index(lists, page + 1);
      if (const TTColor* c = index.ColorSpace(index.FindColorSpace(name))) pos = c->pos;
    }
    fpos = saved;
    std::unique_ptr<TTColor> space;
    if (pos >= 0) {
      space = std::make_unique<TTColor>();
      space->pos = pos;
      ReadInAColor(space.get());
    }
    return read->emplace(key, std::move(space)).first->second.get();
  };
}

bool TDocument::ReLoadNewRessPics() {
  bool added = false;
  const auto pagecount = static_cast<int32_t>(pages.Count());
  auto allPages = [&](const std::u16string& name) {
    auto list = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
    list->SetBufferSize(static_cast<uint32_t>(pagecount > 0 ? pagecount : 1));
    for (int32_t p = 0; p < pagecount; ++p)
      if (TPageUse* u = list->Add()) {
        u->page = p;
        u->name = name;
      }
    return list;
  };
  // Font records already made for a name and object, so a repeated pass adds its pages.
  std::unordered_map<std::u16string, uint32_t> fontbyname;
  for (uint32_t i = 0; i < fonts.Count(); ++i) fontbyname.emplace(fonts[i].resname, i);

  for (uint32_t i = 0; i < ress.Count(); ++i) {
    if (ress[i].duplicate || ress[i].loaded) continue;
    ress[i].loaded = true;
    const TRessRename r = ress[i];
    const bool direct = r.obj == TRessRename::kDirectResource;
    int32_t pos = 0;
    if (!LocateResource(r, pos)) continue;
    switch (r.kind) {
      case TRessRename::rkColorSpace:
        if (TTColor* c = colors.Add()) {
          c->isrenamedfromXObject = true;
          c->pages = allPages(r.newname);
          c->pos = pos;
        }
        break;
      case TRessRename::rkXObject:
        if (TBild* b = NewPictureRecord(pos, r.obj, r.gen)) {
          b->isrenamedfromXObject = true;  // known on every page under its new name
          b->toincludename = r.newname;
          abild = b;
          ReadInPicInfoDir();
          added = true;
        }
        break;
      case TRessRename::rkExtGState:
        if (TGStateRec* g = GStates.Add()) {
          g->pages = allPages(r.newname);
          g->isrenamedfromXObject = true;
          g->salpha = g->alpha = 1;
          g->pos = pos;
        }
        break;
      case TRessRename::rkFont: {
        const int32_t obj = direct ? 0 : r.obj, gen = direct ? 0 : r.gen;
        auto it = fontbyname.find(r.newname);
        if (it != fontbyname.end() && fonts[it->second].fontobj == obj && fonts[it->second].fontgen == gen) {
          TFontRec& font = fonts[it->second];
          std::vector<bool> has(static_cast<size_t>(pagecount));
          for (uint32_t k = 0; k < font.usepages->Count(); ++k) {
            const int32_t p = (*font.usepages)[k];
            if (p >= 0 && p < pagecount) has[static_cast<size_t>(p)] = true;
          }
          for (int32_t p = 0; p < pagecount; ++p)
            if (!has[static_cast<size_t>(p)])
              if (int32_t* u = font.usepages->Add()) *u = p;
          break;
        }
        TFontRec* font = NewFontRecord(r.newname, pos, obj, gen);
        if (!font) break;
        font->notfornewtext = true;
        font->usepages->SetBufferSize(static_cast<uint32_t>(pagecount > 0 ? pagecount : 1));
        for (int32_t p = 0; p < pagecount; ++p)
          if (int32_t* u = font->usepages->Add()) *u = p;
        fontbyname.emplace(r.newname, fonts.Count() - 1);
        break;
      }
      case TRessRename::rkPattern:
        if (TPatternRec* pat = patterns.Add()) {
          pat->page = -1;
          pat->matrix = IdentityMatrix();
          pat->name = r.newname;
          pat->pos = pos;
        }
        break;
      case TRessRename::rkShading:
        if (TShadingRec* s = shadings.Add()) {
          s->color.pages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
          s->page = -1;
          s->name = r.newname;
          s->pos = pos;
        }
        break;
      case TRessRename::rkProperties:
        if (TProperty* p = properties.Add()) {
          p->isrenamedfromXObject = true;
          p->pages = allPages(r.newname);
          p->ocgs = std::make_unique<TDynaArray<TOCGroup>>(&aocgs);
          p->obj = direct ? 0 : r.obj;
          p->gen = direct ? 0 : r.gen;
          p->pos = pos;
        }
        break;
    }
  }
  return added;
}

bool TDocument::LocateResource(const TRessRename& r, int32_t& pos) {
  if (r.obj == TRessRename::kDirectResource) {
    pos = r.gen;
    return true;
  }
  if (!findobjstart(r.obj, r.gen)) return false;
  pos = fpos;
  return true;
}

}  // namespace vellumor
