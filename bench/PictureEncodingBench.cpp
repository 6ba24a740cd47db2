// The picture writers' encoders side by side with the libraries they stand beside, on the same
// pixels: group 4 and JBIG2 of a 300-dpi A4 text page against libtiff's TIFFWriteEncodedStrip
// (the work of tiffcp -c g4, into memory); JPEG of an A4 300-dpi picture, packing included,
// against libjpeg-turbo compressing top-down RGB rows (cjpeg's work); JPEG 2000 of an A4 150-dpi
// picture against OpenJPEG encoding an image it already holds; Flate of the packed RGB pixels
// against zlib alone. Figures are milliseconds per picture, best of several runs.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>
#include <tiffio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Bench.h"
#include "images/BilevelPictures.h"
#include "images/CcittFaxDecoder.h"
#include "images/PicturePacking.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace vellumor;

std::string Ratio(double ours, double theirs, const char* goal) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2fx (goal <= %s)", ours / theirs, goal);
  return buf;
}

// The best times of theirs and ours over alternating rounds, so a busy moment of the machine
// weighs on both alike.
template <typename Theirs, typename Ours>
std::pair<double, double> Alternating(int rounds, Theirs theirs, Ours ours) {
  double a = 1e30, b = 1e30;
  for (int round = 0; round < rounds; ++round) {
    a = std::min(a, bench::BestSeconds(1, theirs));
    b = std::min(b, bench::BestSeconds(1, ours));
  }
  return {a, b};
}

// --- libtiff writing into memory ---------------------------------------------------------------

struct MemoryFile {
  Bytes data;
  toff_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  const toff_t k = std::min<toff_t>(static_cast<toff_t>(n), f->pos < f->data.size() ? f->data.size() - f->pos : 0);
  std::memcpy(buf, f->data.data() + f->pos, k);
  f->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->pos + static_cast<toff_t>(n) > f->data.size()) f->data.resize(f->pos + static_cast<toff_t>(n));
  std::memcpy(f->data.data() + f->pos, buf, static_cast<size_t>(n));
  f->pos += static_cast<toff_t>(n);
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
  return f->pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->data.size(); }
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// libtiff's group 4 encoder over the whole page as one strip; returns the coded size.
size_t LibtiffG4(const Bytes& rows, uint32_t w, uint32_t h) {
  MemoryFile file;
  TIFF* t = TIFFClientOpen("page", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  const tmsize_t n = TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(rows.data()), static_cast<tmsize_t>(rows.size()));
  TIFFClose(t);
  return n < 0 ? 0 : file.data.size();
}

// The PBM page: its rows (1 black, top first) and the same page as a 1-bit picture whose palette
// entry 0 is white, as pictures of scanned text usually are.
bool ReadPage(Bytes& rows, uint32_t& w, uint32_t& h, dib& picture) {
  const auto pbm = bench::TextPagePbm();
  if (pbm.empty()) return false;
  std::ifstream in(pbm, std::ios::binary);
  std::string magic;
  in >> magic >> w >> h;
  in.get();
  const size_t rb = (w + 7) / 8;
  rows.resize(rb * h);
  in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  newdib(picture, static_cast<int32_t>(w), static_cast<int32_t>(h), 1);
  SetDibColor(picture, 0, 255, 255, 255);
  SetDibColor(picture, 1, 0, 0, 0);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(DibRow(picture, static_cast<int32_t>(h - 1 - y)), &rows[y * rb], rb);
  return true;
}

bench::Register bilevel("picenc.g4_and_jbig2_a4_text_page_vs_libtiff", [] {
  Bytes rows;
  uint32_t w = 0, h = 0;
  dib picture;
  if (!ReadPage(rows, w, h, picture)) return uint64_t{0};
  size_t theirSize = 0;
  Bytes g4, page, globals;
  const auto [libtiff, ours] = Alternating(
      25, [&] { theirSize = LibtiffG4(rows, w, h); }, [&] { EncodeDibCcittG4(picture, g4); });
  const auto [libtiff2, jbig2] = Alternating(
      25, [&] { LibtiffG4(rows, w, h); }, [&] { EncodeDibJbig2(picture, page, globals); });
  // The same page comes back from the data.
  Bytes back;
  int64_t len = 0;
  CcittG4Decode(g4.data(), static_cast<int64_t>(g4.size()), back, len, static_cast<int32_t>(w), static_cast<int32_t>(h), false);
  if (back != rows) bench::Report("picenc: group 4 data MISMATCH", 0, "");
  const std::string sizes = std::to_string(w) + "x" + std::to_string(h) + ", libtiff " + std::to_string(theirSize / 1024) +
                            " KB, ours " + std::to_string(g4.size() / 1024) + " KB, JBIG2 " + std::to_string(page.size() / 1024) + " KB";
  bench::Report("picenc.libtiff TIFFWriteEncodedStrip g4 (ms)", libtiff * 1000, "ms", sizes);
  bench::Report("picenc.EncodeDibCcittG4 (ms)", ours * 1000, "ms", Ratio(ours, libtiff, "1"));
  bench::Report("picenc.EncodeDibJbig2 (ms)", jbig2 * 1000, "ms", Ratio(jbig2, libtiff2, "1.1"));
  return uint64_t{rows.size()};
});

