// What a save does with the annotation records before it writes them: which are written anew
// from the model and which stay as the file holds them, the numbers of the form dictionary and
// of the records made in the program, the links made in the program turned into references, and
// which source objects the copy leaves out.
//
// Records made in the program get their numbers at planning time, one each, in page and list
// order: a parent made in the program is a record of its own and needs no second number, so no
// number reserved here stays unused and /Fields never names a number nothing was written under.
//
// While the save runs, the field index answers every lookup of a record by object number, so the
// field tree is climbed in steps, never by walking all records per record.
#include <algorithm>

#include "annotations/StampAppearance.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "document/Document.h"
#include "writer/AnnotEntries.h"
#include "writer/ObjectExtent.h"

namespace vellumor {

namespace {

std::string PlanBytes(const std::u16string& text) { return WideToByteString(text); }

}  // namespace

float TDocument::AnnotationTop(const TPageRec& page) {
  if (page.hascropbox && page.cropbox.y2 <= page.mediabox.y2) return page.cropbox.y2;
  return page.mediabox.y2;
}

TAnnotWrite TDocument::AnnotWriteOf(const TPdfWriter& w, const TComment& c) const {
  const bool writable = c.kind < 18 && !(c.kind == 0 && !c.subtype.empty());
  if (!c.readed && !c.compossetted) return writable ? TAnnotWrite::rewritten : TAnnotWrite::omitted;
  // Read without being parsed, of a kind the writer does not write, or whose object cannot take
  // a dictionary written anew: the file's own object stays.
  if (!c.ReadInWasActive || !writable || w.annots.carried.count(&c)) return TAnnotWrite::carried;
  return TAnnotWrite::rewritten;
}

bool TDocument::HasFieldToList(const TPdfWriter& w) const {
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].deleted) continue;
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a)
      if ((*list)[a].kind == 7 && AnnotWriteOf(w, (*list)[a]) == TAnnotWrite::rewritten) return true;
  }
  return false;
}

void TDocument::NumberAcroForm(TPdfWriter& w) {
  TAnnotSaveState& s = w.annots;
  s.writeform = s.newform = false;
  w.acroformentry.clear();
  if (acroformsetted) {
    // Written anew under its own number, unless that number is one another writer writes.
    bool taken = acroformobj <= 0 || acroformobj == rootobj || (pagessetted && acroformobj == pagesobj) ||
                 (infosetted && acroformobj == infoobj);
    for (uint32_t p = 0; p < pages.Count() && !taken; ++p) taken = pages[p].obj == acroformobj;
    if (taken) return;
    s.writeform = true;
    s.formobj = acroformobj;
    s.formgen = acroformgen;
  } else if (pagessetted && HasFieldToList(w)) {
    // A file without a form gets one only for fields to list: an empty form changes nothing a
    // reader shows.
    s.writeform = s.newform = true;
    s.formobj = ++w.lastobjnr;
    s.formgen = 0;
    w.acroformentry = "/AcroForm " + std::to_string(s.formobj) + " 0 R\r\n";
  }
  if (!s.writeform) return;

  // The source's form: what it says beyond its fields, and the elements of /Fields and /CO, which
  // CountNewAnnotations sorts into those the records stand for and those kept as they are.
  int32_t pos = 0;
  const int32_t saved = fpos;
  if (acroformsetted) {
    if (findobjstart(acroformobj, acroformgen)) pos = fpos;
  } else if (acroformoverwritepossetted) {
    pos = acroformoverwritepos;
  }
  auto arrayOf = [&](const std::vector<std::string>& t, std::vector<std::pair<int32_t, int32_t>>& out) {
    std::vector<std::string> items;
    if (t.size() >= 2 && t[1] == "[") {
      items.assign(t.begin() + 2, t.end());
    } else if (t.size() == 4 && t[3] == "R") {
      int32_t obj = 0, gen = 0;
      const int32_t back = fpos;
      if (ParseInteger(t[1], obj) && ParseInteger(t[2], gen) && findobjstart(obj, gen) && ReadToken() == "[") {
        for (int32_t n = 0; n < limits::kMaxChoiceOptionTokens && fpos < flen; ++n) {
          std::string token = ReadToken();
          if (token.empty() || token == "]" || token == "endobj") break;
          items.push_back(std::move(token));
        }
      }
      fpos = back;
    }
    for (size_t i = 0; i + 2 < items.size(); ++i) {
      int32_t obj = 0, gen = 0;
      if (items[i + 2] == "R" && ParseInteger(items[i], obj) && ParseInteger(items[i + 1], gen) && obj > 0) {
        out.emplace_back(obj, gen);
        i += 2;
      }
    }
  };
  if (pos > 0) {
    TDirsScope scope(*this);
    SeekFile(pos);
    const bool erbefore = er;
    ReadDictToDirs();
    if (!erbefore) er = false;
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*dirs)[k].tokens;
      if (t.size() < 2) continue;
      if (t[0] == "/Fields") {
        arrayOf(t, s.sourcefields);
      } else if (t[0] == "/CO") {
        arrayOf(t, s.sourceco);
      } else if (t[0] == "/NeedAppearances") {
        s.needappearances = t[1] == "true";
      } else if (t[0] == "/SigFlags" || t[0] == "/Q") {
        // Settings of the whole form, kept as the file has them.
        std::string line;
        for (const std::string& token : t) line += (line.empty() ? "" : " ") + token;
        s.formsettings.push_back(line);
      }
    }
  }
  fpos = saved;
}

