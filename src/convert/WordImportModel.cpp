// The import model: characters, lines, areas, the shared font table and the measuring of
// characters through the GDI font layer. Measuring is the costly part of a Word import, so the
// created fonts and the measured sizes are kept per font entry and text.
#include "convert/WordImportModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace vellumor {

namespace {

int32_t SelfontHeight(double zoom, double fsize, int32_t fdpi) {
  return static_cast<int32_t>(std::trunc(zoom * (fsize * fdpi / 72.0) / 100.0));
}

// The string's own comparison goes character by character; this runs for every character read.
bool SameName(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// 0xC0 to 0xDE are the Latin-1 capitals, 32 below their small letters like A to Z; 0xD7 among them
// is the multiplication sign and stays.
char16_t ImportLowerCase(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

}  // namespace

TWordImportModel::TWordImportModel() { ResetModel(); }

TWordImportModel::~TWordImportModel() {
  FreeFields();
  FreeBilderListe();
  for (auto& [key, font] : fonts) gdi::DeleteObject(font);
}

// The handle belongs to the cache and lives until the destructor; callers must not delete it.
// Sizes that truncate to the same pixel height share a font, and underline is left out of the key
// because selfont ignores it.
gdi::HFONT TWordImportModel::CachedFont(std::u16string_view name, double size, uint8_t style, uint8_t charset) {
  auto key = std::make_tuple(std::u16string(name), SelfontHeight(100, size, printerdpi),
                             static_cast<uint8_t>(style & (fsBold | fsItalic | fsStrikeOut)), charset);
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  gdi::HFONT font = selfont(name, 100, size, printerdpi, style, charset, false);
  fonts.emplace(std::move(key), font);
  return font;
}

void TWordImportModel::ResetModel() {
  // NewPage builds the default body area when felder is empty, so the old areas have to go first.
  // CreateHeaderFooter then copies from the new body area, and SetPrinterProps comes after the
  // page size it converts.
  FreeFields();
  FreeBilderListe();
  pagewidthmm = 210;
  pageheightmm = 297;
  NewPage(true);
  CreateHeaderFooter();
  DokumentProps = {};
  cfeld = czeile = cchar = 0;
  mfeld = mzeile = mchar = 0;
  SetPrinterProps();
}

// ---- Flags ----

void TWordImportModel::SettingOps(uint16_t& w, int num, bool setted) {
  if (num < 0 || num > 15) return;
  if (setted)
    w = static_cast<uint16_t>(w | (1u << num));
  else
    w = static_cast<uint16_t>(w & ~(1u << num));
}
bool TWordImportModel::GettingOps(uint16_t w, int num) { return num >= 0 && num <= 15 && (w >> num) & 1u; }
void TWordImportModel::SettingOpsB(uint8_t& w, int num, bool setted) {
  if (num < 0 || num > 7) return;
  if (setted)
    w = static_cast<uint8_t>(w | (1u << num));
  else
    w = static_cast<uint8_t>(w & ~(1u << num));
}
bool TWordImportModel::GettingOpsB(uint8_t w, int num) { return num >= 0 && num <= 7 && (w >> num) & 1u; }

// ---- Characters and lines ----

int32_t TWordImportModel::GetNewFontIndex(const TMyFont& font0) {
  // The search compares whole records, so equal fonts share one index. Appending may move the
  // table: a reference into GlobalFonts must not be used across this call.
  for (size_t i = 0; i < GlobalFonts.size(); ++i)
    if (GlobalFonts[i] == font0) return static_cast<int32_t>(i);
  GlobalFonts.push_back(font0);
  AnzGFonts = static_cast<int32_t>(GlobalFonts.size());
  return AnzGFonts - 1;
}

void TWordImportModel::InitNewLine(std::vector<TEinezeile>& zeilen, int32_t nr) {
  if (nr < 0 || nr >= static_cast<int32_t>(zeilen.size())) return;
  zeilen[static_cast<size_t>(nr)] = TEinezeile{};
}

void TWordImportModel::InsertNewLine(int32_t f, int32_t z) {
  if (f < 0 || f >= feldanz) return;
  TFeld& feld = felder[static_cast<size_t>(f)];
  z = std::clamp(z, 0, feld.anzzeilen);
  ++linestamp;
  // The reader appends: the line before is complete and gives back what its growth left over,
  // unless that is little (a line made to its paragraph's size may keep a few places).
  if (z > 0 && z == feld.anzzeilen) {
    std::vector<Teinzeichen>& done = feld.zeilen[static_cast<size_t>(z) - 1].zeichen;
    // With 160 characters, up to 10 spare places stay and 11 are given back; below 16 characters a
    // single spare place is enough.
    if (done.capacity() - done.size() > done.size() / 16) done.shrink_to_fit();
  }
  if (z == feld.anzzeilen)
    feld.zeilen.emplace_back();
  else
    feld.zeilen.insert(feld.zeilen.begin() + z, TEinezeile{});
  feld.anzzeilen = static_cast<int32_t>(feld.zeilen.size());
}

// Returns the character inserted at cchar, or null when the cursor points outside the model. cchar
// is not advanced: the caller does that, and must be done with the pointer before the line grows
// again.
Teinzeichen* TWordImportModel::NewChar() {
  if (cfeld < 0 || cfeld >= feldanz) return nullptr;
  TFeld& feld = felder[static_cast<size_t>(cfeld)];
  if (czeile == feld.anzzeilen) InsertNewLine(cfeld, feld.anzzeilen);
  if (czeile < 0 || czeile >= feld.anzzeilen) return nullptr;
  TEinezeile& zeile = feld.zeilen[static_cast<size_t>(czeile)];
  if (cchar < 0 || cchar > zeile.anz) return nullptr;
  // The reader appends; only an edit inserts inside a line.
  Teinzeichen& z = cchar == zeile.anz ? zeile.zeichen.emplace_back()
                                      : *zeile.zeichen.insert(zeile.zeichen.begin() + cchar, Teinzeichen{});
  zeile.anz = static_cast<int32_t>(zeile.zeichen.size());
  z.c = u'a';
  if (lastfontindex >= 0 && lastfontindex < AnzGFonts) {
    const TMyFont& f = GlobalFonts[static_cast<size_t>(lastfontindex)];
    // The fields tested here must match the record built below, Pitch 0 included. A field of
    // TMyFont left out would let a character take the entry of a different default font.
    if (f.Color == Gfontcolor && f.Size == Gfontsize && f.Pitch == 0 && f.Style == Gfontstyle &&
        f.CharSet == GfontCharSet && f.bkcol == Gbkcol && f.scol == Gscol && f.ucol == Gucol && f.transp == Gtransp &&
        f.ops == Gops && SameName(f.Name, Gfontname)) {
      z.font = lastfontindex;
      return &z;
    }
  }
  TMyFont font{Gfontcolor, Gfontsize, Gfontname, 0, Gfontstyle, GfontCharSet, Gbkcol, Gscol, Gucol, Gtransp, Gops};
  z.font = lastfontindex = GetNewFontIndex(font);
  return &z;
}

void TWordImportModel::SetStandardCellDesign(TCellDesign& design) {
  design.linew0 = design.linew1 = design.linew2 = design.linew3 = 0.75;
  design.linec0 = design.linec1 = design.linec2 = design.linec3 = 0;
  design.lineon0 = design.lineon1 = design.lineon2 = design.lineon3 = true;
  design.bkcolor = 0xFFFFFF;
  design.transpbk = true;
}

gdi::HFONT TWordImportModel::selfont(std::u16string_view fname, double zoom, double fsize, int32_t fdpi,
                                     uint8_t fontStyle, uint8_t charset, bool /*doppelt*/) {
  const int32_t height = SelfontHeight(zoom, fsize, fdpi);
  // A negative height asks GDI for the character height without internal leading; a positive one
  // would mean the cell height.
  return gdi::CreateFontW(-height, 0, 0, 0, (fontStyle & fsBold) ? gdi::FW_BOLD : gdi::FW_NORMAL,
                          (fontStyle & fsItalic) ? 1 : 0, 0, (fontStyle & fsStrikeOut) ? 1 : 0, charset,
                          gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::DEFAULT_QUALITY, 0, fname);
}

// Measures ss in mm with the character's font and stores the result in w and h. Lookup goes from
// the cheapest store to the dearest: the Latin table, then single characters, then the map by
// text.
void TWordImportModel::RenderChar(Peinzeichen zeich, bool hoch, std::u16string_view ss) {
  if (!zeich || zeich->font < 0 || zeich->font >= AnzGFonts) return;
  if (hoch && !GettingOps(GlobalFonts[static_cast<size_t>(zeich->font)].ops, opsSuperscript)) {
    // Raised in an entry of its own: the entry is shared with other characters.
    TMyFont raised = GlobalFonts[static_cast<size_t>(zeich->font)];
    SettingOps(raised.ops, opsSuperscript, true);
    zeich->font = GetNewFontIndex(raised);
  }
  // Taken after the raised entry exists, since adding it may move the table under an earlier
  // reference.
  const TMyFont& font = GlobalFonts[static_cast<size_t>(zeich->font)];
  std::u16string text(ss);
  if (GettingOps(font.ops, opsLowerCase)) text = std::u16string(1, ImportLowerCase(zeich->c));
  // Caps win over the lower case bit. Letters outside a to z are measured as they are.
  if (GettingOps(font.ops, opsAllCaps) || GettingOps(font.ops, opsSmallCaps)) {
    char16_t c = zeich->c;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    text = std::u16string(1, c);
  }
  // Sizes hold for one resolution, so a change drops them. The created fonts can stay, because
  // their key holds the pixel height.
  if (measureddpi != printerdpi) {
    measured.clear();
    measuredone.clear();
    measuredlatin.clear();
    measureddpi = printerdpi;
  }
  std::pair<double, double>* latin = nullptr;
  if (text.size() == 1 && text[0] < 256 && zeich->font < kLatinMeasuredFonts) {
    const size_t entry = static_cast<size_t>(zeich->font);
    // One entry takes 256 pairs of doubles, 4 KB, so the table grows just as far as the highest
    // entry met. A width of 0 counts as measured.
    if (measuredlatin.size() <= entry) {
      std::array<std::pair<double, double>, 256> none;
      none.fill({-1.0, 0.0});
      measuredlatin.resize(entry + 1, none);
    }
    latin = &measuredlatin[entry][text[0]];
    if (latin->first >= 0) {
      zeich->w = latin->first;
      zeich->h = latin->second;
      return;
    }
  }
  const uint64_t onekey = text.size() == 1 ? (static_cast<uint64_t>(static_cast<uint32_t>(zeich->font)) << 16) | text[0] : 0;
  if (text.size() == 1) {
    if (const auto one = measuredone.find(onekey); one != measuredone.end()) {
      zeich->w = one->second.first;
      zeich->h = one->second.second;
      return;
    }
  }
  auto key = std::make_pair(zeich->font, text);
  auto found = measured.find(key);
  if (found != measured.end()) {
    zeich->w = found->second.first;
    zeich->h = found->second.second;
    return;
  }
  gdi::FontDC dc;
  dc.logpixelsy = printerdpi;
  gdi::SIZE extent;
  double h = 0, w = 0;
  // The height comes from the full font size, so raised or small-capital text keeps the height of
  // normal text beside it; the width below uses the reduced size.
  if (gdi::HFONT f = CachedFont(font.Name, font.Size, font.Style, font.CharSet)) {
    gdi::SelectObject(&dc, f);
    if (gdi::GetTextExtentPoint32W(&dc, text, &extent)) h = extent.cy / static_cast<double>(printerdpi) * kImportMmPerInch;
  }
  // Both reductions multiply: 12 points become 9 as small caps, 7.2 and so 7 when raised, and 5.4
  // and so 5 with both.
  double factor = GettingOps(font.ops, opsSmallCaps) ? 0.75 : 1.0;
  if (GettingOps(font.ops, opsSuperscript) || GettingOps(font.ops, opsSubscript)) factor *= 0.6;
  double size = std::nearbyint(font.Size * factor);  // halves to the even neighbour
  if (size <= 0) size = 1;
  if (gdi::HFONT f = CachedFont(font.Name, size, font.Style, font.CharSet)) {
    gdi::SelectObject(&dc, f);
    if (gdi::GetTextExtentPoint32W(&dc, text, &extent)) w = extent.cx / static_cast<double>(printerdpi) * kImportMmPerInch;
  }
  gdi::SelectObject(&dc, nullptr);
  zeich->w = w;
  zeich->h = h;
  // A failed measurement is kept as well, as 0, and is not tried again for this resolution.
  if (latin)
    *latin = {w, h};
  else if (text.size() == 1)
    measuredone.emplace(onekey, std::make_pair(w, h));
  else
    measured.emplace(std::move(key), std::make_pair(w, h));
}

void TWordImportModel::SetPrinterProps() {
  // RenderChar divides by printerdpi, so it must not stay 0. A width of 210 mm at 600 dpi gives
  // 4960 pixels after truncation.
  if (printerdpi <= 0) printerdpi = 600;
  printerpagewidth = static_cast<int32_t>(std::trunc(pagewidthmm / kImportMmPerInch * printerdpi));
  printerpageheight = static_cast<int32_t>(std::trunc(pageheightmm / kImportMmPerInch * printerdpi));
}

// ---- Areas ----

void TWordImportModel::NewField() {
  ++linestamp;
  felder.emplace_back();
  feldanz = static_cast<int32_t>(felder.size());
}

void TWordImportModel::NewPage(bool lines) {
  ++linestamp;
  TFeld feld;
  if (felder.empty()) {
    feld.y2frombottom = true;
    feld.x2fromright = true;
    feld.marginleft = feld.margintop = feld.marginright = feld.marginbottom = 25;
    feld.flowaround = feld.anchored = true;
    feld.disty = feld.distx = 3.2;
    feld.bkcolor = 0xFFFFFF;
    feld.transpbk = true;
    feld.keepaspect = true;
  } else {
    // The lines are lifted out so that copying area 0 takes its settings without its text, then
    // put back. The copy still has the old line count and links, which are cleared below.
    std::vector<TEinezeile> kept = std::move(felder[0].zeilen);
    feld = felder[0];
    felder[0].zeilen = std::move(kept);
    feld.zeilen.clear();
    feld.anzzeilen = 0;
    feld.prevfeld = feld.nextfeld = -1;
  }
  felder.push_back(std::move(feld));
  feldanz = static_cast<int32_t>(felder.size());
  if (lines) InsertNewLine(feldanz - 1, 0);
}

void TWordImportModel::CreateHeaderFooter() {
  for (int pair = 0; pair < 3; ++pair) {
    for (int footer = 0; footer < 2; ++footer) {
      NewPage(true);
      TFeld& f = felder.back();
      f.x1 = 0;
      f.x2 = 0;
      f.x2fromright = true;
      f.marginleft = f.marginright = 25;
      if (footer) {
        f.y1 = 24.5;
        f.y2 = 0;
        f.y1frombottom = f.y2frombottom = true;
        f.margintop = 0;
        f.marginbottom = 11;
        f.kind = 2;
      } else {
        f.y1 = 0;
        f.y2 = 24.5;
        f.y1frombottom = f.y2frombottom = false;
        f.margintop = 11;
        f.marginbottom = 0;
        f.kind = 1;
      }
      f.flowaround = f.anchored = true;
      f.flowmode = 0;
      f.disty = f.distx = 3.2;
      f.linewidth = 0;
      f.linecolor = 0;
      f.bkcolor = 0xFFFFFF;
      f.transpbk = true;
      f.page = 0;
      f.onall = pair < 2 ? 99 : 1;
    }
  }
}

void TWordImportModel::freezeichen(Teinzeichen& zeichen) {
  zeichen.feldinhalt.clear();
  zeichen.feldformel.clear();
}

void TWordImportModel::DeleteField(int32_t f) {
  if (f < 0 || f >= feldanz) return;
  ++linestamp;
  TFeld& feld = felder[static_cast<size_t>(f)];
  // The neighbours are unlinked while the numbers still fit the list; the chain is cut here, not
  // joined.
  if (feld.prevfeld >= 0 && feld.prevfeld < feldanz) felder[static_cast<size_t>(feld.prevfeld)].nextfeld = -1;
  if (feld.nextfeld >= 0 && feld.nextfeld < feldanz) felder[static_cast<size_t>(feld.nextfeld)].prevfeld = -1;
  for (TEinezeile& zeile : feld.zeilen)
    for (Teinzeichen& z : zeile.zeichen) freezeichen(z);
  felder.erase(felder.begin() + f);
  feldanz = static_cast<int32_t>(felder.size());
  for (TFeld& other : felder) {
    // Areas behind f move down by one: after deleting 4, a link to 6 becomes 5, while 3 and -1
    // stay.
    if (other.prevfeld > f) --other.prevfeld;
    if (other.nextfeld > f) --other.nextfeld;
  }
}

void TWordImportModel::FreeFields() {
  ++linestamp;
  // The characters free their own texts as the lines go.
  felder.clear();
  // With feldanz at 0, NewChar and InsertNewLine refuse whatever the cursor holds until an area
  // exists again.
  feldanz = 0;
}

// Characters refer to pictures by bildindex, so the destructor and ResetModel free the areas
// first.
void TWordImportModel::FreeBilderListe() {
  for (dib& d : Bilder)
    if (d.poi) FreeDib(d);
  Bilder.clear();
  anzbilder = 0;
}

}  // namespace vellumor
