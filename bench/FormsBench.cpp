// Opening a file whose pages draw many form XObjects, side by side with `qpdf --check` on it: two
// pages naming 270 forms each, every form with about 40 KB of content full of resource names
// (fonts, colour spaces, graphics states, nested forms), all forms sharing one resource
// dictionary. Opening merges each form's resources under new names and renames them in its
// content, which is where such files used to take seconds. In the first file the forms are 270
// copies of one stream (copies are built and renamed once); in the second each form's content
// differs, so every form is inflated and renamed.
//
// Run: build/bench/vellumor_bench forms   (pdfprobe must be built: build/tests/pdfprobe)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

constexpr int kForms = 270;

fs::path FormsFile(bool distinct) {
  const fs::path dir = fs::temp_directory_path() / "vellumor-formsbench";
  const fs::path file = dir / (distinct ? "forms270-distinct.pdf" : "forms270.pdf");
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  // Objects: 5 page content, 6 shared resources, 7 font, 8 graphics state, 9 a small inner form,
  // 10 .. the forms.
  std::string xobjects, content;
  for (int i = 0; i < kForms; ++i) {
    xobjects += "/Fm" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
    content += "q 1 0 0 1 " + std::to_string(i % 20) + " " + std::to_string(i / 20) + " cm /Fm" + std::to_string(i) + " Do Q\n";
  }
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                           "/Resources << /XObject << " + xobjects + ">> >> >>";
  d.Add(page);
  d.Add(page);
  d.Add(minipdf::Stream("", content));
  std::string fonts, spaces;
  for (int k = 0; k < 20; ++k) {
    fonts += "/F" + std::to_string(k) + " 7 0 R ";
    spaces += "/CS" + std::to_string(k) + " [/Separation /Spot" + std::to_string(k) +
              " /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] ";
  }
  d.Add("<< /Font << " + fonts + ">> /ColorSpace << " + spaces + ">> /ExtGState << /G0 8 0 R /G1 8 0 R >> "
        "/XObject << /Inner 9 0 R >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /ExtGState /CA 0.5 >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 1 1 l S"));
  std::string body;
  while (body.size() < 40000) {
    const std::string k = std::to_string(body.size() % 20);
    body += "/G" + std::to_string(body.size() % 2) + " gs /CS" + k + " cs 0.5 scn BT /F" + k +
            " 9 Tf 1 0 0 1 10 20 Tm (text with /F1 inside) Tj ET 0 0 m 5 5 l S /Inner Do\n";
  }
  for (int i = 0; i < kForms; ++i)
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 6 0 R /Filter /FlateDecode",
                          minipdf::Deflate(distinct ? "% form " + std::to_string(i) + "\n" + body : body)));
  const std::string bytes = d.Build();
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return file;
}

// Best of five for each, reported under `label`; the probe's start without a file shows how much
// of its run is the process itself (loading its libraries) rather than the opening.
uint64_t Measure(const std::string& label, bool distinct) {
  const fs::path file = FormsFile(distinct);
  if (file.empty()) return 0;
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return 0;
  double ours = 1e9, theirs = 1e9, openms = 1e9, start = 1e9;
  bool ok = true;
  for (int run = 0; run < 5; ++run) {
    const bench::ChildRun opened = bench::RunMeasured({probe.string(), file.string()});
    const bench::ChildRun checked = bench::RunMeasured({"qpdf", "--check", file.string()});
    const bench::ChildRun empty = bench::RunMeasured({probe.string(), (file.parent_path() / "none.pdf").string()});
    ok = ok && opened.status == 0 && opened.out.find("\"ok\":true") != std::string::npos;
    ours = std::min(ours, opened.seconds);
    // The probe's own figure for the opening alone, without its start and the interpretation.
    if (const size_t at = opened.out.find(",\"ms\":"); at != std::string::npos)
      openms = std::min(openms, std::atof(opened.out.c_str() + at + 6));
    theirs = std::min(theirs, checked.seconds);
    start = std::min(start, empty.seconds);
  }
  bench::Report(label + ": vellumor, opening and both pages interpreted (ms)", ours * 1000, "ms",
                ok ? "" : "NOT OPENED");
  bench::Report(label + ": vellumor, the opening alone (ms)", openms, "ms");
  bench::Report(label + ": vellumor probe started without a file (ms)", start * 1000, "ms");
  bench::Report(label + ": qpdf --check (ms)", theirs * 1000, "ms");
  bench::Report(label + ": time ratio", ours / theirs, "x", "goal <= 1");
  bench::Report(label + ": time ratio of the opening alone", openms / 1000 / theirs, "x");
  return static_cast<uint64_t>(fs::file_size(file));
}

static bench::Register forms("open_270_forms_vs_qpdf_check", [] {
  return Measure("open 270 forms", false) + Measure("open 270 distinct forms", true);
});

}  // namespace
