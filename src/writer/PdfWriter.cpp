// The output primitives and the cross-reference table of a save.
//
// The table is built in one sort and one pass: free entries are dropped except entry 0, which
// links to the lowest number not in use, so a file whose numbers have gaps (or a sparse one,
// numbered up to millions) costs the entries it has, never its highest number.
#include "writer/PdfWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// The shortest text of a float, uncached.
std::string ShortestText(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return CommaToPoint(FloatToPlainText(v));
  std::string text(buf, r.ptr);
  return text == "-0" ? "0" : text;
}

// The texts of the floats written lately, by bit pattern: a save writes the same few numbers
// over and over (the boxes and rectangles of pages copied from one source), and the shortest
// form is dear to find.
struct TNumberCache {
  static constexpr size_t kSlots = 1024, kLength = 15;
  struct TSlot {
    uint32_t bits = 0;
    uint8_t length = 0;  // 0: empty
    char text[kLength];
  };
  std::array<TSlot, kSlots> slots{};
};

}  // namespace

std::string PlainNumber(float v) {
  thread_local TNumberCache cache;
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  TNumberCache::TSlot& slot = cache.slots[(bits * 2654435761u) >> 22];
  if (slot.length > 0 && slot.bits == bits) return std::string(slot.text, slot.length);
  std::string text = ShortestText(v);
  if (text.size() <= TNumberCache::kLength) {
    slot.bits = bits;
    slot.length = static_cast<uint8_t>(text.size());
    std::memcpy(slot.text, text.data(), text.size());
  }
  return text;
}

std::string PadWithZeros(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

namespace {

// As PadWithZeros(std::to_string(v), width), appended.
void AppendPadded(std::string& s, int64_t v, size_t width) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  const auto length = static_cast<size_t>(r.ptr - buf);
  if (length < width) s.append(width - length, '0');
  s.append(buf, length);
}

}  // namespace

void TPdfWriter::AddXref(int32_t obj, int32_t gen, int64_t pos, bool inuse) {
  xrefentries.push_back({obj, pos, gen, inuse});
}

int32_t TPdfWriter::NewObject() {
  const int32_t n = ++lastobjnr;
  StartObject(n, 0);
  return n;
}

void TPdfWriter::StartObject(int32_t obj, int32_t gen) {
  AddXref(obj, gen, out.Position(), true);
  written.insert(obj);
  char buf[40];
  char* at = std::to_chars(buf, buf + 12, obj).ptr;
  *at++ = ' ';
  at = std::to_chars(at, at + 12, gen).ptr;
  std::memcpy(at, " obj\r", 5);
  out.Write(buf, static_cast<size_t>(at + 5 - buf));
}

bool TPdfWriter::WriteXrefTable() {
  xrefpos = out.Position();
  WritePDFLine("xref");
  std::stable_sort(xrefentries.begin(), xrefentries.end(),
                   [](const TXrefEntry& a, const TXrefEntry& b) { return a.obj < b.obj; });
  // Only in-use entries are listed: a number given twice is a fault of this save, never to be
  // resolved by choosing one of the two objects.
  std::vector<TXrefEntry> used;
  used.reserve(xrefentries.size() + 1);
  used.push_back({0, 0, 65535, false});
  for (const TXrefEntry& e : xrefentries) {
    if (!e.inuse) continue;
    if (e.obj <= 0) return false;
    if (used.back().obj == e.obj) return false;
    used.push_back(e);
  }
  xrefentries.clear();
  xrefentries.shrink_to_fit();
  int32_t firstfree = 0;
  for (size_t i = 1; i < used.size(); ++i) {
    if (used[i].obj != used[i - 1].obj + 1) {
      firstfree = used[i - 1].obj + 1;
      break;
    }
  }
  used[0].pos = firstfree;
  highestinuse = used.back().obj;
  // The entries of a section go out in one block.
  std::string block;
  for (size_t i = 0; i < used.size();) {
    size_t j = i + 1;
    while (j < used.size() && used[j].obj == used[j - 1].obj + 1) ++j;
    WritePDFLine(std::to_string(used[i].obj) + " " + std::to_string(j - i));
    block.clear();
    for (size_t k = i; k < j; ++k) {
      AppendPadded(block, used[k].pos, 10);
      block += ' ';
      AppendPadded(block, used[k].gen, 5);
      block += used[k].inuse ? " n\r\n" : " f\r\n";
      if (block.size() >= 1 << 16) {
        out.Write(block);
        block.clear();
      }
    }
    out.Write(block);
    i = j;
  }
  return true;
}

}  // namespace vellumor
