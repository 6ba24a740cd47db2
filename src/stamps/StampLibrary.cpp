/*
 * Turns the stamp library into a string of bytes and back, with numbers stored lowest byte first.
 * A count is followed by one record per stamp with its sizes, name and picture, and then by
 * separate blocks that each run over all stamps again: text settings, transparency, full names and
 * the all-pages flag. The reader accepts data that ends before any of these blocks, so a new field
 * belongs in a new block at the end. Writer and reader have to change together.
 */
#include "stamps/StampLibrary.h"

#include <cstring>
#include <limits>

#include "core/CodePage1252.h"

namespace vellumor {

namespace {

class TLibWriter {
 public:
  std::string out;
  void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  void U8(bool v) { out.push_back(v ? '\1' : '\0'); }
  // Takes 64 bits so that sizes and unsigned colours fit, and stores the low 32: 258 becomes the
  // bytes 2, 1, 0, 0.
  void I32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  void F64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
};

// Each read checks the bytes left first; a failed one moves nothing and leaves its target alone.
// The bytes are only viewed, so they must outlive the reader.
class TLibReader {
 public:
  explicit TLibReader(std::string_view b) : b_(b) {}
  size_t Left() const { return b_.size() - pos_; }
  bool Raw(void* p, size_t n) {
    if (n > Left()) return false;
    if (n) std::memcpy(p, b_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(bool& v) {
    uint8_t c = 0;
    if (!Raw(&c, 1)) return false;
    v = c != 0;
    return true;
  }
  bool I32(int32_t& v) {
    uint8_t c[4];
    if (!Raw(c, 4)) return false;
    v = static_cast<int32_t>(uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24);
    return true;
  }
  bool F64(double& v) {
    uint8_t c[8];
    if (!Raw(c, 8)) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | c[i];
    std::memcpy(&v, &u, 8);
    return true;
  }
  // A count of items of at least `each` bytes that the bytes left can hold.
  bool Count(int32_t& n, size_t each) { return I32(n) && n >= 0 && static_cast<size_t>(n) <= Left() / each; }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

// Colour-table entries a picture of this depth stores; -1 for a depth the library never makes.
int32_t TableEntries(int32_t bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
  }
}

// A record without a picture is stored as the blank picture every stamp must have.
dib StoredPicture(const dib& picture) {
  if (picture.pmi && picture.poi && TableEntries(DibBitCount(picture)) >= 0) return picture;
  dib blank;
  newdib(blank, 1, 1, 24);
  return blank;
}

// Reads in exactly the order of the writer's first loop. On failure the stamp may be half filled,
// and the caller drops it.
bool ReadStamp(TLibReader& r, TStamp& s) {
  double w = 0, h = 0;
  int32_t len = 0, hsize = 0, entries = 0;
  if (!r.F64(w) || !r.F64(h) || !r.Count(len, 1)) return false;
  std::string ansi(static_cast<size_t>(len), '\0');
  if (!r.Raw(ansi.data(), ansi.size())) return false;
  s.width = static_cast<float>(w);
  s.height = static_cast<float>(h);
  s.name = FromCp1252(ansi);
  // The two numbers must agree: 256 table entries mean a header size of 1064.
  if (!r.I32(hsize) || !r.I32(entries) || entries < 0 || entries > 256 || hsize != 40 + 4 * entries) return false;
  BITMAPINFO info;
  uint8_t header[40];
  if (!r.Raw(header, 40)) return false;
  std::memcpy(&info.bmiHeader, header, 40);
  if (!r.Raw(info.bmiColors, 4 * static_cast<size_t>(entries))) return false;
  const BITMAPINFOHEADER& bh = info.bmiHeader;
  const int32_t bits = bh.biBitCount;
  if (TableEntries(bits) != entries || bh.biWidth <= 0 || bh.biHeight <= 0) return false;
  // The rows must be in the file before a picture of that size is made.
  const int64_t stride = ((int64_t{bh.biWidth} * bits + 31) / 32) * 4;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits and take 12 bytes. Dividing the
  // bytes left by the height avoids a product that a forged or damaged size could overflow.
  if (stride <= 0 || static_cast<uint64_t>(stride) > r.Left() / static_cast<uint64_t>(bh.biHeight)) return false;
  newdib(s.picture, bh.biWidth, bh.biHeight, bits, entries ? &info : nullptr, entries);
  if (!s.picture.poi) return false;
  return r.Raw(s.picture.poi, static_cast<size_t>(stride * bh.biHeight));
}

}  // namespace

std::string WriteStampLibrary(const std::vector<TStamp>& stamps) {
  TLibWriter w;
  w.I32(static_cast<int64_t>(stamps.size()));
  for (const TStamp& s : stamps) {
    w.F64(s.width);
    w.F64(s.height);
    const std::string ansi = ToCp1252(s.name);
    w.I32(static_cast<int64_t>(ansi.size()));
    w.Raw(ansi.data(), ansi.size());
    // The substitute guarantees a known depth, so entries cannot be -1 below.
    const dib pic = StoredPicture(s.picture);
    const int32_t entries = TableEntries(DibBitCount(pic));
    w.I32(40 + 4 * entries);
    w.I32(entries);
    w.Raw(&pic.pmi->bmiHeader, 40);
    w.Raw(pic.pmi->bmiColors, 4 * static_cast<size_t>(entries));
    w.Raw(pic.poi, static_cast<size_t>(pic.bytew * DibHeight(pic)));
  }
  for (const TStamp& s : stamps) {
    w.U8(s.istext);
    w.U8(s.adddate);
    w.F64(s.angle);
    w.F64(s.fontsize);
    w.I32(s.textcolor);
  }
  for (const TStamp& s : stamps) {
    w.U8(s.transparent);
    w.I32(s.transcolor);
    w.I32(s.tolerance);
  }
  // The names again as UTF-16, since code page 1252 above lacks many characters. The count is in
  // 16-bit units, not bytes.
  for (const TStamp& s : stamps) {
    w.I32(static_cast<int64_t>(s.name.size()));
    for (char16_t c : s.name) {
      w.out.push_back(static_cast<char>(c & 0xFF));
      w.out.push_back(static_cast<char>(c >> 8));
    }
  }
  for (const TStamp& s : stamps) w.U8(s.onallpages);
  // A member of a local object is not moved implicitly on return, so without this the whole string
  // would be copied.
  return std::move(w.out);
}

bool ReadStampLibrary(std::string_view bytes, std::vector<TStamp>& stamps) {
  stamps.clear();
  TLibReader r(bytes);
  int32_t n = 0;
  // A stamp takes at least its sizes, three counts and the header.
  bool ok = r.Count(n, 8 + 8 + 4 + 4 + 4 + 40);
  for (int32_t i = 0; ok && i < n; ++i) {
    stamps.emplace_back();
    ok = ReadStamp(r, stamps.back());
  }
  // Data ending exactly here is complete, and the fields keep their defaults. Data ending inside a
  // block is an error.
  if (ok && r.Left() > 0) {
    for (TStamp& s : stamps) {
      double angle = 0, size = 0;
      int32_t colour = 0;
      ok = ok && r.U8(s.istext) && r.U8(s.adddate) && r.F64(angle) && r.F64(size) && r.I32(colour);
      s.angle = static_cast<float>(angle);
      s.fontsize = static_cast<float>(size);
      s.textcolor = static_cast<uint32_t>(colour);
    }
  }
  if (ok && r.Left() > 0) {
    for (TStamp& s : stamps) {
      int32_t colour = 0;
      ok = ok && r.U8(s.transparent) && r.I32(colour) && r.I32(s.tolerance);
      s.transcolor = static_cast<uint32_t>(colour);
    }
  }
  if (ok && r.Left() > 0) {
    for (TStamp& s : stamps) {
      int32_t k = 0;
      ok = ok && r.Count(k, 2);
      // Leaves before k, which may be negative or too large, is used as a length.
      if (!ok) break;
      std::u16string name(static_cast<size_t>(k), u'\0');
      for (char16_t& c : name) {
        uint8_t two[2] = {0, 0};
        // Needs no check, because Count has made sure that 2 * k bytes are left.
        r.Raw(two, 2);
        c = static_cast<char16_t>(two[0] | two[1] << 8);
      }
      s.name = std::move(name);
    }
  }
  if (ok && r.Left() > 0)
    for (TStamp& s : stamps) ok = ok && r.U8(s.onallpages);
  // The result is the whole library or nothing.
  if (!ok) stamps.clear();
  return ok;
}

}  // namespace vellumor
