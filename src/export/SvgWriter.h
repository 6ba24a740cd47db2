// SVG 1.1 files of page objects: text runs as `text` elements, paths as `path` elements with
// their stroke and fill. Coordinates stay page units with y turned downwards. The file is ASCII:
// characters beyond it are character references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpret/PageObject.h"

namespace vellumor {

// Text and attribute values as XML takes them: the markup characters and everything beyond
// ASCII as character references, characters below 32 dropped, a surrogate pair one reference.
std::string SvgEscape(std::u16string_view text);
// "rgb(r,g,b)" of a 0x00BBGGRR colour.
std::string SvgColor(uint32_t color);
// "plan.svg" and page 12 give "plan0012.svg": at least four digits.
std::string SvgPageFileName(const std::string& base, int32_t page, const std::string& extension);

class TSvgWriter {
 public:
  std::string out;
  // The declaration, the doctype and the `svg` start tag; `top` is the page's top edge, the y
  // that turns to 0.
  void Begin(float mediaright, float mediatop);
  void Text(const ttext& o, const std::u16string& text, const std::u16string& family);
  void Path(const ttext& o);
  void End();

 private:
  void Line(std::string_view s) {
    out += s;
    out += "\r\n";
  }
  float top_ = 0;
};

}  // namespace vellumor
