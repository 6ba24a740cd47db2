// A file's JSON line as the probe prints it, and the run of files read as documents without a
// window: the probe itself, and the window probe for its runs without a window (ProbeWindow.cpp).
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeAnnotations.h"
#include "ProbeCleanup.h"
#include "ProbeJson.h"
#include "ProbeObjects.h"
#include "ProbePictures.h"
#include "ProbeRepair.h"
#include "core/LimitCounts.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "support/FontconfigInit.h"

namespace probe {

namespace fs = std::filesystem;

// The peak resident size is reset before each file, so peak_kb is that file's own.
inline void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

inline long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

inline std::string JsonNumber(double v) {
  char num[64];
  std::snprintf(num, sizeof num, "%.3f", v);
  return num;
}

inline std::string JoinCounts(const std::vector<int>& counts) {
  std::string s;
  for (size_t i = 0; i < counts.size(); ++i) s += (i ? "," : "") + std::to_string(counts[i]);
  return s;
}

struct PageProbe {
  float media[4] = {0, 0, 0, 0};
  float crop[4] = {0, 0, 0, 0};  // the /CropBox as read; the media box when the page has none
  int rotate = 0;
};

// One font record: its /BaseFont without the slash (subset tag kept), its kind, and the
// flags the font list shows. `added` marks a record the program made (the default font).
struct FontProbe {
  std::string name;
  std::string type;
  bool embedded = false;
  bool tounicode = false;
  int obj = 0, gen = 0;
  bool added = false;
};

inline std::string FontTypeName(int32_t fonttype) {
  switch (fonttype) {
    case 1: return "Type1";
    case 2: return "TrueType";
    case 3: return "Type3";
    case 4: return "Type0";
    default: return "other";
  }
}

struct RenderedPage {
  int page = 0;
  int width = 0, height = 0;
  int state = 0;
  double ms = 0;
  int missing = 0;  // pictures painted as the missing-picture marker
  int annots = 0;
  // Objects composited through transparency layers, shadings painted, pattern fills.
  int64_t layers = 0, shadings = 0, patterns = 0;
  int fromappearance = 0;  // annotations painted from their appearance streams
  int owndrawn = 0;        // annotations drawn from their fields
  bool ok = false;
  bool toolarge = false;
};

struct Probe {
  std::vector<RenderedPage> rendered;
  bool render = false;
  // --icons: "Read in all page icons" (icons made, milliseconds).
  int icons = -1;
  double iconsms = 0;
  // --print: the printed file, whether printing succeeded, and its time.
  std::string printed;
  bool printok = false;
  double printms = 0;
  std::vector<int> printannots;  // annotations of each printed page
  std::string file;
  bool ok = false;
  bool er = false;
  bool repaired = false;
  int objects = 0;
  int road = 0;  // result of the direct road: 0 opened, 1 did not
  bool rewritten = false;  // opened through the rewriting pass
  bool encrypted = false;
  int encR = 0, encV = 0, encBits = 0;
  bool invalid = false;  // reported as no valid PDF file (message 26)
  int messages = 0;      // message boxes shown while opening
  std::string version;
  std::vector<PageProbe> pages;
  std::string title;
  int outline_items = 0;
  int named_dests = 0;
  int embedded_files = 0;
  std::vector<std::pair<std::string, int64_t>> embedded;  // listed embedded files: name, bytes
  int scripts = 0;
  std::vector<FontProbe> fonts;
  std::vector<probe::PageObjects> pageobjects;
  std::string pictures = "[]";
  std::string resources;  // the "resources" object
  std::string annotations;  // --annotations: the records of each page
  double interpret_ms = 0;
  double ms = 0;
  long peak_kb = 0;
  // --save: the unchanged and the edited save (result -1: not tried).
  struct Saved {
    std::string file;
    int result = -1;
    double ms = 0;
    int64_t size = 0;
    std::string message;  // why the save refused, when it did
  };
  Saved saved, edited;
  std::string pageop;  // --pageop: the steps' outcome (ProbePageOps.h)
  std::string objectop;  // --objectop: the restyle steps' outcome (ProbeObjectOps.h)
  std::string textcmd;   // --textcmd: the text run commands' outcome (ProbeTextCommands.h)
  std::string cleanup;  // --reduce and the other clean-up commands (ProbeCleanup.h)
  int removedpictures = -1;  // --remove-invalid-pictures
  std::string imagepdf;      // --image-pdf: the file written
  bool imagepdfok = false;
  double imagepdfms = 0;
  std::string imagepdfmessage;
  std::string extract;       // --extract: the file written, its pages, the milliseconds
  int shrinkresult = -1;     // --shrink
  double shrinkms = 0;

