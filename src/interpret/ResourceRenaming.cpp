#include "interpret/ResourceRenaming.h"

#include <algorithm>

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
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"';
}

const std::string* Lookup(const TRenameMaps& maps, int32_t kind, std::string_view token) {
  if (kind < 1 || kind > 7) return nullptr;
  const auto& map = maps.bykind[kind - 1];
  if (map.empty()) return nullptr;
  auto it = token.find('#') == std::string_view::npos ? map.find(token) : map.find(TPdfFile::UnescapeName(token));
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<uint8_t> RenameResourceNames(TPdfFile& scratch, const uint8_t* content, size_t length,
                                         const TRenameMaps& maps, const TInlineColorSpaces& spaces) {
  const int32_t len = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
  if (maps.Empty() || len == 0) return std::vector<uint8_t>(content, content + len);

  std::vector<TReplacement> found;
  {
    TBufferSwap swap(scratch, content, len);
    // The operand tokens since the last operator that are names, with their places.
    struct TOperand {
      int32_t pos, len;
      int32_t index;  // count of operands before it since the last operator
    };
    std::vector<TOperand> names;
    int32_t operands = 0;
    while (scratch.fpos < scratch.flen) {
      const int32_t at = scratch.fpos;
      const std::string_view t = scratch.ReadContentToken();
      if (t.empty()) continue;
      if (t[0] == '/') {
        names.push_back({at, static_cast<int32_t>(t.size()), operands});
        ++operands;
        continue;
      }
      if (!IsOperator(t) || t == "true" || t == "false" || t == "null") {
        ++operands;
        continue;
      }
      const std::string_view op = t;
      for (const TOperand& n : names) {
        const int32_t kind = KindOfOperand(op, operands - n.index);
        const std::string_view name(reinterpret_cast<const char*>(content) + n.pos, static_cast<size_t>(n.len));
        if (const std::string* to = Lookup(maps, kind, name)) found.push_back({n.pos, n.len, to});
      }
      names.clear();
      operands = 0;
      if (op != "BI") continue;
      // The inline image's own colour space may name a resource; its data are no content.
      TInlineImageDict d;
      if (!PassInlineImage(scratch, d, spaces)) break;
      if (!d.colorspacename.empty())
        if (const std::string* to = Lookup(maps, TRessRename::rkColorSpace, d.colorspacename))
          found.push_back({d.colorspacepos, static_cast<int32_t>(d.colorspacename.size()), to});
    }
  }

  std::sort(found.begin(), found.end(), [](const TReplacement& a, const TReplacement& b) { return a.pos < b.pos; });
  size_t grow = 0;
  for (const TReplacement& r : found) grow += r.name->size();
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(len) + grow);
  int32_t copied = 0;
  for (const TReplacement& r : found) {
    if (r.pos < copied) continue;
    out.insert(out.end(), content + copied, content + r.pos);
    out.insert(out.end(), r.name->begin(), r.name->end());
    copied = r.pos + r.len;
  }
  out.insert(out.end(), content + copied, content + len);
  return out;
}

}  // namespace vellumor
