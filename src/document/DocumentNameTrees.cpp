// The name trees the catalog located: named destinations into DestNames, embedded files into
// EmbeddedFiles and document-level scripts into java. Scripts are decoded at opening; an embedded
// file is only located then and decoded when its bytes are asked for, since attachments may be
// far larger than the rest of the document.
//
// Every tree is walked with a set of the node positions already queued, so a /Kids entry that
// names a node again (or an ancestor) is read once. A value written directly in a /Names array
// (a destination, a file specification, an action) is taken as a whole, so the references
// inside it are never mistaken for name/reference pairs.
#include <set>
#include <string>
#include <vector>

#include "document/Document.h"
#include "core/Filters.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"
#include "document/TokenText.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

using Tokens = std::vector<std::string>;

// Index one past the value that starts at t[i] ("[" ... "]" or "<<" ... ">>", nesting counted);
// t.size() when it never closes.
size_t SkipValue(const Tokens& t, size_t i) {
  const bool array = t[i] == "[";
  int64_t depth = 0;
  for (size_t j = i; j < t.size(); ++j) {
    const std::string& tok = t[j];
    if (array ? tok == "[" : tok.starts_with("<<"))
      ++depth;
    else if (array ? tok == "]" : tok.starts_with(">>"))
      --depth;
    if (depth <= 0) return j + 1;
  }
  return t.size();
}

// The value of `key` in the dictionary t[from] ("<<") ... t[to - 1] (">>"), as the index range
// [first, last) of its tokens; false when the dictionary has no such key at its own level.
bool FindKey(const Tokens& t, size_t from, size_t to, std::string_view key, size_t& first, size_t& last) {
  size_t j = from + 1;
  while (j + 1 < to) {
    const bool match = t[j] == key;
    const size_t v = j + 1;
    size_t end = v + 1;
    if (t[v] == "[" || t[v].starts_with("<<"))
      end = std::min(SkipValue(t, v), to);
    else if (v + 2 < to && t[v + 2] == "R")
      end = v + 3;
    if (match) {
      first = v;
      last = end;
      return true;
    }
    j = end;
  }
  return false;
}

void AppendUnitsLE(std::vector<uint8_t>& data, const std::u16string& text) {
  data.reserve(text.size() * 2 + 2);
  for (char16_t u : text) {
    data.push_back(static_cast<uint8_t>(u & 0xFF));
    data.push_back(static_cast<uint8_t>(u >> 8));
  }
  data.push_back(0);
  data.push_back(0);
}

}  // namespace

std::vector<TDocument::TNamePair> TDocument::ReadNamePairs(const Tokens& t) {
  std::vector<TNamePair> pairs;
  const size_t n = t.size();
  size_t i = 2;
  while (i + 2 <= n) {
    const std::string& next = t[i + 1];
    if (next == "null") {
      i += 2;
    } else if (next == "[" || next.starts_with("<<")) {
      // A value written in the array: kept whole, and never searched for references.
      const size_t end = SkipValue(t, i + 1);
      TNamePair p;
      p.name = t[i];
      p.direct.assign(t.begin() + static_cast<std::ptrdiff_t>(i + 1), t.begin() + static_cast<std::ptrdiff_t>(end));
      pairs.push_back(std::move(p));
      i = end;
    } else if (i + 4 <= n && t[i + 3] == "R") {
      TNamePair p;
      if (ParseInteger(t[i + 1], p.obj) && ParseInteger(t[i + 2], p.gen)) {
        p.name = t[i];
        pairs.push_back(std::move(p));
      }
      i += 4;
    } else {
      ++i;
    }
  }
  return pairs;
}

void TDocument::ClearDestNames() { DestNames.Clear(); }

