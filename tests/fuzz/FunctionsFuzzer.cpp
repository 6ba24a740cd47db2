// Function records from arbitrary bytes: read at the cursor and as objects 1 to 4, then evaluated
// with one, two, four and thirty-two inputs. Reading keeps the cursor; no evaluation may fault,
// and an evaluation that succeeds gives finite outputs.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/PdfFile.h"
#include "interpret/Functions.h"

using namespace vellumor;

namespace {

void Evaluate(const TFunc* fn) {
  static const float kInputs[] = {0.0f, 0.5f, 1.0f, -1.0f, 1e30f, 0.25f, 7.0f};
  std::vector<float> inputs;
  for (size_t n : {1, 2, 4, 32}) {
    inputs.clear();
    for (size_t i = 0; i < n; ++i) inputs.push_back(kInputs[(i * 3 + n) % std::size(kInputs)]);
    float out[8] = {};
    int32_t numout = 0;
    if (GetFunctionValue(fn, inputs, numout, out))
      for (float v : out)
        if (!std::isfinite(v)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(data, data + size));
  auto fn = ReadAFunction(f, false, 0, 0);
  if (f.FilePosition() != 0) __builtin_trap();
  Evaluate(fn.get());
  for (int32_t obj = 1; obj <= 4; ++obj) {
    fn = ReadAFunction(f, true, obj, 0);
    if (!fn || f.FilePosition() != 0) __builtin_trap();
    Evaluate(fn.get());
  }
  return 0;
}
