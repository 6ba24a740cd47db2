// Removing unused resources and objects. The object walk keeps an explicit stack and a bitmap of
// visited numbers: a /Next chain of outline items can be longer than any call stack, and every
// object is looked at once. The resource-name scan takes every name a content uses, whatever
// the operator, so a marked-content property or a name a form draws with the page's own
// dictionary is never dropped; a resource dictionary whose users cannot all be read is kept whole.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/Filters.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "interpret/ContentScan.h"
#include "writer/ObjectExtent.h"
#include "writer/FontProgramPlan.h"
#include "writer/UnusedObjects.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kStatusIntervalNs = 20'000'000;  // status and Escape at most every 20 ms

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Lets the status and the Escape check run at most every 20 ms.
class TPacer {
 public:
  bool Due() {
    const int64_t now = NowNs();
    if (now - last_ < kStatusIntervalNs) return false;
    last_ = now;
    return true;
  }

 private:
  int64_t last_ = 0;
};

std::optional<int32_t> IntegerToken(std::string_view s) {
  int32_t v = 0;
  if (!TPdfFile::ParseInteger(s, v)) return std::nullopt;
  return v;
}

// One entry of a dictionary read from the file: its key and the range of its value.
struct TEntryView {
  std::string_view key;
  TPdfLexToken first;  // the value's first token
  int32_t ref = 0;     // the object the value names ("n g R"), or 0
};

// The entries of the dictionary whose "<<" is the first token at pos; empty when none is there.
std::vector<TEntryView> DictEntries(const uint8_t* data, int32_t pos, int32_t limit) {
  std::vector<TEntryView> out;
  if (pos < 0 || pos >= limit) return out;
  TPdfLexer lex(data, pos, limit);
  if (lex.Next().kind != TPdfLexToken::kDictOpen) return out;
  for (;;) {
    const TPdfLexToken k = lex.Next();
    if (k.kind == TPdfLexToken::kEnd || k.kind == TPdfLexToken::kDictClose) break;
    if (k.kind != TPdfLexToken::kName) continue;
    TEntryView e;
    e.key = lex.Text(k);
    e.first = lex.Next();
    if (e.first.kind == TPdfLexToken::kEnd) break;
    if (e.first.kind == TPdfLexToken::kDictClose) break;
    if (e.first.kind == TPdfLexToken::kDictOpen || e.first.kind == TPdfLexToken::kArrayOpen) {
      int depth = 1;
      while (depth > 0) {
        const TPdfLexToken t = lex.Next();
        if (t.kind == TPdfLexToken::kEnd) return out;
        if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++depth;
        if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --depth;
      }
    } else if (e.first.kind == TPdfLexToken::kNumber) {
      const int32_t back = lex.Position();
      const TPdfLexToken g = lex.Next();
      const TPdfLexToken r = lex.Next();
      if (g.kind == TPdfLexToken::kNumber && r.kind == TPdfLexToken::kKeyword && lex.Text(r) == "R")
        e.ref = IntegerToken(lex.Text(e.first)).value_or(0);
      else
        lex.Seek(back);
    }
    out.push_back(e);
  }
  return out;
}

}  // namespace

namespace {

void CollectNamesWith(TPdfFile& scratch, const uint8_t* s, int32_t len, std::unordered_set<std::string>& names) {
  // Looked up before inserting: a name used again (most are) then costs no node.
  std::string key;
  ForEachContentName(scratch, s, len, [&](std::string_view name) {
    key.assign(name);
    if (!names.count(key)) names.insert(key);
  });
}

}  // namespace

void CollectUsedResourceNames(const uint8_t* s, int32_t len, std::unordered_set<std::string>& names) {
  TPdfFile scratch;
  CollectNamesWith(scratch, s, len, names);
}

namespace {

// Reading the source's objects for the name scan: where a body starts, streams decoded.
class TSourceObjects {
 public:
  explicit TSourceObjects(TPdfFile& f) : f_(f) {}

  // The position of the first token of object n's body, or -1.
  int32_t BodyStart(int32_t n) const {
    if (n <= 0 || n >= f_.aobs) return -1;
    const TObjEntry& e = f_.objs[static_cast<size_t>(n)];
    if (!e.inuse || e.offset <= 0 || e.offset >= f_.flen) return -1;
    TPdfLexer lex(f_.fi, e.offset, f_.flen);
    lex.Next();
    lex.Next();
    const TPdfLexToken obj = lex.Next();
    if (obj.kind != TPdfLexToken::kKeyword || lex.Text(obj) != "obj") return -1;
    return FirstToken(lex.Position());
  }

