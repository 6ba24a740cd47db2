// Marked text on the page view: shown inverted over the caret page's cached picture, deleted from
// the content with the rest closing up, copied as plain, HTML and RTF text, and the clipboard
// typed in at the caret.
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "app/ColorShape.h"
#include "app/MeasureForm.h"
#include "app/Texts.h"
#include "fonts/FontTextEncoding.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "textedit/TypedCharacters.h"
#include "textedit/RunStrings.h"
#include "textedit/TextMarking.h"

namespace vellumor {

namespace {

// The largest clipboard text a paste types in.
constexpr qsizetype kMaxPasteBytes = 1 << 20;

// Positions in a run count its codes from zero and name the code they stand behind, so the last
// position is this count minus one and -1 stands before the first code. A run without a text
// object counts as having none.
int32_t RunCodes(const ttext& o) { return o.textobj ? static_cast<int32_t>(o.textobj->ntext.size()) : 0; }

// One nonzero bound is enough: a run whose range is 0 to 0 carries no mark, while a run marked
// from its first code has markfrom 0 and is recognised by markto.
bool Marked(const ttext& o) { return o.objtyp == kObjText && o.textobj && (o.textobj->markfrom || o.textobj->markto); }

}  // namespace

// The caret stays where it is and the other end is moved onto it. As markingshown is cleared too,
// a DrawMarking that follows takes the marks off the runs without asking for a paint itself.
void TMainForm::CollapseMarking() {
  cursorobj2 = cursorobj;
  cursorpos2 = cursorpos;
  markingshown = false;
}

bool TMainForm::MarkingEmpty() const { return cursorobj == cursorobj2 && cursorpos == cursorpos2; }

// Gives the pixel column just behind the character at pos, measured from the page box's left edge;
// -1 gives the run's own start. With xp 100, x1 0, widths 5 and 6, spacing 1, no scaling and one
// pixel per unit, the positions -1, 0 and 1 give 100, 106 and 112. An index outside the list, or
// one that is no text run, gives 0.
int32_t TMainForm::MarkPixelX(int32_t run, int32_t pos) {
  if (run < 0 || static_cast<uint32_t>(run) >= texte.Count()) return 0;
  const ttext& o = texte[static_cast<uint32_t>(run)];
  if (o.objtyp != kObjText || !o.textobj || o.page < 1 || static_cast<uint32_t>(o.page) > pages.Count()) return 0;
  const TPageRec& page = pages[static_cast<uint32_t>(o.page - 1)];
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const double hs = o.textobj->hscale / 100;
  const size_t n = o.textobj->text.size();
  double l = 0;
  // The sum includes the character at pos itself. A pos behind the end stops at the last
  // character, whose extra spacing is left out because no character of the run follows it.
  for (int32_t i = 0; i <= pos && static_cast<size_t>(i) < n; ++i) {
    const auto u = static_cast<size_t>(i);
    l += ((u < o.wids.size() ? o.wids[u] : 0) + (u < o.adds.size() && u + 1 < n ? o.adds[u] : 0)) * hs;
  }
  return static_cast<int32_t>(std::lround((o.xp + l * o.matrix2.a - page.pagebox.x1) * k));
}

// Works out which runs and parts of runs are marked and inverts their rectangles on the canvas. It
// draws just for the caret page, and while the scroll box or something in it has the focus. The
// members oneline and exchanged are left behind for DeleteMarkierung, which reads them together
// with the marks that MarkText puts on the runs.
void TMainForm::DrawMarkingToCanvas(gdi::TCanvas& canvas) {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  if (apage != pages.GetObject(static_cast<uint32_t>(cursorpage - 1))) return;
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const auto xl = static_cast<int32_t>(std::lround(maxflowx2 * k)), xr = static_cast<int32_t>(std::lround(maxflowx * k));
  // Reset before the exits below, so that a pass which finds nothing to mark leaves no order of an
  // earlier marking behind.
  exchanged = false;
  const QWidget* focus = QApplication::focusWidget();
  if (!ScrollBox1 || !focus || !(focus == ScrollBox1 || ScrollBox1->isAncestorOf(focus)) || MarkingEmpty()) return;
  if (!gotocursorobj() || !gotocursorobj2()) return;
  // renderedcursorobj and renderedcursorobj2 are read after both lookups have succeeded, since
  // they index texte directly.
  const TMarkEnd c{renderedcursorobj, cursorpos, MarkPixelX(renderedcursorobj, cursorpos)};
  const TMarkEnd a{renderedcursorobj2, cursorpos2, MarkPixelX(renderedcursorobj2, cursorpos2)};
  const TMarkingResult r = MarkText(texte, cursorpage, c, a, xl, xr);
  oneline = r.oneline;
  exchanged = r.exchanged;
  QPainter* p = canvas.Painter();
  if (!p) return;
  p->save();
  // Exclusive-or with white turns each colour channel into 255 minus itself, so 200 becomes 55.
  // Filling the same pixels a second time would bring the old picture back, so the rectangles must
  // not overlap.
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // QRect built from two points includes both corners, whereas right and bottom lie one pixel
  // outside. A rectangle from left 10 to right 20 thus fills the columns 10 to 19.
  for (const TScreenRect& q : r.inverted)
    p->fillRect(QRect(QPoint(q.left, q.top), QPoint(q.right - 1, q.bottom - 1)), Qt::white);
  p->restore();
}

// Puts apage on the caret page first, because DrawMarkingToCanvas refuses to draw while another
// page is current.
void TMainForm::DrawMarking() {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(cursorpage - 1));
  if (MarkingEmpty()) {
    // No marking: what was shown of one goes with the next paint of the page's picture.
    ClearTextMarks(texte);
    // markingshown limits the update to the first call after a marking has gone; moving the caret
    // with nothing marked asks for no paint here.
    if (markingshown && PaintBox1) PaintBox1->update();
    markingshown = false;
    return;
  }
  std::unique_ptr<TBitmapPart> tbit;
  PrepareTBit(tbit);
  ReleaseTBit(tbit);
  markingshown = true;
}

