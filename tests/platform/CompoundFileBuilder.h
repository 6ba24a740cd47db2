// Writes small compound files for the tests: streams below the root, those under 4096 bytes in
// the mini stream, with 512- or 4096-byte sectors. The layout is returned with the bytes, so a
// test can damage a chosen table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellumor::testcfb {

struct Stream {
  std::u16string name;
  std::vector<uint8_t> bytes;
};

// Starts and counts are in sectors, not bytes; SectorOffset and DirEntryOffset turn them into
// positions in bytes. Each table lies in consecutive sectors, so start and count describe it
// fully.
struct Built {
  std::vector<uint8_t> bytes;
  uint32_t sectorsize = 512;
  uint32_t fatstart = 0, fatcount = 0;  // FAT sectors
  uint32_t dirstart = 0, dircount = 0;  // directory sectors
  uint32_t minifatstart = 0, minifatcount = 0;
  uint32_t ministart = 0, minicount = 0;  // mini stream sectors
  // Indexed like the streams given to Build, while the directory entry of stream i is i + 1, after
  // the root. An empty stream has 0xFFFFFFFE here.
  std::vector<uint32_t> streamstart;      // first sector (or mini sector) of each stream
  // The header takes up one whole sector-sized block, so sector 0 begins at byte 512 or 4096.
  size_t SectorOffset(uint32_t s) const { return (static_cast<size_t>(s) + 1) * sectorsize; }
  // Entries are 128 bytes long. With 512-byte sectors, entry 5 is at byte 640 of the directory:
  // its second sector, offset 128.
  size_t DirEntryOffset(uint32_t e) const { return SectorOffset(dirstart + e * 128 / sectorsize) + (e * 128) % sectorsize; }
};

