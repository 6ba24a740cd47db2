// Line breaking of the import window's document: continuation areas gathered back into the
// first area of their chain, wrapped lines rejoined, dirty lines wrapped again to the width of
// their area, column or table cell, tab widths, line heights and list numbers. The page phases
// of the same layout are in WordPageFill.cpp.
#include "convert/WordLayout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// The lines of one area while they are wrapped: a gap buffer whose front part (head) holds the
// lines visited so far and whose rest lies reversed in tail, so that a cut inserts the new row
// line next to the line being wrapped without moving the lines behind it.
struct TLineWalk {
  // tail is reversed, so its last element is the next unvisited line. The logical order is head
  // from front to back, followed by tail from back to front.
  std::vector<TEinezeile> head, tail;
  size_t size() const { return head.size() + tail.size(); }
  // With 3 lines in head and 2 in tail, index 3 reads tail[1] and index 4 reads tail[0]. An index
  // at or past size() is not caught.
  TEinezeile& at(size_t j) { return j < head.size() ? head[j] : tail[tail.size() - 1 - (j - head.size())]; }
  // Inserts at index j, which lies behind the visited lines.
  void insert(size_t j, TEinezeile&& line) {
    // j has to lie between head.size() and size(), otherwise off wraps around or runs past tail.
    // An off of 0 makes the line the next one to be visited, and an off of tail.size() makes it
    // the last of the area. Inserting may reallocate tail, so references to unvisited lines do not
    // survive it, while references into head do.
    const size_t off = j - head.size();
    tail.insert(tail.end() - static_cast<std::ptrdiff_t>(off), std::move(line));
  }
  // Moves lines over until index j is the last one in head. Pushing may reallocate head, so a
  // reference to a visited line must be fetched again after this call.
  void advanceTo(size_t j) {
    while (head.size() < j + 1 && !tail.empty()) {
      head.push_back(std::move(tail.back()));
      tail.pop_back();
    }
  }
};

// The three marker characters are 12 plus a breakkind of 1 to 3. RejoinArea writes them between
// joined lines and WrapArea turns them back into line ends.
bool IsHardBreak(const Teinzeichen& z) { return z.typ == 0 && (z.c == 13 || z.c == 14 || z.c == 15); }

// A fresh line of a new row line, carrying the cell's settings of `from`.
TEinezeile NewRowLine(const TEinezeile& from) {
  // Text, anchor, breakkind and tablebottom are not taken over; the caller hands on the last two
  // itself. dirty is set so that the walk wraps the new line when it gets there.
  TEinezeile line;
  line.tablecols = from.tablecols;
  line.Tablecol = from.Tablecol;
  line.tablemiddle = from.tablemiddle;
  line.tablewidthpro = from.tablewidthpro;
  line.tablestartmm = from.tablestartmm;
  line.tableendmm = from.tableendmm;
  line.design = from.design;
  line.Absatz = from.Absatz;
  line.anzspalten = from.anzspalten;
  line.spaltenprop = from.spaltenprop;
  line.spaltenabst = from.spaltenabst;
  line.breakkind = 0;
  line.tabletop = false;
  line.dirty = true;
  return line;
}

}  // namespace

int32_t TWordLayout::ScreenDpi() const { return gdi::ScreenLogPixels(); }

// A dirty line is one whose soft break RejoinArea may undo and which WrapArea measures again;
// WrapArea passes clean lines by after the list numbering.
void TWordLayout::SetAllDirtyFlags() {
  for (TFeld& feld : felder)
    for (TEinezeile& line : feld.zeilen) line.dirty = true;
}

void TWordLayout::ClearAllDirtyFlags() {
  for (TFeld& feld : felder)
    for (TEinezeile& line : feld.zeilen) line.dirty = false;
}

// The flags come first because MakeSoftEnters wraps dirty lines and clears the flags at its end.
// Scrolling comes last because the layout can move the cursor to another line or area.
void TWordLayout::CompleteRefresh() {
  SetAllDirtyFlags();
  MakeSoftEnters();
  RestartTimer2();
  ScrollCursorinView();
}

