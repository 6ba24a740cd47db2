// Page contents: the /Contents and /Annots references of a page dictionary, and the per-page
// loop of the opening that reads annotations and decodes each page's content streams into one
// buffer (each stream's decoded bytes followed by a line feed), the page's master copy.
//
// A stream's /Length is checked against the "endstream" keyword and repaired when they differ
// by more than 10 bytes. Zero bytes that some writers leave at the end of the data are trimmed
// from the joined buffer, and only those: the bytes before them are content.
//
// Files that repeat a page many times (a document assembled from copies of a few pages) name the
// same content streams from thousands of page dictionaries. While the pages are loaded, pages
// whose /Contents name the same streams share the decoded buffer of the first of them instead of
// decoding it again; TPageContent gives a page its own copy before its content changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "document/Document.h"
#include "core/Filters.h"
#include "core/Limits.h"
#include "document/DictValues.h"

namespace vellumor {

namespace {

// The joined content without its trailing zero bytes: a run of zeros before the final line
// feed goes together with that line feed.
size_t TrimmedContentLength(const std::vector<uint8_t>& b) {
  size_t n = b.size();
  if (n >= 2 && b[n - 1] == '\n' && b[n - 2] == 0) --n;
  while (n > 0 && b[n - 1] == 0) --n;
  return n;
}

// The streams a page names, as a key: valid flag, object and generation of each reference in
// order. Empty when no reference is valid (nothing to decode).
std::string ContentKey(const TDynaArray<TContentRef>& refs) {
  std::string key;
  bool anyvalid = false;
  for (uint32_t i = 0; i < refs.Count(); ++i) {
    const TContentRef& r = refs[i];
    anyvalid = anyvalid || r.valid;
    const int32_t numbers[3] = {r.valid ? 1 : 0, r.obj, r.gen};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  }
  if (!anyvalid) key.clear();
  return key;
}

}  // namespace

// What decoding one list of content streams gave, for the next page that names the same list.
struct TDocument::TContentCache {
  struct Entry {
    TPageContent content;
    int32_t contentlen = 0;
    bool lengthrepaired = false;       // the page is marked changed
    std::vector<TContentRef> refs;     // the references with their stated or measured lengths
  };
  std::unordered_map<std::string, Entry> byrefs;
};

void TDocument::ReadContentsRefs(const TDirEntry& entry) {
  if (!apage) return;
  TDynaArray<TContentRef>& refs = *apage->contentrefs;
  const auto& t = entry.tokens;
  // The reference is added before its numbers are read: one that is no integer stays invalid.
  auto add = [&](const std::string& obj, const std::string& gen) {
    if (TContentRef* r = refs.Add()) r->valid = ParseInteger(obj, r->obj) && ParseInteger(gen, r->gen);
  };
  if (t.size() >= 2 && t[1] == "[") {
    if (t.size() < 4) return;
    const size_t n = (t.size() - 4) / 3;
    for (size_t i = 0; i <= n; ++i) add(t[3 * i + 2], t[3 * i + 3]);
    return;
  }
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(t, obj, gen)) return;
  const int32_t saved = fpos;
  if (findobjstart(obj, gen)) {
    if (ReadToken() != "[") {
      add(t[1], t[2]);  // the object is the stream itself
    } else {
      ReadReferenceArray(*this, add);
    }
  }
  fpos = saved;
}

void TDocument::ReadPageAnnots(const TDirEntry& entry) {
  if (!apage) return;
  const auto& t = entry.tokens;
  const int32_t saved = fpos;
  if (t.size() >= 2 && t[1] == "[") {
    fpos = entry.valuepos + 1;
  } else {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen)) return;
    if (!findobjstart(obj, gen) || ReadToken() != "[") {
      fpos = saved;
      return;
    }
  }
  // The entries are gathered first, so the page's list is made once at its size: most pages
  // hold a few links, and growing in steps left room for several unused records on each.
  struct TAnnotEntry {
    int32_t obj = 0, gen = 0;
    int32_t pos = -1;  // of an inline dictionary; -1 for a reference
  };
  std::vector<TAnnotEntry> entries;
  // An array written in the dictionary, of references only and closed there, is read from the
  // entry's tokens, which are the tokens the file gives: a book of thousands of linked pages
  // read each of them a second time.
  bool fromtokens = false;
  if (t.size() >= 2 && t[1] == "[") {
    const auto first = t.begin() + 2, close = std::find(first, t.end(), "]");
    fromtokens = close != t.end() &&
                 std::none_of(first, close, [](const std::string& x) { return x.starts_with("<<"); });
    for (auto it = first; fromtokens && it != close; ++it) {
      if (*it != "R") continue;
      // The two tokens before it within the array, as the reading below pairs them.
      static const std::string none;
      TAnnotEntry e;
      ParseInteger(it - first >= 2 ? *(it - 2) : none, e.obj);
      ParseInteger(it - first >= 1 ? *(it - 1) : none, e.gen);
      entries.push_back(e);
    }
  }
  std::string back2, back1;
  while (!fromtokens) {
    const int32_t tokenpos = fpos;
    std::string token = ReadToken();
    if (token.empty()) {
      if (fpos > flen) break;
      continue;
    }
    if (token == "]") break;
    if (token == "R") {
      TAnnotEntry e;
      ParseInteger(back2, e.obj);
      ParseInteger(back1, e.gen);
      entries.push_back(e);
    } else if (token.starts_with("<<")) {
      entries.push_back({0, 0, tokenpos});
      // Skip the inline dictionary, nested dictionaries included.
      for (int depth = 1; depth >= 1;) {
        std::string inner = ReadToken();
        if (inner.empty() && fpos > flen) break;
        if (inner.starts_with("<<"))
          ++depth;
        else if (inner.starts_with(">>"))
          --depth;
      }
    }
    back2 = std::move(back1);
    back1 = std::move(token);
  }
  fpos = saved;
  if (entries.empty()) return;

  const uint32_t step = apage->annots->BufferSize();
  apage->annots->SetBufferSize(static_cast<uint32_t>(apage->annots->Count() + entries.size()));
  // Every stub of the page carries the same time: the clock and the time zone are read once.
  const TDateTime now = LocalNow();
  for (const TAnnotEntry& e : entries) {
    TComment* c = apage->annots->Add();
    if (!c) break;
    CreateCommentLists(*c, CommentBindings());
    c->date = now;
    c->annotsentry = true;
    if (e.pos < 0) {
      c->readed = true;
      c->comobj = e.obj;
      c->comgen = e.gen;
      c->comsetted = true;
    } else {
      c->compossetted = true;
      c->compos = e.pos;
    }
  }
  apage->annots->SetBufferSize(step);  // later annotations grow the list in the usual steps
}

