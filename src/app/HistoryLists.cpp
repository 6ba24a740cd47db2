/*
 * Turns list files into vectors of lines and back, and reorders such a vector so that the newest
 * entry leads. ReadListFile loads a capped number of bytes and hands them to ParseListLines, which
 * also reads back what FormatListFile produces, as long as no entry is empty, too long or holds a
 * line feed. The functions share no state, and storing the bytes is left to the caller.
 */
#include "app/HistoryLists.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/Limits.h"

namespace vellumor {

namespace fs = std::filesystem;

std::vector<std::string> ParseListLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.size() <= limits::kMaxListLineBytes) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadListFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes(limits::kMaxListFileBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  // A file longer than the cap: the line the cap cuts is not a whole entry.
  if (bytes.size() == limits::kMaxListFileBytes && in.peek() != std::char_traits<char>::eof()) {
    // With no line break before the cap, nothing whole was read and the result is empty.
    const size_t lastBreak = bytes.rfind('\n');
    bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  return ParseListLines(bytes);
}

std::string FormatListFile(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    out += e;
    out += "\r\n";
  }
  return out;
}

void MoveToFront(std::vector<std::string>& list, const std::string& entry, size_t max) {
  const auto last = std::find(list.rbegin(), list.rend(), entry);
  // The base of the next reverse iterator points at the found element itself. With max 2, moving b
  // in {a, b, c} gives {b, a}.
  if (last != list.rend()) list.erase(std::next(last).base());
  list.insert(list.begin(), entry);
  if (max > 0 && list.size() > max) list.resize(max);
}

}  // namespace vellumor
