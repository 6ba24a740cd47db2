// The reader half of the rewriting pass: the file into memory, the cross-reference data
// (classic tables, cross-reference streams, hybrid files, a full-file scan for damaged ones),
// the Standard security handler's dictionary and password loop, then the object copies
// (RewriteObjects.cpp).
//
// Everything a file says about sizes, offsets and counts is checked against the buffer: the table
// holds numbers up to limits::kMaxObjectNumber, those past DenseObjectNumbersFor(file size) one
// row each (TObjectNumberTable), rows a cross-reference stream cannot hold are errors of that
// stream, and /Prev chains are walked with a visited set.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/CodePage1252.h"
#include "core/FileTokens.h"
#include "core/Filters.h"
#include "core/Limits.h"
#include "core/RewritePass.h"
#include "core/Translation.h"

namespace vellumor {

namespace {

// The file is read in blocks of this size, with progress after each.
constexpr int64_t kFileReadBlock = 5242880;
// Tokens read at the startxref offset to tell a classic table from a cross-reference stream.
constexpr int kXrefKindProbeTokens = 100;

using rewrite::ParseInt;

int32_t ToInt32(std::string_view t) {
  auto v = ParseInt(t);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
  return static_cast<int32_t>(*v);
}

struct TBusyGuard {
  bool& flag;
  explicit TBusyGuard(bool& f) : flag(f) { flag = true; }
  ~TBusyGuard() { flag = false; }
};

std::u16string Ascii16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// ---- entry points ----

int TRewritePass::DecryptPDFFile(const std::filesystem::path& path, const TPasswordProvider& passwords) {
  if (busy_) return 0;
  TBusyGuard guard(busy_);
  ResetStore();
  auto cannotOpen = [&] {
    if (callbacks.error) callbacks.error(TranslatedText(27) + path.u16string() + u".");
    return 0;
  };
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return cannotOpen();
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uint64_t>(limits::kMaxFileBytes)) {
    std::fclose(f);
    return cannotOpen();
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return cannotOpen();
  }
  size_t done = 0;
  while (done < bytes.size()) {
    size_t want = std::min<size_t>(kFileReadBlock, bytes.size() - done);
    size_t got = std::fread(bytes.data() + done, 1, want, f);
    done += got;
    if (got < want) break;
    if (done < bytes.size()) Progress(1, static_cast<int>(done * 100 / bytes.size()));
    if (Aborted()) {
      std::fclose(f);
      return 0;
    }
  }
  std::fclose(f);
  bytes.resize(done);
  filebuf_ = std::move(bytes);
  return RunPass(passwords);
}

int TRewritePass::DecryptPDFData(std::vector<uint8_t> bytes, const TPasswordProvider& passwords) {
  if (busy_) return 0;
  TBusyGuard guard(busy_);
  ResetStore();
  if (bytes.size() > static_cast<size_t>(limits::kMaxFileBytes)) return 0;
  filebuf_ = std::move(bytes);
  return RunPass(passwords);
}

void TRewritePass::ResetStore() {
  encobjs.clear();
  objstms_.clear();
  encrootnum = encrootgen = encinfonum = encinfogen = 0;
  encrootset = encinfoset = encidset = false;
  encid.clear();
  encencrypted = false;
  encfailed = false;
  params_ = {};
  fileKey_.clear();
  stringsIdentity_ = streamsIdentity_ = false;
  cryptMethods_.clear();
  authEvents_.clear();
  attachmentsLocked_ = false;
  locked_ = {};
  effName_.clear();
  encryptObj_ = -1;
  encryptDirectPos_ = -1;
  rootDirectPos_ = -1;
  exported_ = {};
  lastXrefObj_ = -1;
  xrefSize_ = 0;
  scanned_ = false;
  filebuf_.clear();
  encfi = nullptr;
  encflen = encfpos = 0;
}

bool TRewritePass::Aborted() { return callbacks.aborted && callbacks.aborted(); }

void TRewritePass::Progress(int bar, int percent) {
  if (callbacks.progress) callbacks.progress(bar, percent);
}

void TRewritePass::Status(const char* loop, int32_t number) {
  if (!callbacks.status) return;
  std::string s = loop;
  s += std::to_string(number);
  s += ';';
  s += std::to_string(encaobs());
  callbacks.status(Ascii16(s));
}

void TRewritePass::Memo(int message, std::string_view name) {
  if (callbacks.memo) callbacks.memo(TranslatedText(message) + Ascii16(name));
}

int TRewritePass::RunPass(const TPasswordProvider& passwords) {
  encfi = filebuf_.data();
  encflen = static_cast<int32_t>(filebuf_.size());
  fileLen_ = encflen;
  encfpos = 0;
  bool aborted = false;

  int64_t xrefOffset = 0;
  if (!FindStartXref(xrefOffset)) {
    // No "startxref" (qpdf's bad2.pdf): the table is rebuilt from the object headers and the
    // document's references come from the trailers in the file.
    ScanEncObjects();
    CheckEncObjects();
    bool anyInUse = false;
    encobjs.ForEachStored([&](size_t, const TEncObj& row) { anyInUse = anyInUse || row.inuse; });
    if (!anyInUse) encfailed = true;
  } else {
    bool isStream = false;
    if (xrefOffset != 0) {
      SetEncPos(xrefOffset);
      for (int i = 0; i < kXrefKindProbeTokens && encfpos <= encflen; ++i) {
        ReadTokenCore(token_, false);
        if (token_ == "trailer") break;
        if (token_ == "/XRef") {
          isStream = true;
          break;
        }
      }
    }
    bool classicOk = !isStream && ReadClassicTables(xrefOffset);
    if (!classicOk) ReadXrefStreams(xrefOffset);
    // A table that does not hold the catalog is damaged beyond what the offsets show.
    if (!encfailed && !RootUsable() && !scanned_) {
      ScanEncObjects();
      CheckEncObjects();
    }
  }
  aborted = Aborted();
  if (!encfailed && !aborted && encencrypted && !RunSecurityHandler(passwords)) encfailed = true;
  aborted = aborted || Aborted();
  if (!encfailed && !aborted) {
    CopyObjects();
    aborted = Aborted();
    if (!encfailed && !aborted) UnpackObjectStreams();
    aborted = aborted || Aborted();
    if (!encfailed && !aborted) AddDirectRoot();
    // A /Root that names no object the pass could read (qpdf's issue-143.pdf, whose catalog lies
    // in a broken object stream) would make the copy a file without a catalog.
    if (!encfailed && !aborted && encrootset &&
        (encrootnum <= 0 || encrootnum >= encaobs() || !encobjs[static_cast<size_t>(encrootnum)].inuse ||
         encobjs[static_cast<size_t>(encrootnum)].data.empty()))
      encfailed = true;
  }
  // Only the embedded files are encrypted and stay so: the document itself is plain.
  exported_.encrypted = encencrypted && !attachmentsLocked_;
  // The writer needs only the object texts; the file's bytes go now.
  filebuf_.clear();
  filebuf_.shrink_to_fit();
  encfi = nullptr;
  encflen = encfpos = fileLen_ = 0;
  if (aborted) {
    encfailed = true;
    return 0;
  }
  if (encfailed) {
    if (callbacks.error) callbacks.error(TranslatedText(26));
    return 0;
  }
  return 1;
}

// ---- finding the cross-reference data ----

bool TRewritePass::FindStartXref(int64_t& offset) {
  auto matchAt = [this](int64_t p, std::string_view text) {
    return p >= 0 && p + static_cast<int64_t>(text.size()) <= encflen &&
           std::memcmp(encfi + p, text.data(), text.size()) == 0;
  };
  encfpos = encflen;
  StepBackToWord();
  const int64_t start = encfpos;
  int64_t found = -1;
  for (std::string_view marker : {std::string_view("%%EOF"), std::string_view("%%EO")}) {
    if (matchAt(start, marker)) {
      found = start + static_cast<int64_t>(marker.size());
      break;
    }
    for (int64_t p = std::min<int64_t>(start + static_cast<int64_t>(marker.size()), encflen); p >= 1; --p) {
      if (matchAt(p, marker)) {
        found = p + static_cast<int64_t>(marker.size());
        break;
      }
    }
    if (found >= 0) break;
  }
  // A file cut short after its offset (qpdf's issue-117.pdf, issue-143.pdf): "startxref" is
  // looked for before the end of the file itself.
  if (found < 0) found = encflen;
  SetEncPos(found);
  for (int i = 0; i < 3; ++i) StepBackToWord();
  while (encfpos <= encflen) {
    ReadTokenCore(token_, false);
    if (token_ == "startxref") {
      offset = ReadEncInt();
      return true;
    }
  }
  return false;
}

bool TRewritePass::GrowTable(int64_t rows) {
  if (rows <= encaobs()) return true;
  encobjs.SetDenseLimit(int64_t{limits::DenseObjectNumbersFor(encflen)} + 1);
  try {
    return encobjs.Grow(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TRewritePass::TakeTrailerKeys(const std::vector<TEncDictEntry>& dict, bool idFromStream) {
  for (const TEncDictEntry& e : dict) {
    const auto& t = e.tokens;
    const std::string& key = t[0];
    if (key == "/Root" && t.size() >= 4 && t[3] == "R" && !encrootset && rootDirectPos_ < 0) {
      encrootnum = ToInt32(t[1]);
      encrootgen = ToInt32(t[2]);
      encrootset = true;
    } else if (key == "/Root" && t.size() >= 2 && t[1] == "<<" && !encrootset && rootDirectPos_ < 0) {
      // A catalog written into the trailer (qpdf's bad-direct-root.pdf): the document reader
      // finds a catalog by number only, so AddDirectRoot makes it an object of its own.
      rootDirectPos_ = e.valuepos;
    } else if (key == "/Info" && t.size() >= 4 && t[3] == "R" && !encinfoset) {
      encinfonum = ToInt32(t[1]);
      encinfogen = ToInt32(t[2]);
      encinfoset = true;
    } else if (key == "/Encrypt" && t.size() >= 4 && !encencrypted) {
      if (t[3] == "R") {
        encryptObj_ = ToInt32(t[1]);
      } else {
        encryptDirectPos_ = e.valuepos;
      }
      encencrypted = true;
      // The key no longer reads /Encrypt wherever these bytes are copied.
      if (e.keypos >= 0 && e.keypos + 2 < encflen && encfi[e.keypos] == '/') {
        encfi[e.keypos + 1] = 'x';
        encfi[e.keypos + 2] = 'x';
      }
    } else if (key == "/ID" && t.size() >= 3 && t[1] == "[" && (!encidset || idFromStream)) {
      const std::string& tok = t[2];
      if (!tok.empty() && tok[0] == '<') {
        encid = tok;
        params_.id.clear();
        for (size_t i = 1; i + 1 < tok.size() && params_.id.size() < limits::kMaxIdBytes; i += 2)
          params_.id.push_back(static_cast<uint8_t>(rewrite::HexCharValue(tok[i]) * 16 +
                                                    rewrite::HexCharValue(tok[i + 1])));
      } else {
        encid = rewrite::UnwrapLiteral(tok);
        std::string bytes = rewrite::UnescapeLiteralToBuffer(encid);
        if (bytes.size() > limits::kMaxIdBytes) bytes.resize(limits::kMaxIdBytes);
        params_.id.assign(bytes.begin(), bytes.end());
      }
      encidset = true;
    }
  }
}

// ---- classic tables ----

bool TRewritePass::ReadClassicTables(int64_t startOffset) {
  const int64_t maxRows = int64_t{limits::kMaxObjectNumber} + 1;
  std::unordered_set<int64_t> visited;
  bool chainLooped = false;
  int64_t section = startOffset;
  for (int sections = 0; sections < limits::kMaxXrefSections; ++sections) {
    SetEncPos(section);
    bool found = false;
    for (int i = 0; i < 4 && !found; ++i) {
      ReadTokenCore(token_, false);
      found = token_ == "xref";
    }
    if (!found) {
      // The offset is off: take the word "xref" nearest to it.
      int64_t best = -1;
      int64_t bestDistance = 0;
      const char* base = reinterpret_cast<const char*>(encfi);
      size_t from = 0;
      while (from + 4 <= static_cast<size_t>(encflen)) {
        const void* hit = memmem(base + from, static_cast<size_t>(encflen) - from, "xref", 4);
        if (hit == nullptr) break;
        const int64_t pos = static_cast<const char*>(hit) - base;
        from = static_cast<size_t>(pos) + 1;
        if (pos > 0 && !IsFileWordDelim(encfi[pos - 1])) continue;
        if (pos + 4 < encflen && !IsFileWordDelim(encfi[pos + 4])) continue;
        const int64_t distance = pos > section ? pos - section : section - pos;
        if (best < 0 || distance < bestDistance) {
          best = pos;
          bestDistance = distance;
        }
      }
      if (best < 0) {
        encfailed = true;
        return false;
      }
      SetEncPos(best);
      ReadEncWord();
      section = best;
    }
    if (!visited.insert(section).second) {
      // A /Prev chain back to a section read before: the sections cannot be trusted to list
      // every object, so the table is rebuilt from the file.
      chainLooped = true;
      break;
    }

    std::vector<int32_t> freedHere;
    ReadTokenCore(token_, false);
    std::string t = token_;
    while (t != "trailer" && encfpos <= encflen) {
      const int64_t first = ToInt32(t);
      const int64_t count = ReadEncInt();
      const int64_t remaining = static_cast<int64_t>(encflen) - encfpos;
      if (first < 0 || count < 0 || first + count > maxRows ||
          count > remaining / limits::kMinXrefRowBytes + 1 || !GrowTable(first + count)) {
        encfailed = true;
        return false;
      }
      for (int64_t i = 0; i < count; ++i) {
        const int32_t off = ReadEncInt();
        const int32_t gen = ReadEncInt();
        ReadTokenCore(token_, false);
        const bool isFree = token_ == "f";
        if (!encobjs[static_cast<size_t>(first + i)].isset) {
          TEncObj& row = encobjs.Row(static_cast<size_t>(first + i));
          row.offset = off;
          row.gen = gen;
          row.kind = 0;
          row.inuse = !isFree;
          row.isset = true;
          if (isFree) freedHere.push_back(static_cast<int32_t>(first + i));
        }
      }
      ReadTokenCore(token_, false);
      t = token_;
    }
    if (t != "trailer") {
      encfailed = true;
      return false;
    }
    std::vector<TEncDictEntry> dict;
    ReadEncDict(dict);
    if (encfailed) return false;
    TakeTrailerKeys(dict, false);
    bool hasPrev = false;
    int64_t prev = 0;
    std::optional<int64_t> xrefStm;
    for (const TEncDictEntry& e : dict) {
      if (e.tokens[0] == "/Prev" && e.tokens.size() >= 2) {
        if (auto v = ParseInt(e.tokens[1])) {
          hasPrev = true;
          prev = *v;
        }
      } else if (e.tokens[0] == "/XRefStm" && e.tokens.size() >= 2) {
        xrefStm = ParseInt(e.tokens[1]);
      }
    }
    if (xrefStm && visited.insert(*xrefStm).second) {
      // A hybrid file: the stream lists what the classic section leaves out (or marks free).
      const std::unordered_set<int32_t> mayOverride(freedHere.begin(), freedHere.end());
      ReadXrefStream(*xrefStm, false, &mayOverride);
      encfailed = false;  // a broken stream of a readable classic file only loses its rows
    }
    if (!hasPrev) break;
    if (prev == section) {
      chainLooped = true;
      break;
    }
    section = prev;
  }
  if (chainLooped)
    ScanEncObjects();
  else
    CheckEncObjects();
  return true;
}

// ---- cross-reference streams ----

void TRewritePass::ReadXrefStreams(int64_t startOffset) {
  encfailed = false;
  std::unordered_set<int64_t> visited;
  int64_t offset = startOffset;
  for (int sections = 0; sections < limits::kMaxXrefSections; ++sections) {
    if (!visited.insert(offset).second) break;
    TXrefStreamResult r = ReadXrefStream(offset, true, nullptr);
    if (!r.headerFound || encfailed) {
      // No object, or an object that is no dictionary, where a cross-reference stream should be.
      encfailed = false;
      ScanEncObjects();
      break;
    }
    if (!r.hasPrev) break;
    offset = r.prev;
  }
  CheckEncObjects();
}

bool TRewritePass::RootUsable() const {
  if (rootDirectPos_ >= 0) return true;
  return encrootset && encrootnum > 0 && encrootnum < encaobs() && encobjs[static_cast<size_t>(encrootnum)].inuse;
}

bool TRewritePass::FindStreamData(int32_t dataStart, int64_t lengthHint, int32_t hintLimit,
                                  int32_t searchLimit, int32_t& length, int32_t& after) {
  static constexpr std::string_view kEnd = "endstream";
  if (dataStart < 0 || dataStart > hintLimit) return false;
  if (lengthHint >= 0 && lengthHint <= static_cast<int64_t>(hintLimit) - dataStart) {
    const int32_t limit = hintLimit;
    int32_t q = dataStart + static_cast<int32_t>(lengthHint);
    while (q < limit && (encfi[q] == '\r' || encfi[q] == '\n' || encfi[q] == ' ' || encfi[q] == '\t' ||
                         encfi[q] == '\f' || encfi[q] == 0))
      ++q;
    if (static_cast<int64_t>(q) + 9 <= limit && std::memcmp(encfi + q, kEnd.data(), kEnd.size()) == 0) {
      length = static_cast<int32_t>(lengthHint);
      after = q + 9;
      return true;
    }
  }
  // /Length is missing or wrong: the data ends before the first "endstream" and its end of line.
  if (dataStart > searchLimit) return false;
  const void* hit =
      memmem(encfi + dataStart, static_cast<size_t>(searchLimit - dataStart), kEnd.data(), kEnd.size());
  if (hit == nullptr) return false;
  const int32_t pos = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - encfi);
  int32_t end = pos;
  if (end > dataStart && encfi[end - 1] == '\n') {
    --end;
    if (end > dataStart && encfi[end - 1] == '\r') --end;
  } else if (end > dataStart && (encfi[end - 1] == '\r' || encfi[end - 1] == ' ')) {
    --end;
  }
  length = end - dataStart;
  after = pos + 9;
  return true;
}

// The pass decodes the four byte filters it can write back; RunLength data it leaves alone.
constexpr TFilterSet kRewriteFilters = kByteFilters & ~FilterBit(TFilterKind::RunLength);

bool TRewritePass::DecodeStreamData(std::vector<uint8_t>& data, const std::vector<std::string>& filters) {
  if (data.empty()) return true;
  for (const std::string& f : filters) {
    if (!DecodeByteFilter(data, FilterKindOf(f, kRewriteFilters))) {
      Memo(10, f);
      return false;
    }
  }
  return true;
}

TRewritePass::TXrefStreamResult TRewritePass::ReadXrefStream(int64_t offset, bool fromChain,
                                                             const std::unordered_set<int32_t>* mayOverride) {
  TXrefStreamResult r;
  SetEncPos(offset);
  const int32_t number = ReadEncInt();
  ReadEncInt();
  bool obj = false;
  for (int i = 0; i < 3 && !obj; ++i) {
    ReadTokenCore(token_, false);
    obj = token_ == "obj";
  }
  if (!obj) return r;
  r.headerFound = true;

  int32_t w[3] = {1, 2, 1};
  int32_t predictor = 1;
  int32_t columns = 1;
  bool widthsBad = false;
  std::optional<int64_t> length;
  std::vector<std::string> filters;
  std::vector<std::pair<int64_t, int64_t>> index;
  std::vector<TEncDictEntry> dict;
  ReadEncDict(dict);
  if (encfailed) return r;
  for (const TEncDictEntry& e : dict) {
    const auto& t = e.tokens;
    const std::string& key = t[0];
    if (key == "/DecodeParms") {
      for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == "/Predictor") predictor = ParseInt(t[i + 1]) ? ToInt32(t[i + 1]) : 1;
        if (t[i] == "/Columns") {
          auto v = ParseInt(t[i + 1]);
          columns = (v && *v > 0 && *v <= INT32_MAX) ? static_cast<int32_t>(*v) : 1;
        }
      }
      if (predictor == 0) predictor = 1;
    } else if (key == "/W" && t.size() > 5 && t[1] == "[") {
      for (size_t i = 0; i < 3; ++i) {
        auto v = ParseInt(t[2 + i]).value_or(0);
        if (v < 0 || v > limits::kMaxXrefFieldBytes) widthsBad = true;
        w[i] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, limits::kMaxXrefFieldBytes));
      }
    } else if (key == "/Prev" && t.size() >= 2) {
      if (auto v = ParseInt(t[1])) {
        r.hasPrev = true;
        r.prev = *v;
      }
    } else if (key == "/Index" && t.size() > 2) {
      for (size_t i = 2; i + 1 < t.size() && t[i] != "]" && t[i + 1] != "]"; i += 2)
        index.emplace_back(ParseInt(t[i]).value_or(0), ParseInt(t[i + 1]).value_or(0));
    } else if (key == "/Size" && t.size() >= 2) {
      xrefSize_ = ParseInt(t[1]).value_or(0);
    } else if (key == "/Filter") {
      for (size_t i = 1; i < t.size(); ++i)
        if (t[i] != "[" && t[i] != "]") filters.push_back(t[i]);
    } else if (key == "/Length") {
      if (t.size() == 4 && t[3] == "R") {
        const int32_t saved = encfpos;
        if (SeekEncObject(ToInt32(t[1]))) {
          ReadTokenCore(token_, false);
          length = ParseInt(token_);
        }
        encfpos = saved;
      } else if (t.size() == 2) {
        length = ParseInt(t[1]);
      }
    }
  }
  TakeTrailerKeys(dict, fromChain);
  if (fromChain) lastXrefObj_ = length ? number : -1;

  ReadTokenCore(token_, false);
  if (token_ != "stream") return r;
  int32_t dataLength = 0;
  int32_t after = 0;
  if (!FindStreamData(encfpos, length.value_or(-1), encflen, encflen, dataLength, after)) return r;
  std::vector<uint8_t> data(encfi + encfpos, encfi + encfpos + dataLength);
  if (!filters.empty() && !DecodeStreamData(data, filters)) return r;
  if (predictor > 1) UndoEncPredictor(data, predictor, columns);
  if (widthsBad) return r;

  const int64_t maxRows = int64_t{limits::kMaxObjectNumber} + 1;
  const int64_t size = std::clamp<int64_t>(xrefSize_, 0, maxRows);
  if (!GrowTable(size)) return r;
  const int64_t rowWidth = (predictor >= 10 ? 1 : 0) + w[0] + w[1] + w[2];
  if (w[0] + w[1] + w[2] == 0) return r;
  const int64_t rowsInData = static_cast<int64_t>(data.size()) / rowWidth;
  if (index.empty()) index.emplace_back(0, size);

  auto field = [&](const uint8_t*& p, int32_t width) {
    uint64_t v = 0;
    for (int32_t i = 0; i < width; ++i) v = (v << 8) | *p++;
    return v;
  };
  int64_t rowsRead = 0;
  for (const auto& [first, count] : index) {
    if (first < 0 || count < 0) break;  // a range the stream cannot mean: the rest is unusable
    for (int64_t k = 0; k < count && rowsRead < rowsInData; ++k) {
      const uint8_t* p = data.data() + rowsRead * rowWidth + (predictor >= 10 ? 1 : 0);
      ++rowsRead;
      const uint64_t type = w[0] == 0 ? 1 : field(p, w[0]);
      const uint64_t f2 = field(p, w[1]);
      const uint64_t f3 = field(p, w[2]);
      const int64_t n = first + k;
      if (n >= size || n >= encaobs()) continue;  // beyond /Size
      if (f2 > static_cast<uint64_t>(INT32_MAX) || f3 > static_cast<uint64_t>(INT32_MAX)) continue;
      const bool canFill = !encobjs[static_cast<size_t>(n)].isset ||
                           (mayOverride != nullptr && mayOverride->count(static_cast<int32_t>(n)) != 0);
      if (!canFill) continue;
      TEncObj& row = encobjs.Row(static_cast<size_t>(n));
      row.kind = type > 2 ? 3 : static_cast<int32_t>(type);
      row.offset = static_cast<int32_t>(f2);
      row.gen = static_cast<int32_t>(f3);
      row.inuse = type != 0;
      row.isset = true;
    }
    if (rowsRead >= rowsInData) break;
  }
  return r;
}

