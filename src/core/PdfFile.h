// The PDF file held whole in memory, read through one cursor, with the tokenizers, the
// dictionary list and the object table of the classic cross-reference road.
//
// TPdfFile carries the fields that every reader of the document shares (fi, flen, fpos, dirs,
// objs, er ...). The main window derives from it, so its methods read these fields by the
// names the readers use; tests, the probe and fuzzers use it without a window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/DynaArray.h"
#include "core/ObjectNumberTable.h"
#include "core/LargeBlocks.h"

namespace vellumor {

// One key of a dictionary read by ReadDictToDirs: the key token and its value tokens, with the
// file offsets the editing code splices at.
struct TDirEntry {
  std::vector<std::string> tokens;
  int32_t endpos = 0;    // start of the next key, or of the closing ">>" for the last one
  int32_t keypos = 0;    // offset of the key token
  int32_t valuepos = 0;  // first byte after the key token and its white space
};

// One row of the object table, indexed by object number.
struct TObjEntry {
  int32_t newnr = 0;   // number given when files are combined
  int32_t offset = 0;  // offset of "n g obj"
  int32_t gen = 0;
  int32_t kind = 0;    // 0 here; 2 would be "inside an object stream"
  bool fromxref = false;
  bool inuse = false;
  bool needed = false;
};

class TPdfFile {
 public:
  TPdfFile();
  virtual ~TPdfFile();
  TPdfFile(const TPdfFile&) = delete;
  TPdfFile& operator=(const TPdfFile&) = delete;

  // --- the in-memory file and its cursor ---
  const uint8_t* fi = nullptr;
  int32_t flen = 0;
  int32_t fpos = 0;
  const uint8_t* ofi = nullptr;
  int32_t oflen = 0;
  int32_t ofpos = 0;
  TByteBlock filedata;  // the opened file's bytes; fi points here unless swapped
  // Counts the loadings of filedata: a position kept for later reading names the one it is in.
  uint64_t filegeneration = 0;

  // --- dictionary list (see TDirsScope) ---
  // The list the readers fill; points at owndirs unless a reader installed its own.
  TDynaArray<TDirEntry>* dirs = nullptr;
  TDirEntry* adir = nullptr;
  TDynaArray<TDirEntry> owndirs{&adir};

  bool er = false;  // the load-error flag: readers set it and go on

  // --- object table and trailer ---
  TObjectNumberTable<TObjEntry> objs;  // read through objs[n], written through objs.Row(n)
  int32_t aobs = 0;
  bool alreadyscanned = false;
  int32_t rootobj = 0, rootgen = 0;
  bool rootsetted = false;
  int32_t infoobj = 0, infogen = 0;
  bool infosetted = false;
  int32_t eobj = 0, egen = 0;
  bool encryptsetted = false;
  // The bytes of the first /ID string of the newest trailer that has one (the permanent
  // identifier a save keeps, ISO 32000-1 14.4); empty when the file has none.
  std::string firstid;
  bool idsetted = false;
  int32_t trailerpos = 0;
  int32_t gxref = 0;            // offset of the newest cross-reference section
  int32_t prevxrefpos = 0;      // the next older section: /Prev of the trailer read last
  // The newest section is a cross-reference stream, or a trailer of the chain has /XRefStm
  // (a hybrid file): either way the file takes the rewriting road.
  bool xrefstreamfound = false;
  // A subsection header of the chain gave a negative first number or count, or more rows than
  // the rest of the file can hold: the rows were read as far as they go.
  bool xrefcountdamaged = false;
  bool failedcatalog = false;   // the catalog named by the trailer could not be read
  int32_t failedcatalogobj = 0, failedcataloggen = 0;
  bool inrepairpass = false;    // ReadTrailer runs in the repair pass over all trailers
  // Item of the version box the header selects: 0..5 for "1.2".."1.7", -1 for any other
  // version. Set by ReadCrossReference, reset by ResetForOpening.
  int32_t versionindex = -1;

  // --- hooks for long work; the main window overrides them ---
  virtual void SetProStatus(int32_t pro) {}
  virtual bool AbortRequested() { return false; }
  // Share of the file read so far (0..100) while LoadFileBytes reads it in parts.
  virtual void FileReadProgress(int32_t percent) {}

  // --- cursor ---
  void SeekFile(int32_t position) { fpos = position; }
  int32_t FilePosition() const { return fpos; }
  uint8_t ReadFileByte();  // past either end: CR, and the cursor still advances
  // Copies count bytes from the cursor; bytes outside the buffer are written as CR.
  void ReadFileBlock(void* destination, int32_t count);
  std::string ReadFileChars(int32_t count);
  bool MatchFileText(std::string_view text);
  void StepBackOneWord();

