// The page phases of the import layout: footnote areas measured, every area filled to its
// height (multi-column sections balanced, footnotes placed at the foot of their page), the lines
// that do not fit moved on to the area that continues the text (a new page when there is none),
// then unclaimed footnotes and empty continuation pages removed.
#include <algorithm>
#include <cmath>
#include <string>

#include "convert/WordLayout.h"

namespace vellumor {

namespace {

// Fits measured lines into pages. FillAreas adds up line heights against the height of the area
// and moves the lines from the first misfit onward to the area named by nextfeld, appending one
// for a body that has none. Areas of kind 1 to 3 go before the bodies, so notes they refer to have
// already taken their room. For multi-column sections getspalteninfo reads the plan PlanColumns
// caches, and the resulting offsets are stored in the lines for the painter. Line heights must be
// known beforehand, and areas are deleted last because chains and loops hold area indexes.
struct TPageNotes {
  // In order of reference; earlier entries lie higher on the page.
  std::vector<int32_t> areas;
  double height = 0;
};

std::u16string DecimalText(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Neighbouring lines that agree in these three settings form one section. The comparison is exact,
// so a tiny difference in spaltenabst starts a new one.
bool SameColumns(const TEinezeile& a, const TEinezeile& b) {
  return a.anzspalten == b.anzspalten && a.spaltenprop == b.spaltenprop && a.spaltenabst == b.spaltenabst;
}

}  // namespace

// Pages count from 0 and frames count as well as bodies, so a frame on page 4 makes five pages.
int32_t TWordLayout::GetAnzPages() const {
  if (feldanz <= 0) return 1;
  int32_t most = 0;
  for (const TFeld& feld : felder) most = std::max(most, feld.page);
  return most + 1;
}

bool TWordLayout::isfirstSpaltenrow(int32_t f, int32_t z) const {
  if (f < 0 || f >= feldanz) return false;
  const TFeld& feld = felder[static_cast<size_t>(f)];
  if (z <= 0 || z >= feld.anzzeilen) return z == 0;
  return !SameColumns(feld.zeilen[static_cast<size_t>(z) - 1], feld.zeilen[static_cast<size_t>(z)]);
}

// Searches from the end, so the last area wins if a number occurs twice; -1 means there is no area
// for the note.
int32_t TWordLayout::GetFootNoteField(int32_t fn) const {
  for (int32_t f = feldanz - 1; f >= 0; --f)
    if (felder[static_cast<size_t>(f)].kind == 2 && felder[static_cast<size_t>(f)].footnotenr == fn) return f;
  return -1;
}

// Falls back to area 0 when the page has no body, so the result can be used as an index as long as
// the document has an area.
int32_t TWordLayout::GetFieldofPage(int32_t page) const {
  for (int32_t f = feldanz - 1; f >= 0; --f)
    if (felder[static_cast<size_t>(f)].kind == 0 && felder[static_cast<size_t>(f)].page == page) return f;
  return 0;
}

// Places the section [first, first + count) of area f into columns within height `limit`, once:
// the trial heights grow by a millimetre from 0 (from limit - 1 for a section that runs to the
// area's end) until every line fits in the section's columns, and stop at the limit (at once
// for a limit of 0 or less).
const TWordLayout::TColumnPlan& TWordLayout::PlanColumns(int32_t f, int32_t first, int32_t count, double limit) {
  // The limit is keyed in thousandths of a millimetre, which absorbs rounding noise. The count is
  // compared separately: a section that gained or lost lines is planned anew under the same key.
  const auto key = std::make_tuple(f, first, static_cast<int32_t>(std::llround(limit * 1000)));
  auto found = columnplans_.find(key);
  if (found != columnplans_.end() && found->second.count == count) return found->second;
  TColumnPlan plan;
  plan.first = first;
  plan.count = count;
  plan.limit = limit;
  const TFeld& feld = felder[static_cast<size_t>(f)];
  plan.veryfirst = first == 0;
  plan.uptotheend = first + count == feld.anzzeilen;
  const TEinezeile& head = feld.zeilen[static_cast<size_t>(first)];
  const int32_t n = std::max(1, head.anzspalten);
  std::vector<double> heights(static_cast<size_t>(count));
  std::vector<bool> later(static_cast<size_t>(count));
  for (int32_t j = 0; j < count; ++j) {
    const TEinezeile& line = feld.zeilen[static_cast<size_t>(first + j)];
    heights[static_cast<size_t>(j)] = line.Absatz.abvor + line.themaxh + line.Absatz.abnach;
    // Later cells of a table row stand beside the first, so they add no height and stay in its
    // column.
    later[static_cast<size_t>(j)] = line.tablecols >= 2 && line.Tablecol != 0;
  }
  plan.column.assign(static_cast<size_t>(count), 0);
  plan.jumpy.assign(static_cast<size_t>(count), 0);
  plan.afterjumpy.assign(static_cast<size_t>(count), 0);
  double T = plan.uptotheend ? limit - 1 : 0;
  bool ok = false;
  do {
    T += 1;
    ok = true;
    double c = 0;
    int32_t k = 0;
    plan.starts.assign(static_cast<size_t>(std::max(0, n - 1)), -1);
    for (int32_t j = 0; j < count; ++j) {
      const double h = heights[static_cast<size_t>(j)];
      plan.jumpy[static_cast<size_t>(j)] = 0;
      if (!later[static_cast<size_t>(j)]) {
        c += h;
        if (c > T) {
          // An empty column is not closed: a line higher than T stays in it and the trial fails
          // below instead.
          if (c - h > 0) {
            plan.jumpy[static_cast<size_t>(j)] = c - h;
            c = h;
            if (k < n - 1) plan.starts[static_cast<size_t>(k)] = j;
            ++k;
          }
          if (h > T) ok = false;
        }
      }
      plan.column[static_cast<size_t>(j)] = k;
      // Lines beyond the last column keep a number of n or more, which getspalteninfo reports as
      // mustbeanewpage.
      if (k >= n) ok = false;
    }
    plan.afterjumpy.assign(static_cast<size_t>(count), 0);
    // The unused rest of the last column goes to the last line, so following text resumes below
    // the full height T. Three lines of 5 mm in two columns give T = 10 and a rest of 5.
    if (count > 0) plan.afterjumpy[static_cast<size_t>(count) - 1] = T - c;
    plan.lastcol = std::min(k, n - 1);
  } while (!ok && T < limit);
  plan.T = T;
  // Map nodes stay in place, so the returned reference survives later insertions; a new plan under
  // the same key overwrites it.
  return columnplans_[key] = std::move(plan);
}

// f and z must name an existing line. The section is found by walking both ways from z, and sinf
// receives a new vector that the caller must delete.
void TWordLayout::getspalteninfo(int32_t f, int32_t z, int32_t& anzlines, int32_t& theline, bool& uptotheend,
                                 bool& veryfirst, pspalteninf& sinf, double& empfh, int32_t& thecol,
                                 bool& firstcolline, bool& lastcolline, double& jumpy, double& afterjumpy,
                                 double heightmm, bool& mustbeanewpage, int32_t& lastcol) {
  const TFeld& feld = felder[static_cast<size_t>(f)];
  int32_t first = z, last = z;
  while (first > 0 && SameColumns(feld.zeilen[static_cast<size_t>(first) - 1], feld.zeilen[static_cast<size_t>(z)])) --first;
  while (last + 1 < feld.anzzeilen &&
         SameColumns(feld.zeilen[static_cast<size_t>(last) + 1], feld.zeilen[static_cast<size_t>(z)]))
    ++last;
  const TColumnPlan& plan = PlanColumns(f, first, last - first + 1, heightmm);
  const int32_t j = z - first;
  const int32_t n = std::max(1, feld.zeilen[static_cast<size_t>(z)].anzspalten);
  anzlines = plan.count;
  theline = j;
  uptotheend = plan.uptotheend;
  veryfirst = plan.veryfirst;
  sinf = new tspalteninf(plan.starts);
  empfh = plan.T;
  thecol = std::min(plan.column[static_cast<size_t>(j)], n - 1);
  const bool opens = plan.jumpy[static_cast<size_t>(j)] > 0;
  firstcolline = j == 0 || opens;
  // Testing for the last line first keeps j + 1 inside the plan.
  lastcolline = j == plan.count - 1 || plan.jumpy[static_cast<size_t>(j) + 1] > 0;
  jumpy = plan.jumpy[static_cast<size_t>(j)];
  afterjumpy = plan.afterjumpy[static_cast<size_t>(j)];
  mustbeanewpage = plan.column[static_cast<size_t>(j)] >= n;
  lastcol = plan.lastcol;
}

void TWordLayout::FillAreas() {
  const double pageh = layoutpageheightmm, pagew = layoutpagewidthmm;
  // Step 5.
  for (TFeld& feld : felder) {
    if (feld.kind != 2 || feld.footnotenr <= 0) continue;
    // Holds until a reference in step 6 places the note; step 7 deletes the areas still marked.
    feld.unclaimed = true;
    double g = 0;
    for (const TEinezeile& line : feld.zeilen)
      if (line.Tablecol == 0) g += line.themaxh;
    // At most half a page, so a long note leaves room for the text that refers to it.
    g = std::min(g, pageheightmm / 2);
    feld.y1 = feld.y2 + g;
  }

  // Step 6.
  std::map<int32_t, TPageNotes> notes;
  int32_t n = 1;
  for (int pass = 0; pass < 2; ++pass) {
    // feldanz grows while this runs, so an area appended for overflow is filled later in the same
    // pass.
    for (int32_t f = 0; f < feldanz; ++f) {
      {
        const uint8_t kind = felder[static_cast<size_t>(f)].kind;
        if (pass == 0 ? (kind < 1 || kind > 3) : kind != 0) continue;
      }
      TFeld* feld = &felder[static_cast<size_t>(f)];
      double fh;
      // On a 297 mm page, y1 = 20 from the top and y2 = 20 from the bottom leave 257 mm.
      if (feld->y2frombottom)
        fh = feld->y1frombottom ? feld->y1 - feld->y2 : pageh - feld->y2 - feld->y1;
      else
        fh = feld->y2 - feld->y1;
      fh -= notes[feld->page].height;
      const double right = feld->x2fromright ? pagew - feld->x2 : feld->x2;
      const double W = right - feld->x1 - feld->marginleft - feld->marginright;
      // Both margins are counted in advance, so y compares directly with the full height fh.
      double y = feld->margintop + feld->marginbottom;
      int32_t prevbreak = 1;
      double s = 0;
      int32_t breakat = -1;
      for (int32_t i = 0; i < feld->anzzeilen; ++i) {
        TEinezeile& line = feld->zeilen[static_cast<size_t>(i)];
        if (line.Absatz.abvor > 0) y += line.Absatz.abvor;
        bool newpage = false;
        const int32_t cols = line.anzspalten;
        const double colw = cols > 1 ? (W - line.spaltenabst * (cols - 1)) / cols : W;
        if (cols > 1 && colw >= kImportMinColumnWidth) {
          if (isfirstSpaltenrow(f, i)) s = y;
          int32_t anzlines = 0, theline = 0, thecol = 0, lastcol = 0;
          bool uptotheend = false, veryfirst = false, firstcolline = false, lastcolline = false;
          pspalteninf sinf = nullptr;
          double empfh = 0, jumpy = 0, afterjumpy = 0;
          // The limit leaves 1 mm spare because the trial height grows in whole millimetres and
          // can pass a positive limit by less than one; the section must still end within fh.
          getspalteninfo(f, i, anzlines, theline, uptotheend, veryfirst, sinf, empfh, thecol, firstcolline, lastcolline,
                         jumpy, afterjumpy, fh - s - 1, newpage, lastcol);
          delete sinf;
          line.thecolumn = thecol;
          line.lastcolumn = lastcol;
          line.firstrow = firstcolline && veryfirst;
          line.lastrow = lastcolline && uptotheend;
          // With W = 170, two columns and a gap of 10, colw is 80: column 1 starts at 90, and
          // startcx and endcx, half a gap further out, are 85 and 175.
          line.sezx = thecol * (colw + line.spaltenabst);
          line.startcx = thecol * (colw + line.spaltenabst) - line.spaltenabst / 2;
          line.endcx = (thecol + 1) * (colw + line.spaltenabst) - line.spaltenabst / 2;
          line.sezy = jumpy;
          line.aftersezy = afterjumpy;
          y = y - line.sezy + line.aftersezy;
        } else {
          line.thecolumn = 0;
          line.lastcolumn = 0;
          line.sezx = line.sezy = line.aftersezy = 0;
        }
        // The row's height was counted at its first cell; taking abvor back leaves y unchanged.
        if (line.tablecols > 1 && line.Tablecol != 0) {
          y -= line.Absatz.abvor > 0 ? line.Absatz.abvor : 0;
        } else {
          y += line.themaxh;
          if (line.Absatz.abnach > 0) y += line.Absatz.abnach;
        }
        // Footnote references place their notes.
        for (Teinzeichen& ch : line.zeichen) {
          if (ch.typ != 2) continue;
          const int32_t a = GetFootNoteField(ch.footnote);
          if (a < 0) continue;
          TFeld& note = felder[static_cast<size_t>(a)];
          const double dh = note.y1 - note.y2;
          TPageNotes& pn = notes[feld->page];
          pn.height += dh;
          // Later notes push this one up, so it stays topmost and carries the separator.
          note.firstonpage = pn.areas.empty();
          note.page = feld->page;
          const double base = felder[static_cast<size_t>(GetFieldofPage(feld->page))].marginbottom;
          note.y2 = base;
          note.y1 = base + dh;
          note.unclaimed = false;
          const std::u16string number = DecimalText(n);
          ch.dispFootNote = static_cast<uint16_t>(n);
          RenderChar(&ch, true, number);
          for (TEinezeile& noteline : note.zeilen)
            for (Teinzeichen& nc : noteline.zeichen)
              if (nc.typ == 3 && nc.dispFootNote != n) {
                nc.dispFootNote = static_cast<uint16_t>(n);
                RenderChar(&nc, true, number);
              }
          ++n;
          // The new note takes the lowest place. With a base of 20, a note of 8 lies at 20 to 28;
          // a second of 5 then raises it to 25 to 33.
          for (int32_t earlier : pn.areas) {
            felder[static_cast<size_t>(earlier)].y1 += dh;
            felder[static_cast<size_t>(earlier)].y2 += dh;
          }
          pn.areas.push_back(a);
          // The line holding the reference is itself tested against the height its note has
          // reduced.
          fh -= dh;
        }
        if (i > 0 && (fh < y || newpage || prevbreak == 3)) {
          breakat = i;
          break;
        }
        prevbreak = line.breakkind;
      }
      if (breakat < 0) continue;
      // Other areas keep their surplus lines; kind 3 passes them on only along an existing chain.
      if (!(feld->kind == 0 || (feld->kind == 3 && feld->nextfeld != -1))) continue;
      int32_t next = feld->nextfeld;
      if (next < 0 || next >= feldanz) {
        TFeld copy;
        {
          // The copy takes the area's settings, not its lines.
          TFeld& from = felder[static_cast<size_t>(f)];
          // Set aside during the copy, so the remaining text is not duplicated for a new page.
          std::vector<TEinezeile> lines = std::move(from.zeilen);
          copy = from;
          from.zeilen = std::move(lines);
          copy.zeilen.clear();
          copy.anzzeilen = 0;
          copy.page = from.page + 1;
          copy.prevfeld = f;
          copy.nextfeld = -1;
        }
        felder.push_back(std::move(copy));
        feldanz = static_cast<int32_t>(felder.size());
        next = feldanz - 1;
        felder[static_cast<size_t>(f)].nextfeld = next;
      }
      // push_back can relocate the areas, so the pointer is fetched again.
      feld = &felder[static_cast<size_t>(f)];
      TFeld& succ = felder[static_cast<size_t>(next)];
      // An unused frame's single empty line would otherwise trail the incoming text as a blank
      // line.
      if (succ.kind > 2 && succ.anzzeilen == 1 && succ.zeilen[0].breakkind == 0 && succ.zeilen[0].zeichen.empty())
        succ.zeilen.clear();
      std::vector<TEinezeile> moved(std::make_move_iterator(feld->zeilen.begin() + breakat),
                                    std::make_move_iterator(feld->zeilen.end()));
      feld->zeilen.resize(static_cast<size_t>(breakat));
      // Each page would otherwise keep the room of every line after it.
      feld->zeilen.shrink_to_fit();
      feld->anzzeilen = breakat;
      moved.insert(moved.end(), std::make_move_iterator(succ.zeilen.begin()), std::make_move_iterator(succ.zeilen.end()));
      succ.zeilen = std::move(moved);
      succ.anzzeilen = static_cast<int32_t>(succ.zeilen.size());
      if (cfeld == f && czeile >= breakat) {
        cfeld = next;
        czeile -= breakat;
      }
    }
  }

  // Step 7.
  for (int32_t f = feldanz - 1; f >= 0; --f) {
    const TFeld& feld = felder[static_cast<size_t>(f)];
    if (feld.kind == 2 && feld.footnotenr > 0 && feld.unclaimed) DeleteField(f);
  }
  // Step 8.
  for (int32_t f = feldanz - 1; f >= 0; --f) {
    const TFeld& feld = felder[static_cast<size_t>(f)];
    if (feld.prevfeld != -1 && feld.kind <= 2 && feld.anzzeilen == 0) {
      if (cfeld == f) {
        // The cursor moves to the end of the preceding area before the deletion, while feld is
        // still valid.
        cfeld = feld.prevfeld;
        czeile = std::max(0, felder[static_cast<size_t>(cfeld)].anzzeilen - 1);
        cchar = 0;
      } else if (cfeld > f) {
        --cfeld;
      }
      DeleteField(f);
    }
  }
}

}  // namespace vellumor
