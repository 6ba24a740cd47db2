// Reading function records: keys, streams with their filters, sub-functions by reference and in
// place, and damaged files (self-references, deep chains, values that are no function).
#include <gtest/gtest.h>

#include <chrono>

#include "core/Limits.h"
#include "interpret/FunctionTestSupport.h"

using namespace vellumor;
using functiontests::InPlace;
using functiontests::TFunctionFile;

namespace {

std::vector<float> Values(const TDynaArray<float>& list) {
  std::vector<float> v;
  for (uint32_t i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  return v;
}

std::string DataOf(const TFunc& f) { return std::string(f.func.begin(), f.func.end()); }

}  // namespace

TEST(FunctionReading, DictionaryInPlaceKeepsTheCursor) {
  const std::string text = "   << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> rest";
  TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
  f.SeekFile(3);
  auto fn = ReadAFunction(f, false, 0, 0);
  ASSERT_TRUE(fn);
  EXPECT_EQ(f.FilePosition(), 3);
  EXPECT_EQ(fn->FunctionType, 2);
  EXPECT_EQ(fn->order, 1);
  EXPECT_EQ(fn->n, 1.0f);
  EXPECT_EQ(Values(fn->domain), (std::vector<float>{0, 1}));
  EXPECT_EQ(Values(fn->c0), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(Values(fn->c1), (std::vector<float>{0, 0, 1}));
  EXPECT_TRUE(fn->func.empty());
  EXPECT_EQ(fn->rlen, 0);
}

TEST(FunctionReading, NumberArraysAndIntegerKeys) {
  struct Case {
    const char* dict;
    std::vector<float> domain, range;
    int32_t type, bits, order;
  } cases[] = {
      // An element that is no number stays 0.
      {"<< /FunctionType 2 /Domain [0 x 1] >>", {0, 0, 1}, {}, 2, 0, 1},
      // Arrays given by reference are not followed.
      {"<< /FunctionType 0 /Range 7 0 R /BitsPerSample 8 /Order 3 >>", {}, {}, 0, 8, 3},
      // A type that is no integer is passed over.
      {"<< /FunctionType 2.5 /Range [-1 1.5] >>", {}, {-1, 1.5f}, 0, 0, 1},
      // Numbers beyond a float are passed over too.
      {"<< /FunctionType 4 /Domain [1e400 -1e39 .5] >>", {0, 0, 0.5f}, {}, 4, 0, 1},
  };
  for (const Case& c : cases) {
    auto fn = InPlace(c.dict);
    ASSERT_TRUE(fn) << c.dict;
    EXPECT_EQ(Values(fn->domain), c.domain) << c.dict;
    EXPECT_EQ(Values(fn->range), c.range) << c.dict;
    EXPECT_EQ(fn->FunctionType, c.type) << c.dict;
    EXPECT_EQ(fn->BitsPerSample, c.bits) << c.dict;
    EXPECT_EQ(fn->order, c.order) << c.dict;
  }
}

TEST(FunctionReading, StreamDataThroughItsFilters) {
  const std::string samples("\x00\x55\xAA\xFF", 4);
  std::string hexOfDeflated;
  for (unsigned char ch : minipdf::Deflate(samples)) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", ch);
    hexOfDeflated += buf;
  }
  const std::string head = "/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8 ";
  TFunctionFile file({
      minipdf::Stream(head + "/Filter [/ASCIIHexDecode /FlateDecode]", hexOfDeflated + ">"),  // 4
      minipdf::Stream(head + "/Filter /DCTDecode", "\xFF\xD8\xFF"),                          // 5
      "<< /FunctionType 4 /Domain [0 1] /Range [0 1] /Length 0 >>\nstream\n\nendstream",   // 6
      minipdf::Stream(head + "/Filter 8 0 R", "00 55 AA FF>"),                               // 7
      "[ /AHx ]",                                                                           // 8
      "<< /FunctionType 4 /Length 10 0 R >>\nstream\n{ 2 mul }\nendstream",                 // 9
      "9",                                                                                  // 10
  });
  auto fn = file.Read(4);
  EXPECT_EQ(DataOf(*fn), samples);
  EXPECT_EQ(fn->rlen, 4);
  EXPECT_TRUE(fn->filters.empty());

  std::vector<std::string> reported;
  fn = file.Read(5, [&](const std::string& name) { reported.push_back(name); });
  EXPECT_EQ(reported, std::vector<std::string>{"/DCTDecode"});
  EXPECT_TRUE(fn->func.empty());
  EXPECT_EQ(fn->rlen, 0);
  EXPECT_EQ(fn->FunctionType, 0);

  fn = file.Read(6);
  EXPECT_TRUE(fn->lensetted);
  EXPECT_TRUE(fn->func.empty());

  fn = file.Read(7);  // the filter array in an object of its own
  EXPECT_EQ(DataOf(*fn), samples);

  fn = file.Read(9);  // the length in an object of its own
  EXPECT_EQ(DataOf(*fn), "{ 2 mul }");
  ASSERT_TRUE(fn->program);
  EXPECT_TRUE(fn->program->Valid());
}

TEST(FunctionReading, LengthBeyondTheFileReadsWhatIsThere) {
  const std::string text = "1 0 obj << /FunctionType 4 /Length 5000 >>\nstream\n{ 1 }";
  TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
  auto fn = ReadAFunction(f, true, 1, 0);
  ASSERT_TRUE(fn);
  EXPECT_EQ(DataOf(*fn), "{ 1 }");
}

TEST(FunctionReading, SubFunctionsByReferenceAndInPlace) {
  TFunctionFile file({
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
      "/Functions [5 0 R << /FunctionType 2 /N 1 /C0 [0] /C1 [1] >>] >>",  // 4
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [6 0 R] >>",  // 5: nested
      "<< /FunctionType 2 /Domain [0 1] /N 2 /C0 [0.25] /C1 [0.75] >>",  // 6
  });
  const std::string bytes(file.file.fi, file.file.fi + file.file.flen);
  auto fn = file.Read(4);
  ASSERT_EQ(fn->functions.Count(), 2u);
  EXPECT_EQ(fn->functions[0].obj, 5);
  EXPECT_EQ(fn->functions[0].gen, 0);
  EXPECT_EQ(fn->functions[1].gen, -1);
  EXPECT_EQ(bytes.compare(static_cast<size_t>(fn->functions[1].obj), 2, "<<"), 0);
  ASSERT_TRUE(fn->functions[0].func);
  ASSERT_TRUE(fn->functions[1].func);
  EXPECT_EQ(fn->functions[1].func->FunctionType, 2);
  // The nested stitching function has its own list, read before the outer one stored it.
  const TFunc& nested = *fn->functions[0].func;
  EXPECT_EQ(nested.FunctionType, 3);
  ASSERT_EQ(nested.functions.Count(), 1u);
  ASSERT_TRUE(nested.functions[0].func);
  EXPECT_EQ(Values(nested.functions[0].func->c0), std::vector<float>{0.25f});
}

TEST(FunctionReading, ValuesThatAreNoFunction) {
  // Neither a dictionary nor a reference: no record, the cursor kept.
  for (const char* text : {"/DeviceRGB", "[ 1 2 ]", "12 x R", ""}) {
    const std::string s = text;
    TPdfFile f;
    f.LoadFileBytes(std::vector<uint8_t>(s.begin(), s.end()));
    EXPECT_FALSE(ReadAFunction(f, false, 0, 0)) << text;
    EXPECT_EQ(f.FilePosition(), 0) << text;
  }
  // A reference to an object that is not there: a record with the defaults.
  TFunctionFile file({"<< /FunctionType 2 >>"});
  file.file.SeekFile(0);
  auto fn = file.Read(40);
  ASSERT_TRUE(fn);
  EXPECT_EQ(fn->FunctionType, 0);
  EXPECT_EQ(fn->order, 1);
  EXPECT_EQ(fn->domain.Count(), 0u);
}

// A stitching function that names itself, or an ancestor, once read for ever.
TEST(FunctionReading, CyclesAndDeepChainsEnd) {
  TFunctionFile file({
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [4 0 R] >>",  // 4: itself
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [6 0 R] >>",  // 5 -> 6 -> 5
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [5 0 R] >>",
      // 7: itself under another generation number, which finds the same object.
      "<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [7 5 R] >>",
  });
  auto self = file.Read(4);
  ASSERT_EQ(self->functions.Count(), 1u);
  EXPECT_FALSE(self->functions[0].func);
  int32_t numout = 0;
  float out[1] = {7};
  EXPECT_FALSE(GetFunctionValue(self.get(), std::vector<float>{0.5f}, numout, out));
  EXPECT_EQ(out[0], 7);

  EXPECT_FALSE(file.Read(7)->functions[0].func);

  auto pair = file.Read(5);
  ASSERT_TRUE(pair->functions[0].func);
  EXPECT_FALSE(pair->functions[0].func->functions[0].func);
}

TEST(FunctionReading, ChainsDeeperThanTheLimitStopThere) {
  // Object 4 + i names 5 + i, fifty levels; the last is an exponential function.
  std::vector<std::string> bodies;
  const int levels = 50;
  for (int i = 0; i < levels; ++i)
    bodies.push_back("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Functions [" + std::to_string(5 + i) + " 0 R] >>");
  bodies.push_back("<< /FunctionType 2 /Domain [0 1] /N 1 >>");
  TFunctionFile file(bodies, false);
  auto fn = file.Read(4);
  int depth = 0;
  for (const TFunc* p = fn.get(); p && p->functions.Count() > 0; p = p->functions[0].func.get()) ++depth;
  EXPECT_EQ(depth, limits::kMaxFunctionDepth + 1);  // the top and sixteen levels below it

  // A graph whose levels each name the next level twice would be read once per path.
  bodies.clear();
  for (int i = 0; i < 40; ++i) {
    const std::string next = std::to_string(5 + i) + " 0 R ";
    bodies.push_back("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [" + next + next + "] >>");
  }
  bodies.push_back("<< /FunctionType 2 /N 1 >>");
  TFunctionFile wide(bodies, false);
  const auto start = std::chrono::steady_clock::now();
  fn = wide.Read(4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_TRUE(fn);
}

TEST(FunctionReading, FreeFuncReleasesTheTree) {
  auto fn = InPlace(
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Functions [<< /FunctionType 2 >> << /FunctionType 2 >> "
      "<< /FunctionType 2 >>] >>");
  ASSERT_TRUE(fn);
  ASSERT_EQ(fn->functions.Count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(fn->functions[i].func);
  FreeFunc(fn);
  EXPECT_FALSE(fn);
  FreeFunc(fn);
  EXPECT_FALSE(fn);
}
