// pdfprobe --bitmap SCRIPT IN OUT.png [--mask M.png]: loads the picture IN into a bitmap editor
// frame without a window, runs the script's lines, writes the picture (and the selection mask,
// white = selected) as PNG and prints one JSON line: undo entries, selrect, outline points,
// floating, changed, caption, status panels, messages and milliseconds.
// Script lines (# starts a comment; numbers decimal or 0x hex; X, Y in paint-box pixels):
//   tool zoom|hand|select|freesel|magic|drop|brush|clone|replace|retouch|fill|text|line|shape|none
//   set width|kind|style|tolerance|fillstyle|direction|clonemode|retouchmode|size|shape|hardness|
//       density|transparency VALUE
//   col1 V | col2 V | seed N | viewport W H | pattern FILE | escape PERCENT (long work stops there)
//   press X Y [left|right|middle] [shift] [ctrl] [alt] | move X Y [mods] | release X Y [button] [mods]
//   zoomin X Y | zoomout X Y | selectall | selectnone | invert | float | defloat | undo
//   filter NAME ARGS (the picture operations: ProbeBitmapFilters.h)
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeBitmapFilters.h"
#include "bitmapeditor/PictureFrame.h"
#include "core/Random.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace probe::bitmap {

inline std::string JsonText(const std::u16string& s) {
  std::string out = "\"";
  for (const char16_t c : s) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes, with the top five bits first: U+00E9 gives C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes of 4, 6 and 6 bits: U+20AC gives E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out + "\"";
}