void TDocument::ReadDestsNameTree() {
  const int32_t saved = fpos;
  KidSearch.Clear();
  std::set<int32_t> queued;  // node positions already in the worklist
  auto queue = [&](int32_t pos) {
    if (!queued.insert(pos).second) return;
    if (TKidSearch* k = KidSearch.Add()) k->pos = pos;
  };
  queue(destsettedpos);

  // Passes over the worklist in list order until one finds no unread node. A node that queues
  // kids makes the last one current, so the pass goes on from there.
  // Every node before firstunread has been read; a pass may start there, as it would skip
  // those nodes anyway.
  uint32_t firstunread = 0;
  bool found = true;
  while (found) {
    found = false;
    while (firstunread < KidSearch.Count() && KidSearch[firstunread].visited) ++firstunread;
    uint32_t idx = firstunread;
    while (idx < KidSearch.Count()) {
      if (KidSearch[idx].visited) {
        ++idx;
        continue;
      }
      found = true;
      KidSearch[idx].visited = true;
      const uint32_t before = KidSearch.Count();
      ClearDirs();
      ForEachDictEntry(*this, KidSearch[idx].pos, [&](const TDirEntry& e) {
        const Tokens& t = e.tokens;
        const size_t n = t.size();
        if (n == 0) return;
        if (t[0] == "/Names" && n > 2) {
          for (TNamePair& p : ReadNamePairs(t)) {
            // A destination written in the tree: an array, or a dictionary with /D.
            Tokens dest;
            size_t first = 0, last = 0;
            if (!p.direct.empty() && p.direct[0] == "[") {
              dest.push_back("/D");
              dest.insert(dest.end(), p.direct.begin(), p.direct.end());
            } else if (!p.direct.empty() && FindKey(p.direct, 0, p.direct.size(), "/D", first, last)) {
              dest.push_back("/D");
              dest.insert(dest.end(), p.direct.begin() + static_cast<std::ptrdiff_t>(first),
                          p.direct.begin() + static_cast<std::ptrdiff_t>(last));
            } else if (!p.direct.empty()) {
              continue;
            }
            TDestName* d = DestNames.Add();
            if (!d) break;
            d->name = BytesToUnits(p.name);
            d->obj = p.obj;
            d->gen = p.gen;
            if (!dest.empty()) d->dest = TokensAsLines(dest, u"\r\n");
          }
        } else if (t[0] == "/Kids" && n >= 3) {
          const int32_t cursor = fpos;
          auto kid = [&](const std::string& o, const std::string& g) {
            int32_t a = 0, b = 0;
            if (ParseInteger(o, a) && ParseInteger(g, b) && findobjstart(a, b)) queue(fpos);
          };
          if (t[1] == "[") {
            const size_t m = (n - 3) / 3;
            for (size_t j = 1; j <= m; ++j)
              if (t[3 * j + 1] == "R") kid(t[3 * j - 1], t[3 * j]);
          } else {
            int32_t a = 0, b = 0;
            if (n >= 3 && ParseInteger(t[1], a) && ParseInteger(t[2], b) && findobjstart(a, b) &&
                ReadToken() == "[") {
              std::vector<std::string> refs;
              for (;;) {
                if (fpos > flen) break;
                std::string tok = ReadToken();
                if (tok == "]") break;
                if (tok.empty()) continue;
                refs.push_back(std::move(tok));
              }
              for (size_t j = 2; j < refs.size(); j += 3) {
                const int32_t back = fpos;
                kid(refs[j - 2], refs[j - 1]);
                fpos = back;
              }
            }
          }
          fpos = cursor;
        }
      });
      ClearDirs();
      // Kids were queued: the pass continues with the last one.
      idx = KidSearch.Count() > before ? KidSearch.Count() - 1 : idx + 1;
    }
  }
  KidSearch.Clear();
  fpos = saved;
}

