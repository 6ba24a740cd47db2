// pdfprobe --export-dxf OUT --page N [--all] [--vector-text FACE] [--arcs] [--divide N] [--mm]
// [--no-filled] | --export-svg OUT | --export-emf OUT --page N [--res P] | --recognize-lines OUT
// --page N [--picture K] [--threshold T] | --flip-pages DIR --dpi N [--pages A-B]  FILE...: the drawing exports of each opened file, without a
// window (a %s in OUT becomes the file's stem; the SVG export writes OUT's stem + 0001 ... per
// page). The JSON line gains "drawing" with whether the export worked, the DXF's path count and
// the milliseconds.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/Document.h"

namespace probe::exportdrawing {

namespace fs = std::filesystem;

struct Options {
  fs::path dxf, svg, emf, lines;
  fs::path flipdir;  // --flip-pages: the site, with the main window (it paints the pages)
  int32_t picture = 1, threshold = 50;  // --recognize-lines: the page's K-th picture
  float res = 100;  // the EMF's resolution in percent of 96 dpi
  int32_t page = 1;
  bool all = false;
  vellumor::TDxfOptions dxfoptions;
  bool Any() const { return !dxf.empty() || !svg.empty() || !emf.empty() || !lines.empty(); }
};

// Takes an option of ours (with its value) from argv at i; true when it was one.
inline bool Parse(const std::string& arg, int& i, int argc, char** argv, Options& o) {
  const bool value = i + 1 < argc;
  if (arg == "--export-dxf" && value) {
    o.dxf = argv[++i];
  } else if (arg == "--export-svg" && value) {
    o.svg = argv[++i];
  } else if (arg == "--export-emf" && value) {
    o.emf = argv[++i];
  } else if (arg == "--flip-pages" && value) {
    o.flipdir = argv[++i];
  } else if (arg == "--recognize-lines" && value) {
    o.lines = argv[++i];
  } else if (arg == "--picture" && value) {
    o.picture = std::atoi(argv[++i]);
  } else if (arg == "--threshold" && value) {
    o.threshold = std::atoi(argv[++i]);
  } else if (arg == "--res" && value) {
    o.res = static_cast<float>(std::atof(argv[++i]));
  } else if (arg == "--page" && value) {
    o.page = std::atoi(argv[++i]);
  } else if (arg == "--all") {
    o.all = true;
  } else if (arg == "--vector-text" && value) {
    o.dxfoptions.textAsVector = true;
    const std::string face = argv[++i];
    o.dxfoptions.fontFace.assign(face.begin(), face.end());
  } else if (arg == "--arcs") {
    o.dxfoptions.createArcs = true;
  } else if (arg == "--divide" && value) {
    o.dxfoptions.divide = std::atoi(argv[++i]);
  } else if (arg == "--mm") {
    o.dxfoptions.useMm = true;
  } else if (arg == "--no-filled") {
    o.dxfoptions.noFilled = true;
  } else {
    return false;
  }
  return true;
}

inline fs::path ForFile(const fs::path& pattern, const fs::path& pdf) {
  std::string s = pattern.string();
  const size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, pdf.stem().string());
  return s;
}

// Runs the exports; the "drawing" member's value, or empty when none was asked for.
inline std::string Run(vellumor::TDocument& doc, const Options& o, const fs::path& pdf) {
  if (!o.Any()) return {};
  std::string json = "{";
  auto timed = [](auto&& what) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = what();
    return std::make_pair(result,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  if (!o.dxf.empty()) {
    const auto [ok, ms] = timed([&] { return doc.DXFExportPage(ForFile(o.dxf, pdf), o.page, o.dxfoptions, o.all); });
    json += std::string("\"dxf\":") + (ok ? "true" : "false") + ",\"dxf_paths\":" + std::to_string(doc.DxfPathCount) +
            ",\"dxf_ms\":" + std::to_string(ms);
  }
  if (!o.svg.empty()) {
    const auto [files, ms] = timed([&] { return doc.ExportAsSVGFile(ForFile(o.svg, pdf), true); });
    if (json.size() > 1) json += ",";
    json += "\"svg_files\":" + std::to_string(files) + ",\"svg_ms\":" + std::to_string(ms);
  }
  if (!o.emf.empty()) {
    vellumor::TDocument::TEmfOptions e;
    e.resolution = o.res;
    const auto [ok, ms] = timed([&] {
      doc.InterpretForExport(o.page);
      return doc.EMFExportPage(ForFile(o.emf, pdf), o.page, e);
    });
    if (json.size() > 1) json += ",";
    json += std::string("\"emf\":") + (ok ? "true" : "false") + ",\"emf_ms\":" + std::to_string(ms);
  }
  if (!o.lines.empty()) {
    const auto [ok, ms] =
        timed([&] { return doc.RecognizeLinesOfPicture(ForFile(o.lines, pdf), o.page, o.picture, o.threshold); });
    if (json.size() > 1) json += ",";
    json += std::string("\"lines\":") + (ok ? "true" : "false") + ",\"segments\":" +
            std::to_string(doc.recognizedlines.size()) + ",\"lines_ms\":" + std::to_string(ms);
  }
  return json + "}";
}

// The flip-pages site of pages first..last (0: the document's last) at dpi; the "flip" value.
template <typename Form>
std::string RunWindow(Form& form, const Options& o, const fs::path& pdf, int dpi, int first, int last) {
  if (o.flipdir.empty()) return {};
  // The program's data files lie in the build folder, one above the probe.
  std::error_code ec;
  const fs::path probe = fs::path(form.progpath.toStdString()), here = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (const fs::path& folder : {probe, here, here.parent_path()})
    if (!folder.empty() && fs::exists(folder / "flippages.htm")) {
      form.progpath = decltype(form.progpath)::fromStdString(folder.string());
      break;
    }
  const auto start = std::chrono::steady_clock::now();
  const std::u16string failure =
      form.WriteFlipPagesSite(ForFile(o.flipdir, pdf), dpi, first > 0 ? first : 1,
                              last > 0 ? last : static_cast<int32_t>(form.pages.Count()));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::string message;
  for (char16_t c : failure) message += c >= 32 && c < 127 && c != '"' && c != '\\' ? static_cast<char>(c) : '?';
  return std::string("{\"site\":") + (failure.empty() ? "true" : "false") + ",\"site_message\":\"" + message +
         "\",\"site_ms\":" + std::to_string(ms) + "}";
}

inline std::string AddTo(std::string json, const std::string& drawing) {
  if (drawing.empty() || json.empty() || json.back() != '}') return json;
  json.insert(json.size() - 1, ",\"drawing\":" + drawing);
  return json;
}

}  // namespace probe::exportdrawing
