// The project file of the scanned-page editor and its options file, field by field in their
// little-endian layouts. The reader trusts nothing: every count, size, stride and depth is held
// against the bytes that are really there before anything is allocated, and a project is taken
// only when it was read whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "convert/ScannedPage.h"

namespace vellumor {

namespace {

// The record is mostly padding: the code uses bytes 0 to 7 for x and y and 2232 to 2234 for the
// three flags. The writer fills the rest with zeros and the reader skips it, but the length must
// stay, since the first picture block starts right after it.
constexpr size_t kObjectRecordBytes = 2240;
constexpr size_t kHeaderBytes = 40;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// 1, 4 and 8 bits give 2, 16 and 256 entries; 24 bits carry no table.
int64_t TableEntries(int32_t bits) { return bits <= 8 ? int64_t{1} << bits : 0; }

// A picture block is two words, a 40-byte bitmap header, the colour table and the pixel rows. The
// first word counts header and table but not the pixels: an 8-bit picture writes 40 + 4 * 256 =
// 1064, then 256. TReader::Picture holds both words against the depth, so the two must change
// together.
void PutPicture(std::vector<uint8_t>& out, const dib& d) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  const int64_t c = TableEntries(bits);
  Put32(out, static_cast<uint32_t>(kHeaderBytes + 4 * c));
  Put32(out, static_cast<uint32_t>(c));
  const BITMAPINFOHEADER& hd = d.pmi->bmiHeader;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bits));
  Put32(out, 0);
  // The reader does not use this size; it works out the rows from width, height and depth.
  Put32(out, static_cast<uint32_t>(d.bytew * h));
  Put32(out, static_cast<uint32_t>(hd.biXPelsPerMeter));
  Put32(out, static_cast<uint32_t>(hd.biYPelsPerMeter));
  Put32(out, static_cast<uint32_t>(c));
  Put32(out, 0);
  for (int64_t i = 0; i < c; ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  out.insert(out.end(), d.poi, d.poi + d.bytew * h);
}

// A cursor over the file that refuses to pass its end.
struct TReader {
  explicit TReader(std::span<const uint8_t> bytes) : b(bytes) {}
  std::span<const uint8_t> b;
  size_t at = 0;
  bool ok = true;
  std::string why;

  // Every advance of `at` is preceded by a length check, so `at` stays within the span and this
  // unsigned difference cannot wrap.
  size_t Left() const { return b.size() - at; }
  // Keeps the first reason, because later failures are mostly consequences of it. The false it
  // returns lets a caller fail and leave in one statement.
  bool Fail(const char* reason) {
    if (ok) why = reason;
    ok = false;
    return false;
  }
  // After a failure this returns 0 and stays where it is, so several fields can be read in a row
  // and `ok` tested once behind them.
  uint32_t U32() {
    if (!ok || Left() < 4) {
      Fail("the file ends early");
      return 0;
    }
    // The top byte is widened to unsigned first, since shifting it as an int could run into the
    // sign bit.
    const uint32_t v = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    at += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() {
    if (!ok || Left() < 2) {
      Fail("the file ends early");
      return 0;
    }
    const auto v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    at += 2;
    return v;
  }

  // Reads one block as PutPicture lays it out. The checks run from the header to the row lengths,
  // and newdib is reached only when the file really holds all the pixels asked for.
  bool Picture(dib& d) {
    const uint32_t s = U32(), count = U32();
    if (!ok) return false;
    const size_t headerAt = at;
    const uint32_t size = U32();
    const int32_t w = I32(), h = I32();
    U16();
    const int32_t bits = U16();
    const uint32_t compression = U32();
    if (!ok) return false;
    if (size != kHeaderBytes || compression != 0) return Fail("a picture header is not a plain bitmap header");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return Fail("a picture has an unknown depth");
    // This also refuses a negative height, by which a bitmap header marks rows stored top first;
    // pictures here are stored bottom row first.
    if (w <= 0 || h <= 0) return Fail("a picture has no size");
    const int64_t c = TableEntries(bits);
    if (s != kHeaderBytes + 4 * c || count != c) return Fail("a colour table disagrees with its depth");
    // The length counts from the header's start, of which 20 bytes are already read, so these are
    // added back. Once this holds, the table loop needs no checks of its own.
    if (Left() + (at - headerAt) < s) return Fail("the file ends early");
    at = headerAt + kHeaderBytes;
    BITMAPINFO colours;
    for (int64_t i = 0; i < c; ++i) {
      colours.bmiColors[i] = RGBQUAD{b[at], b[at + 1], b[at + 2], 0};
      at += 4;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes. The 64-bit arithmetic keeps a huge width from overflowing.
    const int64_t stride = (int64_t{w} * bits + 31) / 32 * 4;
    // Dividing the bytes left by the height avoids a product of stride and height that could
    // overflow. With 100 bytes left and 30 rows, 100 / 30 = 3, so even the smallest stride of 4 is
    // refused.
    if (stride > static_cast<int64_t>(Left()) / h) return Fail("the pixel rows pass the end of the file");
    newdib(d, w, h, bits, c ? &colours : nullptr, static_cast<int32_t>(c));
    // The copy below fills the block in one go, which is right only if the new picture's rows are
    // as long as those in the file.
    if (!d.poi || d.bytew != stride) return Fail("a picture gets no memory");
    std::memcpy(d.poi, b.data() + at, static_cast<size_t>(stride * h));
    at += static_cast<size_t>(stride * h);
    return true;
  }
};

bool SizeOf(const dib& a, const dib& b) { return DibWidth(a) == DibWidth(b) && DibHeight(a) == DibHeight(b); }

}  // namespace

std::vector<uint8_t> WriteScannedProject(const TScannedProject& p) {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(p.objects.size()));
  for (const TCharObj& o : p.objects) {
    const size_t at = out.size();
    out.resize(at + kObjectRecordBytes, 0);
    for (int i = 0; i < 4; ++i) {
      // Going through unsigned keeps negative coordinates intact: -2 is written as FE FF FF FF and
      // read back as -2.
      out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(o.x) >> (8 * i));
      out[at + 4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(o.y) >> (8 * i));
    }
    out[at + 2232] = o.deleted ? 1 : 0;
    out[at + 2233] = o.inbackground ? 1 : 0;
    out[at + 2234] = o.selected ? 1 : 0;
    PutPicture(out, o.picture());
    PutPicture(out, o.mask());
  }
  // The layers have no tags, so their order is the format; the reader walks the same list.
  for (const dib* layer : {&p.ditext, &p.ditmask, &p.dibk, &p.dimask, &p.dicol}) PutPicture(out, *layer);
  Put32(out, static_cast<uint32_t>(p.schwell1));
  Put32(out, static_cast<uint32_t>(p.schwell2));
  Put32(out, static_cast<uint32_t>(p.zoom));
  return out;
}

