// The repair scan as it is defined, word by word with ReadWord: every word "obj" whose word two
// back is an object number makes an entry at that word's offset, with the word before as its
// generation. A slow and plain reading for the tests and the fuzz target to compare the fast
// scan (ScanneGanzeDatei) with.
#pragma once

#include <string>

#include "core/Limits.h"
#include "core/PdfFile.h"

namespace testsupport {

// With `uselast` the last header of a number wins; without it an entry that already points at
// a header of its number is kept.
inline void ReferenceScan(vellumor::TPdfFile& f, bool uselast) {
  using vellumor::TPdfFile;
  f.objs.ForEachStored([](size_t, vellumor::TObjEntry& e) { e.inuse = false; });
  std::string w2, w1;
  int32_t p2 = -1, p1 = -1;
  int words = 0;
  f.SeekFile(0);
  while (f.fpos < f.flen) {
    int32_t start = f.fpos;
    std::string w = f.ReadWord();
    ++words;
    if (w == "obj" && words >= 3) {
      int32_t n = 0;
      if (TPdfFile::ParseInteger(w2, n) && n >= 1 && n <= vellumor::limits::kMaxObjectNumber) {
        if (n >= f.aobs) f.GrowObjs(int64_t{n} + 1);
        vellumor::TObjEntry& e = f.objs.Row(static_cast<size_t>(n));
        bool keep = false;
        if (!uselast && e.inuse) {
          int32_t saved = f.fpos;
          f.SeekFile(e.offset);
          int32_t first = 0;
          bool same = TPdfFile::ParseInteger(f.ReadToken(), first) && first == n;
          f.ReadToken();
          keep = same && f.ReadToken() == "obj";
          f.SeekFile(saved);
        }
        if (!keep) {
          int32_t gen = 0;
          if (!TPdfFile::ParseInteger(w1, gen)) gen = 0;
          e.offset = p2;
          e.gen = gen;
          e.inuse = true;
        }
      }
    }
    w2 = w1;
    p2 = p1;
    w1 = w;
    p1 = start;
  }
}

}  // namespace testsupport