// ---- testing and rebuilding the table ----

void TRewritePass::CheckEncObjects() {
  const int32_t saved = encfpos;
  for (int32_t n = 1; n < encaobs(); n = static_cast<int32_t>(encobjs.NextStored(static_cast<size_t>(n) + 1))) {
    const TEncObj& row = encobjs[static_cast<size_t>(n)];
    if (!row.inuse || row.kind == 2) continue;
    SetEncPos(row.offset);
    // An offset that points at the line end before the header is close enough.
    while (encfpos < encflen && IsFileWhite(encfi[encfpos])) ++encfpos;
    ReadTokenCore(token_, false);
    auto v = ParseInt(token_);
    if (!v || *v != n) {
      ScanEncObjects();
      break;
    }
  }
  encfpos = saved;
  encobjs.ForEachStored([&](size_t n, TEncObj& row) {
    if (n < 1 || !row.inuse || row.kind != 2) return;
    if (row.offset < 0 || row.offset >= encaobs() || !encobjs[static_cast<size_t>(row.offset)].inuse)
      row.inuse = false;
  });
}

void TRewritePass::ScanEncObjects() {
  encobjs.ForEachStored([](size_t, TEncObj& row) {
    if (row.kind != 2) row.inuse = false;
  });
  scanned_ = true;
  const int64_t maxNumber = limits::kMaxObjectNumber;
  const int32_t saved = encfpos;
  SetEncPos(0);
  std::string_view w1, w2;  // the words one and two before
  int32_t p1 = -1, p2 = -1;
  std::vector<int32_t> trailers;
  while (encfpos <= encflen) {
    const int32_t pos = encfpos;
    std::string_view w = ReadEncWord();
    if (w == "trailer") trailers.push_back(encfpos);
    if (w == "obj" && p2 >= 0) {
      auto number = ParseInt(w2);
      if (number && *number >= 1 && *number <= maxNumber && GrowTable(*number + 1)) {
        if (encobjs[static_cast<size_t>(*number)].kind != 2) {
          TEncObj& row = encobjs.Row(static_cast<size_t>(*number));
          row.offset = p2;
          row.gen = ToInt32(w1);
          row.inuse = true;
          if (row.kind != 1) row.kind = 0;
        }
      }
    }
    w2 = w1;
    p2 = p1;
    w1 = w;
    p1 = pos;
  }
  // The cross-reference data was unreadable, so its trailer may not have been read: take the
  // document's references from the trailers in the file, the last one first.
  if (!encrootset && rootDirectPos_ < 0) {
    const bool failed = encfailed;
    size_t parsed = 0;
    for (auto it = trailers.rbegin();
         it != trailers.rend() && !encrootset && rootDirectPos_ < 0 && parsed < limits::kMaxScannedTrailers;
         ++it, ++parsed) {
      std::vector<TEncDictEntry> dict;
      SetEncPos(*it);
      ReadEncDict(dict);
      TakeTrailerKeys(dict, false);
    }
    encfailed = failed;
  }
  encfpos = saved;
}

