// The byte-level steps of opening a file: the file into memory, the header version, the
// end-of-file marker, "startxref", the chain of classic sections along /Prev, the check of the
// table, and the search for the catalog with its repair pass over all trailers and objects.
//
// Files whose cross-reference data lies in a stream (also hybrid files, whose trailer has
// /XRefStm) are not read here: the result 1 sends them to the rewriting reader.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "core/FileTokens.h"
#include "core/Limits.h"
#include "core/PdfFile.h"

namespace vellumor {

namespace {

inline bool IsWordDelim(uint8_t c) { return IsFileWordDelim(c); }

// The file is read in parts of this size so the progress bar moves.
constexpr size_t kReadPartBytes = 5242880;

}  // namespace

bool TPdfFile::LoadFileBytes(const std::filesystem::path& fn) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fn, ec)) return false;
  uintmax_t size = std::filesystem::file_size(fn, ec);
  if (ec || size > static_cast<uintmax_t>(limits::kMaxFileBytes)) return false;
  std::FILE* f = std::fopen(fn.c_str(), "rb");
  if (!f) return false;

  fi = nullptr;
  flen = 0;
  fpos = 0;
  if (!filedata.Allocate(static_cast<size_t>(size))) {
    std::fclose(f);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    size_t part = std::min<size_t>(kReadPartBytes, static_cast<size_t>(size) - done);
    size_t got = std::fread(filedata.data() + done, 1, part, f);
    done += got;
    if (got < part) break;  // the file shrank or could not be read further
    if (done < size) FileReadProgress(static_cast<int32_t>(done * 100 / size));
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  filedata.Truncate(done);
  ++filegeneration;
  fi = filedata.data();
  flen = static_cast<int32_t>(done);
  return ok;
}

void TPdfFile::LoadFileBytes(std::vector<uint8_t> bytes) {
  if (bytes.size() > static_cast<size_t>(limits::kMaxFileBytes)) bytes.resize(static_cast<size_t>(limits::kMaxFileBytes));
  filedata.Assign(bytes);
  ++filegeneration;
  fi = filedata.data();
  flen = static_cast<int32_t>(filedata.size());
  fpos = 0;
}

void TPdfFile::ResetForOpening() {
  if (!dirs) dirs = &owndirs;
  ClearDirs();
  objs.clear();
  aobs = 0;
  alreadyscanned = false;
  rootobj = rootgen = 0;
  rootsetted = false;
  infoobj = infogen = 0;
  infosetted = false;
  eobj = egen = 0;
  encryptsetted = false;
  firstid.clear();
  idsetted = false;
  trailerpos = 0;
  gxref = 0;
  prevxrefpos = 0;
  xrefstreamfound = false;
  xrefcountdamaged = false;
  failedcatalog = false;
  failedcatalogobj = failedcataloggen = 0;
  inrepairpass = false;
  versionindex = -1;
  er = false;
  fpos = 0;
}

std::string TPdfFile::HeaderVersion() const {
  if (flen < 8) return {};
  const uint8_t* v = fi + 5;
  if (v[0] < '0' || v[0] > '9' || v[1] != '.' || v[2] < '0' || v[2] > '9') return {};
  return std::string(reinterpret_cast<const char*>(v), 3);
}

// Offsets of every whole word equal to `word` as ReadWord reads the buffer from offset 0.
std::vector<int32_t> TPdfFile::FindWords(std::string_view word) const {
  std::vector<int32_t> found;
  const size_t w = word.size();
  if (w == 0 || flen < static_cast<int32_t>(w)) return found;
  const uint8_t* b = fi;
  const size_t len = static_cast<size_t>(flen);
  size_t p = 0;
  while (p + w <= len) {
    const void* hit = memmem(b + p, len - p, word.data(), w);
    if (!hit) break;
    size_t q = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b);
    p = q + 1;
    if (q > 0 && !IsWordDelim(b[q - 1])) continue;
    if (q + w < len && !IsWordDelim(b[q + w])) continue;
    found.push_back(static_cast<int32_t>(q));
  }
  return found;
}

