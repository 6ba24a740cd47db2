// Opening a large form, side by side with `qpdf --json --json-key=acroform` on the same file: a
// generated file of 2,000 pages with ten widgets each, 20,000 widgets under 2,000 parent fields
// that stand in no /Annots array, ten kids per parent spread over ten pages (text fields, radio
// groups and check boxes with their appearance streams). pdfprobe opens it the way the
// application does; both run as child processes (wall time, peak resident size), and once more
// under heaptrack for their heap peaks.
//
// Also: a flat form without appearances (/NeedAppearances set) whose save makes every field's
// appearance, against `qpdf --generate-appearances`; and the form-data CSV export and import of
// about 10,000 widgets, against `qpdf --json --json-key=acroform` on the same file.
//
// Run: build/bench/vellumor_bench form   (pdfprobe must be built: build/tests/pdfprobe)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"
#include "document/Document.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 2000;
constexpr int kWidgetsPerPage = 10;

fs::path FormFile() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-formbench";
  const fs::path file = dir / "form20000.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  // Objects: 1 catalog, 2 page tree, 3 font, 4 to 6 the appearance streams (on, off, text),
  // 7 the empty content, then the pages, the parents, the widgets.
  const int firstpage = 8, firstparent = firstpage + kPages, parents = kPages;
  const int firstwidget = firstparent + parents;
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  minipdf::Document d;
  std::string fields;
  for (int p = 0; p < parents; ++p) fields += ref(firstparent + p) + " ";
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
        "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>");
  std::string kids;
  for (int q = 0; q < kPages; ++q) kids += ref(firstpage + q) + " ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const std::string res = "/BBox [0 0 100 20] /Resources << /Font << /Helv 3 0 R >> >>";
  d.Add(minipdf::Stream(res, "0 g 2 2 16 16 re f"));
  d.Add(minipdf::Stream(res, "0 G 1 1 18 18 re S"));
  d.Add(minipdf::Stream(res, "/Tx BMC BT /Helv 10 Tf 2 6 Td (value) Tj ET EMC"));
  d.Add(minipdf::Stream("", ""));
  // The widget on page q at place j belongs to parent (q / 10) * 10 + j: a parent's ten kids
  // stand on ten pages, so it sits on the first of them.
  auto widget = [&](int q, int j) { return firstwidget + q * kWidgetsPerPage + j; };
  for (int q = 0; q < kPages; ++q) {
    std::string annots;
    for (int j = 0; j < kWidgetsPerPage; ++j) annots += ref(widget(q, j)) + " ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Annots [" + annots + "] >>");
  }
  for (int p = 0; p < parents; ++p) {
    std::string pk;
    const int block = p / kWidgetsPerPage * kWidgetsPerPage, j = p % kWidgetsPerPage;
    for (int q = block; q < block + kWidgetsPerPage; ++q) pk += ref(widget(q, j)) + " ";
    const std::string name = "/T (field" + std::to_string(p) + ") /Kids [" + pk + "]";
    if (p % 3 == 0)
      d.Add("<< /FT /Tx " + name + " /V (value " + std::to_string(p) + ") /DA (/Helv 10 Tf 0 0 1 rg) >>");
    else if (p % 3 == 1)
      d.Add("<< /FT /Btn /Ff 49152 " + name + " /V /S" + std::to_string(p % 10) + " >>");
    else
      d.Add("<< /FT /Btn " + name + " /V /Yes >>");
  }
  for (int q = 0; q < kPages; ++q) {
    for (int j = 0; j < kWidgetsPerPage; ++j) {
      const int p = q / kWidgetsPerPage * kWidgetsPerPage + j;
      const std::string rect = "/Rect [50 " + std::to_string(700 - 60 * j) + " 150 " + std::to_string(720 - 60 * j) + "]";
      std::string ap;
      if (p % 3 == 0)
        ap = "/AP << /N 6 0 R >>";
      else if (p % 3 == 1)
        ap = "/AP << /N << /S" + std::to_string(q % 10) + " 4 0 R /Off 5 0 R >> >> /AS /Off";
      else
        ap = "/AP << /N << /Yes 4 0 R /Off 5 0 R >> >> /AS /Yes";
      d.Add("<< /Type /Annot /Subtype /Widget " + rect + " /F 4 /P " + ref(firstpage + q) + " /Parent " +
            ref(firstparent + p) + " " + ap + " >>");
    }
  }
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

