// Stream decoders and predictors, against zlib, Ghostscript's encoders and qpdf's decoding of
// real and generated files.
#include "core/Filters.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestSupport.h"

namespace vellumor {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

// B and S turn text into bytes and back, one byte per char. A test string that holds a NUL has to
// arrive as a std::string with an explicit length, because a string_view made from a bare literal
// stops at the first NUL.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
  testsupport::WriteBytes(file, S(bytes));
}

// Text shaped like page contents, with enough repetition for LZW and Flate to work on.
Bytes ContentText(size_t size, uint32_t seed) {
  // The C++ standard fixes the output of mt19937 for a given seed, so a test sees the same data on
  // every platform. The plain remainders below keep it that way; the standard distributions may
  // differ between libraries.
  std::mt19937 rng(seed);
  std::string s;
  const char* words[] = {"Tj", "TJ", "Td", "re f", "cm", "(Hello)", "(world)", "/F1 12 Tf", "BT", "ET", "q", "Q"};
  while (s.size() < size) {
    s += std::to_string(rng() % 1000);
    s += ' ';
    // The 12 has to match the number of entries in words.
    s += words[rng() % 12];
    s += (rng() % 4 == 0) ? '\n' : ' ';
  }
  // The loop overshoots by up to one number and word, so the text is cut back to exactly the size
  // asked for.
  s.resize(size);
  return B(s);
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// compressBound gives the worst-case size. compress2 then overwrites size with the length it
// wrote, and the buffer is trimmed to that. The result is a zlib stream: a two-byte header,
// deflate data and a four-byte Adler-32 checksum, a layout on which the cut and broken-checksum
// tests depend.
Bytes Compress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// Packs LZW codes most significant bit first.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  uint64_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    // Just the low "bits" bits of acc are still to be written; bytes already emitted stay above
    // them and finally shift out at the top. For {256, 9}, {65, 9} the bits are 100000000
    // 001000001: the first code yields 0x80 and leaves one bit, the second yields 0x10 and leaves
    // the two bits 01.
    acc = (acc << width) | static_cast<uint64_t>(code);
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
  }
  // A last incomplete byte is filled with zero bits on the right, and the cast drops the stale
  // bits above it.
  if (bits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
  return out;
}

// Runs data through a Ghostscript encoding filter ("/ASCII85Encode", "<< /EarlyChange 0 >>
// /LZWEncode" ...). Empty when Ghostscript is not there.
Bytes GsEncode(const std::string& filter, const Bytes& data) {
  // The filter text is pasted between the output file and "filter def", so operands the encoder
  // needs, such as a dictionary, come first in it. The loop writes each piece before it tests
  // readstring's flag, since the final short piece arrives together with false. Closing the filter
  // makes the encoder write its last group and end marker.
  TempDir dir;
  WriteFile(dir / "in", data);
  const std::string d = dir.path().string();
  testsupport::WriteBytes(dir / "enc.ps",
                          "/i (" + d + "/in) (r) file def /o (" + d + "/out) (w) file " + filter +
                              " filter def\n{ i 65536 string readstring exch o exch writestring not {exit} if } "
                              "loop o closefile\n");
  // Ghostscript's safer mode denies file access from a program unless the path is permitted, hence
  // the option that opens this one directory.
  auto r = testsupport::Run({"gs", "-q", "-dNODISPLAY", "-dBATCH", "--permit-file-all=" + d + "/", (dir / "enc.ps").string()});
  // Callers pass non-empty data and either assert on the result or compare its decoding with that
  // data, so an empty return shows up as a failure there.
  if (r.status != 0) return {};
  return testsupport::ReadBytes(dir / "out");
}

// ---------------------------------------------------------------------------------------------
// Filter names

TEST(FilterNames, FullAndAbbreviatedNamesWithinTheAcceptedSet) {
  struct Case {
    std::string_view name;
    TFilterKind all;    // with every filter accepted
    TFilterKind bytes;  // with kByteFilters accepted
  };
  using K = TFilterKind;
  const Case cases[] = {
      {"/ASCIIHexDecode", K::ASCIIHex, K::ASCIIHex}, {"/AHx", K::ASCIIHex, K::ASCIIHex},
      {"/ASCII85Decode", K::ASCII85, K::ASCII85},    {"/A85", K::ASCII85, K::ASCII85},
      {"/LZWDecode", K::LZW, K::LZW},                {"/LZW", K::LZW, K::LZW},
      {"/FlateDecode", K::Flate, K::Flate},          {"/Fl", K::Flate, K::Flate},
      {"/RunLengthDecode", K::RunLength, K::RunLength}, {"/RL", K::RunLength, K::RunLength},
      {"/CCITTFaxDecode", K::CCITTFax, K::Unknown},  {"/CCF", K::CCITTFax, K::Unknown},
      {"/DCTDecode", K::DCT, K::Unknown},            {"/DCT", K::DCT, K::Unknown},
      {"/JBIG2Decode", K::JBIG2, K::Unknown},        {"/JPXDecode", K::JPX, K::Unknown},
      {"/Crypt", K::Crypt, K::Unknown},
      // No abbreviation of their own, names are case-sensitive, the slash belongs to the name.
      {"/JBIG2", K::Unknown, K::Unknown}, {"/JPX", K::Unknown, K::Unknown}, {"", K::Unknown, K::Unknown},
      {"/flatedecode", K::Unknown, K::Unknown}, {"FlateDecode", K::Unknown, K::Unknown},
      {"/Fl ", K::Unknown, K::Unknown},
  };
  for (const Case& c : cases) {
    // Without a second argument the lookup accepts all the filters in the table: "/DCT" gives DCT
    // here, and Unknown on the next line, where kByteFilters leaves it out.
    EXPECT_EQ(FilterKindOf(c.name), c.all) << c.name;
    EXPECT_EQ(FilterKindOf(c.name, kByteFilters), c.bytes) << c.name;
  }
  // A set without Flate refuses both spellings.
  const TFilterSet noFlate = kByteFilters & ~FilterBit(TFilterKind::Flate);
  EXPECT_EQ(FilterKindOf("/FlateDecode", noFlate), TFilterKind::Unknown);
  EXPECT_EQ(FilterKindOf("/Fl", noFlate), TFilterKind::Unknown);
}