  std::string Json() const {
    std::string s = "{\"file\":" + JsonString(file);
    s += std::string(",\"ok\":") + (ok ? "true" : "false");
    s += std::string(",\"er\":") + (er ? "true" : "false");
    s += std::string(",\"repaired\":") + (repaired ? "true" : "false");
    s += ",\"objects\":" + std::to_string(objects);
    s += ",\"direct\":" + std::string(road == 0 ? "true" : "false");
    s += std::string(",\"road\":") + (road == 0 ? "\"direct\"" : rewritten ? "\"rewritten\"" : "\"none\"");
    if (encrypted)
      s += ",\"encryption\":{\"R\":" + std::to_string(encR) + ",\"V\":" + std::to_string(encV) +
           ",\"bits\":" + std::to_string(encBits) + "}";
    s += std::string(",\"invalid\":") + (invalid ? "true" : "false");
    s += ",\"messages\":" + std::to_string(messages);
    s += ",\"version\":" + JsonString(version);
    s += ",\"pages\":" + std::to_string(pages.size());
    s += ",\"boxes\":[";
    for (size_t i = 0; i < pages.size(); ++i) {
      const PageProbe& p = pages[i];
      if (i) s += ",";
      s += "{\"media\":[";
      for (int k = 0; k < 4; ++k) s += (k ? "," : "") + JsonNumber(p.media[k]);
      s += "],\"crop\":[";
      for (int k = 0; k < 4; ++k) s += (k ? "," : "") + JsonNumber(p.crop[k]);
      s += "],\"rotate\":" + std::to_string(p.rotate);
      if (i < pageobjects.size()) s += "," + pageobjects[i].Json();
      s += "}";
    }
    s += "]";
    s += ",\"title\":" + JsonString(title);
    s += ",\"outline_items\":" + std::to_string(outline_items);
    s += ",\"named_dests\":" + std::to_string(named_dests);
    s += ",\"embedded_files\":" + std::to_string(embedded_files);
    s += ",\"embedded\":[";
    for (size_t i = 0; i < embedded.size(); ++i)
      s += std::string(i ? "," : "") + "{\"name\":" + JsonString(embedded[i].first) +
           ",\"size\":" + std::to_string(embedded[i].second) + "}";
    s += "],\"scripts\":" + std::to_string(scripts);
    s += ",\"fonts\":[";
    for (size_t i = 0; i < fonts.size(); ++i) {
      const FontProbe& f = fonts[i];
      if (i) s += ",";
      s += "{\"name\":" + JsonString(f.name) + ",\"type\":" + JsonString(f.type);
      s += std::string(",\"embedded\":") + (f.embedded ? "true" : "false");
      s += std::string(",\"tounicode\":") + (f.tounicode ? "true" : "false");
      s += ",\"obj\":" + std::to_string(f.obj) + ",\"gen\":" + std::to_string(f.gen);
      s += std::string(",\"added\":") + (f.added ? "true" : "false") + "}";
    }
    s += "]";
    s += ",\"pictures\":" + pictures;
    if (!resources.empty()) s += ",\"resources\":" + resources;
    if (!annotations.empty()) s += ",\"annotations\":" + annotations;
    s += ",\"interpret_ms\":" + JsonNumber(interpret_ms);
    s += ",\"ms\":" + JsonNumber(ms);
    s += ",\"peak_kb\":" + std::to_string(peak_kb);
    if (render) {
      s += ",\"render\":[";
      for (size_t i = 0; i < rendered.size(); ++i) {
        const RenderedPage& r = rendered[i];
        if (i) s += ",";
        s += "{\"page\":" + std::to_string(r.page) + ",\"width\":" + std::to_string(r.width) +
             ",\"height\":" + std::to_string(r.height) + ",\"state\":" + std::to_string(r.state) +
             ",\"ms\":" + JsonNumber(r.ms) + ",\"missing_pictures\":" + std::to_string(r.missing) +
             ",\"annots\":" + std::to_string(r.annots) +
             ",\"annots_appearance\":" + std::to_string(r.fromappearance) +
             ",\"annots_own\":" + std::to_string(r.owndrawn) + ",\"layers\":" + std::to_string(r.layers) +
             ",\"shadings\":" + std::to_string(r.shadings) + ",\"patterns\":" + std::to_string(r.patterns) +
             ",\"ok\":" + (r.ok ? "true" : "false") +
             ",\"too_large\":" + (r.toolarge ? "true" : "false") + "}";
      }
      s += "]";
    }
    auto savedJson = [](const Saved& v) {
      return "{\"file\":" + JsonString(v.file) + ",\"result\":" + std::to_string(v.result) +
             ",\"ms\":" + JsonNumber(v.ms) + ",\"size\":" + std::to_string(v.size) +
             ",\"message\":" + JsonString(v.message) + "}";
    };
    if (saved.result >= 0) s += ",\"save\":" + savedJson(saved);
    if (edited.result >= 0) s += ",\"edit\":" + savedJson(edited);
    if (!pageop.empty()) s += ",\"pageop\":" + pageop;
    if (!objectop.empty()) s += ",\"objectop\":" + objectop;
    if (!textcmd.empty()) s += ",\"textcmd\":" + textcmd;
    if (!cleanup.empty()) s += ",\"cleanup\":" + cleanup;
    if (!extract.empty()) s += ",\"extract\":" + extract;
    if (!imagepdf.empty())
      s += ",\"image_pdf\":{\"file\":" + JsonString(imagepdf) + ",\"ok\":" + (imagepdfok ? "true" : "false") +
           ",\"ms\":" + JsonNumber(imagepdfms) + ",\"message\":" + JsonString(imagepdfmessage) + "}";
    if (removedpictures >= 0) s += ",\"removed_pictures\":" + std::to_string(removedpictures);
    if (shrinkresult >= 0)
      s += ",\"shrink\":{\"result\":" + std::to_string(shrinkresult) + ",\"ms\":" + JsonNumber(shrinkms) + "}";
    if (icons >= 0) s += ",\"icons\":{\"count\":" + std::to_string(icons) + ",\"ms\":" + JsonNumber(iconsms) + "}";
    if (!printed.empty())
      s += ",\"print\":{\"file\":" + JsonString(printed) + ",\"ok\":" + (printok ? "true" : "false") +
           ",\"ms\":" + JsonNumber(printms) + ",\"annots\":[" + JoinCounts(printannots) + "]}";
    return s + "}";
  }
};

// The graphics resources the file's records hold: colour spaces by kind, ExtGStates, soft masks,
// patterns, shadings, properties, and the functions read for them by type.
inline std::string ResourcesJson(vellumor::TDocument& form) {
  using namespace vellumor;
  static const char* kinds[] = {"device", "separation", "devicen", "indexed", "pattern", "lab"};
  int spaces[6] = {}, functions[5] = {}, smasks = 0;
  auto countfunction = [&](const TFunc* f) {
    if (f && f->FunctionType >= 0 && f->FunctionType <= 4) ++functions[f->FunctionType];
  };
  for (uint32_t i = 0; i < form.colors.Count(); ++i) {
    const TTColor& c = form.colors[i];
    if (c.kind >= 0 && c.kind <= 5) ++spaces[c.kind];
    countfunction(c.func.get());
  }
  for (uint32_t i = 0; i < form.GStates.Count(); ++i) smasks += form.GStates[i].smasksetted ? 1 : 0;
  for (uint32_t i = 0; i < form.shadings.Count(); ++i) countfunction(form.shadings[i].func.get());
  for (uint32_t i = 0; i < form.patterns.Count(); ++i) countfunction(form.patterns[i].shading.func.get());
  std::string s = "{\"colorspaces\":{";
  for (int k = 0; k < 6; ++k) s += std::string(k ? "," : "") + "\"" + kinds[k] + "\":" + std::to_string(spaces[k]);
  s += "},\"extgstates\":" + std::to_string(form.GStates.Count()) + ",\"smasks\":" + std::to_string(smasks) +
       ",\"patterns\":" + std::to_string(form.patterns.Count()) + ",\"shadings\":" +
       std::to_string(form.shadings.Count()) + ",\"properties\":" + std::to_string(form.properties.Count()) +
       ",\"functions\":{";
  for (int t = 0, first = 1; t <= 4; ++t) {
    if (t == 1) continue;
    s += std::string(first ? "" : ",") + "\"" + std::to_string(t) + "\":" + std::to_string(functions[t]);
    first = 0;
  }
  return s + "}}";
}

inline Probe ProbeFile(vellumor::TDocument& form, int& messages, const fs::path& path, std::vector<std::string>* lines,
                       const fs::path& pictures, bool annotations, bool interpret) {
  Probe p;
  p.file = path.string();
  messages = 0;
  ResetPeakMemory();
  auto start = std::chrono::steady_clock::now();
  p.ok = form.openthePDFnow(path);
  p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  p.peak_kb = PeakMemoryKb();
  p.road = form.directroadresult;
  p.rewritten = p.ok && p.road != 0;
  if (p.road != 0 && form.rewritepass.securityValues().encrypted) {
    const auto& params = form.rewritepass.encryptionParams();
    p.encrypted = true;
    p.encR = params.R;
    p.encV = params.V;
    p.encBits = params.R >= 5 ? 256 : params.keyLength * 8;
  }
  p.invalid = form.invalidfilefound;
  p.messages = messages;
  p.er = form.er;
  p.repaired = form.alreadyscanned;
  p.objects = form.ObjectsInUse();
  p.version = form.pdfversion;
  for (uint32_t i = 0; i < form.pages.Count(); ++i) {
    const vellumor::TPageRec& r = form.pages[i];
    PageProbe pp;
    const vellumor::TPageBox& c = r.hascropbox ? r.cropbox : r.mediabox;
    const float media[4] = {r.mediabox.x1, r.mediabox.y1, r.mediabox.x2, r.mediabox.y2};
    const float crop[4] = {c.x1, c.y1, c.x2, c.y2};
    std::copy(media, media + 4, pp.media);
    std::copy(crop, crop + 4, pp.crop);
    pp.rotate = r.rotate;
    p.pages.push_back(pp);
  }
  p.title = vellumor::Utf16ToUtf8(form.infotexts[3].value_or(u""));
  p.outline_items = static_cast<int>(form.outlineitems.size());
  p.named_dests = static_cast<int>(form.DestNames.Count());
  p.embedded_files = static_cast<int>(form.EmbeddedFiles.Count());
  // What "Embedded files..." and "JavaScript..." list.
  for (uint32_t i : vellumor::ListedEntries(form.EmbeddedFiles)) {
    vellumor::TNamedStream& e = form.EmbeddedFiles[i];
    p.embedded.emplace_back(vellumor::Utf16ToUtf8(vellumor::ListedName(e)), form.EmbeddedFileSize(e));
  }
  p.scripts = static_cast<int>(vellumor::ListedEntries(form.java).size());
  for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
    const vellumor::TFontRec& r = form.fonts[i];
    FontProbe f;
    f.name = vellumor::Utf16ToUtf8(r.basefont);
    if (!f.name.empty() && f.name[0] == '/') f.name.erase(0, 1);
    f.type = FontTypeName(r.fonttype);
    f.embedded = r.hasprogramlen;
    f.tounicode = r.hastounicode;
    f.obj = r.fontobj;
    f.gen = r.fontgen;
    f.added = r.allpages;
    p.fonts.push_back(f);
  }
  if (p.ok) p.pictures = probe::PicturesJson(form, pictures, path.stem().string());
  if (p.ok) p.resources = ResourcesJson(form);
  if (p.ok && annotations) p.annotations = probe::AnnotationsJson(form);
  if (p.ok && interpret) p.pageobjects = probe::InterpretPages(form, lines, &p.interpret_ms);
  return p;
}