bool TDocument::SharesObject(const TComment& first, uint32_t firstpage, const TComment& c, uint32_t page) const {
  // What links to other records, what the field tree and the save's own numbering reach, and a
  // look made for this save are written per record.
  auto alone = [](const TComment& r) {
    return r.kind == 0 || r.kind == 7 || r.popupsetted || r.parentsetted || (r.ckids && r.ckids->Count() > 0) ||
           r.flex != 0 || r.popflex != 0 || r.linkflex != 0 || r.popupflex || r.parentflex || r.linkmode != 0 ||
           HasBuiltAppearance(r) || StampNeedsTrace(r);
  };
  if (alone(first) || alone(c)) return false;
  // Rectangles and points are written from the page's top.
  if (AnnotationTop(pages[firstpage]) != AnnotationTop(pages[page])) return false;
  return SameComment(first, c);
}

void TDocument::CountNewAnnotations(TPdfWriter& w) {
  TAnnotSaveState& s = w.annots;
  // Numbers another writer writes: a record standing for one of them is never written over it.
  auto other = [&](int32_t n) {
    return n == rootobj || (pagessetted && n == pagesobj) || (infosetted && n == infoobj) ||
           (s.writeform && n == s.formobj) || w.IsPageNumber(n);
  };

  // A read record whose object is missing or is a stream cannot be written over it. A later
  // record of an object listed twice shares the object when the save would write it as the first
  // one is written; else it is written as a new one. Pages that share annotation objects ask
  // about one object many times: its syntax is read once.
  enum : uint8_t { kUnread, kUsable, kUnusable };
  std::vector<uint8_t> usability(objs.size(), kUnread);
  std::vector<bool> seen(objs.size(), false);
  struct TFirstListing {
    const TComment* record = nullptr;
    uint32_t page = 0;
  };
  std::unordered_map<int32_t, TFirstListing> firsts;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      if (!c.readed || !c.comsetted || AnnotWriteOf(w, c) != TAnnotWrite::rewritten) continue;
      const int32_t n = c.comobj;
      bool usable = n > 0 && static_cast<size_t>(n) < objs.size() && objs[static_cast<size_t>(n)].inuse && !other(n);
      if (usable) {
        uint8_t& known = usability[static_cast<size_t>(n)];
        if (known == kUnread) {
          const TObjEntry& e = objs[static_cast<size_t>(n)];
          const TObjectExtent x =
              e.offset > 0 && e.offset < flen ? FindObjectExtent(fi, e.offset, flen, {}) : TObjectExtent{};
          known = x.found && !x.stream ? kUsable : kUnusable;
        }
        usable = known == kUsable;
      }
      if (!usable) {
        s.carried.insert(&c);
        continue;
      }
      if (seen[static_cast<size_t>(n)]) {
        auto first = firsts.find(n);
        if (first != firsts.end() && !pages[p].deleted && SharesObject(*first->second.record, first->second.page, c, p)) {
          s.shared.push_back(&c);
          continue;
        }
        c.comobj = c.comgen = 0;
        c.readed = c.comsetted = false;
      } else if (!pages[p].deleted) {
        firsts.emplace(n, TFirstListing{&c, p});
      }
      seen[static_cast<size_t>(n)] = true;
    }
  }

  std::sort(s.shared.begin(), s.shared.end(), std::less<>());

  // The field index answers the lookups of the rest of the save.
  StartFieldIndex();
  s.atend = [this] { EndFieldIndex(); };

  auto isnew = [&](const TComment& c) { return !c.readed && AnnotWriteOf(w, c) == TAnnotWrite::rewritten; };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].deleted) continue;
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      if (!isnew(c)) continue;
      c.comobj = ++w.lastobjnr;
      c.comgen = 0;
    }
  }
  // The traced picture of a standard stamp, written right after the stamp.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      const bool traced = !pages[p].deleted && AnnotWriteOf(w, c) == TAnnotWrite::rewritten && StampNeedsTrace(c);
      c.appobj = traced ? ++w.lastobjnr : 0;
    }
  }

  // Ancestors a written record keeps: a field node held in the list of a deleted page is written
  // after the pages; the kids of every node, for the value of a button field and the kids made in
  // the program that a node does not list yet.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      if (!c.parentsetted || AnnotWriteOf(w, c) != TAnnotWrite::rewritten) continue;
      int32_t page = 0;
      TComment* parent = ParentRecordOf(c, &page);
      if (!parent || parent == &c) continue;
      s.children[parent].push_back(&c);
      if (!c.readed && c.flex != 0) {
        bool listed = false;
        for (uint32_t k = 0; parent->ckids && k < parent->ckids->Count() && !listed; ++k)
          listed = (*parent->ckids)[k].byflex && (*parent->ckids)[k].flex == c.flex;
        if (!listed) s.extrakids[parent].push_back(&c);
      }
      if (pages[p].deleted) continue;
      // Up from a record of a live page: the first ancestor on a deleted page and those above it.
      std::unordered_set<const TComment*> met{&c};
      for (TComment* cur = parent; cur && met.insert(cur).second && met.size() < static_cast<size_t>(limits::kMaxFieldParentDepth);) {
        if (static_cast<uint32_t>(page) < pages.Count() && pages[static_cast<uint32_t>(page)].deleted &&
            cur->kind == 0 && AnnotWriteOf(w, *cur) == TAnnotWrite::rewritten && s.detachedset.insert(cur).second) {
          s.detached.push_back(cur);
          if (isnew(*cur)) {
            cur->comobj = ++w.lastobjnr;
            cur->comgen = 0;
          }
        }
        cur = cur->parentsetted ? ParentRecordOf(*cur, &page) : nullptr;
      }
    }
  }
  s.plannedlast = w.lastobjnr;

  // The elements of the source's /Fields and /CO that no record written anew stands for stay as
  // they are, unless they are annotations deleted in the program.
  std::unordered_set<int32_t>& deleted = s.deleted;
  for (uint32_t i = 0; i < dels.Count(); ++i) deleted.insert(dels[i].obj);
  auto unclaimed = [&](const std::vector<std::pair<int32_t, int32_t>>& from, std::vector<std::pair<int32_t, int32_t>>& to) {
    for (const auto& [obj, gen] : from) {
      if (deleted.count(obj)) continue;
      const TComment* r = RecordOfObject(obj, gen);
      if (!r || AnnotWriteOf(w, *r) != TAnnotWrite::rewritten) to.emplace_back(obj, gen);
    }
  };
  unclaimed(s.sourcefields, s.keptfields);
  unclaimed(s.sourceco, s.keptco);
}

