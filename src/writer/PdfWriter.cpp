// The output primitives and the cross-reference table of a save.
//
// The table is built in one sort and one pass: free entries are dropped except entry 0, which
// links to the lowest number not in use, so a file whose numbers have gaps (or a sparse one,
// numbered up to millions) costs the entries it has, never its highest number.
#include "writer/PdfWriter.h"

#include <algorithm>

namespace vellumor {

std::string PadWithZeros(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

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
  WritePDFLine(std::to_string(obj) + " " + std::to_string(gen) + " obj");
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
  std::string entry;
  for (size_t i = 0; i < used.size();) {
    size_t j = i + 1;
    while (j < used.size() && used[j].obj == used[j - 1].obj + 1) ++j;
    WritePDFLine(std::to_string(used[i].obj) + " " + std::to_string(j - i));
    for (size_t k = i; k < j; ++k) {
      entry = PadWithZeros(std::to_string(used[k].pos), 10);
      entry += ' ';
      entry += PadWithZeros(std::to_string(used[k].gen), 5);
      entry += used[k].inuse ? " n" : " f";
      WritePDFLineCRLF(entry);
    }
    i = j;
  }
  return true;
}

}  // namespace vellumor
