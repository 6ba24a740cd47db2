/*
 * Locates fixtures and corpus files, hands out throwaway folders, converts bytes and text to
 * printable forms, and runs outside command-line tools for the tests. The path helpers go through
 * the folder macros of the header, which call the three functions defined first. PdfinfoPages
 * builds on Run, which passes its argument list to RunChild and keeps status and output. HaveTool
 * and ApplyLocaleRerunFilter take their decisions from environment variables.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace testsupport {

const char* BinaryDir() { return VELLUMOR_TEST_BINARY_DIR; }
const char* FixturesDir() { return VELLUMOR_TEST_FIXTURES; }
const char* CorpusDir() { return VELLUMOR_TEST_CORPUS; }

fs::path Fixture(const std::string& name) { return fs::path(VELLUMOR_FIXTURES) / name; }
fs::path Corpus(const std::string& name) { return fs::path(VELLUMOR_CORPUS) / name; }

std::vector<fs::path> CorpusPdfs() {
  std::vector<fs::path> files;
  if (!fs::is_directory(VELLUMOR_CORPUS)) return files;
  for (const auto& e : fs::recursive_directory_iterator(VELLUMOR_CORPUS))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path());
  // Directory iteration has no defined order; sorting gives each run the same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("vellumor-test-" + std::to_string(rd()));
    std::error_code ec;
    // False also means that the name already exists, so another number is drawn and an existing
    // folder is never adopted.
    if (fs::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  // With an error_code a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ShowUtf16(const std::u16string& s) {
  std::string out;
  // Works per UTF-16 unit: U+1F600 comes out as its two surrogates, <D83D><DE00>.
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  // The high digit waiting for its partner, or -1 for none. "4 1 5" gives 0x41, then the leftover
  // 5 becomes 0x50.
  int pending = -1;
  for (char c : hex) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<uint8_t>(pending * 16 + v));
      pending = -1;
    }
  }
  if (pending >= 0) out.push_back(static_cast<uint8_t>(pending * 16));
  return out;
}

std::string ToHex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CommandResult Run(const std::vector<std::string>& argv) {
  ChildRun r = RunChild(argv);
  return {r.status, std::move(r.out)};
}

int PdfinfoPages(const std::filesystem::path& pdf, const std::string& password) {
  std::vector<std::string> args = {"pdfinfo"};
  if (!password.empty()) args.insert(args.end(), {"-upw", password});
  args.push_back(pdf.string());
  const std::string info = Run(args).out;
  const size_t at = info.find("Pages:");
  // Skips the six characters of "Pages:"; atoi then passes over the padding blanks. The exit
  // status is not looked at, only whether the label was printed.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

bool HaveTool(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";
  size_t start = 0;
  // The last entry has no colon, so end becomes path.size() and start moves one past it, which
  // ends the loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (access((path.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  // CI installs every oracle (scripts/install-deps.sh): there a missing tool fails the test
  // instead of letting it skip quietly.
  const char* require = std::getenv("VELLUMOR_REQUIRE_TOOLS");
  // Empty and "0" count as not set. ADD_FAILURE does not abort, so the caller still gets false and
  // can skip.
  if (require && *require && std::string(require) != "0")
    ADD_FAILURE() << name << " is not installed (VELLUMOR_REQUIRE_TOOLS is set; scripts/install-deps.sh installs it)";
  return false;
}

void ApplyLocaleRerunFilter() {
  const char* all = std::getenv("LC_ALL");
  if (!all || std::string(all).rfind("de_", 0) != 0) return;
  std::string filter = ::testing::GTEST_FLAG(filter);
  const char* heavy = "*Corpus*:*Oracle*:*Qpdf*";
  // In a GoogleTest filter everything after the first '-' excludes. "*" becomes "*-*Corpus*:..."
  // while "A*-B*" already has that part and is extended with ':'. The filter has to be in place
  // before the tests are run.
  filter += filter.find('-') == std::string::npos ? std::string("-") + heavy : std::string(":") + heavy;
  ::testing::GTEST_FLAG(filter) = filter;
}

}  // namespace testsupport
