// Regenerating a page's content from its object list: every object becomes a block of operators
// that stands by itself, so a content the viewer could follow only in part comes back clean.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Helpers.h"
#include "document/Document.h"
#include "images/DepthPromotion.h"
#include "interpret/ContentScan.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/PageObjectsHold.h"

namespace vellumor {

namespace {

constexpr const char* kEol = "\r\n";

std::string Plain(double v) { return FloatToPlainText(static_cast<float>(v)); }

std::string MatrixText(const TMatrixx& m) {
  return Plain(m.a) + " " + Plain(m.b) + " " + Plain(m.c) + " " + Plain(m.d) + " " + Plain(m.e) + " " + Plain(m.f);
}

std::string Narrow(const std::u16string& s) { return WideToByteString(s); }

bool IsWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// The operand in front of the operator at pos (the shading name of "sh"); empty when there is none.
std::string OperandBefore(const std::vector<uint8_t>& content, int32_t pos) {
  int64_t end = std::min<int64_t>(pos, static_cast<int64_t>(content.size()));
  while (end > 0 && IsWhite(content[static_cast<size_t>(end - 1)])) --end;
  int64_t start = end;
  while (start > 0 && !IsWhite(content[static_cast<size_t>(start - 1)]) && content[static_cast<size_t>(start - 1)] != '/')
    --start;
  if (start > 0 && content[static_cast<size_t>(start - 1)] == '/') --start;
  if (start >= end || content[static_cast<size_t>(start)] != '/') return {};
  return std::string(content.begin() + start, content.begin() + end);
}

// A marked-content sequence of the old content whose properties carry /ActualText: the text a
// reader takes for what the sequence draws (flags and ligatures drawn as pictures or glyphs
// without Unicode).
struct TActualTextSpan {
  int32_t start = 0, end = 0;  // from the first operand of BDC to EMC
  std::string open;            // the BDC operator with its operands, as they were
  bool written = false;
};

std::vector<TActualTextSpan> ActualTextSpans(TPdfFile& scratch, const std::vector<uint8_t>& content) {
  std::vector<TActualTextSpan> spans;
  std::vector<TActualTextSpan> open;
  int32_t operands = -1;
  ForEachContentToken(scratch, content.data(), static_cast<int32_t>(content.size()),
                      [&](std::string_view token, int32_t offset, bool isoperator) {
                        if (!isoperator) {
                          if (operands < 0) operands = offset;
                          return;
                        }
                        if ((token == "BDC" || token == "BMC") && operands >= 0) {
                          const auto from = content.begin() + operands;
                          open.push_back({operands, 0, std::string(from, content.begin() + offset + 3), false});
                        } else if (token == "EMC" && !open.empty()) {
                          TActualTextSpan span = std::move(open.back());
                          open.pop_back();
                          span.end = offset;
                          if (span.open.find("/ActualText") != std::string::npos) spans.push_back(std::move(span));
                        }
                        operands = -1;
                      });
  return spans;
}

// The innermost span around a position. Marked content nests, so the spans (ordered by their
// start) form a tree: the innermost span around pos is the last one starting at or before it, or
// the nearest of that span's enclosing spans that reaches past pos. A page whose every run has
// its own sequence asks once per object, so a walk over all spans would be quadratic.
class TSpanFinder {
 public:
  explicit TSpanFinder(const std::vector<TActualTextSpan>& spans) : spans_(spans) {
    order_.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) order_[i] = static_cast<int32_t>(i);
    std::stable_sort(order_.begin(), order_.end(), [&spans](int32_t a, int32_t b) {
      return spans[static_cast<size_t>(a)].start < spans[static_cast<size_t>(b)].start;
    });
    enclosing_.assign(order_.size(), -1);
    std::vector<size_t> open;
    for (size_t k = 0; k < order_.size(); ++k) {
      const TActualTextSpan& span = Placed(k);
      while (!open.empty() && Placed(open.back()).end <= span.start) open.pop_back();
      if (!open.empty()) enclosing_[k] = static_cast<int64_t>(open.back());
      open.push_back(k);
    }
  }

