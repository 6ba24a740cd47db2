// The file combiner's working state, shared by its source files (not for other users).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/PdfFile.h"
#include "pages/CombinerText.h"
#include "pages/FileCombiner.h"

namespace vellumor::combiner {

// One output object: row k describes object k + 1.
struct TMergeXrefRow {
  int64_t offset = 0;
  int32_t gen = 0;
  bool inuse = true;
};

// One node of an input's page tree.
struct TMergeKid {
  int32_t obj = 0, gen = 0;
  int32_t parent = -1;  // index of the node whose /Kids named it; -1 for the kids of the root
  bool visited = false;
  bool haskids = false;
  bool pagesnode = false;    // says /Type /Pages
  bool otherkind = false;    // says a /Type that is neither /Page nor /Pages: no page
  bool hasmediabox = false;  // has a /MediaBox of its own
};

// The output file: written through a buffer into a new file beside the target, renamed over the
// target when complete. Offsets are 64-bit; a write error is kept and reported at the end.
class TOutputFile {
 public:
  ~TOutputFile();
  bool Open(const std::filesystem::path& target);
  void Write(std::string_view bytes);
  int64_t Length() const { return length_; }
  bool Failed() const { return failed_; }
  // Cuts the file back to length (an input stopped while it was copied).
  void Truncate(int64_t length);
  // Overwrites bytes already written (the header's version).
  void Patch(int64_t position, std::string_view bytes);
  // Writes what is buffered, closes and renames the file over the target; false on any error.
  bool Finish();
  // Closes and removes the new file; the target stays as it was.
  void Discard();

 private:
  bool Flush();
  std::FILE* file_ = nullptr;
  std::filesystem::path temp_, target_;
  std::string buffer_;
  int64_t length_ = 0;   // bytes written, buffered ones included
  int64_t flushed_ = 0;  // bytes in the file
  bool failed_ = false;
};

// A key and its value as the output writes it: references renumbered, uses renamed.
struct TNamedValue {
  std::string key;    // string keys: their bytes; name keys: the name token
  std::string value;  // tokens, blank-separated
};

// What one input adds to the output beyond its objects. Collected while it is loaded and taken
// over only when all of its objects were written, so an input stopped half-way leaves nothing.
struct TInputParts {
  int32_t pages = 0;
  std::string kid;  // "n g R " of its page-tree root
  std::vector<TOutlineItem> outline;
  // Form: the top-level fields ("n g R"), the full names of all its fields after renaming, and
  // the entries of its /AcroForm other than /Fields.
  std::vector<std::string> fields;
  std::set<std::u16string> fieldnames;
  std::vector<TKeyTokens> acroform;
  std::vector<TKeyTokens> resources;  // /DR's categories: key, then "<<" ... ">>" or any value
  std::vector<TNamedValue> destsdict, deststree, embedded, javascript;
  std::vector<std::pair<int32_t, std::string>> pagelabels;  // page index in the input, label dictionary
  bool haspagelabels = false;
  std::vector<TKeyTokens> viewer;  // /PageMode, /PageLayout, /ViewerPreferences, /OpenAction, /Lang
};

// One input while it is read.
class TInputFile : public TPdfFile {
 public:
  // The reference tokens t[i .. i + 2] ("n g R"), when they are one.
  static bool Reference(const std::vector<std::string>& t, size_t i, int32_t& obj, int32_t& gen);
  // The entries of a dictionary value (direct tokens, or a reference read in place): keys and
  // value tokens, the references not renumbered. Empty when it is none.
  std::vector<TKeyTokens> DictionaryOf(const std::vector<std::string>& value);
  // The tokens inside an array value (direct, or a reference read in place).
  std::vector<std::string> ArrayOf(const std::vector<std::string>& value);
  // The value of object (obj, gen) as tokens ("<<" ... ">>", "[" ... "]" or one token).
  std::vector<std::string> ObjectTokens(int32_t obj, int32_t gen);
};

// "D:YYYYMMDDHHmmSS" with the zone the local date had then; a date without a day is the present.
std::string PdfDateText(TInfoDate d);

class TCombiner {
 public:
  TCombiner(const TCombineFields& fields, const TCombineHost& host) : fields_(fields), host_(host) {}
  TCombineResult Run(const std::filesystem::path& fn0, const std::vector<std::filesystem::path>& inputs);

