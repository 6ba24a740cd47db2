// Read-only compound-file storage: the container of Word 97-2003 documents.
//
// The whole file is held in memory. Opening checks the header, reads the sector allocation
// tables (DIFAT, FAT, mini FAT) and the directory, and from then on a stream is the bytes its
// chain of sectors gives. Every chain is walked with a visited set and every size, sector number
// and count is checked against the file, so a damaged or hostile file gives a message naming the
// fault, never a read outside the file or an endless walk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vellumor::storage {

// Special sector numbers of the allocation tables.
inline constexpr uint32_t MAXREGSECT = 0xFFFFFFFAu;
inline constexpr uint32_t DIFSECT = 0xFFFFFFFCu;
inline constexpr uint32_t FATSECT = 0xFFFFFFFDu;
inline constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFEu;
inline constexpr uint32_t FREESECT = 0xFFFFFFFFu;
inline constexpr uint32_t NOSTREAM = 0xFFFFFFFFu;

// Object types of directory entries.
inline constexpr uint8_t STGTY_INVALID = 0;
inline constexpr uint8_t STGTY_STORAGE = 1;
inline constexpr uint8_t STGTY_STREAM = 2;
inline constexpr uint8_t STGTY_ROOT = 5;

// One directory entry as the file has it.
struct TDirEntry {
  std::u16string name;
  uint8_t type = STGTY_INVALID;
  uint32_t left = NOSTREAM, right = NOSTREAM, child = NOSTREAM;
  uint32_t start = ENDOFCHAIN;
  uint64_t size = 0;
};

// A stream or storage reached from the root, with its path ("ObjectPool/_123/\x01Ole").
struct TStoragePath {
  std::u16string path;
  uint32_t entry = 0;
  bool stream = false;
};

class TCompoundFile {
 public:
  // Opens the file's bytes; false with `error` set when they are no sound compound file.
  bool Open(std::vector<uint8_t> bytes);
  const std::string& Error() const { return error; }

  // The stream `name` directly below the root (names compare without regard to ASCII case).
  // False when there is none or its chain is damaged.
  bool OpenStream(std::u16string_view name, std::vector<uint8_t>& out) const;
  // The bytes of directory entry `entry` when it is a stream.
  bool ReadEntry(uint32_t entry, std::vector<uint8_t>& out) const;
  // Every storage and stream reachable from the root, depth first, siblings in tree order.
  std::vector<TStoragePath> List() const;

  const std::vector<TDirEntry>& Entries() const { return entries; }
  uint32_t SectorSize() const { return sectorsize; }

 private:
  bool Fail(std::string text);
  // Byte offset of regular sector s, or -1 when it lies outside the file.
  int64_t SectorOffset(uint32_t s) const;
  // Follows a chain of the FAT (or mini FAT) from start, at most maxsectors long; false when a
  // sector repeats, lies outside the table or the chain ends early.
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t maxsectors,
             std::vector<uint32_t>& out, bool stopatend) const;
  bool ReadChain(uint32_t start, uint64_t size, std::vector<uint8_t>& out) const;
  bool ReadMiniChain(uint32_t start, uint64_t size, std::vector<uint8_t>& out) const;
  uint32_t FindChild(uint32_t storage, std::u16string_view name) const;
  // The sibling tree below top in order, each entry once: entries already in `visited` (from
  // this walk or an earlier one) are not walked again.
  void Siblings(uint32_t top, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& visited) const;

  std::vector<uint8_t> data;
  std::string error;
  uint32_t sectorsize = 512;
  uint32_t minisectorsize = 64;
  uint32_t ministreamcutoff = 4096;
  std::vector<uint32_t> fat;
  std::vector<uint32_t> minifat;
  std::vector<TDirEntry> entries;
  std::vector<uint8_t> ministream;
};

// Opens a file for reading, standing for the system's storage call. mode is kept for the
// callers' sake (only reading exists). Returns 0 on success, else a non-zero code with `error`
// naming the cause.
int32_t StgOpenStorage(const std::filesystem::path& file, uint32_t mode, std::unique_ptr<TCompoundFile>& storage,
                       std::string& error);
// The same on bytes already in memory.
int32_t StgOpenStorageOnBytes(std::vector<uint8_t> bytes, std::unique_ptr<TCompoundFile>& storage,
                              std::string& error);

}  // namespace vellumor::storage
