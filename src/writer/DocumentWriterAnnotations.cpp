// The annotation objects of a page, written anew from the records: the header every kind shares
// (/F, the modification date), rectangles and points from inches back to page units, colours,
// border style and pop-up, the destination of a link made in the program, the entries kept as
// read, and the entries of each kind. Form fields are in DocumentWriterAnnotFields.cpp.
//
// Where a record read from the file holds an entry the kind's lines leave out (a /QuadPoints of a
// link, the border of a square, an icon name outside the table, the source's /C or its absence),
// the entry is written as read: a save must not change what other readers show.
#include "annotations/CommentKeys.h"
#include "annotations/FieldAppearanceText.h"
#include "annotations/StampAppearance.h"
#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "core/TimeZone.h"
#include "document/Document.h"
#include "writer/AnnotEntries.h"

namespace vellumor {

namespace {

constexpr const char* kMarkupSubtypes[3] = {"/StrikeOut", "/Highlight", "/Underline"};

std::string AnnotBytes(const std::u16string& text) { return WideToByteString(text); }

void WriteKeptAnnot(TPdfWriter& w, const std::u16string& text) {
  if (!text.empty()) w.WritePDFLine(AnnotBytes(text));
}

std::string Num(float v) { return PlainNumber(v); }

// The entries of the record's source dictionary (all but /V, /T and /Kids), as read.
std::string SourceOf(const TComment& c) { return AnnotBytes(c.dirwokids); }

// A read record keeps the file's choice; one made in the program has its colour.
bool WritesColor(const TComment& c) { return c.colorpresent || !c.ReadInWasActive; }

void WriteColorLine(TPdfWriter& w, const char* key, uint32_t color) {
  w.WritePDFLine(std::string(key) + " [ " + ColorComponents(color) + " ]");
}

void WriteInteriorAndBorderStyle(TPdfWriter& w, const TComment& c) {
  if (c.icolorpresent) WriteColorLine(w, "/IC", c.icolor);
  if (!c.bspresent) return;
  std::string& line = w.line;
  line = "/BS<</W " + Num(c.lw) + " ";
  if (!c.style.empty()) line += "/S " + AnnotBytes(c.style) + " ";
  if (c.dcount > 0) {
    line += "/D[ ";
    for (int32_t i = 0; i < c.dcount && i < 10; ++i) line += Num(c.d[i]) + " ";
    line += "]";
  }
  line += ">>";
  w.WritePDFLine(line);
}

void WritePopupLine(TPdfWriter& w, const TComment& c) {
  if (c.popupsetted && c.popupobj > 0)
    w.WritePDFLine("/Popup " + std::to_string(c.popupobj) + " " + std::to_string(c.popupgen) + " R");
}

void WriteParentLine(TPdfWriter& w, const TComment& c) {
  if (c.parentsetted && c.parentobj > 0)
    w.WritePDFLine("/Parent " + std::to_string(c.parentobj) + " " + std::to_string(c.parentgen) + " R");
}

void WriteLeaderLines(TPdfWriter& w, const TComment& c) {
  if (c.ll != 0) w.WritePDFLine("/LL " + Num(c.ll));
  if (c.llo != 0) w.WritePDFLine("/LLO " + Num(c.llo));
  if (c.lle != 0) w.WritePDFLine("/LLE " + Num(c.lle));
}

void WriteBorderEffect(TPdfWriter& w, const TComment& c) {
  if (c.bes.empty() && c.bei == 0) return;
  std::string line = "/BE<<";
  if (!c.bes.empty()) line += "/S " + AnnotBytes(c.bes);
  if (c.bei != 0) line += "/I " + Num(c.bei);
  w.WritePDFLine(line + ">>");
}

// The quadrilaterals in page units, eight numbers each.
void WriteQuadPoints(TPdfWriter& w, const TComment& c, float top) {
  std::string& line = w.line;
  line = "/QuadPoints [ ";
  for (uint32_t i = 0; c.quads && i < c.quads->Count(); ++i) {
    const TTextMark& q = (*c.quads)[i];
    for (const auto& [x, y] : {std::pair{q.x1, q.y1}, {q.x2, q.y2}, {q.x3, q.y3}, {q.x4, q.y4}})
      line += Num(x * 72) + " " + Num(top - y * 72) + " ";
  }
  line += "]";
  w.WritePDFLine(line);
}

// Ink points and vertices: inches relative to (x1, y1) in the record.
std::string PointText(const TComment& c, const TInkPoint& p, float top) {
  return Num((p.x + c.x1) * 72) + " " + Num(top - (p.y + c.y1) * 72) + " ";
}

// The icon name: the table's for the range the kind uses; an icon read from the file that the
// table does not know stays as read while the record shows the default icon.
void WriteIconName(TPdfWriter& w, const TComment& c, int32_t first, int32_t last) {
  static constexpr const char* kIcons[21] = {
      "/Comment",     "/Insert",       "/Note",     "/Paragraph",       "/NewParagraph",         "/Key",
      "/Help",        "/Approved",     "/AsIs",     "/Confidential",    "/Departmental",         "/Draft",
      "/Experimental", "/Expired",     "/Final",    "/ForComment",      "/ForPublicRelease",     "/NotApproved",
      "/NotForPublicRelease", "/Sold", "/TopSecret"};
  if (c.ReadInWasActive && c.name == 2) {
    const std::string read = KeptEntryValue(SourceOf(c), "/Name");
    if (!read.empty() && !(first <= 2 && read == "/Note")) {
      w.WritePDFLine("/Name " + read);
      return;
    }
  }
  if (c.name >= first && c.name <= last) w.WritePDFLine(std::string("/Name ") + kIcons[c.name]);
}

}  // namespace

void TDocument::WriteAnnotations(TPdfWriter& w) {
  if (!apage || !apage->annots) return;
  TComment* const saved = acom;
  TDynaArray<TComment>& list = *apage->annots;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (w.out.Failed()) break;
    TComment& c = list[i];
    acom = &c;
    // A record sharing an earlier page's object is written with that page's.
    if (AnnotWriteOf(w, c) != TAnnotWrite::rewritten || w.annots.Shares(&c)) continue;
    switch (c.kind) {
      case 0:
        WriteFieldParent(w, c);
        break;
      case 4:
      case 5:
      case 6:
        WriteAnnotHeader(w, c);
        WriteMarkupAnnotation(w, c);
        break;
      case 7:
        WriteAnnotHeader(w, c);
        WriteWidgetAnnotation(w, c);
        break;
      case 2:
        WriteAnnotHeader(w, c);
        WriteFreeTextAnnotation(w, c);
        WriteAnnotTail(w, c);
        break;
      case 3:
        WriteAnnotHeader(w, c);
        WriteStampAnnotation(w, c);
        WriteAnnotTail(w, c);
        break;
      case 8:
        WriteAnnotHeader(w, c);
        WriteLinkAnnotation(w, c);
        WriteAnnotTail(w, c);
        break;
      default:
        WriteAnnotHeader(w, c);
        WriteOtherAnnotation(w, c);
        WriteAnnotTail(w, c);
        break;
    }
    WriteAppearanceStreams(w, c);
  }
  acom = saved;
}

