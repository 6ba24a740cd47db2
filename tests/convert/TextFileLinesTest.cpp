// Text files as the import reads them: byte-order marks choose the decoding, Windows-1252
// without one, broken sequences one U+FFFD each, lines ended by CR LF, LF or CR.
#include "convert/TextFileLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Limits.h"
#include "support/TestSupport.h"

namespace vellumor {
namespace {

// Two entry points are tested: TextFileLines decodes bytes already in memory, while
// ReadTextFileLines takes a path, returns false with a message on refusal and otherwise fills the
// lines. The view's length sets the byte count, so embedded zero bytes survive.
std::vector<uint8_t> TextBytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(TextFileLines, MarksChooseTheDecodingAndBrokenSequencesAreReplaced) {
  const struct {
    const char* name;
    // UTF-16 rows pass an explicit length because a bare literal would end at its first zero byte.
    // In the last row, 11 bytes leave a lone q after the mark and four whole units, giving the
    // final U+FFFD.
    std::string bytes;
    // A final line end opens no further line: "d\n" yields just "d", and empty input yields none.
    std::vector<std::u16string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"line ends", "a\r\nb\nc\rd\n", {u"a", u"b", u"c", u"d"}},
      {"empty lines count", "\n\nx", {u"", u"", u"x"}},
      {"Windows-1252 without a mark", "\xE4\x80\x9F", {u"\u00e4\u20ac\u0178"}},
      {"UTF-8", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e \xD0\x96 \xF0\x9F\x98\x80", {u"Gr\u00fc\u00dfe \u0416 \U0001F600"}},
      {"broken UTF-8", "\xEF\xBB\xBF" "a\xC3z\xE0\x80\xAF\xED\xA0\x80\xFF" "b\xE2\x82", {u"a\uFFFDz\uFFFD\uFFFD\uFFFDb\uFFFD"}},
      {"UTF-16 little-endian", std::string("\xFF\xFE" "a\0\x16\x04\n\0b\0", 10), {u"a\u0416", u"b"}},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0a\x04\x16\0\r\0\n\0b", 12), {u"a\u0416", u"b"}},
      {"broken UTF-16", std::string("\xFF\xFE\x00\xD8x\0\x3D\xD8\x00\xDEq", 11), {u"\uFFFDx\U0001F600\uFFFD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextFileLines(TextBytes(c.bytes)), c.lines);
  }
}

TEST(TextFileLines, UnreadableAndOversizedFilesAreRefused) {
  testsupport::TempDir dir;
  std::vector<std::u16string> lines;
  std::string error;
  EXPECT_FALSE(ReadTextFileLines(dir / "missing.txt", lines, error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  const auto big = dir / "big.txt";
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A sparse file one byte over the limit.
    ASSERT_EQ(std::fseek(f, limits::kMaxImportTextBytes, SEEK_SET), 0);
    // Seeking alone does not lengthen the file; writing at offset N makes it N + 1 bytes.
    std::fputc('x', f);
    // Closing flushes the buffered byte before the size is tested.
    std::fclose(f);
  }
  // Cleared so that the next check cannot match text from the earlier failure.
  error.clear();
  EXPECT_FALSE(ReadTextFileLines(big, lines, error));
  EXPECT_NE(error.find("larger than"), std::string::npos);
  testsupport::WriteBytes(dir / "ok.txt", "one\ntwo");
  ASSERT_TRUE(ReadTextFileLines(dir / "ok.txt", lines, error));
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"one", u"two"}));
}

}  // namespace
}  // namespace vellumor