void TRewritePass::AddDirectRoot() {
  if (rootDirectPos_ < 0 || encrootset) return;
  // The dictionary's extent in the file: up to the ">>" that closes its "<<".
  encflen = fileLen_;
  SetEncPos(rootDirectPos_);
  int64_t depth = 0;
  int32_t end = -1;
  while (encfpos < encflen) {
    ReadTokenCore(token_, false);
    if (token_ == "<<") {
      ++depth;
    } else if (token_ == ">>") {
      if (--depth <= 0) {
        end = std::min(encfpos, encflen);
        break;
      }
    } else if (depth <= 0 || token_.empty()) {
      break;
    }
  }
  const int32_t number = encaobs();
  if (end < 0 || !GrowTable(int64_t{number} + 1)) return;
  TEncObj& row = encobjs.Row(static_cast<size_t>(number));
  row.data = std::to_string(number) + " 0 obj\r";
  row.data.append(reinterpret_cast<const char*>(encfi + rootDirectPos_), static_cast<size_t>(end - rootDirectPos_));
  row.data += "\rendobj\r";
  row.inuse = row.isset = row.copied = true;
  encrootnum = number;
  encrootgen = 0;
  encrootset = true;
}

// ---- the Standard security handler: dictionary, crypt filters, password loop ----

