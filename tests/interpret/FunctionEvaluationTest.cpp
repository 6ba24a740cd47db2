// Evaluating functions of every type, written as PDF objects and read by the function reader.
// Failures (zero-width intervals, powers without a real value, tables shorter than their grid,
// overflow) report false and leave the outputs the caller had.
#include <gtest/gtest.h>

#include <cmath>

#include "interpret/FunctionTestSupport.h"

using namespace vellumor;
using functiontests::TFunctionFile;

namespace {

constexpr float kUntouched = 7;

struct Case {
  std::string body;
  std::vector<float> in;
  bool ok;
  int32_t numout;
  std::vector<float> out;  // the first outputs; kUntouched where the caller's value must stay
};

std::string Sampled(const std::string& dict, const std::string& hex) {
  return minipdf::Stream("/FunctionType 0 /Filter /ASCIIHexDecode " + dict, hex + ">");
}

std::string Calculator(const std::string& dict, const std::string& program) {
  return minipdf::Stream("/FunctionType 4 " + dict, program);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

void RunCases(const std::vector<Case>& cases) {
  std::vector<std::string> bodies;
  for (const Case& c : cases) bodies.push_back(c.body);
  TFunctionFile file(bodies);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.body.substr(0, 200));
    auto fn = file.Read(static_cast<int32_t>(4 + i));
    ASSERT_TRUE(fn);
    int32_t numout = -1;
    std::vector<float> out(8, kUntouched);
    EXPECT_EQ(GetFunctionValue(fn.get(), c.in, numout, out), c.ok);
    EXPECT_EQ(numout, c.numout);
    for (size_t j = 0; j < c.out.size(); ++j) EXPECT_NEAR(out[j], c.out[j], 1e-6) << "output " << j;
  }
}

const std::string kIdentity = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
const std::string kTenToTwenty = "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>";

}  // namespace

TEST(FunctionEvaluation, Exponential) {
  const std::string square = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>";
  RunCases({
      {square, {0.5f}, true, 1, {0.25f}},
      {square, {2}, true, 1, {1}},  // clipped to the domain
      {"<< /FunctionType 2 /C0 [1 0 0] /C1 [0 0 1] /N 1 >>", {0.25f}, true, 3, {0.75f, 0, 0.25f}},
      // Without /Range and /C0 there are no outputs.
      {"<< /FunctionType 2 /N 1 >>", {0.5f}, true, 0, {kUntouched}},
      // A domain of zero width only clips.
      {"<< /FunctionType 2 /Domain [0 0] /C0 [0] /C1 [1] /N 1 >>", {0.5f}, true, 1, {0}},
      {"<< /FunctionType 2 /C0 [0] /C1 [2] /N 1 /Range [0 1] >>", {0.75f}, true, 1, {1}},
      {"<< /FunctionType 2 /Domain [0 1] /N -2 /C0 [0] /C1 [1] >>", {0.5f}, true, 1, {4}},
      // No real value: a negative base with a fractional exponent, zero to a negative one.
      {"<< /FunctionType 2 /Domain [-1 1] /N 0.5 /C0 [0] /C1 [1] >>", {-1}, false, 1, {kUntouched}},
      {"<< /FunctionType 2 /Domain [0 1] /N -1 /C0 [0] /C1 [1] >>", {0}, false, 1, {kUntouched}},
      // Beyond a 32-bit float.
      {"<< /FunctionType 2 /Domain [0 10] /N 2 /C0 [0] /C1 [300000000000000000000000000000000000000.0] >>", {10}, false, 1, {kUntouched}},
  });
}