// Removes the marked characters and leaves the caret where the marking began. Inside one run a
// single range is cut. Across runs, those between the ends are emptied in one rewrite of the
// content and the two end runs are then trimmed by characters. The ranges, exchanged and oneline
// come from the last MarkText, so the marking must have been worked out for the present ends
// before this is called.
void TMainForm::DeleteMarkierung() {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count() || MarkingEmpty()) return;
  if (!gotocursorobj() || !gotocursorobj2()) return;
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const bool reflow = FreeTextEditOneObject && FreeTextEditOneObject->isChecked();
  // Width of a run's marked part in whole pixels, over the half-open range from markfrom to
  // markto. It has to be taken before the characters are deleted, as they can't be measured
  // afterwards.
  auto markedwidth = [&](int32_t run) {
    const TTextObj* t = texte[static_cast<uint32_t>(run)].textobj.get();
    double w = 0;
    for (int32_t i = t ? t->markfrom : 0; t && i < t->markto; ++i) w += Zeichenbreite(run, i);
    return static_cast<float>(std::lround(w * k));
  };
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(cursorpage - 1));
  if (page.undolevels == 0) SaveForUndo(cursorpage);
  if (cursorobj == cursorobj2) {
    const int32_t run = renderedcursorobj;
    const TTextObj* t = texte[static_cast<uint32_t>(run)].textobj.get();
    if (!t) return;
    // The rectangle, the width and the range are copied before DelCharacters changes the run;
    // closing the gap needs the measures from before the deletion.
    const TScreenRect R = texte[static_cast<uint32_t>(run)].screenrre;
    const float W = markedwidth(run);
    const int32_t from = t->markfrom, count = t->markto - t->markfrom;
    if (count > 0 && !DelCharacters(run, from, count, false)) return;
    // Both ends go to the smaller position, which is where the cut began: a marking between 3 and
    // 7 leaves the caret at 3, whichever end it was on.
    if (cursorpos < cursorpos2)
      cursorpos2 = cursorpos;
    else
      cursorpos = cursorpos2;
    // What stands to the right moves left by the removed width, and just when
    // FreeTextEditOneObject is checked.
    if (reflow) {
      texte.GetObject(static_cast<uint32_t>(run))->screenrre = MeasureRun(run);
      CorrectObjsOnTheRight(run, -W, 0, R);
    }
  } else {
    const int32_t crun = renderedcursorobj, arun = renderedcursorobj2;
    // exchanged means the caret's end comes first in reading order, so the caret's run is then the
    // start run and the other one the end run.
    const int32_t srun = exchanged ? crun : arun, erun = exchanged ? arun : crun;
    const TScreenRect R1 = oneline ? texte[static_cast<uint32_t>(srun)].screenrre : texte[static_cast<uint32_t>(erun)].screenrre;
    const TScreenRect R2 = texte[static_cast<uint32_t>(erun)].screenrre;
    const float W = oneline ? markedwidth(srun) : 0;
    const TTextObj* ct = texte[static_cast<uint32_t>(crun)].textobj.get();
    const TTextObj* at = texte[static_cast<uint32_t>(arun)].textobj.get();
    if (!ct || !at) return;
    // Ranges and content offsets are kept as plain numbers because interpreting the page again
    // below renews texte: the pointers ct and at and the old indices can't be used after it.
    const int32_t cf = ct->markfrom, cto = ct->markto, af = at->markfrom, ato = at->markto;
    const int32_t cpos = texte[static_cast<uint32_t>(crun)].streampos, apos = texte[static_cast<uint32_t>(arun)].streampos;
    // The runs marked whole keep their operators with empty strings.
    TByteRanges whole;
    // The two end runs are left out here even if they are marked from their first code; they are
    // trimmed by characters further down.
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      const ttext& o = texte[i];
      if (o.page != cursorpage || static_cast<int32_t>(i) == crun || static_cast<int32_t>(i) == arun || !Marked(o)) continue;
      if (o.textobj->markfrom == 0 && o.textobj->markto > 0) whole.emplace_back(o.streampos, o.streamend);
    }
    int32_t newc = crun, newa = arun;
    if (!whole.empty()) {
      if (!page.contentdecoded) {
        ShowErrorMessage(Text(53));
      } else {
        const std::vector<uint8_t>& old = page.content.Bytes();
        // The span ends at the smaller of the buffer's size and contentlen, with a negative length
        // taken as zero, so it can't reach past the bytes held.
        const size_t len = std::min(old.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
        const std::span<const uint8_t> content(old.data(), len);
        std::sort(whole.begin(), whole.end());
        const std::vector<TStringOperand> ops = FindStringOperands(content, whole);
        std::vector<std::optional<std::string>> empty(ops.size(), std::string("()"));
        // Where the end runs start now: each emptied string before them shortened the content.
        auto moved = [&](int32_t pos) {
          int64_t shift = 0;
          // op.end is the string's last byte, hence the plus one in its length. An operand of 7
          // bytes such as (Hello) shrinks to the 2 bytes of (), a shift of -5, and a run that
          // began at 500 is then looked for at 495.
          for (const TStringOperand& op : ops)
            if (op.end < pos) shift += 2 - (op.end - op.begin + 1);
          return static_cast<int32_t>(pos + shift);
        };
        std::vector<uint8_t> out = ReplaceStringOperands(content, ops, empty);
        // The length is read before the move, which leaves out without its bytes.
        page.contentlen = static_cast<int32_t>(out.size());
        page.content = std::move(out);
        page.changed = true;
        {
          // The deletion is one undo step, taken when typing's pending level is flushed: this
          // interpretation of the half-done edit keeps no level of its own.
          const bool keep = donotsaveundointerpret;
          donotsaveundointerpret = true;
          InterpretPageAgain(cursorpage - 1);
          donotsaveundointerpret = keep;
        }
        newc = newa = -1;
        for (uint32_t i = 0; i < texte.Count(); ++i) {
          const ttext& o = texte[i];
          if (o.page != cursorpage || o.objtyp != kObjText) continue;
          // The end runs are recognised by their shifted start offsets. If either isn't found,
          // there is no index to trim and the method leaves after a repaint.
          if (o.streampos == moved(cpos)) newc = static_cast<int32_t>(i);
          if (o.streampos == moved(apos)) newa = static_cast<int32_t>(i);
        }
        if (newc < 0 || newa < 0) {
          RepaintCaretPage(false);
          return;
        }
        // The cursor objects are numbered differently from the runs in texte, so both numberings
        // have to be brought up to date together.
        cursorobj = TellMeCursorObjNr(newc);
        cursorobj2 = TellMeCursorObjNr(newa);
        renderedcursorobj = newc, renderedcursorobj2 = newa;
        SetStateToModified();
      }
    }
    // Both deletions and the measuring after them go by index, so they depend on DelCharacters
    // leaving the runs in their places in texte.
    if (ato > af) DelCharacters(newa, af, ato - af, false);
    if (cto > cf) DelCharacters(newc, cf, cto - cf, false);
    if (reflow) {
      const int32_t s = exchanged ? newc : newa, e = exchanged ? newa : newc;
      texte.GetObject(static_cast<uint32_t>(s))->screenrre = MeasureRun(s);
      texte.GetObject(static_cast<uint32_t>(e))->screenrre = MeasureRun(e);
      if (oneline) {
        // The shift is the start run's marked width plus the gap between the two old rectangles.
        // With W 30, R1.right 200 and R2.left 204 it comes to -34.
        CorrectObjsOnTheRight(newc, -W - static_cast<float>(R2.left - R1.right), 0, R1);
      } else {
        TScreenRect S = texte[static_cast<uint32_t>(s)].screenrre;
        const TScreenRect E = texte[static_cast<uint32_t>(e)].screenrre;
        // The distance between the bottoms of the last and the first line: with 114 and 100 it is
        // 14. It is taken after both runs were measured anew and before the start run is handed to
        // MoveObjToTheOuterRight.
        const float dy = static_cast<float>(E.bottom - S.bottom);
        const float dx = MoveObjToTheOuterRight(s, S);
        CorrectObjsOnTheBottomAndOnTheRight(e, dx, dy, R1, true);
      }
    }
    // The marking collapses to its start: the other end joins the caret if the caret came first,
    // else the caret goes to the other end.
    if (exchanged) {
      cursorobj2 = cursorobj;
      cursorpos2 = cursorpos;
    } else {
      cursorobj = cursorobj2;
      cursorpos = cursorpos2;
    }
  }
  // The marks count characters that are gone by now, so they are cleared before the page is
  // painted again.
  ClearTextMarks(texte);
  markingshown = false;
  RepaintCaretPage(false);
  MarkAllPagesForRepaint();
  CalcAndSetNewCursorPos(false);
  typingpendingundo = true;
}

