// Reading values of dictionary entries the way the page loaders share: an entry is a reference
// when its fourth token is "R" (key, number, generation, "R").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"

namespace vellumor {

inline bool IsReference(const std::vector<std::string>& t) { return t.size() >= 4 && t[3] == "R"; }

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

}  // namespace vellumor
