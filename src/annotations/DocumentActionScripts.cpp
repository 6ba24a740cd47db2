// The actions of an annotation or field (/A, /AA) kept as text for the link commands and the
// writer, and the three form scripts the program evaluates itself: calculation (/C), keystroke
// (/K) and format (/F). Nothing read here runs or opens anything.
//
// The readers parse texts with the file's tokenizer: a text becomes the read buffer for a while
// (TTextParse restores the buffer, the cursor and the dictionary list on every path), and a
// reference is always looked up in the document file, whatever buffer is being parsed.
#include "annotations/CommentKeys.h"
#include "core/Filters.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"
#include "document/Document.h"
#include "document/PageUse.h"
#include "document/TokenText.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

// The current dictionary entry, kept across a reader that installs lists of its own.
struct TCurrentEntryKeep {
  TPdfFile& f;
  TDirEntry* const entry;
  explicit TCurrentEntryKeep(TPdfFile& file) : f(file), entry(file.adir) {}
  ~TCurrentEntryKeep() { f.adir = entry; }
};

// A buffer to read with the tokenizer and a dictionary list of its own; everything as before at
// the end of the scope (members end in reverse order: the entry is put back last).
struct TTextParse {
  TCurrentEntryKeep keep;
  TBufferSwap swap;
  TDirsScope dirs;
  TTextParse(TPdfFile& f, const uint8_t* data, int32_t len) : keep(f), swap(f, data, len), dirs(f) {}
};

// A text as bytes, one per unit (the form in which entry texts hold the file's bytes).
std::string UnitsToBytes(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t u : text) bytes += static_cast<char>(u & 0xFF);
  return bytes;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::u16string TDocument::ResolveDictToText(const uint8_t* data, int32_t len) {
  if (!adir) return {};
  // A dictionary in place is written as it stands, without a copy of its tokens.
  if (const std::vector<std::string>& here = adir->tokens; here.size() <= 3 || here[3] != "R")
    return TokensAsLines(here, u"\r\n");
  const std::vector<std::string> t = adir->tokens;
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(t, obj, gen)) return {};
  TTextParse parse(*this, data, len);
  if (!findobjstart(obj, gen)) return {};
  // A reference to something other than a dictionary is no damage of the file.
  const bool erbefore = er;
  ReadDictToDirs();
  er = erbefore;
  std::u16string text = BytesToUnits(t[0]) + u" <<\r";
  for (uint32_t k = 0; k < dirs->Count(); ++k)
    for (const std::string& token : (*dirs)[k].tokens) text += u"\r" + BytesToUnits(token);
  return text + u"\r>>\r";
}

std::u16string TDocument::ReadJavaScriptStream(const uint8_t* data, int32_t len) {
  if (!adir || adir->tokens.size() < 2) return {};
  const std::vector<std::string> t = adir->tokens;
  if (!IsReference(t)) {
    // A string: hexadecimal or literal, UTF-16 after a byte-order mark (else the script's own
    // calls, such as AFSimple_Calculate, could not be found in it).
    return InterPretString(BytesToUnits(t[1]));
  }
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(t, obj, gen)) return {};
  TTextParse parse(*this, data, len);
  if (!findobjstart(obj, gen)) return {};
  const int32_t start = fpos;
  // Only the byte filters can hold a script; another one gets its line and no script.
  std::vector<std::string> filters;
  ForEachDictEntry(*this, start, [&](const TDirEntry& e) {
    if (e.tokens.size() > 1 && e.tokens[0] == "/Filter") ReadFilterNames(*this, e.tokens, filters);
  });
  for (const std::string& name : filters) {
    if (FilterKindOf(name, kByteFilters) == TFilterKind::Unknown) {
      AddToStatusMemo(MessageText(10) + WidenBytes(name));
      return {};
    }
  }
  SeekFile(start);
  filters.clear();
  bool hasfilters = false, haslength = false;
  int32_t length = 0;
  std::u16string script;
  if (ReadFontStream(filters, hasfilters, length, haslength, {}))
    script = konverttoWide(BytesToUnits(std::string_view(reinterpret_cast<const char*>(sbuf.data()), sbuf.size())));
  sbuf.clear();
  slen = 0;
  return script;
}

std::u16string TDocument::ReadActionJavaScript(const std::u16string& str, const uint8_t* data, int32_t len) {
  const std::string bytes = UnitsToBytes(str);
  TTextParse parse(*this, Bytes(bytes), static_cast<int32_t>(bytes.size()));
  ReadToken();  // the key
  const bool erbefore = er;
  ReadDictToDirs();
  er = erbefore;
  std::u16string script;
  for (uint32_t k = 0; k < dirs->Count(); ++k) {
    adir = dirs->GetObject(k);
    if (!adir->tokens.empty() && adir->tokens[0] == "/JS") script = ReadJavaScriptStream(data, len);
  }
  return script;
}

void TDocument::ReadAdditionalActions() {
  if (!acom || !adir) return;
  TComment* const com = acom;
  const uint8_t* const data = fi;
  const int32_t len = flen;
  com->aactions = ResolveDictToText(data, len);
  const std::string bytes = UnitsToBytes(com->aactions);
  TTextParse parse(*this, Bytes(bytes), static_cast<int32_t>(bytes.size()));
  if (ReadToken() != "/AA") return;
  const bool erbefore = er;
  ReadDictToDirs();
  er = erbefore;
  for (uint32_t k = 0; k < dirs->Count(); ++k) {
    adir = dirs->GetObject(k);
    if (adir->tokens.empty()) continue;
    const std::string& trigger = adir->tokens[0];
    TEntryText* script = trigger == "/C" ? &com->cscript : trigger == "/K" ? &com->kscript
                           : trigger == "/F" ? &com->fscript
                                             : nullptr;
    if (!script) continue;  // other triggers stay in aactions only
    *script = ReadActionJavaScript(ResolveDictToText(data, len), data, len);
    if (trigger == "/C") com->cscriptissimple = script->find(u"AFSimple_Calculate") != std::u16string::npos;
  }
}

void TDocument::ReadAction() {
  if (!acom || !adir) return;
  // A referenced action dictionary is written out; one that cannot be read leaves `action`.
  std::u16string text = ResolveDictToText(fi, flen);
  if (!text.empty()) acom->action = std::move(text);
}

}  // namespace vellumor