// Everything is read into a local project that replaces the caller's only at the end, so a failure
// at any point leaves `project` as it was.
bool ReadScannedProject(std::span<const uint8_t> bytes, TScannedProject& project, std::string* why) {
  TReader r{bytes};
  TScannedProject p;
  const uint32_t n = r.U32();
  // Each object needs its record and two picture blocks of at least a header and one row.
  constexpr size_t kMinObjectBytes = kObjectRecordBytes + 2 * (8 + kHeaderBytes + 4);
  // The smallest object takes 2240 + 2 * 52 = 2344 bytes, so 10000 bytes left allow a count of at
  // most 4.
  if (r.ok && n > r.Left() / kMinObjectBytes) r.Fail("the object count exceeds the file");
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    if (r.Left() < kObjectRecordBytes) {
      r.Fail("the file ends early");
      break;
    }
    TCharObj o;
    const uint8_t* rec = bytes.data() + r.at;
    o.x = static_cast<int32_t>(rec[0] | rec[1] << 8 | rec[2] << 16 | static_cast<uint32_t>(rec[3]) << 24);
    o.y = static_cast<int32_t>(rec[4] | rec[5] << 8 | rec[6] << 16 | static_cast<uint32_t>(rec[7]) << 24);
    o.deleted = rec[2232] != 0;
    o.inbackground = rec[2233] != 0;
    o.selected = rec[2234] != 0;
    r.at += kObjectRecordBytes;
    dib picture, mask;
    if (!r.Picture(picture) || !r.Picture(mask)) break;
    // Only the mask must have 24 bits; the picture may have any depth the reader accepts.
    if (DibBitCount(mask) != 24 || !SizeOf(picture, mask)) {
      r.Fail("an object's mask is unlike its picture");
      break;
    }
    o.SetPictures(std::move(picture), std::move(mask));
    p.objects.push_back(std::move(o));
  }
  for (dib* layer : {&p.ditext, &p.ditmask, &p.dibk, &p.dimask, &p.dicol}) {
    if (!r.ok || !r.Picture(*layer)) break;
    // The first layer is compared with itself, so only its depth can fail; the other four are
    // measured against its size.
    if (DibBitCount(*layer) != 24 || !SizeOf(*layer, p.ditext)) r.Fail("the layers differ in size or depth");
  }
  // These reads are harmless after an earlier failure, as they then give 0, and the one test below
  // covers the whole file.
  const int32_t s1 = r.I32(), s2 = r.I32(), zoom = r.I32();
  if (!r.ok) {
    if (why) *why = r.why;
    return false;
  }
  // The fields limit what they are given.
  p.schwell1 = std::clamp(s1, 1, 99);
  p.schwell2 = std::clamp(s2, 1, 99);
  p.zoom = std::clamp(zoom, kScannedMinZoom, kScannedMaxZoom);
  project = std::move(p);
  return true;
}

// The temporary file lies in the target's directory, so the rename stays within one file system
// and replaces the old file in one step. Until then the old file is untouched.
bool WriteFileReplacing(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::string temp = file.string() + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  // A write may take fewer bytes than asked for, so the loop continues from what was taken.
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The data is forced to disk before the rename, so that the final name does not come to stand
  // for contents not yet stored.
  ok = ok && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = close(fd) == 0 && ok;
  // A new file is private to its creator; a project is an ordinary document file.
  ok = ok && chmod(temp.c_str(), 0644) == 0;
  if (ok) {
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    ok = !ec;
  }
  // Whatever step failed, the half-made file is removed.
  if (!ok) unlink(temp.c_str());
  return ok;
}

std::vector<uint8_t> WriteScannedOptions(const TScannedOptions& o) {
  std::vector<uint8_t> out;
  Put32(out, o.waitforsecondclick ? 1 : 0);
  Put32(out, o.hidebackground ? 1 : 0);
  Put32(out, o.donotbuffer ? 1 : 0);
  return out;
}

TScannedOptions ReadScannedOptions(std::span<const uint8_t> bytes) {
  TScannedOptions o;
  // With the length checked here, the three reads cannot fail.
  if (bytes.size() < 12) return o;
  TReader r{bytes};
  o.waitforsecondclick = r.U32() == 1;
  o.hidebackground = r.U32() == 1;
  o.donotbuffer = r.U32() == 1;
  return o;
}

}  // namespace vellumor
