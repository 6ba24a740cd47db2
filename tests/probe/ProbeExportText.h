// pdfprobe --export-text OUT [--invisible] | --export-csv OUT | --export-rtf OUT [--pages A-B]
// FILE...: opens each file in the main window (96 dpi, zoom 100) and runs File > Export's text,
// CSV or Word export into OUT (a %s in OUT becomes the file's stem). One JSON line per file: its
// page count, whether the export worked, its message and milliseconds, and whether the document
// stayed unmodified, and the heap in use after it.
#pragma once

#include <QApplication>
#include <QDoubleSpinBox>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"

namespace probe::exporttext {

namespace fs = std::filesystem;

struct Options {
  std::string kind;  // "text", "csv" or "rtf"
  fs::path out;
  bool invisible = false;
  bool Any() const { return !kind.empty(); }
};

// Takes an option of ours (with its value) from argv at i; true when it was one.
inline bool Parse(const std::string& arg, int& i, int argc, char** argv, Options& o) {
  if (arg == "--invisible") {
    o.invisible = true;
    return true;
  }
  for (const char* kind : {"text", "csv", "rtf"})
    if (arg == std::string("--export-") + kind && i + 1 < argc) {
      o.kind = kind;
      o.out = argv[++i];
      return true;
    }
  return false;
}

inline int Run(const Options& o, int first, int last, const std::vector<fs::path>& files,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  vellumor::TMainForm form;
  form.resize(1200, 1000);
  for (const fs::path& f : files) {
    const bool ok = form.openthePDFnow(f);
    if (form.zoomed) form.zoomed->setValue(100);
    std::string out = o.out.string();
    if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, f.stem().string());
    std::error_code ec;
    if (fs::path(out).has_parent_path()) fs::create_directories(fs::path(out).parent_path(), ec);
    std::u16string error = u"not opened";
    const auto start = std::chrono::steady_clock::now();
    if (ok) {
      if (o.kind == "text")
        error = form.ExportTextFile(out, o.invisible);
      else if (o.kind == "csv")
        error = form.ExportCsvFile(out);
      else
        error = form.WriteRTFFile(out, first > 0, first > 0 ? first : 1, first > 0 ? last : 0);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The heap in use once the export is over, the document still open: what the pages left
    // behind (the benchmark compares one page's export with every page's).
    const double heapkb = static_cast<double>(mallinfo2().uordblks) / 1024;
    std::printf("{\"file\":%s,\"pages\":%u,\"export\":%s,\"ok\":%s,\"message\":%s,\"ms\":%.1f,\"modified\":%s,"
                "\"heap_kb\":%.0f}\n",
                json(f.string()).c_str(), ok ? form.pages.Count() : 0u, json(out).c_str(),
                error.empty() ? "true" : "false", json(QString::fromStdU16String(error).toStdString()).c_str(), ms,
                form.modifieddocument ? "true" : "false", heapkb);
    std::fflush(stdout);
  }
  // Each file's outcome is in its line: the run itself ends well.
  return 0;
}

}  // namespace probe::exporttext