// The /Names pairs of a whole tree in document order (kids depth first, each node once), for
// the embedded files and the scripts.
void TDocument::ReadNamedStreamNames(int32_t rootpos, TDynaArray<TNamedStream>& list,
                                     std::vector<std::vector<std::string>>& direct) {
  struct Node {
    int32_t pos;
    int32_t depth;
  };
  std::vector<Node> stack{{rootpos, 0}};
  std::set<int32_t> seen{rootpos};
  while (!stack.empty()) {
    Node node = stack.back();
    stack.pop_back();
    ClearDirs();
    std::vector<int32_t> kids;
    ForEachDictEntry(*this, node.pos, [&](const TDirEntry& e) {
      const Tokens& t = e.tokens;
      const size_t n = t.size();
      if (n == 0) return;
      if (t[0] == "/Names" && n >= 3) {
        for (TNamePair& p : ReadNamePairs(t)) {
          if (!p.direct.empty() && !p.direct[0].starts_with("<<")) continue;  // no dictionary
          TNamedStream* s = list.Add();
          if (!s) break;
          // The key is a text string, literal or hexadecimal (qpdf writes names it cannot write
          // literally as UTF-16 in hex).
          s->name = InterPretString(BytesToUnits(p.name));
          s->dictobj = p.obj;
          s->dictgen = p.gen;
          s->keytoken = p.name;
          for (const std::string& token : p.direct) {
            if (!s->directvalue.empty()) s->directvalue += ' ';
            s->directvalue += token;
          }
          direct.push_back(std::move(p.direct));
        }
      } else if (t[0] == "/Kids" && n >= 3 && node.depth >= limits::kMaxNestingDepth) {
        limits::Tripped("MaxNestingDepth");
      } else if (t[0] == "/Kids" && n >= 3) {
        const int32_t cursor = fpos;
        std::vector<std::string> refs;
        int32_t a = 0, b = 0;
        if (t[1] == "[") {
          refs.assign(t.begin() + 2, t.end());
        } else if (ParseInteger(t[1], a) && ParseInteger(t[2], b) && findobjstart(a, b) && ReadToken() == "[") {
          for (;;) {
            if (fpos > flen) break;
            std::string tok = ReadToken();
            if (tok == "]") break;
            if (!tok.empty()) refs.push_back(std::move(tok));
          }
        }
        for (size_t j = 2; j < refs.size(); j += 3) {
          if (refs[j] != "R") continue;
          if (ParseInteger(refs[j - 2], a) && ParseInteger(refs[j - 1], b) && findobjstart(a, b) &&
              seen.insert(fpos).second)
            kids.push_back(fpos);
        }
        fpos = cursor;
      }
    });
    ClearDirs();
    // Kids go on the stack last first, so the first kid is read next.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, node.depth + 1});
  }
}

bool TDocument::UnlockEmbeddedFile(TNamedStream& entry) { return UnlockEmbeddedFiles({&entry}); }

bool TDocument::UnlockEmbeddedFiles(const std::vector<TNamedStream*>& entries) {
  std::vector<TNamedStream*> locked;
  for (TNamedStream* e : entries)
    if (e && e->locked) locked.push_back(e);
  if (locked.empty()) return true;
  // One password opens them all: they share the file's key.
  std::optional<std::u16string> password = AskForPassword(false);
  if (!password) return false;
  const security::TEncryptionParams& params = lockedattachments.params;
  security::TAuthResult auth =
      security::Authenticate(params, security::PasswordBytesForRevision(*password, params.R));
  if (auth.accepted == security::TPasswordKind::None) {
    DocumentError(MessageText(80));
    return false;
  }
  const int32_t saved = fpos;
  bool all = true;
  for (TNamedStream* e : locked) {
    LoadNamedStream(*e, &auth.fileKey);
    e->locked = !e->datapresent;
    all = all && e->datapresent;
  }
  fpos = saved;
  return all;
}

bool TDocument::ReadNamedStreamHead(TNamedStream& entry) {
  entry.datapos = -1;
  if (!findobjstart(entry.streamobj, entry.streamgen)) return false;
  ClearDirs();
  entry.filterspresent = false;
  entry.filters.clear();
  ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
    const Tokens& t = e.tokens;
    const size_t n = t.size();
    if (n == 0) return;
    if (t[0] == "/Filter" && n > 1) {
      entry.filterspresent = true;
      ReadFilterNames(*this, t, entry.filters);
    } else if (t[0] == "/Length") {
      int32_t a = 0;
      std::string token;
      if (IsReference(t)) {
        if (ReferencedToken(*this, t, token)) {
          entry.length = ParseInteger(token, a) ? a : 0;
          entry.lengthknown = true;
        }
      } else if (n == 2 && ParseInteger(t[1], a)) {
        entry.length = a;
        entry.lengthknown = true;
      }
    }
  });
  ClearDirs();
  if (!entry.lengthknown || ReadToken() != "stream") return false;
  entry.datapos = fpos;
  return true;
}

