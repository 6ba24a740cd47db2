// Saving a 100 MB embedded file, side by side with `pdfdetach -save` on the same file: a
// one-page document to which qpdf attaches 100 MB of incompressible bytes. pdfprobe opens it
// the way the application does and saves the file through the embedded-file list's
// "Save file..."; both run as child processes, so time and peak memory are measured alike.
// The goal is 1.5 times pdfdetach's time at most, and no more than one extra copy of the data
// in memory beyond what opening holds.
//
// Adding a 100 MB file through the list's "Add file..." and saving the document, side by side
// with `qpdf in.pdf out.pdf --add-attachment FILE --`: 1.5 times qpdf's time at most, and a heap
// (heaptrack) beyond the opened document's of the data and one compressed copy.
//
// Run: build/bench/vellumor_bench embedded   (pdfprobe must be built: build/tests/pdfprobe)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kDataBytes = size_t{100} << 20;

fs::path AttachmentFile() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-embeddedbench";
  const fs::path file = dir / "attached100mb.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  {
    std::ofstream plain(dir / "plain.pdf", std::ios::binary);
    plain << minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  }
  {
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(kDataBytes / 8);
    for (uint64_t& v : block) v = random();
    std::ofstream data(dir / "data.bin", std::ios::binary);
    data.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kDataBytes));
  }
  if (bench::RunChild({"qpdf", (dir / "plain.pdf").string(), file.string(), "--add-attachment",
                       (dir / "data.bin").string(), "--"}).status != 0) {
    std::fprintf(stderr, "could not make %s\n", file.c_str());
    return {};
  }
  return file;
}

static bench::Register add100("embedded_add_and_save_100mb_vs_qpdf", [] {
  const fs::path file = AttachmentFile();
  const fs::path probe = bench::WindowProbePath();
  if (file.empty() || probe.empty()) return uint64_t{0};
  const fs::path dir = file.parent_path();
  const fs::path plain = dir / "plain.pdf", data = dir / "data.bin", out = dir / "added";
  fs::remove_all(out);
  fs::create_directories(out);
  const std::vector<std::string> ours = {probe.string(), "--attach", data.string(), "--save", out.string(),
                                         plain.string()};
  const std::vector<std::string> openonly = {probe.string(), "--attach", (dir / "none").string(), plain.string()};
  const std::vector<std::string> qpdf = {"qpdf", plain.string(), (out / "qpdf.pdf").string(), "--add-attachment",
                                         data.string(), "--"};
  bench::ChildRun saved = bench::RunMeasured(ours);
  bench::ChildRun theirs = bench::RunMeasured(qpdf);
  // The attachment as pdfdetach reads it back is the file added.
  const bench::ChildRun back =
      bench::RunChild({"pdfdetach", "-save", "1", "-o", (out / "back.bin").string(), (out / "plain.pdf").string()});
  std::error_code ec;
  const bool same = back.status == 0 && fs::file_size(out / "back.bin", ec) == kDataBytes &&
                    bench::RunChild({"cmp", "-s", (out / "back.bin").string(), data.string()}).status == 0;
  bench::Report("embedded 100 MB add + save: vellumor (s)", saved.seconds, "s", same ? "" : "NOT SAVED WHOLE");
  bench::Report("embedded 100 MB add + save: qpdf --add-attachment (s)", theirs.seconds, "s");
  bench::Report("embedded 100 MB add + save: time ratio", saved.seconds / theirs.seconds, "x", "goal <= 1.5");
  const double heapours = bench::HeapPeakMB(ours, dir, "add-ours");
  const double heapopen = bench::HeapPeakMB(openonly, dir, "add-open");
  const double heapqpdf = bench::HeapPeakMB(qpdf, dir, "add-qpdf");
  if (heapours > 0 && heapopen > 0) {
    bench::Report("embedded 100 MB add + save: heap beyond opening (MB)", heapours - heapopen, "MB",
                  "goal: data + one compressed copy, ~200");
    bench::Report("embedded 100 MB add + save: qpdf heap (MB)", heapqpdf, "MB");
  }
  return static_cast<uint64_t>(kDataBytes);
});

static bench::Register save100("embedded_save_100mb_vs_pdfdetach", [] {
  const fs::path file = AttachmentFile();
  const fs::path probe = bench::WindowProbePath();
  if (file.empty() || probe.empty()) return uint64_t{0};
  const fs::path out = file.parent_path() / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  // Opening alone, to tell what the save adds to the peak.
  bench::ChildRun opened = bench::RunMeasured({probe.string(), file.string()});
  bench::ChildRun ours = bench::RunMeasured({probe.string(), "--detach", out.string(), file.string()});
  bench::ChildRun theirs =
      bench::RunMeasured({"pdfdetach", "-save", "1", "-o", (out / "theirs.bin").string(), file.string()});
  std::error_code ec;
  const bool same = fs::file_size(out / "1.bin", ec) == kDataBytes && fs::file_size(out / "theirs.bin", ec) == kDataBytes;
  bench::Report("embedded 100 MB save: vellumor open+save (s)", ours.seconds, "s", same ? "" : "SIZES DIFFER");
  bench::Report("embedded 100 MB save: pdfdetach -save (s)", theirs.seconds, "s");
  bench::Report("embedded 100 MB save: time ratio", ours.seconds / theirs.seconds, "x", "goal <= 1.5");
  bench::Report("embedded 100 MB save: vellumor open only (s)", opened.seconds, "s");
  bench::Report("embedded 100 MB save: peak added by saving (MB)", (ours.peak_kb - opened.peak_kb) / 1024.0, "MB",
                "goal <= 100");
  bench::Report("embedded 100 MB save: vellumor peak (MB)", ours.peak_kb / 1024.0, "MB");
  bench::Report("embedded 100 MB save: pdfdetach peak (MB)", theirs.peak_kb / 1024.0, "MB");
  return static_cast<uint64_t>(kDataBytes);
});

}  // namespace
