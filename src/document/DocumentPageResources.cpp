// Page resources: where each category dictionary of a page's /Resources lies, and one
// document-wide record per resource with the uses pages make of it.
//
// Pages share resource dictionaries and resource objects, so both lookups go through hash maps
// while loading: a category dictionary is read once per position however many pages name it,
// and a record is found by its position (a font by its object) without a search of the list.
// A reference whose object is missing adds no record: there is nothing to read at position 0.
#include <unordered_map>
#include <unordered_set>

#include "document/Document.h"
#include "document/DictValues.h"

namespace vellumor {

namespace {

// The use lists of a resource that many pages share grow by doubling once past their first step:
// a fixed step moves every entry again at each step, which on a book of 14,080 pages sharing its
// fonts made the use lists most of the opening's time.
template <typename List>
void GrowSharedList(List& list) {
  if (list.Count() >= list.BufferSize() && list.Count() % list.BufferSize() == 0) list.SetBufferSize(list.Count());
}

// Most resources serve one page: a first record, doubling from there for those shared by many.
constexpr uint32_t kFirstUseRecords = 1;

constexpr int kCategoryCount = 7;
constexpr const char* kCategoryKeys[kCategoryCount] = {"/Shading",    "/Pattern", "/ExtGState", "/Properties",
                                                   "/ColorSpace", "/Font",    "/XObject"};

struct TCategoryFields {
  int32_t* pos;
  bool* has;
  int32_t* insert;
};

TCategoryFields FieldsOf(TPageRec& p, int c) {
  switch (c) {
    case TDocument::rcShading: return {&p.shadingpos, &p.hasshading, &p.shadinginsertpos};
    case TDocument::rcPattern: return {&p.patternpos, &p.haspattern, &p.patterninsertpos};
    case TDocument::rcExtGState: return {&p.extgstatepos, &p.hasextgstate, &p.extgstateinsertpos};
    case TDocument::rcProperties: return {&p.propertiespos, &p.hasproperties, &p.propertiesinsertpos};
    case TDocument::rcColorSpace: return {&p.colorspacepos, &p.hascolorspace, &p.colorspaceinsertpos};
    case TDocument::rcFont: return {&p.fontpos, &p.hasfont, &p.fontinsertpos};
    default: return {&p.xobjectpos, &p.hasxobject, &p.xobjectinsertpos};
  }
}

uint64_t FontKey(int32_t obj, int32_t gen) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(obj)) << 32) | static_cast<uint32_t>(gen);
}

// What ReadPageResources finds in one /Resources dictionary.
struct TLocatedCategories {
  int32_t resinsertpos = -1;
  int32_t pos[kCategoryCount] = {};
  bool has[kCategoryCount] = {};
};

}  // namespace

struct TDocument::TResourceIndex {
  // One entry of a category dictionary: the resource name and where its value lies.
  struct TEntry {
    std::u16string name;
    int32_t pos = 0;
    int32_t obj = 0, gen = 0;  // 0 for a direct value
    bool isref = false;
  };
  struct TCategoryDict {
    int32_t insertpos = 0;
    std::vector<TEntry> entries;
  };
  std::unordered_map<uint64_t, TCategoryDict> dicts;  // by category and position
  std::unordered_multimap<int32_t, uint32_t> bypos[kCategoryCount];
  std::unordered_multimap<uint64_t, uint32_t> fontsbyobj;

  // The entries of the category dictionary at dictpos, read once however many pages name it.
  const TCategoryDict& Dict(TDocument& f, int category, int32_t dictpos) {
    const uint64_t dictkey = (static_cast<uint64_t>(category) << 32) | static_cast<uint32_t>(dictpos);
    auto it = dicts.find(dictkey);
    if (it == dicts.end()) {
      TCategoryDict d;
      f.SeekFile(dictpos);
      TDirsScope scope(f);
      f.ReadDictToDirs();
      const TDynaArray<TDirEntry>& list = *f.dirs;
      d.insertpos = dictpos + 2;
      if (list.Count() >= 1)
        d.insertpos = category == rcFont ? list[list.Count() - 1].endpos : list[0].keypos;
      d.entries.reserve(list.Count());
      for (uint32_t i = 0; i < list.Count(); ++i) {
        const TDirEntry& e = list[i];
        if (e.tokens.empty()) continue;
        TEntry r;
        r.name = WidenBytes(e.tokens[0]);
        r.isref = IsReference(e.tokens);
        if (r.isref && !ReferenceNumbers(e.tokens, r.obj, r.gen)) continue;
        if (!ResolveDictPosition(f, e, r.pos)) continue;
        d.entries.push_back(std::move(r));
      }
      it = dicts.emplace(dictkey, std::move(d)).first;
    }
    return it->second;
  }

