// Helpers shared by the tests: fixture paths, temporary folders, running oracle tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The build folder, tests/fixtures and the shared corpus. Only TestSupport.cpp is compiled with
// these paths, so no other test object holds the path of one clone: the compiler cache hands
// them to every clone and build folder alike.
const char* BinaryDir();
const char* FixturesDir();
const char* CorpusDir();

std::filesystem::path Fixture(const std::string& name);  // tests/fixtures/<name>
std::filesystem::path Corpus(const std::string& name);   // ../shared/corpus/<name>
std::vector<std::filesystem::path> CorpusPdfs();         // every PDF of the shared corpus

// A fresh folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Printable forms for failure messages: ASCII as it is, other units as <XXXX>; bytes as hex.
std::string ShowUtf16(const std::u16string& s);
std::string ToHex(std::span<const uint8_t> bytes);
// Hex digits to bytes; other characters (spaces, line breaks) are skipped, an odd last digit is padded with 0.
std::vector<uint8_t> FromHex(std::string_view hex);
inline std::string ToHex(const std::string& bytes) {
  return ToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadText(const std::filesystem::path& file);

struct CommandResult {
  int status = -1;  // exit status, -1 when it could not run
  std::string out;  // standard output
};
// Runs argv without a shell (no quoting issues); standard error is discarded.
CommandResult Run(const std::vector<std::string>& argv);
// Whether an oracle tool is on PATH. When VELLUMOR_REQUIRE_TOOLS is set (CI) a missing tool also
// fails the calling test, so its GTEST_SKIP cannot pass quietly.
bool HaveTool(const std::string& name);
// The page count pdfinfo gives for a file (with the user password if given); -1 when it gives none.
int PdfinfoPages(const std::filesystem::path& pdf, const std::string& password = {});

// The same tests run a second time under a German locale, to catch numbers that follow the
// locale. Comparisons with oracle tools over whole corpora do not depend on it and take most
// of the time, so that run leaves out the suites named *Corpus*, *Oracle* and *Qpdf*.
// Call after InitGoogleTest.
void ApplyLocaleRerunFilter();

}  // namespace testsupport

// The names the tests use for these folders.
#define VELLUMOR_BINARY_DIR (::testsupport::BinaryDir())
#define VELLUMOR_FIXTURES (::testsupport::FixturesDir())
#define VELLUMOR_CORPUS (::testsupport::CorpusDir())
