// pdfprobe --word FILE.doc... [--word-lines]: reads each Word 97-2003 file into the import model
// as the import window does (measuring at 600 dpi, no layout) and prints one JSON line per file:
// the result or the message, the page setup in mm, each header and footer area's page rule
// (onall) and margins, the counts of areas, lines, characters, fonts and pictures, the document
// properties, each area's text (lines joined by "\n", cell and hard-break markers as "\t" and
// "\n"), and every stream of the compound file with its size and MD5. --word-lines adds one JSON
// line per model line: its break kind, paragraph format, tabs, cell settings, columns, runs of
// characters sharing a font entry (face, size, style, colours, effects) and pictures (mm and
// pixels). --word-picture FILE writes the first picture's pixels to FILE (PPM).
//
// --word-pdf OUT.pdf runs the whole import headless in the import window's order (read, lay out,
// the first painting's table-width pass, lay out again) and writes the PDF as "Convert" does;
// --seed N seeds the generator first, so the bytes equal the window's. --word-render DIR --dpi N
// (given through `render`, the window side) writes the screen painter's pages as PNG files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProbeJson.h"
#include "convert/WordImportModel.h"
#include "convert/WordLayout.h"
#include "core/Md5.h"
#include "core/Random.h"
#include "platform/gdi/WmfPlayer.h"
#include "support/FontconfigInit.h"

namespace probe::word {

inline std::string Utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string Json(std::string_view s) { return JsonString(std::string(s)); }
inline std::string Json(std::u16string_view s) { return Json(std::string_view(Utf8(s))); }

inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

inline std::string Md5Hex(const std::vector<uint8_t>& bytes) {
  vellumor::TMD5Context ctx;
  vellumor::MD5Init(ctx);
  vellumor::MD5Update(ctx, bytes.data(), bytes.size());
  uint8_t digest[16];
  vellumor::MD5Final(ctx, digest);
  std::string hex;
  char buf[3];
  for (uint8_t b : digest) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    hex += buf;
  }
  return hex;
}

inline std::u16string AreaText(const vellumor::TFeld& f) {
  std::u16string text;
  for (size_t l = 0; l < f.zeilen.size(); ++l) {
    if (l > 0) text += u'\n';
    for (const vellumor::Teinzeichen& z : f.zeilen[l].zeichen) {
      if (z.typ != 0) continue;
      if (z.c == 13 || z.c == 14 || z.c == 15)
        text += u'\n';
      else
        text += z.c;
    }
    if (f.zeilen[l].tablecols > 1 || f.zeilen[l].tabletop) text += u'\t';
  }
  return text;
}