  // The position of a dictionary value: direct, or the body of the object it names.
  int32_t ValueDict(const TEntryView& e) const {
    if (e.ref > 0) return BodyStart(e.ref);
    return e.first.kind == TPdfLexToken::kDictOpen ? e.first.start : -1;
  }

  int32_t FirstToken(int32_t pos) const {
    if (pos < 0 || pos >= f_.flen) return -1;
    TPdfLexer lex(f_.fi, pos, f_.flen);
    const TPdfLexToken t = lex.Next();
    return t.kind == TPdfLexToken::kEnd ? -1 : t.start;
  }

  // The decoded data of stream object n; false when it is no stream or a filter cannot be undone.
  bool Decoded(int32_t n, std::vector<uint8_t>& out) const {
    out.clear();
    if (n <= 0 || n >= f_.aobs) return false;
    const TObjEntry& e = f_.objs[static_cast<size_t>(n)];
    if (!e.inuse || e.offset <= 0 || e.offset >= f_.flen) return false;
    const TObjectExtent x = FindObjectExtent(f_.fi, e.offset, f_.flen, {});
    if (!x.found || !x.stream || x.datalength < 0 || x.datastart + int64_t{x.datalength} > f_.flen) return false;
    std::vector<std::string> filters;
    for (const TEntryView& d : DictEntries(f_.fi, FirstToken(x.bodystart), x.datastart)) {
      TPdfLexer lex(f_.fi, d.first.start, x.datastart);
      if (d.key == "/DecodeParms" || d.key == "/DP") {
        if (!(d.first.kind == TPdfLexToken::kKeyword && lex.Text(d.first) == "null")) return false;
      } else if (d.key == "/Filter" || d.key == "/F") {
        if (d.first.kind == TPdfLexToken::kName) {
          filters.emplace_back(lex.Text(d.first));
        } else if (d.first.kind == TPdfLexToken::kArrayOpen) {
          lex.Next();
          for (TPdfLexToken t = lex.Next(); t.kind == TPdfLexToken::kName; t = lex.Next()) filters.emplace_back(lex.Text(t));
        } else {
          return false;  // an indirect filter list is not followed
        }
      }
    }
    out.assign(f_.fi + x.datastart, f_.fi + x.datastart + x.datalength);
    for (const std::string& name : filters) {
      const TFilterKind kind = FilterKindOf(name, kByteFilters);
      if (kind == TFilterKind::Flate) {
        FlateDecode(out);
      } else if (!DecodeByteFilter(out, kind)) {
        return false;
      }
    }
    return true;
  }

  // Whether stream n draws with the resources at respos: it has none of its own, or those are
  // the same dictionary.
  bool DrawsWith(int32_t n, int32_t respos) const {
    const int32_t own = OwnResources(n);
    if (own == kNotRead) return false;
    if (own == kNoResources) return true;
    return respos >= 0 && own == respos;
  }

  bool IsStream(int32_t n) const {
    const auto [at, added] = isstream_.try_emplace(n, false);
    if (!added) return at->second;
    const TObjectExtent x = ExtentOf(n);
    at->second = x.found && x.stream;
    return at->second;
  }

  // What a page's resource entry naming object n draws with: a form or tiling pattern is drawn
  // content; a Type3 font's /Resources (the last given) and /CharProcs.
  struct TResourceObject {
    bool drawn = false, type3 = false, hasresources = false;
    int32_t resources = -1, procs = -1;
  };
  const TResourceObject& ResourceObject(int32_t n) const {
    const auto [at, added] = resourceobjects_.try_emplace(n);
    if (!added) return at->second;
    TResourceObject& o = at->second;
    for (const TEntryView& k : Entries(BodyStart(n))) {
      if ((k.key == "/Subtype" && Text(k.first) == "/Form") || (k.key == "/PatternType" && Text(k.first) == "1"))
        o.drawn = true;
      if (k.key == "/Subtype" && Text(k.first) == "/Type3") o.type3 = true;
      if (k.key == "/Resources") {
        o.hasresources = true;
        o.resources = ValueDict(k);
      }
      if (k.key == "/CharProcs") o.procs = ValueDict(k);
    }
    return o;
  }

  std::vector<TEntryView> Entries(int32_t pos) const { return DictEntries(f_.fi, pos, f_.flen); }
  std::string_view Text(const TPdfLexToken& t) const {
    return {reinterpret_cast<const char*>(f_.fi) + t.start, static_cast<size_t>(t.stop - t.start)};
  }

 private:
  static constexpr int32_t kNoResources = -2, kNotRead = -3;

  // Where object n lies in the file; not found when n is no object in use there.
  TObjectExtent ExtentOf(int32_t n) const {
    if (n <= 0 || n >= f_.aobs) return {};
    const TObjEntry& e = f_.objs[static_cast<size_t>(n)];
    if (!e.inuse || e.offset <= 0 || e.offset >= f_.flen) return {};
    return FindObjectExtent(f_.fi, e.offset, f_.flen, {});
  }

