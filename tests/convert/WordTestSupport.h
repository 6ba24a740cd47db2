// Small Word 97-2003 documents written byte by byte for the reader's tests: a file information
// block, text in 8- or 16-bit pieces, a table stream with the piece table, and optional bin
// tables, section and header tables, all inside a compound file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/WordImportModel.h"
#include "platform/CompoundFileBuilder.h"

namespace vellumor::testword {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  testcfb::Put16(b, at, v);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  testcfb::Put32(b, at, v);
}
inline void Append16(std::vector<uint8_t>& b, uint32_t v) { Put16(b, b.size(), v); }
inline void Append32(std::vector<uint8_t>& b, uint32_t v) { Put32(b, b.size(), v); }

struct Piece {
  uint32_t cpstart;
  uint32_t fc;  // with 0x40000000 for 8-bit text: then the byte offset is fc without it, halved
};

// A document whose main story is the text placed by the tests.
struct MiniDoc {
  std::vector<uint8_t> word = std::vector<uint8_t>(1024, 0);  // FIB, then text and pages
  std::vector<uint8_t> table = std::vector<uint8_t>(16, 0);
  std::vector<uint8_t> data;
  bool withtable = true;
  bool withword = true;
  uint16_t ident = 0xA5EC, nfib = 0x00C1, flags = 0x0200;  // 1Table
  uint32_t ccpText = 0, ccpFtn = 0;

  // Text at FC `at` of the WordDocument stream, 8-bit (Windows-1252 bytes) or 16-bit.
  uint32_t PlaceText8(const std::string& bytes) {
    const uint32_t at = static_cast<uint32_t>(word.size());
    word.insert(word.end(), bytes.begin(), bytes.end());
    return at;
  }
  uint32_t PlaceText16(const std::u16string& text) {
    const uint32_t at = static_cast<uint32_t>(word.size());
    for (char16_t c : text) Append16(word, c);
    return at;
  }
  // One piece holding the whole main story.
  void SetText8(const std::string& bytes) {
    const uint32_t at = PlaceText8(bytes);
    ccpText = static_cast<uint32_t>(bytes.size());
    SetPieces({{0, (at * 2) | 0x40000000u}}, ccpText);
  }
  void SetText16(const std::u16string& text) {
    const uint32_t at = PlaceText16(text);
    ccpText = static_cast<uint32_t>(text.size());
    SetPieces({{0, at}}, ccpText);
  }
  // The CLX in the table stream: optional property-modifier entries, then the pieces, which end
  // at CP `end`.
  void SetPieces(const std::vector<Piece>& pieces, uint32_t end, int prcs = 0) {
    const uint32_t at = static_cast<uint32_t>(table.size());
    for (int i = 0; i < prcs; ++i) {
      table.push_back(1);
      Append16(table, 3);
      table.insert(table.end(), {0x35, 0x08, 0x01});
    }
    table.push_back(2);
    Append32(table, static_cast<uint32_t>(4 + 12 * pieces.size()));
    for (const Piece& p : pieces) Append32(table, p.cpstart);
    Append32(table, end);
    for (const Piece& p : pieces) {
      Append16(table, 0);
      Append32(table, p.fc);
      Append16(table, 0);
    }
    Fib32(0x1A2, at);
    Fib32(0x1A6, static_cast<uint32_t>(table.size()) - at);
  }
  void Fib32(size_t offset, uint32_t v) { Put32(word, offset, v); }

  std::vector<uint8_t> Bytes() {
    Put16(word, 0, ident);
    Put16(word, 2, nfib);
    Put16(word, 0x0A, flags);
    Put32(word, 0x4C, ccpText);
    Put32(word, 0x50, ccpFtn);
    if (word.size() < 4096) word.resize(4096, 0);  // past the mini stream, as real documents
    std::vector<testcfb::Stream> streams;
    if (withword) streams.push_back({u"WordDocument", word});
    if (withtable) streams.push_back({(flags & 0x0200) ? u"1Table" : u"0Table", table});
    if (!data.empty()) streams.push_back({u"Data", data});
    return testcfb::Build(streams).bytes;
  }
};

// The text of an area, lines joined by "\n", non-text characters left out.
inline std::u16string AreaText(const TWordImportModel& m, int area) {
  std::u16string s;
  const TFeld& f = m.felder[static_cast<size_t>(area)];
  for (size_t l = 0; l < f.zeilen.size(); ++l) {
    if (l) s += u'\n';
    for (const Teinzeichen& z : f.zeilen[l].zeichen)
      if (z.typ == 0) s += z.c;
  }
  return s;
}

// Feeds characters to ImportCharacter as the story loop does, with the working properties the
// test set (no bin tables: nothing reloads them).
inline void Feed(TWordImportModel& m, std::u16string_view text) {
  for (char16_t c : text) {
    m.rd.ch = c;
    ++m.rd.cp;
    m.ImportCharacter();
  }
}

}  // namespace vellumor::testword