// Marks by way of the typing keys: Home moves the caret to the start, the other end is dropped
// there, and End carries the caret on. inselectall stays set for both key presses. Without a caret
// nothing happens.
void TMainForm::SelectAllText() {
  if (cursorobj == -1 || cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  inselectall = true;
  cursorobj2 = cursorobj, cursorpos2 = cursorpos;
  TypingKeyDown(Qt::Key_Home, {});
  cursorobj2 = cursorobj, cursorpos2 = cursorpos;
  TypingKeyDown(Qt::Key_End, {});
  inselectall = false;
  DrawMarking();
}

// Cuts the runs at the two ends of the marking so that the marked text fills whole runs, then sets
// the ends and the marks anew. SetSelTextColor needs this, as it colours runs and not parts of
// them.
void TMainForm::SplitToSelectedText() {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count() || MarkingEmpty()) return;
  if (!gotocursorobj() || !gotocursorobj2()) return;
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const TMarkEnd c{renderedcursorobj, cursorpos, MarkPixelX(renderedcursorobj, cursorpos)};
  const TMarkEnd a{renderedcursorobj2, cursorpos2, MarkPixelX(renderedcursorobj2, cursorpos2)};
  const TMarkingResult order = MarkText(texte, cursorpage, c, a, static_cast<int32_t>(std::lround(maxflowx2 * k)),
                                        static_cast<int32_t>(std::lround(maxflowx * k)));
  const bool same = renderedcursorobj == renderedcursorobj2;
  // Within one run the two positions give the order; across runs it is the order MarkText found.
  const bool caretfirst = same ? cursorpos < cursorpos2 : order.exchanged;
  const TMarkEnd& S = caretfirst ? c : a;
  const TMarkEnd& E = caretfirst ? a : c;
  // The runs are followed by where they start in the content: a split rewrites the page.
  int32_t s0 = texte[static_cast<uint32_t>(S.run)].streampos, e0 = texte[static_cast<uint32_t>(E.run)].streampos;
  const int32_t elen = RunCodes(texte[static_cast<uint32_t>(E.run)]);
  const int32_t slen = RunCodes(texte[static_cast<uint32_t>(S.run)]);
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(cursorpage - 1));
  float mx = 0, my = 0;
  // A cut is needed just when the end lies inside the run. In a run of 5 codes, position 2 parts
  // the codes 0 to 2 from 3 and 4, while -1 and 4 are at an edge already. The end is cut before
  // the start, so that within one run the start position still counts from the same first code.
  if (E.pos >= 0 && E.pos < elen - 1) {
    const int32_t before = page.contentlen;
    if (!SplitTextObject(cursorpage, E.run, E.pos, false, mx, my)) return;
    // A start run that stands behind the end run in the content moves by what the split added: if
    // contentlen grows from 1000 to 1040, an offset of 600 becomes 640.
    if (s0 > e0) s0 += page.contentlen - before;
  }
  int32_t startrun = RunAtOffset(cursorpage, s0);
  // When both ends are in one run, the first cut has left it ending at E.pos, so that takes the
  // place of the last code as the limit.
  if (S.pos >= 0 && S.pos < (same ? E.pos : slen - 1)) {
    const int32_t before = page.contentlen;
    int32_t second = -1;
    if (!SplitTextObject(cursorpage, startrun, S.pos, false, mx, my, &second) || second < 0) return;
    if (!same && e0 > s0) e0 += page.contentlen - before;
    // The marked text begins with the second half; the first half keeps the codes up to S.pos and
    // stays unmarked.
    startrun = second;
  }
  const int32_t endrun = same ? startrun : (e0 >= 0 ? RunAtOffset(cursorpage, e0) : -1);
  if (startrun < 0) return;
  // The marking now runs from the start of the first marked run to the end of the last.
  const int32_t last = endrun >= 0 ? endrun : startrun;
  const int32_t sobj = TellMeCursorObjNr(startrun), eobj = TellMeCursorObjNr(last);
  // An end that stood before the first code of its own run stays there, because nothing of that
  // run is marked; otherwise the end goes behind the last code.
  const int32_t epos = !same && E.pos < 0 ? -1 : RunCodes(texte[static_cast<uint32_t>(last)]) - 1;
  // The caret keeps its side of the marking, so extending it afterwards still moves the same end.
  if (caretfirst) {
    cursorobj = sobj, cursorpos = -1, cursorobj2 = eobj, cursorpos2 = epos;
  } else {
    cursorobj2 = sobj, cursorpos2 = -1, cursorobj = eobj, cursorpos = epos;
  }
  // The splits have renumbered the runs, so the rendered indices are looked up again before they
  // are used.
  gotocursorobj();
  gotocursorobj2();
  const TMarkEnd nc{renderedcursorobj, cursorpos, MarkPixelX(renderedcursorobj, cursorpos)};
  const TMarkEnd na{renderedcursorobj2, cursorpos2, MarkPixelX(renderedcursorobj2, cursorpos2)};
  // Called for the marks it leaves on the runs; its result isn't needed here.
  MarkText(texte, cursorpage, nc, na, static_cast<int32_t>(std::lround(maxflowx2 * k)),
           static_cast<int32_t>(std::lround(maxflowx * k)));
}