// True only if the whole word is a number. After false, `v` may still hold the leading digits
// ("12px" leaves 12), so callers must not use it.
inline bool Number(const std::string& word, int64_t& v) {
  try {
    size_t used = 0;
    // Base 0 lets the prefix choose the base: 0x10 is 16. Words without digits and values out of
    // range throw, which the handler turns into false.
    v = std::stoll(word, &used, 0);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

// Runs the script on the frame; an unknown or malformed line stops with its message.
inline bool RunScript(vellumor::TPictureFrame& f, std::istream& script, std::string& error) {
  using namespace vellumor;
  static const std::map<std::string, TEditorTool> tools{
      {"zoom", TEditorTool::zoom},       {"hand", TEditorTool::hand},       {"select", TEditorTool::select},
      {"freesel", TEditorTool::freesel}, {"magic", TEditorTool::magic},     {"drop", TEditorTool::drop},
      {"brush", TEditorTool::brush},     {"clone", TEditorTool::clone},     {"replace", TEditorTool::replace},
      {"retouch", TEditorTool::retouch}, {"fill", TEditorTool::fill},       {"text", TEditorTool::text},
      {"line", TEditorTool::line},       {"shape", TEditorTool::shape},     {"none", TEditorTool::none}};
  TPictureFrameHost& host = f.Host();
  TToolOptions& o = host.options;
  // Unlike `tools` this map cannot be static: it holds pointers into the options of this frame's
  // host, which would be stale for the next frame.
  const std::map<std::string, int32_t*> options{
      {"width", &o.BreitEdit},         {"kind", &o.TypBox},          {"style", &o.StilBox},
      {"tolerance", &o.TolEdit},       {"fillstyle", &o.FillStyleBox}, {"direction", &o.DirectBox},
      {"clonemode", &o.CloneBox},      {"retouchmode", &o.RetouchBox}, {"size", &o.SizeEdit},
      {"shape", &o.FormBox},           {"hardness", &o.HardEdit},    {"density", &o.DensEdit},
      {"transparency", &o.OpaCityEdit}};
  std::string text;
  int lineNo = 0;
  while (std::getline(script, text)) {
    ++lineNo;
    // Cuts at the first # wherever it stands, so no word can contain one, not even a file name.
    // Words are then split at white space, so file names cannot hold blanks either.
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Returns false so that a caller can report and leave in one statement. `why` may be `error`
    // itself, as for filter lines: the new text is complete before it is assigned.
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    // Has to come before the word loop below, which would reject operation names such as FlipH as
    // unknown words.
    if (w[0] == "filter") {
      if (!RunFilterLine(f, w, error)) return fail(error);
      continue;
    }
    std::vector<int64_t> n;
    TShiftState mods;
    TMouseButton button = TMouseButton::left;
    // Sorts the words by kind, so modifiers and buttons may stand anywhere and `n` holds the
    // numbers alone: "press right 10 20 shift" gives n = {10, 20}. Words that are no numbers pass
    // for tool, set and pattern, whose names are looked up below or taken as a file.
    for (size_t i = 1; i < w.size(); ++i) {
      int64_t v = 0;
      if (Number(w[i], v)) n.push_back(v);
      else if (w[i] == "shift") mods.shift = true;
      else if (w[i] == "ctrl") mods.ctrl = true;
      else if (w[i] == "alt") mods.alt = true;
      else if (w[i] == "right") button = TMouseButton::right;
      else if (w[i] == "middle") button = TMouseButton::middle;
      else if (w[i] != "left" && w[0] != "tool" && w[0] != "set" && w[0] != "pattern") return fail("unknown word " + w[i]);
    }
    const std::string& c = w[0];
    // Surplus numbers are ignored. A line with too few fails its condition, drops through the
    // whole chain and ends at "cannot read".
    auto need = [&](size_t count) { return n.size() >= count; };
    auto xy = [&](int i) { return static_cast<int32_t>(n[static_cast<size_t>(i)]); };
    if (c == "tool" && w.size() == 2 && tools.count(w[1])) host.tool = tools.at(w[1]);
    else if (c == "set" && w.size() == 3 && options.count(w[1]) && need(1)) *options.at(w[1]) = xy(0);
    else if (c == "col1" && need(1)) f.setcol1(static_cast<uint32_t>(n[0]));
    else if (c == "col2" && need(1)) f.setcol2(static_cast<uint32_t>(n[0]));
    else if (c == "seed" && need(1)) SeedRandom(static_cast<uint32_t>(n[0]));
    else if (c == "viewport" && need(2)) host.viewport = {xy(0), xy(1)};
    else if (c == "pattern" && w.size() == 2) host.pattern = OpenDib(w[1], kDibOpenAuto);
    else if (c == "escape" && need(1)) host.stopAtPercent = xy(0);
    else if (c == "press" && need(2)) f.PaintBox1MouseDown(button, mods, xy(0), xy(1));
    else if (c == "move" && need(2)) f.PaintBox1MouseMove(mods, xy(0), xy(1));
    else if (c == "release" && need(2)) f.PaintBox1MouseUp(button, mods, xy(0), xy(1));
    else if (c == "zoomin" && need(2)) f.ZoomInAt(xy(0), xy(1));
    else if (c == "zoomout" && need(2)) f.ZoomOutAt(xy(0), xy(1));
    else if (c == "selectall") f.SelectAll();
    else if (c == "selectnone") f.SelectNone();
    else if (c == "invert") f.SelectInvert();
    else if (c == "float") {
      // Floats only an active selection that is not floating yet, and only once the undo point is
      // saved. Otherwise the line does nothing and the script goes on.
      if (f.selaktiv && !f.DragingNotFinished && f.SaveForUndo()) f.MakeSelectionDragable();
    } else if (c == "defloat") f.FinishDraging();
    else if (c == "undo") f.LoadFromUndo();
    else return fail("cannot read \"" + text + "\"");
  }
  return true;
}

// args[2] to args[4] are the script, the input and the output. Returns 2 for wrong usage, 1 when
// reading, running or writing fails, and 0 after the JSON line. Failures are reported on stderr,
// so stdout gets nothing but that line.
inline int Run(const std::vector<std::string>& args) {
  using namespace vellumor;
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: pdfprobe --bitmap SCRIPT IN OUT.png [--mask M.png]\n");
    return 2;
  }
  std::string maskFile;
  // Stops one short of the end so that args[i + 1] exists: a final --mask without a file is
  // ignored. Of several, the last counts.
  for (size_t i = 5; i + 1 < args.size(); ++i)
    if (args[i] == "--mask") maskFile = args[i + 1];
  std::ifstream script(args[2]);
  if (!script) {
    std::fprintf(stderr, "cannot read %s\n", args[2].c_str());
    return 1;
  }
  dib picture = OpenDib(args[3], kDibOpenAuto);
  if (!picture.poi) {
    std::fprintf(stderr, "cannot read the picture %s\n", args[3].c_str());
    return 1;
  }
  TPictureFrame f;
  f.LoadPicture(picture, u"NONAME");
  // Started after loading and read before saving, so the time covers the script alone.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const bool ok = RunScript(f, script, error);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // A failed script leaves before either PNG is written.
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!SaveDib_(f.di, args[4], kDibSavePng)) {
    std::fprintf(stderr, "cannot write %s\n", args[4].c_str());
    return 1;
  }
  if (!maskFile.empty() && !SaveDib_(f.seldib, maskFile, kDibSavePng)) {
    std::fprintf(stderr, "cannot write %s\n", maskFile.c_str());
    return 1;
  }
  const TPictureFrameHost& h = f.Host();
  std::string messages = "[";
  for (size_t i = 0; i < h.messages.size(); ++i) messages += (i ? "," : "") + JsonText(h.messages[i]);
  messages += "]";
  // The arguments must keep the order of the format's fields. The JsonText temporaries live until
  // the call ends, so their c_str() pointers stay valid, and the cast makes the milliseconds match
  // %lld whatever type the clock counts in.
  std::printf(
      "{\"file\":%s,\"width\":%d,\"height\":%d,\"undo\":%d,\"selaktiv\":%s,\"selrect\":[%d,%d,%d,%d],\"outline\":%d,"
      "\"floating\":%s,\"changed\":%s,\"zoom\":[%d,%d],\"caption\":%s,\"status\":[%s,%s],\"messages\":%s,\"ms\":%lld}\n",
      JsonText(std::u16string(args[3].begin(), args[3].end())).c_str(), DibWidth(f.di), DibHeight(f.di), f.CanUndo,
      f.selaktiv ? "true" : "false", f.selrect.Left, f.selrect.Top, f.selrect.Right, f.selrect.Bottom, f.selpunkte.anz,
      f.DragingNotFinished ? "true" : "false", f.changed ? "true" : "false", f.zoomin, f.zoomout, JsonText(h.caption).c_str(),
      JsonText(h.status[0]).c_str(), JsonText(h.status[1]).c_str(), messages.c_str(), static_cast<long long>(ms));
  return 0;
}

}  // namespace probe::bitmap
