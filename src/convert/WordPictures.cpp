// Inline pictures of a Word document: the picture descriptor at the character's position in the
// "Data" stream and the drawing records after it. JPEG and PNG pictures are decoded from the
// stream's bytes; a compressed Windows metafile is inflated (with a cap) and handed to the
// metafile player the window gives. Every record length is checked against the block and the
// stream, and a picture number past 16 bits is not made.
#include <algorithm>

#include "convert/WordBytes.h"
#include "convert/WordImportModel.h"
#include "core/Filters.h"
#include "core/Limits.h"

namespace vellumor {

using namespace wordbytes;

namespace {

constexpr size_t kPicfBytes = 68;
constexpr uint16_t kPicfOfficeArt = 0x0064;
constexpr uint16_t kRecBse = 0xF007, kRecBlipWmf = 0xF01B, kRecBlipJpeg = 0xF01D, kRecBlipPng = 0xF01E;
constexpr size_t kBseFixedBytes = 36;
constexpr size_t kMetafileHeaderBytes = 34;

}  // namespace

void TWordImportModel::ReadInlinePicture() {
  const std::vector<uint8_t>& d = rd.data;
  const int32_t fcPic = rd.chp.fcPic;
  if (fcPic < 0 || !Has(d, static_cast<uint64_t>(fcPic), kPicfBytes)) return;
  const uint8_t* picf = d.data() + fcPic;
  const uint32_t lcb = Get32(picf);
  const uint16_t cbHeader = Get16(picf + 4);
  if (Get16(picf + 6) != kPicfOfficeArt) return;
  picdxaGoal = static_cast<int16_t>(Get16(picf + 28));
  picdyaGoal = static_cast<int16_t>(Get16(picf + 30));
  const int64_t remaining = static_cast<int64_t>(lcb) - cbHeader;
  ReadPictureRecords(static_cast<uint64_t>(fcPic) + cbHeader, remaining);
}

void TWordImportModel::ReadPictureRecords(size_t at, int64_t remaining) {
  const std::vector<uint8_t>& d = rd.data;
  // The block may claim more than the stream has.
  remaining = std::min<int64_t>(remaining, at <= d.size() ? static_cast<int64_t>(d.size() - at) : 0);
  while (remaining >= 8) {
    const uint8_t* h = d.data() + at;
    const uint16_t verinst = Get16(h);
    const uint16_t recVer = verinst & 0x0F, recInstance = verinst >> 4;
    const uint16_t recType = Get16(h + 2);
    const uint32_t recLen = Get32(h + 4);
    at += 8;
    remaining -= 8;
    if (recLen > remaining) return;
    if (recVer == 0x0F) continue;  // a container: its children follow
    if (recType == kRecBse) {
      if (remaining < static_cast<int64_t>(kBseFixedBytes)) return;
      const size_t cbName = d[at + 33];
      const int64_t skip = static_cast<int64_t>(kBseFixedBytes + cbName);
      if (skip > remaining) return;
      at += static_cast<size_t>(skip);
      remaining -= skip;
      continue;
    }
    const uint8_t* body = d.data() + at;
    if (recType == kRecBlipJpeg || recType == kRecBlipPng) {
      const bool two = recInstance == 0x46B || recInstance == 0x6E3 || recInstance == 0x6E1;
      const size_t skip = (two ? 32 : 16) + 1;
      if (recLen > skip) {  // a blip shorter than its identifier holds no picture
        dib picture = OpenDib(std::span<const uint8_t>(body + skip, recLen - skip),
                              recType == kRecBlipJpeg ? kDibOpenJpeg : kDibOpenPng);
        AddPictureChar(picture);
      }
    } else if (recType == kRecBlipWmf && (recInstance == 0x216 || recInstance == 0x217) &&
               recLen >= (recInstance == 0x217 ? 32u : 16u) + kMetafileHeaderBytes) {
      // 0x217 carries a second identifier, as the two-identifier JPEG and PNG blips.
      const size_t idbytes = recInstance == 0x217 ? 32 : 16;
      const uint8_t* mh = body + idbytes;
      const uint32_t cbSize = Get32(mh);
      const uint32_t cbSave = Get32(mh + 28);
      const uint8_t compression = mh[32], filter = mh[33];
      if (compression == 0 && filter == 0xFE && cbSave <= recLen - idbytes - kMetafileHeaderBytes) {
        const int64_t cap = std::min<int64_t>(cbSize, limits::kMaxWordMetafileBytes);
        std::vector<uint8_t> bits;
        bool ok = false;
        try {
          ok = cap > 0 && InflateBuffer(mh + kMetafileHeaderBytes, cbSave, static_cast<size_t>(cap), bits, cap);
        } catch (const std::exception&) {
          ok = false;
        }
        if (ok && !bits.empty()) {
          const size_t size = bits.size();
          MetafileToPicture(bits, size);
        }
      }
    }
    at += recLen;
    remaining -= recLen;
  }
}

void TWordImportModel::AddPictureChar(dib& picture) {
  if (!picture.poi) return;
  if (anzbilder >= limits::kMaxWordPictures) {
    limits::Tripped("MaxWordPictures");
    FreeDib(picture);
    return;
  }
  Bilder.push_back(picture);
  anzbilder = static_cast<int32_t>(Bilder.size());
  Teinzeichen* z = NewChar();
  if (!z) return;
  z->typ = 1;
  z->bildindex = static_cast<uint16_t>(anzbilder - 1);
  z->w = ImportTwipsToMm(picdxaGoal);
  z->h = ImportTwipsToMm(picdyaGoal);
  ++cchar;
}

void TWordImportModel::MetafileToPicture(std::vector<uint8_t>& bits, size_t size) {
  dib picture;
  const bool played = playmetafile && playmetafile(std::span<const uint8_t>(bits.data(), std::min(size, bits.size())), picture);
  std::vector<uint8_t>().swap(bits);
  if (played && picture.poi && static_cast<int64_t>(DibWidth(picture)) * DibHeight(picture) <= limits::kMaxWordMetafilePixels)
    AddPictureChar(picture);
  else
    FreeDib(picture);
}

}  // namespace vellumor
