// pdfprobe --save OUT_DIR --reduce|--remove-unused|--remove-fonts|--rewrite-lengths|--pdfa|--cmyk-pictures FILE...: the
// clean-up commands and save variants run on each opened file without a window, writing
// OUT_DIR/<stem>-<kind>.pdf. The JSON line gains "cleanup": the kind, the result (1 written; for
// pdfa 2 when written without the PDF/A identification), the objects left out, the
// milliseconds, the file, the message of a failure and, for pdfa, the findings.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "document/Document.h"
#include "writer/FontProgramPlan.h"
#include "writer/UnusedObjects.h"

namespace probe::cleanup {

namespace fs = std::filesystem;

// The kinds the probe knows; empty when the option is none of them.
inline std::string KindOfOption(const std::string& arg) {
  if (arg == "--reduce") return "reduce";
  if (arg == "--remove-unused") return "remove-unused";
  if (arg == "--rewrite-lengths") return "rewrite-lengths";
  if (arg == "--pdfa") return "pdfa";
  if (arg == "--cmyk-pictures") return "cmyk-pictures";
  if (arg == "--remove-fonts") return "remove-fonts";
  return {};
}

// The document without a window keeps the last message a command gave.
inline std::string Run(vellumor::TDocument& doc, const std::string& kind, const fs::path& dir, const fs::path& file,
                       const std::u16string& lastmessage, const std::function<std::string(const std::string&)>& json) {
  const fs::path out = dir / (file.stem().string() + "-" + kind + ".pdf");
  std::error_code ec;
  fs::remove(out, ec);
  const auto start = std::chrono::steady_clock::now();
  int32_t result = 0;
  doc.removedobjects = 0;
  if (kind == "reduce") result = vellumor::ReduceFileSizeTo(doc, out);
  if (kind == "remove-unused") result = vellumor::RemoveUnusedObjectsTo(doc, out);
  if (kind == "remove-fonts") result = vellumor::RemoveEmbeddedFontsTo(doc, out);
  if (kind == "rewrite-lengths") {
    // The stream-length repair: every copied stream with its true /Length, written as a copy.
    doc.RewriteStreamLength = true;
    doc.notrealsave = 1;
    result = doc.SaveDocumentTo(out, false);
    doc.notrealsave = 0;
  }
  if (kind == "pdfa") {
    doc.notrealsave = 1;
    result = doc.SaveAsPdfA(out);
    doc.notrealsave = 0;
  }
  if (kind == "cmyk-pictures") {
    doc.notrealsave = 1;
    result = doc.SaveWithCmykPictures(out);
    doc.notrealsave = 0;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::string message;
  for (char16_t c : result >= 1 && kind != "pdfa" ? std::u16string() : lastmessage)
    message += c < 128 ? static_cast<char>(c) : '?';
  std::string findings;
  if (kind == "pdfa") {
    for (const std::u16string& f : doc.pdfafindings) {
      std::string text;
      for (char16_t c : f) text += c < 128 ? static_cast<char>(c) : '?';
      findings += (findings.empty() ? "" : ",") + json(text);
    }
    findings = ",\"findings\":[" + findings + "]";
  }
  return "{\"kind\":" + json(kind) + ",\"result\":" + std::to_string(result) +
         ",\"removed\":" + std::to_string(result == 1 ? doc.removedobjects : 0) + ",\"ms\":" + std::to_string(ms) +
         ",\"file\":" + json(result >= 1 ? out.string() : std::string()) + ",\"message\":" + json(message) + findings + "}";
}

}  // namespace probe::cleanup