  // Where stream n's own /Resources value starts (its first such entry), kNoResources without
  // one, kNotRead when n cannot be read. Pages that share a form ask once each: remembered.
  int32_t OwnResources(int32_t n) const {
    const auto [at, added] = ownresources_.try_emplace(n, kNotRead);
    if (!added) return at->second;
    const TObjectExtent x = ExtentOf(n);
    if (!x.found) return kNotRead;
    const int32_t end = x.stream ? x.datastart : x.end;
    at->second = kNoResources;
    for (const TEntryView& d : DictEntries(f_.fi, FirstToken(x.bodystart), end))
      if (d.key == "/Resources") {
        at->second = ValueDict(d);
        break;
      }
    return at->second;
  }

  TPdfFile& f_;
  mutable std::unordered_map<int32_t, int32_t> ownresources_;
  mutable std::unordered_map<int32_t, bool> isstream_;
  mutable std::unordered_map<int32_t, TResourceObject> resourceobjects_;
};

}  // namespace

namespace {

// One past the end of the value (dictionary, array or single token) that starts at pos.
int32_t ValueEnd(const TDocument& d, int32_t pos) {
  TPdfLexer lex(d.fi, pos, d.flen);
  const TPdfLexToken open = lex.Next();
  if (open.kind == TPdfLexToken::kDictOpen) return std::max(DictionaryEnd(d.fi, open.start, d.flen), open.stop);
  if (open.kind != TPdfLexToken::kArrayOpen) return open.stop;
  for (int depth = 1; depth > 0;) {
    const TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kEnd) return d.flen;
    if (t.kind == TPdfLexToken::kArrayOpen) ++depth;
    if (t.kind == TPdfLexToken::kArrayClose) --depth;
  }
  return lex.Position();
}

void Status(const TCleanupHooks& hooks, const std::u16string& text) {
  if (hooks.status) hooks.status(text);
}

bool Stopped(TDocument& d, const TCleanupHooks& hooks) { return hooks.stopped ? hooks.stopped() : d.AbortRequested(); }

}  // namespace