bool TWordLayout::GoToLine(int32_t& f, int32_t& z) const {
  if (f < 0 || f >= feldanz) return false;
  // The chains are short and acyclic after a layout; the step count guards a broken model.
  int32_t steps = feldanz;
  while (z < 0 && steps-- > 0) {
    const int32_t prev = felder[static_cast<size_t>(f)].prevfeld;
    if (prev < 0 || prev >= feldanz) break;
    f = prev;
    z += felder[static_cast<size_t>(f)].anzzeilen;
  }
  steps = feldanz;
  while (z >= felder[static_cast<size_t>(f)].anzzeilen && steps-- > 0) {
    const int32_t next = felder[static_cast<size_t>(f)].nextfeld;
    if (next < 0 || next >= feldanz) break;
    z -= felder[static_cast<size_t>(f)].anzzeilen;
    f = next;
  }
  return z >= 0 && z < felder[static_cast<size_t>(f)].anzzeilen;
}

bool TWordLayout::IsParagraphStart(int32_t f, int32_t z) const {
  const TEinezeile& line = felder[static_cast<size_t>(f)].zeilen[static_cast<size_t>(z)];
  if (line.tabletop) return true;
  // Cells of a row are consecutive lines, so the line above in the same column lies tablecols
  // back. In a 3-column table the line above index 7 is index 4.
  int32_t pf = f, pz = z - std::max(1, line.tablecols);
  if (!GoToLine(pf, pz)) return true;
  const TEinezeile& prev = felder[static_cast<size_t>(pf)].zeilen[static_cast<size_t>(pz)];
  // Break kinds 1 and 3 end a paragraph. Kind 2 is a forced line end inside one, and 0 is a soft
  // wrap.
  return prev.breakkind == 1 || prev.breakkind == 3 || prev.tablebottom;
}

double TWordLayout::EmptyLineHeight(int32_t font) {
  // An index outside the font table, such as the -1 that lastfont_ starts with, falls back to the
  // font described by the current G settings.
  if (font < 0 || font >= AnzGFonts) {
    TMyFont def{Gfontcolor, Gfontsize, Gfontname, 0, Gfontstyle, GfontCharSet, Gbkcol, Gscol, Gucol, Gtransp, Gops};
    font = GetNewFontIndex(def);
  }
  // The height comes from measuring one space in that font, since an empty line has no character
  // of its own to measure.
  Teinzeichen space;
  space.c = u' ';
  space.font = font;
  RenderChar(&space, false, u" ");
  return space.h;
}

// ---- Step 2 ----

void TWordLayout::GatherContinuations() {
  // Marks areas already taken, so that a chain running in a circle ends and an area reached from
  // two heads is emptied once.
  std::vector<bool> visited(static_cast<size_t>(feldanz), false);
  for (int32_t head = 0; head < feldanz; ++head) {
    const int32_t prev = felder[static_cast<size_t>(head)].prevfeld;
    if (prev >= 0 && prev < feldanz) continue;
    visited[static_cast<size_t>(head)] = true;
    for (int32_t g = felder[static_cast<size_t>(head)].nextfeld; g >= 0 && g < feldanz && !visited[static_cast<size_t>(g)];
         g = felder[static_cast<size_t>(g)].nextfeld) {
      visited[static_cast<size_t>(g)] = true;
      TFeld& to = felder[static_cast<size_t>(head)];
      TFeld& from = felder[static_cast<size_t>(g)];
      if (from.anzzeilen == 0) continue;
      if (cfeld == g) {
        cfeld = head;
        czeile += to.anzzeilen;
      }
      to.zeilen.insert(to.zeilen.end(), std::make_move_iterator(from.zeilen.begin()),
                       std::make_move_iterator(from.zeilen.end()));
      to.anzzeilen = static_cast<int32_t>(to.zeilen.size());
      // The moved-from lines are still elements of the vector; the swap drops them and frees their
      // buffer.
      std::vector<TEinezeile>().swap(from.zeilen);
      from.anzzeilen = 0;
      if (from.kind > 2) {
        // A linked frame keeps its place holder line.
        from.zeilen.emplace_back();
        from.anzzeilen = 1;
      }
    }
  }
}