void TDocument::LoadPagesLoop() {
  TContentCache cache;
  contentcache = &cache;
  struct Reset {
    TDocument& doc;
    ~Reset() {
      doc.contentcache = nullptr;
      doc.EndFieldIndex();
      doc.EndAnnotationDictCache();
    }
  } reset{*this};
  StartAnnotationDictCache();
  // Every page has its stubs of /Annots by now; parents met on the way join the index.
  if (ReadFormFieldsOption()) StartFieldIndex();
  AddToStatusMemo(MessageText(22));
  const uint32_t count = pages.Count();
  int32_t shown = -1;
  for (uint32_t n = 1; n <= count && !BreakingNow; ++n) {
    TPageRec& page = *pages.GetObject(n - 1);
    if (n % 20 == 0 || n == count) SetOpenStatusLabel(MessageText(23) + NumberText(n) + u"...");
    const auto pro = static_cast<int32_t>(std::nearbyint(n * 100.0 / count));
    if (pro != shown) {
      shown = pro;
      SetProStatus(pro);
      KeepResponsive();  // the cancel button may set BreakingNow
    }
    sbuf.clear();
    slen = 0;
    ReadAnnotations();
    ReadAppearanceStreams();
    // A button is on when one of its appearance states is named by the field's value, which a
    // radio button's parent holds (the parent may stand on an earlier page).
    for (uint32_t a = 0; a < page.annots->Count(); ++a) {
      TComment& c = *page.annots->GetObject(a);
      c.ischecked = false;
      const bool noappearance = !c.apps || c.apps->Count() == 0;
      acom = &c;
      const int32_t buttontype = noappearance ? GetBtnType(*page.annots) : 0;
      // Only a widget is a button on the page; a field node without one holds the value alone.
      if (noappearance && (c.kind != 7 || (buttontype != 1 && buttontype != 3 && buttontype != 4))) continue;
      const std::u16string value = GetCommentText(false);
      if (value.empty() || value == u"/Off") continue;
      // A check box or radio button without appearances has no state to match: its /AS says
      // whether the value is its own (a save would otherwise write it off).
      if (noappearance) {
        // The kept entry is "/AS", CR LF, its value, CR LF.
        const std::u16string& as = c.appearstate;
        const size_t from = as.find(u"\r\n");
        const std::u16string state =
            from == std::u16string::npos ? std::u16string() : as.substr(from + 2, as.find(u"\r\n", from + 2) - from - 2);
        c.ischecked = state.empty() || state == value;
        if (c.ischecked && c.checkedstate.empty()) c.checkedstate = value;
        continue;
      }
      for (uint32_t k = 0; k < c.apps->Count() && !c.ischecked; ++k) c.ischecked = (*c.apps)[k].statename == value;
    }
    ReadPageContents();
  }
}