int32_t TPdfFile::ReadCrossReference() {
  if (!dirs) dirs = &owndirs;
  int32_t result = 0;

  // Version: items 0..5 of the version box are "1.2" to "1.7".
  SeekFile(5);
  std::string version = ReadFileChars(3);
  versionindex = -1;
  if (version.size() == 3 && version[0] == '1' && version[1] == '.' && version[2] >= '2' && version[2] <= '7')
    versionindex = version[2] - '2';

  // The end-of-file marker, searched from the last word backwards; "%%EO" and "%%E" stand in
  // for a marker cut short.
  bool marker = false;
  for (std::string_view m : {std::string_view("%%EOF"), std::string_view("%%EO"), std::string_view("%%E")}) {
    SeekFile(flen);
    er = false;
    StepBackOneWord();
    int32_t pos = fpos;
    const int32_t mlen = static_cast<int32_t>(m.size());
    for (;;) {
      if (pos >= 0 && int64_t{pos} + mlen <= flen && std::memcmp(fi + pos, m.data(), m.size()) == 0) {
        SeekFile(pos + mlen);
        marker = true;
        break;
      }
      if (pos <= 0) break;
      // The next position back where a test can match is the previous "%".
      const void* prev = memrchr(fi, '%', static_cast<size_t>(std::min(pos, flen)));
      if (!prev) break;
      pos = static_cast<int32_t>(static_cast<const uint8_t*>(prev) - fi);
    }
    if (marker) break;
  }
  if (!marker) {
    er = true;
    return 1;
  }

  std::vector<int32_t> xrefWords;
  bool xrefWordsFound = false;
  auto xrefs = [&]() -> const std::vector<int32_t>& {
    if (!xrefWordsFound) {
      xrefWords = FindWords("xref");
      xrefWordsFound = true;
    }
    return xrefWords;
  };

  // From after the marker back over the offset to "startxref".
  StepBackOneWord();
  StepBackOneWord();
  StepBackOneWord();
  bool startxref = false;
  while (fpos <= flen) {
    if (ReadToken() == "startxref") {
      startxref = true;
      break;
    }
  }
  if (!startxref) {
    // Without "startxref" the number two tokens after the first "xref" serves as the offset.
    if (xrefs().empty()) {
      er = true;
      return 1;
    }
    SeekFile(xrefs().front());
    ReadToken();
    ReadToken();
  }
  int32_t stated = ReadIntToken();

  // A cross-reference stream shows its /Type /XRef within the first tokens of its object.
  if (stated != 0) {
    SeekFile(stated);
    int64_t opens = 0, closes = 0;
    for (int64_t i = 0; fpos <= flen && (i < 1000 || opens > closes); ++i) {
      std::string t = ReadToken();
      if (t == "<<")
        ++opens;
      else if (t == ">>")
        ++closes;
      else if (t == "/XRef") {
        xrefstreamfound = true;
        break;
      }
    }
  }
  gxref = stated;
  if (xrefstreamfound) return 1;

  // The chain of sections along /Prev, each read once.
  std::set<int32_t> visited;
  int32_t offset = stated;
  for (int32_t sections = 0; sections < limits::kMaxXrefSections; ++sections) {
    const int32_t noted = offset;
    visited.insert(noted);
    SeekFile(offset);
    bool found = false;
    for (int i = 0; i < 4 && !found; ++i) found = ReadToken() == "xref";
    if (!found) {
      // The "xref" keyword nearest to the stated offset, the earlier of two equally near.
      const std::vector<int32_t>& w = xrefs();
      if (w.empty()) {
        er = true;
        break;
      }
      auto it = std::lower_bound(w.begin(), w.end(), offset);
      int32_t best;
      if (it == w.end())
        best = w.back();
      else if (it == w.begin())
        best = *it;
      else
        best = (int64_t{*it} - offset < int64_t{offset} - *(it - 1)) ? *it : *(it - 1);
      if (best != noted && visited.count(best)) break;  // a section already read
      offset = best;
      visited.insert(offset);
      SeekFile(offset);
      ReadToken();
    }
    prevxrefpos = offset;
    ReadXrefTable();
    offset = prevxrefpos;
    if (er || xrefstreamfound || offset == noted || offset >= flen || visited.count(offset)) break;
  }
  if (!xrefstreamfound) ValidateXref();

  if (er || xrefstreamfound) result = 1;
  return result;
}

