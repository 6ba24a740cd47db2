// The copy of the kept source objects: every object nothing replaces is copied byte for byte in
// number order, with text inserted at recorded offsets (new resources into kept resource
// dictionaries, new catalog entries into the catalog).
//
// An object is copied through its own end as its syntax gives it (ObjectExtent.h), never past
// the next object, and a stream whose /Length is wrong is written with the true one. Stream data
// goes from the file in memory to the output in one block; only the dictionary part of an
// object passes through a buffer, where the patches are applied.
//
// Objects that go with a deleted page (its page object, its content, its annotations, pictures
// only it showed) are dropped, unless an object the file keeps still names one: then it stays,
// and so does what it names, so that the output has no reference the source did not dangle.
#include <algorithm>

#include "core/Limits.h"
#include "document/Document.h"
#include "writer/ObjectExtent.h"
#include "writer/ResourceKeys.h"

namespace vellumor {

namespace {

// Where each category of a page's resources is recorded (has, first-key or end position).
struct TCategoryPlace {
  bool has;
  int32_t pos;     // the sub-dictionary's "<<"
  int32_t insert;  // where new entries go
};

TCategoryPlace PlaceOf(const TPageRec& p, int kind) {
  switch (kind) {
    case kResColorSpace: return {p.hascolorspace, p.colorspacepos, p.colorspaceinsertpos};
    case kResXObject: return {p.hasxobject, p.xobjectpos, p.xobjectinsertpos};
    case kResExtGState: return {p.hasextgstate, p.extgstatepos, p.extgstateinsertpos};
    case kResFont: return {p.hasfont, p.fontpos, p.fontinsertpos};
    case kResPattern: return {p.haspattern, p.patternpos, p.patterninsertpos};
    case kResShading: return {p.hasshading, p.shadingpos, p.shadinginsertpos};
    default: return {p.hasproperties, p.propertiespos, p.propertiesinsertpos};
  }
}

int PatchRank(const TPatch& p) {
  switch (p.kind) {
    case TPatch::kCatalogPageMode: return p.skip > 0 ? 3 : 0;
    case TPatch::kCatalogAcroForm: return 0;
    case TPatch::kCatalogDisableKey: return 1;
    case TPatch::kCatalogPages: return 4;
    default: return 2;
  }
}

// The entries of a resource sub-dictionary in buf[from, to) that drop() rejects are overwritten
// with blanks: every offset stays where it was and the dictionary stays whole.
void BlankEntries(std::string& buf, size_t from, size_t to,
                  const std::function<bool(std::string_view key, int32_t obj)>& drop) {
  const auto* data = reinterpret_cast<const uint8_t*>(buf.data());
  TPdfLexer lex(data, static_cast<int32_t>(from), static_cast<int32_t>(to));
  for (;;) {
    const TPdfLexToken key = lex.Next();
    if (key.kind == TPdfLexToken::kEnd || key.kind == TPdfLexToken::kDictClose) return;
    if (key.kind != TPdfLexToken::kName) continue;
    const TPdfLexToken v = lex.Next();
    if (v.kind == TPdfLexToken::kEnd) return;
    int32_t obj = -1;
    int32_t last = v.stop;
    if (v.kind == TPdfLexToken::kDictOpen || v.kind == TPdfLexToken::kArrayOpen) {
      // A value written in place is kept whole.
      for (int depth = 1; depth > 0;) {
        const TPdfLexToken t = lex.Next();
        if (t.kind == TPdfLexToken::kEnd) return;
        if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++depth;
        if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --depth;
      }
      continue;
    }
    if (v.kind == TPdfLexToken::kNumber) {
      const int32_t back = lex.Position();
      const TPdfLexToken g = lex.Next();
      const TPdfLexToken r = lex.Next();
      if (g.kind == TPdfLexToken::kNumber && r.kind == TPdfLexToken::kKeyword && lex.Text(r) == "R") {
        int32_t n = 0;
        if (TPdfFile::ParseInteger(lex.Text(v), n)) obj = n;
        last = r.stop;
      } else {
        lex.Seek(back);
      }
    }
    if (drop(lex.Text(key), obj))
      std::fill(buf.begin() + key.start, buf.begin() + last, ' ');
  }
}

// The catalog entries a save renames out of readers' way ("/oldAcroForm" beside the new
// "/AcroForm", now or in an earlier save) are blanked from buf[from, ...) whole: key and value.
void BlankRenamedCatalogKeys(std::string& buf, size_t from) {
  static const std::unordered_set<std::string_view> kRenamed = {"/oldAcroForm", "/oldNames", "/oldMetadata",
                                                                "/oldOutlines", "/oldPerms"};
  const auto* data = reinterpret_cast<const uint8_t*>(buf.data());
  TPdfLexer lex(data, static_cast<int32_t>(from), static_cast<int32_t>(buf.size()));
  int depth = 0;
  for (;;) {
    const TPdfLexToken key = lex.Next();
    if (key.kind == TPdfLexToken::kEnd) return;
    if (key.kind == TPdfLexToken::kDictOpen) {
      if (++depth == 1) continue;
    }
    if (key.kind == TPdfLexToken::kDictClose && --depth <= 0) return;
    if (depth != 1 || key.kind != TPdfLexToken::kName || !kRenamed.count(lex.Text(key))) continue;
    TPdfLexToken v = lex.Next();
    int32_t last = v.stop;
    if (v.kind == TPdfLexToken::kDictOpen || v.kind == TPdfLexToken::kArrayOpen) {
      for (int inner = 1; inner > 0;) {
        const TPdfLexToken t = lex.Next();
        if (t.kind == TPdfLexToken::kEnd) return;
        if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++inner;
        if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --inner;
        last = t.stop;
      }
    } else if (v.kind == TPdfLexToken::kNumber) {
      const int32_t back = lex.Position();
      const TPdfLexToken g = lex.Next();
      const TPdfLexToken r = lex.Next();
      if (g.kind == TPdfLexToken::kNumber && r.kind == TPdfLexToken::kKeyword && lex.Text(r) == "R")
        last = r.stop;
      else
        lex.Seek(back);
    }
    std::fill(buf.begin() + key.start, buf.begin() + last, ' ');
  }
}

// Whether the object at offset is file structure a save replaces: a cross-reference stream
// (/Type /XRef) or a Standard security handler's encryption dictionary (/Filter /Standard with
// /O and /U).
bool IsFileStructureObject(const uint8_t* data, int32_t offset, int32_t len) {
  TPdfLexer lex(data, offset, len);
  for (int i = 0; i < 3; ++i)
    if (lex.Next().kind == TPdfLexToken::kEnd) return false;  // "n g obj"
  if (lex.Next().kind != TPdfLexToken::kDictOpen) return false;
  int depth = 1;
  std::string_view key;
  bool standard = false, owner = false, user = false;
  for (TPdfLexToken t = lex.Next(); t.kind != TPdfLexToken::kEnd && depth > 0; t = lex.Next()) {
    const std::string_view text = lex.Text(t);
    if (t.kind == TPdfLexToken::kKeyword && (text == "stream" || text == "endobj" || text == "obj")) break;
    if (depth == 1 && key == "/Type" && text == "/XRef") return true;
    if (depth == 1 && key == "/Filter" && text == "/Standard") standard = true;
    if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++depth;
    if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --depth;
    // A name at the top level right after a value (or at the start) is a key.
    if (depth == 1 && t.kind == TPdfLexToken::kName && key.empty()) {
      key = text;
      owner = owner || text == "/O";
      user = user || text == "/U";
      continue;
    }
    if (depth == 1) key = {};
  }
  return standard && owner && user;
}

}  // namespace

void TDocument::MarkObjectsNotToCopy(TPdfWriter& w, std::unordered_set<int32_t>& donotcopy) {
  removedobjects = 0;
  MarkDocumentObjectsNotToCopy(w, donotcopy);
  // A file that encrypts only its embedded files keeps its encryption dictionary, and the
  // cross-reference streams that name it, as objects of the plain copy it is read from. The save
  // writes the dictionary again under a number of its own and writes its own table, so copies of
  // them would be objects nothing refers to.
  if (lockedattachments.KeptOnSave()) {
    objs.ForEachStored([&](size_t n, const TObjEntry& e) {
      if (e.inuse && e.offset > 0 && e.offset < flen && IsFileStructureObject(fi, e.offset, flen))
        donotcopy.insert(static_cast<int32_t>(n));
    });
  }
  for (uint32_t i = 0; i < todellist.Count(); ++i) donotcopy.insert(todellist[i].obj);
  if (!parsed.empty()) {
    objs.ForEachStored([&](size_t n, const TObjEntry& e) {
      if (e.inuse && (n >= parsed.size() || !parsed[n])) {
        donotcopy.insert(static_cast<int32_t>(n));
        ++removedobjects;
      }
    });
  }
  // What may go with deleted pages: kept after all while a kept object names it.
  std::unordered_set<int32_t> candidates;
  AddDocumentObjectCandidates(w, candidates);
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    donotcopy.insert(page.obj);  // page dictionaries are written anew
    if (page.deleted) candidates.insert(page.obj);
    if ((page.changed || page.deleted) && page.contentrefs) {
      for (uint32_t c = 0; c < page.contentrefs->Count(); ++c) {
        const TContentRef& ref = (*page.contentrefs)[c];
        if (!ref.valid) continue;
        donotcopy.insert(ref.obj);
        // The first stream of a changed page is written again under its number.
        if (page.deleted || c > 0) candidates.insert(ref.obj);
      }
    }
    if (page.deleted && page.annots) {
      for (uint32_t a = 0; a < page.annots->Count(); ++a) {
        const TComment& c = (*page.annots)[a];
        if (c.comsetted && c.comobj > 0) candidates.insert(c.comobj);
      }
      // An /Annots array of its own goes with it.
      for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
        const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
        int32_t n = 0;
        if (t.size() == 4 && t[0] == "/Annots" && t[3] == "R" && ParseInteger(t[1], n)) candidates.insert(n);
      }
    }
  }
  // Page-tree nodes between the root and the pages: the tree is written flat.
  {
    std::unordered_set<int32_t> seen{pagesobj};
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      const TPageRec& page = pages[p];
      int32_t node = 0;
      for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
        if ((*page.resdirs)[e].Key() != "/Parent") continue;
        const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
        if (t.size() == 4 && t[0] == "/Parent" && t[3] == "R" && ParseInteger(t[1], node)) break;
        node = 0;
      }
      for (int depth = 0; node > 0 && depth < limits::kMaxPageTreeDepth && seen.insert(node).second; ++depth) {
        candidates.insert(node);
        const int32_t saved = fpos;
        int32_t parent = 0;
        if (findobjstart(node, 0)) {
          TDirsScope scope(*this);
          ReadDictToDirs();
          for (uint32_t k = 0; k < dirs->Count(); ++k) {
            const auto& t = (*dirs)[k].tokens;
            if (t.size() == 4 && t[0] == "/Parent" && t[3] == "R") ParseInteger(t[1], parent);
          }
        }
        fpos = saved;
        node = parent;
      }
    }
  }
  // Pictures only deleted pages showed; a picture no page lists stays (forms and masks use it).
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    if (b.obj <= 0 || b.toinclude || b.donotdeletewhendeletepage || b.bildisasmask || !b.picpages ||
        b.picpages->Count() == 0)
      continue;
    bool live = false;
    for (uint32_t u = 0; u < b.picpages->Count() && !live; ++u) {
      const int32_t pg = (*b.picpages)[u].page;
      live = pg < 0 || (pg < static_cast<int32_t>(pages.Count()) && !pages[static_cast<uint32_t>(pg)].deleted);
    }
    if (!live) {
      candidates.insert(b.obj);
      b.changed = false;
    }
  }
  // Annotations written anew and the form dictionary are replaced; deleted annotations and
  // appearance streams that nothing names any more go.
  MarkAnnotationObjects(w, donotcopy, candidates);
  // Annotations of live pages, and content a live page shows, are never candidates.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted) continue;
    candidates.erase(page.obj);
    for (uint32_t a = 0; page.annots && a < page.annots->Count(); ++a)
      candidates.erase((*page.annots)[a].comobj);
    if (!page.changed && page.contentrefs)
      for (uint32_t c = 0; c < page.contentrefs->Count(); ++c) candidates.erase((*page.contentrefs)[c].obj);
  }
  MarkChangedPicturesNotToCopy(donotcopy);
  for (int32_t n : candidates) donotcopy.insert(n);
  if (candidates.empty()) return;

  // Which candidates an object the copy keeps still names, through kept objects and rescued
  // candidates alike.
  const int32_t count = aobs;
  // The Pages node is written anew: its /Kids name no one.
  auto kept = [&](int32_t n) {
    return n > 0 && n < count && objs[static_cast<size_t>(n)].inuse && !donotcopy.count(n) &&
           !(pagessetted && n == pagesobj && w.pagesnodeobj == pagesobj);
  };
  std::vector<int32_t> work;
  std::unordered_set<int32_t> rescued;
  auto scan = [&](int32_t n) {
    const TObjEntry& e = objs[static_cast<size_t>(n)];
    if (e.offset <= 0 || e.offset >= flen) return;
    const TObjectExtent x = FindObjectExtent(fi, e.offset, flen, {});
    if (!x.found) return;
    const int32_t to = x.stream ? x.datastart : x.end;
    ForEachReference(fi, x.bodystart, to, [&](int32_t r, int32_t) {
      if (candidates.count(r) && rescued.insert(r).second) work.push_back(r);
    });
  };
  for (size_t n = objs.NextStored(1); n < objs.size(); n = objs.NextStored(n + 1))
    if (kept(static_cast<int32_t>(n))) scan(static_cast<int32_t>(n));
  // The page objects of live pages are written anew from their entries.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted || !page.resdirs) continue;
    for (uint32_t e = 0; e < page.resdirs->Count(); ++e) {
      const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
      for (size_t k = 0; k + 2 < t.size(); ++k) {
        int32_t r = 0;
        if (t[k + 2] == "R" && ParseInteger(t[k], r) && candidates.count(r) && rescued.insert(r).second)
          work.push_back(r);
      }
    }
  }
  // What the annotation writer writes from entries kept as read.
  ForEachAnnotationReference(w, [&](int32_t r) {
    if (candidates.count(r) && rescued.insert(r).second) work.push_back(r);
  });
  while (!work.empty()) {
    const int32_t n = work.back();
    work.pop_back();
    donotcopy.erase(n);
    if (n > 0 && n < count) scan(n);
  }
  DropWhatOnlyGoneLooksNamed(w, donotcopy, candidates);
}

