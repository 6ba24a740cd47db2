// The cross-reference reader, the catalog search with its repair pass and object lookup on
// arbitrary bytes; and the repair scan compared with a word-by-word reading of its definition.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"

using vellumor::TObjEntry;
using vellumor::TPdfFile;

namespace {

// The scan as defined (uselastfoundobject true): every word "obj" read with ReadWord, the word
// two back its number, the word before its generation; the last header wins.
void ReferenceScan(TPdfFile& f) {
  std::string w2, w1;
  int32_t p2 = -1, p1 = -1;
  int words = 0;
  f.SeekFile(0);
  while (f.fpos < f.flen) {
    int32_t start = f.fpos;
    std::string w = f.ReadWord();
    ++words;
    int32_t n = 0;
    if (w == "obj" && words >= 3 && TPdfFile::ParseInteger(w2, n) && n >= 1 &&
        n <= vellumor::limits::MaxObjectNumberFor(f.flen)) {
      if (n >= f.aobs) f.GrowObjs(int64_t{n} + 1);
      int32_t gen = 0;
      if (!TPdfFile::ParseInteger(w1, gen)) gen = 0;
      f.objs[n].offset = p2;
      f.objs[n].gen = gen;
      f.objs[n].inuse = true;
    }
    w2 = w1;
    p2 = p1;
    w1 = w;
    p1 = start;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  {
    TPdfFile f;
    f.ResetForOpening();
    f.LoadFileBytes(bytes);
    f.ReadCrossReference();
    f.FindCatalog();
    for (int32_t n = 1; n < f.aobs && n < 300; ++n) {
      if (f.findobjstart(n, 0)) {
        f.ReadDictToDirs();
        f.ClearDirs();
      }
    }
    f.findobjstart(-9999, f.flen / 2);
    f.ReadToken();
  }
  {
    TPdfFile fast, slow;
    fast.LoadFileBytes(bytes);
    slow.LoadFileBytes(bytes);
    fast.ScanneGanzeDatei(true);
    ReferenceScan(slow);
    int32_t n = std::max(fast.aobs, slow.aobs);
    for (int32_t i = 1; i < n; ++i) {
      TObjEntry a = i < fast.aobs ? fast.objs[i] : TObjEntry{};
      TObjEntry b = i < slow.aobs ? slow.objs[i] : TObjEntry{};
      if (a.inuse != b.inuse || (a.inuse && (a.offset != b.offset || a.gen != b.gen))) __builtin_trap();
    }
  }
  return 0;
}
