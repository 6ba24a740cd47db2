// JPEG 2000 on OpenJPEG, from and to memory: JP2 files and bare codestreams are read, JP2 files
// written. Components of any precision are scaled to 8 bits (signed ones shifted first) and
// subsampled ones stretched to the picture grid. One or two colour components give an 8-bit grey
// picture, three a 24-bit one (sYCC converted to RGB), four C, M, Y, K: a 32-bit picture after
// SetJPEG2000GetBackCMYK, else 24 bits by the plain formula. Alpha channels are dropped.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

void Quiet(const char*, void*) {}

// A tile-part header (SOT, 12 bytes) and the start-of-data marker (2 bytes).
constexpr uint64_t kMinTileBytes = 14;

struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// A read position in a memory block.
struct Source {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

OPJ_SIZE_T ReadFn(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<Source*>(user);
  if (s->pos >= s->data.size()) return static_cast<OPJ_SIZE_T>(-1);
  const size_t k = std::min<size_t>(n, s->data.size() - s->pos);
  std::memcpy(buffer, s->data.data() + s->pos, k);
  s->pos += k;
  return k;
}

OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Source*>(user);
  if (n < 0) {
    const size_t back = std::min<size_t>(static_cast<size_t>(-n), s->pos);
    s->pos -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const size_t k = std::min<size_t>(static_cast<size_t>(n), s->data.size() - std::min(s->pos, s->data.size()));
  s->pos += k;
  return static_cast<OPJ_OFF_T>(k);
}

OPJ_BOOL SeekFn(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Source*>(user);
  if (n < 0 || static_cast<uint64_t>(n) > s->data.size()) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}

// A growing byte vector with a write position (the JP2 writer seeks back to patch box lengths).
struct Sink {
  std::vector<uint8_t>* out;
  size_t pos = 0;
};

OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, buffer, n);
  s->pos += n;
  return n;
}

OPJ_OFF_T SinkSkipFn(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  if (n < 0 && static_cast<size_t>(-n) > s->pos) return -1;
  s->pos = static_cast<size_t>(static_cast<OPJ_OFF_T>(s->pos) + n);
  if (s->pos > s->out->size()) s->out->resize(s->pos);
  return n;
}

OPJ_BOOL SinkSeekFn(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  if (n < 0) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  if (s->pos > s->out->size()) s->out->resize(s->pos);
  return OPJ_TRUE;
}

void Silence(opj_codec_t* codec) {
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
}

// Reads component samples as 8-bit values on the picture grid. A subsampled component is
// stretched to it: grid point X takes the sample X div dx (ITU-T T.800, B.2), counted from the
// component's origin.
struct Plane {
  const opj_image_comp_t* comp = nullptr;
  int32_t shift = 0;   // added to signed samples
  int32_t maxv = 255;  // largest sample after the shift
  int32_t down = 0;    // right shift for precisions above 8
  uint64_t x0 = 0, y0 = 0;  // grid origin of the picture

  uint64_t Index(uint64_t origin, uint64_t at, uint32_t step, uint32_t compOrigin, uint32_t count) const {
    const uint64_t k = (origin + at) / std::max<uint32_t>(step, 1);
    return std::min<uint64_t>(k > compOrigin ? k - compOrigin : 0, count - 1);
  }

  uint8_t At(const int32_t* row, int32_t x) const {
    const uint64_t cx = comp->dx == 1 && comp->x0 == x0 ? static_cast<uint64_t>(x)
                                                         : Index(x0, static_cast<uint64_t>(x), comp->dx, comp->x0, comp->w);
    int64_t v = static_cast<int64_t>(row[cx]) + shift;
    v = std::clamp<int64_t>(v, 0, maxv);
    if (down > 0) return static_cast<uint8_t>(v >> down);
    if (maxv == 255) return static_cast<uint8_t>(v);
    return static_cast<uint8_t>(v * 255 / maxv);
  }
};

bool MakePlane(const opj_image_comp_t& c, const opj_image_t& image, int32_t width, int32_t height, Plane& p) {
  if (!c.data || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31) return false;
  // A component without subsampling must cover the grid; its rows are read at the grid's size.
  if (c.dx <= 1 && c.w < static_cast<uint32_t>(width)) return false;
  if (c.dy <= 1 && c.h < static_cast<uint32_t>(height)) return false;
  p.comp = &c;
  p.shift = c.sgnd ? static_cast<int32_t>(1u << (c.prec - 1)) : 0;
  p.maxv = static_cast<int32_t>((1ull << c.prec) - 1);
  p.down = c.prec > 8 ? static_cast<int32_t>(c.prec) - 8 : 0;
  p.x0 = image.x0;
  p.y0 = image.y0;
  return true;
}

