#include "interpret/ResourceRenaming.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "core/ContentTokens.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

namespace {

// One name to replace: where it stands, how long it is and what comes instead.
struct TReplacement {
  int32_t pos;
  int32_t len;
  const std::string* name;
};

// The kind an operator gives the name operand at `back` places before it (1 the last), 0 none.
int32_t KindOfOperand(std::string_view op, int back) {
  if (op == "Tf") return back == 2 ? TRessRename::rkFont : 0;
  if (back != 1) return 0;
  if (op == "Do") return TRessRename::rkXObject;
  if (op == "cs" || op == "CS") return TRessRename::rkColorSpace;
  if (op == "scn" || op == "SCN") return TRessRename::rkPattern;
  if (op == "gs") return TRessRename::rkExtGState;
  if (op == "sh") return TRessRename::rkShading;
  if (op == "BDC" || op == "DP") return TRessRename::rkProperties;
  return 0;
}

bool IsOperator(std::string_view t) {
  const unsigned char c = static_cast<unsigned char>(t[0]);
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"') && t != "true" &&
         t != "false" && t != "null";
}

// The kind of the name token that ends at `end`, by the operator it is an operand of: only the
// last operand and, for Tf, the one before it name resources, so two tokens ahead decide.
int32_t KindOfName(TPdfFile& scratch, int32_t end) {
  scratch.fpos = SkipContentWhite(scratch.fi, scratch.flen, end);
  for (int back = 1; back <= 2; ++back) {
    const std::string_view t = scratch.ReadContentToken();
    if (t.empty()) return 0;
    if (IsOperator(t)) return KindOfOperand(t, back);
  }
  return 0;
}

const std::string* Lookup(const TRenameMaps& maps, int32_t kind, std::string_view token) {
  if (kind < 1 || kind > 7) return nullptr;
  const auto& map = maps.bykind[kind - 1];
  if (map.empty()) return nullptr;
  auto it = token.find('#') == std::string_view::npos ? map.find(token) : map.find(TPdfFile::UnescapeName(token));
  return it == map.end() ? nullptr : &it->second;
}

// The names to replace, in content order. Only names and inline images need a look: the scan
// passes over every other token without making it, and looks at most two tokens past a name.
std::vector<TReplacement> FindResourceNames(TPdfFile& scratch, const uint8_t* content, int32_t len,
                                            const TRenameMaps& maps, const TInlineColorSpaces& spaces) {
  std::vector<TReplacement> found;
  if (maps.Empty() || len <= 0) return found;
  TBufferSwap swap(scratch, content, len);
  int32_t p = 0;
  while ((p = NextContentNameOrInlineImage(content, len, p)) < len) {
    if (content[p] == '/') {
      const int32_t end = ContentNameEnd(content, len, p);
      if (const int32_t kind = KindOfName(scratch, end)) {
        const std::string_view name(reinterpret_cast<const char*>(content) + p, static_cast<size_t>(end - p));
        if (const std::string* to = Lookup(maps, kind, name)) found.push_back({p, end - p, to});
      }
      p = end;
      continue;
    }
    // The inline image's own colour space may name a resource; its data are no content.
    scratch.fpos = SkipContentWhite(content, len, p + 2);
    TInlineImageDict d;
    if (!PassInlineImage(scratch, d, spaces)) break;
    if (!d.colorspacename.empty())
      if (const std::string* to = Lookup(maps, TRessRename::rkColorSpace, d.colorspacename))
        found.push_back({d.colorspacepos, static_cast<int32_t>(d.colorspacename.size()), to});
    p = std::max(scratch.fpos, p + 2);
  }
  return found;
}

// The size of the content with the names replaced; a find inside an earlier one is skipped, as
// WriteReplaced skips it.
size_t ReplacedSize(int32_t len, const std::vector<TReplacement>& found) {
  size_t size = static_cast<size_t>(len);
  int32_t copied = 0;
  for (const TReplacement& r : found) {
    if (r.pos < copied) continue;
    size = size - static_cast<size_t>(r.len) + r.name->size();
    copied = r.pos + r.len;
  }
  return size;
}

void WriteReplaced(uint8_t* out, const uint8_t* content, int32_t len, const std::vector<TReplacement>& found) {
  int32_t copied = 0;
  for (const TReplacement& r : found) {
    if (r.pos < copied) continue;
    out = std::copy(content + copied, content + r.pos, out);
    out = std::copy(r.name->begin(), r.name->end(), out);
    copied = r.pos + r.len;
  }
  std::copy(content + copied, content + len, out);
}

std::vector<uint8_t> Replaced(const uint8_t* content, int32_t len, const std::vector<TReplacement>& found) {
  std::vector<uint8_t> out(ReplacedSize(len, found));
  WriteReplaced(out.data(), content, len, found);
  return out;
}

int32_t ContentLength(size_t length) { return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)); }

}  // namespace

std::vector<uint8_t> RenameResourceNames(TPdfFile& scratch, const uint8_t* content, size_t length,
                                         const TRenameMaps& maps, const TInlineColorSpaces& spaces) {
  const int32_t len = ContentLength(length);
  return Replaced(content, len, FindResourceNames(scratch, content, len, maps, spaces));
}

std::optional<std::vector<uint8_t>> RenameResourceNamesIfAny(TPdfFile& scratch, const uint8_t* content, size_t length,
                                                             const TRenameMaps& maps,
                                                             const TInlineColorSpaces& spaces) {
  const int32_t len = ContentLength(length);
  const std::vector<TReplacement> found = FindResourceNames(scratch, content, len, maps, spaces);
  if (found.empty()) return std::nullopt;
  return Replaced(content, len, found);
}

std::optional<TSharedBytes> RenameResourceNamesInto(TBytesArena& arena, TPdfFile& scratch, const uint8_t* content,
                                                    size_t length, const TRenameMaps& maps,
                                                    const TInlineColorSpaces& spaces) {
  const int32_t len = ContentLength(length);
  const std::vector<TReplacement> found = FindResourceNames(scratch, content, len, maps, spaces);
  if (found.empty()) return std::nullopt;
  return arena.Make(ReplacedSize(len, found), [&](uint8_t* out) { WriteReplaced(out, content, len, found); });
}

const TSharedBytes* TRenamedContents::Find(const uint8_t* stream, size_t length, const std::string& recipe) const {
  if (entries_.empty()) return nullptr;
  const auto key = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(stream), length));
  for (auto [m, end] = entries_.equal_range(key); m != end; ++m) {
    const TEntry& known = m->second;
    if (known.recipe == recipe && known.length == length && std::equal(stream, stream + length, known.stream))
      return &known.content;
  }
  return nullptr;
}

void TRenamedContents::Keep(const uint8_t* stream, size_t length, std::string recipe, const TSharedBytes& content) {
  const auto key = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(stream), length));
  entries_.emplace(key, TEntry{stream, length, std::move(recipe), content});
}

}  // namespace vellumor