// The colour holds red in its lowest byte, then green, then blue: 0xFF8000 is red 0, green 128 and
// blue 255. The page is interpreted once, after the last run has been rewritten.
void TMainForm::SetSelTextColor(uint32_t colour) {
  SplitToSelectedText();
  if (MeasureForm && MeasureForm->Shape1)
    MeasureForm->Shape1->SetBrushColor(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                              static_cast<int>((colour >> 16) & 0xFF)));
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  {
    // From the last run to the first: a rewrite moves only the bytes behind its run.
    std::vector<std::pair<int32_t, uint32_t>> runs;
    for (uint32_t i = 0; i < texte.Count(); ++i)
      if (texte[i].page == cursorpage && Marked(texte[i])) runs.emplace_back(texte[i].streampos, i);
    std::sort(runs.rbegin(), runs.rend());
    if (pageed && PageEdValue() != cursorpage) pageed->setValue(cursorpage);
    // texte isn't renewed between the rewrites, so its offsets have to stay true for the runs
    // still to come. contentlen is read afresh each time because the rewrite before may have
    // changed it.
    for (const auto& [from, i] : runs) {
      atext = texte.GetObject(i);
      SetTextObjectColor(from, atext->streamend2, pages[static_cast<uint32_t>(cursorpage - 1)].contentlen, colour);
    }
  }
  if (keyedit) keyedit->setFocus(Qt::OtherFocusReason);
  InterpretPageAgain(cursorpage - 1);
  pages[static_cast<uint32_t>(cursorpage - 1)].repaintneeded = true;
  RepaintView();
  SetStateToModified();
}

