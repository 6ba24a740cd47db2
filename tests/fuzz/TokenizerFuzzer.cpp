// The file and content tokenizers and the dictionary readers on arbitrary bytes: every call that
// reads moves the cursor forward, every token view lies in readable memory, every offset an
// entry records lies inside the buffer or one past its end.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PdfFile.h"

using vellumor::TPdfFile;

namespace {

void CheckEntries(const TPdfFile& f) {
  for (uint32_t i = 0; i < f.dirs->Count(); ++i) {
    const auto& e = (*f.dirs)[i];
    for (int32_t pos : {e.keypos, e.valuepos, e.endpos})
      if (pos < 0 || pos > f.flen + 1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(data, data + size));

  while (f.fpos <= f.flen) {
    int32_t before = f.fpos;
    std::string token = f.ReadToken();
    if (f.fpos <= before) __builtin_trap();
    TPdfFile::UnescapeName(token);
  }

  f.SeekFile(0);
  size_t sum = 0;
  while (f.fpos < f.flen) {
    int32_t before = f.fpos;
    std::string_view token = f.ReadContentToken();
    if (f.fpos <= before) __builtin_trap();
    for (char c : token) sum += static_cast<uint8_t>(c);  // the view must be readable
  }

  f.SeekFile(0);
  while (f.fpos < f.flen) f.ReadWord();

  for (int32_t start : {0, f.flen / 3, f.flen / 2}) {
    f.SeekFile(start);
    f.ReadDictToDirs();
    CheckEntries(f);
    f.ClearDirs();
    f.SeekFile(start);
    f.ReadArrayToDirs();
    f.ClearDirs();
  }

  f.SeekFile(f.flen);
  for (int i = 0; i < 4; ++i) f.StepBackOneWord();
  if (f.fpos < 0 || f.fpos > f.flen) __builtin_trap();
  return static_cast<int>(sum & 0);
}
