// The redaction and path-editing steps of pdfprobe --objectop (ProbeObjectOps.h), on the document alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"

namespace probe {

namespace objectops {

// redact:P:X1,Y1,X2,Y2: page P's area, corners in page units from its MediaBox's lower-left
// corner, redacted and covered in black. Empty when done, else why not; nullopt for other verbs.
inline bool RedactNumbers(const std::string& s, std::vector<double>& out) {
  out.clear();
  size_t at = 0;
  while (at <= s.size()) {
    const size_t comma = std::min(s.find(',', at), s.size());
    const std::string part = s.substr(at, comma - at);
    size_t used = 0;
    try {
      out.push_back(std::stod(part, &used));
    } catch (const std::exception&) {
      return false;
    }
    if (used != part.size() || !std::isfinite(out.back())) return false;
    at = comma + 1;
  }
  return true;
}

// The index in texte of path number i (from 0) among page nr's paths; -1 when there is none.
inline int32_t PathIndex(vellumor::TDocument& doc, int32_t nr, double i) {
  if (nr < 1 || static_cast<uint32_t>(nr) > doc.pages.Count()) return -1;
  if (!vellumor::PageObjectsHeld(doc, static_cast<uint32_t>(nr - 1)) &&
      !vellumor::InterpretPageForCommand(doc, static_cast<uint32_t>(nr - 1)))
    return -1;
  int seen = 0;
  for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
    const vellumor::ttext& o = doc.texte[k];
    if (o.page != nr || o.objtyp != vellumor::kObjPath || o.saveclippath || o.restoreclippath) continue;
    if (seen++ == static_cast<int>(i)) return static_cast<int32_t>(k);
  }
  return -1;
}

// point:CMD:I:N[:X,Y] (path I of the last select's page, point N; CMD spline, line, close, open,
// break, delete, insert, position (to page point X,Y), ungroup, split), ungroup:P:I|all,
// split:P:I and delpath:P:I (path I among page P's paths).
inline std::optional<std::string> PathStep(vellumor::TDocument& doc, int32_t& changed, int32_t page,
                                           const std::string& verb, const std::vector<std::string>& parts) {
  using C = vellumor::TDocument::TPointCommand;
  std::vector<double> a, b, xy;
  if (verb == "point") {
    static const std::pair<const char*, C> kCommands[] = {
        {"spline", C::spline}, {"line", C::line},     {"close", C::closepath},   {"open", C::openpath},
        {"break", C::breakpath}, {"delete", C::deletepoint}, {"insert", C::insertpoint},
        {"position", C::position}, {"ungroup", C::ungroup}, {"split", C::splitintolines}};
    const std::string usage = "point:CMD:I:N[:X,Y]";
    if (parts.size() < 3 || !RedactNumbers(parts[1], a) || !RedactNumbers(parts[2], b) || a.size() != 1 ||
        b.size() != 1 || (parts.size() == 4 && (!RedactNumbers(parts[3], xy) || xy.size() != 2)))
      return usage;
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const auto& c) { return parts[0] == c.first; });
    if (found == std::end(kCommands) || (found->second == C::position) != (parts.size() == 4)) return usage;
    const int32_t index = PathIndex(doc, page > 0 ? page : 1, a[0]);
    if (index < 0) return std::string("no such path");
    if (!doc.PathPointCommand(static_cast<uint32_t>(index), static_cast<int32_t>(b[0]), found->second,
                              xy.empty() ? 0 : static_cast<float>(xy[0]), xy.empty() ? 0 : static_cast<float>(xy[1])))
      return std::string("the path was not written back");
    ++changed;
    return std::string();
  }
  if (verb != "ungroup" && verb != "split" && verb != "delpath") return std::nullopt;
  const std::string usage = verb + ":P:I" + (verb == "ungroup" ? "|all" : "");
  if (parts.size() != 2 || !RedactNumbers(parts[0], a) || a.size() != 1) return usage;
  const auto nr = static_cast<int32_t>(a[0]);
  if (verb == "ungroup" && parts[1] == "all") {
    const int32_t n = doc.UngroupPathsOnPage(nr, true, false, {});
    changed += std::max(n, 0);
    return std::string();
  }
  if (!RedactNumbers(parts[1], b) || b.size() != 1) return usage;
  const int32_t index = PathIndex(doc, nr, b[0]);
  if (index < 0) return std::string("no such path");
  bool ok;
  if (verb == "delpath") {
    ok = doc.DeleteOneVektorObject(static_cast<uint32_t>(index));
  } else {
    // The one path alone, as the point menu's command on a selection of one.
    for (uint32_t k = 0; k < doc.texte.Count(); ++k) doc.texte[k].selected = static_cast<int32_t>(k) == index;
    ok = doc.UngroupPathsOnPage(nr, false, verb == "split", {}) > 0;
  }
  if (!ok) return std::string("the path was not written back");
  ++changed;
  return std::string();
}

inline std::optional<std::string> RedactionStep(vellumor::TDocument& doc, int32_t& changed, const std::string& verb,
                                                const std::vector<std::string>& parts) {
  if (verb != "redact") return std::nullopt;
  std::vector<double> p, c;
  if (parts.size() != 2 || !RedactNumbers(parts[0], p) || p.size() != 1 || !RedactNumbers(parts[1], c) ||
      c.size() != 4)
    return std::string("redact:P:X1,Y1,X2,Y2");
  vellumor::TDocument::TRedactCount n;
  if (!doc.RedactContent(static_cast<int32_t>(p[0]), static_cast<float>(c[0]), static_cast<float>(c[1]),
                         static_cast<float>(c[2]), static_cast<float>(c[3]), 0, false, false, &n))
    return std::string("no such page");
  changed += n.runs + n.pictures + n.cut + n.annots;
  return std::string();
}

}  // namespace objectops

}  // namespace probe