// --- true-colour pictures -----------------------------------------------------------------------

// A photograph-like picture: smooth shading, fine grain and a few hard edges.
dib Photo(int32_t w, int32_t h) {
  dib d;
  newdib(d, w, h, 24);
  std::mt19937 rng(11);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = DibRow(d, h - 1 - y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      const double v = std::sin(x * 0.004 + y * 0.002) * std::cos(y * 0.003);
      const int grain = static_cast<int>(rng() % 9) - 4;
      const bool edge = (x / 300 + y / 300) % 5 == 0;
      p[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(120 + 90 * v) + grain, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp((edge ? 30 : x * 200 / w + 30) + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp((edge ? 40 : y * 220 / h + 20) + grain, 0, 255));
    }
  }
  return d;
}

size_t LibjpegRgb(const Bytes& rgb, int32_t w, int32_t h, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(info.next_scanline) * 3 * static_cast<size_t>(w);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return size;
}

bench::Register jpeg("picenc.jpeg_a4_300dpi_vs_libjpeg", [] {
  const dib photo = Photo(2480, 3508);
  Bytes rgb;
  PackRgb(photo, rgb);
  SetJPEGQual(85);
  size_t theirSize = 0;
  Bytes out;
  const auto [theirs, ours] = Alternating(
      15, [&] { theirSize = LibjpegRgb(rgb, 2480, 3508, 85); }, [&] { SaveDib(photo, out, kDibSaveJif); });
  bench::Report("picenc.libjpeg-turbo, RGB rows (ms)", theirs * 1000, "ms", std::to_string(theirSize / 1024) + " KB");
  bench::Report("picenc.SaveDib JPEG (ms)", ours * 1000, "ms", std::to_string(out.size() / 1024) + " KB, " + Ratio(ours, theirs, "1.2"));
  return uint64_t{rgb.size()};
});

struct OpjStream {
  Bytes* out;
  size_t pos = 0;
};
OPJ_SIZE_T OpjWrite(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<OpjStream*>(user);
  if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, buf, n);
  s->pos += n;
  return n;
}
OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<OpjStream*>(user);
  s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
  if (s->pos > s->out->size()) s->out->resize(s->pos);
  return n;
}
OPJ_BOOL OpjSeek(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<OpjStream*>(user);
  s->pos = static_cast<size_t>(n);
  if (s->pos > s->out->size()) s->out->resize(s->pos);
  return OPJ_TRUE;
}

// OpenJPEG alone, with the parameters SaveDib uses at rate 1000 (10 %): the image is made from
// planes ready in memory (a single-tile encode takes the image's samples over, so each run needs
// its own).
size_t OpenJpegAlone(const std::vector<std::vector<int32_t>>& planes, int32_t w, int32_t h) {
  opj_image_cmptparm_t parms[3] = {};
  for (auto& c : parms) c.dx = c.dy = 1, c.w = static_cast<OPJ_UINT32>(w), c.h = static_cast<OPJ_UINT32>(h), c.prec = 8;
  opj_image_t* image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
  image->x1 = static_cast<OPJ_UINT32>(w);
  image->y1 = static_cast<OPJ_UINT32>(h);
  for (int c = 0; c < 3; ++c) std::memcpy(image->comps[c].data, planes[static_cast<size_t>(c)].data(), planes[0].size() * 4);
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  params.tcp_rates[0] = 10.0f;
  params.irreversible = 1;
  params.tcp_mct = 1;
  while (params.numresolution > 1 && (1 << (params.numresolution - 1)) > std::min(w, h)) --params.numresolution;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &params, image);
  Bytes out;
  OpjStream sink{&out};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, OpjWrite);
  opj_stream_set_skip_function(stream, OpjSkip);
  opj_stream_set_seek_function(stream, OpjSeek);
  opj_start_compress(codec, image, stream);
  opj_encode(codec, stream);
  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return out.size();
}

