// Reading values of dictionary entries the way the page loaders share: an entry is a reference
// when its fourth token is "R" (key, number, generation, "R").
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "document/PageUse.h"
#include "fonts/FontNumbers.h"

namespace vellumor {

// The token is the one-byte word c: one length test rejects most tokens without a comparison.
inline bool IsByteToken(const std::string& token, char c) { return token.size() == 1 && token[0] == c; }

inline bool IsReference(const std::vector<std::string>& t) { return t.size() >= 4 && IsByteToken(t[3], 'R'); }

// The object numbers of a reference entry; false when they are no integers.
inline bool ReferenceNumbers(const std::vector<std::string>& t, int32_t& obj, int32_t& gen) {
  return IsReference(t) && TPdfFile::ParseInteger(t[1], obj) && TPdfFile::ParseInteger(t[2], gen);
}

// Reads the rest of an array of references at the cursor (just after its "["), up to its "]" or
// the end of the buffer, and hands each number and generation pair to each(number, generation).
template <typename Each>
void ReadReferenceArray(TPdfFile& f, Each&& each) {
  std::string number, generation;
  for (int k = 0;; ++k) {
    std::string token = f.ReadToken();
    if (token.empty()) {
      if (f.fpos > f.flen) break;
      --k;
      continue;
    }
    if (token == "]") break;
    if (k % 3 == 0)
      number = std::move(token);
    else if (k % 3 == 1)
      generation = std::move(token);
    else
      each(number, generation);
  }
}

// The position of a dictionary value's body: after the object header for a reference, the
// value's own position otherwise. False, and pos unchanged, when a referenced object is missing
// or its numbers are no integers. The cursor is kept.
inline bool ResolveDictPosition(TPdfFile& f, const TDirEntry& e, int32_t& pos) {
  if (!IsReference(e.tokens)) {
    pos = e.valuepos;
    return true;
  }
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(e.tokens, obj, gen)) return false;
  const int32_t saved = f.fpos;
  const bool found = f.findobjstart(obj, gen);
  if (found) pos = f.fpos;
  f.fpos = saved;
  return found;
}

// The first token of the object a reference entry names (for a name or number kept in an object
// of its own, such as "/BaseFont 12 0 R" or "/Length 7 0 R"). False, and token unchanged, when
// the numbers are no integers or the object is missing. The cursor is kept.
inline bool ReferencedToken(TPdfFile& f, const std::vector<std::string>& t, std::string& token) {
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(t, obj, gen)) return false;
  const int32_t saved = f.fpos;
  const bool found = f.findobjstart(obj, gen);
  if (found) token = f.ReadToken();
  f.fpos = saved;
  return found;
}

// The filter names of a /Filter entry's tokens: a name, an array of names, or a reference to
// either, whose object is read up to its "endobj". The cursor is kept.
inline void ReadFilterNames(TPdfFile& f, const std::vector<std::string>& t, std::vector<std::string>& filters) {
  if (!IsReference(t)) {
    for (size_t j = 1; j < t.size(); ++j)
      if (t[j] != "[" && t[j] != "]") filters.push_back(t[j]);
    return;
  }
  int32_t obj = 0, gen = 0;
  const int32_t saved = f.fpos;
  if (ReferenceNumbers(t, obj, gen) && f.findobjstart(obj, gen)) {
    for (int c = 0; c < limits::kMaxReferencedFilterTokens && f.fpos <= f.flen; ++c) {
      std::string token = f.ReadToken();
      if (token == "endobj") break;
      if (token.starts_with("/")) filters.push_back(std::move(token));
    }
  }
  f.fpos = saved;
}

// Reads the dictionary at `pos` and hands each entry to each(entry) in file order; the entry may
// follow references if it restores the cursor. An each that returns bool stops the walk with
// false. The entries live in a list of their own (TDirsScope), so each may read other
// dictionaries. The cursor is left after the dictionary.
template <typename Each>
void ForEachDictEntry(TPdfFile& f, int32_t pos, Each&& each) {
  f.SeekFile(pos);
  TDirsScope scope(f);
  f.ReadDictToDirs();
  const TDynaArray<TDirEntry>& list = *f.dirs;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if constexpr (std::is_same_v<std::invoke_result_t<Each&, const TDirEntry&>, bool>) {
      if (!each(list[i])) break;
    } else {
      each(list[i]);
    }
  }
}