// Low byte first. The vector is not grown, so the bytes written must already exist.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Counts the sectors of every part first, because the FAT has to be sized and the buffer allocated
// before anything is written. The parts then lie in the order FAT, directory, mini FAT, mini
// stream, large streams.
inline Built Build(const std::vector<Stream>& streams, uint32_t shift = 9) {
  Built out;
  const uint32_t ss = 1u << shift;
  out.sectorsize = ss;
  // Rounds up: 100 bytes in units of 64 make 2, and 0 bytes make 0.
  auto sectors = [&](size_t n, size_t unit) { return static_cast<uint32_t>((n + unit - 1) / unit); };
  // Mini stream: small streams, 64-byte sectors.
  std::vector<uint32_t> ministart(streams.size(), 0xFFFFFFFE);
  uint32_t minisectors = 0;
  for (size_t i = 0; i < streams.size(); ++i)
    if (!streams[i].bytes.empty() && streams[i].bytes.size() < 4096) {
      ministart[i] = minisectors;
      minisectors += sectors(streams[i].bytes.size(), 64);
    }
  const uint32_t ministreambytes = minisectors * 64;
  const uint32_t ministreamsectors = sectors(ministreambytes, ss);
  const uint32_t minifatsectors = sectors(minisectors * 4, ss);
  const uint32_t dirsectors = sectors((streams.size() + 1) * 128, ss);
  uint32_t bigsectors = 0;
  for (const Stream& s : streams)
    if (s.bytes.size() >= 4096) bigsectors += sectors(s.bytes.size(), ss);
  // The FAT also has an entry for each of its own sectors, so adding one raises the total. With
  // 128 entries per sector, 127 other sectors fit beside one FAT sector; 128 others need a second,
  // for a total of 130.
  uint32_t fatsectors = 1;
  while (true) {
    const uint32_t total = fatsectors + dirsectors + minifatsectors + ministreamsectors + bigsectors;
    if (fatsectors * (ss / 4) >= total) break;
    ++fatsectors;
  }
  out.fatstart = 0;
  out.fatcount = fatsectors;
  out.dirstart = fatsectors;
  out.dircount = dirsectors;
  out.minifatstart = out.dirstart + dirsectors;
  out.minifatcount = minifatsectors;
  out.ministart = out.minifatstart + minifatsectors;
  out.minicount = ministreamsectors;
  uint32_t next = out.ministart + ministreamsectors;
  const uint32_t total = next + bigsectors;
  std::vector<uint32_t> fat(fatsectors * (ss / 4), 0xFFFFFFFF);
  for (uint32_t i = 0; i < fatsectors; ++i) fat[i] = 0xFFFFFFFD;
  // Links consecutive sectors: chain(5, 3) sets entry 5 to 6, entry 6 to 7 and entry 7 to the end
  // mark 0xFFFFFFFE. A count of 0 writes nothing.
  auto chain = [&](uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : 0xFFFFFFFE;
  };
  chain(out.dirstart, dirsectors);
  chain(out.minifatstart, minifatsectors);
  chain(out.ministart, ministreamsectors);
  out.streamstart.assign(streams.size(), 0xFFFFFFFE);
  for (size_t i = 0; i < streams.size(); ++i) {
    if (streams[i].bytes.size() >= 4096) {
      const uint32_t n = sectors(streams[i].bytes.size(), ss);
      out.streamstart[i] = next;
      chain(next, n);
      next += n;
    } else {
      out.streamstart[i] = ministart[i];
    }
  }
  // One block more than the sectors, for the header. The zero fill also serves as padding after
  // streams that end inside a sector.
  out.bytes.assign((static_cast<size_t>(total) + 1) * ss, 0);
  std::vector<uint8_t>& b = out.bytes;
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, b.begin());
  Put16(b, 0x18, 0x3E);
  Put16(b, 0x1A, shift == 12 ? 4 : 3);
  Put16(b, 0x1C, 0xFFFE);
  Put16(b, 0x1E, shift);
  Put16(b, 0x20, 6);
  Put32(b, 0x28, shift == 12 ? dirsectors : 0);
  Put32(b, 0x2C, fatsectors);
  Put32(b, 0x30, out.dirstart);
  Put32(b, 0x38, 4096);
  Put32(b, 0x3C, minifatsectors ? out.minifatstart : 0xFFFFFFFE);
  Put32(b, 0x40, minifatsectors);
  Put32(b, 0x44, 0xFFFFFFFE);
  Put32(b, 0x48, 0);
  // The FAT starts at sector 0, so slot i simply names sector i. No DIFAT sectors are written, so
  // the streams must be small enough for 109 FAT sectors.
  for (uint32_t i = 0; i < 109; ++i) Put32(b, 0x4C + 4 * i, i < fatsectors ? i : 0xFFFFFFFF);
  for (size_t i = 0; i < fat.size(); ++i) Put32(b, out.SectorOffset(static_cast<uint32_t>(i / (ss / 4))) + 4 * (i % (ss / 4)), fat[i]);
  // Mini FAT.
  std::vector<uint32_t> minifat(minifatsectors * (ss / 4), 0xFFFFFFFF);
  for (size_t i = 0; i < streams.size(); ++i)
    if (ministart[i] != 0xFFFFFFFE) {
      const uint32_t n = sectors(streams[i].bytes.size(), 64);
      // These links count 64-byte mini sectors within the mini stream, not sectors of the file.
      for (uint32_t k = 0; k < n; ++k) minifat[ministart[i] + k] = k + 1 < n ? ministart[i] + k + 1 : 0xFFFFFFFE;
    }
  for (size_t i = 0; i < minifat.size(); ++i)
    Put32(b, out.SectorOffset(out.minifatstart + static_cast<uint32_t>(i / (ss / 4))) + 4 * (i % (ss / 4)), minifat[i]);
  // Stream contents.
  for (size_t i = 0; i < streams.size(); ++i) {
    const std::vector<uint8_t>& s = streams[i].bytes;
    for (size_t k = 0; k < s.size(); ++k) {
      size_t at;
      if (s.size() >= 4096) {
        at = out.SectorOffset(out.streamstart[i] + static_cast<uint32_t>(k / ss)) + k % ss;
      } else {
        // Position within the mini stream: mini sector 10 and k = 5 give byte 645, which with
        // 512-byte sectors is offset 133 in the second sector of the mini stream.
        const size_t m = static_cast<size_t>(ministart[i]) * 64 + k;
        at = out.SectorOffset(out.ministart + static_cast<uint32_t>(m / ss)) + m % ss;
      }
      b[at] = s[k];
    }
  }
  // Directory: the root, then each stream as the right sibling of the one before.
  auto entry = [&](uint32_t e, const std::u16string& name, uint8_t type, uint32_t right, uint32_t child,
                   uint32_t start, uint32_t size) {
    const size_t p = out.DirEntryOffset(e);
    for (size_t k = 0; k < name.size() && k < 31; ++k) Put16(b, p + 2 * k, name[k]);
    // The length is in bytes and includes the terminating zero, so a one-letter name gives 4.
    Put16(b, p + 0x40, static_cast<uint32_t>((name.size() + 1) * 2));
    b[p + 0x42] = type;
    b[p + 0x43] = 1;
    Put32(b, p + 0x44, 0xFFFFFFFF);
    Put32(b, p + 0x48, right);
    Put32(b, p + 0x4C, child);
    Put32(b, p + 0x74, start);
    Put32(b, p + 0x78, size);
  };
  // Unused slots need the no-entry mark in their links too, since a zero would name the root. This
  // has to run before the real entries are written, or it would wipe their links.
  for (uint32_t e = 0; e < dirsectors * ss / 128; ++e) {
    const size_t p = out.DirEntryOffset(e);
    Put32(b, p + 0x44, 0xFFFFFFFF);
    Put32(b, p + 0x48, 0xFFFFFFFF);
    Put32(b, p + 0x4C, 0xFFFFFFFF);
  }
  // The root's start and size describe the mini stream, and its child is the first stream's entry.
  entry(0, u"Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1,
        ministreamsectors ? out.ministart : 0xFFFFFFFE, ministreambytes);
  for (size_t i = 0; i < streams.size(); ++i)
    entry(static_cast<uint32_t>(i + 1), streams[i].name, 2, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : 0xFFFFFFFF,
          0xFFFFFFFF, out.streamstart[i], static_cast<uint32_t>(streams[i].bytes.size()));
  return out;
}

}  // namespace vellumor::testcfb
