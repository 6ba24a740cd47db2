// pdfprobe --canvas CALLS OUT [--pdfa]: writes OUT through the PDF-writing canvas from a list of
// calls and prints one JSON line: the file, whether it was written, the pages, and the canvas's
// message when a PDF/A claim was dropped. CALLS is the list itself, or @FILE for a file of it;
// calls are separated by ";" or line ends, their words by blanks:
//   size W H                         PageWidth, PageHeight
//   page                             NewPage
//   pen STYLE WIDTH RRGGBB           solid dash dot dashdot dashdotdot clear insideframe
//   brush solid RRGGBB | brush clear
//   font SIZE RRGGBB [bold] [italic] NAME...   the name is the rest of the call
//   move X Y | line X Y              MoveTo, LineTo
//   fillrect X1 Y1 X2 Y2 | rect X1 Y1 X2 Y2
//   text X Y TEXT...                 TextOut of the UTF-8 rest; X or Y with a point: to 0.01 unit
//   picture X Y W H FILE             DrawDIB of a picture file
//   again X Y W H N                  DrawDIBOfImageNr
//   usejbig2 | usejpeg2000 | usetempfileforimages   switches, set before the document begins
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/PDFWriterCanvas.h"
#include "core/PdfStrings.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/FontconfigInit.h"

namespace probe::canvas {

inline std::vector<std::string> SplitCalls(const std::string& list) {
  std::vector<std::string> calls;
  std::string call;
  for (char c : list) {
    if (c == ';' || c == '\n' || c == '\r') {
      if (call.find_first_not_of(' ') != std::string::npos) calls.push_back(call);
      call.clear();
    } else {
      call += c;
    }
  }
  if (call.find_first_not_of(' ') != std::string::npos) calls.push_back(call);
  return calls;
}

// The words of a call; `rest` receives what follows the first `keep` words, unsplit.
inline std::vector<std::string> Words(const std::string& call, size_t keep, std::string* rest) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < call.size()) {
    at = call.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    if (rest && words.size() == keep) {
      *rest = call.substr(at);
      break;
    }
    const size_t end = std::min(call.find(' ', at), call.size());
    words.push_back(call.substr(at, end - at));
    at = end;
  }
  return words;
}