// What --compress, --shrink and --remove-invalid-pictures ask before the save.
struct PictureChanges {
  std::vector<std::pair<int32_t, int32_t>> compress;  // object, compressmode
  std::optional<vellumor::TDocument::TShrinkRequest> shrink;
  bool removeinvalid = false;
};

// "k=v,k=v" into a shrink request; false on an unknown key or value.
inline bool ParseShrink(const std::string& text, vellumor::TDocument::TShrinkRequest& r) {
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string k = item.substr(0, eq), v = item.substr(eq + 1);
    const int n = std::atoi(v.c_str());
    if (k == "bw" && (v == "jbig2" || v == "ccitt")) r.bwlist = v == "ccitt";
    else if (k == "palette" && (v == "truecolor" || v == "flate")) r.palettepics = v == "flate";
    else if (k == "truecolor" && (v == "jpx" || v == "jpeg")) r.truecolorpics = v == "jpeg";
    else if (k == "jpx") r.jpeg2000 = n;
    else if (k == "jpeg") r.jpeg = n;
    else if (k == "rate") r.reducerate = n;
    else if (k == "limit") r.limit = n != 0;
    else if (k == "max") r.maxpixels = n;
    else return false;
  }
  return true;
}

inline void ApplyPictureChanges(vellumor::TDocument& doc, const PictureChanges& c, Probe& p) {
  for (const auto& [obj, mode] : c.compress)
    for (uint32_t i = 0; i < doc.bilder.Count(); ++i)
      if (doc.bilder[i].obj == obj && !doc.bilder[i].isform) {
        doc.bilder[i].compressmode = mode;
        doc.bilder[i].changed = true;
      }
  if (c.removeinvalid) p.removedpictures = doc.RemoveInvalidPictures();
  if (c.shrink) {
    const auto start = std::chrono::steady_clock::now();
    p.shrinkresult = doc.ShrinkPictures(*c.shrink);
    p.shrinkms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
}

// Saves the document as it is, then (with edit) with a line added to page 1 and the last of two
// or more pages deleted.
inline void SaveDocument(vellumor::TDocument& doc, const fs::path& dir, const fs::path& file, bool edit, Probe& p) {
  auto save = [&](const fs::path& out, Probe::Saved& into) {
    into.file = out.string();
    const auto start = std::chrono::steady_clock::now();
    doc.notrealsave = 1;  // the probe keeps reading the source
    into.result = doc.SaveDocumentTo(out, false);
    doc.notrealsave = 0;
    into.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    into.size = into.result == 1 ? static_cast<int64_t>(fs::file_size(out, ec)) : 0;
    into.message = vellumor::Utf16ToUtf8(doc.saveerror);
  };
  save(dir / (file.stem().string() + ".pdf"), p.saved);
  if (!edit || doc.pages.Count() == 0) return;
  vellumor::TPageRec& first = doc.pages[0];
  if (first.contentdecoded) {
    static const char line[] = "\nq 1 0 0 RG 2 w 20 20 m 200 120 l S Q\n";
    auto& bytes = first.content.Mutable();
    bytes.insert(bytes.end(), line, line + sizeof line - 1);
    first.contentlen = static_cast<int32_t>(bytes.size());
    first.changed = true;
  }
  if (doc.pages.Count() >= 2) doc.pages[doc.pages.Count() - 1].deleted = true;
  save(dir / (file.stem().string() + "-edit.pdf"), p.edited);
}

// The document without a window: a message counts as the window's message box would.
class TProbeDocument : public vellumor::TDocument {
 public:
  int messages = 0;
  bool readannotations = true;  // "Read in form fields and annotations"
  bool ReadFormFieldsOption() const override { return readannotations; }
  std::u16string lastmessage;
  void DocumentError(const std::u16string& text) override {
    ++messages;
    lastmessage = text;
  }
  // The window's settings folder; none without a window (the window probe's is a new empty one).
  fs::path settingsfolder;
  // The folders the window looks for its colour profile in.
  std::vector<fs::path> ColorProfileFolders() const override {
    std::error_code ec;
    std::vector<fs::path> folders{fs::read_symlink("/proc/self/exe", ec).parent_path()};
    if (!settingsfolder.empty()) folders.push_back(settingsfolder);
    return folders;
  }
};

// A file's JSON line, then its object lines.
inline void PrintProbe(const std::string& json, const std::vector<std::string>& lines) {
  std::printf("%s\n", json.c_str());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}


// The options of a run without a window that the probe takes itself.
struct TDocumentOptions {
  std::string password;
  bool objects = false;
  bool interpret = true;  // --no-interpret: the pages are not interpreted
  bool annotations = false;
  fs::path pictures;
  bool ownjbig2 = false;
  bool readannotations = true;  // --no-annotation-read: "Read in form fields and annotations" off
  fs::path savedir;             // --save DIR: the document saved unchanged (and edited with --edit)
  bool edit = false;
  std::string repairkind;   // --repair, --clean KIND (ProbeRepair.h)
  std::string cleanupkind;  // --reduce, --remove-unused (ProbeCleanup.h)
  PictureChanges picturechanges;
};

enum class TParsed { no, yes, wrong };

// Takes the option at argv[i] and its value (i moves past it) when it is one of those; wrong (a
// message printed) when its value is.
inline TParsed ParseDocumentOption(int& i, int argc, char** argv, TDocumentOptions& o) {
  const std::string arg = argv[i];
  const bool value = i + 1 < argc;
  std::error_code ec;
  if (arg == "--password" && value) {
    o.password = argv[++i];
  } else if (arg == "--pictures" && value) {
    o.pictures = argv[++i];
    fs::create_directories(o.pictures, ec);
  } else if (arg == "--own-jbig2") {
    o.ownjbig2 = true;
  } else if (arg == "--objects") {
    o.objects = true;
  } else if (arg == "--no-interpret") {
    o.interpret = false;
  } else if (arg == "--annotations") {
    o.annotations = true;
  } else if (arg == "--save" && value) {
    o.savedir = argv[++i];
    fs::create_directories(o.savedir, ec);
  } else if (arg == "--compress" && value) {
    const std::string v = argv[++i];
    const size_t eq = v.find('=');
    const std::string mode = eq == std::string::npos ? "" : v.substr(eq + 1);
    const int m = mode == "jpeg" ? 1 : mode == "jpx" ? 2 : mode == "jbig2" ? 3 : 0;
    if (m == 0) {
      std::fprintf(stderr, "--compress N=jpeg|jpx|jbig2\n");
      return TParsed::wrong;
    }
    o.picturechanges.compress.emplace_back(std::atoi(v.c_str()), m);
  } else if (arg == "--shrink" && value) {
    vellumor::TDocument::TShrinkRequest r;
    if (!ParseShrink(argv[++i], r)) {
      std::fprintf(stderr, "--shrink bw=jbig2|ccitt,palette=truecolor|flate,truecolor=jpx|jpeg,jpx=N,jpeg=N,rate=N,limit=0|1,max=N\n");
      return TParsed::wrong;
    }
    o.picturechanges.shrink = r;
  } else if (arg == "--remove-invalid-pictures") {
    o.picturechanges.removeinvalid = true;
  } else if (arg == "--repair" || (arg == "--clean" && value && repair::IsCleanKind(argv[i + 1]))) {
    o.repairkind = arg == "--repair" ? "repair" : argv[++i];
  } else if (arg != "--pdfa" && !cleanup::KindOfOption(arg).empty()) {
    // --pdfa is the picture PDF's switch as well: the window probe takes it.
    o.cleanupkind = cleanup::KindOfOption(arg);
  } else if (arg == "--edit") {
    o.edit = true;
  } else if (arg == "--no-annotation-read") {
    o.readannotations = false;
  } else {
    return TParsed::no;
  }
  return TParsed::yes;
}

// A file, or the PDF files of a folder and its subfolders in name order.
inline void AddFiles(const std::string& arg, std::vector<fs::path>& files) {
  const fs::path p(arg);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) {
    files.push_back(p);
    return;
  }
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(p, ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (e.is_regular_file() && ext == ".pdf") found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

// What the window probe adds to a file read without a window: its other document commands, run
// once the file is read. `handled`: one ran in place of the save; `finish` completes the line.
struct TMoreDone {
  bool handled = false;
  std::function<std::string(std::string)> finish;
};
using TMoreCommands = std::function<TMoreDone(TProbeDocument&, const fs::path&, Probe&)>;

// Each file read as a document without a window, then the command or save asked, then its line.
inline int RunDocuments(const TDocumentOptions& o, const std::vector<fs::path>& files, const fs::path& settingsfolder,
                        const TMoreCommands& more = {}) {
  testsupport::LoadFontconfigOutsideLeakCheck();
  for (const auto& f : files) {
    // A document of its own for each file: what one file leaves in a document (the document
    // information texts of a file that has none, for one) must not show in the next one's line.
    TProbeDocument doc;
    doc.settingsfolder = settingsfolder;
    doc.ownjbig2first = o.ownjbig2;
    doc.readannotations = o.readannotations;
    if (!o.password.empty()) doc.headlesspasswords.push_back(vellumor::Utf8ToUtf16(o.password));
    doc.headlesspasswordsused = 0;
    vellumor::TLimitCounts limitcounts;
    const vellumor::TLimitCountScope limitscope(&limitcounts);
    std::vector<std::string> lines;
    Probe p = ProbeFile(doc, doc.messages, f, o.objects ? &lines : nullptr, o.pictures, o.annotations, o.interpret);
    const TMoreDone done = more ? more(doc, f, p) : TMoreDone{};
    if (!done.handled && !o.savedir.empty() && p.ok) {
      if (!o.repairkind.empty()) {
        doc.lastmessage.clear();
        p.cleanup = repair::Run(doc, o.repairkind, o.savedir, f, doc.lastmessage, JsonString);
      } else if (!o.cleanupkind.empty()) {
        doc.lastmessage.clear();
        p.cleanup = cleanup::Run(doc, o.cleanupkind, o.savedir, f, doc.lastmessage, JsonString);
      } else {
        ApplyPictureChanges(doc, o.picturechanges, p);
        SaveDocument(doc, o.savedir, f, o.edit, p);
      }
    }
    std::string json = limitcounts.AddTo(p.Json());
    PrintProbe(done.finish ? done.finish(std::move(json)) : json, lines);
  }
  return 0;
}

}  // namespace probe
