/*
 * Builds picture data byte by byte and checks which of it the Word import turns into pictures.
 * Image bytes are wrapped in a picture record, optionally in a store entry, and then in a block
 * with a size header. ReadPictures hands that block to a model as its data stream, feeds the
 * character that refers to it, and counts the pictures that appear. Damaged cases start from a
 * valid block and overwrite a length, so the offsets used there depend on the layout made by the
 * helpers.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <utility>
#include <vector>

#include "convert/WordTestSupport.h"

namespace {

using vellumor::TWordImportModel;
using Bytes = std::vector<uint8_t>;
using vellumor::testword::Append16;
using vellumor::testword::Append32;

Bytes PngBytes(int w, int h) {
  vellumor::dib d;
  vellumor::newdib(d, w, h, 24);
  // For the 5 x 3 picture used below all fifteen values differ: x adds at most 160, while a row
  // adds 16384.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) vellumor::setpixel(d, x, y, static_cast<uint32_t>(x * 40 + y * 0x4000));
  Bytes out;
  EXPECT_EQ(vellumor::SaveDib(d, out, vellumor::kDibSavePng), 1);
  vellumor::FreeDib(d);
  return out;
}

// Writes an eight-byte header and the body. The version takes the low four bits and the instance
// the rest: 0 and 0x6E0 give 0x6E00. Without a len the body's real size is written.
void Record(Bytes& b, uint16_t ver, uint16_t inst, uint16_t type, const Bytes& body, uint32_t len = 0xFFFFFFFF) {
  Append16(b, static_cast<uint32_t>(ver | (inst << 4)));
  Append16(b, type);
  Append32(b, len == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : len);
  b.insert(b.end(), body.begin(), body.end());
}

Bytes Blip(uint16_t type, uint16_t inst, const Bytes& data, size_t idbytes = 16) {
  // The extra byte stands between the identifiers and the image data, so the image starts at 17,
  // or at 33 with two identifiers.
  Bytes body(idbytes + 1, 0xAB);
  body.insert(body.end(), data.begin(), data.end());
  Bytes rec;
  Record(rec, 0, inst, type, body);
  return rec;
}

// A picture block: PICF (mm 0x64, 2 x 1 inches), a shape container holding the records.
Bytes PictureBlock(const Bytes& records, uint16_t mm = 0x64) {
  Bytes container;
  Record(container, 0xF, 0, 0xF004, records);
  Bytes b(68, 0);
  // The total length counts the 68-byte header as well. The sizes at 28 and 30 are in twips, 1440
  // to the inch.
  vellumor::testcfb::Put32(b, 0, static_cast<uint32_t>(68 + container.size()));
  vellumor::testcfb::Put16(b, 4, 68);
  vellumor::testcfb::Put16(b, 6, mm);
  vellumor::testcfb::Put16(b, 28, 2880);
  vellumor::testcfb::Put16(b, 30, 1440);
  b.insert(b.end(), container.begin(), container.end());
  return b;
}

Bytes Bse(const Bytes& blip) {
  Bytes body(36, 0);
  // The four name bytes lie between the 36 fixed bytes and the blip, so the blip starts at 40. A
  // reader that ignores the name length would miss its header.
  body[33] = 4;  // cbName
  body.insert(body.end(), {'n', 0, 'm', 0});
  body.insert(body.end(), blip.begin(), blip.end());
  Bytes rec;
  Record(rec, 2, 6, 0xF007, body);
  return rec;
}

size_t ReadPictures(TWordImportModel& m, const Bytes& block) {
  m.rd.data = block;
  m.rd.hasdata = true;
  m.rd.chp.fcPic = 0;
  // The character 1 stands for a picture when the run is marked special, and fcPic gives its place
  // in the data. Both must be set before the character is fed.
  m.rd.chp.flags1 = vellumor::chpSpec;
  vellumor::testword::Feed(m, u"\x01");
  size_t n = 0;
  for (const auto& z : m.felder[0].zeilen[0].zeichen) n += z.typ == 1;
  return n;
}

// Pictures stored directly and through a blip store entry; kinds that are skipped; records that
// claim more than there is.
TEST(WordPictures, InlinePictureRecords) {
  const Bytes png = PngBytes(5, 3);
  struct Case {
    const char* name;
    Bytes block;
    size_t pictures;
  } cases[] = {
      {"PNG", PictureBlock(Blip(0xF01E, 0x6E0, png)), 1},
      {"PNG with two identifiers", PictureBlock(Blip(0xF01E, 0x6E1, png, 32)), 1},
      {"through the blip store", PictureBlock(Bse(Blip(0xF01E, 0x6E0, png))), 1},
      {"EMF skipped", PictureBlock(Blip(0xF01A, 0x3D4, png)), 0},
      {"another PICF kind", PictureBlock(Blip(0xF01E, 0x6E0, png), 0x0008), 0},
      {"shorter than its identifier", PictureBlock(Blip(0xF01E, 0x6E0, {}, 10)), 0},
      {"damaged PNG", PictureBlock(Blip(0xF01E, 0x6E0, Bytes(40, 7))), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWordImportModel m;
    EXPECT_EQ(ReadPictures(m, c.block), c.pictures);
    if (c.pictures) {
      const auto& z = m.felder[0].zeilen[0].zeichen[0];
      // The size comes from the block header and not from the pixels: 2880 twips are 2 inches of
      // 25.39995 mm.
      EXPECT_NEAR(z.w, 50.7999, 1e-4);
      EXPECT_NEAR(z.h, 25.39995, 1e-5);
      ASSERT_EQ(m.anzbilder, 1);
      EXPECT_EQ(vellumor::DibWidth(m.Bilder[0]), 5);
      EXPECT_EQ(vellumor::DibHeight(m.Bilder[0]), 3);
    }
  }
  {
    SCOPED_TRACE("record longer than its block");
    Bytes block = PictureBlock(Blip(0xF01E, 0x6E0, png));
    // 68 for the block header, 8 for the container header and 4 into the blip's own header is its
    // length field.
    vellumor::testcfb::Put32(block, 68 + 8 + 4, 0x7FFFFFF0);
    TWordImportModel m;
    EXPECT_EQ(ReadPictures(m, block), 0u);
  }
  {
    SCOPED_TRACE("block longer than the stream");
    Bytes block = PictureBlock(Blip(0xF01E, 0x6E0, png));
    vellumor::testcfb::Put32(block, 0, 0x7FFFFFF0);
    // The container's claim still fits inside the block's claim, so the two agree with each other
    // and only the real size of the stream shows that they are too long.
    vellumor::testcfb::Put32(block, 68 + 4, 0x7FFFFF00);
    TWordImportModel m;
    EXPECT_EQ(ReadPictures(m, block), 0u);
  }
  {
    SCOPED_TRACE("past 65,535 pictures");
    TWordImportModel m;
    // The picture itself is valid, so the full count alone is what refuses it.
    m.anzbilder = 65535;
    EXPECT_EQ(ReadPictures(m, PictureBlock(Blip(0xF01E, 0x6E0, png))), 0u);
  }
}

Bytes WmfBlip(const Bytes& wmf, uint32_t cbSize, uint16_t instance = 0x216) {
  // compressBound gives the worst case. compress2 then stores the real length in packedsize, and
  // the buffer is cut to it so that no padding follows the data.
  uLongf packedsize = compressBound(wmf.size());
  Bytes packed(packedsize);
  compress2(packed.data(), &packedsize, wmf.data(), wmf.size(), 9);
  packed.resize(packedsize);
  // Instance 0x217 carries two identifiers. After them come 34 bytes before the packed data: the
  // claimed size, 24 zero bytes, the packed size and two single bytes.
  Bytes body(instance == 0x217 ? 32 : 16, 0xCD);
  Append32(body, cbSize);
  for (int i = 0; i < 6; ++i) Append32(body, 0);
  Append32(body, static_cast<uint32_t>(packed.size()));
  body.push_back(0);
  body.push_back(0xFE);
  body.insert(body.end(), packed.begin(), packed.end());
  Bytes rec;
  Record(rec, 0, instance, 0xF01B, body);
  return rec;
}

// A compressed metafile is inflated (never past the size it claims) and handed to the player.
TEST(WordPictures, MetafilesGoToThePlayer) {
  const Bytes wmf(3000, 0x5A);
  // The second case claims 1000 bytes for data that inflates to 3000, and the player must be given
  // 1000.
  for (auto [claimed, instance] : {std::pair<uint32_t, uint16_t>{3000, 0x216}, {1000, 0x216}, {3000, 0x217}}) {
    SCOPED_TRACE(claimed);
    TWordImportModel m;
    size_t got = 0;
    // Stands in for a real player: it notes how many bytes arrive and returns a small bitmap,
    // which is enough for a picture to be counted.
    m.playmetafile = [&](std::span<const uint8_t> bits, vellumor::dib& out) {
      got = bits.size();
      vellumor::newdib(out, 4, 4, 24);
      return true;
    };
    EXPECT_EQ(ReadPictures(m, PictureBlock(WmfBlip(wmf, claimed, instance))), 1u);
    EXPECT_EQ(got, claimed);
  }
  TWordImportModel m;  // no player: no picture
  EXPECT_EQ(ReadPictures(m, PictureBlock(WmfBlip(wmf, 3000))), 0u);
}

}  // namespace
