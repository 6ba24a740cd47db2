// Each character of a Word story into the model: printable characters with their font entry
// and measured size, breaks ending lines, paragraph properties into the line's format, table
// cells and rows into lines with cell settings, field codes dropped while results stay, and
// picture anchors handed to the picture reader.
//
// Fields nest: a field begin inside a field code opens an inner field, and only the end of the
// outermost open field returns to plain text, so a level count is kept rather than one flag.
#include <algorithm>
#include <cmath>

#include "convert/WordBytes.h"
#include "convert/WordImportModel.h"
#include "core/Limits.h"

namespace vellumor {

namespace {

// Values are 0x00BBGGRR, so entry 2, 0xFF0000, is blue and entry 6, 0x0000FF, is red. Entries 0
// and 1 are both black.
constexpr TColor32 kIcoColors[17] = {0x000000, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                     0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000,
                                     0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Percentages of the shading patterns in tenths.
int32_t PatternTenths(uint32_t ipat) {
  static constexpr int16_t kSolid[14] = {0, 1000, 50, 100, 200, 250, 300, 400, 500, 600, 700, 750, 800, 900};
  static constexpr int16_t kFine[28] = {25,  75,  125, 150, 175, 225, 275, 325, 350, 375, 425, 450, 475, 525,
                                        550, 575, 625, 650, 675, 725, 775, 825, 850, 875, 925, 950, 975, 970};
  // Values of ipat that fit no range give 0, which leaves the background colour alone. An ipat of
  // 37 reads kFine[2], 125, meaning 12.5 percent.
  if (ipat < 14) return kSolid[ipat];
  if (ipat <= 25) return 500;
  if (ipat >= 35 && ipat <= 62) return kFine[ipat - 35];
  return 0;
}

}  // namespace

TColor32 TWordImportModel::IcoToColor(uint32_t index, TColor32 /*def*/) {
  return index >= 1 && index <= 16 ? kIcoColors[index] : 0x000000;
}

// Mixes the colours channel by channel, x tenths of a percent of fore over back. Black on white
// with ipat 3 has x = 100: (0 * 100 + 255 * 900) / 1000 is 229 after truncation, so the result is
// 0xE5E5E5.
TColor32 TWordImportModel::ShadingColor(TColor32 fore, TColor32 back, uint32_t ipat) {
  const int64_t x = PatternTenths(ipat);
  TColor32 out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int64_t f = (fore >> shift) & 0xFF, b = (back >> shift) & 0xFF;
    // Trunc((f * x + b * (100 - x)) / 100) with x in tenths of a percent.
    const int64_t v = (f * x + b * (1000 - x)) / 1000;
    out |= static_cast<TColor32>(v & 0xFF) << shift;
  }
  return out;
}

void TWordImportModel::ResetTableState() {
  rd.tablestate = TWordTableState{};
  // Table definitions come with the properties: a new row loads them again.
  rd.paprunlo = rd.paprunhi = rd.chprunlo = rd.chprunhi = -1;
}

// Both cached runs are half open: a run from 100 to 200 serves fc 199 but not 200. If either one
// misses, both are loaded again.
void TWordImportModel::LoadProperties() {
  const int64_t fc = rd.fc;
  if (rd.paprunlo <= fc && fc < rd.paprunhi && rd.chprunlo <= fc && fc < rd.chprunhi) return;
  LoadRunProperties(rd.papbins, TRunKind::Paragraph, rd.fc);
  LoadRunProperties(rd.chpbins, TRunKind::Character, rd.fc);
}

// Closes the line of a finished cell and leaves czeile on the fresh line behind it. The row end in
// ImportCharacter counts back from there to find the row's cells.
void TWordImportModel::EndCellLine() {
  if (cfeld < 0 || cfeld >= feldanz) return;
  TFeld& f = felder[static_cast<size_t>(cfeld)];
  if (czeile >= f.anzzeilen) InsertNewLine(cfeld, f.anzzeilen);
  if (czeile < 0 || czeile >= f.anzzeilen) return;
  f.zeilen[static_cast<size_t>(czeile)].breakkind = 1;
  InsertNewLine(cfeld, f.anzzeilen);
  ++czeile;
  cchar = 0;
}

// Field marks and the section test come before the check of cfeld, so the field levels stay
// balanced even while the cursor is on no area.
void TWordImportModel::ImportCharacter() {
  const char16_t ch = rd.ch;
  // Field state.
  if (ch == 19) {
    if (rd.fields.size() < static_cast<size_t>(limits::kMaxWordFieldDepth)) {
      rd.fields.push_back(1);
      ++rd.fieldcodes;
    } else {
      ++rd.fieldsdeeper;
    }
    return;
  }
  if (ch == 20) {
    // While levels past the limit are open, the separator belongs to one of them and not to
    // fields.back(). A second separator in the same level finds 0 and leaves fieldcodes alone.
    if (rd.fieldsdeeper == 0 && !rd.fields.empty() && rd.fields.back()) {
      rd.fields.back() = 0;
      --rd.fieldcodes;
    }
    return;
  }
  if (ch == 21) {
    if (rd.fieldsdeeper > 0) {
      --rd.fieldsdeeper;
    } else if (!rd.fields.empty()) {
      // A field without a separator is still in its code here. Its share of fieldcodes has to be
      // taken back, or the text after it would be dropped.
      if (rd.fields.back()) --rd.fieldcodes;
      rd.fields.pop_back();
    }
    return;
  }
  if (ch == 12) {
    if (ApplySectionAt(rd.cp) && rd.sep.bkc == 0) return;  // a continuous section break
  }
  if (cfeld < 0 || cfeld >= feldanz) return;
  if (ch == 11 || ch == 12 || ch == 13) {
    LoadProperties();
    // Inside a cell these characters do not end the line, since a cell is one line of the model.
    // They are stored as characters instead: 13 stays 13, 11 becomes 14 and 12 becomes 15.
    if (rd.pap.fInTable == 1) {
      TFeld& f = felder[static_cast<size_t>(cfeld)];
      if (czeile >= f.anzzeilen) InsertNewLine(cfeld, f.anzzeilen);
      if (czeile < 0 || czeile >= f.anzzeilen) return;
      const TAbsatz current = f.zeilen[static_cast<size_t>(czeile)].Absatz;
      Teinzeichen* z = NewChar();
      if (!z) return;
      if (ch == 13) {
        z->c = 13;
        // The paragraph after this mark gets a format record of its own, begun from the line's
        // format. The mark and cellabsatz share it, so what ImportPrintable writes through
        // cellabsatz appears in the mark.
        auto cell = std::make_shared<TAbsatz>(current);
        cell->ezlinks = cell->ezrechts = 2.5;
        cell->anztab = 0;
        cell->tabs.clear();
        cell->abvor = cell->abnach = 0;
        cell->zeilenab = 1.0;
        cell->zeilenabtyp = 0;
        cell->aufzFontName.clear();
        z->TempAbsatz = cell;
        rd.tablestate.cellabsatz = cell;
        ++linestamp;
      } else {
        z->c = ch == 11 ? 14 : 15;
      }
      ++cchar;
    } else {
      TFeld& f = felder[static_cast<size_t>(cfeld)];
      if (czeile >= f.anzzeilen) InsertNewLine(cfeld, f.anzzeilen);
      if (czeile < 0 || czeile >= f.anzzeilen) return;
      f.zeilen[static_cast<size_t>(czeile)].breakkind = ch == 13 ? 1 : ch == 11 ? 2 : 3;
      InsertNewLine(cfeld, f.anzzeilen);
      ++czeile;
      cchar = 0;
    }
    return;
  }
  if (ch == 1) {
    if (!rd.hasdata) return;
    LoadProperties();
    if (rd.chp.flags1 & chpSpec) ReadInlinePicture();
    return;
  }
  if (ch == 7) {
    LoadProperties();
    if (rd.pap.fInTable != 1) return;
    TWordTableState& ts = rd.tablestate;
    if (rd.pap.fTtp != 1) {
      EndCellLine();
      ++ts.collectedcells;
      // The next cell's first paragraph must write into its own line's Absatz, not into the record
      // of this cell's last paragraph mark.
      ts.cellabsatz.reset();
      return;
    }
    const int32_t n = ts.collectedcells;
    TFeld& f = felder[static_cast<size_t>(cfeld)];
    // The row's cells are the n lines before czeile: with n = 3 and czeile = 8 they are 5, 6 and
    // 7. If the count differs from itcMac they stay ordinary lines. The limit of 64 keeps
    // boundaries[n] inside its 100 entries.
    if (n > 0 && n <= 64 && n == ts.itcMac && czeile - n >= 0 && czeile <= f.anzzeilen) {
      const double usable = pagewidthmm - felder[0].marginleft - felder[0].marginright;
      for (int32_t i = 0; i < n; ++i) {
        TEinezeile& line = f.zeilen[static_cast<size_t>(czeile - n + i)];
        line.tabletop = line.tablebottom = line.tablemiddle = true;
        line.tablecols = n;
        line.Tablecol = i;
        line.breakkind = 1;
        line.tablestartmm = 0;
        line.tableendmm = 0;
        line.tablewidthpro = 1.0;
        SetStandardCellDesign(line.design);
        const int32_t b0 = ts.boundaries[0];
        if (b0 != -1) {
          line.tablestartmm = ImportTwipsToMm(b0);
          // anzspalten starts at 0 and ImportPrintable sets it, so a cell without printable
          // characters must skip the division. With 160 mm usable, one column and a table of 7200
          // twips starting at 0, about 33 mm remain on the right.
          if (line.anzspalten > 0)
            line.tableendmm = usable / line.anzspalten - line.tablestartmm -
                              std::fabs(ImportTwipsToMm(ts.boundaries[static_cast<size_t>(n)] - b0));
          line.tablewidthpro = ImportTwipsToMm(ts.boundaries[static_cast<size_t>(i) + 1] - ts.boundaries[static_cast<size_t>(i)]);
          const uint16_t shd = ts.shadings[static_cast<size_t>(i)];
          // Five bits of fore, five of back, six of pattern: 0x0C41 gives 1, 2 and 3.
          const uint32_t fore = shd & 0x1F, back = (shd >> 5) & 0x1F, pat = shd >> 10;
          if (fore != 0 || back != 0) {
            line.design.bkcolor = ShadingColor(IcoToColor(fore), IcoToColor(back), pat);
            line.design.transpbk = false;
          } else {
            line.design.bkcolor = 0xFFFFFF;
            line.design.transpbk = true;
          }
        }
      }
    }
    // This also runs after a row that failed the test above, so its cells are not counted into the
    // next row.
    ResetTableState();
    return;
  }
  // Text needs fieldcodes at 0, so the result of a field nested in an outer field's code is
  // dropped as well. Codes 30 and 31 come in as plain hyphens.
  if (ch == 9 || (ch >= 30 && rd.fieldcodes == 0)) ImportPrintable(ch == 30 || ch == 31 ? u'-' : ch);
}

void TWordImportModel::ImportPrintable(char16_t ch) {
  LoadProperties();
  TFeld& f = felder[static_cast<size_t>(cfeld)];
  if (czeile == f.anzzeilen) InsertNewLine(cfeld, f.anzzeilen);
  if (czeile < 0 || czeile >= f.anzzeilen) return;
  const TWordPap& pap = rd.pap;
  const bool intable = pap.fInTable == 1;
  TEinezeile& line = f.zeilen[static_cast<size_t>(czeile)];
  // The first paragraph of a cell writes into the line itself; after a mark 13 the later ones
  // write into the record hung on that mark.
  TAbsatz& a = intable && rd.tablestate.cellabsatz ? *rd.tablestate.cellabsatz : line.Absatz;
  const double cellpad = intable ? 2.5 : 0;
  // Every character of a paragraph carries its properties; the format is written again only
  // when they, or the line or cell taking them, changed since the last character.
  const auto sep = std::make_tuple(rd.sep.ccolM1, rd.sep.dxaColumns, rd.sep.fLBetween, rd.dxaTab);
  if (rd.formattedline == &line && rd.formatted == &a && rd.formattedstamp == linestamp && rd.formattedpap == pap &&
      rd.formattedsep == sep) {
    AddPrintable(ch);
    return;
  }
  rd.formattedline = &line;
  rd.formatted = &a;
  rd.formattedstamp = linestamp;
  rd.formattedpap = pap;
  rd.formattedsep = sep;
  a.format = pap.jc;
  a.ezlinks = ImportTwipsToMm(pap.dxaLeft) + cellpad;
  a.ezrechts = ImportTwipsToMm(pap.dxaRight) + cellpad;
  a.ezlinksfl = ImportTwipsToMm(pap.dxaLeft1);
  a.abvor = ImportTwipsToMm(pap.dyaBefore);
  a.abnach = ImportTwipsToMm(pap.dyaAfter);
  if (pap.fMultLinespace == 0) {
    // The sign picks the kind: 240 means at least and -240 exactly, both about 4.23 mm. Zero
    // leaves the line spacing as it was.
    if (pap.dyaLine != 0) {
      a.zeilenabtyp = pap.dyaLine > 0 ? 1 : 2;
      a.zeilenab = ImportTwipsToMm(std::abs(static_cast<int32_t>(pap.dyaLine)));
    }
  } else if (pap.fMultLinespace == 1) {
    a.zeilenabtyp = 0;
    // 240 units are one line, so 360 gives 1.5.
    a.zeilenab = std::abs(static_cast<int32_t>(pap.dyaLine)) / 240.0;
  }
  a.anztab = std::min<int32_t>(pap.itbdMac, 64);
  a.tabs.assign(static_cast<size_t>(a.anztab), TTabStop{});
  for (int32_t i = 0; i < a.anztab; ++i) {
    TTabStop& t = a.tabs[static_cast<size_t>(i)];
    const uint8_t tbd = pap.rgtbd[static_cast<size_t>(i)];
    t.tabpos = ImportTwipsToMm(pap.rgdxaTab[static_cast<size_t>(i)]);
    const uint8_t jc = tbd & 7, tlc = (tbd >> 3) & 7;
    // The low three bits hold the alignment, the next three the leader. 0x0A has alignment 2,
    // right, and leader 1, which maps to fill 2, dots. Alignments above 3 become left.
    t.tabtyp = jc >= 1 && jc <= 3 ? jc : 0;
    t.tabfill = tlc == 1 ? 2 : tlc == 2 ? 1 : (tlc == 3 || tlc == 4) ? 3 : 0;
  }
  a.sttab = ImportTwipsToMm(rd.dxaTab);
  a.aufztyp = pap.ilfo != 0 && pap.fNoLnn == 0 ? 2 : 0;
  line.anzspalten = rd.sep.ccolM1 + 1;
  line.spaltenabst = ImportTwipsToMm(rd.sep.dxaColumns);
  line.spaltenprop = rd.sep.fLBetween;
  AddPrintable(ch);
}

// The result is a hint for reserve: stopping early at an unreadable place costs some growth and
// nothing else. It is at least 1, so the line's capacity is not 0 afterwards and AddPrintable does
// not scan again for it.
size_t TWordImportModel::CharactersToLineEnd() const {
  // Enough for nearly every paragraph; a longer one grows past it.
  constexpr size_t kMaxAhead = 16384;
  size_t n = 1;
  for (int64_t cp = rd.cp; cp <= rd.storylast && n < kMaxAhead; ++cp, ++n) {
    uint32_t fc = 0;
    bool wide = false;
    if (!CpToFc(static_cast<uint32_t>(cp), fc, wide)) break;
    uint16_t c = 0;
    if (wide) {
      if (!wordbytes::U16(rd.worddocument, fc, c)) break;
    } else {
      uint8_t b = 0;
      if (!wordbytes::U8(rd.worddocument, fc, b)) break;
      c = b;
    }
    if (c == 13 || c == 7 || c == 11 || c == 12) break;
  }
  return n;
}

void TWordImportModel::AddPrintable(char16_t ch) {
  const TWordChp& chp = rd.chp;
  // A line's first character makes room for the rest of its paragraph, which the line would
  // otherwise reach by repeated growth, each step copying what it holds.
  if (czeile >= 0 && czeile < felder[static_cast<size_t>(cfeld)].anzzeilen) {
    std::vector<Teinzeichen>& chars = felder[static_cast<size_t>(cfeld)].zeilen[static_cast<size_t>(czeile)].zeichen;
    if (chars.capacity() == 0) chars.reserve(CharactersToLineEnd());
  }
  Teinzeichen* z = NewChar();
  if (!z) return;
  z->c = (chp.flags0 & chpFldVanish) ? u's' : ch;
  if (z->font == rd.fontbase && chp == rd.fontchp) {
    z->font = rd.fontentry;
  } else {
    rd.fontbase = z->font;
    rd.fontchp = chp;
    z->font = rd.fontentry = PrintableFontIndex(GlobalFonts[static_cast<size_t>(z->font)], chp);
  }
  RenderChar(z, false, std::u16string_view(&z->c, 1));
  ++cchar;
}

// Works on a copy of the default entry, which other characters share; the changed record is then
// looked up or appended. Strike, shadow, caps, bold and italic are added to what the entry has and
// not cleared.
int32_t TWordImportModel::PrintableFontIndex(TMyFont font, const TWordChp& chp) {
  font.Name.clear();
  SettingOps(font.ops, opsSuperscript, chp.iss == 1);
  SettingOps(font.ops, opsSubscript, chp.iss == 2);
  if (chp.kul != 0) {
    SettingOps(font.ops, opsUnderline, true);
    font.Style |= fsUnderline;
    if (chp.kul == 2) SettingOps(font.ops, opsUnderlineWords, true);
    if (chp.kul == 3) SettingOps(font.ops, opsUnderlineDouble, true);
  } else {
    font.Style &= static_cast<uint8_t>(~fsUnderline);
  }
  if (chp.flags1 & chpStrike) font.Style |= fsStrikeOut;
  if (chp.flags1 & chpShadow) SettingOps(font.ops, opsShadow, true);
  if (chp.flags0 & chpSmallCaps) SettingOps(font.ops, opsSmallCaps, true);
  if (chp.flags0 & chpCaps) SettingOps(font.ops, opsAllCaps, true);
  font.Color = IcoToColor(chp.ico);
  // Highlight wins over shading, and shading with both colours 0 counts as none, whatever its
  // pattern.
  if (chp.fHighlight) {
    font.bkcol = IcoToColor(chp.icoHighlight);
    font.transp = false;
  } else if ((chp.shd & 0x1F) != 0 || ((chp.shd >> 5) & 0x1F) != 0) {
    font.bkcol = ShadingColor(IcoToColor(chp.shd & 0x1F), IcoToColor((chp.shd >> 5) & 0x1F), chp.shd >> 10);
    font.transp = false;
  } else {
    font.transp = true;
    font.bkcol = 0xFFFFFF;
  }
  font.Size = chp.hps / 2.0;
  font.Name = chp.ftcAscii < rd.fontnames.size() ? rd.fontnames[chp.ftcAscii] : Gfontname;
  if (chp.flags0 & chpBold) font.Style |= fsBold;
  if (chp.flags0 & chpItalic) font.Style |= fsItalic;
  return GetNewFontIndex(font);
}

}  // namespace vellumor
