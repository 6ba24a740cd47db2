// The probe's view of interpreted pages: per page the count of each kind of object, and with
// --objects one JSON line per object (its page, kind, byte range, bounding box in page units,
// colours, a run's text and what its codes show) plus what the oracle comparisons read
// (matrices, run origins) and whether the byte range holds what it should: a run's operand at
// streampos and its operator at streamend, a path's painting operator, a marker's "BT" or "ET".
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ProbeJson.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "images/PictureRec.h"

namespace probe {

struct PageObjects {
  int text = 0, picture = 0, path = 0, clip = 0, q = 0, Q = 0, BT = 0, ET = 0;
  int forms = 0;       // form XObjects the page names
  bool type3 = false;  // a Type3 font serves the page
  int annots = 0;

  std::string Json() const {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "\"objects\":{\"text\":%d,\"picture\":%d,\"path\":%d,\"clip\":%d,\"q\":%d,\"Q\":%d,\"BT\":%d,"
                  "\"ET\":%d},\"forms\":%d,\"type3\":%s,\"annots\":%d",
                  text, picture, path, clip, q, Q, BT, ET, forms, type3 ? "true" : "false", annots);
    return buf;
  }
};

inline std::string Num(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

inline std::string Str(const std::u16string& s) { return JsonString(vellumor::Utf16ToUtf8(s)); }

inline std::string Matrix(const vellumor::TMatrixx& m) {
  return "[" + Num(m.a) + "," + Num(m.b) + "," + Num(m.c) + "," + Num(m.d) + "," + Num(m.e) + "," + Num(m.f) + "]";
}

// Whether the object's byte range in the content holds what the object came from.
inline bool RangeHolds(vellumor::TDocument& form, const std::vector<uint8_t>& content, const vellumor::ttext& o) {
  using namespace vellumor;
  const int32_t len = static_cast<int32_t>(content.size());
  auto bytes = [&](int32_t from, int32_t to) {
    if (from < 0 || to > len || from > to) return std::string("\x01");
    return std::string(reinterpret_cast<const char*>(content.data()) + from, static_cast<size_t>(to - from));
  };
  auto token = [&](int32_t at) {
    TBufferSwap swap(form, content.data(), len);
    form.SeekFile(at);
    return std::u16string(WidenBytes(form.ReadContentToken()));
  };
  const std::u16string& command = o.textcommand;
  const size_t blank = command.rfind(u' ');
  const std::u16string op = blank == std::u16string::npos ? command : command.substr(blank + 1);
  if (o.saveclippath || o.restoreclippath) return o.streampos == 0 && o.streamend == 0;
  switch (o.objtyp) {
    case kObjText:
      return blank != std::u16string::npos && token(o.streampos) == command.substr(0, blank) &&
             token(o.streamend) == op;
    case kObjPath: return WidenBytes(bytes(o.streampos, o.streamend)) == op;
    case kObjBT: return bytes(o.streampos, o.streamend) == "BT";
    case kObjET: return bytes(o.streampos, o.streamend) == "ET";
    case kObjPicture: {
      // "/Name Do", or an inline image from "BI" to the byte after its "EI".
      std::string b = bytes(o.streampos, o.streamend);
      b.erase(0, std::min(b.find_first_not_of(" \t\r\n\f"), b.size()));
      if (o.bildnr == -1) return b.starts_with("BI") && bytes(o.streamend - 2, o.streamend) == "EI";
      // streamend is the offset of the "o" of "Do".
      b = bytes(o.streampos, o.streamend + 1);
      b.erase(0, std::min(b.find_first_not_of(" \t\r\n\f"), b.size()));
      return b.ends_with("Do") && WidenBytes(b).starts_with(o.textcommand);
    }
    default: return true;
  }
}

inline std::string ObjectJson(vellumor::TDocument& form, const std::vector<uint8_t>& content, const vellumor::ttext& o) {
  using namespace vellumor;
  static const char* kinds[] = {"text", "picture", "path", "BT", "ET"};
  std::string kind = o.objtyp <= 4 ? kinds[o.objtyp] : "other";
  if (o.saveclippath) kind = "q";
  if (o.restoreclippath) kind = "Q";
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  auto extend = [&](double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  };
  std::string extra;
  if (o.objtyp == kObjText && o.textobj) {
    // The run's box: from its origin along the advance, up by the font size, both through Tlm x CTM.
    const TMatrixx& m = o.matrix2;
    const double rise = o.textobj->rise, start = o.textobj->startx;
    const double ox = m.a * start + m.c * rise + m.e, oy = m.b * start + m.d * rise + m.f;
    const double ax = m.a * o.wid, ay = m.b * o.wid, ux = m.c * o.fsizeTf, uy = m.d * o.fsizeTf;
    extend(ox, oy), extend(ox + ax, oy + ay), extend(ox + ux, oy + uy), extend(ox + ax + ux, oy + ay + uy);
    // "shown": the codes read as the text commands count them (ToUnicode first).
    const std::u16string shown = MakeUpStr2tt2W(o.textobj->ntext, FontForNumber(form.fonts, o.fontnr));
    extra = ",\"text\":" + Str(o.textobj->text) + ",\"shown\":" + Str(shown) +
            ",\"ncodes\":" + std::to_string(o.textobj->ntext.size()) +
            ",\"origin\":[" + Num(ox) + "," + Num(oy) + "],\"end\":[" + Num(ox + ax) + "," + Num(oy + ay) +
            "],\"m2\":" + Matrix(m) + ",\"size\":" + Num(o.fsizeTf) + ",\"mode\":" +
            std::to_string(o.textobj->rendermode) + ",\"fontnr\":" + std::to_string(o.fontnr);
    // Where each code's glyph starts and ends along the baseline (x in page units).
    std::string xs = ",\"xs\":[", xe = ",\"xe\":[";
    double t = start;
    const double scale = o.textobj->hscale / 100;
    for (size_t i = 0; i < o.textobj->ntext.size() && i < o.wids.size(); ++i) {
      if (i) xs += ",", xe += ",";
      xs += Num(m.a * t + m.c * rise + m.e);
      xe += Num(m.a * (t + o.wids[i] * scale) + m.c * rise + m.e);
      t += (static_cast<double>(o.wids[i]) + o.adds[i]) * scale;
    }
    extra += xs + "]" + xe + "]";
  } else if (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath) {
    for (uint32_t i = 0; o.path && i < o.path->Count(); ++i) {
      const TPathPoint& s = (*o.path)[i];
      extend(s.x1, s.y1), extend(s.x2, s.y2);
      if (s.iscurve) extend(s.cx1, s.cy1), extend(s.cx2, s.cy2);
    }
    extra = ",\"ctm\":" + Matrix(o.matrix0) + ",\"fill\":" + std::to_string(o.fill) +
            ",\"stroke\":" + (o.stroke ? "true" : "false") + ",\"clip\":" + std::to_string(o.setclip) +
            ",\"sh\":" + (o.issh ? "true" : "false") + ",\"segments\":" + std::to_string(o.path ? o.path->Count() : 0);
  }
  if (o.objtyp == kObjPicture) {
    // The unit square under the CTM (a form's box under it); pw, ph: the picture's pixels.
    x0 = o.xp, y0 = o.yp, x1 = o.xp + o.xw, y1 = o.yp + o.yh;
    int32_t pw = 0, ph = 0;
    bool isform = false;
    if (o.bildnr == -1 && o.bilddi) {
      pw = DibWidth(*o.bilddi), ph = DibHeight(*o.bilddi);
    } else if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < form.bilder.Count()) {
      const TBild& b = form.bilder[static_cast<uint32_t>(o.bildnr)];
      pw = b.width, ph = b.height, isform = b.isform;
    }
    extra = ",\"ctm\":" + Matrix(o.matrix0) + ",\"bildnr\":" + std::to_string(o.bildnr) +
            ",\"inline\":" + (o.bildnr == -1 ? "true" : "false") + ",\"form\":" + (isform ? "true" : "false") +
            ",\"pw\":" + std::to_string(pw) + ",\"ph\":" + std::to_string(ph);
  }
  if (x0 > x1) x0 = y0 = x1 = y1 = 0;
  char head[160];
  std::snprintf(head, sizeof head, "{\"page\":%d,\"kind\":\"%s\",\"streampos\":%d,\"streamend\":%d,", o.page,
                kind.c_str(), o.streampos, o.streamend);
  return head + std::string("\"bbox\":[") + Num(x0) + "," + Num(y0) + "," + Num(x1) + "," + Num(y1) +
         "],\"col1\":" + std::to_string(o.col1) + ",\"col2\":" + std::to_string(o.col2) + extra +
         ",\"range_ok\":" + (RangeHolds(form, content, o) ? "true" : "false") + "}";
}

