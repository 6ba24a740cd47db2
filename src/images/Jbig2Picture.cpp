// JBIG2 pictures from an image's stream: the layout of the bytes each converter reads and the
// order in which the two converters are asked.
#include "images/Jbig2Picture.h"

#include <algorithm>
#include <cstdint>

#include "images/Jbig2Decoder.h"
#include "images/Jbig2LibraryConverter.h"
#include "images/Jbig2Segments.h"

namespace vellumor {

std::vector<uint8_t> Jbig2FileOfStream(std::span<const uint8_t> stream) {
  static constexpr uint8_t kHeader[13] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x01};
  static constexpr uint8_t kEnd[22] = {0x00, 0x00, 0x00, 0x03, 0x31, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,   // end of page
                                       0x00, 0x00, 0x00, 0x04, 0x33, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};  // end of file
  std::vector<uint8_t> file;
  file.reserve(sizeof kHeader + stream.size() + sizeof kEnd);
  file.insert(file.end(), kHeader, kHeader + sizeof kHeader);
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), kEnd, kEnd + sizeof kEnd);
  return file;
}

bool Jbig2NeedsOwnDecoder(std::span<const uint8_t> data, bool mayHaveHeader) {
  bool found = false;
  jbig2::ForEachSegment(data, mayHaveHeader, [&](const jbig2::SegmentHeader& h, std::span<const uint8_t> d) {
    // Intermediate regions (text, halftone, generic, refinement) and refinement regions.
    found = found || h.type == 4 || h.type == 20 || h.type == 36 || h.type == 40 || h.type == 42 || h.type == 43;
    // Huffman-coded dictionaries with refinement or aggregation and Huffman-coded text regions
    // with refinement: their refinements are arithmetic data after each size (T.88 6.4.11.1,
    // 6.5.8.2), which the library reads from the segment's start and draws blank.
    const size_t flagsAt = h.type == 0 ? 0 : (h.type == 6 || h.type == 7) ? 17 : SIZE_MAX;
    if (flagsAt != SIZE_MAX && d.size() > flagsAt + 1) found = found || (d[flagsAt + 1] & 3) == 3;
  });
  return found;
}

Jbig2Picture DecodeJbig2Stream(std::span<const uint8_t> stream, const std::vector<uint8_t>* globals, int64_t width,
                               int64_t height, bool ownFirst) {
  // The library draws intermediate regions nowhere and refines the page from its corner: a
  // stream that refines goes to the own decoder first.
  ownFirst = ownFirst || Jbig2NeedsOwnDecoder(stream, !globals) || (globals && Jbig2NeedsOwnDecoder(*globals, false));
  // With globals the page stream goes alone, as the library takes an embedded page; without,
  // both converters read it as a file.
  std::vector<uint8_t> file;
  if (!globals) file = Jbig2FileOfStream(stream);
  const std::span<const uint8_t> page = globals ? stream : std::span<const uint8_t>(file);
  const std::span<const uint8_t> global = globals ? std::span<const uint8_t>(*globals) : std::span<const uint8_t>();

  auto library = [&] { return globals ? convertbwdecno2(global, page, 1, width, height) : convertbwdecno2(page, {}, 0, width, height); };
  auto own = [&] {
    int32_t pages = 0;
    dib d = JBIG2Decode(page, global, 1, pages, (std::clamp<int64_t>(width, 0, INT32_MAX) + 7) / 8 * std::clamp<int64_t>(height, 0, INT32_MAX));
    if (d.poi) {
      SetDibColor(d, 0, 255, 255, 255);
      SetDibColor(d, 1, 0, 0, 0);
    }
    return d;
  };
  Jbig2Picture out;
  if (ownFirst) {
    out.di = own();
    out.ownDecoder = out.di.poi != nullptr;
    if (!out.di.poi) out.di = library();
  } else {
    out.di = library();
    if (!out.di.poi) {
      out.di = own();
      out.ownDecoder = out.di.poi != nullptr;
    }
  }
  return out;
}

}  // namespace vellumor