void TDocument::MarkAnnotationObjects(TPdfWriter& w, std::unordered_set<int32_t>& donotcopy,
                                      std::unordered_set<int32_t>& candidates) {
  TAnnotSaveState& s = w.annots;
  // Objects written anew under their own numbers.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].deleted) continue;
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      const TComment& c = (*list)[a];
      if (c.readed && c.comobj > 0 && AnnotWriteOf(w, c) == TAnnotWrite::rewritten) donotcopy.insert(c.comobj);
    }
  }
  for (const TComment* c : s.detached) {
    if (!c->readed || c->comobj <= 0) continue;
    candidates.erase(c->comobj);
    donotcopy.insert(c->comobj);
  }
  if (s.writeform && !s.newform) donotcopy.insert(s.formobj);
  // The /Annots arrays written over the source's: never copied, whatever else names them.
  for (const auto& [obj, gen] : s.annotsarrays) {
    if (obj <= 0) continue;
    donotcopy.insert(obj);
    candidates.erase(obj);
  }
  // Deleted annotations and the appearance streams of annotations read from the file go, unless
  // an object of the output still names them.
  for (uint32_t i = 0; i < dels.Count(); ++i)
    if (dels[i].obj > 0 && !donotcopy.count(dels[i].obj)) candidates.insert(dels[i].obj);
}