 private:
  friend class TObjectCopier;
  struct TListEntry {
    std::filesystem::path file;
    size_t report = 0;    // the input it stands for
    bool temporary = false;
  };

  // ---- reading an input (FileCombiner.cpp)
  void ProcessInput(std::vector<TListEntry>& list, size_t index);
  bool MakePlainCopy(std::vector<TListEntry>& list, size_t index);
  bool WalkPageTree(TInputFile& in, int32_t rootobj, int32_t rootgen, std::vector<TMergeKid>& kids);
  void ReadOutline(TInputFile& in, int32_t outobj, int32_t outgen, TInputParts& parts);
  void Error(const std::u16string& text);
  void Status(const std::u16string& line);
  bool Breaking();

  // ---- copying (CombinerCopy.cpp); false when stopped
  bool CopyObjects(TInputFile& in, const std::vector<TMergeKid>& kids, int32_t rootobj,
                   const std::vector<std::string>& rootbox);

  // ---- forms, names and catalog entries (CombinerNames.cpp)
  void CollectCatalogParts(TInputFile& in, const std::vector<TKeyTokens>& catalog, TInputParts& parts);
  void CollectForm(TInputFile& in, const std::vector<std::string>& value, TInputParts& parts);
  void CollectNameTree(TInputFile& in, const std::vector<std::string>& value, std::vector<TNamedValue>& out,
                       bool numbers);
  void DecideDestRenames(TInputParts& parts);
  void MergeParts(TInputParts& parts);
  // The tokens with references renumbered for the output and renamed destinations followed.
  std::vector<std::string> Renumbered(std::vector<std::string> t) const;
  TRenumber Renumbering() const;

  // ---- output (CombinerOutput.cpp)
  void WriteLine(std::string_view line);
  int32_t StartObject(int32_t gen = 0);  // a new object at the end of the output: its number
  int32_t WriteOutline();  // the outline root's number
  int32_t WriteInfo();
  int32_t WriteCatalog(int32_t outlines);
  void WritePageRoot();
  void WriteTable(int32_t info, int32_t catalog);
  void WriteNames(std::string& catalog);
  std::string FormEntry();

  const TCombineFields& fields_;
  const TCombineHost& host_;
  TCombineResult result_;
  TOutputFile out_;
  std::vector<TMergeXrefRow> rows_;  // row 0 is object 1, the new root
  int32_t counter_ = 2;              // the next free output number
  bool toolarge_ = false;
  std::u16string lasterror_;  // the last message said, so one input does not say the same twice

  // The input being read (its table holds the new numbers) and its renames.
  TInputFile* in_ = nullptr;
  TDestRenames destrenames_;
  std::unordered_map<int32_t, std::string> fieldtitles_;  // field object -> its new /T token

  // Accumulated over all inputs.
  int64_t pagecount_ = 0;
  std::string kidstext_;
  std::vector<TOutlineItem> outline_;
  std::vector<std::string> fields_refs_;
  std::set<std::u16string> fieldnames_;
  std::vector<TKeyTokens> acroform_;
  std::vector<TKeyTokens> resources_;
  bool needappearances_ = false;
  int64_t sigflags_ = 0;
  std::vector<std::string> calcorder_;
  std::map<std::string, std::string> deststree_, embedded_, javascript_;  // keys: string bytes
  std::vector<std::pair<int64_t, std::string>> pagelabels_;
  bool anypagelabels_ = false;
  std::vector<std::pair<int64_t, int32_t>> labelstarts_;  // (first page, has labels) per input read
  std::vector<TKeyTokens> viewer_;
  bool viewertaken_ = false;
  int32_t versionindex_ = -1;  // the highest of the inputs' versions
};

}  // namespace vellumor::combiner