void TDocument::ReadPageContents() {
  if (!apage) return;
  TPageRec& page = *apage;
  std::string key;
  if (contentcache) {
    key = ContentKey(*page.contentrefs);
    auto hit = key.empty() ? contentcache->byrefs.end() : contentcache->byrefs.find(key);
    if (hit != contentcache->byrefs.end()) {
      const TContentCache::Entry& e = hit->second;
      for (uint32_t i = 0; i < page.contentrefs->Count() && i < e.refs.size(); ++i) (*page.contentrefs)[i] = e.refs[i];
      if (e.lengthrepaired) page.changed = true;
      page.interpreted = false;
      page.content.ShareWith(e.content);
      page.contentlen = e.contentlen;
      page.contentdecoded = true;
      return;
    }
  }
  // Only an outcome without errors or status lines is kept for other pages.
  const bool erbefore = er;
  bool clean = true;
  bool lengthrepaired = false;
  std::vector<uint8_t> joined;
  bool accepted = false;
  for (uint32_t i = 0; i < page.contentrefs->Count(); ++i) {
    TContentRef& ref = (*page.contentrefs)[i];
    if (!ref.valid || !findobjstart(ref.obj, ref.gen)) continue;

    page.hasfilters = false;
    page.filters.clear();
    {
      ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
        const auto& t = e.tokens;
        if (t.size() <= 1) return;
        if (t[0] == "/Filter") {
          page.hasfilters = true;
          ReadFilterNames(*this, t, page.filters);
        } else if (t[0] == "/Length") {
          if (IsReference(t)) {
            std::string token;
            int32_t v = 0;
            if (ReferencedToken(*this, t, token)) {
              ref.length = ParseInteger(token, v) ? v : 0;
              ref.lengthknown = true;
            }
          } else if (t.size() == 2) {
            int32_t v = 0;
            if (ParseInteger(t[1], v)) {
              ref.length = v;
              ref.lengthknown = true;
            }
          }
        }
      });
    }

    ofpos = fpos;
    const int32_t measured = StreamLengthByEndstream();
    fpos = ofpos;
    if (!ref.lengthknown) {
      ref.length = measured;
      ref.lengthknown = true;
    } else if (std::abs(int64_t{measured} - ref.length) > 10) {
      ref.length = measured;
      page.changed = true;
      lengthrepaired = true;
    }

    if (ReadToken() != "stream") {
      er = true;
      clean = false;
      continue;
    }
    // The length is now at most a few bytes beyond the file; bytes past its end read as CR.
    const int32_t length = std::max<int32_t>(0, ref.length);
    sbuf.assign(static_cast<size_t>(length), 0);
    ReadFileBlock(sbuf.data(), length);
    slen = length;

    accepted = true;
    if (!sbuf.empty() && page.hasfilters) {
      for (const std::string& name : page.filters) {
        const TFilterKind kind = FilterKindOf(name, kByteFilters);
        if (kind == TFilterKind::Flate) {
          // Data that is no zlib stream comes back unchanged: try once more without the last
          // two bytes (a stray line end counted into /Length).
          const size_t before = sbuf.size();
          uint8_t head[4] = {};
          if (before >= 4) std::memcpy(head, sbuf.data(), 4);
          FlateDecode(sbuf);
          if (before >= 4 && sbuf.size() == before && std::memcmp(head, sbuf.data(), 4) == 0) {
            sbuf.resize(before - 2);
            FlateDecode(sbuf);
          }
        } else if (!DecodeByteFilter(sbuf, kind)) {
          AddToStatusMemo(MessageText(10) + WidenBytes(name) + u" " + MessageText(24));
          accepted = false;
          clean = false;
          break;
        }
      }
    }
    page.filters.clear();
    page.hasfilters = false;
    slen = static_cast<int32_t>(std::min<size_t>(sbuf.size(), INT32_MAX));

    if (accepted) {
      if (joined.size() + sbuf.size() + 1 > static_cast<uint64_t>(limits::kMaxDecodedStreamBytes)) {
        er = true;  // the page's content would exceed what one page may hold
        clean = false;
      } else {
        const size_t needed = joined.size() + sbuf.size() + 1;
        if (needed > joined.capacity()) joined.reserve(std::max(needed, joined.capacity() + joined.capacity() / 2));
        joined.insert(joined.end(), sbuf.begin(), sbuf.end());
        joined.push_back('\n');
      }
    }
    sbuf.clear();
    slen = 0;
  }

  if (accepted && !joined.empty()) {
    joined.resize(TrimmedContentLength(joined));
    if (joined.capacity() - joined.size() > joined.size() / 4) joined.shrink_to_fit();
    page.interpreted = false;
    page.content = std::move(joined);
    page.contentlen = static_cast<int32_t>(page.content.size());
    page.contentdecoded = true;
    if (contentcache && !key.empty() && clean && (erbefore || !er)) {
      TContentCache::Entry& e = contentcache->byrefs[key];
      e.content.ShareWith(page.content);
      e.contentlen = page.contentlen;
      e.lengthrepaired = lengthrepaired;
      e.refs.clear();
      for (uint32_t i = 0; i < page.contentrefs->Count(); ++i) e.refs.push_back((*page.contentrefs)[i]);
    }
  }
}

int32_t TDocument::StreamLengthByEndstream() {
  if (ReadWord() != "stream") return 0;
  const int32_t start = fpos;
  int64_t p = flen;  // offset of the final "m" of "endstream", or the end of the file
  if (start >= 0 && start < flen) {
    static constexpr char kKeyword[] = "endstream";
    const void* hit = memmem(fi + start, static_cast<size_t>(flen - start), kKeyword, 9);
    if (hit) p = static_cast<const uint8_t*>(hit) - fi + 8;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(p - start - 10, INT32_MIN, INT32_MAX));
}

}  // namespace vellumor
