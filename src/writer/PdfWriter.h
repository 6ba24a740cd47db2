// The state of one save: the output file, the object numbers handed out, the cross-reference
// entries and the texts the writers insert into kept objects. It lives for one call of
// SavePDFNEW; nothing of it outlives the save except what the writers store in the document.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/AtomicOutput.h"
#include "writer/DocumentObjectsPlan.h"
#include "writer/AnnotSaveState.h"

namespace vellumor {

struct TXrefEntry {
  int32_t obj = 0;
  int64_t pos = 0;  // offset of the object's first line; for a free entry the next free number
  int32_t gen = 0;
  bool inuse = false;
};

// Resource kinds in the order of the resource table (`ress`): 1 ColorSpace ... 7 Properties.
enum TResKind { kResColorSpace = 1, kResXObject, kResExtGState, kResFont, kResPattern, kResShading, kResProperties };

// What a copied object receives at one source offset.
struct TPatch {
  enum TKind {
    kMissingResourceDicts,  // first key of a kept /Resources: the sub-dictionaries it lacks
    kFontResources,         // end of a kept /Font sub-dictionary
    kCategoryResources,     // first key of a kept /XObject, /ColorSpace ... sub-dictionary
    kCatalogPageMode,       // /PageMode entry: inserted, or replacing the old one
    kCatalogDisableKey,     // "old" after the slash of a key that readers must no longer see
    kCatalogPages,          // the catalog's /Pages value: the Pages node under its new number
    kInsertText,            // the text of `insertions` at this position (catalog entries of new objects)
    kCatalogAcroForm,       // a new /AcroForm entry
  };
  int32_t pos = 0;
  TKind kind = kMissingResourceDicts;
  int32_t page = 0;      // index in `pages`
  int32_t category = 0;  // TResKind
  int32_t skip = 0;      // source bytes the patch replaces
};

// A picture object made before it is written: its dictionary line, its stream data and, for
// JBIG2, the globals stream that follows it; error says why it could not be made.
struct TPictureOutput {
  int32_t width = 0, height = 0, bpc = 8;
  std::string dictline;
  std::vector<uint8_t> data, globals;
  std::u16string error;
};

class TPdfWriter {
 public:
  TAtomicOutput out;
  int32_t lastobjnr = 0;
  int32_t extraobjnr = 0;
  std::vector<TXrefEntry> xrefentries;
  // Numbers given to an in-use object in this save: a second one fails the save.
  std::unordered_set<int32_t> written;
  int64_t objpos = 0;
  int64_t infopos = -1;
  int64_t xrefpos = 0;
  // Resource texts by kind (index TResKind): entries every patched sub-dictionary receives.
  std::string restexts[8];
  std::string metadataentry, acroformentry, namesentry, outlinesentry;
  // Patch positions, sorted by position.
  std::vector<TPatch> patches;
  std::map<int32_t, std::string> insertions;
  // Content streams of changed or deleted pages that a live unchanged page still shows.
  std::unordered_set<int32_t> keptcontents;
  // The number the Pages node is written under (the catalog's, unless that one is taken).
  int32_t pagesnodeobj = 0, pagesnodegen = 0;
  // The source numbers of the pages, by number: planning asks once per page and annotation.
  std::vector<bool> pagenumbers;
  bool IsPageNumber(int32_t obj) const {
    return obj > 0 && static_cast<size_t>(obj) < pagenumbers.size() && pagenumbers[static_cast<size_t>(obj)];
  }
  bool aborted = false;
  std::u16string abortmessage;  // why a writer stopped the save (empty for Escape)
  std::string line;
  // Numbers of the document-level objects this save writes anew.
  TDocumentObjectsPlan docplan;
  // The annotation writer's part of the save.
  TAnnotSaveState annots;

  // Output primitives: a line ends with CR, LF or CR LF.
  void WritePDFText(std::string_view s) { out.Write(s); }
  void WritePDFLine(std::string_view s) {
    out.Write(s);
    out.WriteByte(13);
  }
  void WritePDFLineLF(std::string_view s) {
    out.Write(s);
    out.WriteByte(10);
  }
  void WritePDFLineCRLF(std::string_view s) {
    out.Write(s);
    out.Write("\r\n", 2);
  }
  // A new object above the source's numbers: its entry, then "n 0 obj".
  int32_t NewObject();
  // An object written under a number it already has (kept, or planned).
  void StartObject(int32_t obj, int32_t gen);
  // The next number above the planned range.
  int32_t TakeExtraNumber() { return ++extraobjnr; }
  void AddXref(int32_t obj, int32_t gen, int64_t pos, bool inuse);
  // Builds and writes the table; false when two in-use entries share a number.
  bool WriteXrefTable();
  // The lowest number above 0 not in use (0 when there is none): entry 0's link.
  int32_t highestinuse = 0;
};

// A number of a dictionary as the shortest text that reads back as the same float ("595.276",
// never an exponent): fifteen digits of the float's double ("595.276000976562") would move boxes
// by the float's rounding error.
std::string PlainNumber(float v);

// "0000000042" and the like: text padded with zeros in front to width characters.
std::string PadWithZeros(std::string text, size_t width);

}  // namespace vellumor