  // The index of the innermost span with start <= pos < end; -1 when none is.
  int32_t At(int32_t pos) const {
    auto after = std::upper_bound(order_.begin(), order_.end(), pos, [this](int32_t p, int32_t i) {
      return p < spans_[static_cast<size_t>(i)].start;
    });
    int64_t k = static_cast<int64_t>(after - order_.begin()) - 1;
    while (k >= 0 && !(pos < Placed(static_cast<size_t>(k)).end)) k = enclosing_[static_cast<size_t>(k)];
    return k < 0 ? -1 : order_[static_cast<size_t>(k)];
  }

 private:
  const TActualTextSpan& Placed(size_t k) const { return spans_[static_cast<size_t>(order_[k])]; }

  const std::vector<TActualTextSpan>& spans_;
  std::vector<int32_t> order_;     // span indices by start
  std::vector<int64_t> enclosing_;  // per place in order_: the place of the span around it, or -1
};

// The painting operator of a path, without the clip operator that came before it.
std::string PaintOperator(const std::u16string& textcommand) {
  const std::string text = Narrow(textcommand);
  const size_t blank = text.find_last_of(' ');
  return blank == std::string::npos ? text : text.substr(blank + 1);
}

}  // namespace

std::string PathSegmentsText(const TPathList& path) {
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += kEol;
  };
  bool firstmove = true;
  for (uint32_t s = 0; s < path.Count(); ++s) {
    const TPathPoint& p = path[s];
    if (p.closep) {
      line("h");
    } else if (p.drawn) {
      line(Plain(std::fabs(p.slw)) + " w");
      line(Plain(p.cx1) + " " + Plain(p.cy1) + " " + Plain(p.cx2) + " " + Plain(p.cy2) + " " + Plain(p.x2) + " " +
           Plain(p.y2) + " c");
    } else {
      if (firstmove) {
        firstmove = false;
        line(std::to_string(p.cap) + " J");
        line(std::to_string(p.join) + " j");
        if (!p.dash.empty()) {
          std::string dash = "[";
          for (float d : p.dash) dash += Plain(d) + " ";
          line(dash + "]" + std::to_string(p.dashphase) + " d");
        }
      }
      line(Plain(p.x2) + " " + Plain(p.y2) + " m");
    }
  }
  return out;
}

std::string TDocument::getColorCommand(uint32_t color, bool gross) const {
  TColorModes modes;
  modes.tocalrgb = tocalrgb;
  modes.toblack = toblack;
  modes.toyellow = toyellow;
  modes.tomagenta = tomagenta;
  modes.tocyan = tocyan;
  modes.toblackwhite = toblackwhite;
  modes.tograyscale = tograyscale;
  modes.usecmyk = usecmykcolors;
  modes.toblackwhitetreshold = toblackwhitetreshold;
  return ColorOperatorText(color, gross, modes, RGBTOCMYK);
}