void TDocument::WriteDetachedFieldNodes(TPdfWriter& w) {
  if (w.annots.detached.empty()) return;
  TComment* const saved = acom;
  TPageRec* const savedpage = apage;
  // The field tree's routines look across pages; they only need some page current.
  for (uint32_t p = 0; p < pages.Count() && (!apage || !apage->annots); ++p) apage = &pages[p];
  for (TComment* c : w.annots.detached) {
    if (w.out.Failed() || !apage || !apage->annots) break;
    acom = c;
    WriteFieldParent(w, *c);
  }
  acom = saved;
  apage = savedpage;
}

void TDocument::WriteAnnotHeader(TPdfWriter& w, const TComment& c) {
  w.StartObject(c.comobj, c.comgen);
  w.WritePDFLine("<<");
  w.WritePDFLine("/Type /Annot");
  w.WritePDFLine("/F " + std::to_string(c.flags));
  // The zone in force on that date: a winter date keeps standard time.
  const TDateTime& d = c.date;
  TAnnotSaveState& s = w.annots;
  const TDateTime& last = s.moddate;
  if (s.moddatetext.empty() || d.valid != last.valid || d.year != last.year || d.month != last.month ||
      d.day != last.day || d.hour != last.hour || d.minute != last.minute || d.second != last.second) {
    const int32_t bias = d.valid ? TTimeZoneInformation{}.BiasAtLocal(d.year, d.month, d.day, d.hour, d.minute, d.second)
                                 : TTimeZoneInformation{}.BiasAtLocal(1899, 12, 30, 0, 0, 0);
    s.moddate = d;
    s.moddatetext = "/M (" + PdfModDate(d, bias) + ")";
  }
  w.WritePDFLine(s.moddatetext);
}