inline std::string LineJson(const vellumor::TWordImportModel& m, int area, int index, const vellumor::TEinezeile& z) {
  const vellumor::TAbsatz& a = z.Absatz;
  std::string s = "{\"area\":" + std::to_string(area) + ",\"line\":" + std::to_string(index) +
                  ",\"break\":" + std::to_string(z.breakkind) + ",\"format\":" + std::to_string(a.format) +
                  ",\"zeilenab\":" + Num(a.zeilenab) + ",\"zeilenabtyp\":" + std::to_string(a.zeilenabtyp) +
                  ",\"abvor\":" + Num(a.abvor) + ",\"abnach\":" + Num(a.abnach) + ",\"ezlinks\":" + Num(a.ezlinks) +
                  ",\"ezrechts\":" + Num(a.ezrechts) + ",\"ezlinksfl\":" + Num(a.ezlinksfl) + ",\"sttab\":" + Num(a.sttab) +
                  ",\"aufztyp\":" + std::to_string(a.aufztyp) + ",\"tabs\":[";
  for (size_t t = 0; t < a.tabs.size(); ++t)
    s += (t ? "," : "") + std::string("[") + Num(a.tabs[t].tabpos) + "," + std::to_string(a.tabs[t].tabtyp) + "," +
         std::to_string(a.tabs[t].tabfill) + "]";
  s += "],\"cell\":{\"table\":" + std::string(z.tabletop ? "true" : "false") + ",\"cols\":" + std::to_string(z.tablecols) +
       ",\"col\":" + std::to_string(z.Tablecol) + ",\"width\":" + Num(z.tablewidthpro) + ",\"start\":" + Num(z.tablestartmm) +
       ",\"end\":" + Num(z.tableendmm) + ",\"bk\":" + std::to_string(z.design.bkcolor) +
       ",\"transp\":" + (z.design.transpbk ? "true" : "false") + "},\"columns\":[" + std::to_string(z.anzspalten) + "," +
       Num(z.spaltenabst) + "," + std::to_string(z.spaltenprop) + "],\"runs\":[";
  std::string runs, pictures;
  for (size_t i = 0; i < z.zeichen.size();) {
    const vellumor::Teinzeichen& c = z.zeichen[i];
    if (c.typ == 1) {
      const vellumor::dib* d = c.bildindex < m.Bilder.size() ? &m.Bilder[c.bildindex] : nullptr;
      pictures += (pictures.empty() ? "" : ",") + std::string("{\"index\":") + std::to_string(c.bildindex) +
                  ",\"w_mm\":" + Num(c.w) + ",\"h_mm\":" + Num(c.h) + ",\"px_w\":" +
                  std::to_string(d ? vellumor::DibWidth(*d) : 0) + ",\"px_h\":" + std::to_string(d ? vellumor::DibHeight(*d) : 0) + "}";
      ++i;
      continue;
    }
    size_t j = i;
    std::u16string text;
    double width = 0;
    while (j < z.zeichen.size() && z.zeichen[j].typ == 0 && z.zeichen[j].font == c.font) {
      text += z.zeichen[j].c;
      width += z.zeichen[j].w;
      ++j;
    }
    if (j == i) {
      ++i;
      continue;
    }
    const vellumor::TMyFont& f = m.GlobalFonts[static_cast<size_t>(c.font)];
    runs += (runs.empty() ? "" : ",") + std::string("{\"text\":") + Json(text) + ",\"face\":" + Json(f.Name) +
            ",\"size\":" + Num(f.Size) + ",\"style\":" + std::to_string(f.Style) + ",\"color\":" + std::to_string(f.Color) +
            ",\"bk\":" + std::to_string(f.bkcol) + ",\"transp\":" + (f.transp ? "true" : "false") +
            ",\"ops\":" + std::to_string(f.ops) + ",\"w_mm\":" + Num(width) + ",\"h_mm\":" + Num(c.h) + "}";
    i = j;
  }
  return s + runs + "],\"pictures\":[" + pictures + "]}";
}

// Runs the probe on every file after --word; metafile pictures are played by `player`.
// The screen painter's pages of a laid-out document into DIR as page-N.png at dpi (the window
// side supplies it; without it --word-render is refused).
using TRenderPages = std::function<bool(vellumor::TWordLayout&, const std::string& dir, int dpi)>;