TEST(FilterNames, ByteFiltersDecodeAndOthersLeaveTheData) {
  Bytes hex = B("48656C6C6F>");
  // The kind found from the name goes straight into the decoder, which replaces the buffer's
  // contents in place and returns true.
  EXPECT_TRUE(DecodeByteFilter(hex, FilterKindOf("/AHx")));
  EXPECT_EQ(S(hex), "Hello");
  // The length is given explicitly. A length byte n above 128 repeats the next byte 257 - n times,
  // here 257 - 254 = 3.
  Bytes runs = B(std::string("\xfe*\x80", 3));  // three times "*", then the end mark
  EXPECT_TRUE(DecodeByteFilter(runs, TFilterKind::RunLength));
  EXPECT_EQ(S(runs), "***");
  for (TFilterKind k : {TFilterKind::DCT, TFilterKind::CCITTFax, TFilterKind::JBIG2, TFilterKind::JPX,
                        TFilterKind::Crypt, TFilterKind::Unknown}) {
    // The data is valid hex text, so it would visibly change if one of these kinds reached a
    // decoder by mistake.
    Bytes data = B("48656C6C6F>");
    EXPECT_FALSE(DecodeByteFilter(data, k));
    EXPECT_EQ(S(data), "48656C6C6F>");
  }
}

// ASCIIHex, RunLength, ASCII85

struct TextCase {
  // Held as std::string so that a row can carry NUL bytes, given with an explicit length.
  std::string input;
  std::string expected;
};

TEST(AsciiHexDecode, Cases) {
  // Digits pair up across whatever is skipped between them: in "4g8zz" the 4 and the 8 still form
  // 0x48, "H". In "486" the first two digits form that byte and the 6 has no partner.
  const TextCase cases[] = {
      {"48656C6C6F>", "Hello"},
      {"4 8>", "H"},
      {"486", "H"},  // odd digit dropped
      {">", ""},
      {"", ""},
      {"48656c6c6f", "Hello"},            // lower case
      {"48 65\n6C\t6C>6F>", "Hello"},    // ">" does not end the data
      {"4g8zz", "H"},                     // other bytes skipped
      {"FF00fe", std::string("\xff\x00\xfe", 3)},
  };
  for (const auto& c : cases) {
    Bytes buf = B(c.input);
    AsciiHEXdecode(buf);
    EXPECT_EQ(S(buf), c.expected) << "input: " << c.input;
  }
}

TEST(RunLengthDecode, Cases) {
  // A length byte n below 128 copies the next n + 1 bytes, so 0x02 takes "abc"; 0x81 is 129 and
  // repeats 257 - 129 = 128 times. The literals are split after an escape because \x swallows
  // every hex digit that follows, and "\x02abc" would be read as a single escape.
  const TextCase cases[] = {
      {std::string("\x02" "abc" "\xfe" "x" "\x80", 7), "abcxxx"},
      {std::string("\x00" "a" "\x80" "\x00" "b", 5), "a"},             // 128 ends the data
      {std::string("\x05" "ab", 3), "ab"},                             // literal cut by the end
      {std::string("\x00" "a" "\xfe", 3), "a"},                        // repeat length last
      {std::string("\x81" "z", 2), std::string(128, 'z')},             // longest repeat
      {std::string("\x02" "abc", 4), "abc"},                           // no end marker
      {"", ""},
  };
  for (const auto& c : cases) {
    Bytes buf = B(c.input);
    RunLengthdecode(buf);
    EXPECT_EQ(S(buf), c.expected);
  }
}

TEST(Ascii85Decode, Cases) {
  // Five digits, each the character minus 33, make a 32-bit number in base 85, and a last group of
  // n digits gives n - 1 bytes: "87cUR" is "Hell" and "DZ" adds the "o". "!!z!!" is 89 * 85 * 85 =
  // 643025 = 0x0009CFD1. "uuuuu" is 85^5 - 1 = 4437053124, which less 2^32 leaves 0x08780EC4. In
  // "87cURDZ" the last byte is dropped, so a lone "D" remains and yields nothing.
  const TextCase cases[] = {
      {"z~>", std::string(4, '\0')},
      {"87cURDZ~>", "Hello"},
      {"%comment\n87cURDZ~>", "Hello"},
      {"%comment\r87cURDZ~>", "Hello"},
      {"%only a comment", ""},
      {"87 cU\nRD\tZ~>", "Hello"},           // white space skipped
      {"87cURDZ", "Hell"},                   // no "~>": the last byte is not data
      {"87cURDZx", "Hello"},
      {"87cURDZ~>!!!!!", "Hello"},           // nothing after "~>"
      {"!!z!!~>", std::string("\x00\x09\xcf\xd1", 4)},  // "z" inside a group is the digit 89
      {"uuuuu~>", std::string("\x08\x78\x0e\xc4", 4)},  // the low 32 bits of the group
      {"s8W-!~>", std::string(4, '\xff')},
      {"!~>", ""},                           // a single digit yields nothing
      {"zz87~>", std::string(8, '\0') + "H"},
      {"", ""},
  };
  for (const auto& c : cases) {
    Bytes buf = B(c.input);
    Ascii85decode(buf);
    EXPECT_EQ(S(buf), c.expected) << "input: " << c.input;
  }
}

// Ghostscript's encoders are the oracle: decoding their output gives back the input, for every
// length of last group and for runs of every length.
TEST(EncodedByGhostscript, DecodesBackToTheInput) {
  if (!testsupport::HaveTool("gs")) GTEST_SKIP() << "Ghostscript not installed";
  Bytes mixed = RandomBytes(5000, 3);
  // Every 97 bytes a run of 40 zeros replaces random data. The run-length encoder thus meets both
  // repeats and literals, and the ASCII85 encoder meets whole groups of zeros, which it shortens
  // to "z".
  for (size_t i = 0; i < mixed.size(); i += 97) std::fill_n(mixed.begin() + i, std::min<size_t>(40, mixed.size() - i), 0);
  // The lengths 5000, 4999, 4998 and 4997 leave 0, 3, 2 and 1 bytes beyond the last full group of
  // four.
  for (size_t extra = 0; extra < 4; ++extra) {
    const Bytes data(mixed.begin(), mixed.end() - static_cast<ptrdiff_t>(extra));
    Bytes a85 = GsEncode("/ASCII85Encode", data);
    ASSERT_FALSE(a85.empty());
    Ascii85decode(a85);
    EXPECT_EQ(a85, data) << "length " << data.size();

    Bytes hex = GsEncode("/ASCIIHexEncode", data);
    AsciiHEXdecode(hex);
    EXPECT_EQ(hex, data);

    // The leading 0 is the encoder's record size operand; zero means the runs are not broken at
    // record boundaries.
    Bytes rl = GsEncode("0 /RunLengthEncode", data);
    RunLengthdecode(rl);
    EXPECT_EQ(rl, data);
  }
}