bool TRewritePass::RunSecurityHandler(const TPasswordProvider& passwords) {
  security::Bytes id = std::move(params_.id);
  params_ = {};
  params_.id = std::move(id);
  std::vector<TEncDictEntry> dict;
  int32_t dictFrom = -1;
  if (encryptObj_ >= 0) {
    if (SeekEncObject(encryptObj_)) {
      dictFrom = encfpos;
      // /Encrypt naming an object that holds no dictionary (a number, an array, null) describes
      // no encryption: the file is read as plain, as other readers do.
      const int32_t at = encfpos;
      ReadTokenCore(token_, false);
      SetEncPos(at);
      const TEncObj& row = encobjs[static_cast<size_t>(encryptObj_)];
      if (row.inuse && row.kind != 2 && !token_.empty() && token_ != "<<") {
        encencrypted = false;
        return true;
      }
      ReadEncDict(dict);
    }
  } else if (encryptDirectPos_ >= 0) {
    SetEncPos(encryptDirectPos_);
    dictFrom = encfpos;
    ReadEncDict(dict);
  }
  if (encfailed) return false;
  // Every value may be an indirect object, down to the entries of each crypt filter
  // (aes256_indirect_cf.pdf: /CF << /StdCF 7 0 R >>). A reference the pass cannot follow leaves
  // the file unreadable: opening it as plain bytes would lose its content on the next save.
  bool hadRefs = false;
  for (TEncDictEntry& e : dict) {
    const size_t before = e.tokens.size();
    const bool anyR = std::find(e.tokens.begin(), e.tokens.end(), "R") != e.tokens.end();
    if (!ResolveEncRefs(e.tokens, 0)) return false;
    hadRefs = hadRefs || anyR || e.tokens.size() != before;
  }
  // The dictionary's bytes, for a document whose embedded files alone stay encrypted; written
  // anew from the resolved values when it named other objects, so that it stands on its own in
  // another file.
  std::string dictText;
  if (dictFrom >= 0 && encfpos > dictFrom && encfpos <= encflen) {
    if (!hadRefs) {
      dictText.assign(reinterpret_cast<const char*>(encfi + dictFrom), static_cast<size_t>(encfpos - dictFrom));
      const size_t open = dictText.find("<<");
      dictText = open == std::string::npos ? std::string() : dictText.substr(open);
    } else {
      dictText = "<<";
      for (const TEncDictEntry& e : dict)
        for (const std::string& t : e.tokens) dictText += " " + t;
      dictText += " >>";
    }
  }

  bool hasLength = false;
  int64_t lengthBits = 0;
  const std::vector<std::string>* cfTokens = nullptr;
  std::string strF, stmF;
  auto stringBytes = [](const std::string& tok) {
    std::string bytes;
    if (!tok.empty() && tok[0] == '<')
      bytes = rewrite::HexPairsToChars(std::string_view(tok).substr(1));
    else
      bytes = rewrite::UnescapeLiteralToBuffer(rewrite::UnwrapLiteral(tok));
    return security::Bytes(bytes.begin(), bytes.end());
  };
  for (const TEncDictEntry& e : dict) {
    const auto& t = e.tokens;
    const std::string& key = t[0];
    if (t.size() < 2) continue;
    if (key == "/CF") {
      cfTokens = &t;
    } else if (key == "/Filter") {
      // Only the Standard security handler is known: another one's file is refused.
      if (t[1] != "/Standard") return false;
    } else if (key == "/EncryptMetadata") {
      if (t[1] == "false") params_.encryptMetadata = false;
    } else if (key == "/StrF") {
      strF = t[1];
    } else if (key == "/StmF") {
      stmF = t[1];
    } else if (key == "/EFF") {
      effName_ = t[1];
    } else if (key == "/U") {
      params_.U = stringBytes(t[1]);
    } else if (key == "/O") {
      params_.O = stringBytes(t[1]);
    } else if (key == "/OE") {
      params_.OE = stringBytes(t[1]);
    } else if (key == "/UE") {
      params_.UE = stringBytes(t[1]);
    } else if (key == "/Length") {
      if (auto v = ParseInt(t[1])) {
        hasLength = true;
        lengthBits = *v;
      }
    } else if (key == "/R") {
      params_.R = ToInt32(t[1]);
    } else if (key == "/V") {
      params_.V = ToInt32(t[1]);
    } else if (key == "/P") {
      params_.P = security::ParsePermissions(t[1]);
    }
  }
  params_.keyLength = security::KeyLengthBytes(hasLength, lengthBits, params_.V);

  // Crypt filters: which method strings and streams use. /Identity (or /CFM /None) leaves them
  // as they are; /AESV2 and /AESV3 mean AES; any other method RC4.
  // From /V 4 on an absent /StrF or /StmF means the Identity filter (ISO 32000-1, 7.6.5).
  if (strF == "/Identity" || (params_.V >= 4 && strF.empty())) stringsIdentity_ = true;
  if (stmF == "/Identity" || (params_.V >= 4 && stmF.empty())) streamsIdentity_ = true;
  if (cfTokens != nullptr) {
    // /CF << /Name << /CFM ... /AuthEvent ... >> ... >>, its references already resolved.
    const std::vector<std::string>& t = *cfTokens;
    int depth = 0;
    std::string name, method, authEvent;
    auto finish = [&]() {
      cryptMethods_[name] = method;
      authEvents_[name] = authEvent;
      const bool aes = method == "/AESV2" || method == "/AESV3";
      const bool none = method == "/None";
      if (name == strF) {
        params_.stringsUseAes = aes;
        stringsIdentity_ = none;
      }
      if (name == stmF) {
        params_.streamsUseAes = aes;
        streamsIdentity_ = none;
      }
    };
    for (size_t i = 1; i < t.size(); ++i) {
      const std::string& tok = t[i];
      if (tok == "<<") {
        if (++depth == 2) method.clear(), authEvent.clear();
      } else if (tok == ">>") {
        if (depth-- == 2 && !name.empty()) finish();
      } else if (depth == 1 && !tok.empty() && tok[0] == '/') {
        name = tok;
      } else if (depth == 2 && i + 1 < t.size() && tok == "/CFM") {
        method = t[i + 1];
      } else if (depth == 2 && i + 1 < t.size() && tok == "/AuthEvent") {
        authEvent = t[i + 1];
      }
    }
  }
  // A filter the dictionary names but does not define cannot be applied.
  if (params_.V >= 4) {
    for (const std::string* f : {&strF, &stmF}) {
      if (!f->empty() && *f != "/Identity" && !cryptMethods_.contains(*f)) return false;
    }
  }

  // A document that encrypts only its embedded files and asks for their password when one is
  // opened (/AuthEvent /EFOpen): it opens without a password.
  bool attachmentsOnly = false;
  if (params_.V >= 4 && stringsIdentity_ && streamsIdentity_ && !effName_.empty()) {
    auto method = cryptMethods_.find(effName_);
    auto event = authEvents_.find(effName_);
    attachmentsOnly = deferAttachmentPassword && method != cryptMethods_.end() && method->second != "/None" && !method->second.empty() &&
                      event != authEvents_.end() && event->second == "/EFOpen";
    if (attachmentsOnly) {
      locked_.params = params_;
      locked_.encryptdict = std::move(dictText);
      locked_.params.streamsUseAes = method->second == "/AESV2" || method->second == "/AESV3";
    }
  }

  std::u16string password;
  bool first = true;
  for (;;) {
    const std::string bytes = security::PasswordBytesForRevision(password, params_.R);
    security::TAuthResult auth = security::Authenticate(params_, bytes);
    if (auth.status != security::TParamsStatus::Ok) return false;
    if (auth.accepted == security::TPasswordKind::None && !hasLength && params_.V >= 2 && params_.R >= 3 &&
        params_.R <= 4) {
      // /Length missing although /V allows longer keys: writers that drop it used 128 bits
      // (qpdf's bad-encryption-length.pdf). Tried only after the 40-bit key failed.
      security::TEncryptionParams wide = params_;
      wide.keyLength = 16;
      security::TAuthResult second = security::Authenticate(wide, bytes);
      if (second.accepted != security::TPasswordKind::None) {
        params_ = std::move(wide);
        auth = std::move(second);
      }
    }
    if (auth.accepted != security::TPasswordKind::None) {
      exported_.kept = security::KeepPasswords(params_, auth);
      fileKey_ = std::move(auth.fileKey);
      if (auth.accepted == security::TPasswordKind::User) {
        exported_.userPassword = password;
      } else {
        exported_.ownerPassword = password;
        // Below revision 5 the owner password reveals the user password: the settings show it,
        // so a save does not drop it.
        if (params_.R < 5) exported_.userPassword = FromCp1252(auth.userPassword);
      }
      exported_.permissions = security::PermissionFlagsFromP(params_.P);
      // AES-256 shows as the stronger of the tab's two choices.
      exported_.bit128 = params_.keyLength == 16 || params_.R >= 5;
      exported_.method = security::MethodOfFile(params_);
      return true;
    }
    if (attachmentsOnly) {
      // The empty password did not open the embedded files: they stay locked, the rest is plain.
      attachmentsLocked_ = true;
      fileKey_.clear();
      return true;
    }
    if (!passwords) return false;
    std::optional<std::u16string> next = passwords(!first);
    first = false;
    if (!next || Aborted()) return false;
    password = *next;
  }
}

}  // namespace vellumor