  explicit TResourceIndex(TDocument& f) {
    for (uint32_t i = 0; i < f.GStates.Count(); ++i) bypos[rcExtGState].emplace(f.GStates[i].pos, i);
    for (uint32_t i = 0; i < f.properties.Count(); ++i) bypos[rcProperties].emplace(f.properties[i].pos, i);
    for (uint32_t i = 0; i < f.colors.Count(); ++i) bypos[rcColorSpace].emplace(f.colors[i].pos, i);
    for (uint32_t i = 0; i < f.bilder.Count(); ++i) bypos[rcXObject].emplace(f.bilder[i].pos, i);
    for (uint32_t i = 0; i < f.fonts.Count(); ++i)
      if (f.fonts[i].fontobj != 0) fontsbyobj.emplace(FontKey(f.fonts[i].fontobj, f.fonts[i].fontgen), i);
  }
};

void TDocument::ReadPageResources() {
  std::unordered_map<int32_t, TLocatedCategories> found;  // by /Resources position
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TPageRec& page = *pages.GetObject(p);
    if (!page.hasresources) continue;
    auto it = found.find(page.respos);
    if (it == found.end()) {
      TLocatedCategories l;
      l.resinsertpos = ReadResourceCategories(*this, page.respos, kCategoryKeys, [&](size_t c, int32_t pos) {
        l.pos[c] = pos;
        l.has[c] = true;
      });
      it = found.emplace(page.respos, l).first;
    }
    const TLocatedCategories& l = it->second;
    page.resinsertpos = l.resinsertpos;
    for (int c = 0; c < kCategoryCount; ++c) {
      TCategoryFields f = FieldsOf(page, c);
      if (c != rcProperties) *f.insert = -1;
      if (l.has[c]) {
        *f.pos = l.pos[c];
        *f.has = true;
      }
    }
  }
}

void TDocument::LoadPageResources() {
  TResourceIndex index(*this);
  resindex = &index;
  // Font records are large: make room for every distinct font the pages name at once, so that
  // adding them moves no record.
  if (fonts.Count() == 0) {
    std::unordered_set<uint64_t> distinct;
    std::unordered_set<int32_t> dictsseen;
    size_t direct = 0;
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      const TPageRec& page = pages[p];
      if (!page.hasfont || !dictsseen.insert(page.fontpos).second) continue;
      for (const auto& r : index.Dict(*this, rcFont, page.fontpos).entries) {
        if (r.isref)
          distinct.insert(FontKey(r.obj, r.gen));
        else
          ++direct;
      }
    }
    // With room for the fonts of forms and appearances and the default font the opening adds.
    const size_t total = distinct.size() + direct + 64;
    if (total > fonts.BufferSize() && total <= limits::kMaxFontRecordsReserved)
      fonts.SetBufferSize(static_cast<uint32_t>(total));
  }
  // The same for graphics states: a file of thousands grew its list step by step to a third
  // more than it held.
  const uint32_t gstatestep = GStates.BufferSize();
  if (GStates.Count() == 0) {
    std::unordered_set<int32_t> distinct, dictsseen;
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      const TPageRec& page = pages[p];
      if (!page.hasextgstate || !dictsseen.insert(page.extgstatepos).second) continue;
      for (const auto& r : index.Dict(*this, rcExtGState, page.extgstatepos).entries) distinct.insert(r.pos);
    }
    if (distinct.size() > GStates.BufferSize() && distinct.size() <= limits::kMaxFontRecordsReserved)
      GStates.SetBufferSize(static_cast<uint32_t>(distinct.size()));
  }
  for (int c : {rcShading, rcPattern, rcExtGState, rcProperties, rcColorSpace, rcFont}) {
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      TPageRec& page = *pages.GetObject(p);
      if (*FieldsOf(page, c).has) ReadPageResourceCategory(static_cast<TResourceCategory>(c));
    }
  }
  // States the program adds later grow the list by its usual step, not by as many again.
  GStates.SetBufferSize(gstatestep);
  SetProStatus(0);
  AddToStatusMemo(MessageText(16));
  uneffektiv = 0;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TPageRec& page = *pages.GetObject(p);
    if (page.hasxobject) ReadPageResourceCategory(rcXObject);
  }
  resindex = nullptr;
  LoadPagesLoop();
}

