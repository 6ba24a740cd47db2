// pdfprobe --textcmd OPS --save OUT_DIR FILE...: commands on whole text runs of each opened file
// without a window, then the save as OUT_DIR/<stem>-textcmd.pdf. OPS is a list separated by ";";
// R counts the text runs of page P from 0:
//   change:P:R:TEXT                       run R shows TEXT ("↔" between its strings)
//   delete:P:R                            run R's strings emptied
//   replace:P:R:TEXT                      run R emptied and TEXT added at its start in its font
//   font:P:R:FONT,SIZE%,ANGLE,SKEWX,SKEWY run R in FONT (a font name of page P), its text
//                                         written in that font's codes; FONT "+FACE" (or
//                                         "+FACE:unicode") adds the installed FACE, embedded,
//                                         as the Font dialog's "Add new font..." adds it
//   count                                 the characters of every run of the document
//   justify:P:MODE:R,R                    runs R lined up as the Justify commands line up the
//                                         selected runs (MODE left, right, centre or both),
//                                         measured as a paint at 96 dpi, zoom 100 sets them
//   merge                                 runs next to each other joined on every page
// The JSON line gains "textcmd": each step's result ("" when it worked), the last count with
// and without white space, the pages the last merge wrote anew, the written file and the
// milliseconds.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QString>

#include "core/Helpers.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "objectedit/PageObjectsHold.h"
#include "platform/gdi/GdiFonts.h"
#include "textedit/CharacterCount.h"
#include "textedit/RunGeometry.h"
#include "textedit/RunStrings.h"
#include "textedit/TextBlockWriter.h"

