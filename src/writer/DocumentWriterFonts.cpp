// The fonts a save writes: the form's default fonts Helv and ZaDb, and every font the program
// added (new text, stamps, page numbers), as a simple TrueType font, an Identity-H Type0 font
// whose codes are UTF-16 units, or a Japanese Type0 font on a predefined CMap.
//
// NumberFonts decides once per font what is written (the program, the glyph map) and stores it
// with the numbers; the writers follow that plan, so the objects come out under exactly the
// numbers the resources of the kept pages already name. Programs are embedded whole.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "core/Helpers.h"
#include "document/Document.h"
#include "annotations/FieldAppearanceText.h"
#include "writer/AnnotEntries.h"
#include "writer/FontProgramPlan.h"
#include "writer/FontPrograms.h"
#include "writer/ObjectExtent.h"
#include "writer/ObjectText.h"

namespace vellumor {

namespace {

// Widths of /Helv, codes 32 to 255.
constexpr int16_t kHelvWidths[224] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556,
    556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556,
    556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334,
    260, 334, 584, 750, 556, 750, 222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 750, 611, 750, 750, 222,
    222, 333, 333, 350, 556, 1000, 333, 1000, 500, 333, 944, 750, 500, 667, 278, 333, 556, 556, 556, 556, 260, 556,
    333, 737, 370, 556, 584, 333, 737, 552, 400, 549, 333, 333, 333, 576, 537, 333, 333, 333, 365, 556, 834, 834, 834,
    611, 667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, 722, 722, 778, 778, 778, 778,
    778, 584, 778, 722, 722, 722, 722, 667, 667, 611, 556, 556, 556, 556, 556, 556, 889, 500, 556, 556, 556, 556, 278,
    278, 278, 278, 556, 556, 556, 556, 556, 556, 556, 549, 611, 556, 556, 556, 556, 500, 556, 500};

// Widths per line of the /Helv width array.
constexpr int kHelvWidthsPerLine[9] = {19, 27, 30, 29, 28, 29, 29, 29, 4};

constexpr int32_t kGidMapBytes = 2 * 65536;

// Whether a page changed in this session names the resource name in its content: a font
// made only in case new text wants it (`writeonlywhenused`) is written when text uses it, and
// only content changed in this session can.
bool UsedOnChangedPage(const TDynaArray<TPageRec>& pages, const std::u16string& resname) {
  const std::string name = WideToByteString(resname);
  if (name.size() < 2) return false;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TPageRec& page = pages[p];
    if (page.deleted || !page.changed) continue;
    // Read without unpacking a content held packed for good: every changed page is read. A name
    // at a piece's end is seen again, with the byte after it, at the start of the next.
    const bool used = page.content.FindInPieces(name.size() + 1, [&name](std::string_view v, bool last) {
      for (size_t at = v.find(name); at != std::string_view::npos; at = v.find(name, at + 1)) {
        const size_t after = at + name.size();
        if (after >= v.size()) return last;
        const auto c = static_cast<uint8_t>(v[after]);
        if (TPdfLexer::IsWhite(c) || TPdfLexer::IsDelimiter(c)) return true;
      }
      return false;
    });
    if (used) return true;
  }
  return false;
}

// The dictionary text of a font the program added, with " /FontFile2 N 0 R" in its inline font
// descriptor when the program is written.
std::string DictTail(const TFontRec& font, int32_t programobj) {
  std::string tail = WideToByteString(font.dicttext);
  if (programobj <= 0) return tail;
  const size_t desc = tail.find("/FontDescriptor");
  const size_t close = desc == std::string::npos ? std::string::npos : tail.find(">>", desc);
  if (close == std::string::npos) return tail;
  tail.insert(close, " /FontFile2 " + std::to_string(programobj) + " 0 R ");
  return tail;
}

}  // namespace

bool TDocument::EmbedsFontProgram(const TFontRec& font) const {
  if (!font.program || font.program->empty() || FontProgramsLeftOut(*this)) return false;
  if (!IsTrueTypeOutlineFont(*font.program)) return false;
  return font.embedded || ((createpdfa || embedallfonts) && font.fonttype != 1);
}

