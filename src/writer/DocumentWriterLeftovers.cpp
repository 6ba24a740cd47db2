// What the appearance streams a save drops leave behind: the fonts, resource dictionaries and
// stream lengths only they named. The copy keeps every object nothing replaces, so without this
// a push button rebuilt at each save would leave the form font its look of the save before named
// (one object more per save), and a replaced look its whole font (dictionary, descriptor,
// widths, program) once.
//
// Losing a referenced object is worse than keeping a stray one: such an object goes only when no
// object the output holds can name it. Every object of the file that is written, copied or
// rewritten from its own bytes, is read for references, and so are the texts the writers add to
// kept ones (the new resource entries) and the entries of the annotation records written anew.
#include "document/Document.h"
#include "writer/AnnotEntries.h"
#include "writer/ObjectExtent.h"

namespace vellumor {

void TDocument::DropWhatOnlyGoneLooksNamed(TPdfWriter& w, std::unordered_set<int32_t>& donotcopy,
                                           const std::unordered_set<int32_t>& candidates) {
  const int32_t count = std::min<int32_t>(aobs, static_cast<int32_t>(objs.size()));
  auto stored = [&](int32_t n) {
    if (n <= 0 || n >= count) return false;
    const TObjEntry& e = objs[static_cast<size_t>(n)];
    return e.inuse && e.kind != 2 && e.offset > 0 && e.offset < flen;
  };
  // References of an object's dictionary (not of its stream data).
  auto references = [&](int32_t n, const std::function<void(int32_t)>& each) {
    const TObjectExtent x = FindObjectExtent(fi, objs[static_cast<size_t>(n)].offset, flen, {});
    if (!x.found) return;
    ForEachReference(fi, x.bodystart, x.stream ? x.datastart : x.end, [&](int32_t r, int32_t) { each(r); });
  };
  auto gone = [&](int32_t n) { return candidates.count(n) && donotcopy.count(n); };

  // The objects the copy would keep that only dropped streams, annotations and /AP dictionaries
  // lead to.
  std::unordered_set<int32_t> left;
  std::vector<int32_t> work;
  auto follow = [&](int32_t r) {
    if (!stored(r) || candidates.count(r) || donotcopy.count(r) || left.count(r)) return;
    if (pagessetted && r == pagesobj) return;
    left.insert(r);
    work.push_back(r);
  };
  std::unordered_set<int32_t> seeds;
  for (uint32_t i = 0; i < dels.Count(); ++i) {
    const int32_t n = dels[i].obj;
    if (stored(n) && gone(n) && seeds.insert(n).second) references(n, follow);
  }
  while (!work.empty()) {
    const int32_t n = work.back();
    work.pop_back();
    references(n, follow);
  }
  if (left.empty()) return;

  // Which of them something written names; what a named one names stays with it.
  std::unordered_set<int32_t> named;
  auto name = [&](int32_t r) {
    if (left.count(r) && named.insert(r).second) work.push_back(r);
  };
  auto nameText = [&](std::string_view text) {
    ForEachTextReference(text, [&](int32_t r, int32_t) { name(r); });
  };
  // Annotation records written anew: their entries, not the bytes they were read from, are what
  // the output names.
  std::unordered_set<int32_t> records;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; !pages[p].deleted && list && a < list->Count(); ++a)
      if ((*list)[a].comobj > 0 && AnnotWriteOf(w, (*list)[a]) == TAnnotWrite::rewritten)
        records.insert((*list)[a].comobj);
  }
  for (const TComment* c : w.annots.detached)
    if (c->comobj > 0) records.insert(c->comobj);
  std::unordered_set<int32_t> todel;
  for (uint32_t i = 0; i < todellist.Count(); ++i) todel.insert(todellist[i].obj);
  for (size_t s = objs.NextStored(1); s < objs.size(); s = objs.NextStored(s + 1)) {
    const auto n = static_cast<int32_t>(s);
    if (!stored(n) || left.count(n) || gone(n) || records.count(n) || todel.count(n)) continue;
    if (!parsed.empty() && (s >= parsed.size() || !parsed[s])) continue;
    references(n, name);
  }
  ForEachAnnotationReference(w, name);
  for (uint32_t p = 0; p < pages.Count(); ++p)
    for (uint32_t e = 0; !pages[p].deleted && pages[p].resdirs && e < pages[p].resdirs->Count(); ++e) {
      std::string entry;
      for (const std::string& t : (*pages[p].resdirs)[e].Tokens()) entry += t + " ";
      nameText(entry);
    }
  for (const std::string& t : w.restexts) nameText(t);
  while (!work.empty()) {
    const int32_t n = work.back();
    work.pop_back();
    references(n, name);
  }
  for (int32_t n : left)
    if (!named.count(n)) donotcopy.insert(n);
}

}  // namespace vellumor