inline uint32_t Colour(const std::string& hex) {
  const uint32_t rgb = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
  // RRGGBB to the canvas's red-in-the-low-byte order.
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// Runs the calls; false with `error` set on a call it does not know.
inline bool Draw(vellumor::TPDFCanvas& c, const std::vector<std::string>& calls, std::string& error) {
  using namespace vellumor;
  for (const std::string& call : calls) {
    std::string rest;
    const std::vector<std::string> w = Words(call, 3, &rest);
    const std::vector<std::string> all = Words(call, 100, nullptr);
    const std::string& op = w.empty() ? call : w[0];
    const auto n = [&](size_t i) { return i < all.size() ? std::atoi(all[i].c_str()) : 0; };
    if (op == "usejbig2" || op == "usejpeg2000" || op == "usetempfileforimages") continue;
    if (op == "size") {
      c.PageWidth = n(1), c.PageHeight = n(2);
    } else if (op == "page") {
      c.NewPage();
    } else if (op == "pen" && all.size() >= 4) {
      static const std::pair<const char*, TCanvasPenStyle> styles[] = {
          {"solid", TCanvasPenStyle::Solid},     {"dash", TCanvasPenStyle::Dash},
          {"dot", TCanvasPenStyle::Dot},         {"dashdot", TCanvasPenStyle::DashDot},
          {"dashdotdot", TCanvasPenStyle::DashDotDot}, {"clear", TCanvasPenStyle::Clear},
          {"insideframe", TCanvasPenStyle::InsideFrame}};
      bool known = false;
      for (const auto& [name, style] : styles)
        if (w[1] == name) c.pen.style = style, known = true;
      if (!known) return error = "unknown pen style: " + w[1], false;
      c.pen.width = n(2);
      c.pen.color = Colour(all[3]);
    } else if (op == "brush" && w.size() >= 2) {
      c.brush.style = w[1] == "clear" ? TCanvasBrushStyle::Clear : TCanvasBrushStyle::Solid;
      if (w.size() >= 3) c.brush.color = Colour(w[2]);
    } else if (op == "font" && w.size() >= 3) {
      c.font.size = n(1);
      c.font.color = Colour(w[2]);
      c.font.style = 0;
      std::string name = rest;
      for (bool more = true; more;) {
        more = false;
        for (const auto& [word, bit] : {std::pair<std::string, uint8_t>{"bold ", kCanvasFontBold}, {"italic ", kCanvasFontItalic}})
          if (name.starts_with(word)) {
            c.font.style |= bit;
            name.erase(0, word.size());
            more = true;
          }
      }
      c.font.name = Utf8ToUtf16(name);
    } else if (op == "move") {
      c.MoveTo(n(1), n(2));
    } else if (op == "line") {
      c.LineTo(n(1), n(2));
    } else if (op == "fillrect" || op == "rect") {
      if (op == "rect") c.Rectangle(n(1), n(2), n(3), n(4));
      else c.FillRect(n(1), n(2), n(3), n(4));
    } else if (op == "text" && w.size() >= 3) {
      const std::u16string text = Utf8ToUtf16(rest);
      if (w[1].find('.') != std::string::npos || w[2].find('.') != std::string::npos)
        c.TextOut(std::atof(w[1].c_str()), std::atof(w[2].c_str()), std::u16string_view(text));
      else
        c.TextOut(n(1), n(2), std::u16string_view(text));
    } else if (op == "picture" || op == "again") {
      std::string tail;
      const std::vector<std::string> p = Words(call, 5, &tail);
      if (p.size() < 5) return error = "too few words: " + call, false;
      const auto a = [&](size_t i) { return std::atoi(p[i].c_str()); };
      if (op == "again") {
        c.DrawDIBOfImageNr(a(1), a(2), a(3), a(4), std::atoi(tail.c_str()), 0, 0, 1, 1);
      } else {
        dib picture = OpenDib(std::filesystem::path(tail), kDibOpenAuto);
        if (!picture.poi) return error = "cannot read the picture " + tail, false;
        c.DrawDIB(a(1), a(2), a(3), a(4), picture, 0, 0, DibWidth(picture), DibHeight(picture));
        FreeDib(picture);
      }
    } else {
      return error = "unknown call: " + call, false;
    }
  }
  return true;
}

// Handles --canvas; false when the arguments are not a canvas run.
inline bool Run(const std::vector<std::string>& args, int& result,
                const std::function<std::string(const std::string&)>& json) {
  if (args.size() < 4 || args[1] != "--canvas") return false;
  std::string list = args[2];
  if (list.starts_with("@")) {
    std::ifstream in(list.substr(1), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    list = s.str();
  }
  const std::vector<std::string> calls = SplitCalls(list);
  testsupport::LoadFontconfigOutsideLeakCheck();
  vellumor::TPDFCanvas c;
  c.ispdfa = args.size() > 4 && args[4] == "--pdfa";
  for (const std::string& call : calls) {
    const std::vector<std::string> w = Words(call, 1, nullptr);
    if (w.empty()) continue;
    if (w[0] == "usejbig2") c.usejbig2 = true;
    if (w[0] == "usejpeg2000") c.usejpeg2000 = true;
    if (w[0] == "usetempfileforimages") c.usetempfileforimages = true;
  }
  std::string error;
  bool written = false;
  int pages = 1;
  for (const std::string& call : calls) pages += Words(call, 100, nullptr) == std::vector<std::string>{"page"};
  if (!c.BeginDoc(args[3])) {
    error = "the file cannot be created";
  } else if (!Draw(c, calls, error)) {
    c.AbortDoc();
  } else {
    written = c.EndDoc();
  }
  std::cout << "{\"canvas\":" << json(args[3]) << ",\"written\":" << (written ? "true" : "false")
            << ",\"pages\":" << (written ? pages : 0);
  if (!error.empty()) std::cout << ",\"error\":" << json(error);
  if (!c.EndDocMessage().empty()) std::cout << ",\"message\":" << json(c.EndDocMessage());
  std::cout << "}\n";
  result = written ? 0 : 1;
  return true;
}

}  // namespace probe::canvas
