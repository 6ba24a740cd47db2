// Compound-file reading. The file's layout: a header in the first sector (512 bytes, or 4096 in
// version 4 where the rest of that sector is zero), the DIFAT listing the FAT's sectors (109 in
// the header, more in a chain of DIFAT sectors), the FAT chaining regular sectors, the mini FAT
// chaining the 64-byte sectors of the mini stream (held by the root entry), and the directory of
// 128-byte entries whose storages keep their children as a binary tree of siblings.
#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "core/Limits.h"

namespace vellumor::storage {

namespace {

// Takes a whole compound file in memory and gives its streams by entry number or by name. Open
// checks the header, then builds the FAT, the directory entries and the mini stream in that order,
// since each step reads through the one before. After that the lookups and reads only use these
// tables and change nothing. Chains and sibling trees are walked with a set of visited numbers, so
// a damaged file that loops ends the walk instead of hanging it.
constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kDirEntryBytes = 128;

// Little-endian, with no bounds check: the caller must know that the bytes lie inside the data.
uint16_t Get16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Only a to z are folded; other letters must match exactly.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

bool TCompoundFile::Fail(std::string text) {
  error = std::move(text);
  return false;
}

// Sector 0 starts after the header sector, so with 512-byte sectors sector 3 is at 2048. Gives -1
// for the special markers above MAXREGSECT and for a sector that is not wholly in the file.
int64_t TCompoundFile::SectorOffset(uint32_t s) const {
  if (s > MAXREGSECT) return -1;
  const int64_t at = (static_cast<int64_t>(s) + 1) * sectorsize;
  if (at + sectorsize > static_cast<int64_t>(data.size())) return -1;
  return at;
}

// Follows the links from start, collecting at most maxsectors numbers. Reaching that count is
// success whatever the next link says. Meeting the end mark earlier is success only with
// stopatend, for chains whose exact length is not known. A repeated sector or one outside the
// table fails.
bool TCompoundFile::Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t maxsectors,
                          std::vector<uint32_t>& out, bool stopatend) const {
  out.clear();
  std::unordered_set<uint32_t> visited;
  uint32_t s = start;
  while (out.size() < maxsectors) {
    if (s == ENDOFCHAIN) return stopatend;
    if (s >= table.size()) return false;
    if (!visited.insert(s).second) return false;
    out.push_back(s);
    s = table[s];
  }
  return true;
}

// Reads a stream of regular sectors. On false, out may hold part of the data and must not be used.
bool TCompoundFile::ReadChain(uint32_t start, uint64_t size, std::vector<uint8_t>& out) const {
  out.clear();
  if (size == 0) return true;
  // Also keeps a false size from causing a huge allocation.
  if (size > data.size()) return false;  // a stream cannot hold more than the file
  // Rounded up: 1000 bytes need two 512-byte sectors, and the last copy takes the remaining 488.
  const uint64_t count = (size + sectorsize - 1) / sectorsize;
  std::vector<uint32_t> sectors;
  if (!Chain(fat, start, count, sectors, false) || sectors.size() != count) return false;
  out.resize(static_cast<size_t>(size));
  uint64_t done = 0;
  for (uint32_t s : sectors) {
    const int64_t at = SectorOffset(s);
    if (at < 0) return false;
    const uint64_t n = std::min<uint64_t>(sectorsize, size - done);
    std::copy_n(data.begin() + at, n, out.begin() + static_cast<int64_t>(done));
    done += n;
  }
  return true;
}

// Same method as ReadChain, but over the mini FAT and the mini stream, so Open must have loaded
// both.
bool TCompoundFile::ReadMiniChain(uint32_t start, uint64_t size, std::vector<uint8_t>& out) const {
  out.clear();
  if (size == 0) return true;
  if (size > ministream.size()) return false;
  const uint64_t count = (size + minisectorsize - 1) / minisectorsize;
  std::vector<uint32_t> sectors;
  if (!Chain(minifat, start, count, sectors, false) || sectors.size() != count) return false;
  out.resize(static_cast<size_t>(size));
  uint64_t done = 0;
  for (uint32_t s : sectors) {
    // No header comes before the mini stream, so mini sector 3 starts at 192, without the extra
    // sector that SectorOffset adds.
    const uint64_t at = static_cast<uint64_t>(s) * minisectorsize;
    if (at + minisectorsize > ministream.size()) return false;
    const uint64_t n = std::min<uint64_t>(minisectorsize, size - done);
    std::copy_n(ministream.begin() + static_cast<int64_t>(at), n, out.begin() + static_cast<int64_t>(done));
    done += n;
  }
  return true;
}

// Replaces whatever was loaded before. After a failure the tables may be half filled, so the
// object is usable only when this returns true.
bool TCompoundFile::Open(std::vector<uint8_t> bytes) {
  data = std::move(bytes);
  fat.clear();
  minifat.clear();
  entries.clear();
  ministream.clear();
  error.clear();
  if (data.size() < 512 || !std::equal(kCompoundSignature, kCompoundSignature + 8, data.begin()))
    return Fail("not a compound file (no compound-file signature)");
  if (static_cast<int64_t>(data.size()) > limits::kMaxFileBytes) return Fail("compound file too large");
  const uint16_t major = Get16(data, 0x1A);
  const uint16_t shift = Get16(data, 0x1E);
  const uint16_t minishift = Get16(data, 0x20);
  if (Get16(data, 0x1C) != 0xFFFE) return Fail("compound file: wrong byte order mark");
  // Version 3 goes with 512-byte sectors and version 4 with 4096; any other version number is
  // accepted with either size.
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12) || (major != 3 && major != 4 && (shift == 9 || shift == 12))))
    return Fail("compound file: unsupported sector shift " + std::to_string(shift));
  if (minishift != 6) return Fail("compound file: unsupported mini sector shift " + std::to_string(minishift));
  sectorsize = 1u << shift;
  minisectorsize = 1u << minishift;
  if (data.size() < sectorsize) return Fail("compound file: truncated header sector");
  const uint32_t nfat = Get32(data, 0x2C);
  const uint32_t firstdir = Get32(data, 0x30);
  ministreamcutoff = Get32(data, 0x38);
  // The cutoff is 4096 whatever the header states, as the format fixes it.
  if (ministreamcutoff != 4096) ministreamcutoff = 4096;
  const uint32_t firstminifat = Get32(data, 0x3C);
  const uint32_t nminifat = Get32(data, 0x40);
  uint32_t difat = Get32(data, 0x44);
  const uint32_t ndifat = Get32(data, 0x48);
  // The counts are checked against this before they size a table or bound a loop. A file of 10240
  // bytes with 512-byte sectors gives 20, the header included.
  const uint64_t filesectors = data.size() / sectorsize;  // an upper bound of every count
  if (nfat > filesectors) return Fail("compound file: FAT sector count beyond the file");
  if (ndifat > filesectors) return Fail("compound file: DIFAT sector count beyond the file");
  if (nminifat > filesectors) return Fail("compound file: mini FAT sector count beyond the file");

  // The FAT's sectors from the DIFAT.
  std::vector<uint32_t> fatsectors;
  // The last of the 109 entries ends at byte 512, so the size check at the top covers these reads
  // even before the sector size is known.
  for (uint32_t i = 0; i < kHeaderDifatEntries && fatsectors.size() < nfat; ++i) fatsectors.push_back(Get32(data, 0x4C + 4 * i));
  std::unordered_set<uint32_t> seendifat;
  // The last word of a DIFAT sector links to the next one, leaving 127 entries in 512 bytes or
  // 1023 in 4096.
  const uint32_t perdifat = sectorsize / 4 - 1;
  for (uint32_t k = 0; fatsectors.size() < nfat; ++k) {
    // The walk accepts one sector more than the header's DIFAT count, then gives up.
    if (difat == ENDOFCHAIN || difat == FREESECT || k >= ndifat + 1)
      return Fail("compound file: DIFAT chain ends before the FAT is listed");
    if (!seendifat.insert(difat).second) return Fail("compound file: DIFAT chain loops");
    const int64_t at = SectorOffset(difat);
    if (at < 0) return Fail("compound file: DIFAT sector outside the file");
    for (uint32_t i = 0; i < perdifat && fatsectors.size() < nfat; ++i)
      fatsectors.push_back(Get32(data, static_cast<size_t>(at) + 4 * i));
    difat = Get32(data, static_cast<size_t>(at) + 4 * perdifat);
  }
  fat.reserve(static_cast<size_t>(nfat) * (sectorsize / 4));
  std::unordered_set<uint32_t> seenfat;
  // The order matters, because an entry's position in fat is the sector number it describes. With
  // 128 entries a sector, the link of sector 130 is entry 2 of the second FAT sector.
  for (uint32_t s : fatsectors) {
    const int64_t at = SectorOffset(s);
    if (at < 0) return Fail("compound file: FAT sector outside the file");
    if (!seenfat.insert(s).second) return Fail("compound file: FAT sector listed twice");
    for (uint32_t i = 0; i < sectorsize / 4; ++i) fat.push_back(Get32(data, static_cast<size_t>(at) + 4 * i));
  }

  // The directory.
  std::vector<uint32_t> dirsectors;
  // The directory's length is not taken from the header, so its chain runs to the end mark. A
  // start that is already the end mark succeeds with no sectors, hence the check for empty.
  if (!Chain(fat, firstdir, filesectors, dirsectors, true) || dirsectors.empty())
    return Fail("compound file: directory chain damaged (loop, or sector outside the FAT)");
  for (uint32_t s : dirsectors) {
    const int64_t at = SectorOffset(s);
    if (at < 0) return Fail("compound file: directory sector outside the file");
    for (uint32_t e = 0; e < sectorsize / kDirEntryBytes; ++e) {
      const size_t p = static_cast<size_t>(at) + e * kDirEntryBytes;
      TDirEntry entry;
      // The length is in bytes and counts the closing zero: "Root Entry" states 22 and yields 10
      // characters. It is capped at 64, the size of the name field.
      const uint16_t namebytes = std::min<uint16_t>(Get16(data, p + 0x40), 64);
      for (uint32_t i = 0; i + 1 < namebytes; i += 2) {
        const char16_t c = static_cast<char16_t>(Get16(data, p + i));
        if (c == 0) break;
        entry.name.push_back(c);
      }
      entry.type = data[p + 0x42];
      entry.left = Get32(data, p + 0x44);
      entry.right = Get32(data, p + 0x48);
      entry.child = Get32(data, p + 0x4C);
      entry.start = Get32(data, p + 0x74);
      entry.size = Get32(data, p + 0x78);
      // Version 3 files may leave junk in the upper half, so it is read only from version 4 on.
      if (major >= 4) entry.size |= static_cast<uint64_t>(Get32(data, p + 0x7C)) << 32;
      // Unused entries are kept too, since left, right and child refer to entries by position.
      entries.push_back(std::move(entry));
    }
  }
  if (entries.empty() || entries[0].type != STGTY_ROOT) return Fail("compound file: no root entry");

  // The mini FAT and the mini stream.
  if (nminifat > 0 && firstminifat != ENDOFCHAIN) {
    std::vector<uint32_t> sectors;
    if (!Chain(fat, firstminifat, nminifat, sectors, true))
      return Fail("compound file: mini FAT chain damaged (loop, or sector outside the FAT)");
    for (uint32_t s : sectors) {
      const int64_t at = SectorOffset(s);
      if (at < 0) return Fail("compound file: mini FAT sector outside the file");
      for (uint32_t i = 0; i < sectorsize / 4; ++i) minifat.push_back(Get32(data, static_cast<size_t>(at) + 4 * i));
    }
  }
  // The root entry's start and size describe the mini stream. It is read through the FAT even when
  // it is smaller than the cutoff, as the mini sectors live inside it.
  if (entries[0].size > 0 && !ReadChain(entries[0].start, entries[0].size, ministream))
    return Fail("compound file: mini stream chain damaged or larger than the file");
  return true;
}

