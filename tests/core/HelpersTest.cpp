// Shared helpers: private temporary files, binary string blocks, numbers as text whatever the
// locale, and the circle helpers.
#include "core/Helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/TempFolder.h"

namespace fs = std::filesystem;

namespace vellumor {
namespace {

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// --- temporary files ---

TEST(TempFiles, NamesCountUpInPrivateFolderAndFilesAreCreatedPrivately) {
  RemovePrivateTempFolder();
  const fs::path folder = PrivateTempFolder();
  EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(folder.filename().string().rfind("vellumor-" + std::to_string(getpid()) + "-", 0), 0u) << folder;
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(PrivateTempFolder(), folder);

  const fs::path first = UniqueTempFileName("decrpt", ".pdf");
  const fs::path second = UniqueTempFileName("decrpt", ".pdf");
  EXPECT_EQ(first, folder / "decrpt0.pdf");
  EXPECT_EQ(second, folder / "decrpt1.pdf");
  for (const fs::path& p : {first, second}) {
    EXPECT_TRUE(fs::is_regular_file(p));
    EXPECT_EQ(fs::file_size(p), 0u);
    EXPECT_EQ(ModeOf(p), 0600u);
  }
  // A freed name is handed out again.
  fs::remove(first);
  EXPECT_EQ(UniqueTempFileName("decrpt", ".pdf"), first);
  RemovePrivateTempFolder();
}

TEST(TempFiles, ExistingEntriesAreNeverReusedOrFollowed) {
  RemovePrivateTempFolder();
  const fs::path folder = PrivateTempFolder();
  {
    std::ofstream(folder / "tempimage0.jpg") << "somebody's data";
  }
  // A symbolic link planted under the next name must not be opened through.
  const fs::path target = folder / "target-outside";
  fs::create_symlink(target, folder / "tempimage1.jpg");

  EXPECT_EQ(UniqueTempFileName("tempimage", ".jpg"), folder / "tempimage2.jpg");
  EXPECT_FALSE(fs::exists(target));
  std::ifstream in(folder / "tempimage0.jpg");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "somebody's data");
  RemovePrivateTempFolder();
}

TEST(TempFiles, RemoveDeletesFolderWithFilesAndNextUseMakesANewOne) {
  RemovePrivateTempFolder();
  const fs::path folder = PrivateTempFolder();
  const fs::path file = UniqueTempFileName("temppdf", ".pdf");
  RemovePrivateTempFolder();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder));
  const fs::path again = PrivateTempFolder();
  EXPECT_NE(again, folder);
  EXPECT_TRUE(fs::is_directory(again));
  RemovePrivateTempFolder();
}

TEST(TempFiles, FolderIsRemovedAtNormalExitButNotByAForkedChild) {
  RemovePrivateTempFolder();
  const fs::path parentFolder = PrivateTempFolder();
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child inherits the parent's folder record; its own folder must be a new one, and its
    // exit must remove only that.
    close(pipefd[0]);
    const std::string path = UniqueTempFileName("child", ".tmp").parent_path().string();
    (void)!write(pipefd[1], path.data(), path.size());
    close(pipefd[1]);
    std::exit(0);  // runs the atexit hook
  }
  close(pipefd[1]);
  std::string childFolder;
  char buf[512];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) childFolder.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(childFolder.empty());
  EXPECT_NE(fs::path(childFolder), parentFolder);
  EXPECT_FALSE(fs::exists(childFolder));
  EXPECT_TRUE(fs::is_directory(parentFolder));
  RemovePrivateTempFolder();
}

// --- string blocks ---

TEST(StringBlocks, LayoutIsLengthThenData) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"abc", std::string("\x03\x00\x00\x00" "abc", 7)},
      {"", std::string(4, '\0')},
      {std::string(300, 'x'), std::string("\x2C\x01\x00\x00", 4) + std::string(300, 'x')},
      {std::string("a\0\xFF", 3), std::string("\x03\x00\x00\x00" "a\0\xFF", 7)},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    WriteAnsiStringBlock(out, c.text);
    EXPECT_EQ(out.str(), c.bytes);
    std::istringstream in(c.bytes);
    EXPECT_EQ(ReadAnsiStringBlock(in), c.text);
  }
}

TEST(StringBlocks, WideBlocksHoldUtf16LittleEndianUnits) {
  const std::u16string text = u"G\u00FC\u20AC\U0001F600";
  std::ostringstream out;
  WriteWideStringBlock(out, text);
  WriteWideStringBlock(out, u"");
  const std::string expected("\x05\x00\x00\x00" "G\x00\xFC\x00\xAC\x20\x3D\xD8\x00\xDE" "\x00\x00\x00\x00", 18);
  EXPECT_EQ(out.str(), expected);
  std::istringstream in(out.str());
  EXPECT_EQ(ReadWideStringBlock(in), text);
  EXPECT_EQ(ReadWideStringBlock(in), u"");
}

