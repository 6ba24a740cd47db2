// pdfprobe --objectop OPS --save OUT_DIR FILE...: restyles page objects of each opened file
// without a window and saves the result as OUT_DIR/<stem>-objectop.pdf. OPS is a list separated
// by ";", acting on the objects the last select chose:
//   select:P:text|paths|pictures|all[:i,j]   page P's objects of that kind (i, j: their numbers
//                                            among that kind from 0; all of them without)
//   color:line=RRGGBB | color:fill=RRGGBB     line colour (text and strokes) or fill colour
//   width:W                                  line width in page units
//   fill:0|1|2                               border only, filled, filled with border
//   rule:evenodd|nonzero:I                   fill rule of path I (among the page's paths)
//   opacity:S,F                              stroking and non-stroking opacity in percent
//   font:[NAME],PCT                          each run in font NAME (as the page names it, /F1;
//                                            the run's own when empty) at PCT percent of its size
//   fontall:[NAME],PCT                       the same for every run of the document (NAME a
//                                            font every page lists)
//   foreground:RRGGBB                        every text run of the document in that colour
//   noshading:P                              the shadings of page P removed
//   outline:, vectortext:, source:           text as outlines and the page source (ProbeOutlines.h)
//   redact:P:X1,Y1,X2,Y2                     page P's area (page units from its MediaBox's
//                                            lower-left corner) redacted, covered in black
//   point:CMD:I:N[:X,Y], ungroup:P:I|all,     path editing (ProbeRedaction.h)
//   split:P:I, delpath:P:I
// background:P:RRGGBB needs the window's shape tool and is refused here.
// The JSON line gains "objectop": whether every step worked, the first failure, the objects
// changed and the text runs left as they were, the written file and the milliseconds.
#pragma once

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "ProbeOutlines.h"
#include "ProbeRedaction.h"