// Whether object `number` is a dictionary with /Type /Catalog. Its dictionary is read up to
// `limit` (the next object's header) only, so a damaged object that never closes its
// dictionary cannot make the search read the rest of the file once per object.
bool TPdfFile::CatalogAt(int32_t number, int32_t limit) {
  if (!findobjstart(number, 0)) return false;
  int32_t savedLen = flen;
  flen = std::clamp(limit, 0, flen);
  ReadDictToDirs();
  flen = savedLen;
  er = false;
  bool catalog = false;
  for (uint32_t i = 0; i < dirs->Count() && !catalog; ++i) {
    const auto& t = (*dirs)[i].tokens;
    catalog = t.size() >= 2 && t[0] == "/Type" && t[1] == "/Catalog";
  }
  ClearDirs();
  return catalog;
}

void TPdfFile::FindCatalog() {
  if (!dirs) dirs = &owndirs;

  bool failed = !rootsetted || er;
  if (!failed) {
    if (!findobjstart(rootobj, rootgen)) {
      failed = true;
    } else {
      ReadDictToDirs();
      if (er) {
        er = false;
        ClearDirs();
        ReadDictToDirs();
        failed = er;
      }
    }
  }
  ClearDirs();
  if (failed) {
    // The failed catalog is recorded and forgotten: unless some other trailer names a root, the
    // repair pass then looks for an object with /Type /Catalog.
    er = true;
    failedcatalog = true;
    failedcatalogobj = rootobj;
    failedcataloggen = rootgen;
    rootobj = 0;
    rootgen = 0;
  }

  if (er && !xrefstreamfound) {
    // Repair: every trailer of the file, the last one with a key winning...
    er = false;
    inrepairpass = true;
    const uint8_t* b = fi;
    int32_t from = 0;
    int32_t resume = 0;  // where word-by-word reading (re)started
    while (from < flen) {
      const void* hit = memmem(b + from, static_cast<size_t>(flen - from), "trailer", 7);
      if (!hit) break;
      int32_t q = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - b);
      // A word begins where the reading resumed or after a delimiter, and ends at one.
      bool word = (q == resume || IsWordDelim(b[q - 1])) && (q + 7 >= flen || IsWordDelim(b[q + 7]));
      if (!word) {
        from = q + 1;
        continue;
      }
      SeekFile(q + 8);  // ReadWord consumed the delimiter after the word
      rootsetted = false;
      infosetted = false;
      encryptsetted = false;
      ReadTrailer();
      from = resume = std::max(fpos, q + 8);
    }
    inrepairpass = false;

    // ...then the table rebuilt from the object headers. The scan runs again even when a lookup
    // ran it before: the table was just emptied and must be filled anew.
    objs.clear();
    aobs = 0;
    alreadyscanned = false;
    ScanneGanzeDatei(false);

    if (rootobj == 0) {
      std::vector<int32_t> starts;
      std::vector<std::pair<int32_t, int32_t>> inuse;  // number, offset, in number order
      objs.ForEachStored([&](size_t n, const TObjEntry& e) {
        if (n < 1 || !e.inuse) return;
        starts.push_back(e.offset);
        inuse.emplace_back(static_cast<int32_t>(n), e.offset);
      });
      std::sort(starts.begin(), starts.end());
      for (const auto& [n, offset] : inuse) {
        auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        int32_t limit = next == starts.end() ? flen : *next;
        if (CatalogAt(n, limit)) {
          rootobj = n;
          break;
        }
      }
    }
    rootsetted = true;
  }

  if (encryptsetted) er = true;
  ClearDirs();
  if (!rootsetted || er || !findobjstart(rootobj, rootgen)) er = true;
}

}  // namespace vellumor