void TDocument::WriteRectEntry(TPdfWriter& w, float x1, float y1, float x2, float y2) {
  if (x1 == x2) x2 += 1;
  if (y1 == y2) y2 += 1;
  // One buffer for the line: every written annotation has one.
  std::string& line = w.line;
  line.assign("/Rect [ ");
  for (const float v : {x1, y1, x2, y2}) (line += Num(v)) += ' ';
  line += ']';
  w.WritePDFLine(line);
}

void TDocument::WriteLineEntry(TPdfWriter& w, float x1, float y1, float x2, float y2) {
  if (x1 == x2) x2 += 1;
  if (y1 == y2) y2 += 1;
  w.WritePDFLine("/L [ " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " ]");
}

void TDocument::WriteRectOf(TPdfWriter& w, const TComment& c) {
  const float top = AnnotationTop(*apage);
  WriteRectEntry(w, c.x1 * 72, top - c.y2 * 72, c.x2 * 72, top - c.y1 * 72);
}

void TDocument::BuildLinkDest(TPdfWriter& w, TComment& c) {
  if (c.linkmode != 1 || c.linkpage < 1 || static_cast<uint32_t>(c.linkpage) > pages.Count()) return;
  const auto target = static_cast<uint32_t>(c.linkpage - 1);
  // A page this save does not write has no number to name.
  if (pages[target].deleted || target >= w.annots.pagenums.size()) return;
  const auto [obj, gen] = w.annots.pagenums[target];
  const std::string dest = "/Dest [ " + std::to_string(obj) + " " + std::to_string(gen) + " R /XYZ " +
                           Num(c.linkxp) + " " + Num(AnnotationTop(pages[target]) - c.linkyp) + " null ]";
  c.dest = std::u16string(dest.begin(), dest.end());
}

void TDocument::WriteAnnotTail(TPdfWriter& w, TComment& c) {
  // A link keeps the /Contents and /T read from the file; one made here has the author's only.
  const bool texts = c.kind != 8 || c.ReadInWasActive;
  if (texts && c.textsetted && !(c.kind == 8 && c.text.empty())) {
    const std::u16string body =
        c.kind == 2 ? EncodePdfUtf16OctalStripLF(NormalizeLineBreaks(c.text)) : EncodePdfUtf16OctalW(c.text);
    w.WritePDFLine("/Contents (" + AnnotBytes(body) + ")");
  }
  if (texts && c.captionsetted) w.WritePDFLine("/T (" + AnnotBytes(EncodePdfUtf16OctalW(c.caption)) + ")");
  // A standard stamp with an appearance built for it names that one; every other record, a stamp
  // with an appearance of its own included, keeps its entry.
  const bool standardstamp = c.kind == 3 && c.appobj != 0;
  if (c.kind != 15 && !standardstamp) {
    WriteKeptAnnot(w, c.dastring);
    WriteKeptAnnot(w, c.drstring);
  }
  if (!standardstamp) WriteAppearanceEntry(w, c, true);
  WriteKeptAnnot(w, c.action);
  WriteKeptAnnot(w, c.aactions);
  WriteBorderEffect(w, c);
  if (c.kind != 2 && c.kind != 8) WriteKeptAnnot(w, c.border);
  WriteKeptAnnot(w, c.le);
  WriteKeptAnnot(w, c.it);
  WriteLeaderLines(w, c);
  WriteKeptAnnot(w, c.paction);
  WriteKeptAnnot(w, c.dirrest);
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
  WriteStampAppearance(w, c);
}

void TDocument::WriteFreeTextAnnotation(TPdfWriter& w, TComment& c) {
  w.WritePDFLine("/Subtype /FreeText");
  WritePopupLine(w, c);
  w.WritePDFLine("/Border [0 0 0]");
  WriteRectOf(w, c);
  if (c.colorpresent) WriteColorLine(w, "/C", c.color);
  WriteInteriorAndBorderStyle(w, c);
  if (c.quadding != 0) w.WritePDFLine("/Q " + std::to_string(c.quadding));
}

void TDocument::WriteStampAnnotation(TPdfWriter& w, TComment& c) {
  w.WritePDFLine("/Subtype /Stamp");
  WritePopupLine(w, c);
  WriteIconName(w, c, 7, 20);
  WriteRectOf(w, c);
  if (WritesColor(c)) WriteColorLine(w, "/C", c.color);
  if (c.appobj != 0 && c.name >= 7) w.WritePDFLine("/AP << /N " + std::to_string(c.appobj) + " 0 R >>");
  WriteInteriorAndBorderStyle(w, c);
}

