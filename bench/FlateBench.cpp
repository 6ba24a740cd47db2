// Throughput of the stream decoders. FlateDecode is measured against zlib's uncompress into a
// buffer of the exact output size, once freshly allocated (the same work of getting new memory
// that FlateDecode has) and once reused (zlib alone). Figures are MB of decoded output per second.
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Bench.h"
#include "core/Filters.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Page-content-like text: text objects, transforms, paths, with numbers that vary.
const Bytes& ContentText() {
  // The static is built on the first call and shared by every case here, so callers fetch it
  // before they start timing. The generator's fixed seed makes later runs in one build work on the
  // same bytes.
  static const Bytes text = [] {
    std::mt19937 rng(42);
    const char* words[] = {"the", "of", "stream", "page", "filter", "object", "render", "font", "glyph", "width"};
    std::string s;
    s.reserve(size_t{50} << 20);
    auto num = [&](int range) { return std::to_string(rng() % range) + "." + std::to_string(rng() % 100); };
    while (s.size() < (size_t{50} << 20)) {
      switch (rng() % 4) {
        case 0:
          s += "BT /F" + std::to_string(rng() % 4) + " " + num(20) + " Tf " + num(600) + " " + num(800) + " Td (";
          for (int w = 0, n = 2 + rng() % 8; w < n; ++w) s += std::string(words[rng() % 10]) + " ";
          s += ") Tj ET\n";
          break;
        case 1:
          s += "q 1 0 0 1 " + num(600) + " " + num(800) + " cm\n";
          break;
        case 2:
          s += num(600) + " " + num(800) + " " + num(100) + " " + num(100) + " re f\n";
          break;
        default:
          s += "Q\n";
          break;
      }
    }
    // The loop stops only after passing 50 MiB, so the tail is cut to exactly 52,428,800 bytes.
    // The cut may fall inside an operator, which does no harm because the text is only compressed
    // and compared, never parsed.
    s.resize(size_t{50} << 20);
    return Bytes(s.begin(), s.end());
  }();
  return text;
}

// The text is compressed once, and the same z feeds all three timings, so their ratios compare
// like with like.
bench::Register flate("flate.decode", [] {
  const Bytes& text = ContentText();
  // compress2 reads zsize as the room available and overwrites it with the length written. The
  // buffer therefore starts at zlib's worst case and is trimmed afterwards.
  uLongf zsize = compressBound(static_cast<uLong>(text.size()));
  Bytes z(zsize);
  compress2(z.data(), &zsize, text.data(), static_cast<uLong>(text.size()), 6);
  z.resize(zsize);
  const double mb = static_cast<double>(text.size()) / 1e6;

  Bytes buf;
  // FlateDecode replaces the contents of buf with its output, so every round needs the compressed
  // bytes copied in again.
  const double ours = bench::BestSeconds(5, [&] { buf = z; }, [&] { vellumor::FlateDecode(buf); });
  if (buf != text) bench::Report("flate.decode MISMATCH", 0, "");

  // The allocation sits inside the timed part on purpose; constructing the vector also zeroes it,
  // and that counts too.
  const double fresh = bench::BestSeconds(5, [] {}, [&] {
    Bytes out(text.size());
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, z.data(), static_cast<uLong>(z.size()));
  });
  // Allocated outside the timed part, so the rounds below write to the same memory again.
  Bytes warm(text.size());
  const double reused = bench::BestSeconds(5, [] {}, [&] {
    uLongf n = static_cast<uLongf>(warm.size());
    uncompress(warm.data(), &n, z.data(), static_cast<uLong>(z.size()));
  });

  // Cutting to four characters truncates rather than rounds: 3.4567 prints as 3.45.
  const std::string ratio = "ratio " + std::to_string(static_cast<double>(text.size()) / z.size()).substr(0, 4);
  bench::Report("flate.FlateDecode (50 MB content text, level 6)", mb / ours, "MB/s", ratio);
  // The rate divides MB by seconds, while the note divides seconds by seconds, so a note above 1
  // means FlateDecode is slower.
  bench::Report("flate.zlib uncompress, fresh pre-sized buffer", mb / fresh, "MB/s",
                "FlateDecode takes " + std::to_string(ours / fresh).substr(0, 4) + "x its time");
  bench::Report("flate.zlib uncompress, reused buffer", mb / reused, "MB/s",
                "FlateDecode takes " + std::to_string(ours / reused).substr(0, 4) + "x its time");
  return static_cast<uint64_t>(text.size());
});