inline int Run(const std::vector<std::string>& args,
               const std::function<bool(std::span<const uint8_t>, vellumor::dib&)>& player = vellumor::gdi::PlayWinMetafile,
               const TRenderPages& render = nullptr) {
  testsupport::LoadFontconfigOutsideLeakCheck();
  bool lines = false;
  std::string picturefile;  // --word-picture FILE: the first picture's pixels as a PPM file
  std::vector<std::string> files;
  std::string pdffile, renderdir;
  int renderdpi = 96;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--word") continue;
    if (args[i] == "--word-pdf" && i + 1 < args.size())
      pdffile = args[++i];
    else if (args[i] == "--word-render" && i + 1 < args.size())
      renderdir = args[++i];
    else if (args[i] == "--dpi" && i + 1 < args.size())
      renderdpi = std::atoi(args[++i].c_str());
    else if (args[i] == "--seed" && i + 1 < args.size())
      vellumor::SeedRandom(static_cast<uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10)));
    else if (args[i] == "--word-lines")
      lines = true;
    else if (args[i] == "--word-picture" && i + 1 < args.size())
      picturefile = args[++i];
    else
      files.push_back(args[i]);
  }
  if (!pdffile.empty() || !renderdir.empty()) {
    if (files.size() != 1) {
      std::fprintf(stderr, "--word-pdf and --word-render take one Word file\n");
      return 2;
    }
    vellumor::TWordLayout m;
    m.playmetafile = player;
    const bool ok = m.OpenWordFile(files[0]);
    m.CompleteRefresh();
    // The first painting after a file was read only converts table widths, then lays out again.
    m.RefreshTableWidths();
    m.needRefreshTableWidths = false;
    m.CompleteRefresh();
    int status = ok ? 0 : 1;
    std::string s = "{\"file\":" + Json(std::string_view(files[0])) + ",\"result\":" + (ok ? "true" : "false") +
                    ",\"message\":" + Json(m.lastmessage) + ",\"pages\":" + std::to_string(m.GetAnzPages());
    if (!pdffile.empty()) {
      const bool written = m.SavePDFFile(pdffile);
      s += std::string(",\"pdf\":") + (written ? "true" : "false");
      if (!written) status = 1;
    }
    if (!renderdir.empty()) {
      const bool rendered = render && render(m, renderdir, renderdpi);
      s += std::string(",\"render\":") + (rendered ? "true" : "false");
      if (!rendered) status = 1;
    }
    std::printf("%s}\n", s.c_str());
    std::fflush(stdout);
    return status;
  }
  for (const std::string& file : files) {
    vellumor::TWordImportModel m;
    m.playmetafile = player;
    const bool ok = m.OpenWordFile(file);
    std::string s = "{\"file\":" + Json(std::string_view(file)) + ",\"result\":" + (ok ? "true" : "false") +
                    ",\"message\":" + Json(m.lastmessage);
    const vellumor::TFeld& body = m.felder[0];
    s += ",\"page\":{\"width\":" + Num(m.pagewidthmm) + ",\"height\":" + Num(m.pageheightmm) + ",\"left\":" +
         Num(body.marginleft) + ",\"top\":" + Num(body.margintop) + ",\"right\":" + Num(body.marginright) +
         ",\"bottom\":" + Num(body.marginbottom) + ",\"printer\":[" + std::to_string(m.printerpagewidth) + "," +
         std::to_string(m.printerpageheight) + "]}";
    s += ",\"areas\":[";
    size_t nlines = 0, nchars = 0;
    for (int a = 0; a < m.feldanz; ++a) {
      const vellumor::TFeld& f = m.felder[static_cast<size_t>(a)];
      nlines += f.zeilen.size();
      for (const auto& z : f.zeilen) nchars += z.zeichen.size();
      s += (a ? "," : "") + std::string("{\"area\":") + std::to_string(a) + ",\"kind\":" + std::to_string(f.kind) +
           ",\"onall\":" + std::to_string(f.onall) + ",\"margintop\":" + Num(f.margintop) + ",\"marginbottom\":" +
           Num(f.marginbottom) + ",\"y1\":" + Num(f.y1) + ",\"y2\":" + Num(f.y2) + ",\"text\":" + Json(AreaText(f)) + "}";
    }
    s += "],\"counts\":{\"areas\":" + std::to_string(m.feldanz) + ",\"lines\":" + std::to_string(nlines) +
         ",\"chars\":" + std::to_string(nchars) + ",\"fonts\":" + std::to_string(m.AnzGFonts) +
         ",\"pictures\":" + std::to_string(m.anzbilder) + "},\"props\":[";
    for (size_t i = 0; i < m.DokumentProps.size(); ++i) s += (i ? "," : "") + Json(m.DokumentProps[i]);
    s += "],\"streams\":[";
    std::unique_ptr<vellumor::storage::TCompoundFile> stg;
    std::string cause;
    if (vellumor::storage::StgOpenStorage(file, 0x10, stg, cause) == 0) {
      bool first = true;
      for (const auto& item : stg->List()) {
        if (!item.stream) continue;
        std::vector<uint8_t> bytes;
        const bool read = stg->ReadEntry(item.entry, bytes);
        s += (first ? "" : ",") + std::string("{\"path\":") + Json(item.path) + ",\"size\":" + std::to_string(bytes.size()) +
             ",\"md5\":" + Json(std::string_view(read ? Md5Hex(bytes) : "")) + "}";
        first = false;
      }
    }
    s += "]}";
    std::printf("%s\n", s.c_str());
    if (!picturefile.empty() && !m.Bilder.empty()) {
      const vellumor::dib& d = m.Bilder[0];
      const int w = vellumor::DibWidth(d), h = vellumor::DibHeight(d);
      std::ofstream ppm(picturefile, std::ios::binary);
      ppm << "P6\n" << w << " " << h << "\n255\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = vellumor::getpixel(d, x, y);
          const char rgb[3] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                               static_cast<char>((v >> 16) & 0xFF)};
          ppm.write(rgb, 3);
        }
    }
    if (lines)
      for (int a = 0; a < m.feldanz; ++a)
        for (size_t l = 0; l < m.felder[static_cast<size_t>(a)].zeilen.size(); ++l)
          std::printf("%s\n", LineJson(m, a, static_cast<int>(l), m.felder[static_cast<size_t>(a)].zeilen[l]).c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace probe::word