void TDocument::NumberFonts(TPdfWriter& w) {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.fonts.clear();
  std::string& fontres = w.restexts[kResFont];
  fontres.clear();
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    if (!font.allpages) continue;
    TFontPlan f;
    f.font = static_cast<int32_t>(i);
    if (font.fontobj > 0) {
      // A font object the file has already: only named.
      f.existing = true;
      f.obj = font.fontobj;
      if (!fontres.empty()) fontres += ' ';
      fontres += SafePdfName(font.resname) + " " + std::to_string(font.fontobj) + " " + std::to_string(font.fontgen) + " R";
      plan.fonts.push_back(f);
      continue;
    }
    // A font written in place in some dictionary cannot be named from another.
    if (font.fontdictpos != 0) continue;
    if (font.writeonlywhenused && !UsedOnChangedPage(pages, font.resname)) continue;
    f.obj = ++w.lastobjnr;
    if (!fontres.empty()) fontres += ' ';
    fontres += SafePdfName(font.resname) + " " + std::to_string(f.obj) + " 0 R";
    if (font.codepage == 932) {
      w.lastobjnr += 2;  // descendant font, font descriptor
    } else if (font.hasdescendant) {
      f.gidmap = font.hascidtogid && font.cidtogid.size() == static_cast<size_t>(kGidMapBytes);
      f.embed = EmbedsFontProgram(font);
      w.lastobjnr += 2 + (f.gidmap ? 1 : 0) + (f.embed ? 1 : 0);  // ToUnicode, descendant, map, program
    } else {
      f.embed = EmbedsFontProgram(font);
      w.lastobjnr += f.embed ? 1 : 0;
    }
    plan.fonts.push_back(f);
  }
  // The form's default fonts last: numbers the field appearances do not use are given back.
  plan.helvob = ++w.lastobjnr;
  plan.zapob = ++w.lastobjnr;
  plan.fontsend = w.lastobjnr;
}

bool TDocument::FormFontNamed(const TPdfWriter& w, int32_t obj, bool written) const {
  // Thousands of fields share one /DR or /Resources block: each block is read once.
  std::unordered_set<const char16_t*> seen;
  auto names = [&](const TEntryText& text) {
    if (text.empty() || !seen.insert(text.data()).second) return false;
    bool found = false;
    ForEachTextReference(WideToByteString(text.view()), [&](int32_t n, int32_t) { found = found || n == obj; });
    return found;
  };
  // The /DR a widget is written with, and the resources of the streams built for it.
  auto record = [&](const TComment& c) {
    if (names(c.drstring)) return true;
    for (uint32_t k = 0; c.apps && k < c.apps->Count(); ++k)
      if ((*c.apps)[k].built && names((*c.apps)[k].resources)) return true;
    return false;
  };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (written && pages[p].deleted) continue;
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      const TComment& c = (*list)[a];
      if (written && AnnotWriteOf(w, c) != TAnnotWrite::rewritten) continue;
      if (record(c)) return true;
    }
  }
  // Field nodes of deleted pages: already among every record, and written when a live one needs them.
  if (written)
    for (const TComment* c : w.annots.detached)
      if (record(*c)) return true;
  return false;
}

void TDocument::PlanFormResourceFonts(TPdfWriter& w) const {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.drhelv = plan.drzadb = false;
  const std::string dr = WideToByteString(globaldr);
  const bool helvin = fieldappearance::FindNameToken(dr, "/Helv", 0) != std::string::npos;
  const bool zadbin = fieldappearance::FindNameToken(dr, "/ZaDb", 0) != std::string::npos;
  if (helvin && zadbin) return;
  std::unordered_set<const char16_t*> seen;
  auto look = [&](std::u16string_view da) {
    if (da.empty() || !seen.insert(da.data()).second) return;
    const std::string text = WideToByteString(std::u16string(da));
    plan.drhelv = plan.drhelv || (!helvin && fieldappearance::FindNameToken(text, "/Helv", 0) != std::string::npos);
    plan.drzadb = plan.drzadb || (!zadbin && fieldappearance::FindNameToken(text, "/ZaDb", 0) != std::string::npos);
  };
  look(globalda);
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a)
      if ((*list)[a].kind == 7) look((*list)[a].dastring.view());
  }
}

std::u16string TDocument::FormResourcesToWrite(const TPdfWriter& w) const {
  const TDocumentObjectsPlan& plan = w.docplan;
  std::u16string dr = globaldr;
  if (plan.drhelv && plan.helvob > 0)
    fieldappearance::AddFontToResources(dr, "/Helv " + std::to_string(plan.helvob) + " 0 R");
  if (plan.drzadb && plan.zapob > 0)
    fieldappearance::AddFontToResources(dr, "/ZaDb " + std::to_string(plan.zapob) + " 0 R");
  return dr;
}

