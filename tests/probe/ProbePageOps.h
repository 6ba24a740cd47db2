// pdfprobe --pageop OPS --save OUT_DIR FILE...: runs page commands on each opened file without a
// window and saves the result as OUT_DIR/<stem>-pageop.pdf. OPS is a list separated by ";":
//   delete:2,4-5       marks the pages and removes them (the removal step)
//   move:3-4>1         moves pages 3 to 4 so that they start at page 1
//   rotate:1-2:+90     turns /Rotate in steps of 90 (+90 right, -90 left)
//   turn:1:45          turns the content of page 1 by 45 degrees counter-clockwise
//   unrotate           removes every page's /Rotate by turning its content
//   crop:1-2:L,T,R,B   crop box by margins in inches from the media box's edges
//   margin:MX,MY       a margin of MX, MY page units around every page
//   scale:1:0.5        scales the content and boxes of page 1 by 0.5
//   shift:1:DX,DY      moves the content of page 1 by DX, DY page units
//   append:FILE        appends the pages of FILE
//   insert-empty:2x3   inserts three empty pages before page 2 (x1 without the count)
//   split:PATH         writes every page as PATH with its number before the extension
//   double             splits every page into its left and right halves
//   mix:FILE           alternates the pages of FILE with the document's
// The JSON line gains "pageop": whether every step worked, the first failure, the page count, the
// written file and the milliseconds of the steps.
#pragma once

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"