int64_t TDocument::NamedStreamRawLength(const TNamedStream& entry) const {
  if (entry.datapos < 0 || entry.datapos > flen) return 0;
  return std::clamp<int64_t>(entry.length, 0, int64_t{flen} - entry.datapos);
}

namespace {

bool IsFlate(const std::string& f) { return FilterKindOf(f) == TFilterKind::Flate; }

}  // namespace

void TDocument::LoadNamedStream(TNamedStream& entry, const security::Bytes* fileKey) {
  if (!ReadNamedStreamHead(entry)) return;
  // The stated length, bounded by the bytes the file really has after the keyword.
  const int64_t length = NamedStreamRawLength(entry);
  const uint8_t* raw = fi + entry.datapos;
  std::vector<uint8_t> buf;
  size_t next = 0;  // the first filter still to apply
  if (fileKey != nullptr) {
    buf.assign(raw, raw + length);
    auto gen = lockedattachments.streams.find(entry.streamobj);
    const size_t plain = security::DecryptStreamInPlace(lockedattachments.params, *fileKey, entry.streamobj,
                                                        gen == lockedattachments.streams.end() ? 0 : gen->second, buf);
    buf.resize(plain);
  } else if (entry.filterspresent && !entry.filters.empty() && IsFlate(entry.filters[0])) {
    // Inflated straight from the file held in memory: no copy of the compressed bytes.
    FlateDecode(raw, static_cast<size_t>(length), buf);
    next = 1;
  } else {
    buf.assign(raw, raw + length);
  }
  if (entry.filterspresent) {
    for (size_t i = next; i < entry.filters.size(); ++i) {
      const std::string& f = entry.filters[i];
      // The crypt filter of a locked file: undone above with the key.
      if (f == "/Crypt") continue;
      if (!DecodeByteFilter(buf, FilterKindOf(f, kByteFilters))) {
        // Not supported: the entry keeps its name and references, but no data.
        AddToStatusMemo(MessageText(10) + WidenBytes(f));
        return;
      }
    }
  }
  entry.datalen = static_cast<int32_t>(std::min<size_t>(buf.size(), INT32_MAX));
  entry.data = std::move(buf);
  entry.datapresent = true;
  entry.decodedsize = static_cast<int64_t>(entry.data.size());
}

bool TDocument::EmbeddedFileData(TNamedStream& entry) {
  if (entry.datapresent) return true;
  if (entry.added || !entry.streamknown) return false;
  if (entry.locked) return UnlockEmbeddedFile(entry);
  const int32_t saved = fpos;
  LoadNamedStream(entry);
  fpos = saved;
  return entry.datapresent;
}

int64_t TDocument::EmbeddedFileSize(TNamedStream& entry) {
  if (entry.datapresent) return static_cast<int64_t>(entry.data.size());
  if (entry.added || !entry.streamknown || entry.locked) return entry.length;
  if (entry.decodedsize >= 0) return entry.decodedsize;
  int64_t size = entry.length;
  if (entry.datapos >= 0) {
    const int64_t raw = NamedStreamRawLength(entry);
    if (!entry.filterspresent || entry.filters.empty()) {
      size = raw;
    } else if (entry.filters.size() == 1 && IsFlate(entry.filters[0])) {
      size = FlateDecodedSize(fi + entry.datapos, static_cast<size_t>(raw));
    } else if (EmbeddedFileData(entry)) {
      // Other filters are decoded whole (such files are small: nothing writes large ones so).
      size = static_cast<int64_t>(entry.data.size());
    }
  }
  entry.decodedsize = size;
  return size;
}