void TDocument::ReleaseUnnamedFormFonts(TPdfWriter& w) {
  // A default font no appearance names would be an object nothing refers to, and one more with
  // every save: its number goes back when it is the last one taken.
  TDocumentObjectsPlan& plan = w.docplan;
  PlanFormResourceFonts(w);
  for (int32_t* font : {&plan.zapob, &plan.helvob}) {
    const bool indr = font == &plan.zapob ? plan.drzadb : plan.drhelv;
    if (*font <= 0 || *font != w.lastobjnr || indr || FormFontNamed(w, *font, false)) continue;
    *font = 0;
    --w.lastobjnr;
  }
  plan.fontsend = w.lastobjnr;
}

void TDocument::WriteFormDefaultFonts(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  // Written when a widget or an appearance this save writes names it (a number kept in between
  // stays free).
  if (plan.helvob > 0 && ((plan.drhelv && w.annots.writeform) || FormFontNamed(w, plan.helvob, true))) {
    w.StartObject(plan.helvob, 0);
    for (const char* l : {"<<", "/Type /Font", "/Subtype /TrueType", "/Name /Helv", "/Encoding /WinAnsiEncoding",
                          "/BaseFont /Arial"})
      w.WritePDFLine(l);
    size_t next = 0;
    for (int row = 0; row < 9; ++row) {
      std::string line = row == 0 ? "/FirstChar 32 /LastChar 255 /Widths [" : "";
      for (int k = 0; k < kHelvWidthsPerLine[row]; ++k) {
        if (k > 0) line += ' ';
        line += std::to_string(kHelvWidths[next++]);
      }
      if (row == 8)
        line += " ] /FontDescriptor <</Type/FontDescriptor /FontName /Arial /MissingWidth 1000 /FontBBox[-665 -325 2000 "
                "1006] /Flags 32/Ascent 728/Descent -210/ItalicAngle 0>>";
      w.WritePDFLine(line);
    }
    w.WritePDFLine(">>");
    w.WritePDFLine("endobj");
  }
  if (plan.zapob > 0 && ((plan.drzadb && w.annots.writeform) || FormFontNamed(w, plan.zapob, true))) {
    w.StartObject(plan.zapob, 0);
    for (const char* l : {"<<", "/Type /Font", "/Subtype /Type1", "/Name /ZaDb", "/BaseFont /ZapfDingbats", ">>",
                          "endobj"})
      w.WritePDFLine(l);
  }
}

void TDocument::WriteFonts(TPdfWriter& w) {
  for (const TFontPlan& f : w.docplan.fonts) {
    if (f.existing || w.aborted) continue;
    const TFontRec& font = fonts[static_cast<uint32_t>(f.font)];
    if (font.codepage == 932)
      WriteJapaneseType0Font(w, f);
    else if (font.hasdescendant)
      WriteIdentityType0Font(w, f);
    else
      WriteTrueTypeFont(w, f);
  }
  w.lastobjnr = std::max(w.lastobjnr, w.docplan.fontsend);
}

void TDocument::WriteJapaneseType0Font(TPdfWriter& w, const TFontPlan& f) {
  const TFontRec& font = fonts[static_cast<uint32_t>(f.font)];
  const std::string basefont = SafePdfName(font.basefont);
  const int32_t n = f.obj;
  w.StartObject(n, 0);
  for (const std::string& l : {std::string("<<"), std::string("/Type /Font"), std::string("/Subtype /Type0"),
                               "/Name " + SafePdfName(font.resname), std::string("/Encoding /90msp-RKSJ-H"),
                               "/BaseFont " + basefont, "/DescendantFonts [ " + std::to_string(n + 1) + " 0 R ]",
                               std::string(">>"), std::string("endobj")})
    w.WritePDFLine(l);
  w.StartObject(n + 1, 0);
  for (const std::string& l :
       {std::string("<<"), std::string("/Type /Font"), std::string("/Subtype /CIDFontType2"), "/BaseFont " + basefont,
        "/WinCharSet 128/FontDescriptor " + std::to_string(n + 2) + " 0 R", std::string("/CIDSystemInfo"),
        std::string("<<"), std::string("/Registry(Adobe)"), std::string("/Ordering(Japan1)"),
        std::string("/Supplement 2"), std::string(">>"), std::string("/DW 1000"), std::string(">>"),
        std::string("endobj")})
    w.WritePDFLine(l);
  w.StartObject(n + 2, 0);
  for (const std::string& l :
       {std::string("<<"), std::string("/Type /FontDescriptor"), "/FontName " + basefont, std::string("/Flags 16422"),
        std::string("/FontBBox [ -150 -125 1000 875 ]"), std::string("/MissingWidth 417"), std::string("/StemV 132"),
        std::string("/StemH 132"), std::string("/ItalicAngle 0"), std::string("/CapHeight 875"),
        std::string("/XHeight 612"), std::string("/Ascent 875"), std::string("/Descent -125"),
        std::string("/Leading 0"), std::string("/MaxWidth 875"), std::string("/AvgWidth 417"), std::string("/Style"),
        std::string("<< /Panose <0801020B0600000000000000> >>"), std::string(">>"), std::string("endobj")})
    w.WritePDFLine(l);
}