void TDocument::ForEachAnnotationReference(TPdfWriter& w, const std::function<void(int32_t)>& each) {
  TAnnotSaveState& s = w.annots;
  auto texts = [&](const TComment& c) {
    auto refs = [&](std::string_view t) { ForEachTextReference(t, [&](int32_t obj, int32_t) { each(obj); }); };
    // An annotation with a look made in the program writes its /AP from its entries: the streams
    // the /AP it was read with named stay only where something else names them. A field node
    // writes the entries it was read with whole, /AP included.
    const bool newlook = c.kind != 0 && HasBuiltAppearance(c);
    for (const std::u16string_view t :
         {std::u16string_view(c.dest), c.border.view(), std::u16string_view(c.action), c.aactions.view(),
          c.paction.view(), c.le.view(), c.it.view(), newlook ? std::u16string_view() : c.appear.view(),
          c.appearstate.view(), c.dirrest.view(), newlook ? std::u16string_view() : c.dirwokids.view(),
          c.dastring.view(), c.drstring.view(), c.ventry.view()})
      if (!t.empty()) refs(PlanBytes(std::u16string(t)));
    if (newlook) {
      refs(KeptEntriesExcept(PlanBytes(c.dirwokids), {"/AP"}));
      for (uint32_t k = 0; k < c.apps->Count(); ++k) {
        const TAppearanceEntry& e = (*c.apps)[k];
        if (e.built)
          refs(PlanBytes(e.resources));
        else if (e.obj > 0)
          each(e.obj);  // a stream of the file the new /AP still names
      }
    }
    if (c.popupsetted && !c.popupflex) each(c.popupobj);
    if (c.parentsetted && !c.parentflex) each(c.parentobj);
    for (uint32_t k = 0; c.ckids && k < c.ckids->Count(); ++k)
      if (!(*c.ckids)[k].byflex) each((*c.ckids)[k].obj);
  };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].deleted) continue;
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a)
      if (AnnotWriteOf(w, (*list)[a]) == TAnnotWrite::rewritten && !s.Shares(&(*list)[a])) texts((*list)[a]);
  }
  for (const TComment* c : s.detached) texts(*c);
  if (!s.writeform) return;
  for (const std::u16string* t : {&globaldr, &globalda})
    ForEachTextReference(PlanBytes(*t), [&](int32_t obj, int32_t) { each(obj); });
  for (const auto& kept : {&s.keptfields, &s.keptco})
    for (const auto& [obj, gen] : *kept) each(obj);
}

void TDocument::NumberAnnotsArrays(TPdfWriter& w) {
  TAnnotSaveState& s = w.annots;
  s.annotsarrays.assign(pages.Count(), {0, 0});
  // Numbers of records and of the form: a damaged file may name one of them as a page's /Annots.
  // Only numbers of the source can be taken over, so the bitmaps cover those.
  std::vector<bool> records(objs.size(), false), claimed(objs.size(), false);
  auto mark = [&](int32_t n) {
    if (n > 0 && static_cast<size_t>(n) < records.size()) records[static_cast<size_t>(n)] = true;
  };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) mark((*list)[a].comobj);
  }
  for (const TComment* c : s.detached) mark(c->comobj);
  if (s.writeform) mark(s.formobj);
  // The page's list is written over the array the file has under its own number: a copy of the
  // old array beside a new one would be an object nothing names, one more with every save. The
  // first page that names an array takes it; an object that is no plain array keeps its bytes.
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted) continue;
    int32_t obj = 0, gen = 0;
    for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count() && obj == 0; ++e) {
      if ((*page.resdirs)[e].Key() != "/Annots") continue;
      const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
      if (t.size() != 4 || t[3] != "R" || !ParseInteger(t[1], obj) || !ParseInteger(t[2], gen)) obj = -1;
    }
    if (obj <= 0 || static_cast<size_t>(obj) >= records.size() || records[static_cast<size_t>(obj)] ||
        claimed[static_cast<size_t>(obj)] || !RewritableNumber(w, obj))
      continue;
    const TObjEntry& e = objs[static_cast<size_t>(obj)];
    if (e.kind == 2 || e.gen != gen || e.offset <= 0 || e.offset >= flen) continue;
    const TObjectExtent x = FindObjectExtent(fi, e.offset, flen, {});
    if (!x.found || x.stream) continue;
    TPdfLexer lex(fi, x.bodystart, flen);
    if (lex.Next().kind != TPdfLexToken::kArrayOpen) continue;
    claimed[static_cast<size_t>(obj)] = true;
    s.annotsarrays[p] = {obj, gen};
  }
}