// Where the category dictionaries of the /Resources dictionary at `respos` lie: for each entry
// whose key is keys[k], found(k, position of the category's dictionary body). References are
// followed (a missing object is skipped); only the first /XObject entry that resolves counts. The
// result is the position of the dictionary's first key, -1 when it has none.
template <size_t N, typename Found>
int32_t ReadResourceCategories(TPdfFile& f, int32_t respos, const char* const (&keys)[N], Found&& found) {
  int32_t firstkey = -1;
  bool xobject = false;
  ForEachDictEntry(f, respos, [&](const TDirEntry& e) {
    if (firstkey < 0) firstkey = e.keypos;
    if (e.tokens.empty()) return;
    for (size_t k = 0; k < N; ++k) {
      if (e.tokens[0] != keys[k]) continue;
      const bool isxobject = e.tokens[0] == "/XObject";
      if (isxobject && xobject) return;
      int32_t pos = 0;
      if (ResolveDictPosition(f, e, pos)) {
        xobject = xobject || isxobject;
        found(k, pos);
      }
      return;
    }
  });
  return firstkey;
}

// The entries of a resource category dictionary that are resources of their own: for each one given
// by reference or written in place ("<<"), each(name, obj, gen); a dictionary in place gets obj
// `direct` and, as gen, the position of its "<<". Names and arrays are skipped.
template <typename Each>
void ForEachResourceEntry(TPdfFile& f, int32_t pos, int32_t direct, Each&& each) {
  ForEachDictEntry(f, pos, [&](const TDirEntry& e) {
    const std::vector<std::string>& t = e.tokens;
    if (t.size() < 2) return;
    int32_t obj = 0, gen = 0;
    if (IsReference(t)) {
      if (!ReferenceNumbers(t, obj, gen)) return;
    } else if (t[1].starts_with("<<")) {
      obj = direct;
      gen = e.valuepos;
    } else {
      return;
    }
    each(WidenBytes(t[0]), obj, gen);
  });
}

// The numbers of an array entry ("/BBox [ a b c d ]": tokens 2 to N + 1); false when one is no
// number or the entry is shorter.
template <size_t N>
bool ArrayNumbers(const std::vector<std::string>& t, std::array<double, N>& v) {
  if (t.size() < N + 2) return false;
  for (size_t k = 0; k < N; ++k)
    if (!ParseFontNumber(t[k + 2], v[k])) return false;
  return true;
}

// The numbers of an array that may stand in an object of its own and whose elements may be
// references to number objects: "/Key [ a b c ]", "/Key [ 5 0 R b c ]" or "/Key 9 0 R". Reads at
// most N of them into v; the count read before the first that is no number, -1 when the entry is
// no array. The cursor is left where it was.
template <size_t N>
int ResolvedArrayNumbers(TPdfFile& f, const std::vector<std::string>& t, std::array<double, N>& v) {
  // The array's tokens after its "[": views of t's tokens, or of those read from the object.
  std::array<std::string_view, 3 * N> items;
  std::array<std::string, 3 * N> read;
  size_t count = 0;
  const int32_t saved = f.fpos;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen) || !f.findobjstart(obj, gen) || f.ReadToken() != "[") {
      f.fpos = saved;
      return -1;
    }
    for (size_t k = 0; k < 3 * N; ++k) {
      read[k] = f.ReadToken();
      if (read[k].empty() || IsByteToken(read[k], ']')) break;
      items[count++] = read[k];
    }
  } else {
    if (t.size() < 2 || !IsByteToken(t[1], '[')) return -1;
    for (size_t i = 2; i < t.size() && !IsByteToken(t[i], ']') && count < 3 * N; ++i) items[count++] = t[i];
  }
  int n = 0;
  for (size_t i = 0; i < count && static_cast<size_t>(n) < N;) {
    int32_t obj = 0, gen = 0;
    if (i + 2 < count && items[i + 2] == "R" && TPdfFile::ParseInteger(items[i], obj) &&
        TPdfFile::ParseInteger(items[i + 1], gen)) {
      if (!f.findobjstart(obj, gen) || !ParseFontNumber(f.ReadToken(), v[static_cast<size_t>(n)])) break;
      i += 3;
    } else {
      if (!ParseFontNumber(items[i], v[static_cast<size_t>(n)])) break;
      ++i;
    }
    ++n;
  }
  f.fpos = saved;
  return n;
}

}  // namespace vellumor