// A flat form of `pages` pages, ten fields a page without any appearance: six single-line text
// fields (one with a number format), a multi-line one, a combo box, a check box and a radio
// group of two buttons (eleven widgets).
fs::path FlatFormFile(int pages) {
  const fs::path dir = fs::temp_directory_path() / "vellumor-formbench";
  const fs::path file = dir / ("flat" + std::to_string(pages) + ".pdf");
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  // Objects: 1 catalog, 2 page tree, 3 font, 4 empty content, then per page the page, its
  // ten fields and the radio group's two buttons.
  constexpr int kPerPage = 13;
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  auto first = [&](int q) { return 5 + q * kPerPage; };
  minipdf::Document d;
  std::string fields, kids;
  for (int q = 0; q < pages; ++q) {
    kids += ref(first(q)) + " ";
    for (int j = 1; j <= 10; ++j) fields += ref(first(q) + j) + " ";
  }
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
        "] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>");
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add(minipdf::Stream("", ""));
  for (int q = 0; q < pages; ++q) {
    const int o = first(q);
    std::string annots;
    for (int j = 1; j <= 12; ++j)
      if (j != 10) annots += ref(o + j) + " ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + annots + "] >>");
    const std::string page = " /P " + ref(o) + " /F 4 ";
    auto rect = [](int j) {
      return "/Rect [50 " + std::to_string(740 - 60 * j) + " 300 " + std::to_string(760 - 60 * j) + "]";
    };
    const std::string name = "/T (f" + std::to_string(q) + "_";
    for (int j = 1; j <= 6; ++j)
      d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx " + name + std::to_string(j) + ") " + rect(j) + page +
            "/DA (/Helv " + std::to_string(8 + j) + " Tf 0 0 1 rg) /Q " + std::to_string(j % 3) + " /V (" +
            (j == 6 ? std::to_string(q * 1000 + 0.5) : "value " + std::to_string(q) + " " + std::to_string(j)) + ")" +
            (j == 6 ? " /AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"$\", true\\);) >> >>" : "") +
            " >>");
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 " + name + "7) /Rect [350 500 560 760]" + page +
          "/DA (/Helv 0 Tf 0 g) /V (first line\\rsecond line of a longer text that wraps in the field) >>");
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 " + name + "8) " + rect(7) + page +
          "/DA (/Helv 10 Tf 0 g) /Opt [(one) (two) (three)] /V (two) >>");
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn " + name + "9) " + rect(8) + page +
          "/DA (/ZaDb 0 Tf 0 g) /V /Yes /AS /Yes >>");
    d.Add("<< /FT /Btn /Ff 49152 " + name + "10) /Kids [" + ref(o + 11) + " " + ref(o + 12) + "] >>");
    d.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(o + 10) + " /Rect [50 200 70 220]" + page + " >>");
    d.Add("<< /Type /Annot /Subtype /Widget /Parent " + ref(o + 10) + " /Rect [90 200 110 220]" + page + " >>");
  }
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