// ---------------------------------------------------------------------------------------------
// Flate

TEST(FlateDecode, MatchesZlibUncompressAtEveryLevel) {
  // The inputs range from nothing and one byte through compressible text and incompressible noise
  // to a long run of zeros. Level 0 adds streams made of stored blocks.
  const Bytes inputs[] = {Bytes{}, B("x"), ContentText(300000, 1), RandomBytes(70000, 2), Bytes(500000, 0)};
  for (const Bytes& data : inputs) {
    for (int level : {0, 1, 6, 9}) {
      Bytes buf = Compress(data, level);
      // The spare byte gives zlib a real output address even when the data is empty. uncompress
      // replaces n, the capacity, with the length produced.
      Bytes expected(data.size() + 1);
      uLongf n = static_cast<uLongf>(expected.size());
      ASSERT_EQ(uncompress(expected.data(), &n, buf.data(), static_cast<uLong>(buf.size())), Z_OK);
      expected.resize(n);
      FlateDecode(buf);
      EXPECT_EQ(buf, expected) << "size " << data.size() << " level " << level;
    }
  }
}

// A short stream is inflated in the thread's scratch block, one whose input promises more than
// that block holds straight into its own: both stop where the input does.
TEST(FlateDecode, CutStreamGivesTheBytesInflatedUpToTheCut) {
  // Random bytes stored unpacked: 400 KB of input, more than the scratch block is for.
  for (const Bytes& data : {ContentText(200000, 4), RandomBytes(400000, 13)}) {
    // The comparison is strict, so the text of exactly 200000 bytes is compressed at level 6 and
    // just the random data is stored at level 0.
    const Bytes z = Compress(data, data.size() > 200000 ? 0 : 6);
    // Cuts at 1 and 2 leave no more than the zlib header. A cut at size - 5 removes the checksum
    // and one byte of deflate data, while size - 1 falls inside the checksum, after all the data
    // has been inflated.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{10}, z.size() / 3, z.size() / 2, z.size() - 5, z.size() - 1}) {
      // zlib's one-shot inflation reports how far it got before the input ran out.
      Bytes oracle(data.size());
      // Both lengths go in as limits and come back as amounts used. The return code is ignored
      // because an error is expected for cut input; produced is set all the same.
      uLongf produced = static_cast<uLongf>(oracle.size());
      uLong consumed = static_cast<uLong>(cut);
      uncompress2(oracle.data(), &produced, z.data(), &consumed);
      // The length comes from zlib but the bytes from the original data, so the result is checked
      // against both.
      const Bytes expected(data.begin(), data.begin() + static_cast<ptrdiff_t>(produced));

      Bytes buf(z.begin(), z.begin() + static_cast<ptrdiff_t>(cut));
      FlateDecode(buf);
      EXPECT_EQ(buf, expected) << "size " << data.size() << ", cut at " << cut;
      // Early cuts may rightly give nothing. Past a third of the stream an empty result would mean
      // that decoder and oracle had failed alike, which the comparison above cannot tell.
      if (cut > z.size() / 3) {
        EXPECT_GT(buf.size(), 0u);
      }
    }
  }
}

TEST(FlateDecode, BrokenChecksumFallsBackToAllButTheLastByte) {
  const Bytes data = ContentText(50000, 5);
  Bytes buf = Compress(data, 9);
  // This byte belongs to the Adler-32 checksum, and an XOR with a nonzero value is sure to change
  // it. The deflate data before it is intact, which is why the whole text is expected. With the
  // last byte left off, the stream is merely a cut one, and a cut stream keeps what was inflated.
  buf.back() ^= 0x5a;
  FlateDecode(buf);
  EXPECT_EQ(buf, data);

  // FlateDecode has already replaced buf with the decoded text, so the direct call to the fallback
  // needs a freshly broken stream.
  Bytes again = Compress(data, 9);
  again.back() ^= 0x5a;
  EXPECT_TRUE(InflateFallback(again));
  EXPECT_EQ(again, data);
}

TEST(FlateDecode, DataThatCannotBeInflatedStaysUnchanged) {
  // A stream with a preset dictionary, which a PDF stream cannot supply.
  Bytes withDict(1000);
  {
    const Bytes data = ContentText(2000, 6);
    const char dict[] = "Hello world Tj";
    // Zeroing the structure leaves the allocator pointers null, which tells deflateInit to use
    // zlib's own.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
    // The dictionary has to be set after deflateInit and before the first deflate call. It puts a
    // flag in the zlib header that makes inflate stop and ask for the dictionary. The "- 1" leaves
    // out the literal's closing NUL.
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict), sizeof dict - 1);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = withDict.data();
    zs.avail_out = static_cast<uInt>(withDict.size());
    // Z_STREAM_END from a single call requires that the whole stream fits. If the text grows,
    // withDict has to grow too, or this assertion fails.
    ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    withDict.resize(zs.total_out);
    deflateEnd(&zs);
  }
  // The two texts fail at the first header byte, whose low four bits must be 8 for deflate: "t" is
  // 0x74 and "B" is 0x42. withDict has a valid header and fails later, when the dictionary is
  // asked for.
  const Bytes cases[] = {B("this is no zlib data at all"), B("BT /F1 12 Tf (Hi) Tj ET"), withDict};
  for (const Bytes& c : cases) {
    Bytes buf = c;
    FlateDecode(buf);
    EXPECT_EQ(buf, c);
    // FlateDecode and the fallback are separate entry points, so each starts from its own copy and
    // has to leave it intact.
    buf = c;
    EXPECT_FALSE(InflateFallback(buf));
    EXPECT_EQ(buf, c);
  }
}

