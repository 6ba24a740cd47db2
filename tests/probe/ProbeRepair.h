// pdfprobe --save OUT_DIR --repair FILE...: every page regenerated from its objects ("Repair
// opened file"), then saved as OUT_DIR/<stem>-repair.pdf.
// pdfprobe --save OUT_DIR --clean text|pictures|duplicates FILE...: all text objects, all pictures
// and graphics, or the pages that repeat an earlier one removed, then saved as
// OUT_DIR/<stem>-clean-<kind>.pdf. The JSON line gains "cleanup": the kind, the result (1 written),
// the pages regenerated or left, the milliseconds, the file and the message of a failure.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "document/Document.h"

namespace probe::repair {

namespace fs = std::filesystem;

inline bool IsCleanKind(const std::string& kind) {
  return kind == "text" || kind == "pictures" || kind == "duplicates";
}

inline std::string Run(vellumor::TDocument& doc, const std::string& kind, const fs::path& dir, const fs::path& file,
                       const std::u16string& lastmessage, const std::function<std::string(const std::string&)>& json) {
  const std::string suffix = kind == "repair" ? "repair" : "clean-" + kind;
  const fs::path out = dir / (file.stem().string() + "-" + suffix + ".pdf");
  std::error_code ec;
  fs::remove(out, ec);
  const auto start = std::chrono::steady_clock::now();
  int32_t result = 0;
  int64_t count = 0;
  bool done = true;
  if (kind == "repair") {
    count = doc.RegenerateAllPages(nullptr);
  } else if (kind == "text" || kind == "pictures") {
    done = doc.RemoveObjectsOfKind(kind == "text", nullptr);
    count = doc.pages.Count();
  } else if (kind == "duplicates") {
    if (doc.MarkDuplicatePagesByContent() > 0)
      done = doc.RemoveMarkedPages() == vellumor::TDocument::TRebuild::done;
    count = doc.pages.Count();
  }
  if (done) {
    doc.notrealsave = 1;  // the probe keeps reading the source
    result = doc.SaveDocumentTo(out, false);
    doc.notrealsave = 0;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::string message;
  for (char16_t c : result == 1 ? std::u16string() : lastmessage) message += c < 128 ? static_cast<char>(c) : '?';
  return "{\"kind\":" + json(kind) + ",\"result\":" + std::to_string(result) + ",\"pages\":" + std::to_string(count) +
         ",\"ms\":" + std::to_string(ms) + ",\"file\":" + json(result == 1 ? out.string() : std::string()) +
         ",\"message\":" + json(message) + "}";
}

}  // namespace probe::repair