void TDocument::CollectPatchPositions(TPdfWriter& w) {
  std::vector<TPatch>& list = w.patches;
  list.clear();
  auto add = [&](TPatch p) {
    if (p.pos > 0 && p.pos < flen) list.push_back(p);
  };
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    const TPageRec& page = pages[i];
    if (!page.hasresources) continue;
    const auto pi = static_cast<int32_t>(i);
    if (page.resinsertpos > 0) add({page.resinsertpos, TPatch::kMissingResourceDicts, pi, 0, 0});
    for (int kind = kResColorSpace; kind <= kResProperties; ++kind) {
      const TCategoryPlace place = PlaceOf(page, kind);
      if (!place.has) continue;
      add({place.insert, kind == kResFont ? TPatch::kFontResources : TPatch::kCategoryResources, pi, kind, 0});
    }
  }
  if (pagessetted) {
    // The page mode: the old entry replaced, or a new one in front of /Pages. A value that is no
    // name (an indirect one) is left as it is when the file's own mode is kept.
    const bool isname = !pagemode.empty() && pagemode[0] == '/';
    if (pagemodesetted) {
      if (isname && pagemodeoverwritelen > 0)
        add({pagemodeoverwritepos, TPatch::kCatalogPageMode, 0, 0, pagemodeoverwritelen});
    } else if (isname) {
      add({pagemodeinsertpos, TPatch::kCatalogPageMode, 0, 0, 0});
    }
    if (permsoverwritepossetted) add({permsoverwritepos, TPatch::kCatalogDisableKey, 0, 0, 0});
    // A new form dictionary: its entry, and a form written in the catalog itself disabled.
    if (!w.acroformentry.empty()) {
      add({acroforminsertpos, TPatch::kCatalogAcroForm, 0, 0, 0});
      if (acroformoverwritepossetted) add({acroformoverwritepos, TPatch::kCatalogDisableKey, 0, 0, 0});
    }
    // The catalog's /Pages must name the Pages node written: when its number is taken by
    // another object the node gets a new one, and the entry follows.
    if (w.pagesnodeobj != pagesobj) {
      // pagemodeinsertpos is the offset of the /Pages key; the entry runs to its "R".
      TPdfLexer lex(fi, pagemodeinsertpos, flen);
      const TPdfLexToken k = lex.Next();
      const TPdfLexToken a = lex.Next();
      const TPdfLexToken b = lex.Next();
      const TPdfLexToken r = lex.Next();
      if (k.kind == TPdfLexToken::kName && a.kind == TPdfLexToken::kNumber && b.kind == TPdfLexToken::kNumber &&
          r.kind == TPdfLexToken::kKeyword && lex.Text(r) == "R")
        add({pagemodeinsertpos, TPatch::kCatalogPages, 0, 0, r.stop - k.start});
    }
  }
  CollectCatalogEntryPatches(w);
  std::stable_sort(list.begin(), list.end(), [](const TPatch& a, const TPatch& b) {
    return a.pos != b.pos ? a.pos < b.pos : PatchRank(a) < PatchRank(b);
  });
  // Pages that share a resource dictionary share its positions: each is patched once.
  list.erase(std::unique(list.begin(), list.end(),
                         [](const TPatch& a, const TPatch& b) {
                           return a.pos == b.pos && a.kind == b.kind && a.category == b.category &&
                                  a.kind != TPatch::kCatalogPageMode && a.kind != TPatch::kInsertText;
                         }),
             list.end());
}

