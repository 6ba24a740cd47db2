// pdfprobe [--csv-import FILE] [--csv-export FILE] [--save OUT_DIR] FILE...: form data of each
// opened file, without a window, before the save: the import fills the form from the CSV file's
// first line, then the export writes the form's values (a %s in FILE becomes the file's stem).
// The JSON line gains "csv" with whether each step worked and its milliseconds.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "annotations/FormCsv.h"
#include "document/Document.h"

namespace probe::formcsv {

namespace fs = std::filesystem;

struct Options {
  fs::path importfile, exportfile;
  bool Any() const { return !importfile.empty() || !exportfile.empty(); }
};

// Takes an option of ours (with its value) from argv at i; true when it was one.
inline bool Parse(const std::string& arg, int& i, int argc, char** argv, Options& o) {
  if (i + 1 >= argc) return false;
  if (arg == "--csv-import") {
    o.importfile = argv[++i];
    return true;
  }
  if (arg == "--csv-export") {
    o.exportfile = argv[++i];
    return true;
  }
  return false;
}

inline fs::path ForFile(const fs::path& pattern, const fs::path& pdf) {
  std::string s = pattern.string();
  const size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, pdf.stem().string());
  return s;
}

// Runs the steps; the "csv" member's value, or empty when none was asked for.
inline std::string Run(vellumor::TDocument& doc, const Options& o, const fs::path& pdf) {
  if (!o.Any()) return {};
  std::string json = "{";
  auto step = [&](const char* name, bool (*what)(vellumor::TDocument&, const fs::path&), const fs::path& file) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = what(doc, ForFile(file, pdf));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (json.size() > 1) json += ",";
    json += std::string("\"") + name + "\":" + (ok ? "true" : "false") + ",\"" + name + "_ms\":" + std::to_string(ms);
  };
  if (!o.importfile.empty()) step("import", vellumor::ImportCSVFile, o.importfile);
  if (!o.exportfile.empty()) step("export", vellumor::ExportCSVFile, o.exportfile);
  return json + "}";
}

inline std::string AddTo(std::string json, const std::string& csv) {
  if (csv.empty() || json.empty() || json.back() != '}') return json;
  json.insert(json.size() - 1, ",\"csv\":" + csv);
  return json;
}

}  // namespace probe::formcsv