const int32_t* PlaneRow(const Plane& p, int32_t y) {
  const uint64_t cy = p.Index(p.y0, static_cast<uint64_t>(y), p.comp->dy, p.comp->y0, p.comp->h);
  return p.comp->data + cy * p.comp->w;
}

uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Whether the image and tile size (SIZ, right after the start of the codestream) announce more
// tiles than the data can hold: every tile takes at least a tile-part header and a start-of-data
// marker (ITU-T T.800, A.4). The library sets up every tile while it reads the main header, so
// a small damaged file announcing tens of thousands of tiles would keep it busy for seconds.
// A codestream whose SIZ cannot be found is left to the library.
bool TooManyTiles(std::span<const uint8_t> data, bool codestream) {
  size_t at = 0;
  if (!codestream) {
    // The codestream box of a JP2 file, among the top-level boxes (ISO/IEC 15444-1, I.4).
    at = SIZE_MAX;
    size_t pos = 0;
    while (pos + 8 <= data.size()) {
      uint64_t length = Be32(&data[pos]);
      size_t header = 8;
      if (length == 1) {
        if (pos + 16 > data.size()) return false;
        length = static_cast<uint64_t>(Be32(&data[pos + 8])) << 32 | Be32(&data[pos + 12]);
        header = 16;
      }
      if (std::memcmp(&data[pos + 4], "jp2c", 4) == 0) {
        at = pos + header;
        break;
      }
      if (length == 0 || length < header || length > data.size() - pos) return false;
      pos += static_cast<size_t>(length);
    }
    if (at == SIZE_MAX) return false;
  }
  // SOC, then SIZ: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz.
  if (at + 4 + 38 > data.size() || data[at] != 0xFF || data[at + 1] != 0x4F || data[at + 2] != 0xFF ||
      data[at + 3] != 0x51)
    return false;
  const uint8_t* siz = &data[at + 8];
  const uint64_t xsiz = Be32(siz), ysiz = Be32(siz + 4);
  const uint64_t xtsiz = Be32(siz + 16), ytsiz = Be32(siz + 20), xtosiz = Be32(siz + 24), ytosiz = Be32(siz + 28);
  if (xtsiz == 0 || ytsiz == 0 || xsiz <= xtosiz || ysiz <= ytosiz) return false;
  const uint64_t tiles = ((xsiz - xtosiz + xtsiz - 1) / xtsiz) * ((ysiz - ytosiz + ytsiz - 1) / ytsiz);
  return tiles > (data.size() - at) / kMinTileBytes;
}

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