bool CollectPagesResourceNames(TDocument& d, std::unordered_set<std::string>& names, const TCleanupHooks& hooks) {
  const TSourceObjects src(d);
  const uint8_t* fi = d.fi;
  std::unordered_set<int32_t> scanned;  // streams whose names are in already
  std::unordered_set<int32_t> dictsdone;
  std::unordered_map<int32_t, std::vector<int32_t>> appearances;  // annotation: its /AP values
  std::vector<uint8_t> data;
  TPdfFile scratch;
  // Pages whose /Contents name the same streams share one decoded buffer: scanned once.
  std::set<std::pair<const uint8_t*, int32_t>> contentsdone;
  TPacer pacer;
  const std::u16string pagetext = [] {
    std::u16string t = TDocument::MessageText(29);
    std::erase(t, u'&');
    return t;
  }();

  // Scans stream n when it draws with the resources at respos; false when it cannot be read.
  auto scanstream = [&](int32_t n, int32_t respos) {
    if (n <= 0 || scanned.count(n)) return true;
    if (!src.DrawsWith(n, respos)) return true;
    scanned.insert(n);
    if (!src.Decoded(n, data)) return false;
    CollectNamesWith(scratch, data.data(), static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)), names);
    return true;
  };
  // Every stream among a dictionary's values (Type3 glyph procedures, an appearance's states);
  // a state dictionary one level down holds streams in turn.
  std::function<bool(int32_t, int32_t, int)> scanvalues = [&](int32_t dictpos, int32_t respos, int depth) {
    bool ok = true;
    for (const TEntryView& e : src.Entries(dictpos)) {
      if (e.ref > 0 && src.IsStream(e.ref))
        ok = scanstream(e.ref, respos) && ok;
      else if (depth == 0 && src.ValueDict(e) >= 0)
        ok = scanvalues(src.ValueDict(e), respos, 1) && ok;
    }
    return ok;
  };

  // A /DA entry as read ("/DA(/F3 11 Tf 0 g)"): the operators inside its string.
  auto scantext = [&](const std::u16string& entry) {
    const size_t open = entry.find(u'('), close = entry.rfind(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close <= open + 1) return;
    const std::u16string_view text(entry.data() + open + 1, close - open - 1);
    std::vector<uint8_t> bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(), [](char16_t c) { return static_cast<uint8_t>(c & 0xFF); });
    CollectNamesWith(scratch, bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)), names);
  };
  scantext(d.globalda);

  for (uint32_t p = 0; p < d.pages.Count(); ++p) {
    if (pacer.Due()) {
      Status(hooks, pagetext + TDocument::NumberText(p + 1));
      if (Stopped(d, hooks)) return false;
    }
    const TPageRec& page = d.pages[p];
    if (page.deleted) continue;
    bool complete = page.contentdecoded;
    if (page.contentdecoded) {
      const int32_t len = std::min<int32_t>(page.contentlen, static_cast<int32_t>(std::min<size_t>(page.content.size(), INT32_MAX)));
      if (contentsdone.emplace(page.content.data(), len).second) CollectNamesWith(scratch, page.content.data(), len, names);
    }
    const int32_t respos = page.hasresources ? src.FirstToken(page.respos) : -1;

    if (respos >= 0 && !dictsdone.count(respos)) {
      for (const TEntryView& cat : src.Entries(respos)) {
        const bool xobjects = cat.key == "/XObject", patterns = cat.key == "/Pattern", fonts = cat.key == "/Font";
        if (!xobjects && !patterns && !fonts) continue;
        for (const TEntryView& r : src.Entries(src.ValueDict(cat))) {
          if (r.ref <= 0) continue;
          const TSourceObjects::TResourceObject& o = src.ResourceObject(r.ref);
          if (!fonts) {
            // Images and shading patterns are no content: their data is no stream of operators.
            if (o.drawn) complete = scanstream(r.ref, respos) && complete;
            continue;
          }
          // A Type3 font without resources of its own draws its glyphs with the page's.
          const bool ownres = o.hasresources && o.resources != respos;
          if (o.type3 && !ownres && o.procs >= 0) complete = scanvalues(o.procs, respos, 1) && complete;
        }
      }
    }
    // Appearance streams without resources of their own.
    if (respos >= 0) {
      for (const TEntryView& e : src.Entries(src.BodyStart(page.obj))) {
        if (e.key != "/Annots") continue;
        std::vector<int32_t> annots;
        if (e.ref > 0) {
          const int32_t body = src.BodyStart(e.ref);
          if (body >= 0) ForEachReference(fi, body, ValueEnd(d, body), [&](int32_t n, int32_t) { annots.push_back(n); });
        } else if (e.first.kind == TPdfLexToken::kArrayOpen) {
          ForEachReference(fi, e.first.start, ValueEnd(d, e.first.start), [&](int32_t n, int32_t) { annots.push_back(n); });
        }
        for (int32_t a : annots) {
          // Pages copied from one file share their annotation objects: each is read once.
          const auto [known, added] = appearances.try_emplace(a);
          if (added)
            for (const TEntryView& k : src.Entries(src.BodyStart(a)))
              if (k.key == "/AP") known->second.push_back(src.ValueDict(k));
          for (const int32_t ap : known->second) complete = scanvalues(ap, respos, 0) && complete;
        }
      }
    }
    // A field draws its value with the font its /DA names, from the form's /DR, which may be the
    // very dictionary the page's fonts stand in.
    for (uint32_t a = 0; page.annots && a < page.annots->Count(); ++a) scantext((*page.annots)[a].dastring);
    if (respos >= 0) dictsdone.insert(respos);

    // What cannot be read keeps every name its page's resources hold.
    if (!complete && respos >= 0)
      for (const TEntryView& cat : src.Entries(respos))
        for (const TEntryView& r : src.Entries(src.ValueDict(cat))) names.emplace(r.key);
  }
  Status(hooks, {});
  return true;
}

namespace {

// The walk's state: a bitmap of the numbers reached and the stack of those still to read.
class TObjectWalk {
 public:
  TObjectWalk(TDocument& d, std::vector<bool>& reached) : d_(d), reached_(reached) {
    reached_.assign(static_cast<size_t>(std::max(d.aobs, 0)), false);
    // The pages by object number, the first of equal numbers first: four bytes a page, where a
    // hash map's node and bucket take 24.
    for (uint32_t p = 0; p < d.pages.Count(); ++p)
      if (d.pages[p].obj > 0) pages_.push_back(p);
    std::sort(pages_.begin(), pages_.end(), [&d](uint32_t a, uint32_t b) {
      return d.pages[a].obj != d.pages[b].obj ? d.pages[a].obj < d.pages[b].obj : a < b;
    });
  }

  // Marks one object and queues it; a number the file does not hold counts as used and is not
  // followed (the table has one generation per number).
  void ParseObject(int32_t obj, int32_t gen) {
    (void)gen;
    if (obj <= 0) return;
    const auto n = static_cast<size_t>(obj);
    if (n >= reached_.size() || reached_[n]) return;
    reached_[n] = true;
    stack_.push_back(obj);
  }

