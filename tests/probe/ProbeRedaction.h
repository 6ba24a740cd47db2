// The redaction and path steps of pdfprobe --objectop (ProbeObjectOps.h), on the document alone.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"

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