void TDocument::CopyKeptObjects(TPdfWriter& w, const std::unordered_set<int32_t>& donotcopy) {
  // Content streams a live unchanged page still shows are copied, whatever else dropped them.
  w.keptcontents.clear();
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted || page.changed || !page.contentrefs) continue;
    for (uint32_t c = 0; c < page.contentrefs->Count(); ++c)
      if ((*page.contentrefs)[c].valid) w.keptcontents.insert((*page.contentrefs)[c].obj);
  }
  // Each object is read no further than the next one's offset.
  std::vector<int32_t> offsets;
  objs.ForEachStored([&](size_t, const TObjEntry& e) {
    if (e.inuse && e.offset > 0 && e.offset < flen) offsets.push_back(e.offset);
  });
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

  std::unordered_set<int32_t> todel;
  for (uint32_t i = 0; i < todellist.Count(); ++i) todel.insert(todellist[i].obj);
  const TIndirectInt resolve = [this](int32_t obj, int32_t) -> std::optional<int64_t> {
    if (obj <= 0 || static_cast<size_t>(obj) >= objs.size()) return std::nullopt;
    const TObjEntry& e = objs[static_cast<size_t>(obj)];
    if (!e.inuse || e.offset <= 0 || e.offset >= flen) return std::nullopt;
    TPdfLexer lex(fi, e.offset, flen);
    for (int i = 0; i < 3; ++i) lex.Next();
    const TPdfLexToken v = lex.Next();
    int32_t n = 0;
    if (v.kind != TPdfLexToken::kNumber || !TPdfFile::ParseInteger(lex.Text(v), n)) return std::nullopt;
    return n;
  };
  const auto* src = reinterpret_cast<const char*>(fi);
  std::string pending;
  int32_t lastpercent = -1;
  const size_t total = objs.size() > 0 ? objs.size() : 1;
  for (size_t n = objs.NextStored(1); n < objs.size(); n = objs.NextStored(n + 1)) {
    const TObjEntry& e = objs[n];
    const auto nr = static_cast<int32_t>(n);
    if (!e.inuse || e.kind == 2) continue;
    const auto percent = static_cast<int32_t>(n * 100 / total);
    if (percent != lastpercent) {
      lastpercent = percent;
      SetProStatus(percent);
      if (AbortRequested()) {
        w.aborted = true;
        return;
      }
    }
    if (w.out.Failed()) return;
    // The Pages node is written anew under its number.
    if (pagessetted && nr == pagesobj && w.pagesnodeobj == pagesobj) continue;
    if (donotcopy.count(nr) && !w.keptcontents.count(nr)) continue;
    if (e.offset <= 0 || e.offset >= flen) continue;
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), e.offset);
    const int32_t limit = next == offsets.end() ? flen : *next;
    const TObjectExtent x = FindObjectExtent(fi, e.offset, limit, resolve);
    if (!x.found) continue;

    w.AddXref(nr, e.gen, w.out.Position(), true);
    w.written.insert(nr);
    pending.clear();
    int32_t cur = e.offset;
    if (x.number != nr || x.gen != e.gen) {
      // The table names this object at bytes whose header says otherwise: the header written
      // is the table's, so the entry and the object agree.
      pending = std::to_string(nr) + " " + std::to_string(e.gen) + " obj";
      cur = x.bodystart;
    }
    const int32_t dictend = x.stream ? x.datastart : x.end;
    auto p = std::lower_bound(w.patches.begin(), w.patches.end(), cur,
                              [](const TPatch& a, int32_t pos) { return a.pos < pos; });
    const bool fixlength = x.lengthstart >= 0 || x.lengthinsert >= 0;
    const int32_t lengthat = x.lengthstart >= 0 ? x.lengthstart : x.lengthinsert;
    bool lengthdone = !fixlength;
    auto appendto = [&](int32_t to) {
      if (to > cur) pending.append(src + cur, static_cast<size_t>(to - cur));
      cur = std::max(cur, to);
    };
    for (;;) {
      const bool patchnext = p != w.patches.end() && p->pos < dictend;
      if (!patchnext && lengthdone) break;
      if (!lengthdone && (!patchnext || lengthat <= p->pos)) {
        appendto(lengthat);
        if (x.lengthstart >= 0) {
          pending += std::to_string(x.datalength);
          cur = std::max(cur, x.lengthend);
        } else {
          pending += " /Length " + std::to_string(x.datalength) + " ";
        }
        lengthdone = true;
        continue;
      }
      const TPatch& patch = *p++;
      if (patch.pos < cur) continue;  // inside bytes another patch replaced
      appendto(patch.pos);
      const TPageRec& page = pages[static_cast<uint32_t>(patch.page)];
      switch (patch.kind) {
        case TPatch::kMissingResourceDicts: {
          // InsertMissingResourceDicts: the sub-dictionaries this resource dictionary lacks.
          static const int order[7] = {kResFont, kResXObject, kResColorSpace, kResShading, kResPattern, kResExtGState,
                                       kResProperties};
          for (int kind : order) {
            if (PlaceOf(page, kind).has) continue;
            // Marked-content properties get a dictionary only when there is something to put in.
            if (kind == kResProperties && w.restexts[kind].empty()) continue;
            pending += std::string(kResourceKindKey[kind]) + " << " + w.restexts[kind] + " >> ";
          }
          break;
        }
        case TPatch::kFontResources: {
          // InsertFontResources: the kept entries are checked, then the new ones follow them.
          const int32_t dictpos = page.fontpos;
          if (dictpos >= e.offset && dictpos < patch.pos && static_cast<int32_t>(pending.size()) >= patch.pos - dictpos) {
            const size_t from = pending.size() - static_cast<size_t>(patch.pos - dictpos) + 2;
            if (!todel.empty() || !refnames.empty())
              BlankEntries(pending, from, pending.size(), [&](std::string_view key, int32_t obj) {
                return (obj > 0 && todel.count(obj)) || (!refnames.empty() && !refnames.count(std::string(key)));
              });
          }
          if (!w.restexts[kResFont].empty()) pending += w.restexts[kResFont] + " ";
          break;
        }
        case TPatch::kCategoryResources: {
          // The new entries come first; the kept ones that follow are checked against the
          // names the pages use.
          if (!w.restexts[patch.category].empty()) pending += w.restexts[patch.category] + " ";
          if (!refnames.empty()) {
            TPdfLexer lex(fi, patch.pos, dictend);
            int depth = 0;
            int32_t close = -1;
            for (;;) {
              const TPdfLexToken t = lex.Next();
              if (t.kind == TPdfLexToken::kEnd) break;
              if (t.kind == TPdfLexToken::kDictOpen) ++depth;
              if (t.kind == TPdfLexToken::kDictClose && --depth < 0) {
                close = t.start;
                break;
              }
            }
            const bool clear = close > 0 && std::none_of(p, w.patches.end(), [&](const TPatch& q) { return q.pos < close; });
            if (clear) {
              const size_t from = pending.size();
              appendto(close);
              BlankEntries(pending, from, pending.size(),
                           [&](std::string_view key, int32_t) { return !refnames.count(std::string(key)); });
            }
          }
          break;
        }
        case TPatch::kCatalogPageMode:
          pending += "/PageMode " + pagemode + "\r\n";
          cur += patch.skip;
          break;
        case TPatch::kCatalogDisableKey:
          pending += "old";
          break;
        case TPatch::kInsertText:
          pending += w.insertions[patch.pos];
          cur += patch.skip;
          break;
        case TPatch::kCatalogAcroForm:
          pending += w.acroformentry;
          break;
        case TPatch::kCatalogPages:
          pending += "/Pages " + std::to_string(w.pagesnodeobj) + " " + std::to_string(w.pagesnodegen) + " R";
          cur += patch.skip;
          break;
      }
    }
    appendto(dictend);
    if (nr == rootobj) BlankRenamedCatalogKeys(pending, 0);
    // PDF/A and the length repair want "stream" and "endstream" each on a line of their own,
    // so the data is exactly /Length bytes between the two ends of line.
    const bool exactstream = x.stream && (createpdfa || RewriteStreamLength);
    if (exactstream) {
      while (!pending.empty() && (pending.back() == '\r' || pending.back() == '\n')) pending.pop_back();
      pending += '\n';
    }
    w.out.Write(pending);
    if (exactstream) {
      w.out.Write(fi + x.datastart, static_cast<size_t>(x.datalength));
      w.out.Write("\nendstream\rendobj");
    } else if (x.stream) {
      w.out.Write(fi + x.datastart, static_cast<size_t>(x.datalength));
      if (x.endstream) {
        const int32_t after = x.datastart + x.datalength;
        w.out.Write(src + after, static_cast<size_t>(x.end - after));
        if (!x.endobj) w.out.Write("\rendobj");
      } else {
        w.out.Write("\rendstream\rendobj");
      }
    } else if (!x.endobj) {
      w.out.Write("\rendobj");
    }
    w.out.WriteByte(13);
  }
}

}  // namespace vellumor