  void ParseRange(int32_t from, int32_t to) {
    if (from >= 0 && to > from) ForEachReference(d_.fi, from, to, [&](int32_t o, int32_t g) { ParseObject(o, g); });
  }

  // Reads every queued object for its references; stream data is never read. False when stopped.
  // The objects of a round are read on a few threads: which numbers are reached does not depend
  // on the order they are read in. Pages and the marking stay on this thread.
  bool Drain(const TCleanupHooks& hooks) {
    bool stopped = false;
    auto going = [&] {
      if (!stopped && pacer_.Due()) {
        Status(hooks, TDocument::MessageText(65) + TDocument::NumberText(static_cast<int64_t>(visited_)));
        stopped = Stopped(d_, hooks);
      }
      return !stopped;
    };
    std::vector<int32_t> offsets;
    std::vector<std::vector<int32_t>> found;
    while (!stack_.empty()) {
      const size_t take = std::min(stack_.size(), kRoundObjects);
      offsets.clear();
      for (size_t k = stack_.size() - take; k < stack_.size(); ++k) offsets.push_back(stack_[k]);
      stack_.resize(stack_.size() - take);
      // The numbers become offsets of the objects to read; pages are followed here.
      size_t kept = 0;
      for (const int32_t n : offsets) {
        if (!going()) return false;
        ++visited_;
        if (n >= d_.aobs) continue;
        if (const TPageRec* page = PageOf(n)) {
          ParsePage(*page);
          continue;
        }
        const TObjEntry& e = d_.objs[static_cast<size_t>(n)];
        if (e.inuse && e.offset > 0 && e.offset < d_.flen) offsets[kept++] = e.offset;
      }
      offsets.resize(kept);
      const size_t chunks = (offsets.size() + kChunkObjects - 1) / kChunkObjects;
      if (found.size() < chunks) found.resize(chunks);
      const uint8_t* fi = d_.fi;
      const int32_t flen = d_.flen;
      DecodeAhead(
          chunks,
          [&](size_t c) {
            std::vector<int32_t>& refs = found[c];
            refs.clear();
            const size_t end = std::min(offsets.size(), (c + 1) * kChunkObjects);
            for (size_t k = c * kChunkObjects; k < end; ++k) {
              const TObjectExtent x = FindObjectExtent(fi, offsets[k], flen, {});
              const int32_t to = x.stream ? x.datastart : x.end;
              if (x.found && x.bodystart >= 0 && to > x.bodystart)
                ForEachReference(fi, x.bodystart, to, [&refs](int32_t o, int32_t) { refs.push_back(o); });
            }
          },
          [&](size_t c) {
            if (!going()) return;
            for (const int32_t o : found[c]) ParseObject(o, 0);
          });
      if (stopped) return false;
    }
    return true;
  }

  // The page whose object is n, or null.
  const TPageRec* PageOf(int32_t n) const {
    const auto at = std::lower_bound(pages_.begin(), pages_.end(), n,
                                     [this](uint32_t p, int32_t obj) { return d_.pages[p].obj < obj; });
    return at != pages_.end() && d_.pages[*at].obj == n ? &d_.pages[*at] : nullptr;
  }

  // A page is written anew from its entries and its annotation records, not from its object:
  // what the save writes of it is followed, not the /Annots array and contents it replaces.
  // A deleted page is not written at all.
  void ParsePage(const TPageRec& page) {
    if (page.deleted) return;
    for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
      const TPackedEntry& entry = (*page.resdirs)[e];
      const std::string_view key = entry.Key();
      if (key == "/Parent" || key == "/Annots" || key == "/Kids" || (key == "/Contents" && page.changed)) continue;
      // Every "n g R" among the entry's tokens, read in place: pages are many.
      std::string_view t0, t1;
      entry.ForEachToken([&](std::string_view t2) {
        int32_t r = 0, g = 0;
        if (t2 == "R" && TPdfFile::ParseInteger(t0, r) && TPdfFile::ParseInteger(t1, g)) ParseObject(r, g);
        t0 = t1;
        t1 = t2;
      });
    }
    for (uint32_t a = 0; page.annots && a < page.annots->Count(); ++a) {
      const TComment& c = (*page.annots)[a];
      if (c.comsetted && c.comobj > 0)
        ParseObject(c.comobj, c.comgen);
      else if (c.compossetted && c.compos > 0 && c.compos < d_.flen)
        ParseRange(c.compos, DictionaryEnd(d_.fi, c.compos, d_.flen));
    }
  }