bench::Register jpeg2000("picenc.jpeg2000_a4_150dpi_vs_openjpeg", [] {
  constexpr int32_t w = 1240, h = 1754;
  const dib photo = Photo(w, h);
  std::vector<std::vector<int32_t>> planes(3, std::vector<int32_t>(static_cast<size_t>(w) * h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = DibRow(photo, h - 1 - y);
    for (int32_t x = 0; x < w; ++x, p += 3)
      for (int c = 0; c < 3; ++c) planes[static_cast<size_t>(c)][static_cast<size_t>(y) * w + x] = p[2 - c];
  }
  SetJPEG2000Qual(1000);
  size_t theirSize = 0;
  Bytes out;
  const auto [theirs, ours] = Alternating(
      3, [&] { theirSize = OpenJpegAlone(planes, w, h); }, [&] { SaveDib(photo, out, kDibSaveJpeg2000); });
  bench::Report("picenc.OpenJPEG alone (ms)", theirs * 1000, "ms", std::to_string(theirSize / 1024) + " KB");
  bench::Report("picenc.SaveDib JPEG 2000 (ms)", ours * 1000, "ms", std::to_string(out.size() / 1024) + " KB, " + Ratio(ours, theirs, "1.2"));
  return uint64_t{3} * w * h;
});

bench::Register flate("picenc.flate_a4_300dpi_vs_zlib", [] {
  const dib photo = Photo(2480, 3508);
  Bytes rgb;
  PackRgb(photo, rgb);
  // The first call of each, each in a child process with this one's heap: page faults of a
  // new output before the heap keeps blocks of this size.
  const auto faults = [](const auto& run) -> std::string {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      run();
      getrusage(RUSAGE_SELF, &after);
      const long n = after.ru_minflt - before.ru_minflt;
      _exit(write(fds[1], &n, sizeof n) == sizeof n ? 0 : 1);
    }
    long n = -1;
    if (child < 0 || read(fds[0], &n, sizeof n) != sizeof n) n = -1;
    if (child > 0) waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    return std::to_string(n) + " page faults on a first call";
  };
  const std::string ourfaults = faults([&] {
    Bytes fresh;
    Deflate(rgb, fresh);
  });
  const std::string theirfaults = faults([&] {
    uLongf size = compressBound(static_cast<uLong>(rgb.size()));
    Bytes fresh(size);
    compress2(fresh.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_DEFAULT_COMPRESSION);
  });
  Bytes z, packed, ours;
  // More rounds than the other cases: the two differ by a few per cent, below one round's spread.
  const auto [theirs, mine] = Alternating(
      9,
      [&] {
        uLongf size = compressBound(static_cast<uLong>(rgb.size()));
        z.resize(size);
        compress2(z.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_DEFAULT_COMPRESSION);
        z.resize(size);
      },
      [&] {
        PackRgb(photo, packed);
        Deflate(packed, ours);
      });
  if (ours != z) bench::Report("picenc: Flate data differ from zlib's", 0, "");
  bench::Report("picenc.zlib compress2 of the packed pixels (ms)", theirs * 1000, "ms", std::to_string(z.size() / 1024) + " KB");
  bench::Report("picenc.PackRgb + Deflate (ms)", mine * 1000, "ms", Ratio(mine, theirs, "1.2"));
  // As the writers call it: a new output per picture. zlib's own way needs a worst-case buffer,
  // whose pages are all touched when it is zero-filled.
  const auto [theirsfresh, minefresh] = Alternating(
      9,
      [&] {
        uLongf size = compressBound(static_cast<uLong>(rgb.size()));
        Bytes fresh(size);
        compress2(fresh.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), Z_DEFAULT_COMPRESSION);
      },
      [&] {
        Bytes fresh;
        Deflate(rgb, fresh);
      });
  bench::Report("picenc.compress2 into a new worst-case buffer (ms)", theirsfresh * 1000, "ms", theirfaults);
  bench::Report("picenc.Deflate into a new output (ms)", minefresh * 1000, "ms",
                Ratio(minefresh, theirsfresh, "1") + ", " + ourfaults);
  return uint64_t{rgb.size()};
});

}  // namespace
