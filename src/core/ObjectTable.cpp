// The object table: classic cross-reference sections and their trailers, the check of the rows
// against the file, and the repair scan that rebuilds the table from the object headers.
//
// Every number taken from the file is bounded before it sizes or indexes the table: a
// subsection cannot list more rows than its remaining bytes hold, and object numbers stay within
// limits::kMaxObjectNumber; those above limits::DenseObjectNumbersFor(flen) take a row each
// (TObjectNumberTable). The repair scan finds the words "obj" with memchr instead of
// reading word by word, with the same result (ObjectTableTest checks both on tricky inputs).
#include <algorithm>
#include <cstring>

#include "core/FileTokens.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "core/RewritePass.h"

namespace vellumor {

namespace {

// ReadWord's word boundaries (white space, "[" and "<") and ReadToken's (white space and
// % ( < > [ ] /).
inline bool IsWordDelim(uint8_t c) { return IsFileWordDelim(c); }
inline bool IsTokenDelim(uint8_t c) { return IsFileTokenDelim(c); }

}  // namespace

bool TPdfFile::GrowObjs(int64_t n) {
  if (n <= aobs) return true;
  objs.SetDenseLimit(int64_t{limits::DenseObjectNumbersFor(flen)} + 1);
  if (!objs.Grow(n)) return false;
  aobs = static_cast<int32_t>(n);
  return true;
}

int32_t TPdfFile::ObjectsInUse() const {
  int32_t n = 0;
  objs.ForEachStored([&](size_t i, const TObjEntry& e) {
    if (i >= 1 && e.inuse) ++n;
  });
  return n;
}

bool TPdfFile::findobjstart(int32_t obj, int32_t gen) {
  if (obj == -9999) {
    SeekFile(gen);
    return true;
  }
  if (obj <= 0) return false;
  const auto slot = static_cast<size_t>(obj);
  if ((obj >= aobs || !objs[slot].inuse) && !alreadyscanned) ScanneGanzeDatei(true);
  if (obj < aobs && objs[slot].inuse) {
    SeekFile(objs[slot].offset);
    // Past "n g obj": the same cursor as three ReadToken calls, without keeping the tokens.
    std::string scratch;
    for (int i = 0; i < 3; ++i) ReadFileTokenView(fi, flen, fpos, scratch);
    return true;
  }
  return false;
}

void TPdfFile::ReadXrefTable() {
  std::string token = ReadToken();
  if (token == "trailer") {
    ReadTrailer();
    return;
  }
  int32_t first = 0;
  if (!ParseInteger(token, first)) first = 0;
  int32_t count = ReadIntToken();
  const int32_t maxNumber = limits::kMaxObjectNumber;

  for (;;) {
    // A section cannot hold more rows than its remaining bytes: a larger count is damage.
    int64_t remaining = std::max<int64_t>(0, int64_t{flen} - fpos);
    int64_t rows = std::clamp<int64_t>(count, 0, (remaining + 1) / limits::kMinXrefRowBytes);
    if (first < 0 || rows != count) xrefcountdamaged = true;
    int64_t last = int64_t{first} + rows;  // one past the last number
    GrowObjs(std::min<int64_t>(last, int64_t{maxNumber} + 1));
    std::string scratch;
    for (int64_t n = first; n < last; ++n) {
      int32_t offset = ReadIntToken();
      int32_t gen = ReadIntToken();
      const std::string_view type = ReadFileTokenView(fi, flen, fpos, scratch);
      if (n < 0) continue;            // negative numbers name no row
      if (n >= aobs) continue;        // beyond what the table may hold
      TObjEntry& e = objs.Row(static_cast<size_t>(n));  // stored anyway unless listed already
      if (e.fromxref) continue;                         // a newer section listed it already
      e.offset = offset;
      e.gen = gen;
      e.inuse = type != "f";
      e.fromxref = true;
    }
    if (fpos > flen) break;
    token = ReadToken();
    if (token == "trailer") {
      ReadTrailer();
      return;
    }
    // Not a number: the same range is read again from the following tokens.
    int32_t nextFirst = 0;
    if (ParseInteger(token, nextFirst)) {
      first = nextFirst;
      count = ReadIntToken();
    }
    if (fpos > flen) break;
  }
  er = true;  // the buffer ended before a trailer
}

void TPdfFile::ReadTrailer() {
  trailerpos = fpos;
  ReadDictToDirs();
  if (dirs) {
    for (uint32_t i = 0; i < dirs->Count(); ++i) {
      const auto& t = (*dirs)[i].tokens;
      if (t.empty()) continue;
      const std::string& key = t[0];
      if (key == "/Root" && t.size() >= 4 && t[3] == "R" && !rootsetted) {
        int32_t obj = 0, gen = 0;
        if (ParseInteger(t[1], obj) && ParseInteger(t[2], gen)) {
          // In the repair pass a trailer naming the catalog that failed keeps the root found so far.
          if (!(inrepairpass && failedcatalog && obj == failedcatalogobj && gen == failedcataloggen)) {
            rootobj = obj;
            rootgen = gen;
          }
          rootsetted = true;
        }
      } else if (key == "/Encrypt" && t.size() >= 4 && !encryptsetted) {
        encryptsetted = true;
        if (t[3] == "R") {
          if (!ParseInteger(t[1], eobj)) eobj = 0;
          if (!ParseInteger(t[2], egen)) egen = 0;
        }
      } else if (key == "/Info" && t.size() >= 4 && t[3] == "R" && !infosetted) {
        if (!ParseInteger(t[1], infoobj)) infoobj = 0;
        if (!ParseInteger(t[2], infogen)) infogen = 0;
        infosetted = true;
      } else if (key == "/ID" && t.size() >= 3 && t[1] == "[" && !idsetted) {
        const std::string& tok = t[2];
        if (tok.size() >= 2 && tok[0] == '<')
          firstid = rewrite::HexPairsToChars(std::string_view(tok).substr(1));
        else if (!tok.empty() && tok[0] == '(')
          firstid = rewrite::UnescapeLiteralToBuffer(rewrite::UnwrapLiteral(tok));
        if (firstid.size() > limits::kMaxIdBytes) firstid.clear();
        idsetted = true;
      } else if (key == "/Prev" && t.size() >= 2) {
        int32_t prev = 0;
        if (ParseInteger(t[1], prev)) prevxrefpos = prev;
      } else if (key == "/XRefStm" && t.size() >= 2 && !inrepairpass) {
        // A hybrid file: objects hidden in object streams are listed only in the stream.
        xrefstreamfound = true;
      }
    }
  }
  ClearDirs();
}

void TPdfFile::ValidateXref() {
  int32_t saved = fpos;
  std::string scratch;
  // The rows in use, in number order; the walk stops at the first that fails, so changing the
  // table there ends it.
  for (size_t i = objs.NextStored(1); i < objs.size(); i = objs.NextStored(i + 1)) {
    const TObjEntry& e = objs[i];
    if (!e.inuse || e.kind == 2) continue;
    const int32_t n = static_cast<int32_t>(i);
    const int32_t offset = e.offset;
    SeekFile(offset);
    int32_t found = 0;
    if (ParseInteger(ReadFileTokenView(fi, flen, fpos, scratch), found)) {
      if (found != n) {
        ScanneGanzeDatei(true);
        break;
      }
    } else {
      if (offset != 0)
        ScanneGanzeDatei(true);
      else
        objs.Row(i).inuse = false;
      break;
    }
  }
  SeekFile(saved);
}

// Whether the bytes at offset read as the header "number gen obj". The tokens are read within
// kMaxObjectHeaderBytes of the offset only.
bool TPdfFile::HeaderAt(int32_t offset, int32_t number) {
  if (offset < 0 || offset >= flen) return false;
  int32_t savedLen = flen;
  int32_t savedPos = fpos;
  flen = static_cast<int32_t>(std::min<int64_t>(flen, int64_t{offset} + limits::kMaxObjectHeaderBytes));
  SeekFile(offset);
  int32_t first = 0;
  bool same = ParseInteger(ReadToken(), first) && first == number;
  ReadToken();
  bool keyword = ReadToken() == "obj";
  flen = savedLen;
  fpos = savedPos;
  return same && keyword;
}

void TPdfFile::ScanneGanzeDatei(bool uselastfoundobject) {
  if (alreadyscanned) return;
  alreadyscanned = true;
  objs.ForEachStored([](size_t, TObjEntry& e) {
    if (e.kind != 2) e.inuse = false;
  });

  const int32_t saved = fpos;
  const int32_t maxNumber = limits::kMaxObjectNumber;
  const uint8_t* b = fi;
  const int32_t len = flen;

  // Every word "obj" (ReadWord's words: runs between single white-space, "[" or "<" bytes,
  // the first beginning at offset 0), with the two words before it.
  int32_t p = 0;
  while (p + 3 <= len) {
    const void* hit = std::memchr(b + p + 2, 'j', static_cast<size_t>(len - p - 2));
    if (!hit) break;
    int32_t q = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - b) - 2;  // start of "obj"
    p = q + 1;
    if (b[q] != 'o' || b[q + 1] != 'b') continue;
    if (q + 3 < len && !IsWordDelim(b[q + 3])) continue;
    if (q == 0 || !IsWordDelim(b[q - 1])) continue;  // "obj" must be a whole word with words before it
    // The word before: [s1, q - 1).
    int32_t s1 = q - 1;
    while (s1 > 0 && !IsWordDelim(b[s1 - 1])) --s1;
    if (s1 == 0) continue;  // it is the first word: nothing two back
    // The word two back: [s2, s1 - 1).
    int32_t s2 = s1 - 1;
    while (s2 > 0 && !IsWordDelim(b[s2 - 1])) --s2;
    int32_t n = 0;
    if (!ParseInteger(std::string_view(reinterpret_cast<const char*>(b + s2), static_cast<size_t>(s1 - 1 - s2)), n))
      continue;
    if (n < 1 || n > maxNumber) continue;
    if (n >= aobs && !GrowObjs(int64_t{n} + 1)) continue;
    const TObjEntry& e = objs[static_cast<size_t>(n)];
    if (e.kind == 2) continue;
    // The stored header stays when it is one for this number and this scan found it already
    // (the first header wins); with uselastfoundobject the last header in the file wins.
    if (!uselastfoundobject && e.inuse && HeaderAt(e.offset, n)) continue;
    int32_t gen = 0;
    if (!ParseInteger(std::string_view(reinterpret_cast<const char*>(b + s1), static_cast<size_t>(q - 1 - s1)), gen))
      gen = 0;
    TObjEntry& entry = objs.Row(static_cast<size_t>(n));
    entry.offset = s2;
    entry.gen = gen;
    entry.inuse = true;
  }

  objs.ForEachStored([&](size_t number, TObjEntry& e) {
    const int32_t n = static_cast<int32_t>(number);
    if (n < 1 || !e.inuse || e.kind == 2) return;
    int32_t found = 0;
    bool integer;
    uint8_t c = e.offset >= 0 && e.offset < len ? b[e.offset] : 0;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
      // A token that begins with a digit or sign runs to the next delimiter: read it in place.
      int32_t end = e.offset + 1;
      while (end < len && !IsTokenDelim(b[end])) ++end;
      integer = ParseInteger(std::string_view(reinterpret_cast<const char*>(b + e.offset), static_cast<size_t>(end - e.offset)), found);
    } else {
      SeekFile(e.offset);
      integer = ParseInteger(ReadToken(), found);
    }
    if (integer && found != n) {
      e.inuse = false;
      e.offset = 0;
    }
  });
  fpos = saved;
  er = false;
}

}  // namespace vellumor