TEST(FlateDecode, OutputStopsAtTheCap) {
  const Bytes zeros(2000000, 0);
  const Bytes text = ContentText(100000, 7);
  for (const Bytes* data : {&zeros, &text}) {
    const Bytes z = Compress(*data, 9);
    // The zeros exceed each of these caps. The text, 100000 bytes long, is cut by one byte at
    // 99999 and comes out whole under 1234567.
    for (int64_t cap : {int64_t{1}, int64_t{4096}, int64_t{99999}, int64_t{1234567}}) {
      Bytes buf = z;
      FlateDecode(buf, cap);
      const size_t expect = std::min<size_t>(static_cast<size_t>(cap), data->size());
      // This has to stop the test on a mismatch: the comparison below walks the length of buf and
      // would run past the end of data if buf were longer.
      ASSERT_EQ(buf.size(), expect) << "cap " << cap;
      EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data->begin()));
    }
  }
}

// Counting the inflated bytes without keeping them must give the size FlateDecode leaves, on
// every path it takes: whole, cut, broken checksum, no zlib data, over a cap, larger than the
// counting window.
TEST(FlateDecodedSize, EqualsWhatFlateDecodeLeaves) {
  const Bytes text = ContentText(200000, 8);
  const Bytes random = RandomBytes(3000000, 9);
  Bytes broken = Compress(text, 9);
  broken.back() ^= 0x5a;
  const Bytes z = Compress(text, 6);
  const Bytes cut(z.begin(), z.begin() + static_cast<ptrdiff_t>(z.size() / 2));
  // Each row owns its input. No expected size is written down, since what the decoder leaves is
  // the measure; a new row needs just an input and a cap.
  const struct {
    const char* what;
    Bytes input;
    int64_t cap;
  } cases[] = {
      {"empty", Bytes{}, limits::kMaxDecodedStreamBytes},
      {"text", z, limits::kMaxDecodedStreamBytes},
      {"random, stored blocks past the window", Compress(random, 1), limits::kMaxDecodedStreamBytes},
      {"cut", cut, limits::kMaxDecodedStreamBytes},
      {"broken checksum", broken, limits::kMaxDecodedStreamBytes},
      {"no zlib data", B("BT /F1 12 Tf (Hi) Tj ET"), limits::kMaxDecodedStreamBytes},
      {"capped", Compress(Bytes(5000000, 0), 9), 1234567},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes decoded;
    // This overload reads the input through a pointer and writes to a separate buffer, so the same
    // bytes can be handed to the counting function afterwards.
    FlateDecode(c.input.data(), c.input.size(), decoded, c.cap);
    EXPECT_EQ(FlateDecodedSize(c.input.data(), c.input.size(), c.cap), static_cast<int64_t>(decoded.size()));
  }
}

TEST(InflateBuffer, EstimatesAndResults) {
  const Bytes data = ContentText(100000, 8);
  const Bytes z = Compress(data, 6);
  // The estimate is a hint about the output size and must not affect the result. 0, 1 and 1000 are
  // too small and force growth; three times the size leaves room that has to be trimmed, because
  // out is compared as a whole.
  for (size_t estimate : {size_t{0}, size_t{1}, size_t{1000}, data.size(), data.size() * 3}) {
    Bytes out;
    EXPECT_TRUE(InflateBuffer(z.data(), z.size(), estimate, out));
    EXPECT_EQ(out, data) << "estimate " << estimate;
  }
  Bytes out;
  EXPECT_TRUE(InflateBuffer(z.data(), z.size() / 2, 0, out));  // cut: success with a prefix
  EXPECT_GT(out.size(), 0u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  // out still holds the prefix from the cut stream, so this also shows that a successful call with
  // no input clears it.
  EXPECT_TRUE(InflateBuffer(z.data(), 0, 0, out));  // nothing in, nothing out
  EXPECT_TRUE(out.empty());
  const Bytes junk = B("no zlib here");
  // Failure hands back no bytes here, unlike FlateDecode, which leaves its input in the buffer.
  EXPECT_FALSE(InflateBuffer(junk.data(), junk.size(), 100, out));
  EXPECT_TRUE(out.empty());
}

// The output whose bytes are not zero-filled first holds exactly what the ordinary one holds:
// past the scratch block, over many windows, cut, capped and broken, and reused after a longer
// result so that a stale tail would show.
TEST(InflateBuffer, UninitialisedOutputMatches) {
  const Bytes big = ContentText(3000000, 8);
  const Bytes zbig = Compress(big, 6);
  const Bytes zeros = Compress(Bytes(6000000, 0), 9);
  const struct {
    const char* what;
    Bytes input;
    size_t estimate;
    int64_t cap;
  } cases[] = {
      {"small", Compress(ContentText(5000, 3), 6), 0, limits::kMaxDecodedStreamBytes},
      {"past the scratch block", zbig, 0, limits::kMaxDecodedStreamBytes},
      {"generous estimate", zbig, big.size() * 4, limits::kMaxDecodedStreamBytes},
      {"highly compressed", zeros, 16, limits::kMaxDecodedStreamBytes},
      {"capped", zeros, 6000000, 2345679},
      {"cut", Bytes(zbig.begin(), zbig.begin() + static_cast<std::ptrdiff_t>(zbig.size() / 3)), 0,
       limits::kMaxDecodedStreamBytes},
      {"not zlib", B("no zlib here"), 100, limits::kMaxDecodedStreamBytes},
  };
  // Declared outside the loop so that one buffer serves all the rows.
  TUninitBytes raw;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes want;
    // The ordinary overload supplies the expected flag as well as the bytes, so the "not zlib" row
    // asks for false from both.
    const bool ok = InflateBuffer(c.input.data(), c.input.size(), c.estimate, want, c.cap);
    // 7000000 is more than the longest result, the 6000000 zeros, and the fill is nonzero. A size
    // that was not reduced, or bytes counted but not written, would therefore differ from want.
    raw.assign(7000000, 0xA5);
    EXPECT_EQ(InflateBuffer(c.input.data(), c.input.size(), c.estimate, raw, c.cap), ok);
    ASSERT_EQ(raw.size(), want.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), want.begin()));
  }
}

// ---------------------------------------------------------------------------------------------
// LZW

