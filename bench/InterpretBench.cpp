// The page interpreter: every page of the 117-page GeoTopo file of the corpus (already open)
// interpreted into page objects, side by side with `mutool trace` on the same file into
// /dev/null, which interprets every page too; and the memory the objects of all pages take,
// per object.
//
// Run: build/bench/vellumor_bench interpret

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace fs = std::filesystem;

namespace {

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace

static bench::Register interpret("interpret_geotopo_vs_mutool_trace", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!fs::exists(file)) {
    std::fprintf(stderr, "missing %s\n", file.c_str());
    return uint64_t{0};
  }
  bench::EnsureApplication();
  vellumor::TMainForm form;
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  form.donotsaveundointerpret = true;
  const uint32_t pages = form.pages.Count();
  uint64_t bytes = 0;
  for (uint32_t p = 0; p < pages; ++p) bytes += static_cast<uint64_t>(form.pages[p].contentlen);

  // Each round interprets every page; a page's objects replace its earlier ones, so the list
  // holds all pages at the end of a round. Rounds alternate with mutool, so a busy moment of
  // the shared machine hits both alike.
  constexpr int kRounds = 7;
  std::vector<double> ours, theirs;
  size_t objects = 0, heap = 0, list = 0;
  for (int round = 0; round < kRounds; ++round) {
    form.texte.Clear();
    const size_t before = HeapInUse();
    const auto a = std::chrono::steady_clock::now();
    for (uint32_t p = 0; p < pages; ++p) form.InterpretPageAgain(static_cast<int32_t>(p));
    ours.push_back(bench::Seconds(a, std::chrono::steady_clock::now()));
    objects = form.texte.Count();
    heap = HeapInUse() - before;
    list = form.texte.MemSize();  // a large list lies in blocks of its own, outside the heap
    const bench::ChildRun traced = bench::RunMeasured({"sh", "-c", "mutool trace \"$0\" > /dev/null", file.string()});
    theirs.push_back(traced.seconds);
  }
  vellumor::SetModalResponder({});
  const double mine = bench::MedianOf(ours), mutool = bench::MedianOf(theirs);
  char note[96];
  std::snprintf(note, sizeof note, "%u pages, %zu objects, %.1f MB of content", pages, objects, bytes / 1e6);
  bench::Report("interpret GeoTopo: all pages (ms)", mine * 1000, "ms", note);
  bench::Report("interpret GeoTopo: mutool trace > /dev/null (ms)", mutool * 1000, "ms", "whole process");
  bench::Report("interpret GeoTopo: ours / mutool trace", mine / mutool, "x", "goal <= 1");
  bench::Report("interpret GeoTopo: list per object (bytes)", objects ? static_cast<double>(list) / objects : 0, "B",
                "the records with the list's room to grow");
  bench::Report("interpret GeoTopo: heap per object (bytes)", objects ? static_cast<double>(heap) / objects : 0, "B",
                "beyond the list: paths' segments, runs' texts and widths");
  bench::Report("interpret GeoTopo: page object record (bytes)", sizeof(vellumor::ttext), "B");
  return bytes;
});