// Collects the marked parts of the caret page's runs and sorts them into lines from top to bottom,
// and within a line from left to right. One run gives one piece with its own size and colour.
TMainForm::TCopiedText TMainForm::MarkedTextLines() {
  TCopiedText copy;
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return copy;
  // The marked runs of the caret page, read from copies: the page's own list keeps every run and
  // its order.
  struct Run {
    float xp, yp, hoch;
    uint32_t colour;
    std::u16string text;
    int32_t line = 0;
  };
  std::vector<Run> runs;
  QFont viewfont(QStringLiteral("Liberation Sans"));
  const double dpi = ViewDpi();
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    // Render mode 3 is invisible text in PDF, which is left out of the copy.
    if (o.page != cursorpage || !Marked(o) || o.textobj->ntext.empty() || o.textobj->rendermode == 3) continue;
    const TFontRec* f = o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
    const std::u16string& codes = o.textobj->ntext;
    Run r{o.xp, o.yp, o.hoch, o.col2, {}, 0};
    // The view font serves just to measure a space at the run's height. The size is at least 1, as
    // Qt refuses a pixel size of 0.
    viewfont.setPixelSize(std::max(1, static_cast<int>(std::lround(o.hoch * dpi / 72))));
    const QFontMetricsF fm(viewfont);
    const double space = fm.horizontalAdvance(QLatin1Char(' ')) * 72 / dpi;
    double debt = 0;
    for (int32_t k = std::max(0, o.textobj->markfrom); k < o.textobj->markto && k < static_cast<int32_t>(codes.size()); ++k) {
      r.text += vellumor::MakeUpStr2tt2W(std::u16string(1, codes[static_cast<size_t>(k)]), f);
      // debt gathers the extra spacing in page units and carries the rest on to the next
      // character. With a space 3 wide, a spacing of 7 gives two spaces and leaves 1.
      if (static_cast<size_t>(k) < o.adds.size()) debt += o.adds[static_cast<size_t>(k)] * o.matrix0.a;
      // Extra spacing wider than a space reads as spaces.
      while (space > 0 && debt > space) {
        r.text += u' ';
        debt -= space;
      }
    }
    runs.push_back(std::move(r));
  }
  // PDF's vertical axis points upwards, so the greatest yp is the topmost run.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.yp > b.yp; });
  int32_t line = 0;
  float Y = 0, H = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Runs share a line while their baselines differ by no more than 0.6 of the heights. With a
    // first run at 700 and height 10, one at 695 belongs to the line and one at 693 starts the
    // next. The comparison stays with the line's first run, so small steps downwards can't chain
    // lines together.
    if (i == 0 || !(runs[i].yp >= Y - 0.6f * H && Y >= runs[i].yp - 0.6f * runs[i].hoch)) {
      if (i) ++line;
      Y = runs[i].yp, H = runs[i].hoch;
    }
    runs[i].line = line;
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [](const Run& a, const Run& b) { return a.line != b.line ? a.line < b.line : a.xp < b.xp; });
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i == 0 || runs[i].line != runs[i - 1].line) copy.lines.emplace_back();
    copy.lines.back().push_back(TCopiedPiece{runs[i].text, runs[i].hoch, runs[i].colour});
  }
  return copy;
}