std::string TDocument::AnnotsArrayText(TPdfWriter& w, uint32_t p) {
  const TPageRec& page = pages[p];
  std::string list = "[ ";
  for (uint32_t a = 0; page.annots && a < page.annots->Count(); ++a) {
    const TComment& c = (*page.annots)[a];
    switch (AnnotWriteOf(w, c)) {
      case TAnnotWrite::omitted:
        break;
      case TAnnotWrite::carried:
        if (c.comsetted && c.comobj > 0) {
          list += std::to_string(c.comobj) + " " + std::to_string(c.comgen) + " R ";
        } else if (c.compossetted && c.compos > 0 && c.compos < flen) {
          // An annotation written inline in the array stays inline.
          const int32_t stop = DictionaryEnd(fi, c.compos, flen);
          if (stop > c.compos)
            list.append(reinterpret_cast<const char*>(fi) + c.compos, static_cast<size_t>(stop - c.compos)) += " ";
        }
        break;
      case TAnnotWrite::rewritten:
        // A field node stands in no /Annots array, unless the file put it there.
        if (c.kind == 0 && !c.annotsentry) break;
        list += std::to_string(c.comobj) + " " + std::to_string(c.comgen) + " R ";
        break;
    }
  }
  return list + "]";
}

void TDocument::ResolveAnnotationLinks(TPdfWriter& w) {
  // A link by flex names a record of the same page, the last one with that flex; one made on
  // another page is found as the field tree finds it. A link that finds nothing is dropped (0).
  auto numberOf = [&](const TComment* r, int32_t& obj, int32_t& gen) {
    if (r && r->comobj > 0 && AnnotWriteOf(w, *r) != TAnnotWrite::omitted) {
      obj = r->comobj;
      gen = r->comgen;
    } else {
      obj = gen = 0;
    }
  };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    if (!list) continue;
    std::unordered_map<int32_t, const TComment*> byflex;
    for (uint32_t a = 0; a < list->Count(); ++a)
      if ((*list)[a].flex != 0) byflex[(*list)[a].flex] = &(*list)[a];
    auto find = [&](int32_t flex, bool otherpages) -> const TComment* {
      auto it = byflex.find(flex);
      if (it != byflex.end()) return it->second;
      if (!otherpages) return nullptr;
      for (uint32_t q = 0; q < pages.Count(); ++q)
        for (uint32_t a = 0; pages[q].annots && a < pages[q].annots->Count(); ++a)
          if ((*pages[q].annots)[a].flex == flex) return &(*pages[q].annots)[a];
      return nullptr;
    };
    for (uint32_t a = 0; a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      if (c.flex == 0 && !c.parentflex && !c.popupflex && !(c.ckids && c.ckids->Count() > 0)) continue;
      if (c.parentsetted && c.parentflex) numberOf(find(c.linkflex, true), c.parentobj, c.parentgen);
      if (c.popupsetted && c.popupflex) numberOf(find(c.popflex, false), c.popupobj, c.popupgen);
      for (uint32_t k = 0; c.ckids && k < c.ckids->Count(); ++k) {
        TKidRef& kid = (*c.ckids)[k];
        if (kid.byflex) numberOf(find(kid.flex, true), kid.obj, kid.gen);
      }
    }
  }
}

}  // namespace vellumor
