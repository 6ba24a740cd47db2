// The --objectop steps of text as outlines and the page source (ProbeObjectOps.h):
//   outline:P:I|all                     page P's text run I (among its runs, from 0) or all of
//                                       them replaced by their glyph outlines; runs that have
//                                       none count as left alone
//   vectortext:P:X,Y:FACE:SIZE:ANGLE:TEXT  vector text at page point (X, Y), turned by ANGLE plus
//                                       the page's /Rotate as the tool does; "|" parts lines
//   source:P:FILE                       page P's content replaced by FILE (UTF-8) read back as the
//                                       source editor reads its text
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/PageSourceText.h"

namespace probe::outlines {

// Carries out one probe step on an open document and reports the result as text, empty on success.
// Step splits its argument at colons, checks the page number first, then branches on the verb; a
// verb it does not know changes nothing. Utf16 turns the UTF-8 of the command line or source file
// into the UTF-16 the document calls take. The outline and source branches interpret the page
// again after changing it, so that doc.texte does not keep describing the old content.
inline std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t u = c;
    size_t n = 1;
    // Tested from the highest lead byte down, because 0xF0 would also pass the 0xC0 test. The
    // bytes C3 A9 give u = 3, then 3 << 6 | 0x29 = 0xE9.
    if (c >= 0xF0) n = 4, u = c & 0x07;
    else if (c >= 0xE0) n = 3, u = c & 0x0F;
    else if (c >= 0xC0) n = 2, u = c & 0x1F;
    for (size_t k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // Values past 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and DE00.
    if (u >= 0x10000) {
      u -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (u >> 10));
      out += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
    } else {
      out += static_cast<char16_t>(u);
    }
  }
  return out;
}

// One step; "" when it worked. changed and leftalone count runs (or 1 for a page written).
template <typename TSplit, typename TNumber>
std::string Step(vellumor::TDocument& doc, const std::string& verb, const std::string& arg, int32_t& changed,
                 int32_t& leftalone, TSplit split, TNumber number) {
  const std::vector<std::string> parts = split(arg, ':');
  double p = 0;
  if (parts.empty() || !number(parts[0], p) || p < 1 || p > doc.pages.Count()) return "no such page";
  // nr counts from 1 and index from 0; the calls below differ in which one they take.
  const auto nr = static_cast<int32_t>(p);
  const auto index = static_cast<uint32_t>(nr - 1);
  if (verb == "outline") {
    if (parts.size() != 2) return "outline:P:I|all";
    if (!vellumor::PageObjectsHeld(doc, index) && !vellumor::InterpretPageForCommand(doc, index))
      return "page not interpreted";
    std::vector<uint32_t> runs;
    // A negative value selects every run.
    double which = -1;
    if (parts[1] != "all" && !number(parts[1], which)) return "outline:P:I|all";
    int seen = 0;
    for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
      const vellumor::ttext& o = doc.texte[k];
      if (o.objtyp != vellumor::kObjText || o.page != nr || !o.textobj || o.textobj->ntext.empty()) continue;
      if (which < 0 || seen == static_cast<int>(which)) runs.push_back(k);
      ++seen;
    }
    // With "all", a page without runs is no error.
    if (which >= 0 && runs.empty()) return "no such run";
    const vellumor::TDocument::TOutlineCount n = doc.ConvertRunsToOutlines(nr, runs);
    changed += n.converted;
    leftalone += n.kept;
    if (n.converted > 0) doc.InterpretPageAgain(nr - 1);
    return "";
  }
  if (verb == "vectortext") {
    if (parts.size() < 6) return "vectortext:P:X,Y:FACE:SIZE:ANGLE:TEXT";
    const std::vector<std::string> xy = split(parts[1], ',');
    double x = 0, y = 0, size = 0, angle = 0;
    if (xy.size() != 2 || !number(xy[0], x) || !number(xy[1], y) || !number(parts[3], size) || size <= 0 ||
        !number(parts[4], angle))
      return "vectortext:P:X,Y:FACE:SIZE:ANGLE:TEXT";
    std::string text = parts[5];
    // Colons inside the text were split away too, so "10:30" is joined again here.
    for (size_t k = 6; k < parts.size(); ++k) text += ":" + parts[k];
    std::vector<std::u16string> lines;
    for (const std::string& line : split(text, '|')) lines.push_back(Utf16(line));
    if (lines.empty()) lines.emplace_back();
    // An angle of 10 on a page with /Rotate 90 gives 100.
    const float rotation = static_cast<float>(angle + doc.pages[index].rotate);
    if (!doc.AddVektorTextLines(nr, lines, Utf16(parts[2]), static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(size), rotation, 0, false, false, false, false))
      return "content not decoded";
    ++changed;
    return "";
  }
  if (verb == "source") {
    if (parts.size() < 2) return "source:P:FILE";
    std::string file = parts[1];
    // A path may hold a colon itself, as after a drive letter.
    for (size_t k = 2; k < parts.size(); ++k) file += ":" + parts[k];
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    if (!in) return "cannot read " + file;
    std::stringstream all;
    all << in.rdbuf();
    vellumor::TPageRec& page = doc.pages[index];
    if (!page.contentdecoded) return "content not decoded";
    const std::vector<uint8_t>& bytes = page.content.Bytes();
    // Only the first contentlen bytes count as content: 100 bytes with a contentlen of 80 give 80,
    // and a negative length gives none.
    const std::vector<uint8_t> content(bytes.begin(),
                                       bytes.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(bytes.size()),
                                                                                std::max(page.contentlen, 0)));
    std::vector<uint8_t> edited = vellumor::PageSourceBytes(Utf16(all.str()), vellumor::ContentLineBreak(content, {}));
    // An empty source becomes a single carriage return, so the page content never has zero length.
    if (edited.empty()) edited.push_back(13);
    // Identical bytes count as success but leave the page unmarked and `changed` as it was.
    if (edited == content) return "";
    // The length is read before the move, which leaves edited in an unspecified state.
    page.contentlen = static_cast<int32_t>(edited.size());
    page.content = std::move(edited);
    page.changed = true;
    doc.InterpretPageAgain(nr - 1);
    ++changed;
    return "";
  }
  return "unknown step " + verb;
}

}  // namespace probe::outlines