// Many small streams, as a document's font programs are: 750 of 25 KB, each decoded into an
// output of its own that is kept (as the font records keep theirs), one after another and side
// by side with DecodeAhead, against zlib uncompress into a fresh buffer of the exact size.
bench::Register flateSmall("flate.small_streams", [] {
  const Bytes& text = ContentText();
  // The slices cover 750 * 25,000 = 18,750,000 bytes, which must stay within the length of
  // ContentText, or the iterators below run past its end.
  constexpr size_t kStreams = 750, kSize = 25000;
  std::vector<Bytes> z(kStreams);
  for (size_t i = 0; i < kStreams; ++i) {
    const Bytes chunk(text.begin() + static_cast<std::ptrdiff_t>(i * kSize),
                      text.begin() + static_cast<std::ptrdiff_t>((i + 1) * kSize));
    uLongf size = compressBound(kSize);
    z[i].resize(size);
    compress2(z[i].data(), &size, chunk.data(), kSize, 6);
    z[i].resize(size);
  }
  const double mb = kStreams * kSize / 1e6;
  std::vector<Bytes> outs(kStreams);
  auto clear = [&] { outs.assign(kStreams, Bytes()); };
  const double ours = bench::BestSeconds(5, clear, [&] {
    for (size_t i = 0; i < kStreams; ++i) vellumor::FlateDecode(z[i].data(), z[i].size(), outs[i]);
  });
  // Each call reads only z[i] and writes only outs[i], so calls for different streams share no
  // written data. The second callback does nothing because the results stay in outs.
  const double ahead = bench::BestSeconds(5, clear, [&] {
    vellumor::DecodeAhead(
        kStreams, [&](size_t i) { vellumor::FlateDecode(z[i].data(), z[i].size(), outs[i]); }, [](size_t) {});
  });
  // At this point outs holds what DecodeAhead produced in its last round. The check has to come
  // before the zlib timing, which overwrites the same outputs.
  for (size_t i = 0; i < kStreams; ++i)
    if (outs[i].size() != kSize || !std::equal(outs[i].begin(), outs[i].end(), text.begin() + i * kSize))
      bench::Report("flate.small_streams MISMATCH", 0, "");
  const double fresh = bench::BestSeconds(5, clear, [&] {
    for (size_t i = 0; i < kStreams; ++i) {
      outs[i].resize(kSize);
      uLongf n = kSize;
      uncompress(outs[i].data(), &n, z[i].data(), static_cast<uLong>(z[i].size()));
    }
  });
  bench::Report("flate.FlateDecode, 750 streams of 25 KB", mb / ours, "MB/s",
                std::to_string(ours / fresh).substr(0, 4) + "x zlib's time");
  bench::Report("flate.DecodeAhead, the same streams", mb / ahead, "MB/s",
                std::to_string(ahead / fresh).substr(0, 4) + "x zlib's time");
  bench::Report("flate.zlib uncompress, fresh buffers of the exact size", mb / fresh, "MB/s");
  return static_cast<uint64_t>(kStreams * kSize);
});

