// Evaluating PDF functions: sampled, exponential and stitching functions here, the calculator
// through TCalculator. Intermediate values are computed in double precision and stored as 32-bit
// floats after clipping, encoding, decoding and the exponential formula.
//
// Where the file gives numbers that make no sense for the function (an interval of zero width, a
// power without a real value, a table shorter than its grid), the evaluation fails and the caller
// keeps its colour; no error leaves this file.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "core/Limits.h"
#include "interpret/Functions.h"

namespace vellumor {

namespace {

// A value as a 32-bit float; false when it lies beyond one or is no number.
bool ToFloat(double v, float& out) {
  if (!(std::fabs(v) <= FLT_MAX)) return false;
  out = static_cast<float>(v);
  return true;
}

// (x - x0) * (y1 - y0) / (x1 - x0) + y0; false over an interval of zero width.
bool Interpolate(double x, double x0, double x1, double y0, double y1, float& out) {
  if (x1 == x0) return false;
  return ToFloat((x - x0) * (y1 - y0) / (x1 - x0) + y0, out);
}

// Below the lower end the lower end, then above the upper end the upper end.
double Clip(double x, double lo, double hi) {
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

// A whole number truncated toward zero into 64 bits; false when it does not fit.
bool ToInt64(double x, int64_t& out) {
  if (!(x >= -9.2233720368547758e18 && x < 9.2233720368547758e18)) return false;
  out = static_cast<int64_t>(x);
  return true;
}

// x to the power n, as an exponential function raises it; false without a real value.
bool Power(double x, double n, double& out) {
  if (n == 0) {
    out = 1;
  } else if (x == 0) {
    if (n < 0) return false;  // a division by zero
    out = 0;
  } else if (n == std::trunc(n)) {
    out = std::pow(x, n);
  } else {
    if (x < 0) return false;
    out = std::exp(n * std::log(x));
  }
  return true;
}

class TEvaluation {
 public:
  TEvaluation(std::span<float> outputs) : outputs_(outputs) {}

  // values: the input values given (the first anzinp are the inputs).
  bool Evaluate(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t& numout, int32_t depth);

 private:
  bool Stitching(const TFunc& f, float x, int32_t& numout, int32_t depth);
  bool Sampled(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t numout);
  bool Exponential(const TFunc& f, float x, int32_t& numout);
  bool Calculator(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t numout);
  // Clips output j to its /Range pair and stores it; a value that is no finite float fails.
  bool Output(const TFunc& f, int32_t j, double v);

  std::span<float> outputs_;
};

bool TEvaluation::Output(const TFunc& f, int32_t j, double v) {
  const uint32_t r = 2 * static_cast<uint32_t>(j);
  if (f.range.Count() >= r + 2) v = Clip(v, f.range[r], f.range[r + 1]);
  float stored = 0;
  if (!ToFloat(v, stored)) return false;
  if (static_cast<size_t>(j) < outputs_.size()) outputs_[static_cast<size_t>(j)] = stored;
  return true;
}

bool TEvaluation::Evaluate(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t& numout,
                           int32_t depth) {
  if (depth > limits::kMaxFunctionDepth + 1) return false;
  numout = static_cast<int32_t>(f.range.Count() / 2);
  switch (f.FunctionType) {
    case 0:
      return Sampled(f, values, anzinp, numout);
    case 2:
      return Exponential(f, values[0], numout);
    case 3:
      return Stitching(f, values[0], numout, depth);
    case 4:
      return Calculator(f, values, anzinp, numout);
    default:
      for (size_t j = 0; j < std::min<size_t>(4, outputs_.size()); ++j) outputs_[j] = 0;
      return true;
  }
}

bool TEvaluation::Stitching(const TFunc& f, float input, int32_t& numout, int32_t depth) {
  if (f.domain.Count() < 2) return false;
  const double d0 = f.domain[0], d1 = f.domain[1];
  const double x = Clip(input, d0, d1);
  double lower = d0;
  double upper = f.bounds.Count() > 0 ? f.bounds[0] : d1;
  uint32_t k = 0;
  // At a bound itself the function after it is chosen.
  for (uint32_t i = 0; i < f.bounds.Count(); ++i) {
    if (x >= f.bounds[i]) {
      ++k;
      lower = f.bounds[i];
      upper = i + 1 < f.bounds.Count() ? f.bounds[i + 1] : d1;
    }
  }
  float xs = static_cast<float>(x);
  // A subdomain of no width (a bound equal to the domain's end, or two equal bounds) has one
  // point: it maps to its encoding's start, as other readers take it.
  if (f.encode.Count() >= 2 * k + 2 && upper == lower)
    xs = static_cast<float>(f.encode[2 * k]);
  else if (f.encode.Count() >= 2 * k + 2 && !Interpolate(x, lower, upper, f.encode[2 * k], f.encode[2 * k + 1], xs))
    return false;
  if (k >= f.functions.Count() || !f.functions[k].func) return false;
  const float sub[1] = {xs};
  return Evaluate(*f.functions[k].func, sub, 1, numout, depth + 1);
}

bool TEvaluation::Sampled(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t numout) {
  const int32_t bps = f.BitsPerSample;
  if (bps < 1 || bps > 32) return false;
  const int32_t dims = std::min<int32_t>(anzinp, static_cast<int32_t>(f.size.Count()));
  if (dims < 1) return false;  // no grid to take samples from

  // Encoding: each input into its sample coordinate.
  std::array<float, limits::kMaxFunctionInputs> e{};
  for (int32_t k = 0; k < anzinp; ++k) e[static_cast<size_t>(k)] = values[static_cast<size_t>(k)];
  if (f.domain.Count() >= 2) {
    double lo = f.domain[0], hi = f.domain[1];
    for (int32_t k = 0; k < anzinp; ++k) {
      const uint32_t p = 2 * static_cast<uint32_t>(k);
      double x = values[static_cast<size_t>(k)];
      if (f.domain.Count() >= p + 2) {
        lo = f.domain[p];
        hi = f.domain[p + 1];
        x = Clip(x, lo, hi);
      }
      float& ek = e[static_cast<size_t>(k)];
      if (f.encode.Count() >= p + 2) {
        if (!Interpolate(x, lo, hi, f.encode[p], f.encode[p + 1], ek)) return false;
      } else if (f.size.Count() >= static_cast<uint32_t>(k) + 1) {
        // The default /Encode [0 (Size - 1)] (ISO 32000-1, 7.10.2).
        if (!Interpolate(x, lo, hi, 0, f.size[static_cast<uint32_t>(k)] - 1, ek)) return false;
      } else {
        ek = static_cast<float>(x);
      }
    }
  }

  // The samples around the point: per input the sample at or below its coordinate and the next
  // one, weighed by the coordinate's fraction (multilinear interpolation, ISO 32000-1, 7.10.2);
  // the first input varies fastest in the table.
  std::array<int64_t, limits::kMaxFunctionInputs> lowstep{}, highstep{};
  std::array<double, limits::kMaxFunctionInputs> frac{};
  int64_t stride = 1;
  for (int32_t k = 0; k < dims; ++k) {
    const size_t u = static_cast<size_t>(k);
    const double sz = f.size[static_cast<uint32_t>(k)];
    int64_t steps = 0, i = 0;
    if (!ToInt64(sz, steps) || steps < 1) return false;
    const double c = Clip(e[u], 0, static_cast<double>(steps - 1));
    if (!ToInt64(std::floor(c), i) || i < 0 || i >= steps) return false;
    frac[u] = c - static_cast<double>(i);
    const int64_t next = std::min(i + 1, steps - 1);
    if (__builtin_mul_overflow(i, stride, &lowstep[u]) || __builtin_mul_overflow(next, stride, &highstep[u])) return false;
    if (k + 1 < dims && __builtin_mul_overflow(stride, steps, &stride)) return false;
  }

  const double maxv = std::ldexp(1.0, bps) - 1;
  const uint64_t totalbits = uint64_t{f.func.size()} * 8;
  // Output j of sample s: bps bits, the most significant bit of the first byte first.
  auto sample = [&](int64_t s, int32_t j, uint64_t& v) {
    int64_t bitpos = 0;
    if (__builtin_mul_overflow(s, int64_t{numout}, &bitpos) || __builtin_add_overflow(bitpos, int64_t{j}, &bitpos) ||
        __builtin_mul_overflow(bitpos, int64_t{bps}, &bitpos))
      return false;
    if (static_cast<uint64_t>(bitpos) + static_cast<uint64_t>(bps) > totalbits) return false;  // data too short
    v = 0;
    uint64_t at = static_cast<uint64_t>(bitpos);
    int32_t left = bps;
    while (left > 0) {
      const uint8_t byte = f.func[static_cast<size_t>(at >> 3)];
      const int32_t offset = static_cast<int32_t>(at & 7);
      const int32_t take = std::min(left, 8 - offset);
      v = (v << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
      at += static_cast<uint64_t>(take);
      left -= take;
    }
    return true;
  };
  // Past eight inputs (256 corners) the sample at or below the point serves alone.
  const uint32_t corners = dims <= 8 ? 1u << dims : 1u;
  for (int32_t j = 0; j < numout; ++j) {
    double value = 0;
    for (uint32_t corner = 0; corner < corners; ++corner) {
      double weight = 1;
      int64_t s = 0;
      bool overflow = false;
      for (int32_t k = 0; k < dims; ++k) {
        const size_t u = static_cast<size_t>(k);
        const bool high = k < 8 && ((corner >> k) & 1);
        weight *= high ? frac[u] : corners > 1 ? 1 - frac[u] : 1;
        overflow = overflow || __builtin_add_overflow(s, high ? highstep[u] : lowstep[u], &s);
      }
      if (overflow) return false;
      if (weight == 0) continue;
      uint64_t v = 0;
      if (!sample(s, j, v)) return false;
      value += weight * static_cast<double>(v);
    }
    const uint32_t p = 2 * static_cast<uint32_t>(j);
    float decoded = static_cast<float>(value);
    if (f.decode.Count() >= p + 2) {
      if (!Interpolate(value, 0, maxv, f.decode[p], f.decode[p + 1], decoded)) return false;
    } else if (f.range.Count() >= p + 2) {
      if (!Interpolate(value, 0, maxv, f.range[p], f.range[p + 1], decoded)) return false;
    }
    if (!Output(f, j, decoded)) return false;
  }
  return true;
}

bool TEvaluation::Exponential(const TFunc& f, float input, int32_t& numout) {
  if (numout == 0) numout = static_cast<int32_t>(f.c0.Count());
  double x = input;
  if (f.domain.Count() >= 2) x = Clip(x, f.domain[0], f.domain[1]);
  double xn = 0;
  if (!Power(x, f.n, xn)) return false;
  for (int32_t j = 0; j < numout; ++j) {
    const uint32_t u = static_cast<uint32_t>(j);
    const double a = u < f.c0.Count() ? f.c0[u] : 0.0;
    const double b = u < f.c1.Count() ? f.c1[u] : 1.0;
    float y = 0;
    if (!ToFloat(a + xn * (b - a), y) || !Output(f, j, y)) return false;
  }
  return true;
}

bool TEvaluation::Calculator(const TFunc& f, std::span<const float> values, int32_t anzinp, int32_t numout) {
  std::array<float, limits::kMaxFunctionInputs> entries{};
  const size_t given = std::min(values.size(), entries.size());
  std::copy_n(values.begin(), given, entries.begin());
  // Only the first input is clipped to the domain.
  if (f.domain.Count() >= 2) entries[0] = static_cast<float>(Clip(entries[0], f.domain[0], f.domain[1]));
  const int32_t slots = std::min<int32_t>(numout, limits::kMaxCalculatorStack);
  TCalculator calc;
  calc.Start(std::span<const float>(entries.data(), given), anzinp, slots);
  if (f.program && !calc.Run(*f.program)) return false;
  if (!f.program && !f.func.empty()) {
    // A record made by hand without its program split yet.
    const std::string_view text(reinterpret_cast<const char*>(f.func.data()), f.func.size());
    if (!calc.RunCalculator(text)) return false;
  }
  for (int32_t j = 0; j < numout; ++j) {
    const float v = j < limits::kMaxCalculatorStack ? calc.Entry(j).number : 0.0f;
    if (!Output(f, j, v)) return false;
  }
  return true;
}

}  // namespace

bool GetFunctionValue(const TFunc* func, std::span<const float> inputs, int32_t& numout, std::span<float> outputs) {
  if (!func) return false;
  const size_t anzinp = inputs.size();
  if (anzinp < 1 || anzinp > static_cast<size_t>(limits::kMaxFunctionInputs)) return false;
  for (float v : inputs)
    if (!std::isfinite(v)) return false;
  TEvaluation evaluation(outputs);
  return evaluation.Evaluate(*func, inputs, static_cast<int32_t>(anzinp), numout, 0);
}

bool GetFunctionValue(const TFunc* func, int32_t anzinp, float inp, float inp2, float inp3, float inp4,
                      int32_t& numout, float& out1, float& out2, float& out3, float& out4) {
  if (!func || anzinp < 1 || anzinp > 4) return false;
  std::array<float, 4> values = {inp, inp2, inp3, inp4};
  for (int32_t i = 0; i < 4; ++i) {
    float& v = values[static_cast<size_t>(i)];
    if (std::isfinite(v)) continue;
    if (i < anzinp) return false;
    v = 0;  // an unused input that holds no number
  }
  std::array<float, 4> outputs = {out1, out2, out3, out4};
  TEvaluation evaluation(outputs);
  const bool ok = evaluation.Evaluate(*func, values, anzinp, numout, 0);
  out1 = outputs[0];
  out2 = outputs[1];
  out3 = outputs[2];
  out4 = outputs[3];
  return ok;
}

}  // namespace vellumor
