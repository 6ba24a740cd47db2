// Opening and saving pictures: format numbers, recognising a format from its first bytes, the
// codec settings, and files read whole or written beside the target and renamed over it.
#include "platform/pixtrel3/DibCodecs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "core/Helpers.h"

namespace vellumor {

namespace pixtrel3 {

// A function-local static is built on the first call, so the setters below and the codecs share
// one instance with its defaults in place. Each field is atomic by itself; changing two settings
// is not one atomic step.
CodecSettings& Settings() {
  static CodecSettings settings;
  return settings;
}

// The caller must keep x within the row and the palette index within the colour table, as neither
// is checked here.
void PixelRgb(const dib& d, const uint8_t* row, int32_t x, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int32_t bits = DibBitCount(d);
  if (bits <= 8) {
    uint32_t index = 0;
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right by 5.
    if (bits == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1;
    else if (bits == 4) index = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    else index = row[x];
    const RGBQUAD& q = d.pmi->bmiColors[index];
    r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
    return;
  }
  // Five bits each for red, green and blue, red highest. Multiplying by 8 maps 0 to 0 and 31 to
  // 248.
  if (bits == 16) {
    const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
    r = static_cast<uint8_t>(((v >> 10) & 31) * 8);
    g = static_cast<uint8_t>(((v >> 5) & 31) * 8);
    b = static_cast<uint8_t>((v & 31) * 8);
    return;
  }
  // The step is 3 or 4 bytes a pixel, stored blue first; the fourth byte of a 32-bit pixel is
  // ignored.
  const uint8_t* p = row + static_cast<int64_t>(x) * (bits / 8);
  b = p[0], g = p[1], r = p[2];
}

// Tests the full table for the bit count, 16 entries at 4 bits, so a coloured entry that no pixel
// uses still gives false. Pictures above 8 bits have no palette to test and give false too.
bool PaletteIsGrey(const dib& d) {
  const int32_t bits = DibBitCount(d);
  if (bits > 8 || !d.pmi) return false;
  for (int32_t i = 0; i < (1 << bits); ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue) return false;
  }
  return true;
}

}  // namespace pixtrel3

namespace {

using namespace pixtrel3;

bool StartsWith(std::span<const uint8_t> data, std::initializer_list<uint8_t> magic) {
  // The length test must come first, as memcmp would otherwise read past the end of short data.
  if (data.size() < magic.size()) return false;
  return std::memcmp(data.data(), magic.begin(), magic.size()) == 0;
}

// The format number of OpenDib for the data's signature; -1 when none is known.
int32_t Recognise(std::span<const uint8_t> data) {
  if (StartsWith(data, {'B', 'M'})) return kDibOpenBmp;
  if (StartsWith(data, {0xFF, 0xD8, 0xFF})) return kDibOpenJpeg;
  if (StartsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return kDibOpenPng;
  // JPEG 2000 comes in two shapes: the boxed file tested here and the bare codestream tested next.
  // Both go to the same reader.
  if (StartsWith(data, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) return kDibOpenJpeg2000;
  if (StartsWith(data, {0xFF, 0x4F, 0xFF, 0x51})) return kDibOpenJpeg2000;
  if (StartsWith(data, {'G', 'I', 'F', '8'})) return kDibGif;
  if (StartsWith(data, {'F', 'O', 'R', 'M'})) return kDibIff;
  // PCX has no long signature, so three header bytes are tested together, and only when a full
  // 128-byte header is present.
  if (data.size() >= 128 && data[0] == 10 && data[1] <= 5 && data[2] == 1) return kDibPcx;
  if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42})) return kDibTiff;
  return -1;
}

// Writes beside the target under a name made exclusively, then renames it over the target: a
// failed write leaves an existing file as it was.
bool WriteFileReplacing(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path part = file;
    part += ".part" + std::to_string(attempt);
    // The "x" makes fopen fail when the name exists, so another file's contents are never
    // overwritten; EEXIST moves on to the next number, and any other error ends the attempt.
    FILE* f = std::fopen(part.c_str(), "wbx");
    if (!f) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as much as that of
    // fwrite. The file must also be closed before the rename.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed) {
      std::filesystem::rename(part, file, ec);
      if (!ec) return true;
    }
    // Reached when writing, closing or renaming failed. The partial file is deleted, and an error
    // from the deletion itself is ignored.
    std::filesystem::remove(part, ec);
    return false;
  }
  return false;
}

}  // namespace

void OpenDib_(dib& result, std::span<const uint8_t> data, int32_t format) {
  result = dib{};
  // An unrecognised signature gives -1, which falls to the default case and leaves the record
  // empty. Targa data in memory therefore needs kDibTga passed explicitly.
  if (format == kDibOpenAuto) format = Recognise(data);
  switch (format) {
    case kDibOpenBmp:
      ReadBmp(data, result);
      break;
    case kDibOpenJpeg:
      ReadJpeg(data, result);
      break;
    case kDibOpenPng:
      ReadPng(data, result);
      break;
    case kDibOpenJpeg2000:
      ReadJpeg2000(data, result);
      break;
    case kDibTiff:
      ReadTiff(data, result);
      break;
    case kDibGif:
      ReadGif(data, result);
      break;
    case kDibPcx:
      ReadPcx(data, result);
      break;
    case kDibTga:
      ReadTga(data, result);
      break;
    case kDibIff:
    case kDibLbm:
      ReadIff(data, result);
      break;
    default:
      break;
  }
  // Without pixels the whole record is reset, so callers can test poi alone and find no leftover
  // header fields.
  if (!result.poi) result = dib{};
}