// A plain LZW encoder (early change 1, clear code when the table is full) to make test data.
Bytes LzwEncode(const Bytes& in) {
  // child[code * 256 + byte] is the code for the string of `code` extended by `byte`, or -1 if
  // there is none yet. This finds the longest match with one lookup per input byte.
  std::vector<int16_t> child(4096 * 256, -1);
  Bytes out;
  uint64_t acc = 0;
  int bits = 0;
  int width = 9, nextFree = 258;
  // Codes are packed from the high bit down. Only the low `bits` bits of acc are still pending; at
  // most 7 remain between calls, so with a 12-bit code 19 are in use. Older bits above them are
  // never read again.
  auto put = [&](int code) {
    acc = (acc << width) | static_cast<uint64_t>(code);
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
  };
  put(256);
  // -1 means no string has begun. It lasts only until the first byte, and lets empty input skip
  // the final put(cur).
  int cur = -1;
  for (uint8_t c : in) {
    if (cur < 0) {
      cur = c;
      continue;
    }
    const int next = child[static_cast<size_t>(cur) * 256 + c];
    if (next >= 0) {
      cur = next;
      continue;
    }
    put(cur);
    if (nextFree < 4095) {
      child[static_cast<size_t>(cur) * 256 + c] = static_cast<int16_t>(nextFree++);
      // Once code 511 is assigned, nextFree is 512 and the next code is written with 10 bits; the
      // same happens at 1024 and 2048. Width stops at 12, as the last code assigned is 4094.
      if (nextFree >= (1 << width) && width < 12) ++width;  // the decoder adds each entry one code later
    } else {
      // The clear code must go out at the old width, before the reset to 9 bits, since the decoder
      // is still reading 12-bit codes.
      put(256);
      std::fill(child.begin(), child.end(), -1);
      width = 9;
      nextFree = 258;
    }
    // The byte that ended the match is not covered by the code just written, so it begins the next
    // string.
    cur = c;
  }
  if (cur >= 0) put(cur);
  put(257);
  // Left-aligns the leftover bits and pads with zeros: pending 101 becomes 10100000.
  if (bits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
  return out;
}

// A round trip: LzwEncode makes the input, and the decoded bytes must equal the text.
bench::Register lzw("lzw.decode", [] {
  const Bytes& text = ContentText();
  const Bytes encoded = LzwEncode(text);
  Bytes buf;
  const double s = bench::BestSeconds(3, [&] { buf = encoded; }, [&] { vellumor::LZWDecode(buf); });
  if (buf != text) bench::Report("lzw.decode MISMATCH", 0, "");
  bench::Report("lzw.LZWDecode (50 MB content text)", static_cast<double>(text.size()) / 1e6 / s, "MB/s",
                "output bytes");
  return static_cast<uint64_t>(text.size());
});

bench::Register a85("ascii85.decode", [] {
  std::mt19937 rng(7);
  // The size is a multiple of 4, so the loop below consumes it all and needs no short final group.
  Bytes data(size_t{50} << 20);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  Bytes encoded;
  // Five characters per four bytes, plus a little more than the one newline per 64 bytes and the
  // end marker need.
  encoded.reserve(data.size() / 4 * 5 + data.size() / 60 + 8);
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    uint32_t v = (uint32_t{data[i]} << 24) | (uint32_t{data[i + 1]} << 16) | (uint32_t{data[i + 2]} << 8) | data[i + 3];
    // Ascii85 writes four zero bytes as a single z instead of five exclamation marks.
    if (v == 0) {
      encoded.push_back('z');
    } else {
      char group[5];
      // Digits come out lowest first, so the group is filled from the back: v = 86 gives 0, 0, 0,
      // 1, 1, written as three '!' and two '"'.
      for (int k = 4; k >= 0; --k, v /= 85) group[k] = static_cast<char>('!' + v % 85);
      encoded.insert(encoded.end(), group, group + 5);
    }
    // True for the last of every 16 groups, so lines are 80 characters long unless a z shortens
    // them, and the decoder has to skip newlines too.
    if (i % 64 == 60) encoded.push_back('\n');
  }
  encoded.push_back('~');
  encoded.push_back('>');
  Bytes buf;
  const double s = bench::BestSeconds(3, [&] { buf = encoded; }, [&] { vellumor::Ascii85decode(buf); });
  if (buf != data) bench::Report("ascii85.decode MISMATCH", 0, "");
  bench::Report("ascii85.Ascii85decode (50 MB binary)", static_cast<double>(data.size()) / 1e6 / s, "MB/s",
                "output bytes; input " + std::to_string(static_cast<double>(encoded.size()) / 1e6 / s).substr(0, 6) +
                    " MB/s");
  return static_cast<uint64_t>(data.size());
});

}  // namespace