// Builds the plain, HTML and RTF forms in one pass over the lines. With plaintextcopy set, just
// the plain text is put on the clipboard.
void TMainForm::CopyText() {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  escapepressed = false;
  const TCopiedText copy = MarkedTextLines();
  QString plain, html = QStringLiteral("<html><body>"), rtf;
  QStringList colours;
  QString body;
  for (size_t l = 0; l < copy.lines.size(); ++l) {
    if (l) plain += QLatin1Char('\n');
    html += QStringLiteral("<p>");
    for (const TCopiedPiece& piece : copy.lines[l]) {
      const QString text = QString::fromStdU16String(piece.text);
      plain += text;
      const int r = piece.colour & 0xFF, g = (piece.colour >> 8) & 0xFF, b = (piece.colour >> 16) & 0xFF;
      const QString hex = QStringLiteral("#%1%2%3").arg(r, 2, 16, QLatin1Char('0')).arg(g, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0'));
      const int size = std::max(1, static_cast<int>(std::lround(piece.size)));
      html += QStringLiteral("<span style=\"font-size:%1pt;color:%2\">%3</span>").arg(size).arg(hex, text.toHtmlEscaped());
      const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3;").arg(r).arg(g).arg(b);
      qsizetype ci = colours.indexOf(entry);
      if (ci < 0) {
        colours << entry;
        ci = colours.size() - 1;
      }
      // RTF gives sizes in half points, so 12 becomes \fs24. The colour table opens with an empty
      // entry for the default colour, which makes the first colour listed number 1.
      body += QStringLiteral("\\fs%1\\cf%2 ").arg(size * 2).arg(ci + 1);
      for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}')
          body += QLatin1Char('\\') + ch;
        else if (u < 128)
          body += ch;
        else
          body += QStringLiteral("\\u%1?").arg(static_cast<int16_t>(u));
      }
    }
    html += QStringLiteral("</p>");
    body += QStringLiteral("\\par\n");
  }
  html += QStringLiteral("</body></html>");
  rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;") + colours.join(QString()) +
        QStringLiteral("}\n\\f0 ") + body + QLatin1Char('}');
  auto* mime = new QMimeData;
  mime->setText(plain);
  if (!plaintextcopy) {
    mime->setHtml(html);
    // Latin-1 loses nothing here, as the loop has written each character beyond ASCII as an
    // escape.
    mime->setData(QStringLiteral("text/rtf"), rtf.toLatin1());
  }
  // The clipboard takes ownership of the data object, so it isn't deleted here.
  QApplication::clipboard()->setMimeData(mime);
}