  // --- tokenizers ---
  std::string ReadToken();  // file syntax
  std::string ReadWord();   // up to white space, "[" or "<"
  // Content-stream syntax. The view points into fi when the token is a plain slice of it,
  // else into a buffer of this object; it stays valid until the next call or until fi changes.
  std::string_view ReadContentToken();
  int32_t ReadIntToken();
  // A decimal integer with optional sign that fits 32 bits, nothing else.
  static bool ParseInteger(std::string_view text, int32_t& value);

  // --- dictionaries ---
  void ReadDictToDirs();
  void ReadArrayToDirs();
  void ClearDirs();

  static int HexDigitValue(char c);
  static int DecimalDigitValue(char c);
  static std::string UnescapeName(std::string_view name);

  // --- object table ---
  bool findobjstart(int32_t obj, int32_t gen);
  void ReadXrefTable();
  void ReadTrailer();
  void ValidateXref();
  void ScanneGanzeDatei(bool uselastfoundobject);
  // Grows objs to hold n entries; false when n passes the largest object number.
  bool GrowObjs(int64_t n);
  int32_t ObjectsInUse() const;

  // --- the opening steps that work on bytes alone ---
  // Reads the file into filedata (fi, flen); false when it cannot be read or is too large.
  bool LoadFileBytes(const std::filesystem::path& fn);
  // Takes the bytes of a file already in memory (tests, fuzzers).
  void LoadFileBytes(std::vector<uint8_t> bytes);
  // Resets the object table, trailer fields and flags for a new opening.
  void ResetForOpening();
  // Version, end-of-file marker, startxref and the chain of classic sections with their
  // trailers, then the check of the table. Result 1 when the file must take the rewriting road
  // (no marker, no xref, a section without trailer, a cross-reference stream, a trailer with
  // /XRefStm); else 0. A /Prev chain is followed once, however it loops.
  int32_t ReadCrossReference();
  // The catalog check and, when it fails, the repair pass over all trailers and objects
  // (the table is rebuilt by a scan even when one ran before). Sets er when no catalog could
  // be found or the file is encrypted.
  void FindCatalog();
  // The PDF version from the header ("1.4" ...), empty when there is none.
  std::string HeaderVersion() const;

 private:
  // Adds an entry to dirs whose key starts at keypos and whose value at the cursor; its index,
  // or -1 with er set when the table cannot grow.
  int64_t StartDirEntry(int32_t keypos);
  bool HeaderAt(int32_t offset, int32_t number);
  std::vector<int32_t> FindWords(std::string_view word) const;
  bool CatalogAt(int32_t number, int32_t limit);

  std::string contenttoken_;  // ReadContentToken's buffer for tokens that differ from fi
  // Token lists of cleared entries, kept for the next entries: a long opening reads a million
  // of them, each a list of a few tokens, and most dictionaries are read only to be cleared.
  std::vector<std::vector<std::string>> sparetokens_;
};

// Points the cursor at another buffer for the lifetime of the scope, then restores fi, flen
// and fpos. Nests.
class TBufferSwap {
 public:
  TBufferSwap(TPdfFile& f, const uint8_t* buffer, int32_t length)
      : f_(f), fi_(f.fi), flen_(f.flen), fpos_(f.fpos) {
    f.fi = buffer;
    f.flen = length;
    f.fpos = 0;
  }
  ~TBufferSwap() {
    f_.fi = fi_;
    f_.flen = flen_;
    f_.fpos = fpos_;
  }
  TBufferSwap(const TBufferSwap&) = delete;
  TBufferSwap& operator=(const TBufferSwap&) = delete;

 private:
  TPdfFile& f_;
  const uint8_t* fi_;
  int32_t flen_;
  int32_t fpos_;
};

// Installs a dictionary list of its own for a reader and restores the outer one afterwards.
class TDirsScope {
 public:
  explicit TDirsScope(TPdfFile& f) : f_(f), saved_(f.dirs), list_(&f.adir) { f.dirs = &list_; }
  ~TDirsScope() {
    f_.ClearDirs();
    f_.dirs = saved_;
  }
  TDirsScope(const TDirsScope&) = delete;
  TDirsScope& operator=(const TDirsScope&) = delete;

 private:
  TPdfFile& f_;
  TDynaArray<TDirEntry>* saved_;
  TDynaArray<TDirEntry> list_;
};

}  // namespace vellumor
