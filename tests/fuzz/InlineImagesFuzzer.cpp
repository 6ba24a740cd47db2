// Inline images from arbitrary bytes, read as the content after "BI": the dictionary reader ends
// inside the buffer, the data it finds lie inside it and after the dictionary, and the renaming
// of resource names, which passes over image data, keeps every byte of the content it does not
// rename. The content interpreter then runs the same bytes behind "BI" and places every picture
// it makes inside the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/ContentScan.h"
#include "interpret/InlineImageDict.h"
#include "interpret/ResourceIndex.h"
#include "interpret/ResourceRenaming.h"

using namespace vellumor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> content = {'B', 'I', ' '};
  content.insert(content.end(), data, data + size);
  const auto len = static_cast<int32_t>(content.size());

  TPdfFile f;
  {
    TBufferSwap swap(f, content.data(), len);
    f.fpos = 2;
    TInlineImageDict d;
    if (ReadInlineImageDict(f, d, [](const std::string&) {})) {
      if (f.fpos > len) __builtin_trap();
      const int32_t start = InlineImageDataStart(content.data(), len, f.fpos);
      const TInlineImageData where =
          FindInlineImageData(content.data(), len, start, !d.filters.empty(), InlineImageExpectedSize(d));
      if (where.start < 0 || where.start > where.end || where.end > len || where.next > len) __builtin_trap();
    }
  }

  // Renaming a name nobody uses changes nothing.
  TRenameMaps maps;
  maps.bykind[TRessRename::rkColorSpace - 1] = {{"/NoSuchName", "/Other"}};
  if (RenameResourceNames(f, content.data(), content.size(), maps) != content) __builtin_trap();
  UnmatchedSaves(f, content.data(), len);

  TDynaArray<ttext> objects;
  TResourceLists lists;
  TRunResources index(lists, 1);
  TContentInterpreter::TOptions options;
  options.thepage = 1;
  options.resources = &index;
  options.message = [](const std::u16string&) {};
  options.status = [](const std::u16string&) {};
  {
    TContentInterpreter run(f, objects, options);
    run.Run(content.data(), len);
  }
  for (uint32_t i = 0; i < objects.Count(); ++i) {
    const ttext& o = objects[i];
    if (o.objtyp == kObjPicture && (o.streampos < 0 || o.streamend >= len || o.streamend < o.streampos))
      __builtin_trap();
  }
  return 0;
}