// ---- Step 3 ----

void TWordLayout::RejoinArea(int32_t f, double /*textwidth*/) {
  TFeld& feld = felder[static_cast<size_t>(f)];
  const size_t n = feld.zeilen.size();
  if (n < 2) return;
  // The decisions read the lines as they were before any join.
  std::vector<int32_t> onto(n, -1);
  bool any = false;
  for (size_t t = 1; t < n; ++t) {
    const TEinezeile& line = feld.zeilen[t];
    const int64_t d = static_cast<int64_t>(t) - std::max(1, line.tablecols);
    if (d < 0 || line.tabletop) continue;
    const TEinezeile& before = feld.zeilen[static_cast<size_t>(d)];
    if (before.tablebottom) continue;
    // Two cases join: a soft break whose upper line is dirty, and two middle rows of a table cell,
    // whatever break lies between them. A soft break after a clean line stays as it is.
    if ((before.breakkind == 0 && before.dirty) || (before.tablemiddle && line.tablemiddle)) {
      onto[t] = static_cast<int32_t>(d);
      any = true;
    }
  }
  if (!any) return;
  // Each joined line gets its room once: growing by doubling would leave up to as much again.
  std::vector<size_t> need(n, 0);
  {
    std::vector<size_t> rootof(n);
    for (size_t t = 0; t < n; ++t) {
      rootof[t] = onto[t] < 0 ? t : rootof[static_cast<size_t>(onto[t])];
      need[rootof[t]] += feld.zeilen[t].zeichen.size() + 1;
    }
  }
  std::vector<TEinezeile> out;
  out.reserve(n);
  // Maps each old line index to its index in out, which is smaller once a join has happened before
  // it.
  std::vector<int32_t> root(n, -1);
  const bool cursorhere = cfeld == f;
  int32_t newcursorline = czeile, newcursorchar = cchar;
  for (size_t t = 0; t < n; ++t) {
    TEinezeile& line = feld.zeilen[t];
    if (onto[t] < 0) {
      root[t] = static_cast<int32_t>(out.size());
      if (cursorhere && czeile == static_cast<int32_t>(t)) newcursorline = root[t];
      if (need[t] > line.zeichen.size() + 1) line.zeichen.reserve(need[t]);
      out.push_back(std::move(line));
      continue;
    }
    const int32_t r = root[static_cast<size_t>(onto[t])];
    root[t] = r;
    TEinezeile& to = out[static_cast<size_t>(r)];
    // The break in the middle of the joined line survives as a marker character: kind 1 becomes
    // 13, kind 2 becomes 14, kind 3 becomes 15. For kinds 1 and 3 the marker also carries the
    // paragraph settings of the appended line, which would otherwise be lost with it.
    if (to.breakkind > 0) {
      Teinzeichen marker;
      marker.c = static_cast<char16_t>(12 + to.breakkind);
      marker.font = to.zeichen.empty() ? (line.zeichen.empty() ? 0 : line.zeichen.front().font) : to.zeichen.back().font;
      if (to.breakkind == 1 || to.breakkind == 3) marker.TempAbsatz = std::make_shared<TAbsatz>(line.Absatz);
      to.zeichen.push_back(std::move(marker));
    }
    to.dirty = true;
    // The joined line ends the way its last part ended, so break and table bottom are taken from
    // each appended line in turn.
    to.breakkind = line.breakkind;
    if (to.Anker == 0 && line.Anker > 0) to.Anker = line.Anker;
    to.tablebottom = line.tablebottom;
    // Computed after the marker was added and before the text is appended. If the receiving line
    // then holds 11 characters, cursor position 3 becomes 14.
    if (cursorhere && czeile == static_cast<int32_t>(t)) {
      newcursorline = r;
      newcursorchar = static_cast<int32_t>(to.zeichen.size()) + std::clamp(cchar, 0, line.anz);
    }
    to.zeichen.insert(to.zeichen.end(), std::make_move_iterator(line.zeichen.begin()),
                      std::make_move_iterator(line.zeichen.end()));
    // The joined line's own buffer goes now, not when the whole area has been joined.
    std::vector<Teinzeichen>().swap(line.zeichen);
    to.anz = static_cast<int32_t>(to.zeichen.size());
  }
  feld.zeilen = std::move(out);
  feld.anzzeilen = static_cast<int32_t>(feld.zeilen.size());
  if (cursorhere) {
    czeile = newcursorline;
    cchar = newcursorchar;
  }
}