 private:
  TDocument& d_;
  std::vector<bool>& reached_;
  std::vector<int32_t> stack_;
  std::vector<uint32_t> pages_;  // page indices sorted by object number
  // A round's objects, and how many of them one thread reads at a time: a round's references
  // wait in memory until it is marked.
  static constexpr size_t kRoundObjects = 4096, kChunkObjects = 128;
  TPacer pacer_;
  size_t visited_ = 0;
};

}  // namespace

bool MarkReachedObjects(TDocument& d, std::vector<bool>& reached, const TCleanupHooks& hooks) {
  TObjectWalk walk(d, reached);
  // The trailer, and the catalog and Info the document opened with (a repaired file's trailer
  // may name neither).
  if (d.trailerpos > 0 && d.trailerpos < d.flen) {
    TPdfLexer lex(d.fi, d.trailerpos, d.flen);
    TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "trailer") t = lex.Next();
    if (t.kind == TPdfLexToken::kDictOpen) walk.ParseRange(t.start, DictionaryEnd(d.fi, t.start, d.flen));
  }
  if (d.rootsetted) walk.ParseObject(d.rootobj, d.rootgen);
  if (d.infosetted) walk.ParseObject(d.infoobj, d.infogen);
  const bool drained = walk.Drain(hooks);
  Status(hooks, {});
  if (!drained) return false;
  for (uint32_t p = 0; p < d.pages.Count(); ++p) {
    const TPageRec& page = d.pages[p];
    if (page.deleted || page.obj <= 0 || page.obj >= d.aobs || !d.objs[static_cast<size_t>(page.obj)].inuse) continue;
    if (!reached[static_cast<size_t>(page.obj)]) {
      d.DocumentError(TDocument::MessageText(29) + TDocument::NumberText(p + 1) +
                      u": not reached from the file's trailer. Nothing was saved.");
      return false;
    }
  }
  return true;
}

bool MarkObjectsToKeep(TDocument& d, const TCleanupHooks& hooks) {
  std::vector<bool> reached;
  if (!MarkReachedObjects(d, reached, hooks)) return false;
  // An empty bitmap would read as "no filter": a file without objects keeps one bit for none.
  if (reached.empty()) reached.push_back(false);
  d.parsed = std::move(reached);
  return true;
}

int32_t DropUnreachedRows(TRewritePass& pass, bool lengthsdirect, int32_t sourcecount) {
  const auto count = static_cast<size_t>(std::max(pass.encaobs(), 0));
  std::vector<bool> reached(count, false);
  std::vector<size_t> todo;
  auto reach = [&](int64_t n) {
    if (n > 0 && static_cast<size_t>(n) < count && !reached[static_cast<size_t>(n)]) {
      reached[static_cast<size_t>(n)] = true;
      todo.push_back(static_cast<size_t>(n));
    }
  };
  if (pass.encrootset) reach(pass.encrootnum);
  if (pass.encinfoset) reach(pass.encinfonum);
  while (!todo.empty()) {
    const TEncObj& row = pass.encobjs[todo.back()];
    todo.pop_back();
    if (!row.inuse || row.data.empty()) continue;
    const auto* data = reinterpret_cast<const uint8_t*>(row.data.data());
    const auto end = static_cast<int32_t>(std::min<size_t>(row.data.size(), INT32_MAX));
    TPdfLexer lex(data, 0, end);
    for (int i = 0; i < 3; ++i) lex.Next();  // "n g obj"
    int depth = 0;
    TPdfLexToken t1{}, t2{}, t3{};  // the three tokens before the current one
    for (TPdfLexToken t = lex.Next(); t.kind != TPdfLexToken::kEnd; t = lex.Next()) {
      if (t.kind == TPdfLexToken::kKeyword && (lex.Text(t) == "stream" || lex.Text(t) == "endobj")) break;
      if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++depth;
      if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --depth;
      int32_t target = 0;
      if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "R" && t1.kind == TPdfLexToken::kNumber &&
          t2.kind == TPdfLexToken::kNumber && TPdfFile::ParseInteger(lex.Text(t2), target)) {
        const bool lengthvalue = lengthsdirect && depth == 1 && row.streamstart >= 0 &&
                                 t3.kind == TPdfLexToken::kName && lex.Text(t3) == "/Length";
        if (!lengthvalue) reach(target);
      }
      t3 = t2;
      t2 = t1;
      t1 = t;
    }
  }
  int32_t dropped = 0;
  pass.encobjs.ForEachStored([&](size_t n, TEncObj& row) {
    if (n > 0 && n < count && row.inuse && !row.data.empty() && !reached[n]) {
      row.inuse = false;
      if (n < static_cast<size_t>(std::max(sourcecount, 0))) ++dropped;
    }
  });
  return dropped;
}