// Appends the tree's entries left, self, right: a top 5 with left 2 and right 7 gives 2, 5, 7. The
// caller's visited set is shared between walks, and an entry already in it ends its branch.
void TCompoundFile::Siblings(uint32_t top, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& visited) const {
  // In-order walk of the sibling tree, iterative.
  std::vector<uint32_t> stack;
  uint32_t cur = top;
  while (true) {
    // NOSTREAM, the mark for no sibling, is beyond the entries and stops the descent like any
    // other bad number.
    while (cur < entries.size() && visited.insert(cur).second) {
      stack.push_back(cur);
      cur = entries[cur].left;
    }
    if (stack.empty()) break;
    const uint32_t e = stack.back();
    stack.pop_back();
    out.push_back(e);
    cur = entries[e].right;
  }
}

// Looks one level down only; name is not a path. All siblings are compared in turn, not searched
// by order, so a wrongly sorted tree still gives its entries. NOSTREAM when nothing matches.
uint32_t TCompoundFile::FindChild(uint32_t storage, std::u16string_view name) const {
  if (storage >= entries.size()) return NOSTREAM;
  std::vector<uint32_t> children;
  std::unordered_set<uint32_t> visited{storage};
  Siblings(entries[storage].child, children, visited);
  for (uint32_t e : children)
    if (entries[e].type != STGTY_INVALID && SameName(entries[e].name, name)) return e;
  return NOSTREAM;
}

