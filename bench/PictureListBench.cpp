// "Set compression method for pictures...": filling the list of a document of 5,000 pictures
// (already open), side by side with `pdfimages -list` on the same file, which opens it and lists
// every picture of every page. Rounds alternate, so a busy moment of the machine hits both alike.
//
// Run: build/bench/vellumor_bench picturelist
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ShowPicSizeForm.h"
#include "platform/ModalHook.h"

namespace fs = std::filesystem;

namespace {

// Builds a generated PDF once in the temporary folder, opens it in a real main window, and then
// times the window's list command against an external process. The generator and the benchmark
// share only the file path. The file must be open before the first round, so our figure covers the
// filling alone, while the other side also pays for process start and opening.
constexpr int kPictures = 5000;
constexpr int kPerPage = 50;

fs::path PicturesFile() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-picturelistbench";
  const fs::path file = dir / "pictures5000.pdf";
  // An existing file is returned as it is, so a change to the constants or the generator below
  // shows only after the old file is deleted.
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  minipdf::Document d;
  const int pages = kPictures / kPerPage;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Objects: 3.. the pages, then each page's content, then the pictures.
  for (int p = 0; p < pages; ++p) kids += std::to_string(3 + p) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  // References are written before their targets exist, so the order of the Add calls fixes the
  // numbers. With 100 pages, contents start at object 103 and pictures at 203; the last picture is
  // 203 + 99 * 50 + 49 = 5202.
  const int firstcontent = 3 + pages, firstpicture = firstcontent + pages;
  for (int p = 0; p < pages; ++p) {
    std::string names;
    for (int k = 0; k < kPerPage; ++k)
      names += "/Im" + std::to_string(k) + " " + std::to_string(firstpicture + p * kPerPage + k) + " 0 R ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(firstcontent + p) +
          " 0 R /Resources << /XObject << " + names + ">> >> >>");
  }
  for (int p = 0; p < pages; ++p) {
    std::string content;
    // Ten pictures across and five rows up at a step of 60 points: k = 49 lands at x 540, y 240,
    // inside the 612-point page.
    for (int k = 0; k < kPerPage; ++k)
      content += "q 50 0 0 50 " + std::to_string(k % 10 * 60) + " " + std::to_string(k / 10 * 60) + " cm /Im" +
                 std::to_string(k) + " Do Q\n";
    d.Add(minipdf::Stream("", content));
  }
  for (int i = 0; i < kPictures; ++i) {
    std::string rgb;
    // Red holds the low byte of i and blue the next one, so no two pictures have equal samples: 0
    // and 256 share red 0 but differ in blue.
    for (int px = 0; px < 16 * 16; ++px)
      rgb += std::string{static_cast<char>(i), static_cast<char>(px), static_cast<char>(i >> 8)};
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 "
                          "/ColorSpace /DeviceRGB /Filter /FlateDecode",
                          minipdf::Deflate(rgb)));
  }
  const std::string bytes = d.Build();
  // The temporary stream closes at the end of this statement, so the file is written out before
  // its path is returned.
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace

static bench::Register picturelist("picturelist_5000_vs_pdfimages_list", [] {
  const fs::path file = PicturesFile();
  bench::EnsureApplication();
  vellumor::TMainForm form;
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  constexpr int kRounds = 7;
  std::vector<double> ours, theirs;
  for (int round = 0; round < kRounds; ++round) {
    const auto a = std::chrono::steady_clock::now();
    form.ShowMemPicDo();
    ours.push_back(bench::Seconds(a, std::chrono::steady_clock::now()));
    theirs.push_back(bench::RunMeasured({"pdfimages", "-list", file.string()}).seconds);
  }
  // The row count goes into the report so a fast time over a short list can be noticed; without
  // the form it is 0.
  const int rows = form.ShowPicSizeForm ? form.ShowPicSizeForm->ListView1->topLevelItemCount() : 0;
  vellumor::SetModalResponder({});
  const double mine = bench::MedianOf(ours), poppler = bench::MedianOf(theirs);
  bench::Report("picture list: filling 5,000 rows (ms)", mine * 1000, "ms", std::to_string(rows) + " rows");
  bench::Report("picture list: pdfimages -list (ms)", poppler * 1000, "ms", "whole process");
  bench::Report("picture list: ours / pdfimages -list", mine / poppler, "x", "goal <= 1");
  return uint64_t{0};
});