namespace {

// Writes the document to target protected with the options given: the plain file into the
// private temporary folder, then encrypted into the target. 1 when written; the document then
// carries the target's name, saved.
int32_t SaveProtected(TDocument& d, const fs::path& target, const TRewriteWriteOptions& options) {
  fs::path temp;
  try {
    temp = UniqueTempFileName("decrpt", ".pdf");
  } catch (const std::exception&) {
    d.DocumentError(TDocument::MessageText(5) + target.u16string());
    return 0;
  }
  const int32_t copy = d.notrealsave;
  d.notrealsave = 1;
  int32_t result = d.SavePDFNEW(temp);
  d.notrealsave = copy;
  if (result == 1) {
    TRewritePass pass;
    pass.callbacks.error = [&d](const std::u16string& m) { d.DocumentError(m); };
    result = 0;
    if (pass.DecryptPDFFile(temp) == 1) {
      d.removedobjects += DropUnreachedRows(pass, true, d.aobs);
      try {
        result = pass.WritePDFFile(target, options) == 1 ? 1 : 0;
      } catch (const std::exception&) {
        result = 0;
      }
    }
    if (result != 1) d.DocumentError(TDocument::MessageText(5) + target.u16string());
  }
  std::error_code ec;
  fs::remove(temp, ec);
  if (result == 1) {
    d.afilename = target;
    d.SetStateToNotModified();
  }
  return result;
}

// The objects a save writes anew in place of the document's own, so that the walk does not
// follow them: each live page's /Annots array and the streams of a changed page's content.
std::vector<int32_t> ObjectsTheSaveReplaces(TDocument& d) {
  std::vector<int32_t> replaced;
  for (uint32_t p = 0; p < d.pages.Count(); ++p) {
    const TPageRec& page = d.pages[p];
    if (page.deleted) continue;
    for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e) {
      if ((*page.resdirs)[e].Key() != "/Annots") continue;
      const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
      int32_t n = 0;
      if (t.size() == 4 && t[3] == "R" && TPdfFile::ParseInteger(t[1], n)) replaced.push_back(n);
    }
    if (page.changed && page.contentrefs)
      for (uint32_t c = 0; c < page.contentrefs->Count(); ++c)
        if ((*page.contentrefs)[c].valid) replaced.push_back((*page.contentrefs)[c].obj);
  }
  return replaced;
}

// Of the objects the save leaves out (in use, not kept), those it writes anew, which removes
// nothing from the document: what ObjectsTheSaveReplaces gives, and what an earlier save that
// made this copy replaced (before: numbers it kept).
int32_t ReplacedUnreached(TDocument& d, const std::vector<int32_t>& before) {
  const std::vector<bool>& kept = d.parsed;
  const auto count = static_cast<size_t>(std::max(d.aobs, 0));
  std::vector<bool> counted(count, false);
  auto left = [&](size_t k) { return k > 0 && k < count && d.objs[k].inuse && !(k < kept.size() && kept[k]); };
  int32_t replaced = 0;
  auto take = [&](int32_t n) {
    const auto k = static_cast<size_t>(std::max(n, 0));
    if (!left(k) || counted[k]) return;
    counted[k] = true;
    ++replaced;
  };
  for (int32_t n : ObjectsTheSaveReplaces(d)) take(n);
  for (int32_t n : before) take(n);
  return replaced;
}

// The walk and the save; keep: the protection the document had before a copy of it was read
// back (the copy itself is plain).
int32_t RemoveUnreached(TDocument& d, const fs::path& target, const TCleanupHooks& hooks,
                        const std::optional<TRewriteWriteOptions>& keep, const std::vector<int32_t>& replacedbefore) {
  if (d.pages.Count() == 0 || !d.fi) return 0;
  if (!MarkObjectsToKeep(d, hooks)) return 0;
  const int32_t replaced = ReplacedUnreached(d, replacedbefore);
  // A protected document is written protected here too, so that the objects the protection
  // leaves without a reference go as well.
  std::optional<TRewriteWriteOptions> protect = keep;
  if (!protect && !hooks.save && d.EncryptOnSave()) protect = d.EncryptedSaveOptions();
  const int32_t keptcopy = d.notrealsave;
  d.notrealsave = 0;
  const int32_t saved = protect ? SaveProtected(d, target, *protect)
                                : hooks.save ? hooks.save(target) : d.SaveDocumentTo(target, true);
  d.notrealsave = keptcopy;
  d.parsed = {};
  if (saved != 1) return 0;
  const int32_t removed = std::max(0, d.removedobjects - replaced);
  // A protected result asks for its password again, as the opening did.
  d.headlesspasswordsused = 0;
  if (!d.openthePDFnow(target) || d.pages.Count() == 0) {
    d.DocumentError(TDocument::MessageText(5) + target.u16string());
    return 0;
  }
  d.removedobjects = removed;
  return 1;
}

}  // namespace