namespace probe {

namespace pageops {

namespace fs = std::filesystem;

inline std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// "2,4-5" as 1-based page numbers; false on anything else.
inline bool PageList(const std::string& s, std::vector<int>& out) {
  for (const std::string& part : Split(s, ',')) {
    const size_t dash = part.find('-');
    try {
      const int a = std::stoi(part.substr(0, dash));
      const int b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
      if (a < 1 || b < a) return false;
      for (int k = a; k <= b; ++k) out.push_back(k);
    } catch (const std::exception&) {
      return false;
    }
  }
  return !out.empty();
}

inline const char* RebuildName(vellumor::TDocument::TRebuild r) {
  using R = vellumor::TDocument::TRebuild;
  switch (r) {
    case R::done: return "done";
    case R::nopages: return "nopages";
    case R::nothingadded: return "nothingadded";
    case R::notwritten: return "notwritten";
    case R::notcombined: return "notcombined";
    case R::stopped: return "stopped";
    case R::wrongpages: return "wrongpages";
    case R::notopened: return "notopened";
    case R::lost: return "lost";
  }
  return "?";
}

// The template beside the program or up to three folders above it (the build folder).
inline fs::path EmptyTemplate(const fs::path& program) {
  std::error_code ec;
  fs::path dir = fs::absolute(program, ec).parent_path();
  for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
    if (fs::is_regular_file(dir / "empty.dat", ec)) return dir / "empty.dat";
  return {};
}

// Runs one step; an empty text when it worked, else why not.
inline std::string RunStep(vellumor::TDocument& doc, const std::string& step, const fs::path& program) {
  using R = vellumor::TDocument::TRebuild;
  const size_t colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
  const auto count = static_cast<int>(doc.pages.Count());
  if (verb == "delete") {
    std::vector<int> list;
    if (!PageList(arg, list)) return "bad pages";
    for (int p : list)
      if (p <= count) doc.pages[static_cast<uint32_t>(p - 1)].deleted = true;
    const R r = doc.RemoveMarkedPages();
    return r == R::done ? "" : RebuildName(r);
  }
  if (verb == "move") {
    const size_t gt = arg.find('>');
    std::vector<int> list;
    if (gt == std::string::npos || !PageList(arg.substr(0, gt), list)) return "bad move";
    const int to = std::atoi(arg.substr(gt + 1).c_str());
    if (list.back() > count || to < 1) return "bad move";
    doc.MovePageBlock(list.front() - 1, list.back() - list.front() + 1, to - 1);
    return "";
  }
  if (verb == "rotate") {
    const std::vector<std::string> parts = Split(arg, ':');
    std::vector<int> list;
    if (parts.size() != 2 || !PageList(parts[0], list)) return "bad rotate";
    const int degrees = std::atoi(parts[1].c_str());
    if (degrees % 90 != 0) return "bad rotate";
    for (int p : list) {
      if (p > count) continue;
      int32_t& rotate = doc.pages[static_cast<uint32_t>(p - 1)].rotate;
      for (int k = 0; k < std::abs(degrees) / 90; ++k) rotate = doc.TurnedRotate(rotate, degrees < 0 ? -1 : 1);
    }
    return "";
  }
  if (verb == "turn") {
    const std::vector<std::string> parts = Split(arg, ':');
    std::vector<int> list;
    if (parts.size() != 2 || !PageList(parts[0], list)) return "bad turn";
    const float degrees = std::stof(parts[1]);
    for (int p : list)
      if (!doc.PageRotatePhysical(p, degrees, false)) return "not decoded";
    return "";
  }
  // ---- page geometry
  if (verb == "crop" || verb == "scale" || verb == "shift") {
    const std::vector<std::string> parts = Split(arg, ':');
    std::vector<int> list;
    if (parts.size() != 2 || !PageList(parts[0], list)) return "bad " + verb;
    std::vector<double> v;
    try {
      for (const std::string& n : Split(parts[1], ',')) v.push_back(std::stod(n));
    } catch (const std::exception&) {
      return "bad " + verb;
    }
    const size_t want = verb == "crop" ? 4 : verb == "scale" ? 1 : 2;
    if (v.size() != want) return "bad " + verb;
    for (int p : list) {
      if (p > count) continue;
      bool done = false;
      if (verb == "crop") {
        vellumor::TDocument::TCropMargins m;
        m.left = v[0];
        m.top = v[1];
        m.right = v[2];
        m.bottom = v[3];
        done = doc.SetCropMargins(p, m);
      } else if (verb == "scale") {
        done = doc.ScalePageContent(p, v[0]);
      } else {
        done = doc.MovePageContent(p, v[0], v[1]);
      }
      if (!done) return "page " + std::to_string(p) + " unchanged";
    }
    return "";
  }
  if (verb == "margin") {
    const std::vector<std::string> parts = Split(arg, ',');
    if (parts.size() != 2) return "bad margin";
    double mx = 0, my = 0;
    try {
      mx = std::stod(parts[0]);
      my = std::stod(parts[1]);
    } catch (const std::exception&) {
      return "bad margin";
    }
    return doc.AddCropMargin(mx, my) == 0 ? "" : "not decoded";
  }
  if (verb == "unrotate") return doc.RemoveLogicalRotation() == 0 ? "" : "not decoded";
  if (verb == "append") {
    const R r = doc.AppendFilesToDocument({fs::path(arg)});
    return r == R::done ? "" : RebuildName(r);
  }
  if (verb == "insert-empty") {
    const size_t x = arg.find('x');
    const int at = std::atoi(arg.substr(0, x).c_str());
    const int n = x == std::string::npos ? 1 : std::atoi(arg.substr(x + 1).c_str());
    const fs::path empty = EmptyTemplate(program);
    if (empty.empty()) return "no empty.dat";
    if (at < 1 || n < 1) return "bad insert";
    const R r = doc.AppendFilesToDocument(std::vector<fs::path>(static_cast<size_t>(n), empty));
    if (r != R::done) return RebuildName(r);
    const auto total = static_cast<int32_t>(doc.pages.Count());
    doc.MovePageBlock(total - n, n, at - 1);
    return "";
  }
  // ---- splitting and mixing
  if (verb == "split") {
    // Every page as a part file: PATH with the page number before its extension.
    if (arg.empty()) return "bad split";
    for (int k = 1; k <= count; ++k) {
      std::vector<bool> keep(static_cast<size_t>(count), false);
      keep[static_cast<size_t>(k - 1)] = true;
      if (doc.WritePagePart(vellumor::TDocument::SplitPartName(arg, k), keep) !=
          vellumor::TDocument::TPartWrite::written)
        return "part " + std::to_string(k) + " not written";
    }
    return "";
  }
  if (verb == "double") {
    const R r = doc.SplitDoublePages();
    return r == R::done ? "" : RebuildName(r);
  }
  if (verb == "mix") {
    const R r = doc.MixPagesWith(fs::path(arg));
    return r == R::done ? "" : RebuildName(r);
  }
  return "unknown step " + verb;
}

// Runs the steps in order, stopping at the first failure, and saves what the document is then.
inline std::string Run(vellumor::TDocument& doc, const std::string& ops, const fs::path& outdir, const fs::path& file,
                       const fs::path& program, std::string (*jsonstring)(const std::string&)) {
  const auto start = std::chrono::steady_clock::now();
  std::string failure;
  for (const std::string& step : Split(ops, ';')) {
    if (step.empty()) continue;
    failure = RunStep(doc, step, program);
    if (!failure.empty()) {
      failure = step + ": " + failure;
      break;
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const fs::path out = outdir / (file.stem().string() + "-pageop.pdf");
  doc.notrealsave = 1;
  const int saved = doc.pages.Count() > 0 ? doc.SaveDocumentTo(out, false) : 0;
  doc.notrealsave = 0;
  return std::string("{\"ok\":") + (failure.empty() && saved == 1 ? "true" : "false") +
         ",\"failure\":" + jsonstring(failure) + ",\"pages\":" + std::to_string(doc.pages.Count()) +
         ",\"file\":" + jsonstring(saved == 1 ? out.string() : "") + ",\"ms\":" + std::to_string(ms) + "}";
}

}  // namespace pageops

}  // namespace probe
