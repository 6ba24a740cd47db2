// One use of a document-wide resource on a page. Resources are not kept per page: a picture,
// colour space, graphics state or font used on several pages is one record with one use per
// page, and a name on a page is resolved by searching for a record with a use on that page
// under that name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

struct TPageUse {
  int32_t page = 0;     // 0-based index in `pages`
  std::u16string name;  // the name the page gives the resource, with its slash
};

// A PDF name or other token as wide text, one unit per byte.
inline std::u16string WidenBytes(std::string_view bytes) {
  std::u16string s;
  s.reserve(bytes.size());
  for (char c : bytes) s.push_back(static_cast<unsigned char>(c));
  return s;
}

}  // namespace vellumor
