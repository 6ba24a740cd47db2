// Calculator programs from arbitrary bytes, split into tokens and run with a few inputs: nothing
// may fault or run away, and the stack stays inside its bounds.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/Limits.h"
#include "interpret/Calculator.h"

using namespace vellumor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TCalcProgram program(text);
  const float inputs[][4] = {{0, 0, 0, 0}, {0.5f, 0.25f, 1, 0}, {-3, 1e20f, 7, 0.1f}};
  for (const auto& in : inputs) {
    TCalculator calc;
    calc.Start(in, 4, 8);
    calc.Run(program);
    if (calc.Depth() < 0 || calc.Depth() > limits::kMaxCalculatorStack) __builtin_trap();
    for (int32_t i = 0; i < calc.Depth(); ++i)
      if (std::isnan(calc.Entry(i).number)) __builtin_trap();
  }
  return 0;
}