TEST(FunctionEvaluation, Stitching) {
  const std::string two = "/Functions [" + kIdentity + " " + kTenToTwenty + "]";
  const std::string encoded = "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] " + two + " >>";
  const std::string plain = "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] " + two + " >>";
  RunCases({
      {encoded, {0.25f}, true, 1, {0.5f}},  // function 0 at 0.5
      {encoded, {0.5f}, true, 1, {10}},     // at a bound, the function after it, at 0
      {encoded, {1}, true, 1, {20}},
      {encoded, {-3}, true, 1, {0}},  // clipped to the domain
      {plain, {0.25f}, true, 1, {0.25f}},  // without /Encode the input passes unchanged
      {plain, {0.75f}, true, 1, {17.5f}},
      // The stitching function's own /Range is not applied.
      {"<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Range [0 0.1] /Functions [" + kIdentity + "] >>",
       {0.5f}, true, 1, {0.5f}},
      // The last piece has zero width: its one point takes its encoding's start, as other
      // readers paint it (an axial shading whose bound equals the domain's end).
      {"<< /FunctionType 3 /Domain [0 1] /Bounds [1] /Encode [0 1 0 1] " + two + " >>", {0.5f}, true, 1, {0.5f}},
      {"<< /FunctionType 3 /Domain [0 1] /Bounds [1] /Encode [0 1 0 1] " + two + " >>", {1}, true, 1, {10}},
      {"<< /FunctionType 3 /Bounds [0.5] " + two + " >>", {0.5f}, false, 0, {kUntouched}},
      // No function for the piece the input falls in.
      {"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [" + kIdentity + "] >>", {0.75f}, false, 0,
       {kUntouched}},
  });
}