void TDocument::WriteLinkAnnotation(TPdfWriter& w, TComment& c) {
  w.WritePDFLine("/Subtype /Link");
  WriteRectOf(w, c);
  if (WritesColor(c)) WriteColorLine(w, "/C", c.color);
  WriteKeptAnnot(w, c.border);
  WritePopupLine(w, c);
  BuildLinkDest(w, c);
  WriteInteriorAndBorderStyle(w, c);
  WriteKeptAnnot(w, c.dest);
  if (c.quads && c.quads->Count() > 0) WriteQuadPoints(w, c, AnnotationTop(*apage));
}

void TDocument::WriteMarkupAnnotation(TPdfWriter& w, TComment& c) {
  const float top = AnnotationTop(*apage);
  w.WritePDFLine(std::string("/Subtype ") + kMarkupSubtypes[c.kind - 4]);
  WriteQuadPoints(w, c, top);
  WriteRectOf(w, c);
  if (WritesColor(c)) WriteColorLine(w, "/C", c.color);
  if (c.textsetted) w.WritePDFLine("/Contents (" + AnnotBytes(EncodePdfUtf16OctalW(c.text)) + ")");
  if (c.captionsetted) w.WritePDFLine("/T (" + AnnotBytes(EncodePdfUtf16OctalW(c.caption)) + ")");
  WriteInteriorAndBorderStyle(w, c);
  WriteAppearanceEntry(w, c, true);
  WriteKeptAnnot(w, c.action);
  WriteKeptAnnot(w, c.aactions);
  WriteBorderEffect(w, c);
  WriteKeptAnnot(w, c.border);
  WriteKeptAnnot(w, c.le);
  WriteKeptAnnot(w, c.it);
  WriteLeaderLines(w, c);
  WriteKeptAnnot(w, c.paction);
  WriteKeptAnnot(w, c.dirrest);
  WritePopupLine(w, c);
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

void TDocument::WriteOtherAnnotation(TPdfWriter& w, TComment& c) {
  const float top = AnnotationTop(*apage);
  w.WritePDFLine("/Subtype " + (c.subtype.empty() ? std::string("/Text") : AnnotBytes(c.subtype)));
  if (c.kind == 9)
    WriteLineEntry(w, (c.lline[0] + c.x1) * 72, top - (c.lline[1] + c.y1) * 72, (c.lline[2] + c.x1) * 72,
                   top - (c.lline[3] + c.y1) * 72);
  const uint32_t points = c.ink ? c.ink->Count() : 0;
  if (c.kind == 16) {
    // One array per stroke.
    std::string& line = w.line;
    line = "/InkList [";
    std::vector<uint32_t> starts;
    for (uint32_t s : c.inkstarts)
      if (s < points && (starts.empty() ? s > 0 : s > starts.back())) starts.push_back(s);
    starts.insert(starts.begin(), 0);
    for (size_t s = 0; s < starts.size(); ++s) {
      const uint32_t end = s + 1 < starts.size() ? starts[s + 1] : points;
      line += "[ ";
      for (uint32_t i = starts[s]; i < end; ++i) line += PointText(c, (*c.ink)[i], top);
      line += "]";
    }
    line += "]";
    w.WritePDFLine(line);
  }
  if (c.kind == 12 || c.kind == 13) {
    std::string& line = w.line;
    line = "/Vertices [ ";
    for (uint32_t i = 0; i < points; ++i) line += PointText(c, (*c.ink)[i], top);
    line += "]";
    w.WritePDFLine(line);
  }
  // A squiggly underline is drawn along its quadrilaterals, which it must have.
  if (c.kind == 14 || (c.quads && c.quads->Count() > 0)) WriteQuadPoints(w, c, top);
  WritePopupLine(w, c);
  WriteParentLine(w, c);
  WriteInteriorAndBorderStyle(w, c);
  if (c.kind == 1) WriteIconName(w, c, 0, 6);
  w.WritePDFLine(c.openit ? "/Open true" : "/Open false");
  WriteRectOf(w, c);
  if (WritesColor(c)) WriteColorLine(w, "/C", c.color);
}

bool TDocument::AppearanceOutOfDate(const TComment& c) { return !c.ReadInWasActive || c.comchanged; }

bool TDocument::HasBuiltAppearance(const TComment& c) {
  for (uint32_t k = 0; c.apps && k < c.apps->Count(); ++k)
    if ((*c.apps)[k].built) return true;
  return false;
}

void TDocument::WriteAppearanceEntry(TPdfWriter& w, const TComment& c, bool withstate) {
  w.annots.appstreams.clear();
  w.annots.appstreamswidget = c.kind == 7;
  if (!HasBuiltAppearance(c)) {
    // The streams the entry names are carried over by the copy of kept objects.
    WriteKeptAnnot(w, c.appear);
    if (withstate && !c.appear.empty()) WriteKeptAnnot(w, c.appearstate);
    return;
  }
  // Normal, down and rollover, each a plain reference or a dictionary of states.
  std::string texts[3] = {"/N << ", "/D << ", "/R << "};
  bool marks[3] = {false, false, false};
  for (uint32_t k = 0; k < c.apps->Count(); ++k) {
    TAppearanceEntry& e = (*c.apps)[k];
    if (e.built) {
      e.obj = w.TakeExtraNumber();
      e.gen = 0;
      w.annots.appstreams.push_back(&e);
    } else if (e.obj <= 0) {
      continue;  // nothing in the file or the program to name
    }
    const std::string ref = std::to_string(e.obj) + " " + std::to_string(e.gen) + " R ";
    auto put = [&](int slot) {
      static constexpr const char* kKeys[3] = {"/N ", "/D ", "/R "};
      if (!e.statename.empty())
        texts[slot] += WideToByteString(e.statename) + " " + ref;
      else
        texts[slot] = kKeys[slot] + ref;
      marks[slot] = true;
    };
    switch (e.mode) {
      case 0: put(0); break;
      case 1: put(2); break;
      case 2: put(1); break;
      case 3:
        put(0);
        put(2);
        put(1);
        break;
      default: break;
    }
  }
  std::string entry = "/AP << ";
  for (int slot = 0; slot < 3; ++slot) {
    if (texts[slot].size() > 3 && texts[slot][3] == '<') texts[slot] += ">> ";
    if (marks[slot]) entry += texts[slot];
  }
  w.WritePDFLine(entry + ">>");
  if (withstate) WriteKeptAnnot(w, c.appearstate);
}

void TDocument::WriteAppearanceStreams(TPdfWriter& w, const TComment& c) {
  std::vector<TAppearanceEntry*> streams;
  streams.swap(w.annots.appstreams);
  for (TAppearanceEntry* e : streams) {
    if (w.out.Failed()) break;
    // A stream without a font dictionary gets the field's: a widget its /Font entry, another
    // annotation every entry of its /DR. A resources text that is a reference stays as it is.
    std::string res = WideToByteString(e->resources);
    std::string trimmed = res;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.pop_back();
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.erase(0, 1);
    const std::string dr = WideToByteString(c.drstring);
    if (trimmed.empty() || trimmed == "/Resources") {
      res = dr;
      for (size_t at = res.find("/DR"); at != std::string::npos; at = res.find("/DR", at + 10)) res.replace(at, 3, "/Resources");
    } else if (fieldappearance::FindNameToken(res, "/Font", 0) == std::string::npos) {
      const size_t a = dr.find("<<"), b = dr.rfind(">>");
      std::string inner = a != std::string::npos && b != std::string::npos && b > a + 2 ? dr.substr(a + 2, b - a - 2) : "";
      if (w.annots.appstreamswidget) {
        const size_t font = fieldappearance::FindNameToken(inner, "/Font", 0);
        size_t open = font == std::string::npos ? std::string::npos : inner.find_first_not_of(" \r\n", font + 5);
        if (open != std::string::npos && inner.compare(open, 2, "<<") == 0) {
          const size_t close = inner.find(">>", open);
          inner = close == std::string::npos ? "" : "/Font " + inner.substr(open, close + 2 - open);
        } else {
          inner.clear();
        }
      }
      if (const size_t open = res.find("<<"); open != std::string::npos) res.insert(open + 2, inner);
      e->resources = fieldappearance::Wide(res);
    }
    const auto length = e->DataSize();
    w.StartObject(e->obj, e->gen);
    const TMatrixx m = e->Matrix();
    w.WritePDFLine("<< /Length " + std::to_string(length) + " /Subtype /Form /BBox [ " + Num(e->bbox[0]) + " " +
                   Num(e->bbox[1]) + " " + Num(e->bbox[2]) + " " + Num(e->bbox[3]) + " ] /Matrix [ " + Num(m.a) + " " +
                   Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) + " ] " + res + " >>");
    w.WritePDFLineLF("stream");
    w.WritePDFText(e->DataText());
    w.WritePDFText("\n");
    w.WritePDFLine("endstream");
    w.WritePDFLine("endobj");
  }
}

}  // namespace vellumor