TEST(LzwDecode, Codes) {
  struct Case {
    const char* what;
    Bytes input;
    std::string expected;
  };
  // Codes 0 to 255 stand for themselves, 256 clears the table, 257 ends the data and 258 is the
  // first free entry. After A and B, 258 is "AB". When 258 comes right after A it is not in the
  // table yet and means the previous string plus its own first byte, "AA"; 300 is treated the same
  // way. With no previous string, 300 gives one zero byte. The cut row's 9 + 9 + 6 bits fill three
  // bytes exactly, so the missing zero bits come from the decoder, not from PackCodes.
  const Case cases[] = {
      {"table code", PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}), "ABAB"},
      {"after the end code", PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}, {65, 9}, {66, 9}}), "ABAB"},
      {"without a leading clear", PackCodes({{65, 9}, {66, 9}, {257, 9}}), "AB"},
      {"code equal to the next free", PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}}), "AAA"},
      {"code above the next free", PackCodes({{256, 9}, {65, 9}, {300, 9}, {66, 9}, {257, 9}}), "AAAB"},
      {"clear codes in a row", PackCodes({{256, 9}, {256, 9}, {256, 9}, {67, 9}, {257, 9}}), "C"},
      {"above 256 after a clear", PackCodes({{256, 9}, {300, 9}, {65, 9}, {257, 9}}), std::string("\0A", 2)},
      // 256, 65 and then six bits 001000 of a cut code: completed with zeros it is 64 ("@").
      {"cut code", PackCodes({{256, 9}, {65, 9}, {8, 6}}), "A@"},
      {"empty", Bytes{}, ""},
      {"an empty stream: clear then end", PackCodes({{256, 9}, {257, 9}}), ""},
  };
  for (const auto& c : cases) {
    Bytes buf = c.input;
    LZWDecode(buf);
    EXPECT_EQ(S(buf), c.expected) << c.what;
  }
}

// The code width grows one code earlier with early change 1 than with 0.
TEST(LzwDecode, EarlyChangeMovesTheWidthSwitch) {
  // Plays the encoder using literal codes, so the expected text is simply the letters sent. The
  // decoder still adds a table entry for each code after the first, and that is what drives the
  // width.
  auto codes = [](int early) {
    std::vector<std::pair<int, int>> c = {{256, 9}, {'a', 9}};
    // The first letter after a clear adds no entry, so the next free code is still 258 when the
    // loop starts.
    int nextFree = 258, width = 9;
    for (int i = 0; i < 300; ++i) {
      c.push_back({'a' + i % 3, width});
      ++nextFree;
      // The width goes from 9 to 10 when nextFree reaches 512 with early 0, after 254 loop codes,
      // and at 511 with early 1, after 253. The 300 codes end with nextFree at 558, far from the
      // next switch at 1024.
      if (nextFree + early >= (1 << width)) ++width;
    }
    c.push_back({257, width});
    return PackCodes(c);
  };
  std::string expected = "a";
  for (int i = 0; i < 300; ++i) expected += static_cast<char>('a' + i % 3);
  for (int early : {0, 1}) {
    Bytes right = codes(early);
    LZWDecode(right, early);
    EXPECT_EQ(S(right), expected) << "early change " << early;
  }
  // Read with early change 1, this data is out of step from the 254th loop code on: it was written
  // with 9 bits and is fetched with 10.
  Bytes wrong = codes(0);
  LZWDecode(wrong, 1);
  EXPECT_NE(S(wrong), expected);
}

TEST(LzwDecode, GhostscriptEncodedData) {
  if (!testsupport::HaveTool("gs")) GTEST_SKIP() << "Ghostscript not installed";
  // Long enough to fill the table several times, so clear codes and 12-bit codes occur.
  const Bytes inputs[] = {ContentText(400000, 9), RandomBytes(30000, 10), B("x")};
  for (const Bytes& data : inputs) {
    for (int early : {0, 1}) {
      // The encoder's setting and the decoder's argument must agree, so both come from early.
      Bytes buf = GsEncode("<< /EarlyChange " + std::to_string(early) + " >> /LZWEncode", data);
      ASSERT_FALSE(buf.empty());
      LZWDecode(buf, early);
      EXPECT_EQ(buf, data) << "size " << data.size() << " early change " << early;
    }
  }
}

TEST(LzwDecode, OutputStopsAtTheCap) {
  if (!testsupport::HaveTool("gs")) GTEST_SKIP() << "Ghostscript not installed";
  const Bytes data = ContentText(100000, 11);
  // Without a dictionary the encoder uses early change 1, its default, and the decoder below is
  // given the same value.
  const Bytes encoded = GsEncode("/LZWEncode", data);
  for (int64_t cap : {int64_t{1}, int64_t{777}, int64_t{65536}}) {
    Bytes buf = encoded;
    LZWDecode(buf, 1, cap);
    EXPECT_EQ(buf, Bytes(data.begin(), data.begin() + cap)) << "cap " << cap;
  }
}

TEST(OtherDecoders, OutputStopsAtTheCap) {
  std::string runs;  // each pair gives 128 bytes
  // Each pair is a length byte of 129 and the letter to repeat. The hundred pairs offer 12800
  // bytes, and the cap of 1000 is 7 * 128 + 104, so decoding has to stop inside the eighth run.
  for (int i = 0; i < 100; ++i) runs += "\x81z";
  Bytes rl = B(runs);
  RunLengthdecode(rl, 1000);
  EXPECT_EQ(S(rl), std::string(1000, 'z'));

  // Ten "z" stand for 40 zero bytes. A cap of 10 takes two groups and half of the third.
  Bytes a85 = B("zzzzzzzzzz~>");
  Ascii85decode(a85, 10);
  EXPECT_EQ(S(a85), std::string(10, '\0'));
}

// ---------------------------------------------------------------------------------------------
// Predictors