bool TCompoundFile::ReadEntry(uint32_t entry, std::vector<uint8_t>& out) const {
  out.clear();
  // Entry 0 is the root, whose data is the mini stream and not a stream of its own.
  if (entry == 0 || entry >= entries.size() || entries[entry].type != STGTY_STREAM) return false;
  const TDirEntry& e = entries[entry];
  // The size decides where the data lies: 4095 bytes are in the mini stream, 4096 in regular
  // sectors.
  if (e.size < ministreamcutoff) return ReadMiniChain(e.start, e.size, out);
  return ReadChain(e.start, e.size, out);
}

// Finds streams directly under the root only. False when the name is missing, belongs to a storage
// or cannot be read.
bool TCompoundFile::OpenStream(std::u16string_view name, std::vector<uint8_t>& out) const {
  out.clear();
  const uint32_t e = FindChild(0, name);
  if (e == NOSTREAM) return false;
  return ReadEntry(e, out);
}

// Lists a storage's children together before going into the storages among them. A root holding
// storage A with stream x, and stream b, gives A, b, A/x.
std::vector<TStoragePath> TCompoundFile::List() const {
  std::vector<TStoragePath> out;
  if (entries.empty()) return out;
  // One walk for the whole tree: an entry that a damaged tree reaches twice is listed once.
  std::unordered_set<uint32_t> visited{0};
  struct Pending {
    uint32_t storage;
    std::u16string prefix;
  };
  std::vector<Pending> work{{0, u""}};
  while (!work.empty()) {
    Pending p = std::move(work.back());
    work.pop_back();
    std::vector<uint32_t> children;
    Siblings(entries[p.storage].child, children, visited);
    std::vector<Pending> below;
    for (uint32_t e : children) {
      const TDirEntry& d = entries[e];
      if (d.type != STGTY_STREAM && d.type != STGTY_STORAGE) continue;
      TStoragePath item{p.prefix + d.name, e, d.type == STGTY_STREAM};
      out.push_back(item);
      if (d.type == STGTY_STORAGE) below.push_back({e, item.path + u"/"});
    }
    // Pushed in reverse, so that the first storage is taken off the stack first.
    for (auto it = below.rbegin(); it != below.rend(); ++it) work.push_back(std::move(*it));
  }
  return out;
}

// Returns 0 with storage set, or 1 with storage null and the reason in error.
int32_t StgOpenStorageOnBytes(std::vector<uint8_t> bytes, std::unique_ptr<TCompoundFile>& storage,
                              std::string& error) {
  storage = std::make_unique<TCompoundFile>();
  if (!storage->Open(std::move(bytes))) {
    // The text is copied before the reset destroys the object holding it.
    error = storage->Error();
    storage.reset();
    return 1;
  }
  return 0;
}

// Returns 2 when the file cannot be read and 1 when its content is refused. The previous storage
// is released at once, even if opening then fails.
int32_t StgOpenStorage(const std::filesystem::path& file, uint32_t /*mode*/, std::unique_ptr<TCompoundFile>& storage,
                       std::string& error) {
  storage.reset();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "the file cannot be opened";
    return 2;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure. Both limits are tested before the size is used to allocate.
  if (size < 0 || size > limits::kMaxFileBytes) {
    error = "the file cannot be read whole";
    return 2;
  }
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "the file cannot be read";
    return 2;
  }
  return StgOpenStorageOnBytes(std::move(bytes), storage, error);
}

}  // namespace vellumor::storage