static bench::Register form20000("form_20000_widgets_vs_qpdf_json_acroform", [] {
  const fs::path file = FormFile();
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  const std::vector<std::string> ours = {probe.string(), file.string()};
  const std::vector<std::string> theirs = {"qpdf", "--json", "--json-key=acroform", file.string()};
  // Side by side, alternating, best of three each.
  double oursbest = 1e30, theirsbest = 1e30;
  long ourspeak = 0, theirspeak = 0;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    const bench::ChildRun b = bench::RunMeasured(theirs);
    ok = ok && a.status == 0 && a.out.find("\"ok\":true") != std::string::npos &&
         a.out.find("\"pages\":" + std::to_string(kPages)) != std::string::npos;
    // The opening alone: the probe's interpretation of every page is no part of it.
    oursbest = std::min(oursbest, a.seconds - bench::ProbeInterpretSeconds(a.out));
    theirsbest = std::min(theirsbest, b.seconds);
    ourspeak = std::max(ourspeak, a.peak_kb);
    theirspeak = std::max(theirspeak, b.peak_kb);
  }
  bench::Report("form 20000 widgets: vellumor (s)", oursbest, "s", ok ? "" : "NOT OPENED");
  bench::Report("form 20000 widgets: qpdf --json --json-key=acroform (s)", theirsbest, "s");
  bench::Report("form 20000 widgets: time ratio", oursbest / theirsbest, "x", "goal <= 1");
  bench::Report("form 20000 widgets: vellumor peak (MB)", ourspeak / 1024.0, "MB");
  bench::Report("form 20000 widgets: qpdf peak (MB)", theirspeak / 1024.0, "MB");
  const fs::path dir = file.parent_path();
  const double ourheap = bench::HeapPeakMB(ours, dir, "vellumor"), theirheap = bench::HeapPeakMB(theirs, dir, "qpdf");
  if (ourheap > 0 && theirheap > 0) {
    bench::Report("form 20000 widgets: vellumor heap peak (MB)", ourheap, "MB");
    bench::Report("form 20000 widgets: qpdf heap peak (MB)", theirheap, "MB");
    bench::Report("form 20000 widgets: heap ratio", ourheap / theirheap, "x", "goal < 2");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// Saving the same form: every widget and field node written anew, against `qpdf in.pdf out.pdf`.
static bench::Register formsave20000("form_20000_widgets_saved_vs_qpdf", [] {
  const fs::path file = FormFile();
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path dir = file.parent_path() / "saved";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--save", dir.string(), file.string()};
  const std::vector<std::string> openonly = {probe.string(), file.string()};
  const std::vector<std::string> theirs = {"qpdf", file.string(), (dir / "qpdf.pdf").string()};
  double oursbest = 1e30, openbest = 1e30, theirsbest = 1e30;
  long ourspeak = 0, theirspeak = 0;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    const bench::ChildRun o = bench::RunMeasured(openonly);
    const bench::ChildRun b = bench::RunMeasured(theirs);
    ok = ok && a.status == 0 && a.out.find("\"result\":1") != std::string::npos;
    oursbest = std::min(oursbest, a.seconds - bench::ProbeInterpretSeconds(a.out));
    openbest = std::min(openbest, o.seconds - bench::ProbeInterpretSeconds(o.out));
    theirsbest = std::min(theirsbest, b.seconds);
    ourspeak = std::max(ourspeak, a.peak_kb);
    theirspeak = std::max(theirspeak, b.peak_kb);
  }
  bench::Report("form 20000 widgets saved: open + save (s)", oursbest, "s", ok ? "" : "NOT SAVED");
  bench::Report("form 20000 widgets saved: open alone (s)", openbest, "s");
  bench::Report("form 20000 widgets saved: qpdf in out (s)", theirsbest, "s");
  bench::Report("form 20000 widgets saved: time ratio", oursbest / theirsbest, "x", "goal <= 1");
  bench::Report("form 20000 widgets saved: vellumor peak (MB)", ourspeak / 1024.0, "MB");
  bench::Report("form 20000 widgets saved: qpdf peak (MB)", theirspeak / 1024.0, "MB");
  const double ourheap = bench::HeapPeakMB(ours, dir, "vellumor"), theirheap = bench::HeapPeakMB(theirs, dir, "qpdf");
  if (ourheap > 0 && theirheap > 0) {
    bench::Report("form 20000 widgets saved: vellumor heap peak (MB)", ourheap, "MB");
    bench::Report("form 20000 widgets saved: qpdf heap peak (MB)", theirheap, "MB");
    bench::Report("form 20000 widgets saved: heap ratio", ourheap / theirheap, "x", "goal < 1.5");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// 200 pages of ten fields: 2,000 fields, every appearance made at the save, against qpdf making
// them for the same file.
static bench::Register appearances2000("form_2000_fields_appearances_saved_vs_qpdf", [] {
  const fs::path file = FlatFormFile(200);
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path dir = file.parent_path() / "appearances";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--save", dir.string(), file.string()};
  const std::vector<std::string> theirs = {"qpdf", "--generate-appearances", file.string(), (dir / "qpdf.pdf").string()};
  double oursbest = 1e30, theirsbest = 1e30;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    const bench::ChildRun b = bench::RunMeasured(theirs);
    ok = ok && a.status == 0 && a.out.find("\"result\":1") != std::string::npos && b.status == 0;
    oursbest = std::min(oursbest, a.seconds - bench::ProbeInterpretSeconds(a.out));
    theirsbest = std::min(theirsbest, b.seconds);
  }
  bench::Report("form 2000 fields: open + appearances + save (s)", oursbest, "s", ok ? "" : "NOT SAVED");
  bench::Report("form 2000 fields: qpdf --generate-appearances (s)", theirsbest, "s");
  bench::Report("form 2000 fields: time ratio", oursbest / theirsbest, "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

// RenderAppearances in a process of its own, so heaptrack can count what it allocates apart from
// the opening: the flat form opened, every appearance made, and the bytes of the streams made
// printed. The document is destroyed at the end, so what heaptrack finds still allocated under
// RenderAppearances was lost.
static bench::RegisterWorker appearancesworker("form_appearances", [](const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  auto doc = std::make_unique<vellumor::TDocument>();
  if (!doc->openthePDFnow(args[0])) return 1;
  // Numbers past the file's objects, as the writer reserves them for /Helv and /ZaDb.
  doc->RenderAppearances(1000000, 1000001);
  double bytes = 0, streams = 0;
  for (uint32_t p = 0; p < doc->pages.Count(); ++p) {
    if (!doc->pages[p].annots) continue;
    const vellumor::TDynaArray<vellumor::TComment>& list = *doc->pages[p].annots;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      if (!list[i].apps) continue;
      for (uint32_t k = 0; k < list[i].apps->Count(); ++k)
        if ((*list[i].apps)[k].built) {
          bytes += static_cast<double>((*list[i].apps)[k].DataSize());
          ++streams;
        }
    }
  }
  bench::PrintFigure("streambytes", bytes);
  bench::PrintFigure("streams", streams);
  doc.reset();
  return 0;
});

// heaptrack of RenderAppearances on the 2,000-field form: the heap its own allocations hold at the
// run's peak (the made appearances, before the document goes), against the stream bytes it
// makes (goal: at most twice those), and what it leaves unfreed.
static bench::Register appearancesheap("form_2000_fields_appearances_heap", [] {
  const fs::path file = FlatFormFile(200);
  const fs::path dir = file.parent_path() / "appearances";
  fs::create_directories(dir);
  const bench::HeapRun all = bench::Heaptrack(bench::WorkerCommand("form_appearances", {file.string()}), dir, "render");
  const bench::HeapRun inside = bench::Heaptrack(bench::WorkerCommand("form_appearances", {file.string()}), dir,
                                                 "render-inside", "RenderAppearances");
  const double streams = bench::ReadFigure(all.out, "streambytes") / 1e6;
  if (!all.ok || !inside.ok || !(streams > 0)) {
    bench::Report("form 2000 fields appearances heap: heaptrack failed or no streams made", 0, "");
    return uint64_t{0};
  }
  // In KB and with two decimals for the ratio: the figures are a few hundred KB, and the goal is
  // met or missed in the second decimal.
  char note[96];
  std::snprintf(note, sizeof note, "%.0f streams", bench::ReadFigure(all.out, "streams"));
  bench::Report("form 2000 fields appearances: stream bytes made (KB)", streams * 1000, "KB", note);
  bench::Report("form 2000 fields appearances: heap held by RenderAppearances at the peak (KB)", inside.peakmb * 1000,
                "KB");
  std::snprintf(note, sizeof note, "%.3f x, goal <= 2", inside.peakmb / streams);
  bench::Report("form 2000 fields appearances: that peak / stream bytes", inside.peakmb / streams, "x", note);
  bench::Report("form 2000 fields appearances: left unfreed under RenderAppearances (MB)", inside.leakedmb, "MB",
                "goal: 0");
  bench::Report("form 2000 fields appearances: whole worker heap peak (MB)", all.peakmb, "MB",
                "opening, appearances and all");
  return static_cast<uint64_t>(fs::file_size(file));
});

// 910 pages of eleven widgets (10,010): the CSV export, and the import of that line, each with
// the opening, against qpdf reading the same fields.
static bench::Register csv10000("form_10000_widgets_csv_vs_qpdf_json", [] {
  const fs::path file = FlatFormFile(910);
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path csv = file.parent_path() / "flat910.csv";
  const std::vector<std::string> exporting = {probe.string(), "--csv-export", csv.string(), file.string()};
  const std::vector<std::string> importing = {probe.string(), "--csv-import", csv.string(), file.string()};
  const std::vector<std::string> theirs = {"qpdf", "--json", "--json-key=acroform", file.string()};
  double exportbest = 1e30, importbest = 1e30, theirsbest = 1e30, exportstep = 1e30, importstep = 1e30;
  bool ok = true;
  static const testsupport::TextPattern step(R"(\"(export|import)_ms\":([0-9.]+))");
  auto stepms = [](const std::string& out) {
    const auto m = step.Search(out);
    return m ? std::stod((*m)[2]) / 1000 : 0.0;
  };
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(exporting);
    const bench::ChildRun b = bench::RunMeasured(importing);
    const bench::ChildRun c = bench::RunMeasured(theirs);
    ok = ok && a.out.find("\"export\":true") != std::string::npos && b.out.find("\"import\":true") != std::string::npos;
    exportbest = std::min(exportbest, a.seconds - bench::ProbeInterpretSeconds(a.out));
    importbest = std::min(importbest, b.seconds - bench::ProbeInterpretSeconds(b.out));
    exportstep = std::min(exportstep, stepms(a.out));
    importstep = std::min(importstep, stepms(b.out));
    theirsbest = std::min(theirsbest, c.seconds);
  }
  bench::Report("form 10010 widgets: open + CSV export (s)", exportbest, "s", ok ? "" : "FAILED");
  bench::Report("form 10010 widgets: open + CSV import (s)", importbest, "s");
  bench::Report("form 10010 widgets: CSV export alone (s)", exportstep, "s");
  bench::Report("form 10010 widgets: CSV import alone (s)", importstep, "s");
  bench::Report("form 10010 widgets: qpdf --json --json-key=acroform (s)", theirsbest, "s");
  bench::Report("form 10010 widgets: time ratio (import)", importbest / theirsbest, "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