TEST(Depredict, Examples) {
  // TIFF, 8-bit RGB: from the second pixel on each component gets its left neighbour added.
  Bytes tiff = {10, 20, 30, 1, 1, 1};
  // The arguments are predictor, bits per component, columns and colors. One row is 2 * 3 = 6
  // bytes, and the second pixel becomes 1 + 10, 1 + 20 and 1 + 30.
  depredict(tiff, 2, 8, 2, 3);
  EXPECT_EQ(tiff, (Bytes{10, 20, 30, 11, 21, 31}));

  // PNG Up: each byte gets the byte above; the first row's "above" is zeros.
  Bytes up = {2, 5, 6, 7, 2, 1, 1, 1};
  // Each row is a tag byte, here 2 for Up, and three data bytes. The second row becomes 1 + 5, 1 +
  // 6 and 1 + 7. Decoded rows are packed at the front without their tags, so just the first six
  // bytes are output.
  depredict(up, 12, 8, 3, 1);
  EXPECT_EQ(Bytes(up.begin(), up.begin() + 6), (Bytes{5, 6, 7, 6, 7, 8}));
  EXPECT_EQ(up.size(), 8u);  // the length stays that of the input

  // 4-bit TIFF fields wrap modulo 16 inside their bytes.
  Bytes nibbles = {0x9f, 0x21};
  // The fields are 9, 15, 2 and 1. Running sums modulo 16 give 9, 24 - 16 = 8, 10 and 11, which is
  // 0x98 0xab.
  depredict(nibbles, 2, 4, 4, 1);
  EXPECT_EQ(nibbles, (Bytes{0x98, 0xab}));

  // Paeth prefers left, then above, then upper left when distances tie.
  Bytes paeth = {0, 10, 20, 4, 0, 0};
  // The second row's tag 4 selects Paeth. For its first byte the estimate is 0 + 10 - 0 = 10 and
  // the byte above matches it; for the next it is 10 + 20 - 10 = 20, again the byte above. Both
  // stored differences are 0, so the row repeats 10, 20.
  depredict(paeth, 15, 8, 2, 1);
  EXPECT_EQ(Bytes(paeth.begin(), paeth.begin() + 4), (Bytes{10, 20, 10, 20}));
}

TEST(Depredict, PartialLastRowIsNotChanged) {
  Bytes tiff = {1, 2, 3, 4, 5, 6, 7};  // two rows of three and one stray byte
  // TIFF rows have no tag byte. The sum starts afresh in each row: 1, 3, 6, then 4, 9, 15.
  depredict(tiff, 2, 8, 3, 1);
  EXPECT_EQ(tiff, (Bytes{1, 3, 6, 4, 9, 15, 7}));

  Bytes png = {1, 1, 1, 1, 2, 9, 9};  // one row (Sub) and a partial second row
  // A row takes 1 + 3 bytes, so the seven bytes hold one whole row. Its tag 1 is Sub, giving 1, 2,
  // 3. The partial row stays at its original offset 4, not moved up behind the output.
  depredict(png, 10, 8, 3, 1);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(png.size(), 7u);
  EXPECT_EQ(Bytes(png.begin() + 4, png.end()), (Bytes{2, 9, 9}));
}

TEST(Depredict, ParametersThatGiveNoRowLeaveTheDataUnchanged) {
  struct Params {
    int predictor, bits, columns, colors;
  };
  // The rows cover zero and negative values, a component of 17 bits, rows longer than the 200
  // bytes of data, and predictors other than 2 and 10 to 15. INT32_MAX columns of 32 colors at 16
  // bits come to about 1.1 trillion bits, a product that does not fit in 32 bits.
  const Params cases[] = {
      {12, 8, 0, 1},        {2, 8, 0, 1},          {12, 0, 4, 1},          {2, 8, 4, 0},
      {12, -8, 4, 1},       {2, 8, -4, 1},         {15, 8, 4, -3},         {2, 17, 4, 1},
      {12, 8, 4, 1000},     {12, 16, INT32_MAX, 32}, {2, 16, INT32_MAX, 32}, {14, 8, 1000, 1},
      {1, 8, 1, 1},         {3, 8, 1, 1},          {16, 8, 1, 1},          {9, 8, 1, 1},
  };
  const Bytes original = RandomBytes(200, 12);
  for (const auto& p : cases) {
    Bytes buf = original;
    depredict(buf, p.predictor, p.bits, p.columns, p.colors);
    EXPECT_EQ(buf, original) << p.predictor << " " << p.bits << " " << p.columns << " " << p.colors;
  }
}

// ---------------------------------------------------------------------------------------------
// qpdf's decoding of whole files as the oracle

// A minimal PDF holding one stream as object 3.
std::string OneStreamPdf(const std::string& dict, const Bytes& data) {
  std::string objs[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ ] /Count 0 >>",
                        "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + S(data) +
                            "\nendstream"};
  std::string pdf = "%PDF-1.5\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < 3; ++i) {
    // Taken before the object is appended, because a cross-reference entry holds the offset at
    // which "n 0 obj" begins.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Entry 0 is the head of the free list. An entry is exactly 20 bytes long, counting the space
  // and newline at its end, which lets readers index the table directly.
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::string n = std::to_string(o);
    // Offsets are padded with zeros to ten digits; 15 becomes 0000000015. This holds for offsets
    // of at most ten digits.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(Depredict, MatchesQpdfOnRandomRows) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  struct Geometry {
    // Colors come before columns here, while depredict takes columns first.
    int predictor, bits, colors, columns;
  };
  const Geometry cases[] = {
      {15, 8, 1, 17}, {15, 8, 3, 11}, {12, 8, 4, 5}, {15, 16, 3, 4}, {15, 1, 1, 29}, {15, 2, 3, 5},
      {10, 4, 1, 9},  {15, 8, 1, 1},  {2, 8, 3, 7},  {2, 16, 2, 5},  {2, 1, 1, 29},  {2, 4, 3, 5},
      {2, 2, 1, 11},  {2, 3, 1, 7},   {2, 12, 3, 3}, {2, 8, 32, 2},
  };
  std::mt19937 rng(13);
  TempDir dir;
  for (const auto& g : cases) {
    // A row is rounded up to whole bytes: 29 columns of one bit take (29 + 7) / 8 = 4 bytes.
    const size_t rowLen = (static_cast<size_t>(g.bits) * g.colors * g.columns + 7) / 8;
    const size_t rows = 9;
    Bytes raw;
    for (size_t r = 0; r < rows; ++r) {
      // For the PNG predictors the tag on each row, 0 to 4, picks the filter, so a random tag
      // mixes all five in one image. TIFF rows get no tag. Random bytes are valid input to either
      // scheme, since the sums wrap.
      if (g.predictor >= 10) raw.push_back(static_cast<uint8_t>(rng() % 5));
      for (size_t k = 0; k < rowLen; ++k) raw.push_back(static_cast<uint8_t>(rng()));
    }
    const std::string dict = "/Filter /FlateDecode /DecodeParms << /Predictor " + std::to_string(g.predictor) +
                             " /BitsPerComponent " + std::to_string(g.bits) + " /Colors " +
                             std::to_string(g.colors) + " /Columns " + std::to_string(g.columns) + " >>";
    testsupport::WriteBytes(dir / "p.pdf", OneStreamPdf(dict, Compress(raw, 6)));
    auto expected = testsupport::Run({"qpdf", "--show-object=3", "--filtered-stream-data", (dir / "p.pdf").string()});
    ASSERT_EQ(expected.status, 0) << dict;
    // The tag bytes are gone from qpdf's output, so its size is the same for PNG and TIFF. It also
    // bounds the row indexing below.
    ASSERT_EQ(expected.out.size(), rows * rowLen) << dict;

    // raw goes to depredict without passing through Flate, so a mismatch points at the predictor
    // alone.
    Bytes buf = raw;
    depredict(buf, g.predictor, g.bits, g.columns, g.colors);
    EXPECT_EQ(buf.size(), raw.size());
    // For PNG the buffer still has its input length of rows * (rowLen + 1), with the decoded rows
    // packed at the front; this drops the remainder. A TIFF buffer already has this size.
    buf.resize(rows * rowLen);
    // qpdf clears the unused bits at the end of a row; they are no sample, so compare without.
    Bytes want = B(expected.out);
    // Between 0 and 7 bits. For 29 one-bit columns it is 32 - 29 = 3, and the mask becomes 0xf8.
    const int padBits = static_cast<int>(rowLen * 8 - static_cast<size_t>(g.bits) * g.colors * g.columns);
    for (size_t r = 1; r <= rows; ++r) {
      buf[r * rowLen - 1] &= static_cast<uint8_t>(0xff << padBits);
      want[r * rowLen - 1] &= static_cast<uint8_t>(0xff << padBits);
    }
    EXPECT_EQ(buf, want) << dict;
  }
}

