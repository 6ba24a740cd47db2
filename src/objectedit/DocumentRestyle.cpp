// Restyling the selected objects of a page: colours, line width, painting mode, opacity and font
// are written around or in place of each object's own bytes, from the last object to the first,
// so that the byte ranges of the objects still to come stay valid. The insertions of one pass
// are spliced together in one copy of the content; the caller interprets the page once.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Helpers.h"
#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/RestyleOperators.h"

namespace vellumor {

namespace {

// Page nr (from 1) when it is in range and decoded.
TPageRec* RestylePage(TDocument& d, int32_t nr) {
  if (nr < 1 || static_cast<uint32_t>(nr) > d.pages.Count()) return nullptr;
  TPageRec* page = d.pages.GetObject(static_cast<uint32_t>(nr - 1));
  return page->contentdecoded ? page : nullptr;
}

void StoreContent(TPageRec& page, std::vector<uint8_t>&& bytes) {
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.content = std::move(bytes);
  page.changed = true;
}

// The content as long as the page says it is (maxx when given).
std::vector<uint8_t> ContentPart(const TPageRec& page, int32_t maxx) {
  const std::vector<uint8_t>& bytes = page.content.Bytes();
  const size_t n = std::min(bytes.size(), static_cast<size_t>(std::max(maxx, 0)));
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// What the isolation reads of run, its positions moved to begin at from.
ttext MovedRun(const ttext& run, int32_t from, int32_t too) {
  ttext moved;
  moved.textobj = run.textobj;
  moved.fsizeTf = run.fsizeTf;
  moved.fsizeisnegativ = run.fsizeisnegativ;
  moved.matrix0 = run.matrix0;
  moved.wids = run.wids;
  moved.adds = run.adds;
  moved.streampos = from;
  moved.streamend = run.streamend + (from - run.streampos);
  moved.streamend2 = too;
  return moved;
}

// The isolation of run (its positions moved to begin at from) spliced into page nr at once.
bool IsolateNow(TPageRec& page, const ttext& run, int32_t from, int32_t too, int32_t maxx, const std::string& font,
                const TRunChange& change, int32_t* lengthA) {
  if (font.empty()) return false;
  const ttext moved = MovedRun(run, from, too);
  const std::vector<uint8_t> bytes = ContentPart(page, maxx);
  TRunIsolation iso;
  if (IsolateTextRun(moved, bytes, font, change, iso) != TRunRefusal::none) return false;
  if (lengthA) *lengthA = static_cast<int32_t>(iso.A.size());
  StoreContent(page, WrapSplice(bytes, iso.from, iso.A, iso.too, iso.B));
  return true;
}

// The run's own fill colour and the font change: the Tf line names newfont, or the run's font.
TRunChange FontChange(const TDocument& d, const ttext& run, double factor) {
  TRunChange change;
  change.kind = TRunChange::font;
  change.coloroperator = d.getColorCommand(run.col2, false);
  change.sizefactor = factor;
  return change;
}

// The painting operator of path o replaced by op: the operator and the white byte after it.
void ReplacePaintOperator(std::vector<uint8_t>& bytes, const ttext& o, const std::string& op) {
  const int32_t n = static_cast<int32_t>(bytes.size());
  if (o.streampos < 0 || o.streampos >= o.streamend || o.streamend > n) return;
  int32_t end = o.streamend;  // exclusive
  if (end < n && (bytes[static_cast<size_t>(end)] == ' ' || bytes[static_cast<size_t>(end)] == '\r' ||
                  bytes[static_cast<size_t>(end)] == '\n' || bytes[static_cast<size_t>(end)] == '\t'))
    ++end;
  bytes.erase(bytes.begin() + o.streampos, bytes.begin() + end);
  bytes.insert(bytes.begin() + o.streampos, op.begin(), op.end());
}

// Whether the nearest splice after byte too (the last made: the walk goes backwards) is a
// run's isolation that begins, after white space alone, by ending the text object there.
bool NextSpliceEndsTextObject(const std::vector<uint8_t>& bytes, int32_t too, const std::vector<TWrapSplice>& splices) {
  if (splices.empty() || !splices.back().O.starts_with(" ET ") || splices.back().p1 < too) return false;
  for (auto k = static_cast<size_t>(too); k < static_cast<size_t>(splices.back().p1) && k < bytes.size(); ++k)
    if (bytes[k] != ' ' && bytes[k] != '\r' && bytes[k] != '\n' && bytes[k] != '\t') return false;
  return true;
}

// The width, stroke colour and fill colour lines of a path's restyle, each ended by CR LF.
std::string StyleLines(const TDocument& d, const TGraphicsChange& g) {
  std::string style;
  if (g.linewidth) style += std::string(PlainNumberText(*g.linewidth)) + " w\r\n";
  if (g.linecolor) style += d.getColorCommand(*g.linecolor, true) + "\r\n";
  if (g.fillcolor) style += d.getColorCommand(*g.fillcolor, false) + "\r\n";
  return style;
}

}  // namespace

std::u16string TDocument::RunFontName(int32_t fontnr, int32_t pageindex) const {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return {};
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  if (font.usepages && font.resnames)
    for (uint32_t j = 0; j < font.usepages->Count(); ++j)
      if ((*font.usepages)[j] == pageindex) {
        if (j < font.resnames->Count() && !(*font.resnames)[j].empty()) return (*font.resnames)[j];
        break;
      }
  return font.resname;
}

std::u16string TDocument::RunFontNameForFontChange(int32_t fontnr, int32_t pageindex) const {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return u"/Arial";
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  std::u16string name = font.resname;
  const bool ownnames = font.resnames && font.resnames->Count() > 0;
  for (uint32_t j = 0; font.usepages && j < font.usepages->Count(); ++j) {
    if ((*font.usepages)[j] != pageindex && !font.allpages && ownnames) continue;
    if (font.allpages || !font.resnames || j >= font.resnames->Count() || (*font.resnames)[j].empty())
      name = font.resname;
    else
      name = (*font.resnames)[j];
  }
  return name;
}

TDocument::TRestyleCount TDocument::RestyleSelectedObjects(int32_t nr, const TRestyle& r) {
  TRestyleCount count;
  TPageRec* page = RestylePage(*this, nr);
  if (!page) return count;
  std::vector<TWrapSplice> splices;
  std::string gsname;
  auto state = [&] {
    if (gsname.empty()) gsname = WideToByteString(AddGState(r.opacity->first, r.opacity->second));
    return gsname;
  };
  const bool style = r.linecolor || r.fillcolor || r.linewidth;
  const std::vector<uint8_t> bytes = ContentPart(*page, page->contentlen);
  // The same operators for every object of the pass.
  const std::string runcolor = r.linecolor ? getColorCommand(*r.linecolor, false) : std::string();
  TGraphicsChange styled;
  styled.linecolor = r.linecolor;
  styled.fillcolor = r.fillcolor;
  const std::string colorlines = StyleLines(*this, styled);
  if (r.fillmode) {
    std::vector<uint8_t> out = bytes;
    bool any = false;
    for (uint32_t i = texte.Count(); i-- > 0;) {
      const ttext& o = texte[i];
      if (!o.selected || o.page != nr || o.objtyp != kObjPath) continue;
      const std::string op = FillModeOperator(o, *r.fillmode);
      if (op.empty()) continue;
      ReplacePaintOperator(out, o, op);
      any = true;
      ++count.changed;
    }
    if (any) StoreContent(*page, std::move(out));
    return count;
  }
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (!o.selected || o.page != nr) continue;
    if (o.objtyp == kObjText && !r.font && (r.linecolor || r.opacity)) {
      TRunChange change;
      if (r.linecolor)
        change.coloroperator = runcolor;
      else
        change.gsname = state();
      // Alone in its text object, the run keeps it: q ... Q around the object is enough.
      TLoneRunWrap wrap;
      if (i > 0 && i + 1 < texte.Count() && texte[i - 1].objtyp == kObjBT && texte[i + 1].objtyp == kObjET &&
          texte[i - 1].page == nr && texte[i + 1].page == nr &&
          WrapLoneTextRun(o, bytes, texte[i - 1].streampos, texte[i + 1].streampos, change, wrap)) {
        splices.push_back(TWrapSplice{wrap.etend, wrap.etend, std::move(wrap.close), {}});
        splices.push_back(TWrapSplice{wrap.bt, wrap.from, std::move(wrap.open), std::move(wrap.change)});
        ++count.changed;
        continue;
      }
      const std::u16string font = RunFontName(o.fontnr, nr - 1);
      TRunIsolation iso;
      if (font.empty() || IsolateTextRun(o, bytes, WideToByteString(font), change, iso,
                                         NextSpliceEndsTextObject(bytes, o.streamend2, splices)) != TRunRefusal::none) {
        ++count.leftalone;
        continue;
      }
      splices.push_back(TWrapSplice{iso.from, iso.too, std::move(iso.A), std::move(iso.B)});
      ++count.changed;
    } else if (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath) {
      if (o.issh) {
        // A shading takes no colour or width; its opacity wraps the name with its "sh".
        const int64_t name = NameOperandStart(bytes, o.streampos);
        if (!r.opacity || name < 0) continue;
        splices.push_back(TWrapSplice{name, o.streamend, " q\r" + state() + " gs\r", " Q\r"});
        ++count.changed;
      } else if (style) {
        TGraphicsChange g;
        if (r.linewidth) {
          const float typed = std::clamp(*r.linewidth, 0.01f, 10000.0f);
          const double scale = PathWidthScale(o.matrix0);
          g.linewidth = scale > 0 && std::isfinite(scale) ? static_cast<float>(typed / scale) : typed;
        }
        if (!std::isfinite(g.linewidth.value_or(0))) continue;
        // Nothing moves: the style lines in q ... Q are all the path needs.
        splices.push_back(TWrapSplice{o.streamend2, o.streamend, " q\r" + StyleLines(*this, g) + colorlines,
                                      " Q\r" + ClipAgainText(o, bytes)});
        ++count.changed;
      } else if (r.opacity) {
        splices.push_back(TWrapSplice{o.streamend2, o.streamend, " q\r" + state() + " gs\r",
                                      " Q\r" + ClipAgainText(o, bytes)});
        ++count.changed;
      }
    } else if (o.objtyp == kObjPicture && r.opacity) {
      splices.push_back(TWrapSplice{o.streampos, PictureWrapEnd(bytes, PictureEnd(o)), " q\r" + state() + " gs\r",
                                    " Q\r"});
      ++count.changed;
    }
  }
  if (!splices.empty()) StoreContent(*page, WrapSplices(bytes, splices));
  if (r.font) {
    // A run's isolation reads its own bytes and those before it, which the runs after it leave
    // as they are: made from the last run on over the bytes as they stand, the insertions go in
    // with one copy of the content. Should two overlap, the runs are isolated one at a time.
    const std::vector<uint8_t> now = ContentPart(*page, page->contentlen);
    std::vector<TWrapSplice> runs;
    TRestyleCount batch = count;
    bool ordered = true;
    for (uint32_t i = texte.Count(); i-- > 0 && ordered;) {
      const ttext& o = texte[i];
      if (!o.selected || o.page != nr || o.objtyp != kObjText) continue;
      const std::string font = WideToByteString(r.newfont.empty() ? RunFontNameForFontChange(o.fontnr, nr - 1)
                                                                  : r.newfont);
      TRunIsolation iso;
      if (font.empty() || IsolateTextRun(MovedRun(o, o.streampos, o.streamend2), now, font,
                                         FontChange(*this, o, r.fontfactor), iso,
                                         NextSpliceEndsTextObject(now, o.streamend2, runs)) != TRunRefusal::none) {
        ++batch.leftalone;
        continue;
      }
      ordered = runs.empty() || iso.too <= runs.back().p1;
      runs.push_back(TWrapSplice{iso.from, iso.too, std::move(iso.A), std::move(iso.B)});
      ++batch.changed;
    }
    if (ordered) {
      if (!runs.empty()) StoreContent(*page, WrapSplices(now, runs));
      return batch;
    }
    for (uint32_t i = texte.Count(); i-- > 0;) {
      const ttext& o = texte[i];
      if (!o.selected || o.page != nr || o.objtyp != kObjText) continue;
      const std::string font = WideToByteString(r.newfont.empty() ? RunFontNameForFontChange(o.fontnr, nr - 1)
                                                                  : r.newfont);
      if (IsolateNow(*page, o, o.streampos, o.streamend2, page->contentlen, font,
                     FontChange(*this, o, r.fontfactor), nullptr))
        ++count.changed;
      else
        ++count.leftalone;
    }
  }
  return count;
}

bool TDocument::SetTextObjectColor(int32_t from, int32_t too, int32_t maxx, uint32_t coltoset) {
  if (coltoset == 0xFFFFFFFFu) coltoset = 0;
  const int32_t nr = PageEdValue();
  TPageRec* page = RestylePage(*this, nr);
  if (!page || !atext) return false;
  TRunChange change;
  change.coloroperator = getColorCommand(coltoset, false);
  return IsolateNow(*page, *atext, from, too, maxx, WideToByteString(RunFontName(atext->fontnr, nr - 1)), change,
                    nullptr);
}

bool TDocument::SetTextObjectOpaCity(int32_t from, int32_t too, int32_t maxx, float salpha, float falpha) {
  const int32_t nr = PageEdValue();
  TPageRec* page = RestylePage(*this, nr);
  if (!page || !atext) return false;
  const std::string font = WideToByteString(RunFontName(atext->fontnr, nr - 1));
  if (font.empty()) return false;
  TRunChange change;
  change.gsname = WideToByteString(AddGState(salpha, falpha));
  return IsolateNow(*page, *atext, from, too, maxx, font, change, nullptr);
}

bool TDocument::SetFontForObjects(int32_t& increase, double Fontsize, int32_t from, int32_t too, int32_t maxx,
                                  const std::u16string& newfont) {
  increase = 0;
  const int32_t nr = PageEdValue();
  TPageRec* page = RestylePage(*this, nr);
  if (!page || !atext) return false;
  const std::string font =
      WideToByteString(newfont.empty() ? RunFontNameForFontChange(atext->fontnr, nr - 1) : newfont);
  return IsolateNow(*page, *atext, from, too, maxx, font, FontChange(*this, *atext, Fontsize), &increase);
}

bool TDocument::SetGraphicsOpaCity(int32_t nr, int32_t fromobj, int32_t frompos, int32_t endpos, float salpha,
                                   float falpha) {
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return false;
  TPageRec* page = pages.GetObject(static_cast<uint32_t>(nr - 1));
  if (!page->contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  if (fromobj < 1 || static_cast<uint32_t>(fromobj) > texte.Count()) return false;
  const ttext& o = texte[static_cast<uint32_t>(fromobj - 1)];
  const std::vector<uint8_t> bytes = ContentPart(*page, page->contentlen);
  const std::string name = WideToByteString(AddGState(salpha, falpha));
  StoreContent(*page, WrapSplice(bytes, frompos, " q\r" + name + " gs\r", endpos, " Q\r" + ClipAgainText(o, bytes)));
  SetStateToModified();
  return true;
}

bool TDocument::SetPathFillRule(uint32_t index, bool evenodd) {
  if (index >= texte.Count()) return false;
  const ttext& o = texte[index];
  if (o.objtyp != kObjPath || o.saveclippath || o.restoreclippath || o.issh) return false;
  TPageRec* page = RestylePage(*this, o.page);
  if (!page) return false;
  const int32_t nr = o.page;
  std::vector<uint8_t> bytes = ContentPart(*page, page->contentlen);
  ReplacePaintOperator(bytes, o, FillRuleOperator(o, evenodd));
  StoreContent(*page, std::move(bytes));
  maintainselection = true;
  InterpretPageAgain(nr - 1);
  pages[static_cast<uint32_t>(nr - 1)].repaintneeded = true;
  RepaintView();
  SetStateToModified();
  return true;
}

void TDocument::RemoveShadings(int32_t nr) {
  globalrrepage = nr;
  TPageRec* page = RestylePage(*this, nr);
  std::vector<uint8_t> bytes = page ? ContentPart(*page, page->contentlen) : std::vector<uint8_t>();
  bool blanked = false;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = *texte.GetObject(i);
    o.selected = o.objtyp == kObjPath && o.issh && o.page == nr;
    // "n" takes no operand: the shading's name goes with its "sh" (blanks keep every offset).
    int64_t nameend = 0;
    const int64_t start = o.selected && page ? NameOperandStart(bytes, o.streampos, &nameend) : -1;
    if (start < 0) continue;
    std::fill(bytes.begin() + start, bytes.begin() + nameend, static_cast<uint8_t>(' '));
    blanked = true;
  }
  if (blanked) StoreContent(*page, std::move(bytes));
  DelSelectedObjects();
}

}  // namespace vellumor