void TDocument::ReadPageResourceCategory(TResourceCategory category) {
  if (!apage) return;
  // Outside loading the lookups are built for this one call.
  std::unique_ptr<TResourceIndex> own;
  if (!resindex) own = std::make_unique<TResourceIndex>(*this);
  TResourceIndex& index = resindex ? *resindex : *own;

  TPageRec& page = *apage;
  const int32_t pageindex = static_cast<int32_t>(apage - pages.Data());
  TCategoryFields fields = FieldsOf(page, category);
  const int32_t dictpos = *fields.pos;

  const TResourceIndex::TCategoryDict& dict = index.Dict(*this, category, dictpos);
  *fields.insert = dict.insertpos;

  auto addUse = [&](std::unique_ptr<TDynaArray<TPageUse>>& list, const std::u16string& name) {
    if (!list) {
      list = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
      // Most resources serve one page or a few: a first block of a hundred records made a file
      // with thousands of them hold megabytes of empty use lists.
      list->SetBufferSize(kFirstUseRecords);
    }
    GrowSharedList(*list);
    if (TPageUse* u = list->Add()) {
      u->page = pageindex;
      u->name = name;
    }
  };
  auto newUseList = [&](const std::u16string& name) {
    std::unique_ptr<TDynaArray<TPageUse>> list;
    addUse(list, name);
    return list;
  };

  for (const auto& r : dict.entries) {
    switch (category) {
      case rcShading:
        if (TShadingRec* s = shadings.Add()) {
          s->name = r.name;
          s->page = pageindex;
          s->color.pages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
          s->pos = r.pos;
        }
        break;
      case rcPattern:
        if (TPatternRec* s = patterns.Add()) {
          s->name = r.name;
          s->page = pageindex;
          s->matrix = IdentityMatrix();
          s->pos = r.pos;
        }
        break;
      case rcExtGState: {
        auto range = index.bypos[category].equal_range(r.pos);
        if (range.first != range.second) {
          for (auto m = range.first; m != range.second; ++m) addUse(GStates[m->second].pages, r.name);
        } else if (TGStateRec* g = GStates.Add()) {
          g->pages = newUseList(r.name);
          g->salpha = g->alpha = 1;
          g->pos = r.pos;
          index.bypos[category].emplace(r.pos, GStates.Count() - 1);
        }
        break;
      }
      case rcProperties: {
        auto range = index.bypos[category].equal_range(r.pos);
        if (range.first != range.second) {
          for (auto m = range.first; m != range.second; ++m) addUse(properties[m->second].pages, r.name);
        } else if (TProperty* pr = properties.Add()) {
          pr->pages = newUseList(r.name);
          pr->ocgs = std::make_unique<TDynaArray<TOCGroup>>(&aocgs);
          pr->obj = r.obj;
          pr->gen = r.gen;
          pr->pos = r.pos;
          index.bypos[category].emplace(r.pos, properties.Count() - 1);
        }
        break;
      }
      case rcColorSpace: {
        auto range = index.bypos[category].equal_range(r.pos);
        if (range.first != range.second) {
          for (auto m = range.first; m != range.second; ++m) addUse(colors[m->second].pages, r.name);
        } else if (TTColor* col = colors.Add()) {
          col->pages = newUseList(r.name);
          col->pos = r.pos;
          index.bypos[category].emplace(r.pos, colors.Count() - 1);
        }
        break;
      }
      case rcFont: {
        if (r.isref) {
          auto range = index.fontsbyobj.equal_range(FontKey(r.obj, r.gen));
          if (range.first != range.second) {
            for (auto m = range.first; m != range.second; ++m) {
              TFontRec& font = fonts[m->second];
              if (!font.usepages) font.usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
              if (!font.resnames) font.resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
              GrowSharedList(*font.usepages);
              GrowSharedList(*font.resnames);
              if (int32_t* u = font.usepages->Add()) *u = pageindex;
              if (std::u16string* n = font.resnames->Add()) *n = r.name;
            }
            break;
          }
        }
        TFontRec* font = NewFontRecord(r.name, r.pos, r.isref ? r.obj : 0, r.isref ? r.gen : 0);
        if (!font) break;
        if (int32_t* u = font->usepages->Add()) *u = pageindex;
        if (r.isref) {
          index.fontsbyobj.emplace(FontKey(r.obj, r.gen), fonts.Count() - 1);
        }
        break;
      }
      case rcXObject: {
        auto range = index.bypos[category].equal_range(r.pos);
        if (range.first != range.second) {
          for (auto m = range.first; m != range.second; ++m) addUse(bilder[m->second].picpages, r.name);
        } else if (TBild* b = NewPictureRecord(r.pos, r.obj, r.gen)) {
          addUse(b->picpages, r.name);
          index.bypos[category].emplace(r.pos, bilder.Count() - 1);
        }
        break;
      }
    }
  }
}

namespace {

// A font goes by one or two resource names as a rule; a hundred empty names per record was
// most of the memory of a document of many fonts.
constexpr uint32_t kResourceNamesStep = 4;

}  // namespace

TFontRec* TDocument::NewFontRecord(const std::u16string& name, int32_t pos, int32_t obj, int32_t gen) {
  // Font records are large: past the first step the list grows by doubling, so a document of
  // many fonts does not move every record again at each step.
  if (fonts.Count() >= 100 && fonts.Count() % fonts.BufferSize() == 0) fonts.SetBufferSize(fonts.Count());
  TFontRec* font = fonts.Add();
  if (!font) return nullptr;
  font->usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
  font->resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
  font->resnames->SetBufferSize(kResourceNamesStep);
  if (std::u16string* n = font->resnames->Add()) *n = name;
  font->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&achar);
  font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&aunicode);
  font->encodingindex = 3;
  font->bboxwidth = font->bboxheight = 1;
  font->resname = name;
  font->fontdictpos = pos;
  font->fontobj = obj;
  font->fontgen = gen;
  return font;
}

}  // namespace vellumor
