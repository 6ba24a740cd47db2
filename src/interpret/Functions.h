// PDF functions (ISO 32000-1, 7.10): sampled (type 0), exponential (2), stitching (3) and
// PostScript calculator (4) functions, read from the in-memory file into TFunc records and
// evaluated for tint transforms, shadings and image colour spaces.
//
// Reading and evaluation stand alone (no window): the reader works on a TPdfFile, the evaluator
// on the record. Neither lets an error escape: a malformed function reads as far as it goes, and
// an evaluation that meets an arithmetic fault fails, so the caller keeps its colour.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/DynaArray.h"
#include "interpret/Calculator.h"

namespace vellumor {

class TPdfFile;
struct TFunc;
using PFunc = TFunc*;

// One entry of a stitching function's /Functions.
struct TFuncInfo {
  int32_t obj = 0;  // object number, or the position of a dictionary written in place
  int32_t gen = 0;  // generation; -1 marks a dictionary written in place
  std::unique_ptr<TFunc> func;  // the sub-function once read; none when it could not be
};

struct TFunc {
  int32_t rlen = 0;           // bytes of func
  int32_t len = 0;            // /Length as stored
  int32_t order = 1;          // /Order; evaluation does not use it
  int32_t FunctionType = 0;
  int32_t BitsPerSample = 0;
  TFuncInfo* afuncinfo = nullptr;
  TDynaArray<TFuncInfo> functions{&afuncinfo};  // /Functions, in array order
  // The number arrays, one 32-bit float per element. No reader relies on their current element.
  TDynaArray<float> bounds, c0, c1, range, domain, size, encode, decode;
  float n = 0;                       // /N
  std::vector<std::string> filters;  // the stream's filter names; emptied once applied
  bool lensetted = false;
  bool filtersetted = false;
  std::vector<uint8_t> func;  // decoded stream: the sample table or the program text
  // A calculator program split into its tokens once, for evaluations per pixel.
  std::unique_ptr<TCalcProgram> program;
};

// Called with the name of a stream filter that function data cannot use.
using TUnsupportedFilter = std::function<void(const std::string& filter)>;

// Reads one function. With formobj it reads object readobj (generation readgen); otherwise the
// dictionary ("<<") or reference ("n g R") at the cursor. A missing object gives a record with
// the defaults. None when the value at the cursor is neither a dictionary nor a reference.
// Sub-functions are read with a visited set and limits::kMaxFunctionDepth; one that names an
// ancestor, or lies deeper, stays unread. The cursor is the same after the call as before it.
std::unique_ptr<TFunc> ReadAFunction(TPdfFile& f, bool formobj, int32_t readobj, int32_t readgen,
                                     const TUnsupportedFilter& unsupported = {});

// Releases a function with its sub-functions and data and sets the pointer to none.
inline void FreeFunc(std::unique_ptr<TFunc>& f) { f.reset(); }

// Splits a type 4 function's program into tokens (the reader does it); no program otherwise.
void PrepareCalculator(TFunc& f);

// Evaluates func for inputs.size() inputs (1 to limits::kMaxFunctionInputs). numout receives the
// number of outputs; outputs receives as many as it holds (further ones are computed and
// dropped), and an output not computed keeps its value. False, with the outputs written so far,
// when the evaluation fails: a missing function or sub-function, inputs that are no finite
// numbers, an interpolation over an interval of zero width, a power or calculator operation out
// of its domain, sample data shorter than the table, or a result beyond a 32-bit float.
bool GetFunctionValue(const TFunc* func, std::span<const float> inputs, int32_t& numout, std::span<float> outputs);

// The form with up to four inputs and four outputs; inputs beyond anzinp are ignored.
bool GetFunctionValue(const TFunc* func, int32_t anzinp, float inp, float inp2, float inp3, float inp4,
                      int32_t& numout, float& out1, float& out2, float& out3, float& out4);

}  // namespace vellumor