int32_t RemoveUnusedObjectsTo(TDocument& d, const fs::path& target, const TCleanupHooks& hooks) {
  return RemoveUnreached(d, target, hooks, std::nullopt, {});
}

namespace {

// The names save into a temporary copy, read back, then the walk; without font programs
// for the font removal, which the same copy serves.
int32_t ReduceThroughCopy(TDocument& d, const fs::path& target, const TCleanupHooks& hooks, bool withoutfonts) {
  if (d.pages.Count() == 0 || !d.fi) return 0;
  std::unordered_set<std::string> names;
  if (!CollectPagesResourceNames(d, names, hooks)) return 0;
  // No name is empty: the list then still filters when no page uses any name.
  names.emplace();
  fs::path temp;
  try {
    temp = UniqueTempFileName("temppdf", ".pdf");
  } catch (const std::exception&) {
    d.DocumentError(TDocument::MessageText(5) + u"temppdf.pdf");
    return 0;
  }
  struct TTempGone {
    fs::path file;
    ~TTempGone() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } gone{temp};
  const fs::path name = d.afilename;
  // The copy is plain: a protected document keeps its protection in the file written.
  std::optional<TRewriteWriteOptions> keep;
  if (d.EncryptOnSave()) keep = d.EncryptedSaveOptions();
  // The copy keeps the numbers of the objects it copies: what its save replaces stays behind in
  // it, named by nothing, and is no removal either.
  const std::vector<int32_t> replacedbefore = ObjectsTheSaveReplaces(d);
  const int32_t keptcopy = d.notrealsave;
  d.notrealsave = 1;
  d.refnames = std::move(names);
  int32_t saved = 0;
  {
    std::optional<TFontProgramsLeftOut> leftout;
    if (withoutfonts) leftout.emplace(d);
    // Set right before the save, which resets it whatever happens.
    d.scratchsave = true;
    saved = d.SavePDFNEW(temp);
  }
  d.notrealsave = keptcopy;
  d.refnames.clear();
  if (saved != 1) return 0;
  d.reopeningcopy = true;
  const bool opened = d.openthePDFnow(temp) && d.pages.Count() > 0;
  d.reopeningcopy = false;
  if (!opened) {
    d.DocumentError(TDocument::MessageText(5) + temp.u16string());
    return 0;
  }
  // The copy stands for the document from here on, under its own name and unsaved.
  d.afilename = name;
  d.SetStateToModified();
  return RemoveUnreached(d, target, hooks, keep, replacedbefore);
}

}  // namespace

int32_t ReduceFileSizeTo(TDocument& d, const fs::path& target, const TCleanupHooks& hooks) {
  return ReduceThroughCopy(d, target, hooks, false);
}

int32_t RemoveEmbeddedFontsTo(TDocument& d, const fs::path& target, const TCleanupHooks& hooks) {
  return ReduceThroughCopy(d, target, hooks, true);
}

std::string PageResourceIdentity(TDocument& d, uint32_t p) {
  if (p >= d.pages.Count()) return {};
  const TPageRec& page = d.pages[p];
  std::string id;
  auto box = [&](const TPageBox& b) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "[%g %g %g %g]", static_cast<double>(b.x1), static_cast<double>(b.y1),
                  static_cast<double>(b.x2), static_cast<double>(b.y2));
    id += buf;
  };
  box(page.mediabox);
  box(page.cropbox);
  id += " " + std::to_string(page.rotate) + "\n";
  if (!page.hasresources) return id;
  const TSourceObjects src(d);
  std::vector<std::string> entries;
  for (const TEntryView& cat : src.Entries(src.FirstToken(page.respos))) {
    const int32_t dict = src.ValueDict(cat);
    if (dict < 0) {
      entries.push_back(std::string(cat.key));
      continue;
    }
    for (const TEntryView& r : src.Entries(dict)) {
      // A name stands for the object it names, or for its value's bytes.
      std::string what = r.ref > 0 ? std::to_string(r.ref) + " R" : std::string(src.Text(r.first));
      if (r.ref <= 0 && (r.first.kind == TPdfLexToken::kDictOpen || r.first.kind == TPdfLexToken::kArrayOpen)) {
        const int32_t end = ValueEnd(d, r.first.start);
        what.assign(reinterpret_cast<const char*>(d.fi) + r.first.start, static_cast<size_t>(end - r.first.start));
      }
      entries.push_back(std::string(cat.key) + std::string(r.key) + "=" + what);
    }
  }
  std::sort(entries.begin(), entries.end());
  for (const std::string& e : entries) id += e + "\n";
  return id;
}

}  // namespace vellumor