namespace probe {

namespace objectops {

namespace fs = std::filesystem;

inline std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

inline bool Color(const std::string& hex, uint32_t& value) {
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long rgb = std::stoul(hex, nullptr, 16);
  value = static_cast<uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

inline bool Number(const std::string& s, double& v) {
  try {
    size_t used = 0;
    v = std::stod(s, &used);
    return used == s.size() && std::isfinite(v);
  } catch (const std::exception&) {
    return false;
  }
}

struct TState {
  int32_t page = 0;  // the page of the last select
  int32_t changed = 0, leftalone = 0;
};

inline bool Plain(const vellumor::ttext& o) {
  return o.objtyp <= vellumor::kObjPath && !o.saveclippath && !o.restoreclippath;
}

inline bool HoldPage(vellumor::TDocument& doc, int32_t nr) {
  if (nr < 1 || static_cast<uint32_t>(nr) > doc.pages.Count()) return false;
  const auto i = static_cast<uint32_t>(nr - 1);
  return vellumor::PageObjectsHeld(doc, i) || vellumor::InterpretPageForCommand(doc, i);
}

inline void Apply(vellumor::TDocument& doc, TState& st, int32_t nr, const vellumor::TDocument::TRestyle& r) {
  const vellumor::TDocument::TRestyleCount n = doc.RestyleSelectedObjects(nr, r);
  st.changed += n.changed;
  st.leftalone += n.leftalone;
  doc.maintainselection = true;
  doc.InterpretPageAgain(nr - 1);
}

// Every page's text runs, as "Set font color of all text" does. The window's list holds the
// pages on view, and its run interprets every other page for itself and gives it back after;
// the probe, which interpreted every page for its report, starts from an empty list likewise,
// so that no page's new objects move the whole document's behind them.
// `change` takes each page's number with its text runs selected.
template <class Change>
inline void EachPagesText(vellumor::TDocument& doc, const Change& change) {
  doc.texte.Clear();
  for (uint32_t i = 0; i < doc.pages.Count(); ++i) doc.pages[i].interpreted = false;
  for (uint32_t i = 0; i < doc.pages.Count(); ++i) {
    const auto nr = static_cast<int32_t>(i) + 1;
    if (!HoldPage(doc, nr)) continue;
    for (uint32_t k = 0; k < doc.texte.Count(); ++k)
      doc.texte[k].selected = doc.texte[k].page == nr && doc.texte[k].objtyp == vellumor::kObjText;
    change(nr);
    vellumor::GiveBackPageObjects(doc, i);
  }
}

inline void AllText(vellumor::TDocument& doc, TState& st, const vellumor::TDocument::TRestyle& r) {
  EachPagesText(doc, [&](int32_t nr) { Apply(doc, st, nr, r); });
}

// The font named `name` on page nr (from 1) as the page lists it, -1 when it has none.
inline int32_t FontOnPage(const vellumor::TDocument& doc, const std::string& name, int32_t nr) {
  const std::u16string wanted(name.begin(), name.end());
  for (uint32_t i = 0; i < doc.fonts.Count(); ++i)
    if (doc.RunFontName(static_cast<int32_t>(i), nr - 1) == wanted) return static_cast<int32_t>(i);
  return -1;
}

// The selected runs of page nr in font fontnr at factor times their size, their strings written
// anew in its codes, as "Font..." does with a font chosen.
inline void Refont(vellumor::TDocument& doc, TState& st, int32_t nr, int32_t fontnr, double factor) {
  char32_t missing = 0;
  const vellumor::TDocument::TRestyleCount n = doc.RefontSelectedRuns(nr, fontnr, factor, missing);
  st.changed += n.changed;
  st.leftalone += n.leftalone;
  doc.maintainselection = true;
  doc.InterpretPageAgain(nr - 1);
}

inline std::string RunStep(vellumor::TDocument& doc, TState& st, const std::string& step) {
  using vellumor::TDocument;
  const size_t colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
  const std::vector<std::string> parts = Split(arg, ':');
  TDocument::TRestyle r;
  if (auto done = RedactionStep(doc, st.changed, verb, parts)) return *done;
  if (auto done = PathStep(doc, st.changed, st.page, verb, parts)) return *done;
  if (verb == "select") {
    double p = 0;
    if (parts.size() < 2 || !Number(parts[0], p)) return "select:P:KIND[:i,j]";
    st.page = static_cast<int32_t>(p);
    if (!HoldPage(doc, st.page)) return "no such page";
    const std::string kind = parts[1];
    std::vector<int> which;
    if (parts.size() > 2)
      for (const std::string& n : Split(parts[2], ',')) which.push_back(std::stoi(n));
    int seen = 0;
    for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
      vellumor::ttext& o = doc.texte[k];
      o.selected = false;
      if (o.page != st.page || !Plain(o)) continue;
      const bool fits = kind == "all" || (kind == "text" && o.objtyp == vellumor::kObjText) ||
                        (kind == "paths" && o.objtyp == vellumor::kObjPath) ||
                        (kind == "pictures" && o.objtyp == vellumor::kObjPicture);
      if (!fits) continue;
      o.selected = which.empty() || std::find(which.begin(), which.end(), seen) != which.end();
      ++seen;
    }
    doc.globalrrepage = st.page;
    return "";
  }
  if (verb == "foreground") {
    uint32_t c = 0;
    if (!Color(arg, c)) return "foreground:RRGGBB";
    r.linecolor = c;
    AllText(doc, st, r);
    return "";
  }
  if (verb == "fontall") {
    double pct = 0;
    if (parts.empty() || Split(arg, ',').size() != 2 || !Number(Split(arg, ',')[1], pct) || pct <= 0)
      return "fontall:,PCT";
    const std::string name = Split(arg, ',')[0];
    if (!name.empty()) {
      // Every page's runs, each page naming the font as it lists it: as in the window, only a
      // font every page lists (or the program added for all pages) is offered.
      const auto pagecount = static_cast<int32_t>(doc.pages.Count());
      const int32_t fontnr = FontOnPage(doc, name, pagecount);
      if (fontnr < 0) return "no font " + name;
      const vellumor::TFontRec& font = doc.fonts[static_cast<uint32_t>(fontnr)];
      for (int32_t p = 0; !font.allpages && p < pagecount; ++p) {
        bool listed = false;
        for (uint32_t j = 0; font.usepages && j < font.usepages->Count() && !listed; ++j)
          listed = (*font.usepages)[j] == p;
        if (!listed) return "font " + name + " is not on every page";
      }
      EachPagesText(doc, [&](int32_t nr) { Refont(doc, st, nr, fontnr, pct / 100); });
      return "";
    }
    r.font = true;
    r.fontfactor = pct / 100;
    AllText(doc, st, r);
    return "";
  }
  if (verb == "noshading") {
    double p = 0;
    if (!Number(arg, p) || !HoldPage(doc, static_cast<int32_t>(p))) return "noshading:P";
    doc.RemoveShadings(static_cast<int32_t>(p));
    return "";
  }
  if (verb == "outline" || verb == "vectortext" || verb == "source")
    return probe::outlines::Step(doc, verb, arg, st.changed, st.leftalone, Split, Number);
  if (verb == "background") return "the page background needs the window's shape tool";
  if (st.page == 0) return "nothing selected";
  if (verb == "color") {
    uint32_t c = 0;
    if (arg.rfind("line=", 0) == 0 && Color(arg.substr(5), c))
      r.linecolor = c;
    else if (arg.rfind("fill=", 0) == 0 && Color(arg.substr(5), c))
      r.fillcolor = c;
    else
      return "color:line=RRGGBB|fill=RRGGBB";
  } else if (verb == "width") {
    double w = 0;
    if (!Number(arg, w)) return "width:W";
    r.linewidth = static_cast<float>(w);
  } else if (verb == "fill") {
    if (arg != "0" && arg != "1" && arg != "2") return "fill:0|1|2";
    r.fillmode = arg[0] - '0';
  } else if (verb == "opacity") {
    const std::vector<std::string> sf = Split(arg, ',');
    double s = 0, f = 0;
    if (sf.size() != 2 || !Number(sf[0], s) || !Number(sf[1], f)) return "opacity:S,F";
    r.opacity = std::pair<float, float>{static_cast<float>(s / 100), static_cast<float>(f / 100)};
  } else if (verb == "font") {
    const std::vector<std::string> np = Split(arg, ',');
    double pct = 0;
    if (np.size() != 2 || !Number(np[1], pct) || pct <= 0) return "font:,PCT";
    if (!np[0].empty()) {
      const int32_t fontnr = FontOnPage(doc, np[0], st.page);
      if (fontnr < 0) return "no font " + np[0] + " on the page";
      Refont(doc, st, st.page, fontnr, pct / 100);
      return "";
    }
    r.font = true;
    r.fontfactor = pct / 100;
  } else if (verb == "rule") {
    double i = 0;
    if (parts.size() != 2 || (parts[0] != "evenodd" && parts[0] != "nonzero") || !Number(parts[1], i))
      return "rule:evenodd|nonzero:I";
    int seen = 0;
    for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
      const vellumor::ttext& o = doc.texte[k];
      if (o.page != st.page || o.objtyp != vellumor::kObjPath || !Plain(o)) continue;
      if (seen++ != static_cast<int>(i)) continue;
      if (!doc.SetPathFillRule(k, parts[0] == "evenodd")) return "not a path that paints";
      ++st.changed;
      return "";
    }
    return "no such path";
  } else {
    return "unknown step " + verb;
  }
  Apply(doc, st, st.page, r);
  return "";
}

inline std::string Run(vellumor::TDocument& doc, const std::string& ops, const fs::path& outdir, const fs::path& file,
                       std::string (*jsonstring)(const std::string&)) {
  const auto start = std::chrono::steady_clock::now();
  std::string failure;
  TState st;
  for (const std::string& step : Split(ops, ';')) {
    if (step.empty()) continue;
    try {
      failure = RunStep(doc, st, step);
    } catch (const std::exception&) {
      failure = "bad number";
    }
    if (!failure.empty()) {
      failure = step + ": " + failure;
      break;
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const fs::path out = outdir / (file.stem().string() + "-objectop.pdf");
  doc.notrealsave = 1;
  const int saved = doc.pages.Count() > 0 ? doc.SaveDocumentTo(out, false) : 0;
  doc.notrealsave = 0;
  return std::string("{\"ok\":") + (failure.empty() && saved == 1 ? "true" : "false") +
         ",\"failure\":" + jsonstring(failure) + ",\"changed\":" + std::to_string(st.changed) +
         ",\"leftalone\":" + std::to_string(st.leftalone) + ",\"file\":" + jsonstring(saved == 1 ? out.string() : "") +
         ",\"ms\":" + std::to_string(ms) + "}";
}

}  // namespace objectops

}  // namespace probe