namespace probe {

namespace textcmds {

namespace fs = std::filesystem;

inline std::vector<std::string> SplitN(const std::string& s, char sep, size_t most) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() + 1 < most) {
    const size_t at = s.find(sep, from);
    if (at == std::string::npos) break;
    parts.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(s.substr(from));
  return parts;
}

inline bool Whole(const std::string& s, int32_t& v) {
  try {
    size_t used = 0;
    v = std::stoi(s, &used);
    return used == s.size();
  } catch (const std::exception&) {
    return false;
  }
}

inline bool Real(const std::string& s, double& v) {
  try {
    size_t used = 0;
    v = std::stod(s, &used);
    return used == s.size() && std::isfinite(v);
  } catch (const std::exception&) {
    return false;
  }
}

// Index in texte of run r of page nr, the page interpreted; -1 none.
inline int32_t FindRun(vellumor::TDocument& doc, int32_t nr, int32_t r) {
  if (nr < 1 || static_cast<uint32_t>(nr) > doc.pages.Count()) return -1;
  const auto i = static_cast<uint32_t>(nr - 1);
  if (!vellumor::PageObjectsHeld(doc, i) && !vellumor::InterpretPageForCommand(doc, i)) return -1;
  int32_t seen = 0;
  for (uint32_t k = 0; k < doc.texte.Count(); ++k)
    if (doc.texte[k].page == nr && doc.texte[k].objtyp == vellumor::kObjText && seen++ == r)
      return static_cast<int32_t>(k);
  return -1;
}

inline std::string Hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The run's strings written with `texts` (one per string; empty strings with `empty`).
inline std::string WriteStrings(vellumor::TDocument& doc, int32_t nr, const vellumor::ttext& run,
                                const std::u16string& joined, bool empty) {
  using namespace vellumor;
  const std::vector<TRunString> strings = ReadRunStrings(doc, nr, {{run.streampos, run.streamend}}, run.fontnr);
  if (strings.empty()) return "no strings";
  const std::vector<std::u16string> texts = SplitJoinedText(joined, strings.size());
  std::vector<TStringOperand> ops;
  std::vector<std::optional<std::string>> replacement;
  TPageRec& page = *doc.pages.GetObject(static_cast<uint32_t>(nr - 1));
  const std::vector<uint8_t>& old = page.content.Bytes();
  const std::span<const uint8_t> content(old.data(), std::min(old.size(), static_cast<size_t>(std::max(page.contentlen, 0))));
  if (empty) EmptyRunStrings(doc, content, strings, true, ops, replacement);
  for (size_t i = 0; i < strings.size() && !empty; ++i) {
    ops.push_back(strings[i].op);
    std::optional<TMissingCharacter> missing;
    replacement.push_back(EncodeRunString(doc, strings[i], texts[i], -1, missing));
    if (missing) return "missing " + Hex(missing->ch);
  }
  std::vector<uint8_t> out = ReplaceStringOperands(content, ops, replacement);
  page.contentlen = static_cast<int32_t>(out.size());
  page.content = std::move(out);
  page.changed = true;
  return "";
}

// justify:P:MODE:R,R on the runs of page P as a paint at 96 dpi, zoom 100 measures them.
inline std::string Justify(vellumor::TDocument& doc, const std::string& arg) {
  using namespace vellumor;
  const std::vector<std::string> parts = SplitN(arg, ':', 3);
  static const char* const modes[] = {"left", "right", "centre", "both"};
  int32_t nr = 0, mode = -1;
  for (int32_t m = 0; m < 4 && parts.size() == 3; ++m)
    if (parts[1] == modes[m]) mode = m;
  if (parts.size() != 3 || !Whole(parts[0], nr) || mode < 0) return "justify:P:left|right|centre|both:R,R";
  if (FindRun(doc, nr, 0) < 0) return "no such run";
  std::vector<int32_t> onpage;
  for (uint32_t k = 0; k < doc.texte.Count(); ++k)
    if (doc.texte[k].page == nr && doc.texte[k].objtyp == kObjText) onpage.push_back(static_cast<int32_t>(k));
  std::vector<int32_t> runs;
  for (const std::string& r : SplitN(parts[2], ',', SIZE_MAX)) {
    int32_t n = 0;
    if (!Whole(r, n) || n < 0 || static_cast<size_t>(n) >= onpage.size()) return "no such run " + r;
    runs.push_back(onpage[static_cast<size_t>(n)]);
  }
  MeasurePageRunRects(doc.pages, doc.texte, nr, kHeadlessDpi, kHeadlessZoom);
  if (doc.JustifyRuns(nr, std::move(runs), mode, false, ViewUnits(kHeadlessDpi, kHeadlessZoom)) == 0)
    return "no run with text";
  return "";
}

inline std::string RunStep(vellumor::TDocument& doc, const std::string& step, int64_t& count, int64_t& nospace,
                           std::string& merged) {
  using namespace vellumor;
  const size_t colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (verb == "merge" && colon == std::string::npos) {
    merged.clear();
    for (int32_t p : doc.MergeTextRunsOfAllPages(doc.MergeWalkWithoutView()))
      merged += (merged.empty() ? "" : ",") + std::to_string(p);
    return "";
  }
  if (verb == "justify") {
    const std::string failure = Justify(doc, arg);
    int32_t nr = 0;
    if (failure.empty() && Whole(SplitN(arg, ':', 2)[0], nr)) doc.InterpretPageAgain(nr - 1);
    return failure;
  }
  if (verb == "count") {
    count = nospace = 0;
    for (uint32_t i = 0; i < doc.pages.Count(); ++i) {
      const bool held = PageObjectsHeld(doc, i);
      if (!held && !InterpretPageForCommand(doc, i)) continue;
      for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
        const ttext& o = doc.texte[k];
        if (o.page != static_cast<int32_t>(i) + 1 || o.objtyp != kObjText || !o.textobj) continue;
        const TFontRec* f = o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < doc.fonts.Count()
                                ? &doc.fonts[static_cast<uint32_t>(o.fontnr)]
                                : nullptr;
        const std::u16string shown = MakeUpStr2tt2W(o.textobj->ntext, f);
        int64_t blank = 0;
        const int64_t n = CountShownCharacters(shown, &blank);
        count += n;
        nospace += n - blank;
      }
      if (!held) GiveBackPageObjects(doc, i);
    }
    return "";
  }
  const std::vector<std::string> parts = SplitN(arg, ':', 3);
  int32_t nr = 0, r = 0;
  if (parts.size() < 2 || !Whole(parts[0], nr) || !Whole(parts[1], r)) return "P:R expected";
  const int32_t index = FindRun(doc, nr, r);
  if (index < 0) return "no such run";
  const ttext run = doc.texte[static_cast<uint32_t>(index)];
  const std::u16string text = parts.size() > 2 ? QString::fromStdString(parts[2]).toStdU16String() : u"";
  std::string failure;
  if (verb == "change" && parts.size() == 3) {
    failure = WriteStrings(doc, nr, run, text, false);
  } else if (verb == "delete" && parts.size() == 2) {
    failure = WriteStrings(doc, nr, run, {}, true);
  } else if (verb == "replace" && parts.size() == 3) {
    failure = WriteStrings(doc, nr, run, {}, true);
    if (failure.empty()) {
      TTextBlock block;
      block.ppx = run.xp;
      block.ppy = run.yp - run.hoch;
      block.size = run.fsize;
      block.fillcolor = RgbColorOperator(0, 0, 0, false);
      block.strokecolor = RgbColorOperator(0, 0, 0, true);
      block.fontname = WideToByteString(doc.RunFontName(run.fontnr, nr - 1));
      const bool twobyte = run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < doc.fonts.Count() &&
                           doc.fonts[static_cast<uint32_t>(run.fontnr)].hasdescendant;
      block.shows.push_back(TextShowOperand(doc.DeMakeUpStrtt2tt2(text, run.fontnr, false), twobyte));
      block.lengths.push_back(text.size());
      const TTextBlockParts blockparts = BuildTextBlock(block);
      TPageRec& page = *doc.pages.GetObject(static_cast<uint32_t>(nr - 1));
      std::vector<uint8_t> out(blockparts.front.begin(), blockparts.front.end());
      const std::vector<uint8_t>& old = page.content.Bytes();
      out.insert(out.end(), old.begin(),
                 old.begin() + static_cast<std::ptrdiff_t>(std::min(old.size(), static_cast<size_t>(page.contentlen))));
      out.insert(out.end(), blockparts.back.begin(), blockparts.back.end());
      page.contentlen = static_cast<int32_t>(out.size());
      page.content = std::move(out);
      page.changed = true;
    }
  } else if (verb == "font" && parts.size() == 3) {
    const std::vector<std::string> v = SplitN(parts[2], ',', 5);
    double size = 0, angle = 0, skewx = 0, skewy = 0;
    if (v.size() != 5 || !Real(v[1], size) || !Real(v[2], angle) || !Real(v[3], skewx) || !Real(v[4], skewy))
      return "font:P:R:FONT,SIZE%,ANGLE,SKEWX,SKEWY";
    int32_t fontnr = -1;
    std::string fontname = v[0];
    if (v[0].size() > 1 && v[0][0] == '+') {
      const std::string unicode = ":unicode";
      const bool wide = v[0].ends_with(unicode);
      const std::string face = v[0].substr(1, v[0].size() - 1 - (wide ? unicode.size() : 0));
      // The dialog offers installed faces only: a name fontconfig would stand another face in for is refused.
      if (!gdi::IsFontInstalled(QString::fromStdString(face).toStdU16String())) return "no installed font " + face;
      const std::u16string added =
          doc.AddInstalledFont(QString::fromStdString(face).toStdU16String(), false, false, 0, true, wide);
      if (added.empty()) return "no installed font " + face;
      fontnr = static_cast<int32_t>(doc.fonts.Count()) - 1;
      fontname = WideToByteString(added);
    }
    const std::u16string name = QString::fromStdString(v[0]).toStdU16String();
    for (uint32_t i = 0; i < doc.fonts.Count() && fontnr < 0 && !name.empty(); ++i)
      if (doc.RunFontName(static_cast<int32_t>(i), nr - 1) == name) fontnr = static_cast<int32_t>(i);
    if (fontnr < 0) return "no font " + v[0] + " on the page";
    const std::optional<std::array<double, 4>> m = TDocument::RunFontMatrix(run.matrix0, angle, skewx, skewy, size);
    if (!m) return "size or skew refused";
    TDocument::TRunFont f;
    f.fontname = fontname;
    f.fontnr = fontnr;
    f.matrix = m;
    const TDocument::TRunFontResult result = doc.SetRunFont(nr, static_cast<uint32_t>(index), f);
    static const char* const why[] = {"", "size or scaling 0", "clipping run", "run not found", "missing"};
    if (result.refusal != 0)
      failure = std::string(why[std::clamp(result.refusal, 0, 4)]) + (result.refusal == 4 ? " " + Hex(result.missing) : "");
  } else {
    return "unknown step " + verb;
  }
  if (failure.empty()) doc.InterpretPageAgain(nr - 1);
  return failure;
}

