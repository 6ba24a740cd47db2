// The calculator of type 4 functions against Ghostscript running the same procedure a million
// times in a "repeat" loop; Ghostscript's start-up (the same loop run zero times) is subtracted.
// Our side is a whole evaluation per call: the function's stack filled with the input, the
// program run, the outputs read and clipped to /Range.
#include <chrono>
#include <string>
#include <vector>

#include "Bench.h"
#include "core/PdfFile.h"
#include "interpret/Functions.h"

namespace {

constexpr int kRuns = 1000000;

struct TProgram {
  const char* name;
  const char* body;
  int outputs;
};

const TProgram kPrograms[] = {
    {"double", "2 mul", 1},
    {"tint to CMYK", "dup 0.1 mul exch dup 0.9 mul exch dup 0.3 mul exch 0 mul", 4},
    {"piecewise ramp",
     "dup 0.33 lt { 3 mul 0 0 } { dup 0.66 lt { 0.33 sub 3 mul 1 exch 0 } { 0.66 sub 3 mul 1 1 3 -1 roll } ifelse } "
     "ifelse",
     3},
    {"curve and angle", "dup 2.2 exp exch dup 360 mul sin exch 0.5 exch atan 360 div", 3},
};

double GhostscriptSeconds(const std::string& body, int runs) {
  const std::string ps = std::to_string(runs) + " { 0.37 " + body + " clear } repeat";
  return bench::RunChild({"gs", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-q", "-c", ps}).seconds;
}

std::unique_ptr<vellumor::TFunc> MakeFunction(const TProgram& p) {
  std::string range;
  for (int i = 0; i < p.outputs; ++i) range += "-1000 1000 ";
  const std::string program = std::string("{ ") + p.body + " }";
  const std::string text = "1 0 obj << /FunctionType 4 /Domain [0 1] /Range [" + range +
                           "] /Length " + std::to_string(program.size()) + " >>\nstream\n" + program +
                           "\nendstream\nendobj\n";
  vellumor::TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
  return vellumor::ReadAFunction(f, true, 1, 0);
}

bench::Register calculator("calculator_vs_ghostscript", [] {
  for (const TProgram& p : kPrograms) {
    const auto fn = MakeFunction(p);
    double best = 1e30;
    float sink = 0;
    for (int round = 0; round < 5; ++round) {
      const auto a = std::chrono::steady_clock::now();
      for (int i = 0; i < kRuns; ++i) {
        float out[4] = {0, 0, 0, 0};
        int32_t numout = 0;
        const float in[1] = {0.37f + static_cast<float>(i & 1) * 1e-7f};
        vellumor::GetFunctionValue(fn.get(), in, numout, out);
        sink += out[0];
      }
      best = std::min(best, bench::Seconds(a, std::chrono::steady_clock::now()));
    }
    // The machine may be busy: the best of five runs on each side.
    double startup = 1e30, loop = 1e30;
    for (int round = 0; round < 5; ++round) {
      startup = std::min(startup, GhostscriptSeconds(p.body, 0));
      loop = std::min(loop, GhostscriptSeconds(p.body, kRuns));
    }
    const double gs = loop - startup;
    const std::string name = std::string("calculator ") + p.name;
    bench::Report(name + ": vellumor (ns per evaluation)", best * 1e9 / kRuns, "ns", sink == 12345 ? "!" : "");
    bench::Report(name + ": gs (ns per loop round)", gs * 1e9 / kRuns, "ns", "start-up subtracted");
    bench::Report(name + ": time ratio", best / gs, "x", "goal <= 1");
  }
  return uint64_t{0};
});

}  // namespace