// ---- Step 4 ----

void TWordLayout::WrapArea(int32_t f, double textwidth, std::map<int32_t, int32_t>& counters) {
  TLineWalk walk;
  {
    TFeld& feld = felder[static_cast<size_t>(f)];
    // Filled from the last line to the first, which gives tail its reversed order.
    walk.tail.assign(std::make_move_iterator(feld.zeilen.rbegin()), std::make_move_iterator(feld.zeilen.rend()));
    std::vector<TEinezeile>().swap(feld.zeilen);
    // The area's predecessor is looked up through the chain; its own lines are in the walk.
    feld.anzzeilen = 0;
  }
  const bool cursorhere = cfeld == f;
  for (size_t z = 0; z < walk.size(); ++z) {
    walk.advanceTo(z);
    const int32_t k = std::max(1, walk.head[z].tablecols);
    // Paragraph start and list numbers, for every line.
    bool parastart = walk.head[z].tabletop;
    if (!parastart) {
      const int64_t pz = static_cast<int64_t>(z) - k;
      if (pz >= 0) {
        const TEinezeile& prev = walk.at(static_cast<size_t>(pz));
        parastart = prev.breakkind == 1 || prev.breakkind == 3 || prev.tablebottom;
      } else {
        int32_t pf = f, pzz = static_cast<int32_t>(pz);
        // Stays true when no earlier line can be found in the chain: the first row of a document
        // or of a separate area starts a paragraph.
        parastart = true;
        if (felder[static_cast<size_t>(f)].prevfeld >= 0 && GoToLine(pf, pzz) && pf != f) {
          const TEinezeile& prev = felder[static_cast<size_t>(pf)].zeilen[static_cast<size_t>(pzz)];
          parastart = prev.breakkind == 1 || prev.breakkind == 3 || prev.tablebottom;
        }
      }
    }
    {
      TEinezeile& line = walk.head[z];
      // Numbering stands before the dirty check, because clean list items must be counted too.
      // Each table column has its own counter, and a paragraph start without numbering resets it:
      // numbered, numbered, plain, numbered gives 1, 2, none, 1.
      if (parastart) {
        auto [it, fresh] = counters.try_emplace(line.Tablecol, 1);
        if (line.Absatz.aufztyp == 2)
          line.Absatz.aufznummer = it->second++;
        else
          it->second = 1;
      }
      if (!line.dirty) continue;
      line.silbentrennung = false;
    }

    // Available width.
    double B = textwidth;
    {
      const TEinezeile& line = walk.head[z];
      // The gaps between columns are taken off before dividing: 170 wide with 2 columns and a gap
      // of 10 gives 80 each. A result below the minimum is ignored and the full width is kept.
      if (line.anzspalten > 1) {
        const double cw = (textwidth - line.spaltenabst * (line.anzspalten - 1)) / line.anzspalten;
        if (cw >= kImportMinColumnWidth) B = cw;
      }
      if (line.tablecols > 1) {
        const int64_t rowstart = std::max<int64_t>(0, static_cast<int64_t>(z) - line.Tablecol);
        double sum = 0;
        int32_t cells = 0;
        for (int64_t c = rowstart; c < rowstart + line.tablecols && c < static_cast<int64_t>(walk.size()); ++c) {
          sum += walk.at(static_cast<size_t>(c)).tablewidthpro;
          ++cells;
        }
        // Cell widths are relative to the sum over the row: a 25 beside a 75 gets a quarter of the
        // row. When the sum is 0, the cells share the row equally.
        const double share = sum > 0 ? line.tablewidthpro / sum : 1.0 / std::max(1, cells);
        B = (B - line.tablestartmm - line.tableendmm) * share;
      }
    }

    // Refers into head, which does not grow again before the next pass, so it stays valid while
    // rows are inserted into tail below.
    TEinezeile& line = walk.head[z];
    const TAbsatz& a = line.Absatz;
    line.themaxh = -1;
    double x = a.ezlinks;
    // The first-line indent applies at paragraph starts, with the list indent added for any kind
    // of list.
    if (parastart) x += a.ezlinksfl + (a.aufztyp != 0 ? a.aufzez : 0);
    const double sttab = a.sttab > 0 ? a.sttab : kImportDefaultTabStep;
    const size_t stops = std::min(a.tabs.size(), static_cast<size_t>(std::max(0, a.anztab)));
    double maxh = -1;
    int32_t cut = -1;
    bool hard = false;
    int32_t hardkind = 0;
    bool paramark = false;
    const int32_t anz = static_cast<int32_t>(line.zeichen.size());
    for (int32_t i = 0; i < anz; ++i) {
      Teinzeichen& ch = line.zeichen[static_cast<size_t>(i)];
      lastfont_ = ch.font;
      if (IsHardBreak(ch)) {
        // The cut lies behind the marker, so the marker stays on this side, where the resize below
        // drops it.
        cut = i + 1;
        hard = true;
        hardkind = ch.c - 12;
        if (ch.c == 13) {
          paramark = true;
          if (ch.TempAbsatz) TempAbsatz0 = *ch.TempAbsatz;
        }
        break;
      }
      if (ch.typ == 0 && ch.c == 9) {
        const TTabStop* stop = nullptr;
        for (size_t s = 0; s < stops; ++s)
          if (a.tabs[s].tabpos > x) {
            stop = &a.tabs[s];
            break;
          }
        if (stop) {
          double width = stop->tabpos - x;
          ch.ztabfill = static_cast<uint8_t>(std::clamp(stop->tabfill, 0, 3));
          // The text after the tab, up to the next tab or hard break, shortens the tab: by half
          // for type 1, by all of it for type 2, and by the part before a comma for type 3. From x
          // = 10 to a stop at 50 with text 20 wide, type 1 leaves 30 and type 2 leaves 20.
          if (stop->tabtyp >= 1 && stop->tabtyp <= 3) {
            double sum = 0;
            for (int32_t j = i + 1; j < anz; ++j) {
              const Teinzeichen& next = line.zeichen[static_cast<size_t>(j)];
              if (next.typ == 0 && next.c == 9) break;
              if (stop->tabtyp == 3 && next.typ == 0 && next.c == u',') break;
              if (IsHardBreak(next)) break;
              sum += next.w;
            }
            width -= stop->tabtyp == 1 ? sum / 2 : sum;
          }
          ch.w = std::max(0.0, width);
        } else {
          // Goes to the next multiple of the default step, and a full step further when x is
          // already on one. With a step of 12.5, x = 30 gives a width of 7.5 and x = 25 gives
          // 12.5.
          ch.w = (std::trunc(x / sttab) + 1) * sttab - x;
          ch.ztabfill = 0;
        }
      }
      x += ch.preaddcx;
      // The first character is accepted however wide it is, so each line keeps something and the
      // walk moves forward. Spaces may run past the right edge instead of starting the next line.
      if (x + ch.w > B - a.ezrechts && i > 0 && !(ch.typ == 0 && ch.c == u' ')) {
        cut = i;
        break;
      }
      x += ch.w;
      maxh = std::max(maxh, ch.h);
    }
    // Line height.
    double h = maxh > 0 ? maxh : EmptyLineHeight(lastfont_);
    // Type 0 multiplies the height, type 1 sets a minimum and type 2 replaces it.
    if (a.zeilenabtyp == 0)
      h *= a.zeilenab;
    else if (a.zeilenabtyp == 1)
      h = std::max(h, a.zeilenab);
    else if (a.zeilenabtyp == 2)
      h = a.zeilenab;
    line.themaxh = h;
    if (line.tablecols > 1) {
      const int64_t rowstart = std::max<int64_t>(0, static_cast<int64_t>(z) - line.Tablecol);
      const int64_t rowend = std::min<int64_t>(rowstart + line.tablecols, static_cast<int64_t>(walk.size()));
      // All cells of a row get the largest spacing before and after found among them, so that
      // their text starts level.
      double vor = 0, nach = 0;
      for (int64_t c = rowstart; c < rowend; ++c) {
        const TEinezeile& cell = walk.at(static_cast<size_t>(c));
        vor = std::max(vor, cell.Absatz.abvor);
        nach = std::max(nach, cell.Absatz.abnach);
      }
      for (int64_t c = rowstart; c < rowend; ++c) {
        TEinezeile& cell = walk.at(static_cast<size_t>(c));
        cell.Absatz.abvor = vor;
        cell.Absatz.abnach = nach;
      }
      // The row height is settled at the last cell, when the cells before it have their own
      // heights, and is then given to all of them.
      if (line.Tablecol == line.tablecols - 1) {
        double rowh = 0;
        for (int64_t c = rowstart; c < rowend; ++c) rowh = std::max(rowh, walk.at(static_cast<size_t>(c)).themaxh);
        for (int64_t c = rowstart; c < rowend; ++c) walk.at(static_cast<size_t>(c)).themaxh = rowh;
      }
    }
    if (cut < 0) {
      // Reading and joining leave room behind; a line that needs no cut keeps only what it holds.
      line.zeichen.shrink_to_fit();
      continue;
    }
    if (!hard) {
      // Looks back from the overflow for a place between words. A space or hyphen stays at the end
      // of this line, while a tab moves to the next. If "one two" overflows at index 6, the space
      // at 3 moves the cut to 4. Without such a place the word is split at the overflow.
      for (int32_t j = cut - 1; j >= 0; --j) {
        const Teinzeichen& ch = line.zeichen[static_cast<size_t>(j)];
        if (ch.typ != 0) continue;
        if (ch.c == 9 && j > 0) {
          cut = j;
          break;
        }
        if (ch.c == u' ' || ch.c == u'-') {
          cut = j + 1;
          break;
        }
      }
    }

    // Cutting.
    const int32_t former = line.breakkind;
    std::vector<Teinzeichen> moved(std::make_move_iterator(line.zeichen.begin() + cut),
                                   std::make_move_iterator(line.zeichen.end()));
    line.zeichen.resize(static_cast<size_t>(hard ? cut - 1 : cut));
    // Without this every line of a paragraph would keep the room of the whole rest of it.
    line.zeichen.shrink_to_fit();
    line.anz = static_cast<int32_t>(line.zeichen.size());
    const size_t next = z + static_cast<size_t>(k);
    // The rest can flow into the row below only if that row continues the same paragraph. A former
    // break, the end of the area or a table bottom calls for a new row, and after a hard break so
    // does a row below that already has text or a break.
    bool insertrow = former != 0 || next >= walk.size() || line.tablebottom;
    if (!insertrow && hard) {
      const TEinezeile& cont = walk.at(next);
      insertrow = !cont.zeichen.empty() || cont.breakkind != 0;
    }
    // A cursor exactly at a soft cut can mean the end of this line or the start of the next;
    // cursorende keeps it here.
    const bool movecursor = cursorhere && czeile == static_cast<int32_t>(z) && cchar >= cut &&
                            !(!hard && cchar == cut && cursorende);
    if (insertrow) {
      const int64_t rowstart = std::max<int64_t>(0, static_cast<int64_t>(z) - line.Tablecol);
      const size_t at = static_cast<size_t>(rowstart) + static_cast<size_t>(k);
      // Each insertion at the same index pushes the previous one back, so going from the last cell
      // to the first leaves the new row in column order. The source cells lie before that index
      // and do not shift.
      for (int32_t c = k - 1; c >= 0; --c) {
        const size_t src = static_cast<size_t>(rowstart) + static_cast<size_t>(c);
        if (src >= walk.size()) continue;
        TEinezeile& old = walk.at(src);
        TEinezeile fresh = NewRowLine(old);
        // The row line's end moves to the new last row line: its bottom and its cells' breaks.
        fresh.tablebottom = old.tablebottom;
        old.tablebottom = false;
        // The cell being wrapped is left out; its break is set after the cut from hardkind and
        // former.
        if (static_cast<int64_t>(src) != static_cast<int64_t>(z)) {
          fresh.breakkind = old.breakkind;
          old.breakkind = 0;
        }
        walk.insert(std::min(at, walk.size()), std::move(fresh));
      }
      // Has to come before the cursor is moved to next. That line already lies in the new row, and
      // the cursor would otherwise be shifted a second time.
      if (cursorhere && czeile >= static_cast<int32_t>(at)) czeile += k;
    }
    if (movecursor) {
      czeile = static_cast<int32_t>(next);
      cchar -= cut;
    }
    TEinezeile& cur = walk.at(z);
    // Fetched after the insertion, which may have moved the lines in tail. The moved text goes in
    // front of whatever the line holds, and dirty makes the walk wrap it in turn.
    TEinezeile& recv = walk.at(std::min(next, walk.size() - 1));
    recv.zeichen.insert(recv.zeichen.begin(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    recv.anz = static_cast<int32_t>(recv.zeichen.size());
    recv.dirty = true;
    // The text behind a paragraph mark gets back the settings that RejoinArea stored with the
    // marker.
    if (paramark && TempAbsatz0) {
      recv.Absatz = *TempAbsatz0;
      TempAbsatz0.reset();
    }
    if (hard) {
      cur.breakkind = hardkind;
      if (insertrow) recv.breakkind = former;
    } else {
      cur.breakkind = 0;
      if (insertrow) recv.breakkind = former;
    }
  }
  TFeld& feld = felder[static_cast<size_t>(f)];
  feld.zeilen = std::move(walk.head);
  for (auto it = walk.tail.rbegin(); it != walk.tail.rend(); ++it) feld.zeilen.push_back(std::move(*it));
  // The count was 0 during the walk; it has to be right again before a later area of the chain
  // looks back through GoToLine.
  feld.anzzeilen = static_cast<int32_t>(feld.zeilen.size());
}

void TWordLayout::MakeSoftEnters() {
  // Step 1.
  const bool noselection = cfeld == mfeld && czeile == mzeile && cchar == mchar;
  const int32_t dpi = std::max(1, ScreenDpi());
  // Printer pixels become whole screen pixels, rounded down: 4961 at 600 dpi is 793 at 96 dpi. The
  // 64-bit product avoids overflow, and the lower bound of 1 avoids a division by zero.
  const int32_t pwpx = static_cast<int32_t>(static_cast<int64_t>(printerpagewidth) * dpi / std::max(1, printerdpi));
  const int32_t phpx = static_cast<int32_t>(static_cast<int64_t>(printerpageheight) * dpi / std::max(1, printerdpi));
  layoutpagewidthmm = pwpx / static_cast<double>(dpi) * kImportMmPerInch;
  layoutpageheightmm = phpx / static_cast<double>(dpi) * kImportMmPerInch;
  lastfont_ = -1;
  columnplans_.clear();
  FelderAktuallisieren();

  // Step 2.
  GatherContinuations();

  // Steps 3 and 4, area by area.
  std::map<int32_t, int32_t> counters;
  for (int32_t f = 0; f < feldanz; ++f) {
    const TFeld& feld = felder[static_cast<size_t>(f)];
    if (feld.kind > 3) continue;
    // x2 is either a position or a distance from the right page edge: with a page 210 wide, a
    // distance of 20 gives 190.
    const double right = feld.x2fromright ? layoutpagewidthmm - feld.x2 : feld.x2;
    const double textwidth = right - feld.x1 - feld.marginleft - feld.marginright;
    // Rejoining comes first, so that WrapArea sees whole paragraphs and can pull words back up
    // when a line has become shorter.
    RejoinArea(f, textwidth);
    WrapArea(f, textwidth, counters);
  }
  if (TempAbsatz0) TempAbsatz0.reset();

  // Steps 5 to 8.
  FillAreas();

  // Step 9.
  if (noselection) {
    mfeld = cfeld;
    mzeile = czeile;
    mchar = cchar;
  }
  // Flags are cleared at the end because rejoining and wrapping depend on them. The next run then
  // works on lines marked since.
  ClearAllDirtyFlags();
  columnplans_.clear();
}

}  // namespace vellumor