// The text of a dictionary value as qpdf prints it: a name, a number, or a whole array or
// dictionary with what is nested in it.
std::string ValueText(const std::string& dict, const std::string& key) {
  // The space after the key keeps a longer key with the same beginning from matching. The first
  // match counts, at whatever depth it stands; a missing key gives an empty string.
  size_t p = dict.find(key + " ");
  if (p == std::string::npos) return "";
  p += key.size() + 1;
  size_t e = p;
  if (dict.compare(p, 1, "[") == 0 || dict.compare(p, 2, "<<") == 0) {
    int depth = 0;
    for (; e < dict.size(); ++e) {
      if (dict[e] == '[' || dict.compare(e, 2, "<<") == 0) ++depth;
      if (dict[e] == ']' || dict.compare(e, 2, ">>") == 0) --depth;
      // Steps over the second character of a two-character bracket so that it is not counted
      // twice. It also leaves e on the bracket's last character, which the e + 1 below relies on.
      if (dict.compare(e, 2, "<<") == 0 || dict.compare(e, 2, ">>") == 0) ++e;
      if (depth == 0) return dict.substr(p, e + 1 - p);
    }
    // The brackets did not balance, so the rest of the text is returned.
    return dict.substr(p);
  }
  // The search starts one character in, so that the slash of a name does not end it at once:
  // "/FlateDecode /Length" gives "/FlateDecode".
  e = dict.find_first_of(" />", p + 1);
  return dict.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

int IntAfter(const std::string& text, const std::string& key, int fallback) {
  const size_t p = text.find(key + " ");
  if (p == std::string::npos) return fallback;
  int value = fallback;
  const char* begin = text.data() + p + key.size() + 1;
  // from_chars leaves value alone when no number can be read, so the fallback also covers a key
  // followed by something else. It does not skip spaces; begin must already point at the number.
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

struct StreamCounts {
  int streams = 0;
  int predictors = 0;
  // Distinct names, in the order they were first met.
  std::vector<std::string> filters;
};

// Decodes every stream of the file whose filters are all ours and compares with qpdf.
StreamCounts CompareWithQpdf(const std::filesystem::path& file) {
  StreamCounts counts;
  const std::string f = file.string();
  const auto xref = testsupport::Run({"qpdf", "--show-xref", f});
  size_t pos = 0;
  while (pos < xref.out.size()) {
    // Without a final newline find returns npos; the minimum turns that into the end of the text,
    // and pos then ends the loop.
    const size_t eol = std::min(xref.out.find('\n', pos), xref.out.size());
    const std::string line = xref.out.substr(pos, eol - pos);
    pos = eol + 1;
    // Objects kept inside object streams are listed as compressed. A stream cannot be stored
    // there, so these rows are enough to find the candidates.
    if (line.find(": uncompressed") == std::string::npos) continue;
    const std::string obj = line.substr(0, line.find('/'));
    const auto shown = testsupport::Run({"qpdf", "--show-object=" + obj, f});
    // rfind with position 0 tests for a prefix without searching the rest of the text.
    if (shown.out.rfind("Object is stream.", 0) != 0) continue;
    const std::string dict = shown.out;
    const std::string filterText = ValueText(dict, "/Filter");
    if (filterText.empty() || filterText.find(" R") != std::string::npos) continue;
    std::vector<std::string> filters;
    // Works for a single name and for an array alike, and keeps the order, which is the order of
    // decoding.
    for (size_t s = filterText.find('/'); s != std::string::npos; s = filterText.find('/', s + 1)) {
      size_t e = s + 1;
      while (e < filterText.size() && std::isalnum(static_cast<unsigned char>(filterText[e]))) ++e;
      filters.push_back(filterText.substr(s, e - s));
    }
    const std::string parms = ValueText(dict, "/DecodeParms");
    bool ours = true;
    for (const auto& name : filters)
      ours = ours && (name == "/FlateDecode" || name == "/LZWDecode" || name == "/ASCII85Decode" ||
                      name == "/ASCIIHexDecode" || name == "/RunLengthDecode");
    if (!ours) continue;
    const auto expected = testsupport::Run({"qpdf", "--show-object=" + obj, "--filtered-stream-data", f});
    if (expected.status != 0) continue;  // qpdf could not decode it either
    auto raw = testsupport::Run({"qpdf", "--show-object=" + obj, "--raw-stream-data", f});
    Bytes buf = B(raw.out);
    // Each decoder works in place on what the one before it left: for [ /ASCII85Decode
    // /FlateDecode ] the text is turned into bytes first and then inflated.
    for (const auto& name : filters) {
      if (name == "/FlateDecode") FlateDecode(buf);
      if (name == "/LZWDecode") LZWDecode(buf, IntAfter(parms, "/EarlyChange", 1));
      if (name == "/ASCII85Decode") Ascii85decode(buf);
      if (name == "/ASCIIHexDecode") AsciiHEXdecode(buf);
      if (name == "/RunLengthDecode") RunLengthdecode(buf);
    }
    // The predictor is undone once, after the last filter. The fallbacks here and below are the
    // defaults PDF gives these entries.
    const int predictor = IntAfter(parms, "/Predictor", 1);
    size_t used = buf.size();
    if (predictor > 1) {
      const int bits = IntAfter(parms, "/BitsPerComponent", 8), colors = IntAfter(parms, "/Colors", 1),
                columns = IntAfter(parms, "/Columns", 1);
      const size_t rowLen = (static_cast<size_t>(bits) * colors * columns + 7) / 8;
      // Whole PNG rows shrink by their tag byte: 50 bytes with a rowLen of 4 are 10 rows and give
      // 40. Bytes beyond used are leftovers of the in-place decoding and are not compared.
      used = predictor >= 10 ? buf.size() / (rowLen + 1) * rowLen : buf.size();
      depredict(buf, predictor, bits, columns, colors);
      ++counts.predictors;
    }
    EXPECT_EQ(S(Bytes(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(used))), expected.out)
        << file.filename() << " object " << obj << " " << filterText << " " << parms;
    ++counts.streams;
    for (const auto& name : filters)
      if (std::find(counts.filters.begin(), counts.filters.end(), name) == counts.filters.end())
        counts.filters.push_back(name);
  }
  return counts;
}

bool Has(const StreamCounts& c, const std::string& filter) {
  return std::find(c.filters.begin(), c.filters.end(), filter) != c.filters.end();
}

TEST(FiltersOracle, HandMadeFixture) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  const auto c = CompareWithQpdf(testsupport::Fixture("filters/filters.pdf"));
  // Exact counts matter because CompareWithQpdf passes over streams it cannot handle without
  // failing; a stream skipped by mistake shows up here.
  EXPECT_EQ(c.streams, 8);
  EXPECT_EQ(c.predictors, 2);
  for (const char* f : {"/ASCIIHexDecode", "/RunLengthDecode", "/ASCII85Decode", "/LZWDecode", "/FlateDecode"})
    EXPECT_TRUE(Has(c, f)) << f;
}

TEST(FiltersOracle, CorpusFiles) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  struct FileCase {
    const char* name;
    const char* filter;
    // A minimum, not an exact count.
    int predictors;
  };
  const FileCase files[] = {
      {"py-pdf/007-imagemagick-images_imagemagick-lzw.pdf", "/LZWDecode", 0},
      {"py-pdf/007-imagemagick-images_imagemagick-ASCII85Decode.pdf", "/ASCII85Decode", 0},
      {"py-pdf/007-imagemagick-images_imagemagick-images.pdf", "/RunLengthDecode", 0},
      {"py-pdf/008-reportlab-inline-image_inline-image.pdf", "/ASCII85Decode", 0},
      {"qpdf/c-object-streams.pdf", "/FlateDecode", 1},
  };
  for (const auto& fc : files) {
    const auto path = testsupport::Corpus(fc.name);
    // The skip leaves the whole test, so one missing file also ends the run for those listed after
    // it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not present";
    const auto c = CompareWithQpdf(path);
    EXPECT_TRUE(Has(c, fc.filter)) << fc.name;
    EXPECT_GE(c.predictors, fc.predictors) << fc.name;
  }
}