void TDocument::ReadEmbeddedFilesNameTree() {
  const int32_t saved = fpos;
  std::vector<Tokens> direct;
  ReadNamedStreamNames(embsettedpos, EmbeddedFiles, direct);
  for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i) {
    TNamedStream& s = EmbeddedFiles[i];
    // The embedded-file dictionary /EF of the file specification: its tokens, "<<" first.
    Tokens ef;
    if (!direct[i].empty()) {
      size_t first = 0, last = 0;
      if (FindKey(direct[i], 0, direct[i].size(), "/EF", first, last))
        ef.assign(direct[i].begin() + static_cast<std::ptrdiff_t>(first),
                  direct[i].begin() + static_cast<std::ptrdiff_t>(last));
    } else if (findobjstart(s.dictobj, s.dictgen)) {
      ClearDirs();
      int32_t efpos = -1;
      ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
        if (e.tokens.size() >= 2 && e.tokens[0] == "/EF" && e.tokens[1] == "<<") efpos = e.valuepos;
      });
      if (efpos >= 0) {
        ef.push_back("<<");
        ForEachDictEntry(*this, efpos,
                         [&](const TDirEntry& e) { ef.insert(ef.end(), e.tokens.begin(), e.tokens.end()); });
        ef.push_back(">>");
      }
    }
    size_t first = 0, last = 0;
    int32_t a = 0, b = 0;
    if (!ef.empty() && ef[0] == "<<" && FindKey(ef, 0, ef.size(), "/F", first, last) && last - first == 3 &&
        ParseInteger(ef[first], a) && ParseInteger(ef[first + 1], b)) {
      s.streamobj = a;
      s.streamgen = b;
      s.streamknown = true;
    }
  }
  for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i) {
    TNamedStream& s = EmbeddedFiles[i];
    s.locked = s.streamknown && lockedattachments.Locked(s.streamobj);
    // Only located: the bytes are decoded when asked for (EmbeddedFileData).
    if (s.streamknown && !s.locked) ReadNamedStreamHead(s);
  }
  fpos = saved;
}

void TDocument::ReadJavaScriptNameTree() {
  const int32_t saved = fpos;
  std::vector<Tokens> direct;
  ReadNamedStreamNames(javasettedpos, java, direct);
  for (uint32_t i = 0; i < java.Count(); ++i) {
    TNamedStream& s = java[i];
    // The /JS entry of the action, key first.
    Tokens js;
    if (!direct[i].empty()) {
      size_t first = 0, last = 0;
      if (FindKey(direct[i], 0, direct[i].size(), "/JS", first, last)) {
        js.push_back("/JS");
        js.insert(js.end(), direct[i].begin() + static_cast<std::ptrdiff_t>(first),
                  direct[i].begin() + static_cast<std::ptrdiff_t>(last));
      }
    } else if (findobjstart(s.dictobj, s.dictgen)) {
      ClearDirs();
      ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
        if (e.tokens.size() >= 2 && e.tokens[0] == "/JS") js = e.tokens;
      });
    }
    if (js.size() < 2) continue;
    int32_t a = 0, b = 0;
    if (js.size() > 3 && js[3] == "R") {
      if (ParseInteger(js[1], a) && ParseInteger(js[2], b)) {
        s.streamobj = a;
        s.streamgen = b;
        s.streamknown = true;
      }
    } else {
      // A script written as a string: its text as UTF-16 units and a zero unit.
      const std::u16string text = konvertSlash(StripLiteralParens(BytesToUnits(js[1])));
      s.data.clear();
      AppendUnitsLE(s.data, text);
      s.datalen = static_cast<int32_t>(s.data.size());
      s.datapresent = true;
    }
  }
  for (uint32_t i = 0; i < java.Count(); ++i)
    if (java[i].streamknown) LoadNamedStream(java[i]);
  fpos = saved;
}

void TDocument::ClearEmbeddedFiles() { EmbeddedFiles.Clear(); }

void TDocument::ClearJava() { java.Clear(); }

}  // namespace vellumor
