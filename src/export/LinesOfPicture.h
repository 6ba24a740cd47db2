// The two halves of the line recognition of a picture: recognising (the picture tool asks for
// the file only afterwards) and writing the DXF of the last recognition.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vellumor {

class TDocument;
struct dib;

// The enlargement, the black-and-white separation at threshold (percent), the outlines and their
// tracing into doc.recognizedlines; `band` hears each row and stops by answering false. On return
// di holds the filtered black-and-white picture. False when stopped or when there is nothing to
// trace (message 132 when the working pictures pass the surface budget).
bool RecognizeLinesIn(TDocument& doc, dib& di, int32_t threshold,
                      const std::function<bool(int32_t row, int32_t height)>& band = {});
// doc.recognizedlines as a DXF drawing scaled by the size of di, written whole or not at all;
// false with message 5 when the file cannot be written.
bool SaveAsDXF(TDocument& doc, const std::filesystem::path& fname, const dib& di);

}  // namespace vellumor
