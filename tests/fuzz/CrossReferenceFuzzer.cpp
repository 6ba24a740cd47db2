// The cross-reference reader, the catalog search with its repair pass and object lookup on
// arbitrary bytes; and the repair scan compared with a word-by-word reading of its definition.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "support/ReferenceScan.h"

using vellumor::TObjEntry;
using vellumor::TPdfFile;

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
    testsupport::ReferenceScan(slow, true);  // uselastfoundobject as the fast scan was called
    auto same = [](const TPdfFile& x, const TPdfFile& y) {
      x.objs.ForEachStored([&](size_t i, const TObjEntry& a) {
        if (i < 1) return;
        TObjEntry b = static_cast<int32_t>(i) < y.aobs ? y.objs[i] : TObjEntry{};
        if (a.inuse != b.inuse || (a.inuse && (a.offset != b.offset || a.gen != b.gen))) __builtin_trap();
      });
    };
    same(fast, slow);
    same(slow, fast);
  }
  return 0;
}