void ReadJpeg2000(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  if (data.size() < 4) return;
  const bool codestream = data[0] == 0xFF && data[1] == 0x4F;
  if (TooManyTiles(data, codestream)) return;
  Codec codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) return;
  Silence(codec.get());
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (Settings().jpeg2000Indices) params.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(codec.get(), &params)) return;

  Source source{data, 0};
  Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) return;
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), data.size());
  opj_stream_set_read_function(stream.get(), ReadFn);
  opj_stream_set_skip_function(stream.get(), SkipFn);
  opj_stream_set_seek_function(stream.get(), SeekFn);

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    opj_image_destroy(raw);
    return;
  }
  Image image(raw);
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) return;
  const uint64_t w = image->x1 - image->x0, h = image->y1 - image->y0;
  if (w > INT32_MAX || h > INT32_MAX) return;
  // The library holds every sample as 32 bits: bound its buffers as well as the bitmap.
  if (w * h * image->numcomps > static_cast<uint64_t>(limits::kMaxDecodedStreamBytes) / 4) return;
  if (!opj_decode(codec.get(), stream.get(), image.get())) return;
  opj_end_decompress(codec.get(), stream.get());

  const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
  std::vector<Plane> planes;
  for (uint32_t i = 0; i < image->numcomps && planes.size() < 4; ++i) {
    if (image->comps[i].alpha) continue;
    Plane p;
    if (!MakePlane(image->comps[i], *image, width, height, p)) return;
    planes.push_back(p);
  }
  if (planes.empty()) return;
  const size_t n = planes.size() == 2 ? 1 : planes.size();
  const bool cmyk32 = n == 4 && Settings().jpeg2000Cmyk;
  newdib(out, width, height, n == 1 ? 8 : cmyk32 ? 32 : 24);
  if (!out.poi) return;
  const bool sycc = n == 3 && image->color_space == OPJ_CLRSPC_SYCC;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* dst = DibRow(out, height - 1 - y);
    const int32_t* rows[4];
    for (size_t c = 0; c < n; ++c) rows[c] = PlaneRow(planes[c], y);
    for (int32_t x = 0; x < width; ++x) {
      if (n == 1) {
        dst[x] = planes[0].At(rows[0], x);
        continue;
      }
      uint8_t v[4];
      for (size_t c = 0; c < n; ++c) v[c] = planes[c].At(rows[c], x);
      if (n == 3) {
        uint8_t* p = dst + 3 * static_cast<int64_t>(x);
        if (sycc) {
          const double Y = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
          p[0] = Clamp8(Y + 1.772 * cb), p[1] = Clamp8(Y - 0.344136 * cb - 0.714136 * cr), p[2] = Clamp8(Y + 1.402 * cr);
        } else {
          p[0] = v[2], p[1] = v[1], p[2] = v[0];
        }
      } else if (cmyk32) {
        uint8_t* p = dst + 4 * static_cast<int64_t>(x);
        p[0] = v[0], p[1] = v[1], p[2] = v[2], p[3] = v[3];
      } else {
        uint8_t* p = dst + 3 * static_cast<int64_t>(x);
        const int k = 255 - v[3];
        p[0] = static_cast<uint8_t>((255 - v[2]) * k / 255);
        p[1] = static_cast<uint8_t>((255 - v[1]) * k / 255);
        p[2] = static_cast<uint8_t>((255 - v[0]) * k / 255);
      }
    }
  }
}

bool WriteJpeg2000(const dib& d, std::vector<uint8_t>& out) {
  const int32_t width = DibWidth(d), height = DibHeight(d);
  if (!d.poi || width <= 0 || height <= 0) return false;
  const bool grey = PaletteIsGrey(d);
  const uint32_t nc = grey ? 1 : 3;
  opj_image_cmptparm_t parms[3];
  std::memset(parms, 0, sizeof parms);
  for (uint32_t c = 0; c < nc; ++c) {
    parms[c].dx = parms[c].dy = 1;
    parms[c].w = static_cast<OPJ_UINT32>(width);
    parms[c].h = static_cast<OPJ_UINT32>(height);
    parms[c].prec = 8;
    parms[c].sgnd = 0;
  }
  // The library holds every sample as 32 bits: the same bound as for reading.
  if (static_cast<uint64_t>(width) * height * nc > static_cast<uint64_t>(limits::kMaxDecodedStreamBytes) / 4) return false;
  Image image(opj_image_create(nc, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return false;
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = DibRow(d, height - 1 - y);
    const int64_t base = static_cast<int64_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t r, g, b;
      PixelRgb(d, src, x, r, g, b);
      image->comps[0].data[base + x] = r;
      if (!grey) image->comps[1].data[base + x] = g, image->comps[2].data[base + x] = b;
    }
  }

  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  const int32_t rate = Settings().jpeg2000Rate;
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  const bool lossless = rate <= 0 || rate >= 10000;
  params.tcp_rates[0] = lossless ? 0.0f : 10000.0f / static_cast<float>(rate);
  params.irreversible = lossless ? 0 : 1;
  params.tcp_mct = nc == 3 ? 1 : 0;
  // Each resolution level halves the picture: small pictures take fewer.
  while (params.numresolution > 1 && (1 << (params.numresolution - 1)) > std::min(width, height)) --params.numresolution;

  Codec codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) return false;
  Silence(codec.get());
  if (!opj_setup_encoder(codec.get(), &params, image.get())) return false;
  out.clear();
  Sink sink{&out, 0};
  Stream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!stream) return false;
  opj_stream_set_user_data(stream.get(), &sink, nullptr);
  opj_stream_set_write_function(stream.get(), WriteFn);
  opj_stream_set_skip_function(stream.get(), SinkSkipFn);
  opj_stream_set_seek_function(stream.get(), SinkSeekFn);
  if (!opj_start_compress(codec.get(), image.get(), stream.get())) return false;
  if (!opj_encode(codec.get(), stream.get())) return false;
  if (!opj_end_compress(codec.get(), stream.get())) return false;
  stream.reset();  // flushes the last chunk into the sink
  return !out.empty();
}

}  // namespace vellumor::pixtrel3
