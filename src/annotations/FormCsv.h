// Form data as one CSV line: one double-quoted value per widget, ";" between them, CR LF at the
// end. Bytes are Windows-1252, or UTF-8 after a byte-order mark when a value holds a character
// that code page lacks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TDocument;

namespace limits {
// The first line of a form-data file is read up to this many bytes; the rest of a longer line is
// ignored (its unfinished last value with it). Ten thousand widgets of a page of text each fit.
inline constexpr size_t kMaxFormCsvLineBytes = size_t{16} << 20;
}  // namespace limits

// The line's bytes for the values, CR LF included. CR, LF, the double quote and the backslash
// are escaped as \r, \n, "" and \\, so the line never breaks and import gives the value back.
std::string EncodeFormCsvLine(const std::vector<std::u16string>& values);

// The values of a line's bytes (the line end, when present, ends it). A line that starts with a
// double quote holds quoted values, whatever stands between them; an unclosed last value is
// dropped. Any other line is split at ";" and taken literally; a ";" at its end adds no value.
std::vector<std::u16string> DecodeFormCsvLine(std::string_view bytes);

// The bytes of the first line of a file, without its line end, at most kMaxFormCsvLineBytes;
// nullopt when the file cannot be opened.
std::optional<std::string> ReadFormCsvFirstLine(const std::filesystem::path& file);

// Writes the value of every widget of the form, page after page in list order, as one line; a
// file that cannot be written is reported and false returned. The document does not change.
bool ExportCSVFile(TDocument& form, const std::filesystem::path& fname);
// Gives the values of the file's first line to the widgets by position: "ON" checks a check box
// or radio button (and clears the others of its group), any other value clears it. Takes an undo
// level of the pages it changes and marks the document modified. False, with the error reported
// and nothing changed, when the file cannot be opened.
bool ImportCSVFile(TDocument& form, const std::filesystem::path& fname);

}  // namespace vellumor