// Interprets every page with decoded content, one after another, each page's objects dropped
// before the next; object lines go to `lines` when it is given.
inline std::vector<PageObjects> InterpretPages(vellumor::TDocument& form, std::vector<std::string>* lines,
                                               double* ms) {
  using namespace vellumor;
  std::vector<PageObjects> result(form.pages.Count());
  const bool undo = form.donotsaveundointerpret;
  form.donotsaveundointerpret = true;
  double total = 0;
  // Forms and Type3 fonts are counted from their use lists once: per page they were quadratic.
  auto page_of = [&result](int32_t page) -> PageObjects* {
    return page >= 0 && static_cast<size_t>(page) < result.size() ? &result[static_cast<size_t>(page)] : nullptr;
  };
  for (uint32_t b = 0; b < form.bilder.Count(); ++b)
    for (uint32_t u = 0; form.bilder[b].isform && form.bilder[b].picpages && u < form.bilder[b].picpages->Count(); ++u)
      if (PageObjects* counts = page_of((*form.bilder[b].picpages)[u].page)) ++counts->forms;
  for (uint32_t f = 0; f < form.fonts.Count(); ++f) {
    const TFontRec& font = form.fonts[f];
    if (!font.istype3 || !font.usepages) continue;
    for (uint32_t u = 0; u < font.usepages->Count(); ++u)
      if (PageObjects* counts = page_of((*font.usepages)[u])) counts->type3 = true;
  }
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    PageObjects& counts = result[p];
    if (form.pages[p].annots) counts.annots = static_cast<int>(form.pages[p].annots->Count());
    if (!form.pages[p].contentdecoded) continue;
    const auto start = std::chrono::steady_clock::now();
    form.InterpretPageAgain(static_cast<int32_t>(p));
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::vector<uint8_t>& content = form.pages[p].content.Bytes();
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.saveclippath) ++counts.q;
      else if (o.restoreclippath) ++counts.Q;
      else if (o.objtyp == kObjText) ++counts.text;
      else if (o.objtyp == kObjPicture) ++counts.picture;
      else if (o.objtyp == kObjPath) counts.path += 1, counts.clip += o.setclip > 0;
      else if (o.objtyp == kObjBT) ++counts.BT;
      else if (o.objtyp == kObjET) ++counts.ET;
      if (lines) lines->push_back(ObjectJson(form, content, o));
    }
    form.texte.Clear();
    form.pages[p].interpreted = false;
  }
  form.donotsaveundointerpret = undo;
  if (ms) *ms = total;
  return result;
}

}  // namespace probe