inline std::string Run(vellumor::TDocument& doc, const std::string& ops, const fs::path& outdir, const fs::path& file,
                       std::string (*jsonstring)(const std::string&)) {
  const auto start = std::chrono::steady_clock::now();
  std::string steps;
  bool ok = true;
  int64_t count = -1, nospace = -1;
  std::string merged;
  std::istringstream in(ops);
  std::string step;
  while (std::getline(in, step, ';')) {
    if (step.empty()) continue;
    const std::string result = RunStep(doc, step, count, nospace, merged);
    ok = ok && result.empty();
    steps += (steps.empty() ? "" : ",") + jsonstring(result);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const fs::path out = outdir / (file.stem().string() + "-textcmd.pdf");
  doc.notrealsave = 1;
  const int saved = doc.pages.Count() > 0 ? doc.SaveDocumentTo(out, false) : 0;
  doc.notrealsave = 0;
  return std::string("{\"ok\":") + (ok && saved == 1 ? "true" : "false") + ",\"steps\":[" + steps +
         "],\"count\":" + std::to_string(count) + ",\"nospace\":" + std::to_string(nospace) +
         ",\"merged\":[" + merged + "],\"file\":" + jsonstring(saved == 1 ? out.string() : "") +
         ",\"ms\":" + std::to_string(ms) + "}";
}

}  // namespace textcmds

}  // namespace probe
