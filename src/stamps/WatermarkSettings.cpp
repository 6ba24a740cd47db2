/*
 * Turns a TWatermarkSettings record into the bytes of a settings file and back. The file carries
 * no tags, so the order of the writer's calls is the format, and ReadWatermarkSettings must make
 * the matching reads in the same order and widths. TSgsReader remembers the first failure, which
 * lets a block be read straight through and tested afterwards. Reading fills a local record and
 * hands it over only at the end, so a damaged file never leaves the caller with half of one.
 */
#include "stamps/WatermarkSettings.h"

#include <cstring>

#include "core/CodePage1252.h"

namespace vellumor {

namespace {

class TSgsWriter {
 public:
  std::string out;
  void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  // Takes 64 bits so that counts, signed values and unsigned colours all pass without a cast; only
  // the low 32 bits are stored. 0x00FF8000 goes out as 00 80 FF 00, and -1 as four FF bytes.
  void I32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  // The bit pattern is copied out and shifted, so the byte order does not depend on the machine:
  // 1.0 is 3FF0000000000000 and ends in F0 3F.
  void F64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  // The length is taken after the conversion, because the reader counts bytes of the code page and
  // not UTF-16 units.
  void Str(const std::u16string& s) {
    const std::string a = ToCp1252(s);
    I32(static_cast<int64_t>(a.size()));
    Raw(a.data(), a.size());
  }
};

class TSgsReader {
 public:
  explicit TSgsReader(std::string_view b) : b_(b) {}
  size_t Left() const { return b_.size() - pos_; }
  // Once false it stays false. Later reads then copy nothing and yield zeros or empty strings, so
  // their results mean nothing until this is checked.
  bool ok = true;
  void Raw(void* p, size_t n) {
    if (!ok || n > Left()) {
      ok = false;
      return;
    }
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(p, b_.data() + pos_, n);
    pos_ += n;
  }
  uint8_t U8() {
    uint8_t v = 0;
    Raw(&v, 1);
    return v;
  }
  bool Bool() { return U8() != 0; }
  int32_t I32() {
    uint8_t c[4] = {0, 0, 0, 0};
    Raw(c, 4);
    return static_cast<int32_t>(uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24);
  }
  double F64() {
    uint8_t c[8] = {};
    Raw(c, 8);
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | c[i];
    double v = 0;
    std::memcpy(&v, &u, 8);
    return v;
  }
  std::u16string Str() {
    const int32_t n = I32();
    // Tested before the string is made, so a damaged length cannot ask for a huge allocation.
    if (n < 0 || static_cast<size_t>(n) > Left()) {
      ok = false;
      return {};
    }
    std::string a(static_cast<size_t>(n), '\0');
    Raw(a.data(), a.size());
    return FromCp1252(a);
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

// A mode is stored as three flags, of which at most one is set: mode 1 gives 0, 1, 0. A mode
// outside 0 to 2 gives three zeros, which the reader takes for the picture as "keep the present
// mode".
void ModeBools(TSgsWriter& w, int32_t mode) {
  w.Bool(mode == 0);
  w.Bool(mode == 1);
  w.Bool(mode == 2);
}

}  // namespace

std::string WriteWatermarkSettings(const TWatermarkSettings& s) {
  TSgsWriter w;
  w.I32(static_cast<int64_t>(s.files.size()));
  for (const std::u16string& f : s.files) w.Str(f);
  w.F64(s.text1.xmm);
  w.F64(s.text1.ymm);
  w.Str(s.text1.text);
  ModeBools(w, s.text1.mode);
  w.F64(s.text1.from);
  w.I32(s.text1.colour);
  w.F64(s.text1.angle);
  w.Bool(s.text1.behind);
  w.F64(s.picx);
  w.F64(s.picy);
  w.F64(s.picw);
  w.F64(s.pich);
  w.Bool(s.keepaspect);
  w.Bool(s.picbehind);
  ModeBools(w, s.picmode);
  w.F64(s.picfrom);
  w.Bool(s.showpdf);
  w.Str(s.outdir);
  // No count is written for the folders, so the length of the array is part of the format;
  // changing it would shift everything after it.
  for (const std::u16string& f : s.folders) w.Str(f);
  // The picture: its header as the bitmap holds it, then its rows; a window without a picture
  // stores an empty header.
  BITMAPINFOHEADER header;
  header.biBitCount = 24;
  // A picture of another depth is stored as no picture, since the reader refuses any depth but 24
  // when there are rows.
  if (s.picture.pmi && s.picture.poi && DibBitCount(s.picture) == 24) header = s.picture.pmi->bmiHeader;
  else header.biWidth = header.biHeight = 0;
  w.Raw(&header, 40);
  // The reader makes the same test on the header to learn whether rows follow, so the two
  // conditions must stay alike.
  if (header.biWidth > 0 && header.biHeight > 0)
    w.Raw(s.picture.poi, static_cast<size_t>(s.picture.bytew * DibHeight(s.picture)));

  // The length goes into one byte, so the name is cut to 255 bytes, after the conversion so that
  // bytes are what is counted.
  const std::string family = ToCp1252(s.font.family).substr(0, 255);
  w.U8(s.font.charset);
  w.I32(s.font.colour);
  w.U8(static_cast<uint8_t>(family.size()));
  w.Raw(family.data(), family.size());
  w.U8(s.font.pitch);
  w.I32(s.font.ppi);
  w.I32(s.font.size);
  w.U8(s.font.style);

  w.F64(s.text1.to);
  w.F64(s.picto);
  w.F64(s.text1.firstnumber);

  w.Bool(s.text1.fromright);
  w.Bool(s.text1.fromtop);
  w.Bool(s.picfromright);

  w.F64(s.text2.xmm);
  w.F64(s.text2.ymm);
  w.Str(s.text2.text);
  ModeBools(w, s.text2.mode);
  w.F64(s.text2.from);
  w.I32(s.text2.colour);
  w.F64(s.text2.angle);
  w.Bool(s.text2.behind);
  w.F64(s.text2.to);
  w.F64(s.text2.firstnumber);
  w.Bool(s.text2.fromright);
  w.Bool(s.text2.fromtop);
  w.I32(s.text1.mode);
  w.I32(s.text2.mode);

  w.F64(s.opacity);
  w.F64(s.tolerance);
  w.I32(s.transcolour);
  w.Bool(s.transparent);
  // A member is not moved by a plain return; without the move the whole buffer, picture included,
  // would be copied.
  return std::move(w.out);
}

bool ReadWatermarkSettings(std::string_view bytes, TWatermarkSettings& out) {
  TWatermarkSettings s;
  // Fields not in the file keep the values the window had.
  s.font = out.font;
  // This also carries the mode over: the flags in the first block are skipped, so a file that ends
  // before block 5 leaves both texts their present modes.
  s.text1 = out.text1;
  s.text2 = out.text2;
  s.picto = out.picto;
  s.picfromright = out.picfromright;
  s.opacity = out.opacity, s.tolerance = out.tolerance, s.transcolour = out.transcolour, s.transparent = out.transparent;
  TSgsReader r(bytes);
  const int32_t n = r.I32();
  // Every string needs at least its four length bytes, so with 100 bytes left no more than 25
  // names can follow. The test comes before the resize to keep a false count from allocating.
  if (!r.ok || n < 0 || static_cast<size_t>(n) > r.Left() / 4) return false;
  s.files.resize(static_cast<size_t>(n));
  for (std::u16string& f : s.files) f = r.Str();
  s.text1.xmm = r.F64();
  s.text1.ymm = r.F64();
  s.text1.text = r.Str();
  r.U8(), r.U8(), r.U8();  // the mode, stored again in block 5
  s.text1.from = r.F64();
  s.text1.colour = static_cast<uint32_t>(r.I32());
  s.text1.angle = r.F64();
  s.text1.behind = r.Bool();
  s.picx = r.F64();
  s.picy = r.F64();
  s.picw = r.F64();
  s.pich = r.F64();
  s.keepaspect = r.Bool();
  s.picbehind = r.Bool();
  // Declarators are initialised from left to right, so the three flags are read in file order. The
  // first one set wins.
  const bool all = r.Bool(), range = r.Bool(), none = r.Bool();
  s.picmode = all ? 0 : range ? 1 : none ? 2 : out.picmode;
  s.picfrom = r.F64();
  s.showpdf = r.Bool();
  s.outdir = r.Str();
  for (std::u16string& f : s.folders) f = r.Str();
  BITMAPINFOHEADER header;
  r.Raw(&header, 40);
  // A failed read leaves the header unfilled, so this must come before its fields are used.
  if (!r.ok) return false;
  if (header.biWidth > 0 && header.biHeight > 0) {
    if (header.biBitCount != 24) return false;
    // Rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
    const int64_t stride = ((int64_t{header.biWidth} * 24 + 31) / 32) * 4;
    // Dividing the bytes left, instead of multiplying stride by height, keeps a huge height from
    // overflowing the test.
    if (static_cast<uint64_t>(stride) > r.Left() / static_cast<uint64_t>(header.biHeight)) return false;
    newdib(s.picture, header.biWidth, header.biHeight, 24);
    if (!s.picture.poi) return false;
    r.Raw(s.picture.poi, static_cast<size_t>(stride * header.biHeight));
  }
  s.blocks = 1;
  // A single byte left is enough to start a block. If the block is then cut short, the whole read
  // fails at the end, while a file ending exactly between blocks is accepted.
  if (r.ok && r.Left() > 0) {
    s.font.charset = r.U8();
    s.font.colour = static_cast<uint32_t>(r.I32());
    const uint8_t len = r.U8();
    std::string family(len, '\0');
    r.Raw(family.data(), family.size());
    s.font.family = FromCp1252(family);
    s.font.pitch = r.U8();
    s.font.ppi = r.I32();
    s.font.size = r.I32();
    s.font.style = r.U8();
    s.blocks = 2;
  }
  if (r.ok && r.Left() > 0) {
    s.text1.to = r.F64();
    s.picto = r.F64();
    s.text1.firstnumber = r.F64();
    s.blocks = 3;
  }
  if (r.ok && r.Left() > 0) {
    s.text1.fromright = r.Bool();
    s.text1.fromtop = r.Bool();
    s.picfromright = r.Bool();
    s.blocks = 4;
  }
  if (r.ok && r.Left() > 0) {
    s.text2.xmm = r.F64();
    s.text2.ymm = r.F64();
    s.text2.text = r.Str();
    r.U8(), r.U8(), r.U8();
    s.text2.from = r.F64();
    s.text2.colour = static_cast<uint32_t>(r.I32());
    s.text2.angle = r.F64();
    s.text2.behind = r.Bool();
    s.text2.to = r.F64();
    s.text2.firstnumber = r.F64();
    s.text2.fromright = r.Bool();
    s.text2.fromtop = r.Bool();
    const int32_t m1 = r.I32(), m2 = r.I32();
    // Another value than 0, 1, 2 changes nothing.
    if (m1 >= 0 && m1 <= 2) s.text1.mode = m1;
    if (m2 >= 0 && m2 <= 2) s.text2.mode = m2;
    s.blocks = 5;
  }
  if (r.ok && r.Left() > 0) {
    s.opacity = r.F64();
    s.tolerance = r.F64();
    s.transcolour = static_cast<uint32_t>(r.I32());
    s.transparent = r.Bool();
    s.blocks = 6;
  }
  // Bytes after the sixth block are left unread and do not make the file fail.
  if (!r.ok) return false;
  out = std::move(s);
  return true;
}

}  // namespace vellumor
