// Adding a script file to the document's scripts without a window (the JAVASCRIPT verb).
#include <fstream>

#include "core/PdfStrings.h"
#include "document/Document.h"
#include "pages/ScriptFile.h"

namespace vellumor {

namespace fs = std::filesystem;

// Clears the buffer first and again after a failed read, so a result other than read leaves bytes
// empty.
TScriptFileRead ReadScriptFile(const fs::path& fname, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::error_code ec;
  // A folder or a missing path ends here; the error-code overload keeps a failed lookup from
  // throwing.
  if (!fs::is_regular_file(fname, ec)) return TScriptFileRead::notopened;
  std::ifstream in(fname, std::ios::binary);
  if (!in) return TScriptFileRead::notopened;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed seek makes tellg give -1, which must be caught before the cast to size_t below.
  if (size < 0) return TScriptFileRead::notopened;
  if (size > kMaxScriptFileBytes) return TScriptFileRead::toolarge;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  // An empty file skips the read and counts as read, with no bytes.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    bytes.clear();
    return TScriptFileRead::notopened;
  }
  return TScriptFileRead::read;
}

bool TDocument::AddJavaScript(const fs::path& fname) {
  std::vector<uint8_t> bytes;
  switch (ReadScriptFile(fname, bytes)) {
    case TScriptFileRead::read: break;
    case TScriptFileRead::toolarge:
      DocumentError(u"This script file is too large to be added: " + Utf8ToUtf16(fname.string()));
      return false;
    case TScriptFileRead::notopened:
      DocumentError(MessageText(27) + Utf8ToUtf16(fname.string()));
      return false;
  }
  // Added only after the read succeeded, so a refused file leaves the script list as it was.
  TNamedStream* entry = java.Add();
  if (!entry) return false;
  entry->name = Utf8ToUtf16(fname.filename().string());
  entry->added = true;
  // Both lengths are taken before the move below empties bytes.
  entry->length = static_cast<int32_t>(bytes.size());
  entry->datalen = entry->length;
  entry->data = std::move(bytes);
  entry->datapresent = true;
  SetStateToModified();
  return true;
}

}  // namespace vellumor