TEST(StringBlocks, DamagedBlocksRaiseTheReadError) {
  const std::string cases[] = {
      std::string("\x03\x00", 2),                    // length cut short
      std::string("\x05\x00\x00\x00" "abc", 7),      // data cut short
      std::string("\xFF\xFF\xFF\x7F" "abc", 7),      // 2 GiB claimed, 3 bytes there
      std::string("\xFE\xFF\xFF\xFF" "abc", 7),      // negative length
      std::string("\x00\x00\x00\x80", 4),            // most negative length
  };
  for (const std::string& bytes : cases) {
    for (bool wide : {false, true}) {
      std::istringstream in(bytes);
      try {
        if (wide)
          ReadWideStringBlock(in);
        else
          ReadAnsiStringBlock(in);
        ADD_FAILURE() << "no error for " << testing::PrintToString(bytes) << (wide ? " (wide)" : "");
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
      }
    }
  }
  // A wide block whose last unit is missing a byte.
  std::istringstream odd(std::string("\x02\x00\x00\x00" "a\x00" "b", 7));
  EXPECT_THROW(ReadWideStringBlock(odd), std::runtime_error);
}

TEST(StringBlocks, FailedWriteRaisesTheWriteError) {
  std::ostream broken(nullptr);
  for (bool wide : {false, true}) {
    try {
      if (wide)
        WriteWideStringBlock(broken, u"x");
      else
        WriteAnsiStringBlock(broken, "x");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Disk full");
    }
  }
}

// --- texts and numbers ---

TEST(TextHelpers, SmallConversions) {
  EXPECT_EQ(PadToFourDigits("7"), "0007");
  EXPECT_EQ(PadToFourDigits(""), "0000");
  EXPECT_EQ(PadToFourDigits("123"), "0123");
  EXPECT_EQ(PadToFourDigits("12345"), "12345");
  EXPECT_EQ(CommaToPoint("1,5,2.3"), "1.5.2.3");
  EXPECT_EQ(SwapCommaPoint("1.234,5"), "1,234.5");
  EXPECT_EQ(WideToByteString(u"A\u20AC\u00E9\uFFFF"), "A\xAC\xE9\xFF");
  EXPECT_EQ(WideToByteString(std::u16string(1, u'\0')), std::string(1, '\0'));
  EXPECT_EQ(StrToHeapWide(u"abc"), u"abc");
}

TEST(TextHelpers, ZweihochDoublesInWrapping32BitArithmetic) {
  const std::pair<int32_t, int32_t> cases[] = {
      {std::numeric_limits<int32_t>::min(), 1}, {-3, 1}, {0, 1}, {1, 2}, {10, 1024}, {30, 1 << 30},
      {31, std::numeric_limits<int32_t>::min()}, {32, 0}, {33, 0}, {std::numeric_limits<int32_t>::max(), 0},
  };
  for (auto [i, expected] : cases) EXPECT_EQ(zweihoch(i), expected) << i;
}

TEST(Numbers, StrToFloatCheckedReadsPointNumbers) {
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5}, {"-2.25", -2.25}, {"+4", 4}, {".5", 0.5}, {"5.", 5}, {" 3 ", 3}, {"1e3", 1000},
      {"-1.5E-2", -0.015}, {"--5", -5}, {"--0.25", -0.25}, {"0", 0}, {"999999999998", 999999999998.0},
      {"--999999999999", -999999999999.0}, {"1.00000000000000000", 1}, {"-19.50000000000000000", -19.5},
      {"0.00000000000000000", 0}, {"1.0e0", 1}, {"2.50E00", 2.5}, {"120.", 120},
  };
  for (auto [text, expected] : cases) EXPECT_DOUBLE_EQ(StrToFloatChecked(text, 1), expected) << text;
}

// Short plain decimals take a way of their own: every one reads to the very value of a correctly
// rounded reading (from_chars), at the lengths around where that way stops (15 and 16 digits),
// with points anywhere, leading zeros, zeros padding the decimals or following the point, and a
// sign.
TEST(Numbers, PlainDecimalsReadToTheCorrectlyRoundedValue) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const size_t digits = 1 + random() % 17;
    std::string text;
    for (size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (random() % 4 != 0) text.insert(random() % (digits + 1), ".");
    if (text.find('.') != std::string::npos && random() % 3 == 0) text.append(random() % 19, '0');
    // Zeros right after the point, which are no significant digits (up to and past 10^-22).
    if (const size_t p = text.find('.'); p != std::string::npos && random() % 3 == 0)
      text.insert(p + 1, random() % 26, '0');
    if (text == ".") continue;
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const bool negative = random() % 2 == 0;
    const double value = StrToFloatChecked((negative ? "-" : "") + text, 1);
    ASSERT_EQ(std::signbit(value), negative) << text;
    ASSERT_EQ(negative ? -value : value, expected) << text;
  }
}

TEST(Numbers, StrToFloatCheckedRaisesWithTextAndLocation) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "abc"},
      {"999999999999", "999999999999"},  // the marker value itself
      {"--x", "-x"},                      // the text after the second attempt
      {"---5", "--5"},
      {"1,5", "1,5"},
      {"", ""},
      {"inf", "inf"},
      {"nan", "nan"},
      {"0x10", "0x10"},
      {"1e", "1e"},
      {"1.0e", "1.0e"},
      {"1.5x00", "1.5x00"},
      {"+-5", "+-5"},
      {"5 6", "5 6"},
  };
  for (auto [text, shown] : cases) {
    try {
      StrToFloatChecked(text, 417);
      ADD_FAILURE() << "no error for " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("StrToFloat error Str to Convert: ") + shown + ";417");
    }
  }
}