bool TDocument::DeInterPretPage(int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count() || interpretingnow) return false;
  // Content that was never decoded has no objects to stand for it: it stays as it is.
  if (!pages[static_cast<uint32_t>(apag)].contentdecoded) return false;
  const int32_t pagenr = apag + 1;
  if (!PageObjectsHeld(*this, static_cast<uint32_t>(apag)) && !InterpretPageForCommand(*this, static_cast<uint32_t>(apag)))
    return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(apag));
  const std::vector<uint8_t>& old = page.content.Bytes();

  std::string out;
  out.reserve(10000);
  auto line = [&out](const std::string& text) {
    out += text;
    out += kEol;
  };
  auto gsline = [&](const ttext& o) {
    if (!o.gstatename.empty()) line(Narrow(o.gstatename) + " gs");
  };
  // A coloured pattern is named again (its space is the page's, which paths are written in);
  // other colours go through the colour operator text.
  auto colorof = [&](uint32_t col, int32_t pat, bool gross) {
    if (pat > 0 && static_cast<uint32_t>(pat) <= patterns.Count()) {
      const TPatternRec& p = patterns[static_cast<uint32_t>(pat - 1)];
      if (p.painttype != 2 && !p.name.empty() && (p.page == apag || p.page == -1))
        return std::string(gross ? "/Pattern CS " : "/Pattern cs ") + Narrow(p.name) + (gross ? " SCN" : " scn");
    }
    return getColorCommand(col, gross);
  };
  auto colorpair = [&](const ttext& o) {
    return colorof(o.col2, o.pat0, false) + kEol + colorof(o.col1, o.pat1, true) + kEol;
  };
  if (tocalrgb) line("/calrgb45643 CS /calrgb45643 cs");

  // Text keeps the /ActualText around it: runs of one sequence share one BDC ... EMC, which
  // closes before a q or Q of a clip (marked content and saved states stay nested) and is not
  // opened twice (its text would be read twice).
  std::vector<TActualTextSpan> spans = ActualTextSpans(*this, old);
  const TSpanFinder spanat(spans);
  int32_t openspan = -1;
  auto enter = [&](int32_t span) {
    if (span == openspan) return;
    if (openspan >= 0) line("EMC");
    openspan = -1;
    if (span < 0 || spans[static_cast<size_t>(span)].written) return;
    spans[static_cast<size_t>(span)].written = true;
    line(spans[static_cast<size_t>(span)].open);
    openspan = span;
  };

  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (o.page != pagenr) continue;
    if (!spans.empty()) {
      const int32_t span = o.objtyp == kObjPath && (o.saveclippath || o.restoreclippath) ? -1 : spanat.At(o.streampos);
      if (o.objtyp == kObjText || span != openspan) enter(span);
    }
    switch (o.objtyp) {
      case kObjText: {
        if (o.fontnr < 0 || static_cast<uint32_t>(o.fontnr) >= fonts.Count() || !o.textobj || o.textobj->ntext.empty())
          break;
        const TFontRec& font = fonts[static_cast<uint32_t>(o.fontnr)];
        std::u16string name = font.resname;
        // A font read from the file may go by another name on this page.
        if (font.dicttext.empty() && font.usepages && font.resnames)
          for (uint32_t u = 0; u < font.usepages->Count() && u < font.resnames->Count(); ++u)
            if ((*font.usepages)[u] == apag) {
              name = (*font.resnames)[u];
              break;
            }
        if (name.empty()) break;
        TTextObj& run = *o.textobj;
        if (maketextvisible) run.rendermode = 0;
        const double off = run.startx;
        const TMatrixx& t = o.matrix0;
        const double e = t.e + off * t.a, f = t.f + off * t.b;
        // A negative size turns the glyphs over: it is written as it was read.
        const float size = o.fsizeisnegativ ? -o.fsizeTf : o.fsizeTf;
        std::string block = std::string("q") + kEol;
        if (!o.gstatename.empty()) block += Narrow(o.gstatename) + " gs" + kEol;
        block += MatrixText(o.matrix1) + " cm" + kEol + "BT" + kEol;
        block += TransformNumberText(t.a) + " " + TransformNumberText(t.b) + " " + TransformNumberText(t.c) + " " +
                 TransformNumberText(t.d) + " " + TransformNumberText(e) + " " + TransformNumberText(f) + " Tm" + kEol;
        block += colorpair(o);
        block += Plain(run.wordspace) + " Tw" + kEol + Plain(run.hscale) + " Tz" + kEol + Plain(run.charspace) + " Tc" +
                 kEol + std::to_string(run.rendermode) + " Tr" + kEol + Plain(run.rise) + " Ts" + kEol;
        block += Narrow(name) + " " + Plain(size) + " Tf" + kEol;
        const TCodeForm form = CodeFormOf(font);
        // Appended piece by piece: "[" + a temporary string trips a false -Wrestrict at -O3.
        block += '[';
        block += TextArrayElements(run.ntext, form == TCodeForm::codepage ? std::vector<float>() : o.gwids, form, &font);
        block += std::string("]TJ") + kEol + "ET Q" + kEol;
        out += block;
        break;
      }
      case kObjPicture: {
        if (o.bildnr == -1 || o.bildnr == -2) {
          if (!o.bilddi || !o.bilddi->poi) break;
          dib copy = *o.bilddi;
          if (DibBitCount(copy) != 24) DepthUpTo(copy, 24);
          if (!copy.poi || DibBitCount(copy) != 24) break;
          const int32_t w = DibWidth(copy), h = DibHeight(copy);
          line(" q");
          line(MatrixText(o.matrix0) + " cm");
          out += "BI /CS /RGB /W " + std::to_string(w) + " /H " + std::to_string(h) + " /BPC 8 ID ";
          out.reserve(out.size() + static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + 16);
          // Rows are held bottom-up with blue first.
          for (int32_t y = h - 1; y >= 0; --y) {
            const uint8_t* row = DibRow(copy, y);
            for (int32_t x = 0; x < w; ++x) {
              out += static_cast<char>(row[3 * x + 2]);
              out += static_cast<char>(row[3 * x + 1]);
              out += static_cast<char>(row[3 * x]);
            }
          }
          out += "\n\rEI\n\r";
          line(" Q");
          break;
        }
        if (o.textcommand.empty()) break;
        line(" q");
        gsline(o);
        const uint32_t c = o.col2;
        line(Plain((c & 0xFF) / 255.0) + " " + Plain(((c >> 8) & 0xFF) / 255.0) + " " + Plain(((c >> 16) & 0xFF) / 255.0) +
             " rg");
        line(MatrixText(o.matrix0) + " cm");
        line(Narrow(o.textcommand) + " Do Q");
        break;
      }
      case kObjPath: {
        if (o.saveclippath) {
          out += "q ";
          break;
        }
        if (o.restoreclippath) {
          out += "Q ";
          break;
        }
        if (!o.path) break;
        const std::string paint = PaintOperator(o.textcommand);
        // A clip stays in force until the Q that ends its q, as it did in the old content; a
        // path that only clips writes its outline and "W n".
        const std::string clip = o.setclip == 2 ? "W* " : o.setclip == 1 ? "W " : "";
        if (paint == "n" && clip.empty()) break;
        if (o.issh) {
          const std::string shading = OperandBefore(old, o.streampos);
          if (shading.empty()) break;
          gsline(o);
          line(" q");
          line(MatrixText(o.matrix0) + " cm");
          line(shading + " sh Q");
          line("");
          break;
        }
        out += colorpair(o);
        gsline(o);
        out += PathSegmentsText(*o.path);
        line(clip + paint);
        break;
      }
      default: break;
    }
  }
  enter(-1);
  page.content = std::vector<uint8_t>(out.begin(), out.end());
  page.contentlen = static_cast<int32_t>(out.size());
  page.changed = true;
  return true;
}

int32_t TDocument::RegenerateAllPages(const std::function<bool(int32_t)>& nextpage) {
  const uint32_t count = pages.Count();
  int32_t done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t pagenr = static_cast<int32_t>(i) + 1;
    if (nextpage && !nextpage(pagenr)) break;
    const bool held = PageObjectsHeld(*this, i);
    if (DeInterPretPage(static_cast<int32_t>(i))) {
      // Objects of a page the list did not hold would be given back at once: interpreting the
      // new content for them cost more than the regeneration. The undo level that run would
      // take is taken here; the page is interpreted when it is next shown.
      if (held)
        InterpretPageAgain(static_cast<int32_t>(i));
      else if (!donotsaveundointerpret)
        SaveForUndo(pagenr);
      pages[i].repaintneeded = true;
      ++done;
      SetStateToModified();
      RepaintView();
    }
    // A page interpreted only for this gives its objects back: the run holds one page's.
    if (!held) GiveBackPageObjects(*this, i);
    KeepResponsive();
  }
  return done;
}

}  // namespace vellumor