void TDocument::WriteIdentityType0Font(TPdfWriter& w, const TFontPlan& f) {
  const TFontRec& font = fonts[static_cast<uint32_t>(f.font)];
  const std::string basefont = SafePdfName(font.basefont);
  const int32_t n = f.obj;
  const int32_t mapobj = f.gidmap ? n + 3 : 0;
  const int32_t programobj = f.embed ? n + (f.gidmap ? 4 : 3) : 0;

  w.StartObject(n, 0);
  for (const std::string& l : {std::string("<<"), std::string("/Type /Font"), std::string("/Subtype /Type0"),
                               std::string("/Encoding /Identity-H"), "/ToUnicode " + std::to_string(n + 1) + " 0 R",
                               "/BaseFont " + basefont, "/DescendantFonts [ " + std::to_string(n + 2) + " 0 R ]",
                               std::string(">>"), std::string("endobj")})
    w.WritePDFLine(l);

  const std::string cmap = IdentityToUnicodeCMap();
  if (!WriteFlateStreamObject(w, n + 1, 0, "", reinterpret_cast<const uint8_t*>(cmap.data()), cmap.size())) {
    FailSave(w, u"The font " + font.basefont + u" could not be written.");
    return;
  }

  w.StartObject(n + 2, 0);
  w.WritePDFLine("<<");
  w.WritePDFLine("/Type /Font");
  w.WritePDFLine("/Subtype /CIDFontType2");
  w.WritePDFLine("/BaseFont " + basefont);
  w.WritePDFLine(DictTail(font, programobj));
  for (const char* l : {"/CIDSystemInfo", "<<", "/Registry(Adobe)", "/Ordering(Identity)", "/Supplement 0", ">>"})
    w.WritePDFLine(l);
  if (font.hascidwidths && font.cidwidths) {
    std::vector<int16_t> widths(65536);
    for (uint32_t c = 0; c < 65536; ++c) widths[c] = font.cidwidths->Width(c);
    const TCidWidthEntries entries = CidWidthEntries(widths);
    w.WritePDFLine("/DW " + std::to_string(entries.dw));
    w.WritePDFLine(entries.w);
  } else {
    w.WritePDFLine("/DW 750");
  }
  if (mapobj > 0) w.WritePDFLine("/CIDToGIDMap " + std::to_string(mapobj) + " 0 R");
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");

  if (mapobj > 0 && !WriteFlateStreamObject(w, mapobj, 0, "", font.cidtogid.data(), font.cidtogid.size())) {
    FailSave(w, u"The font " + font.basefont + u" could not be written.");
    return;
  }
  if (programobj > 0) WriteFontProgram(w, font, programobj);
}

void TDocument::WriteTrueTypeFont(TPdfWriter& w, const TFontPlan& f) {
  const TFontRec& font = fonts[static_cast<uint32_t>(f.font)];
  const int32_t programobj = f.embed ? f.obj + 1 : 0;
  w.StartObject(f.obj, 0);
  for (const std::string& l :
       {std::string("<<"), std::string("/Type /Font"), std::string("/Subtype /TrueType"),
        "/Name " + SafePdfName(font.resname), std::string("/Encoding /WinAnsiEncoding"),
        "/BaseFont " + SafePdfName(font.basefont), DictTail(font, programobj), std::string(">>"),
        std::string("endobj")})
    w.WritePDFLine(l);
  if (programobj > 0) WriteFontProgram(w, font, programobj);
}

void TDocument::WriteFontProgram(TPdfWriter& w, const TFontRec& font, int32_t obj) {
  const std::vector<uint8_t>& program = *font.program;
  if (!WriteFlateStreamObject(w, obj, 0, " /Length1 " + std::to_string(program.size()), program.data(),
                              program.size()))
    FailSave(w, u"The font " + font.basefont + u" could not be written.");
}

void TDocument::FailSave(TPdfWriter& w, const std::u16string& message) {
  if (w.aborted) return;
  w.aborted = true;
  saveerror = message;
  DocumentError(message);
}

}  // namespace vellumor
