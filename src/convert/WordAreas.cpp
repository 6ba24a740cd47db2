// Text areas of the import window's document: which pages an area shows on, frames that text
// flows around and the anchors that tie them to lines, the fields' texts, and the table-cell
// geometry both painters share.
#include <algorithm>
#include <cmath>
#include <string>

#include "convert/WordLayout.h"

namespace vellumor {

namespace {

std::u16string FieldNumberText(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

// Whether an area belonging to `page` shows on page `y`; `page` matters only for 0. Pages count
// from 0, so 3 selects the second, fourth and so on. 4 includes the first page, while 6 leaves it
// out.
bool TWordLayout::istOnAllPagesGedeckt(uint8_t onall, int32_t page, int32_t y) {
  switch (onall) {
    case 0: return y == page;
    case 1: return true;
    case 2: return y > 0;
    case 3: return y % 2 == 1;
    case 4: return y % 2 == 0;
    case 5: return y > 0 && y % 2 == 1;
    case 6: return y > 0 && y % 2 == 0;
    default: return false;
  }
}

// The lowest number from 100 up that no anchored frame holds: with 100 and 102 taken it gives 101.
// The number of a frame that is not anchored counts as free.
int32_t TWordLayout::getFreeAnkerID() const {
  for (int32_t id = 100;; ++id) {
    bool used = false;
    for (const TFeld& feld : felder)
      if (feld.kind > 2 && feld.anchored && feld.ankerid == id) {
        used = true;
        break;
      }
    if (!used) return id;
  }
}

// Searching on from the last result plus 1 finds further frames with the same id; -1 means there
// are no more.
int32_t TWordLayout::getfieldWithAnkerID(int32_t startf, int32_t id) const {
  for (int32_t f = std::max(0, startf); f < feldanz; ++f) {
    const TFeld& feld = felder[static_cast<size_t>(f)];
    if (feld.kind > 2 && feld.anchored && feld.ankerid == id) return f;
  }
  return -1;
}

// Tests a line's box, in millimetres, against the frames showing on page0. It does two jobs in one
// pass: it notes for anchored frames the nearest line that could hold them, and it pushes x to the
// right of frames that text flows around. True means x was moved; frames earlier in the list are
// not compared again with the new x.
bool TWordLayout::iscolladingwithfield(int32_t page0, int32_t pw, int32_t ph, int32_t dpi0, double& x, double y,
                                       double w, double h, int32_t tf, int32_t tz, double ccx, double ccy,
                                       bool firstabsline, bool onlyanker) {
  if (dpi0 <= 0) return false;
  const double pagewmm = pw / static_cast<double>(dpi0) * kImportMmPerInch;
  const double pagehmm = ph / static_cast<double>(dpi0) * kImportMmPerInch;
  bool result = false;
  // Only an existing line of an area of kind 0 can become an anchor, and the check keeps the
  // indexing below in range.
  const bool bodyline = tf >= 0 && tf < feldanz && felder[static_cast<size_t>(tf)].kind == 0 && tz >= 0 &&
                        tz < felder[static_cast<size_t>(tf)].anzzeilen;
  for (TFeld& frame : felder) {
    if (frame.kind <= 2 || !istOnAllPagesGedeckt(frame.onall, frame.page, page0)) continue;
    const double a = frame.x1;
    // A right edge may be stored as a distance from the page's right side: on a 210 mm page, 20
    // means 190.
    const double r = frame.x2fromright ? pagewmm - frame.x2 : frame.x2;
    double b = frame.y1, c = frame.y2;
    // y1 is taken from the bottom only when both flags are set; y2 needs only its own.
    if (frame.y1frombottom && frame.y2frombottom) b = pagehmm - frame.y1;
    if (frame.y2frombottom) c = pagehmm - frame.y2;
    if (bodyline && frame.anchored) {
      const TEinezeile& line = felder[static_cast<size_t>(tf)].zeilen[static_cast<size_t>(tz)];
      // Candidates are lines with tabletop set and, where tablemiddle is not set, a paragraph's
      // first line.
      if (line.tabletop || (!line.tablemiddle && firstabsline)) {
        const double g = std::hypot(a - (x + w), b - (y + h));
        // The record lives in the frame and carries over from call to call, so the nearest line
        // builds up over many calls; -1 means none found yet. On a tie the earlier line stays.
        if (g < frame.nearestdist || frame.nearestdist == -1) {
          frame.nearestdist = g;
          frame.nearestfeld = tf;
          frame.nearestzeile = tz;
          frame.nearestdx = a - ccx;
          frame.nearestdy = b - ccy;
        }
      }
    }
    if (onlyanker || !frame.flowaround) continue;
    // Flow mode 1 drops both sideways tests, 2 the left one and 3 the right one. Touching counts
    // as meeting. For a frame from 50 to 80 with distx 5, a line at 20 that is 30 wide reaches 50
    // >= 45, so x becomes 85 if the heights meet too.
    const bool left = x + w >= a - frame.distx || frame.flowmode == 1 || frame.flowmode == 2;
    const bool right = x <= r + frame.distx || frame.flowmode == 1 || frame.flowmode == 3;
    if (left && y + h >= b - frame.disty && right && y <= c + frame.disty) {
      x = r + frame.distx;
      result = true;
    }
  }
  return result;
}

// Works out the text of every field character (typ 4) anew and measures it again where it changed.
// The automatic number runs on through all areas in list order, so reordering areas renumbers
// them.
void TWordLayout::FelderAktuallisieren() {
  int64_t autonumber = 0;
  TMyFont def{Gfontcolor, Gfontsize, Gfontname, 0, Gfontstyle, GfontCharSet, Gbkcol, Gscol, Gucol, Gtransp, Gops};
  int32_t deffont = -1;
  const std::u16string caption = FieldCaption();
  for (TFeld& feld : felder)
    for (TEinezeile& line : feld.zeilen)
      for (Teinzeichen& ch : line.zeichen) {
        if (ch.typ != 4) continue;
        const std::u16string& formel = ch.feldformel;
        std::u16string value;
        if (formel == u"page") {
          // As wide as the page number can become: the widest of 1 .. page + 1, the first on a tie.
          if (deffont < 0) deffont = GetNewFontIndex(def);
          // Starts below any width so that the first probe is taken. If all digits are equally
          // wide, an area on page 11 tries 1 to 12 and keeps 10.
          double widest = -1;
          for (int64_t p = 1; p <= static_cast<int64_t>(feld.page) + 1; ++p) {
            Teinzeichen probe;
            probe.font = deffont;
            const std::u16string text = FieldNumberText(p);
            RenderChar(&probe, false, text);
            if (probe.w > widest) {
              widest = probe.w;
              value = text;
            }
          }
        } else if (formel == u"pagecount") {
          value = FieldNumberText(GetAnzPages());
        } else if (formel == u"autonumber") {
          value = FieldNumberText(++autonumber);
        } else if (formel == u"file") {
          // Both kinds of slash separate folders; a caption without one is used whole.
          const size_t slash = caption.find_last_of(u"/\\");
          value = slash == std::u16string::npos ? caption : caption.substr(slash + 1);
        } else if (formel == u"filepath") {
          value = caption;
        } else if (formel == u"dbase" || formel == u"dbasepath" || formel == u"dset") {
        } else if (formel == u"dsetcount") {
          value = u"{number of records}";
        } else if (StartsWith(formel, u"datetime") || StartsWith(formel, u"userinf")) {
        } else if (StartsWith(formel, u"dbfield")) {
          value = u"{data field}";
        } else if (StartsWith(formel, u"docinf")) {
          // The seventh character names one of the eight properties; anything else gives nothing.
          if (formel.size() > 6 && formel[6] >= u'1' && formel[6] <= u'8') value = DokumentProps[formel[6] - u'1'];
        } else {
          value = ch.feldinhalt;
        }
        // Fields that got no value, such as dates and database names, become one blank, so the
        // character keeps a text to draw.
        if (value.empty()) value = u" ";
        if (value != ch.feldinhalt) {
          ch.feldinhalt = value;
          RenderChar(&ch, false, value);
        }
      }
}

// Places the cell held by line z in a table within a column of width o. It also rewrites the whole
// row: relative widths become millimetres that add up to the table width, so a second call with
// the same o gives the same result.
void TWordLayout::PlaceTableCell(TFeld& feld, int32_t z, double o, double& xoffset, double& cellwidth) {
  TEinezeile& line = feld.zeilen[static_cast<size_t>(z)];
  const int32_t k = std::max(1, line.tablecols);
  // Each cell is a line of its own and the row's cells follow one another, so stepping back by the
  // column number finds the first. The end is cut to the lines that exist.
  const int32_t rowstart = std::max(0, z - line.Tablecol);
  const int32_t rowend = std::min(rowstart + k, feld.anzzeilen);
  double start = std::min(line.tablestartmm, o - 10);
  double end = line.tableendmm;
  // An end above 99999 carries a table width instead of a right margin: 100099 stands for a width
  // of 100.
  if (end > 99999) end = o - start - (end - 99999);
  double tw = o - start - end;
  if (tw < 10) tw = 10;
  double sum = 0, before = 0;
  for (int32_t c = rowstart; c < rowend; ++c) {
    const double w = feld.zeilen[static_cast<size_t>(c)].tablewidthpro;
    sum += w;
    if (c < z) before += w;
  }
  const int32_t cells = rowend - rowstart;
  // A row whose widths add up to nothing shares the table width equally.
  const bool equal = sum <= 0;
  // With widths 1 and 3 in a table 120 wide, the second cell starts 120 * 1 / 4 = 30 in and is 90
  // wide.
  const double beforeshare = equal ? static_cast<double>(z - rowstart) / cells : before / sum;
  // Must be read before the loop below overwrites this line's own width.
  const double ownshare = equal ? 1.0 / cells : line.tablewidthpro / sum;
  xoffset = start + tw * beforeshare;
  cellwidth = tw * ownshare;
  for (int32_t c = rowstart; c < rowend; ++c) {
    TEinezeile& cell = feld.zeilen[static_cast<size_t>(c)];
    cell.tablewidthpro = tw * (equal ? 1.0 / cells : cell.tablewidthpro / sum);
    cell.tablestartmm = start;
    // Stored as a plain margin, so the coded width from above is resolved after the first call.
    cell.tableendmm = o - start - tw;
  }
}

void TWordLayout::RefreshTableWidths() {
  for (TFeld& feld : felder) {
    if (feld.kind > 3) continue;
    const double right = feld.x2fromright ? pagewidthmm - feld.x2 : feld.x2;
    const double W = right - feld.x1 - feld.marginleft - feld.marginright;
    for (int32_t z = 0; z < feld.anzzeilen; ++z) {
      const TEinezeile& line = feld.zeilen[static_cast<size_t>(z)];
      // One call handles a whole row, so only its first cell is taken.
      if (!line.tablemiddle || line.Tablecol != 0) continue;
      double o = W;
      if (line.anzspalten > 1) {
        // In a multi-column area the table fits one column: 170 wide with two columns 10 apart
        // gives 80. Columns below the minimum width are ignored and the full width stays.
        const double cw = (W - line.spaltenabst * (line.anzspalten - 1)) / line.anzspalten;
        if (cw >= kImportMinColumnWidth) o = cw;
      }
      // The position is not needed here; the call is made for the widths it writes into the row.
      double x = 0, w = 0;
      PlaceTableCell(feld, z, o, x, w);
    }
  }
}

}  // namespace vellumor
