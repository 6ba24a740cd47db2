// Pieces the writers of document-level objects share: a compressed stream object, PDF names
// and strings made safe to write, and the check that a text kept from the source (an entry's
// tokens) still forms whole values before it is written into a new object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

class TPdfWriter;

// Writes object (obj, gen) as a Flate stream of data: "<< /Length L" + entries + " /Filter
// /FlateDecode", ">>", the data compressed whole, "endstream", "endobj". False (nothing
// written) when the data cannot be compressed.
bool WriteFlateStreamObject(TPdfWriter& w, int32_t obj, int32_t gen, std::string_view entries, const uint8_t* data,
                            size_t length);

// A name as the file may hold it: delimiters, white space, '#' that starts no escape and bytes
// outside 33..126 become #xx (units above 255 as their UTF-8 bytes). The leading slash stays.
std::string SafePdfName(std::u16string_view name);

// Whether text holds whole values: every string, array and dictionary it opens is closed in
// it, and no keyword other than true, false, null and R stands in it (an "endobj" or "stream"
// from a damaged source must not reach a new object).
bool IsWholeValueText(std::string_view text);

}  // namespace vellumor