TEST(Numbers, FloatToPlainTextNeverWritesAnExponent) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.100000001490116"},
      {3.0f, "3"},
      {-16777216.0f, "-16777216"},
      {1e13f, "9999999827968"},       // the last whole numbers written by their digits
      {1e14f, "100000000376832"},     // the first by the general format
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {123456.789f, "123456.7890625"},
      {0.001f, "0.00100000004749745"},
      {1e-5f, "0.0000100000"},
      {-1e-5f, "-0.0000100000"},
      {1e-12f, "0.0000000000"},
      {-1e-12f, "0.0000000000"},
      {1e15f, "999999986991104"},
      {1e16f, "10000000272564224.0000000000"},
      {1e25f, "999999999999999999"},
      {-1e25f, "999999999999999999"},
  };
  for (auto [value, expected] : cases) EXPECT_EQ(FloatToPlainText(value), expected) << value;
}

// The process locale must not change how numbers read or print.
TEST(Numbers, GermanNumericLocaleChangesNothing) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  EXPECT_DOUBLE_EQ(StrToFloatChecked("1.5", 2), 1.5);
  EXPECT_THROW(StrToFloatChecked("1,5", 2), std::runtime_error);
  EXPECT_EQ(FloatToPlainText(0.5f), "0.5");
  EXPECT_EQ(FloatToPlainText(1e-5f), "0.0000100000");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// --- circles ---

TEST(Circles, CentreFromThreePoints) {
  struct Case {
    TIntPoint a, b, c;
    bool ok;
    TIntPoint centre;
  };
  const Case cases[] = {
      {{0, 0}, {4, 2}, {10, 0}, true, {5, -5}},
      {{0, 0}, {10, 0}, {0, 10}, false, {}},     // after the exchange the first two share x
      {{0, 0}, {5, 0}, {9, 0}, false, {}},       // one horizontal line
      {{0, 0}, {0, 5}, {0, 9}, false, {}},       // one vertical line
      {{0, 0}, {2, 2}, {5, 5}, false, {}},       // one sloped line
      {{1, 1}, {1, 1}, {4, 7}, false, {}},       // two points coincide
      {{3, 3}, {3, 3}, {3, 3}, false, {}},
      {{-10, 0}, {0, 10}, {10, 0}, true, {0, 0}},
      {{7, 1}, {1, 9}, {-5, 1}, true, {1, 3}},   // exact centre (1, 2.75)
      {{0, 10}, {6, 8}, {8, -6}, true, {0, 0}},
  };
  for (const Case& c : cases) {
    TIntPoint centre{99, 99};
    const bool ok = CircleCenterFrom3Points(c.a, c.b, c.c, centre);
    EXPECT_EQ(ok, c.ok) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y << " " << c.c.x << "," << c.c.y;
    if (ok && c.ok) {
      EXPECT_EQ(centre.x, c.centre.x);
      EXPECT_EQ(centre.y, c.centre.y);
    }
  }
}

// Over a grid of well-shaped triangles the centre found is as far from all three points as the
// radius says (within the rounding of the centre to integers).
TEST(Circles, CentreAndRadiusAgree) {
  int checked = 0;
  for (int ax = -20; ax <= 20; ax += 7)
    for (int by = -20; by <= 20; by += 6)
      for (int cx = -20; cx <= 20; cx += 9) {
        const TIntPoint a{ax, 3}, b{5, by}, c{cx, -11};
        const double area2 = std::abs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y));
        if (area2 < 60) continue;
        const float r = CircleRadiusFrom3Points(a, b, c);
        if (r > 200) continue;  // very flat: the integer centre is too coarse to compare
        TIntPoint m;
        ASSERT_TRUE(CircleCenterFrom3Points(a, b, c, m)) << ax << " " << by << " " << cx;
        for (TIntPoint p : {a, b, c}) EXPECT_NEAR(std::hypot(p.x - m.x, p.y - m.y), r, 1.0) << ax << " " << by << " " << cx;
        ++checked;
      }
  EXPECT_GT(checked, 50);
}

TEST(Circles, RadiusFromThreePoints) {
  EXPECT_FLOAT_EQ(CircleRadiusFrom3Points({0, 0}, {6, 0}, {0, 8}), 5.0f);
  EXPECT_FLOAT_EQ(CircleRadiusFrom3Points({-10, 0}, {0, 10}, {10, 0}), 10.0f);
  EXPECT_TRUE(std::isinf(CircleRadiusFrom3Points({0, 0}, {2, 2}, {5, 5})));
  EXPECT_TRUE(std::isinf(CircleRadiusFrom3Points({1, 1}, {1, 1}, {4, 7})));
  EXPECT_TRUE(std::isinf(CircleRadiusFrom3Points({3, 3}, {3, 3}, {3, 3})));
}

}  // namespace
}  // namespace vellumor