void OpenDib_(dib& result, const std::filesystem::path& file, int32_t format) {
  std::vector<uint8_t> bytes;
  result = dib{};
  if (!ReadWholeFile(file, bytes)) return;
  // Targa files have no signature: their extension names them.
  if (format == kDibOpenAuto && Recognise(bytes) < 0) {
    std::string ext = file.extension().string();
    // Only ASCII letters are raised, independent of the locale, so ".tga" and ".Tga" both match.
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (ext == ".TGA") format = kDibTga;
  }
  OpenDib_(result, std::span<const uint8_t>(bytes), format);
}

dib OpenDib(const std::filesystem::path& file, int32_t format) {
  dib d;
  OpenDib_(d, file, format);
  return d;
}

dib OpenDib(std::span<const uint8_t> data, int32_t format) {
  dib d;
  OpenDib_(d, data, format);
  return d;
}

int32_t SaveDib(const dib& d, std::vector<uint8_t>& out, int32_t format) {
  out.clear();
  if (!d.poi || !d.pmi) return 0;
  bool ok = false;
  switch (format) {
    case kDibSaveBmp:
    case kDibSaveDib:
      ok = WriteBmp(d, out);
      break;
    case kDibSaveJif:
    case kDibSaveJpeg:
      ok = WriteJpeg(d, out);
      break;
    case kDibSaveJpeg2000:
      ok = WriteJpeg2000(d, out);
      break;
    case kDibSavePng:
      ok = WritePng(d, out);
      break;
    case kDibTiff:
      ok = WriteTiff(d, out);
      break;
    case kDibSaveRle:
      ok = WriteRleBmp(d, out);
      break;
    case kDibGif:
      ok = WriteGif(d, out);
      break;
    case kDibPcx:
      ok = WritePcx(d, out);
      break;
    case kDibTga:
      ok = WriteTga(d, out);
      break;
    case kDibIff:
    case kDibLbm:
      ok = WriteIff(d, out);
      break;
    default:
      break;
  }
  // A writer may fail after appending some bytes; clearing them means a result of 0 always comes
  // with an empty vector.
  if (!ok) out.clear();
  return ok ? 1 : 0;
}

int32_t SaveDib_(const dib& d, const std::filesystem::path& file, int32_t format) {
  std::vector<uint8_t> bytes;
  // The picture is encoded completely in memory first, so an unsupported format or a failed
  // encoder never touches the target file.
  if (SaveDib(d, bytes, format) != 1) return 0;
  return WriteFileReplacing(file, bytes) ? 1 : 0;
}

int32_t SaveDib(dib d, const std::filesystem::path& file, int32_t format) { return SaveDib_(d, file, format); }

// Labels and patterns alternate, separated by "|", with ";" between patterns. The adjacent
// literals join into one string, so each added line must begin with its own "|".
const char* GetDIBOpenFilter() {
  return "All pictures|*.bmp;*.dib;*.jpg;*.jpeg;*.jif;*.jpe;*.png;*.jp2;*.j2k;*.jpx"
         "|Bitmap (*.bmp;*.dib)|*.bmp;*.dib"
         "|JPEG (*.jpg;*.jpeg;*.jif)|*.jpg;*.jpeg;*.jif;*.jpe"
         "|PNG (*.png)|*.png"
         "|JPEG 2000 (*.jp2;*.j2k;*.jpx)|*.jp2;*.j2k;*.jpx";
}

// An entry's position is not its format number: GIF stands third here, while kDibGif is 5.
const char* GetDIBSaveFilter() {
  return "Bitmap (*.bmp)|*.bmp"
         "|Device-independent bitmap (*.dib)|*.dib"
         "|GIF (*.gif)|*.gif"
         "|Amiga IFF (*.iff)|*.iff"
         "|JPEG (*.jif)|*.jif"
         "|JPEG (*.jpg)|*.jpg"
         "|Deluxe Paint (*.lbm)|*.lbm"
         "|PC Paintbrush (*.pcx)|*.pcx"
         "|Run-length bitmap (*.rle)|*.rle"
         "|Targa (*.tga)|*.tga"
         "|TIFF (*.tif)|*.tif"
         "|JPEG 2000 (*.jp2)|*.jp2"
         "|PNG (*.png)|*.png";
}

// Values outside 0 to 100 are clamped, so 140 is stored as 100 and -5 as 0.
void SetJPEGQual(int32_t quality) { Settings().jpegQuality = quality < 0 ? 0 : quality > 100 ? 100 : quality; }
int32_t GetJPEGQual() { return Settings().jpegQuality; }
void SetJPEG2000Qual(int32_t rate) { Settings().jpeg2000Rate = rate; }
void SetJPEGWantCMYK(int32_t want) { Settings().jpegWantCmyk = want != 0; }
// Takes no argument and can only switch the setting on; the result is always 1.
int32_t SetJPEG2000GetBackCMYK() {
  Settings().jpeg2000Cmyk = true;
  return 1;
}
void SetJPEG2000WantIndices(int32_t want) { Settings().jpeg2000Indices = want != 0; }

}  // namespace vellumor