TEST(FunctionEvaluation, Sampled) {
  const std::string oneInput = "/Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8";
  const std::string allOnes32 = "/Domain [" + Repeat("0 1 ", 32) + "] /Range [0 1] /Size [" + Repeat("1 ", 31) +
                                "2] /BitsPerSample 8";
  std::vector<float> ones32(32, 1.0f), ones33(33, 1.0f);
  RunCases({
      // The default /Encode is [0 (Size - 1)]; values between samples are interpolated.
      {Sampled(oneInput, "00 55 AA FF"), {0.3f}, true, 1, {0.9f * 85 / 255}},  // 0.3 encodes to 0.9
      {Sampled(oneInput, "00 55 AA FF"), {1}, true, 1, {1}},
      // Two inputs: interpolated along both.
      {Sampled("/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", "00 40 80 FF"), {1, 1}, true, 1, {1}},
      {Sampled("/Domain [0 1 0 1] /Encode [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", "10 40 80 FF"),
       {0.4f, 0.6f}, true, 1, {(0.24f * 16 + 0.16f * 64 + 0.36f * 128 + 0.24f * 255) / 255}},
      // Four bits, two outputs: sample 1 is the third and fourth nibble.
      {Sampled("/Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 4", "12 34"), {1}, true, 2,
       {3.0f / 15, 4.0f / 15}},
      {Sampled("/Domain [0 1] /Range [0 2] /Decode [0 2] /Size [1] /BitsPerSample 16", "FFFF"), {0.5f}, true, 1, {2}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [1] /BitsPerSample 32", "FFFFFFFF"), {0}, true, 1, {1}},
      // 1 0 1 0 0 1 0 1: 0.3 encodes to 2.1, 0.15 to 1.05.
      {Sampled("/Domain [0 1] /Range [0 1] /Size [8] /BitsPerSample 1", "A5"), {0.3f}, true, 1, {0.9f}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [8] /BitsPerSample 1", "A5"), {0.15f}, true, 1, {0.05f}},
      // Up to 32 inputs; the last one varies slowest.
      {Sampled(allOnes32, "00 FF"), ones32, true, 1, {1}},
      {Sampled(allOnes32, "00 FF"), ones33, false, -1, {kUntouched}},
      // A domain of zero width cannot be encoded.
      {Sampled("/Domain [0 0] /Range [0 1] /Size [4] /BitsPerSample 8", "00 55 AA FF"), {0}, false, 1, {kUntouched}},
      // The table is shorter than the grid.
      {Sampled(oneInput, "00 55"), {1}, false, 1, {kUntouched}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [4]", "00 55 AA FF"), {1}, false, 1, {kUntouched}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 33", "00 55 AA FF"), {1}, false, 1, {kUntouched}},
      {Sampled("/Domain [0 1] /Range [0 1] /BitsPerSample 8", "00 55 AA FF"), {1}, false, 1, {kUntouched}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [0.5] /BitsPerSample 8", "00"), {1}, false, 1, {kUntouched}},
      // Grids whose sample numbers overflow 64 bits.
      {Sampled("/Domain [0 1 0 1 0 1] /Range [0 1] /Size [1000000000 1000000000 1000000000] /BitsPerSample 8", "00"), {1, 1, 1}, false,
       1, {kUntouched}},
      {Sampled("/Domain [0 1] /Range [0 1] /Size [1000000000000000000000000000000.0] /BitsPerSample 8", "00"), {1}, false, 1, {kUntouched}},
  });
}

TEST(FunctionEvaluation, Calculator) {
  const std::string unit = "/Domain [0 1] /Range [0 1]";
  RunCases({
      {Calculator(unit, "{ 2 mul }"), {0.3f}, true, 1, {0.6f}},
      {Calculator(unit, "{ 2 mul }"), {0.9f}, true, 1, {1}},  // clipped to /Range
      {Calculator(unit, "{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }"), {0.7f}, true, 1, {1}},
      {Calculator(unit, "{ dup 0.5 gt { pop 1 } { pop 0 } ifelse }"), {0.2f}, true, 1, {0}},
      // Outputs are read from the bottom: the input is still entry 0.
      {Calculator(unit, "{ 0.5 }"), {0.3f}, true, 1, {0.3f}},
      // Only the first input is clipped to the domain.
      {Calculator("/Domain [0 1 0 1] /Range [-9 9 -9 9]", "{ }"), {2, 3}, true, 2, {1, 3}},
      // Entries the program never wrote read 0.
      {Calculator("/Domain [0 1] /Range [0 1 0 1 0 1]", "{ pop }"), {0.3f}, true, 3, {0.3f, 0, 0}},
      {Calculator(unit, "{ pop (x) }"), {0.3f}, true, 1, {0}},  // a text that is no number reads 0
      {Calculator(unit, "{ 1 0 div }"), {0.3f}, false, 1, {kUntouched}},
  });
}

TEST(FunctionEvaluation, OtherTypesAndBadCalls) {
  TFunctionFile file({"<< /FunctionType 5 /Range [0 1] >>", kIdentity});
  auto other = file.Read(4);
  int32_t numout = 0;
  float o1 = 3, o2 = 3, o3 = 3, o4 = 3;
  EXPECT_TRUE(GetFunctionValue(other.get(), 1, 0.5f, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_EQ(numout, 1);
  EXPECT_EQ(std::vector<float>({o1, o2, o3, o4}), std::vector<float>(4, 0.0f));

  auto identity = file.Read(5);
  o1 = 3;
  EXPECT_TRUE(GetFunctionValue(identity.get(), 1, 0.25f, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_EQ(o1, 0.25f);
  // No function, no inputs, too many, or inputs that are no numbers.
  EXPECT_FALSE(GetFunctionValue(nullptr, 1, 0.25f, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_FALSE(GetFunctionValue(identity.get(), 0, 0.25f, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_FALSE(GetFunctionValue(identity.get(), 5, 0.25f, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_FALSE(GetFunctionValue(identity.get(), 1, NAN, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_FALSE(GetFunctionValue(identity.get(), 1, INFINITY, 0, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_EQ(o1, 0.25f);
  // An unused input that holds no number does not matter.
  EXPECT_TRUE(GetFunctionValue(identity.get(), 1, 0.5f, NAN, 0, 0, numout, o1, o2, o3, o4));
  EXPECT_EQ(o1, 0.5f);
}