// Object and cross-reference streams written by qpdf in this run: Flate with PNG predictor 12.
TEST(FiltersOracle, QpdfObjectStreams) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  const auto source = testsupport::Corpus("py-pdf/004-pdflatex-4-pages_pdflatex-4-pages.pdf");
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "corpus not present";
  TempDir dir;
  const auto out = dir / "objstm.pdf";
  testsupport::Run({"qpdf", "--object-streams=generate", source.string(), out.string()});
  // The file is checked instead of the exit status, since qpdf can write its output and still exit
  // nonzero because of warnings.
  ASSERT_TRUE(std::filesystem::exists(out));
  // qpdf lists no row for the cross-reference stream itself: find it from startxref.
  const std::string text = testsupport::ReadText(out);
  const size_t sx = text.rfind("startxref");
  ASSERT_NE(sx, std::string::npos);
  size_t offset = 0;
  const char* digits = text.data() + text.find_first_of("0123456789", sx);
  std::from_chars(digits, text.data() + text.size(), offset);
  int xrefObj = 0;
  // A cross-reference stream begins with its object number, as in "12 0 obj", and reading stops at
  // the space. A classic table begins with "xref", which would leave 0 and fail the next
  // assertion.
  std::from_chars(text.data() + offset, text.data() + text.size(), xrefObj);
  ASSERT_GT(xrefObj, 0);

  const auto shown = testsupport::Run({"qpdf", "--show-object=" + std::to_string(xrefObj), out.string()});
  const std::string parms = ValueText(shown.out, "/DecodeParms");
  ASSERT_EQ(IntAfter(parms, "/Predictor", 0), 12) << shown.out;
  auto raw = testsupport::Run({"qpdf", "--show-object=" + std::to_string(xrefObj), "--raw-stream-data", out.string()});
  auto expected = testsupport::Run({"qpdf", "--show-object=" + std::to_string(xrefObj), "--filtered-stream-data", out.string()});
  ASSERT_EQ(expected.status, 0);
  Bytes buf = B(raw.out);
  FlateDecode(buf);
  const int columns = IntAfter(parms, "/Columns", 1);
  // A row is one tag byte plus one byte per column, since depredict is called here with 8 bits and
  // one color. The row count is needed to trim the buffer, whose length depredict leaves as it
  // was.
  const size_t rows = buf.size() / (static_cast<size_t>(columns) + 1);
  depredict(buf, 12, 8, columns, 1);
  EXPECT_EQ(S(Bytes(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(rows * columns))), expected.out);

  // The remaining streams of the same file, the object streams among them, go through the general
  // comparison.
  const auto c = CompareWithQpdf(out);
  EXPECT_GT(c.streams, 3);
  EXPECT_TRUE(Has(c, "/FlateDecode"));
}

}  // namespace
}  // namespace vellumor
