// Painting a laid-out page of the import window's document onto a target: area shapes, margin
// guides, lines with columns, table cells, alignment and justification, bullets and numbers,
// characters with their fonts, backgrounds, pictures, tab leaders, field texts and effects.
#include <algorithm>
#include <cmath>
#include <string>

#include "convert/WordLayout.h"
#include "convert/WordPagePainter.h"

namespace vellumor {

namespace {

// Draws one page from the positions the layout stored, in three layers: bodies, then areas of kind
// 1 and 2, then frames and shapes. For each area the millimetre coordinates become a box on the
// target, the shape is drawn, and a running y steps through the lines, which are measured first
// and then painted character by character. Screen painting also writes back: it moves anchored
// frames and shifts characters beside frames, and it sets relayout when that changes something the
// layout used. Other targets leave frames alone and take the stored shifts as they are.
constexpr TColor32 kSilver = 0xC0C0C0;
constexpr TColor32 kWhite = 0xFFFFFF;

// Non-finite values become 0 and the rest is clamped, because converting a double outside the
// range of int32_t is undefined.
int32_t Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

// Halves to the even neighbour, as the platform rounds.
int32_t RoundEven(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

std::u16string PainterNumber(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Covers A to Z and the Latin-1 capitals, whose small forms lie 32 higher. 0xD7 is the
// multiplication sign in the middle of that range and stays as it is.
char16_t PainterLower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  return c;
}

struct TAreaBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The font selected last, so a font is set only when it changes.
struct TPainterFont {
  std::u16string name;
  double size = -1;
  uint8_t style = 0xFF, charset = 0;
  bool valid = false;
};

// The remembered state belongs to one PaintImportArea call, so each area with text sets its font
// afresh. A direct SetFont on the target in between would leave this state out of step.
void SelectPainterFont(TImportPaintTarget& t, TPainterFont& current, const std::u16string& name, double size,
                       uint8_t style, uint8_t charset) {
  if (current.valid && current.name == name && current.size == size && current.style == style &&
      current.charset == charset)
    return;
  current = TPainterFont{name, size, style, charset, true};
  t.SetFont(name, size, style, charset);
}

}  // namespace

// Later passes paint over earlier ones; within a pass the area index decides. relayout is only
// ever set to true here, so the caller has to clear it first.
void TWordLayout::PaintImportPage(TImportPaintTarget& target, const TImportPageGeometry& g, int32_t page,
                                  bool& relayout) {
  for (int pass = 0; pass < 3; ++pass)
    for (int32_t f = 0; f < feldanz; ++f) {
      const TFeld& feld = felder[static_cast<size_t>(f)];
      bool paint = false;
      if (pass == 0)
        paint = feld.kind == 0 && feld.page == page;
      else if (pass == 1)
        paint = (feld.kind == 1 || feld.kind == 2) && istOnAllPagesGedeckt(feld.onall, feld.page, page);
      else
        paint = feld.kind >= 3 && istOnAllPagesGedeckt(feld.onall, feld.page, page);
      if (paint) PaintImportArea(target, g, f, page, relayout);
    }
}

void TWordLayout::PaintImportArea(TImportPaintTarget& t, const TImportPageGeometry& g, int32_t f, int32_t page,
                                  bool& relayout) {
  // Lengths are divided by m throughout, so zero or a negative value falls back to 1.
  const double m = g.m > 0 ? g.m : 1;
  const double p = g.p;
  TAreaBox box;
  {
    const TFeld& feld = felder[static_cast<size_t>(f)];
    box.left = g.L + 1 + Trunc(feld.x1 / m);
    box.right = feld.x2fromright ? g.L + g.PW - Trunc(feld.x2 / m) : g.L + 1 + Trunc(feld.x2 / m);
    // y1 is read from the bottom only if y2 is too, the same reading as in the height calculation
    // of FillAreas.
    const bool y1bottom = feld.y1frombottom && feld.y2frombottom;
    box.top = y1bottom ? g.T + 2 + g.PH - Trunc(feld.y1 / m) - 1 : g.T + 2 + Trunc(feld.y1 / m);
    box.bottom = feld.y2frombottom ? g.T + 2 + g.PH - Trunc(feld.y2 / m) - 1 : g.T + 2 + Trunc(feld.y2 / m);

    // The area's shape.
    const bool hollow = feld.transpbk && feld.bkcolor == kWhite;
    int32_t penwidth = RoundEven(feld.linewidth * p);
    // A thin line must not vanish: a width that rounds to 0 is raised to 1, while a linewidth of
    // exactly 0 means no outline.
    if (feld.linewidth != 0 && penwidth < 1) penwidth = 1;
    if (feld.linewidth == 0) penwidth = 0;
    switch (feld.kind) {
      case 0: case 1: case 2: case 3: case 4:
        if (penwidth > 0)
          t.Rectangle(box.left, box.top, box.right, box.bottom, feld.linecolor, penwidth, !hollow, feld.bkcolor);
        else if (!hollow)
          t.FillRect(box.left, box.top, box.right, box.bottom, feld.bkcolor);
        break;
      case 5:
        if (g.screen) t.Ellipse(box.left, box.top, box.right, box.bottom, feld.linecolor, penwidth, !hollow, feld.bkcolor);
        break;
      case 6:
        if (feld.diagonalup)
          t.Line(box.right, box.top, box.left, box.bottom, feld.linecolor, std::max(1, penwidth));
        else
          t.Line(box.left, box.top, box.right, box.bottom, feld.linecolor, std::max(1, penwidth));
        break;
      case 7:
        t.Line(box.left, (box.top + box.bottom) / 2, box.right, (box.top + box.bottom) / 2, feld.linecolor,
               std::max(1, penwidth));
        break;
      case 8:
        t.Line((box.left + box.right) / 2, box.top, (box.left + box.right) / 2, box.bottom, feld.linecolor,
               std::max(1, penwidth));
        break;
      case 9:
        // A picture area is drawn only if its first line holds exactly one character and that is a
        // picture with data.
        if (!feld.zeilen.empty() && feld.zeilen[0].zeichen.size() == 1 && feld.zeilen[0].zeichen[0].typ == 1) {
          const uint16_t bi = feld.zeilen[0].zeichen[0].bildindex;
          if (bi < Bilder.size() && Bilder[bi].poi) {
            const dib& pic = Bilder[bi];
            int32_t w = box.right - box.left, h = box.bottom - box.top;
            // The width is tried first, then the height if that is too tall. A 400 by 400 picture
            // in a 200 by 100 box gets a height of 200, which is too much, and ends as 100 by 100.
            // The products are formed in 64 bits so that large pictures do not overflow.
            if (feld.keepaspect && DibWidth(pic) > 0) {
              h = static_cast<int32_t>(static_cast<int64_t>(w) * DibHeight(pic) / DibWidth(pic));
              if (h > box.bottom - box.top) {
                h = box.bottom - box.top;
                w = DibHeight(pic) > 0 ? static_cast<int32_t>(static_cast<int64_t>(h) * DibWidth(pic) / DibHeight(pic)) : w;
              }
            }
            t.Picture(box.left, box.top, w, h, pic);
          }
        }
        break;
      default: break;
    }

    // Margin guides (screen) and the footnote separator.
    const int32_t ml = box.left + RoundEven(feld.marginleft / m), mr = box.right - RoundEven(feld.marginright / m);
    const int32_t mt = box.top + RoundEven(feld.margintop / m), mb = box.bottom - RoundEven(feld.marginbottom / m);
    const bool footnote = feld.kind == 2 && feld.footnotenr > 0;
    // Guides stand in for a missing outline, so an area with a line of its own gets none. For
    // footnotes just the topmost one on the page draws a line, as the separator from the text.
    if (feld.linewidth == 0) {
      if (!footnote && g.screen) {
        t.Line(ml, mt, mr, mt, kSilver, 1);
        t.Line(ml, mb, mr, mb, kSilver, 1);
        t.Line(ml, mt, ml, mb, kSilver, 1);
        t.Line(mr, mt, mr, mb, kSilver, 1);
      } else if (footnote && feld.firstonpage) {
        t.Line(ml, mt, mr, mt, 0, g.screen ? 1 : 0);
      }
    }
    // Returning before the clip is set keeps ClipRect and ClipOff paired; areas above kind 3 have
    // no text painted here.
    if (feld.kind > 3) return;
    if (g.screen) t.ClipRect(box.left, box.top, box.right, box.bottom - RoundEven(feld.marginbottom / m));
  }

  const double right = felder[static_cast<size_t>(f)].x2fromright ? pagewidthmm - felder[static_cast<size_t>(f)].x2
                                                                  : felder[static_cast<size_t>(f)].x2;
  const double W = right - felder[static_cast<size_t>(f)].x1 - felder[static_cast<size_t>(f)].marginleft -
                   felder[static_cast<size_t>(f)].marginright;
  // Lets the character loop skip the collision test when no frame on this page has text flowing
  // around it.
  bool anyframe = false;
  if (g.screen)
    for (const TFeld& other : felder)
      if (other.kind > 2 && other.flowaround && istOnAllPagesGedeckt(other.onall, other.page, page)) anyframe = true;

  TPainterFont current;
  const int32_t effect = g.screen ? std::max(0, Trunc(p)) : 1;
  double y = felder[static_cast<size_t>(f)].margintop;
  const int32_t count = felder[static_cast<size_t>(f)].anzzeilen;
  for (int32_t z = 0; z < count; ++z) {
    TFeld& feld = felder[static_cast<size_t>(f)];
    TEinezeile& line = feld.zeilen[static_cast<size_t>(z)];
    const TAbsatz& a = line.Absatz;
    if (!g.screen) SetProStatus(Trunc(page * 100.0 / g.pagecount + 100.0 / g.pagecount * (z + 1) / count));
    if (a.abvor > 0) y += a.abvor;
    const double H = line.themaxh;
    const int32_t h = Trunc(H / m);
    const bool parastart = IsParagraphStart(f, z);
    double J0 = a.ezlinks + (parastart ? a.ezlinksfl : 0);
    // Page fields are brought up to date before the line is measured, since the new number may
    // have another width.
    for (Teinzeichen& ch : line.zeichen)
      if (ch.typ == 4 && ch.feldformel == u"page") {
        const std::u16string number = PainterNumber(page + 1);
        if (ch.feldinhalt != number) {
          ch.feldinhalt = number;
          RenderChar(&ch, false, number);
        }
      }
    double J = J0;
    int32_t spaces = 0;
    for (size_t i = 0; i < line.zeichen.size(); ++i) {
      const Teinzeichen& ch = line.zeichen[i];
      J += ch.w + ch.preaddcx;
      // A space in last place is not counted, as nothing follows it that could be pushed along.
      if (ch.typ == 0 && ch.c == u' ' && i + 1 < line.zeichen.size()) ++spaces;
    }
    // Spaces at the end of a wrapped line hang beyond the margin: centred, right-aligned and
    // justified lines end with their last visible character there.
    for (size_t i = line.zeichen.size(); i > 0; --i) {
      const Teinzeichen& ch = line.zeichen[i - 1];
      if (ch.typ != 0 || ch.c != u' ') break;
      J -= ch.w + ch.preaddcx;
      // The last character was not counted above, so it is not taken off here. "ab cd" followed by
      // two spaces counts 2 and loses 1, which leaves the one space between the words.
      if (i < line.zeichen.size()) --spaces;
    }
    double o = W, X = 0;
    const int32_t n = line.anzspalten;
    const double colw = n > 1 ? (W - line.spaltenabst * (n - 1)) / n : W;
    const int32_t linetop0 = box.top + Trunc(y / m);
    if (n > 1 && colw >= kImportMinColumnWidth) {
      // For the first line of a further column sezy is the height of the column before it, so y
      // returns to the top of the section.
      y -= line.sezy;
      o = colw;
      X = line.sezx;
      // Each line draws its own piece of the rule in the middle of the gap, one unit longer than
      // the line so that the pieces join. The last column in use has no neighbour and gets none.
      if (line.spaltenprop > 0 && line.thecolumn < line.lastcolumn) {
        const int32_t sx = box.left + Trunc((line.sezx + o + feld.marginleft + line.spaltenabst / 2) / m);
        const int32_t ltop = box.top + Trunc(y / m);
        t.Line(sx, ltop, sx, ltop + h + 1, 0, g.screen ? std::max(1, Trunc(p * 0.75)) : 0);
      }
    }
    (void)linetop0;
    X += feld.marginleft;
    if (line.tablemiddle) {
      double xoff = 0, cw = 0;
      PlaceTableCell(feld, z, o, xoff, cw);
      X += xoff;
      o = cw;
    }
    // J stays free of X, because alignment compares the text's width with the width o of its
    // column or cell; only the painting position includes the offset.
    J0 += X;
    const int32_t linetop = box.top + Trunc(y / m);
    if (line.tablemiddle) {
      const TCellDesign& d = line.design;
      const int32_t cx1 = box.left + Trunc(X / m), cx2 = box.left + Trunc((X + o) / m);
      const int32_t cy1 = box.top + Trunc((y - a.abvor) / m), cy2 = box.top + Trunc((y + H + a.abnach) / m);
      if (!(d.transpbk && d.bkcolor == kWhite)) t.FillRect(cx1, cy1, cx2, cy2, d.bkcolor);
      // On screen a border that is switched on is at least one unit thick, and one that is
      // switched off shows as a silver guide. On other targets a border that rounds to 0 is not
      // drawn.
      auto band = [&](bool on, double width, TColor32 color, int side) {
        int32_t thick = RoundEven(width * p);
        if (thick < 1) thick = on && (g.screen || width > 0) ? (g.screen ? 1 : 0) : 0;
        if (!on) {
          if (!g.screen) return;
          thick = 1;
          color = kSilver;
        }
        if (thick <= 0) return;
        switch (side) {
          case 0: t.FillRect(cx1, cy1, cx1 + thick, cy2, color); break;
          case 1: t.FillRect(cx1, cy1, cx2, cy1 + thick, color); break;
          case 2: t.FillRect(cx1, cy2 - thick, cx2, cy2, color); break;
          default: t.FillRect(cx2 - thick, cy1, cx2, cy2, color); break;
        }
      };
      // A row may have several lines, so top and bottom borders depend on tabletop and
      // tablebottom, while the sides are drawn for every line.
      if (line.tabletop) band(d.lineon1, d.linew1, d.linec1, 1);
      band(d.lineon0, d.linew0, d.linec0, 0);
      band(d.lineon3, d.linew3, d.linec3, 3);
      if (line.tablebottom) band(d.lineon2, d.linew2, d.linec2, 2);
    }
    // Frames anchored to this line follow it (screen only: the PDF keeps frames where they are).
    if (g.screen && feld.kind == 0 && line.Anker > 0) {
      const int32_t id = line.Anker;
      const double bodyx = feld.x1, bodyy = feld.y1;
      for (int32_t fr = getfieldWithAnkerID(0, id); fr >= 0; fr = getfieldWithAnkerID(fr + 1, id)) {
        TFeld& frame = felder[static_cast<size_t>(fr)];
        // Clearing the id, like the line's Anker after the loop, makes this a single move; later
        // paintings leave the frame where it is.
        frame.ankerid = 0;
        if (!frame.anchored) continue;
        const double dx = bodyx + frame.ankerdx + X - frame.x1;
        const double dy = bodyy + frame.ankerdy + y - frame.y1;
        // Text may flow around the frame, so a new position or page calls for another layout.
        if (dx != 0 || dy != 0 || frame.page != page) relayout = true;
        frame.x1 += dx;
        // An edge measured from the far side moves by the opposite amount, which keeps the frame's
        // size: with dx = 5, an x2 of 30 from the right becomes 25.
        frame.x2 += frame.x2fromright ? -dx : dx;
        frame.y1 += dy;
        frame.y2 += frame.y2frombottom ? -dy : dy;
        frame.page = page;
      }
      felder[static_cast<size_t>(f)].zeilen[static_cast<size_t>(z)].Anker = 0;
    }
    const bool bullet = parastart && a.aufztyp != 0;
    // The room for the bullet counts as part of the line's width, so centring and justification
    // allow for it.
    if (bullet) J += a.aufzez;
    o -= a.ezrechts;
    int32_t S = 0;
    // With m = 0.25, o = 100 and J = 60, the line has 400 units and needs 240: it shifts by 80
    // when centred and by 160 when right-aligned.
    if (a.format == 1)
      S = (Trunc(o / m) - Trunc(J / m)) / 2;
    else if (a.format == 2)
      S = Trunc(o / m) - Trunc(J / m);
    double extra = 0;
    // Only wrapped lines with a line after them are stretched, so the end of a paragraph or of the
    // text keeps its natural spacing. With o = 100, J = 90 and five spaces, each space grows by 2
    // mm.
    if (a.format == 3 && line.breakkind == 0 && spaces > 0) {
      int32_t nf = f, nz = z + 1;
      if (GoToLine(nf, nz)) extra = (o - J) / spaces;
    }
    // The screen gets whole units, so neighbouring characters and their backgrounds share the same
    // edge; other targets keep the fraction.
    auto xat = [&](double j0) { return g.screen ? static_cast<double>(box.left + S + Trunc(j0 / m)) : box.left + S + j0 / m; };
    if (bullet) {
      std::u16string text;
      TColor32 color = 0;
      if (a.aufztyp == 1) {
        SelectPainterFont(t, current, a.aufzFontName.empty() ? u"Wingdings" : a.aufzFontName, 12, 0, 1);
        text = std::u16string(1, static_cast<char16_t>(a.aufzprop));
      } else {
        // A number takes the font and colour of the paragraph's first character, or the defaults
        // if the line is empty or its font index is out of range.
        const int32_t fi = line.zeichen.empty() ? -1 : line.zeichen.front().font;
        if (fi >= 0 && fi < AnzGFonts) {
          const TMyFont& font = GlobalFonts[static_cast<size_t>(fi)];
          SelectPainterFont(t, current, font.Name, std::max(1, RoundEven(font.Size)), font.Style, font.CharSet);
          color = font.Color;
        } else {
          SelectPainterFont(t, current, Gfontname, std::max(1.0, std::trunc(Gfontsize)), Gfontstyle, GfontCharSet);
          color = Gfontcolor;
        }
        text = PainterNumber(a.aufznummer) + u".";
      }
      t.Text(xat(J0), linetop + h - t.TextHeight(text), text, color);
      J0 += a.aufzez;
    }
    if (g.screen && feld.kind == 0) {
      double bx = J0;
      // The result and the changed bx are dropped: this call is made for the anchor alone and does
      // not move the text.
      iscolladingwithfield(page, g.PW, g.PH, g.dpi, bx, y, 1, 1, f, z, J0, y, parastart, true);
    }

    for (size_t i = 0; i < line.zeichen.size(); ++i) {
      Teinzeichen& ch = line.zeichen[i];
      if (g.screen) {
        if (anyframe && feld.kind <= 2) {
          double bx = J0;
          const float before = ch.preaddcx;
          if (iscolladingwithfield(page, g.PW, g.PH, g.dpi, bx, y, ch.w, ch.h, f, z, J0, y, parastart, false)) {
            ch.preaddcx = static_cast<float>(bx - J0);
            J0 = bx;
          } else {
            ch.preaddcx = 0;
          }
          // Asking for a layout only when the shift differs from the stored one lets repeated
          // painting settle.
          if (ch.preaddcx != before) {
            line.dirty = true;
            relayout = true;
          }
        } else if (ch.preaddcx != 0) {
          ch.preaddcx = 0;
          line.dirty = true;
          relayout = true;
        }
      } else {
        // The PDF makes no collision test and depends on the shifts stored in the characters.
        J0 += ch.preaddcx;
      }
      const double x = xat(J0);
      const int32_t fi = ch.font >= 0 && ch.font < AnzGFonts ? ch.font : -1;
      TMyFont font = fi >= 0 ? GlobalFonts[static_cast<size_t>(fi)]
                             : TMyFont{Gfontcolor, Gfontsize, Gfontname, 0, Gfontstyle, GfontCharSet, Gbkcol, Gscol, Gucol,
                                       Gtransp, Gops};
      // The factors multiply: a 10 point superscript in small caps has 10 * 0.75 * 0.6 = 4.5,
      // which rounds to 4.
      double factor = GettingOps(font.ops, opsSmallCaps) ? 0.75 : 1.0;
      const bool sup = GettingOps(font.ops, opsSuperscript), sub = GettingOps(font.ops, opsSubscript);
      if (sup || sub) factor *= 0.6;
      int32_t size = RoundEven(font.Size * factor);
      if (size < 1) size = 1;
      bool underline = GettingOps(font.ops, opsUnderline) || (font.Style & fsUnderline);
      bool dunderline = GettingOps(font.ops, opsUnderlineDouble);
      // Underlining words leaves out spaces and tabs, even where plain underlining is set as well.
      if (GettingOps(font.ops, opsUnderlineWords) && ch.typ == 0 && (ch.c == u' ' || ch.c == 9))
        underline = dunderline = false;
      // Underlines are drawn as lines further down, so they are left out of the style. Strike-out
      // is part of the font on screen and a drawn line elsewhere.
      const uint8_t style = static_cast<uint8_t>(font.Style & (fsBold | fsItalic | (g.screen ? fsStrikeOut : 0)));
      SelectPainterFont(t, current, font.Name, g.screen ? size : std::trunc(static_cast<double>(size)), style, font.CharSet);
      J0 += ch.w;
      // Same condition as in the count above. Trailing spaces before the last one grow too, but
      // they lie behind the last visible character and do not disturb the margin.
      if (ch.typ == 0 && ch.c == u' ' && i + 1 < line.zeichen.size()) J0 += extra;
      const double nextx = xat(J0);
      const int32_t cw = Trunc(ch.w / m), chh = Trunc(ch.h / m);
      // Filling up to the next character's position also covers the width justification added to a
      // space.
      if (!(font.transp && font.bkcol == kWhite))
        t.FillRect(Trunc(x), linetop, Trunc(nextx), box.top + Trunc((y + H) / m), font.bkcol);
      if (ch.typ == 1) {
        if (ch.bildindex < Bilder.size() && Bilder[ch.bildindex].poi)
          t.Picture(Trunc(x), linetop + h - chh, cw + 1, chh + 1, Bilder[ch.bildindex]);
        continue;
      }
      if (ch.typ == 0 && ch.c == 9) {
        if (ch.ztabfill >= 1 && ch.ztabfill <= 3) {
          const std::u16string leader(1, ch.ztabfill == 1 ? u'-' : ch.ztabfill == 2 ? u'.' : u'_');
          const double lw = t.TextWidth(leader), lh = t.TextHeight(leader);
          // Leaders are repeated while a whole one fits: a tab of 50 with a leader of 8 takes six.
          // A width of 0 would loop forever.
          if (lw > 0)
            for (double lx = 0; lx + lw <= cw; lx += lw) t.Text(x + lx, linetop + h - lh, leader, font.Color);
        }
        continue;
      }
      // These characters draw no glyph, but their background has already been filled.
      if (ch.typ == 0 && (ch.c == 13 || ch.c == 14 || ch.c == 15)) continue;
      std::u16string text;
      if (ch.typ == 4)
        text = ch.feldinhalt;
      else if (ch.typ == 2 || ch.typ == 3)
        text = PainterNumber(ch.dispFootNote);
      else
        text = std::u16string(1, ch.c);
      // The hyphen of a divided word joins the last character's text, so it gets the same font,
      // effects and underline.
      if (line.silbentrennung && i + 1 == line.zeichen.size()) text += u'-';
      for (char16_t& c : text) {
        // Lower case is applied first, so capitals win for a to z if both are set; accented
        // letters are not raised.
        if (GettingOps(font.ops, opsLowerCase)) c = PainterLower(c);
        if ((GettingOps(font.ops, opsAllCaps) || GettingOps(font.ops, opsSmallCaps)) && c >= u'a' && c <= u'z')
          c = static_cast<char16_t>(c - 32);
      }
      const double th = t.TextHeight(text);
      // Reduced text other than superscript rests on the bottom of the line; the rest starts at
      // the top of the character's own height ch.h.
      const double ty = (sub || GettingOps(font.ops, opsSmallCaps)) && !sup ? linetop + h - th : linetop + h - chh;
      // Paints just the effects, so it has to run before the text itself, which then covers the
      // middle. The shadow is set further off with an outline, to stay visible beside it.
      auto draw = [&](double dx, double dy) {
        const bool shadow = GettingOps(font.ops, opsShadow), outline = GettingOps(font.ops, opsOutline);
        if (shadow) {
          const int32_t off = (outline ? 3 : 2) * effect;
          t.Text(dx + off, dy + off, text, font.scol);
        }
        if (outline) {
          t.Text(dx - effect, dy - effect, text, font.ucol);
          t.Text(dx - effect, dy, text, font.ucol);
          t.Text(dx, dy - effect, text, font.ucol);
          t.Text(dx, dy, text, font.ucol);
        }
      };
      if (ch.typ == 4 && text.size() > 1) {
        // A field's text spread over the field's width.
        const double total = t.TextWidth(text);
        double before = 0;
        for (size_t k = 0; k < text.size(); ++k) {
          const std::u16string one(1, text[k]);
          // The spare width is shared out by position: with cw = 100, a text width of 80 and four
          // letters, the letters shift by 0, 5, 10 and 15. If the text is too wide the shifts are
          // negative and draw it together.
          const double cx = x + before + Trunc((cw - total) * static_cast<double>(k) / text.size());
          draw(cx, ty);
          t.Text(cx, ty, one, font.Color);
          before += t.TextWidth(one);
        }
      } else {
        draw(x, ty);
        t.Text(x, ty, text, font.Color);
      }
      if (underline || dunderline || (!g.screen && (font.Style & fsStrikeOut))) {
        const double tw = t.TextWidth(text);
        const int32_t uw = g.screen ? Trunc(size * p / 12) : Trunc(size / 12.0);
        const int32_t x1 = Trunc(x) - 1, x2 = Trunc(x + tw) + 1;
        if (g.screen) {
          // On screen the underline lies within the text height and the second one above it; in
          // the PDF the first lies below the text.
          const int32_t uy = Trunc(ty + th) - uw;
          if (underline || dunderline) t.Line(x1, uy, x2, uy, font.Color, std::max(1, uw));
          if (dunderline) t.Line(x1, uy - 2 * std::max(1, uw), x2, uy - 2 * std::max(1, uw), font.Color, std::max(1, uw));
        } else {
          if (underline || dunderline) t.Line(x1, Trunc(ty + th) + uw + 1, x2, Trunc(ty + th) + uw + 1, font.Color, uw);
          if (dunderline) t.Line(x1, Trunc(ty + th) - uw + 1, x2, Trunc(ty + th) - uw + 1, font.Color, uw);
          if (font.Style & fsStrikeOut) {
            const int32_t sy = Trunc(ty + th) - size / 4;
            t.Line(x1, sy, x2, sy, font.Color, uw);
          }
        }
      }
    }
    // y moves on after the last cell of a row, since the cells before it must start at the same
    // height and just give abvor back. FillAreas counts the row at its first cell instead; the sum
    // is the same.
    if (!line.tablemiddle || line.Tablecol == line.tablecols - 1 || line.tablecols <= 1) {
      y += H;
      if (a.abnach > 0) y += a.abnach;
      // Added after the line here but before it in FillAreas. Both end the section at the same y.
      if (n > 1 && colw >= kImportMinColumnWidth) y += line.aftersezy;
    } else if (a.abvor > 0) {
      y -= a.abvor;
    }
  }
  if (g.screen) t.ClipOff();
}

}  // namespace vellumor
