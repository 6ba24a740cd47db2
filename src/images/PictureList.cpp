/*
 * Builds the rows in one pass over the records, adding each row's bytes to the totals as it goes.
 * Nothing is decoded for it: a record without a bitmap is listed with the sizes it carries. Forms
 * are skipped, so a row's place in the list can differ from its picture index. Byte counts are
 * worked out in 128 bits and capped at INT64_MAX.
 */
#include "images/PictureList.h"

#include <algorithm>
#include <cstdint>

namespace vellumor {

namespace {

// The two switches number differently: 2 is JPEG 2000 as compressmode but Flate as filter. Only
// literals are returned, so a row can keep the pointer.
const char16_t* CompressionName(const TBild& b) {
  // The compression chosen for the next save wins over the one the file has.
  switch (b.compressmode) {
    case 1: return u"JPG/DCTDecode";
    case 2: return u"JPEG2000/JPXDecode";
    case 3: return u"JBIG2Decode";
    default: break;
  }
  switch (b.filter) {
    case 0: return u"-";
    case 1: return u"JPG/DCTDecode";
    case 2: return u"ZIP/FlateDecode";
    case 3: return u"CCITTFaxDecode";
    case 4: return u"LZW/GIF";
    case 5: return u"RunLengthDecode";
    case 6: return u"JPEG2000/JPXDecode";
    case 7: return u"JBIG2Decode";
    default: return u"";
  }
}

std::u16string Names(const TBild& b) {
  // A picture made for a form's resource is known on every page under one name.
  if (b.isrenamedfromXObject) return b.toincludename;
  // Points into picpages, which stays unchanged during the loop. Names /A, /B, /A give "/A - /B".
  std::vector<const std::u16string*> seen;
  std::u16string out;
  for (uint32_t i = 0; b.picpages && i < b.picpages->Count(); ++i) {
    const std::u16string& n = (*b.picpages)[i].name;
    if (std::any_of(seen.begin(), seen.end(), [&](const std::u16string* s) { return *s == n; })) continue;
    seen.push_back(&n);
    if (!out.empty()) out += u" - ";
    out += n;
  }
  return out;
}

// Sizes from the file's width, height and depth are not bounded by anything real.
int64_t Saturated(unsigned __int128 v) {
  return v > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

TPictureList PictureListRows(const TDynaArray<TBild>& bilder) {
  TPictureList list;
  list.rows.reserve(bilder.Count());
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    const TBild& b = bilder[i];
    if (b.isform) continue;
    TPictureListRow row;
    row.picture = i;
    row.name = Names(b);
    const bool decoded = b.di.poi != nullptr;
    row.width = decoded ? DibWidth(b.di) : b.width;
    row.height = decoded ? DibHeight(b.di) : b.height;
    row.bits = decoded ? DibBitCount(b.di) : b.bpp;
    row.compressed = b.len;
    // Three 31-bit factors can pass 64 bits. 100 x 50 at 24 bits gives 15000 bytes; a negative
    // side or depth counts as 0.
    row.uncompressed = Saturated(static_cast<unsigned __int128>(std::max(row.width, 0)) *
                                 static_cast<unsigned>(std::max(row.height, 0)) * static_cast<unsigned>(std::max(row.bits, 0)) / 8);
    row.compression = CompressionName(b);
    list.compressed = Saturated(static_cast<unsigned __int128>(list.compressed) + static_cast<uint64_t>(std::max(row.compressed, int64_t{0})));
    list.uncompressed = Saturated(static_cast<unsigned __int128>(list.uncompressed) + static_cast<uint64_t>(row.uncompressed));
    list.rows.push_back(std::move(row));
  }
  return list;
}

}  // namespace vellumor
