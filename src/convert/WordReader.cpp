// Reading a Word 97-2003 document: the compound file and its streams, the file information
// block, the piece table that maps character positions to stream offsets, the story loop, the
// font names and the summary strings. The property, section, character and picture steps are in
// the other Word*.cpp files of this folder.
//
// Files that are no Word 97-2003 document (older formats, encrypted documents) are refused with
// a message naming the cause instead of being read as garbage.
#include <algorithm>

#include "convert/WordBytes.h"
#include "convert/WordImportModel.h"
#include "core/CodePage1252.h"
#include "core/HeapPreparation.h"
#include "core/Limits.h"

namespace vellumor {

using namespace wordbytes;

namespace {

// Turns a compound file into the window's text model in one pass, with rd holding the streams,
// offsets and tables for as long as that pass lasts. OpenWordBytes checks the header, copies the
// table offsets out of it, loads the tables, then runs ReadStory for the body and for the header
// and footer areas. ReadStory asks CpToFc where each character lies, so the piece table has to be
// loaded before it, just as the section table and the document options have to be loaded before
// the page setup. Whatever the outcome, rd is emptied at the end.
constexpr size_t kFibBytes = 898;
constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kMinWord97Fib = 0x00C0;
constexpr uint16_t kFibEncrypted = 0x0100;
constexpr uint16_t kFibWhichTblStm = 0x0200;

std::u16string WordAsciiText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

bool TWordImportModel::OpenWordFile(const std::filesystem::path& fname) {
  std::unique_ptr<storage::TCompoundFile> stg;
  std::string cause;
  rd = TWordReaderState{};
  if (storage::StgOpenStorage(fname, 0x10, stg, cause) != 0) {
    ShowErrorMessage(u"Can not open docfile!\n" + WordAsciiText(cause));
    cfeld = czeile = cchar = mfeld = mzeile = mchar = 0;
    needRefreshTableWidths = true;
    return false;
  }
  rd.storage = std::move(stg);
  // Empty bytes together with a storage already in rd tell OpenWordBytes to use that storage
  // rather than open one itself.
  return OpenWordBytes({});
}

// Reads from the given bytes, or from rd.storage when the bytes are empty and a storage is set.
// True only when the reading ran to its end without Escape; a refused file shows its message and
// gives false, while a stop by Escape gives false with no message from here.
bool TWordImportModel::OpenWordBytes(std::vector<uint8_t> bytes) {
  lastmessage.clear();
  bool result = false;
  if (!bytes.empty() || !rd.storage) {
    rd = TWordReaderState{};
    std::string cause;
    if (storage::StgOpenStorageOnBytes(std::move(bytes), rd.storage, cause) != 0) {
      ShowErrorMessage(u"Can not open docfile!\n" + WordAsciiText(cause));
      rd = TWordReaderState{};
      cfeld = czeile = cchar = mfeld = mzeile = mchar = 0;
      needRefreshTableWidths = true;
      return false;
    }
  }
  auto fail = [&](std::string_view why) {
    ShowErrorMessage(WordAsciiText(why));
    return false;
  };
  // The steps sit in a lambda so that each early return still reaches the cleanup below. Its own
  // return value is unused: result stays false unless the last step sets it.
  [&] {
    if (!rd.storage->OpenStream(u"WordDocument", rd.worddocument))
      return fail("The file is no Word document: it has no WordDocument stream.");
    ProcessMessages();
    const std::vector<uint8_t>& w = rd.worddocument;
    // The highest field read below ends at 0x1AA, well inside these 898 bytes, which is why the
    // results of the U16 and U32 calls on the header need no check.
    if (w.size() < kFibBytes) return fail("The Word document is damaged: its file information block is cut short.");
    uint16_t ident = 0, nfib = 0;
    U16(w, 0, ident);
    U16(w, 2, nfib);
    U16(w, 0x0A, rd.flags);
    if (ident != kWordIdent) return fail("The file is no Word 97-2003 document: its identification word is wrong.");
    if (nfib < kMinWord97Fib) return fail("The Word document is older than Word 97; only Word 97-2003 documents are read.");
    if (rd.flags & kFibEncrypted) return fail("The Word document is encrypted and cannot be read.");
    U32(w, 0x18, rd.fcMin);
    U32(w, 0x4C, rd.ccpText);
    U32(w, 0x50, rd.ccpFtn);
    U32(w, 0xA2, rd.fcStshf);
    U32(w, 0xCA, rd.fcPlcfSed);
    U32(w, 0xCE, rd.lcbPlcfSed);
    U32(w, 0xF2, rd.fcPlcfHdd);
    U32(w, 0xF6, rd.lcbPlcfHdd);
    U32(w, 0xFA, rd.fcPlcfBteChpx);
    U32(w, 0xFE, rd.lcbPlcfBteChpx);
    U32(w, 0x102, rd.fcPlcfBtePapx);
    U32(w, 0x106, rd.lcbPlcfBtePapx);
    U32(w, 0x112, rd.fcSttbfFfn);
    U32(w, 0x192, rd.fcDop);
    U32(w, 0x19A, rd.fcSttbfAssoc);
    U32(w, 0x1A2, rd.fcClx);
    U32(w, 0x1A6, rd.lcbClx);
    // A missing Data stream is no error; hasdata only records whether there is one.
    rd.hasdata = rd.storage->OpenStream(u"Data", rd.data);
    // A flag in the header says which of the two table streams is the valid one. All the fc
    // offsets for fonts, bins, sections, headers, pieces and options count from the start of that
    // stream.
    const char16_t* tablename = (rd.flags & kFibWhichTblStm) ? u"1Table" : u"0Table";
    if (!rd.storage->OpenStream(tablename, rd.table))
      return fail((rd.flags & kFibWhichTblStm) ? "The Word document is damaged: its table stream 1Table is missing."
                                               : "The Word document is damaged: its table stream 0Table is missing.");
    ReadFontNames();
    ReadBinTable(rd.fcPlcfBteChpx, rd.lcbPlcfBteChpx, rd.chpbins);
    ReadBinTable(rd.fcPlcfBtePapx, rd.lcbPlcfBtePapx, rd.papbins);
    ReadSectionTable(rd.fcPlcfSed, rd.lcbPlcfSed);
    ReadHeaderTable(rd.fcPlcfHdd, rd.lcbPlcfHdd);
    ReadStyleSheet();
    ReadPieceTable();
    ReadDocumentOptions();
    ReadDocumentStrings();
    ResetSectionProperties();
    ApplySectionAt(0);
    ApplyPageSetup();
    // The characters are most of the model: the heap gets their room at once.
    PrepareHeapFor(static_cast<size_t>(std::min<int64_t>(rd.ccpText, maxcharacters)) * sizeof(Teinzeichen) / 8 * 9);
    // The last position is inclusive. The subtraction is done in 64 bits, so an empty body gives
    // -1 and the loop does not run, where 32 bits would wrap to a huge position.
    ReadStory(0, static_cast<int64_t>(rd.ccpText) - 1);
    // Even header, odd header, even footer, odd footer, first header, first footer.
    static constexpr int32_t kAreas[6] = {3, 5, 4, 6, 1, 2};
    for (int32_t kind = 0; kind < 6 && !escapepressed; ++kind) ReadHeaderFooterStory(kAreas[kind], kind);
    result = !escapepressed;
    return result;
  }();
  // Frees the storage and the stream copies on success and failure alike; nothing may rely on rd
  // after this.
  rd = TWordReaderState{};
  cfeld = czeile = cchar = 0;
  mfeld = mzeile = mchar = 0;
  needRefreshTableWidths = true;
  return result;
}

// Walks the blocks at fcClx, skipping those of type 1 by their length, until the piece table of
// type 2. It holds n + 1 positions of 4 bytes and then n descriptors of 8 bytes, so lcb is 12n +
// 4: with lcb 28 there are 2 pieces, positions at base + 0, 4 and 8, and stream offsets at base +
// 14 and 22. When the table is damaged or absent both lists stay empty, and CpToFc treats the text
// as one run.
void TWordImportModel::ReadPieceTable() {
  rd.piececps.clear();
  rd.piecefcs.clear();
  const std::vector<uint8_t>& t = rd.table;
  uint64_t at = rd.fcClx;
  const uint64_t end = static_cast<uint64_t>(rd.fcClx) + rd.lcbClx;
  while (at < end) {
    uint8_t clxt = 0;
    if (!U8(t, at, clxt)) return;
    if (clxt == 1) {
      uint16_t cb = 0;
      if (!U16(t, at + 1, cb)) return;
      at += 3 + static_cast<uint64_t>(cb);
    } else if (clxt == 2) {
      uint32_t lcb = 0;
      if (!U32(t, at + 1, lcb)) return;
      if (lcb < 4 || !Has(t, at + 5, lcb)) return;
      const uint64_t n = (static_cast<uint64_t>(lcb) - 4) / 12;
      const uint64_t base = at + 5;
      rd.piececps.resize(n + 1);
      rd.piecefcs.resize(n);
      for (uint64_t i = 0; i <= n; ++i) rd.piececps[i] = Get32(&t[base + 4 * i]);
      for (uint64_t i = 0; i < n; ++i) rd.piecefcs[i] = Get32(&t[base + 4 * (n + 1) + 8 * i + 2]);
      // With no pieces the single position is dropped too, so that the two lists are either both
      // empty or differ by exactly one entry.
      if (n == 0) rd.piececps.clear();
      rd.piecessorted = NonDecreasing(rd.piececps);
      return;
    } else {
      at += 1;
    }
  }
}

// Gives the stream offset of a character position and whether the character takes two bytes there.
// Without pieces the text is one run of single bytes from fcMin. False when no piece holds the
// position or the offset does not fit 32 bits.
bool TWordImportModel::CpToFc(uint32_t cp, uint32_t& fc, bool& wide) const {
  if (rd.piecefcs.empty()) {
    const uint64_t f = static_cast<uint64_t>(rd.fcMin) + cp;
    if (f > UINT32_MAX) return false;
    fc = static_cast<uint32_t>(f);
    wide = false;
    return true;
  }
  const int64_t i = LastSpanHolding(rd.piececps, rd.piecessorted, cp);
  if (i < 0) return false;  // no piece holds it: its FC is undefined
  const uint32_t pfc = rd.piecefcs[static_cast<size_t>(i)];
  const uint64_t off = cp - rd.piececps[static_cast<size_t>(i)];
  uint64_t f = 0;
  // Bit 30 marks single-byte text, whose offset is stored doubled: 0x40001000 with off 5 gives
  // 0x1000 / 2 + 5 = 0x805. Without the bit each character takes two bytes: 0x1000 with off 5
  // gives 0x100A.
  if (pfc & 0x40000000u) {
    f = (pfc & ~0x40000000u) / 2 + off;
    wide = false;
  } else {
    f = pfc + 2 * off;
    wide = true;
  }
  if (f > UINT32_MAX) return false;
  fc = static_cast<uint32_t>(f);
  return true;
}

// Feeds the characters from first to last, both included, to ImportCharacter. Table and field
// state start afresh for each story, but charactersread runs on, so the character limit covers
// body, headers and footers together. An unreadable position ends the story and keeps what was
// read before it.
void TWordImportModel::ReadStory(int64_t first, int64_t last) {
  ResetTableState();
  rd.fields.clear();
  rd.fieldsdeeper = 0;
  rd.fieldcodes = 0;
  rd.streamresult = 0;
  rd.storylast = last;
  if (first < 0) return;
  int64_t cp = first;
  int32_t lastpercent = -1;
  int64_t nextpercentcp = first;
  const std::vector<uint8_t>& w = rd.worddocument;
  while (rd.streamresult == 0 && cp <= last && !escapepressed) {
    // Has to come before the cast to 32 bits below, which would otherwise wrap a large position
    // back to the start of the text.
    if (cp > UINT32_MAX || rd.charactersread >= maxcharacters) {
      if (rd.charactersread >= maxcharacters) limits::Tripped("MaxWordImportCharacters");
      rd.streamresult = 1;
      break;
    }
    uint32_t fc = 0;
    bool wide = false;
    if (!CpToFc(static_cast<uint32_t>(cp), fc, wide)) {
      rd.streamresult = 1;
      break;
    }
    if (wide) {
      uint16_t u = 0;
      if (!U16(w, fc, u)) {
        rd.streamresult = 1;
        break;
      }
      rd.ch = static_cast<char16_t>(u);
    } else {
      uint8_t b = 0;
      if (!U8(w, fc, b)) {
        rd.streamresult = 1;
        break;
      }
      rd.ch = Cp1252ToUnicode(b);
    }
    rd.fc = fc;
    // Advanced before the character is handled: during ImportCharacter rd.cp is the position after
    // the character, while rd.fc is still the offset of the character itself.
    ++cp;
    rd.cp = static_cast<uint32_t>(cp);
    ++rd.charactersread;
    ImportCharacter();
    // The percentage is worked out only at the positions where it can change, not with a
    // division for every character.
    if (last != first && cp >= nextpercentcp) {
      const int32_t percent = static_cast<int32_t>((cp - first) * 100 / (last - first));
      if (percent != lastpercent) {
        lastpercent = percent;
        SetProStatus(percent);
        ProcessMessages();
      }
      // The first position at which the next whole percent is reached, rounded up. For first 0 and
      // last 999, percent 0 gives (999 + 99) / 100 = 10, and at 10 the division above yields 1.
      nextpercentcp = first + ((static_cast<int64_t>(percent) + 1) * (last - first) + 99) / 100;
    }
  }
  SetProStatus(0);
}

// Keeps one entry per font record, even when the name is empty, so that an index into fontnames
// stays the record's number. A list cut short keeps the names read so far.
void TWordImportModel::ReadFontNames() {
  rd.fontnames.clear();
  const std::vector<uint8_t>& t = rd.table;
  uint32_t count = 0;
  if (!U32(t, rd.fcSttbfFfn, count)) return;
  uint64_t p = static_cast<uint64_t>(rd.fcSttbfFfn) + 4;
  for (uint32_t k = 0; k < count; ++k) {
    uint8_t cbFfnM1 = 0;
    if (!U8(t, p, cbFfnM1)) return;
    // The length byte does not count itself, so a value of 51 means a record of 52 bytes, with
    // room for 6 UTF-16 units from offset 40. The step is at least 1, so a damaged count ends at
    // the end of the table at the latest.
    const uint64_t next = p + cbFfnM1 + 1;
    std::u16string name;
    // The name ends at its zero, and never past its own record.
    for (uint64_t q = p + 40; q + 2 <= next && Has(t, q, 2); q += 2) {
      const char16_t c = static_cast<char16_t>(Get16(&t[q]));
      if (c == 0) break;
      name.push_back(c);
    }
    rd.fontnames.push_back(std::move(name));
    p = next;
  }
}

// A field that lies outside the table stream keeps the value rd was created with. fFacingPages
// later helps to choose the row of page rules in ApplyPageSetup.
void TWordImportModel::ReadDocumentOptions() {
  uint8_t first = 0;
  if (U8(rd.table, rd.fcDop, first)) rd.fFacingPages = first & 1;
  uint16_t tab = 0;
  if (U16(rd.table, static_cast<uint64_t>(rd.fcDop) + 10, tab)) rd.dxaTab = tab;
}

void TWordImportModel::ReadDocumentStrings() {
  const std::vector<uint8_t>& t = rd.table;
  uint64_t at = rd.fcSttbfAssoc;
  uint16_t cdata = 0, cbextra = 0;
  if (!U16(t, at, cdata)) return;
  at += 2;
  // A first word of 0xFFFF means UTF-16 strings with 16-bit lengths, and the real count follows.
  // Otherwise that word is the count, and the strings are code page 1252 with one-byte lengths.
  const bool extended = cdata == 0xFFFF;
  if (extended) {
    if (!U16(t, at, cdata)) return;
    at += 2;
  }
  if (!U16(t, at, cbextra)) return;
  at += 2;
  // Maps an entry's place in the file to its index in DokumentProps, -1 for entries that are
  // passed over: entry 2 goes to 0 and entry 4 to 6. Passed-over entries must still be parsed,
  // since only their length tells where the next one starts.
  static constexpr int kEntry[9] = {-1, -1, 0, 1, 6, 7, 2, -1, -1};
  for (uint32_t i = 0; i < cdata; ++i) {
    std::u16string s;
    if (extended) {
      uint16_t n = 0;
      if (!U16(t, at, n) || !Has(t, at + 2, 2ull * n)) return;
      for (uint16_t k = 0; k < n; ++k) s.push_back(static_cast<char16_t>(Get16(&t[at + 2 + 2ull * k])));
      at += 2 + 2ull * n;
    } else {
      uint8_t n = 0;
      if (!U8(t, at, n) || !Has(t, at + 1, n)) return;
      for (uint8_t k = 0; k < n; ++k) s.push_back(Cp1252ToUnicode(t[at + 1 + k]));
      at += 1 + static_cast<uint64_t>(n);
    }
    at += cbextra;
    if (i < 9 && kEntry[i] >= 0) DokumentProps[static_cast<size_t>(kEntry[i])] = std::move(s);
    if (i >= 8) return;
  }
}

}  // namespace vellumor
