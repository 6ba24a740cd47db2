// Where a kept object ends: the copy must take the whole object and nothing of the next one,
// whatever bytes its strings, comments and stream data hold and whatever its /Length says.
#include <gtest/gtest.h>

#include <string>

#include "writer/ObjectExtent.h"

using namespace vellumor;

namespace {

// One object at offset 0 and what the search must report about it. The test appends kNext to each
// object, so a search that runs too far takes in bytes of object 5.
struct ExtentCase {
  const char* name;
  std::string object;  // one object, followed by the next one
  std::string copied;  // the bytes the extent covers
  // Whether the object is closed by an endobj of its own.
  bool endobj;
  int datalength;      // -1: no stream
  bool lengthfixed;    // the /Length value is to be replaced
};

// The leading line end is part of this text, so object 5 starts one byte after the end of the
// object under test.
const std::string kNext = "\n5 0 obj\n(next)\nendobj\n";

TEST(ObjectExtent, CopyHazards) {
  // Where endobj is missing, the copy runs up to the next object and takes the line end of kNext
  // along, unless an endstream was found, after which it stops. A wrong /Length gives way to the
  // endstream keyword: with /Length 9 and "abcd" before CR LF, nine bytes would end inside
  // "endstream", so the length is 4. Without an endstream a plausible /Length holds, as in the
  // case with 16 zero bytes after the data, while 50 is cut to the 6 bytes present.
  const ExtentCase cases[] = {
      {"plain", "4 0 obj\n<< /A 1 >>\nendobj", "4 0 obj\n<< /A 1 >>\nendobj", true, -1, false},
      {"endobj in a string", "4 0 obj\n(a endobj b) \nendobj", "4 0 obj\n(a endobj b) \nendobj", true, -1, false},
      {"endobj in a nested string", "4 0 obj\n(a (endobj) \\) endobj)\nendobj", "4 0 obj\n(a (endobj) \\) endobj)\nendobj",
       true, -1, false},
      {"endobj in a comment", "4 0 obj\n<< /A 1 % endobj\n>>\nendobj", "4 0 obj\n<< /A 1 % endobj\n>>\nendobj", true, -1,
       false},
      {"endobj in stream data", "4 0 obj\n<< /Length 13 >>\nstream\nendobj endobj\nendstream\nendobj",
       "4 0 obj\n<< /Length 13 >>\nstream\nendobj endobj\nendstream\nendobj", true, 13, false},
      {"length too short", "4 0 obj\n<< /Length 3 >>\nstream\nabcdefgh\nendstream\nendobj",
       "4 0 obj\n<< /Length 3 >>\nstream\nabcdefgh\nendstream\nendobj", true, 8, true},
      {"length past the data", "4 0 obj\n<< /Length 50 >>\nstream\nabcdefgh\nendstream\nendobj",
       "4 0 obj\n<< /Length 50 >>\nstream\nabcdefgh\nendstream\nendobj", true, 8, true},
      {"Length1 is another key", "4 0 obj\n<< /Length1 99 /Length 4 >>\nstream\nabcd\nendstream\nendobj",
       "4 0 obj\n<< /Length1 99 /Length 4 >>\nstream\nabcd\nendstream\nendobj", true, 4, false},
      {"CR LF before endstream", "4 0 obj\n<< /Length 9 >>\nstream\r\nabcd\r\nendstream\nendobj",
       "4 0 obj\n<< /Length 9 >>\nstream\r\nabcd\r\nendstream\nendobj", true, 4, true},
      {"no endobj", "4 0 obj\n<< /A 1 >>\n", "4 0 obj\n<< /A 1 >>\n\n", false, -1, false},
      {"no endobj after a stream", "4 0 obj\n<< /Length 4 >>\nstream\nabcd\nendstream\n",
       "4 0 obj\n<< /Length 4 >>\nstream\nabcd\nendstream", false, 4, false},
      {"no endstream, damage after the declared data", std::string("4 0 obj\n<< /Length 4 >>\nstream\nabcd", 35) +
       std::string(16, '\0'), std::string("4 0 obj\n<< /Length 4 >>\nstream\nabcd", 35) + std::string(16, '\0') + "\n",
       false, 4, false},
      {"no endstream, length past the data", "4 0 obj\n<< /Length 50 >>\nstream\nabcdef\n",
       "4 0 obj\n<< /Length 50 >>\nstream\nabcdef\n\n", false, 6, true},
  };
  for (const ExtentCase& c : cases) {
    const std::string file = c.object + kNext;
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    // The next object's offset is the limit, as the save gives it.
    const auto limit = static_cast<int32_t>(c.object.size() + 1);
    // The last argument looks up an indirect /Length. No case here has one, so it stays empty.
    const TObjectExtent x = FindObjectExtent(data, 0, limit, {});
    // Stops here on a failure, because the end offset used below means something only when the
    // object was found.
    ASSERT_TRUE(x.found) << c.name;
    EXPECT_EQ(file.substr(0, static_cast<size_t>(x.end)), c.copied) << c.name;
    EXPECT_EQ(x.endobj, c.endobj) << c.name;
    EXPECT_EQ(x.stream, c.datalength >= 0) << c.name;
    if (c.datalength >= 0) {
      EXPECT_EQ(x.datalength, c.datalength) << c.name;
    }
    // A negative lengthstart says that the /Length value can stay as it is.
    EXPECT_EQ(x.lengthstart >= 0, c.lengthfixed) << c.name;
  }
}

TEST(ObjectExtent, IndirectLengthIsResolvedAndReplacedWhenWrong) {
  const std::string file = "4 0 obj\n<< /Length 9 0 R >>\nstream\nabcdef\nendstream\nendobj\n";
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  auto limit = static_cast<int32_t>(file.size());
  // The lookup knows object 9 only and answers 6, the number of bytes in "abcdef", so there is
  // nothing to replace.
  const TObjectExtent right = FindObjectExtent(data, 0, limit, [](int32_t obj, int32_t) -> std::optional<int64_t> {
    return obj == 9 ? std::optional<int64_t>(6) : std::nullopt;
  });
  EXPECT_EQ(right.datalength, 6);
  EXPECT_EQ(right.lengthstart, -1);
  // The same file with a lookup that answers 2. The data still reaches to endstream and measures
  // 6, so the reference has to go.
  const TObjectExtent wrong = FindObjectExtent(data, 0, limit, [](int32_t, int32_t) { return std::optional<int64_t>(2); });
  EXPECT_EQ(wrong.datalength, 6);
  // The whole reference "9 0 R" is what gets replaced.
  ASSERT_GE(wrong.lengthstart, 0);
  // The range runs from lengthstart up to, but not including, lengthend. Replacing only the 9
  // would leave "0 R" behind the new number.
  EXPECT_EQ(file.substr(static_cast<size_t>(wrong.lengthstart), static_cast<size_t>(wrong.lengthend - wrong.lengthstart)),
            "9 0 R");
}

TEST(ObjectExtent, MissingLengthIsInsertedBeforeTheDictionaryCloses) {
  const std::string file = "4 0 obj\n<< /Filter /X >>\nstream\nabc\nendstream\nendobj\n";
  const TObjectExtent x =
      FindObjectExtent(reinterpret_cast<const uint8_t*>(file.data()), 0, static_cast<int32_t>(file.size()), {});
  EXPECT_EQ(x.datalength, 3);
  // The place for the new entry is the closing >> itself, so text put there still falls inside the
  // dictionary, after its last entry.
  EXPECT_EQ(file.substr(static_cast<size_t>(x.lengthinsert), 2), ">>");
}

TEST(ObjectExtent, AnObjectWithoutEndobjStopsAtTheNextHeader) {
  // The table gives no limit here (a wrong one would be the end of the file): the next header
  // still ends the object.
  const std::string file = "4 0 obj\n[ 1 2 3 ]\n5 0 obj\n(x)\nendobj\n";
  // The limit is the whole file, yet the end must be 18: 8 bytes for the header line and 10 for
  // the array line, just before "5 0 obj".
  const TObjectExtent x =
      FindObjectExtent(reinterpret_cast<const uint8_t*>(file.data()), 0, static_cast<int32_t>(file.size()), {});
  EXPECT_FALSE(x.endobj);
  EXPECT_EQ(file.substr(0, static_cast<size_t>(x.end)), "4 0 obj\n[ 1 2 3 ]\n");
}

TEST(ObjectExtent, ReferencesOutsideStringsAndComments) {
  // The string holds 4 0 R and the comment 7 0 R, and neither counts. The 6 after 5 1 R begins no
  // reference, and the digits of the hex string must not be taken for the object number before 8 0
  // R.
  const std::string body = "<< /A 3 0 R /B (4 0 R) /C [5 1 R 6] % 7 0 R\n /D <0A0B> 8 0 R >>";
  std::vector<std::pair<int32_t, int32_t>> found;
  ForEachReference(reinterpret_cast<const uint8_t*>(body.data()), 0, static_cast<int32_t>(body.size()),
                   [&](int32_t o, int32_t g) { found.emplace_back(o, g); });
  // Object and generation number in the order of the text, since the comparison goes element by
  // element.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 0}, {5, 1}, {8, 0}};
  EXPECT_EQ(found, expected);
}

}  // namespace