// Types the clipboard's text in at the caret, line by line. inpastetext keeps a second paste from
// starting while this one lets events through.
void TMainForm::PasteText() {
  if (inpastetext || !TypingActive()) return;
  const QString text = QApplication::clipboard()->text();
  if (text.isEmpty()) return;
  if (text.toUtf8().size() > kMaxPasteBytes) {
    ShowErrorMessage(QStringLiteral("The text on the clipboard is too large to be typed in (more than 1 MiB)."));
    return;
  }
  inpastetext = true;
  escapepressed = false;
  // Closes the undo step of earlier typing, so that undoing the paste doesn't take that typing
  // with it.
  FlushTypingUndo();
  QElapsedTimer clock;
  clock.start();
  // In UTF-32 a character is one unit, so no piece can end in the middle of a surrogate pair.
  const std::u32string units = text.toStdU32String();
  // Each line's characters go in as one stretch (a rewrite of the run); long lines in pieces, so
  // Escape and the progress are looked at now and then.
  constexpr size_t kPiece = 2048;
  std::u32string piece;
  size_t i = 0;
  while (i < units.size()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Escape is read from the keyboard queue: user input is not dispatched meanwhile.
    if (clock.elapsed() > 1000) SetProStatus(static_cast<int32_t>(i * 100 / units.size()));
    // Handling events may have ended typing, so that is asked again in each round. What was typed
    // before a break stays in the page.
    if (escapepressed || !TypingActive()) break;
    const char32_t ch = units[i];
    // CR LF, CR and LF are one Enter each.
    if (ch == U'\r' || ch == U'\n') {
      // A CR LF pair is stepped over as a whole: "a", CR, LF, "b" gives a, one Enter and b.
      if (ch == U'\r' && i + 1 < units.size() && units[i + 1] == U'\n') ++i;
      ++i;
      TypingKeyDown(Qt::Key_Return, {});
      continue;
    }
    piece.clear();
    // Tabs become spaces and other characters below 32 are dropped. The limit counts the
    // characters kept, and the loop takes at least one unit, since line ends were dealt with
    // above.
    for (; i < units.size() && piece.size() < kPiece && units[i] != U'\r' && units[i] != U'\n'; ++i)
      if (units[i] == U'\t' || units[i] >= 32) piece += units[i] == U'\t' ? U' ' : units[i];
    TypeCharacters(*this, piece);
  }
  if (clock.elapsed() > 1000) SetProStatus(0);
  inpastetext = false;
  // The paste is one undo step.
  typingpendingundo = true;
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count())
    pages[static_cast<uint32_t>(cursorpage - 1)].repaintneeded = true;
  if (PaintBox1) PaintBox1->repaint();
}

void TMainForm::CopyTextActionExecute() {
  // From now on copies carry no sizes or colours.
  plaintextcopy = true;
  ecTXTWriteCopy();
  QApplication::clipboard()->setText(QString::fromStdU16String(Memo1.PlainText()));
}

}  // namespace vellumor
