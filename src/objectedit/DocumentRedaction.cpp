// Redaction: what lies under an area of a page is taken out of the page content and the place is
// covered. Text keeps its other characters where they stood, pictures are painted over in their
// pixels, paths and forms are cut; nothing that showed under the area is left in the file.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "document/Document.h"
#include "images/BitmapUtilities.h"
#include "interpret/ContentScan.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/RedactGeometry.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

bool RedactWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }
bool RedactDelimiter(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Replaces bytes [from, to) of the page's content.
void RedactSplice(TPageRec& page, size_t from, size_t to, std::string_view with) {
  std::vector<uint8_t> bytes = page.content.Bytes();
  bytes.resize(std::min(bytes.size(), static_cast<size_t>(std::max(page.contentlen, 0))));
  from = std::min(from, bytes.size());
  to = std::clamp(to, from, bytes.size());
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from), with.begin(), with.end());
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.content = std::move(bytes);
  page.changed = true;
}

// The end of the string or dictionary value starting at p (a literal, a hex string, or any other
// token up to a delimiter).
size_t RedactValueEnd(const std::vector<uint8_t>& b, size_t p, size_t len) {
  if (p >= len) return len;
  if (b[p] == '(') {
    int depth = 0;
    for (size_t k = p; k < len; ++k) {
      if (b[k] == '\\') {
        ++k;
      } else if (b[k] == '(') {
        ++depth;
      } else if (b[k] == ')' && --depth == 0) {
        return k + 1;
      }
    }
    return len;
  }
  if (b[p] == '<') {
    for (size_t k = p + 1; k < len; ++k)
      if (b[k] == '>') return k + 1;
    return len;
  }
  size_t k = p + 1;
  while (k < len && !RedactWhite(b[k]) && !RedactDelimiter(b[k])) ++k;
  return k;
}

// Takes /ActualText out of the marked-content dictionaries whose spans hold one of the offsets;
// true when the content changed.
bool RedactDropActualText(TPageRec& page, const std::vector<int32_t>& offsets) {
  const std::vector<uint8_t>& b = page.content.Bytes();
  const auto len = static_cast<int32_t>(std::min(b.size(), static_cast<size_t>(std::max(page.contentlen, 0))));
  struct TOpen {
    int32_t operands;  // where the operator's operands begin
    int32_t op;        // the BDC or BMC operator
  };
  std::vector<TOpen> open;
  std::vector<std::pair<int32_t, int32_t>> cuts;  // operand ranges of spans to clean
  int32_t operandstart = 0;
  TPdfFile scratch;
  ForEachContentToken(scratch, b.data(), len, [&](std::string_view t, int32_t at, bool isoperator) {
    if (!isoperator) return;
    if (t == "BDC" || t == "BMC") {
      open.push_back({operandstart, at});
    } else if (t == "EMC" && !open.empty()) {
      const TOpen o = open.back();
      open.pop_back();
      for (int32_t off : offsets)
        if (off > o.op && off < at) {
          cuts.emplace_back(o.operands, o.op);
          break;
        }
    }
    operandstart = at + static_cast<int32_t>(t.size());
  });
  if (cuts.empty()) return false;
  // Back to front, so that earlier ranges stay where they are.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  bool changed = false;
  static constexpr std::string_view kKey = "/ActualText";
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    const std::vector<uint8_t>& c = page.content.Bytes();
    const auto from = static_cast<size_t>(std::max(it->first, 0)), to = std::min(static_cast<size_t>(it->second), c.size());
    for (size_t k = to; k-- > from;) {
      if (k + kKey.size() > to || !std::equal(kKey.begin(), kKey.end(), c.begin() + static_cast<std::ptrdiff_t>(k)))
        continue;
      size_t v = k + kKey.size();
      if (v < to && !RedactWhite(c[v]) && !RedactDelimiter(c[v])) continue;  // a longer name
      while (v < to && RedactWhite(c[v])) ++v;
      const size_t end = RedactValueEnd(c, v, to);
      RedactSplice(page, k, end, " ");
      changed = true;
      break;
    }
  }
  return changed;
}

// The operator token at p and its end.
size_t RedactTokenEnd(const std::vector<uint8_t>& b, size_t p, size_t len) {
  size_t k = p;
  while (k < len && !RedactWhite(b[k]) && !RedactDelimiter(b[k])) ++k;
  return k;
}

}  // namespace

bool TDocument::SplitFormForRedaction(const TBild& form) const {
  for (int32_t i : redactsplitforms)
    if (i >= 0 && static_cast<uint32_t>(i) < bilder.Count() && &bilder[static_cast<uint32_t>(i)] == &form) return true;
  return false;
}

bool TDocument::RedactContent(int32_t nr, float clickx, float clicky, float clickx2, float clicky2, uint32_t markcolor,
                              bool markbehind, bool clippaths, TRedactCount* count) {
  TRedactCount n;
  if (count) *count = n;
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return false;
  const auto pi = static_cast<uint32_t>(nr - 1);
  if (!pages[pi].contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  if (!std::isfinite(clickx) || !std::isfinite(clicky) || !std::isfinite(clickx2) || !std::isfinite(clicky2))
    return false;
  if (!PageObjectsHeld(*this, pi) && !InterpretPageForCommand(*this, pi)) return false;
  if (pages[pi].undolevels == 0) SaveForUndo(nr);
  const float x0 = pages[pi].mediabox.x1, y0 = pages[pi].mediabox.y1;
  const TRedactArea area = TRedactArea::Of(double(clickx) + x0, double(clicky) + y0, double(clickx2) + x0,
                                           double(clicky2) + y0);
  auto fresh = [&] { InterpretPageForCommand(*this, pi); };
  auto codesOf = [](const ttext& o) -> const std::u16string* {
    return o.textobj && !o.textobj->ntext.empty() ? &o.textobj->ntext : nullptr;
  };
  auto pictureMeets = [&](const ttext& o) {
    const TMatrixx& m = o.matrix0;
    const double qx[4] = {m.e, m.a + m.e, m.a + m.c + m.e, m.c + m.e};
    const double qy[4] = {m.f, m.b + m.f, m.b + m.d + m.f, m.d + m.f};
    return QuadMeetsArea(qx, qy, area);
  };

  // A form by its bounding box, through its own matrix and the CTM it is drawn with.
  auto formMeets = [&](const ttext& o) {
    const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
    const TMatrixx& f = b.matrix;
    const bool plain = f.a == 0 && f.b == 0 && f.c == 0 && f.d == 0;
    const double fa = plain ? 1 : f.a, fb = plain ? 0 : f.b, fc = plain ? 0 : f.c, fd = plain ? 1 : f.d;
    const double fe = plain ? 0 : f.e, ff = plain ? 0 : f.f;
    const TMatrixx& m = o.matrix0;
    const double bx[4] = {b.bbox[0], b.bbox[2], b.bbox[2], b.bbox[0]}, by[4] = {b.bbox[1], b.bbox[1], b.bbox[3], b.bbox[3]};
    double qx[4], qy[4];
    for (int k = 0; k < 4; ++k) {
      const double x = bx[k] * fa + by[k] * fc + fe, y = bx[k] * fb + by[k] * fd + ff;
      qx[k] = x * m.a + y * m.c + m.e;
      qy[k] = x * m.b + y * m.d + m.f;
    }
    // A form without a box is taken wherever it is drawn.
    return (b.bbox[0] == b.bbox[2] && b.bbox[1] == b.bbox[3]) || QuadMeetsArea(qx, qy, area);
  };
  // Forms under the area are split into the page, so that only what lies under it goes.
  redactsplitforms.clear();
  for (uint32_t k = 0; k < texte.Count(); ++k) {
    const ttext& o = texte[k];
    if (o.page != nr || o.objtyp != kObjPicture || o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= bilder.Count())
      continue;
    if (bilder[static_cast<uint32_t>(o.bildnr)].isform && formMeets(o)) redactsplitforms.push_back(o.bildnr);
  }
  const std::vector<int32_t> splitforms = redactsplitforms;
  if (!redactsplitforms.empty()) {
    pages[pi].formssplit = false;
    fresh();
    redactsplitforms.clear();
  }

  // /ActualText spans around runs that lose characters would keep the text they stand for.
  std::vector<int32_t> caught;
  for (uint32_t k = 0; k < texte.Count(); ++k) {
    const ttext& o = texte[k];
    const std::u16string* codes = codesOf(o);
    if (o.page != nr || o.objtyp != kObjText || !codes) continue;
    const std::vector<bool> gone = RedactedCharacters(o, area, codes->size());
    if (std::find(gone.begin(), gone.end(), true) != gone.end()) caught.push_back(o.streampos);
  }
  if (!caught.empty() && RedactDropActualText(pages[pi], caught)) fresh();

  // From the last object to the first: each change leaves the ranges of those still to come.
  std::set<int32_t> copied;  // pictures already given a redacted copy: record index of the copy
  for (uint32_t k = texte.Count(); k-- > 0;) {
    ttext& o = *texte.GetObject(k);
    if (o.page != nr) continue;
    TPageRec& page = pages[pi];
    const std::vector<uint8_t>& bytes = page.content.Bytes();
    const size_t len = std::min(bytes.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
    if (o.objtyp == kObjText) {
      const std::u16string* codes = codesOf(o);
      if (!codes || o.fsizeTf == 0 || !std::isfinite(o.fsizeTf)) continue;
      const std::vector<bool> gone = RedactedCharacters(o, area, codes->size());
      if (std::find(gone.begin(), gone.end(), true) == gone.end()) continue;
      const TRedactedRun r = RedactRunCodes(*codes, o.wids, o.adds, o.gwids, o.fsizeTf, gone);
      const TFontRec* font = o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count()
                                 ? &fonts[static_cast<uint32_t>(o.fontnr)]
                                 : nullptr;
      TOperandText t;
      t.codes = r.codes;
      t.adjust = &r.adjust;
      t.firstmove = r.firstmove;
      t.smode = o.smode >= 1 && o.smode <= 4 ? o.smode : StringModeOfFont(font);
      if (t.smode == 3 || t.smode == 4) SetCodeBytes(t, r.codes, font);
      if (o.streamend < 0 || static_cast<size_t>(o.streamend) >= len || o.streampos < 0 || o.streampos > o.streamend)
        continue;
      const size_t opend = RedactTokenEnd(bytes, static_cast<size_t>(o.streamend), len);
      const std::string op(bytes.begin() + o.streamend, bytes.begin() + static_cast<std::ptrdiff_t>(opend));
      if (op == "TJ") {
        std::vector<uint8_t> out;
        int64_t delta = 0;
        if (RewriteTextOperand(std::span<const uint8_t>(bytes.data(), len), o.streampos, o.streamend, t, out, delta) !=
            TOperandError::none)
          continue;
        page.contentlen = static_cast<int32_t>(out.size());
        page.content = std::move(out);
        page.changed = true;
      } else {
        // A string shown by Tj, ' or " becomes an array, which can hold the numbers.
        std::string array;
        if (!TextArrayOperand(t, array)) continue;
        const int64_t start = RunOperationStart(std::span<const uint8_t>(bytes.data(), len), o);
        std::string before;
        if (op == "'") {
          before = "T* ";
        } else if (op == "\"") {
          // aw ac (string) ": the spacings stay set, as the operator leaves them.
          std::string nums(bytes.begin() + start, bytes.begin() + o.streampos);
          std::vector<std::string> words;
          std::string w;
          for (char c : nums) {
            if (RedactWhite(static_cast<uint8_t>(c))) {
              if (!w.empty()) words.push_back(w);
              w.clear();
            } else {
              w += c;
            }
          }
          if (!w.empty()) words.push_back(w);
          if (words.size() != 2) continue;
          before = words[0] + " Tw " + words[1] + " Tc T* ";
        } else if (op != "Tj") {
          continue;
        }
        RedactSplice(page, static_cast<size_t>(start), opend, before + array + " TJ");
      }
      o.selected = true;
      ++n.runs;
    } else if (o.objtyp == kObjPicture) {
      if (o.bildnr < -1) continue;
      if (o.bildnr == -1) {
        if (!o.bilddi || !o.bilddi->poi) continue;
        TPixelBox box;
        if (!PicturePixelBox(o.matrix0, DibWidth(*o.bilddi), DibHeight(*o.bilddi), area, box)) continue;
        dib copy = MakeDIBCopy(*o.bilddi);
        if (!copy.poi) continue;
        recht_filled(copy, box.x1, box.y1, box.x2, box.y2, DibBitCount(copy) == 24 ? 16777215u : 0u);
        o.bilddi = std::make_shared<dib>(std::move(copy));
        atext = &o;
        apage = pages.GetObject(pi);
        WriteInlineImageNew();
        o.selected = true;
        ++n.pictures;
        continue;
      }
      if (static_cast<uint32_t>(o.bildnr) >= bilder.Count()) continue;
      const auto bi = static_cast<uint32_t>(o.bildnr);
      if (!bilder[bi].isform && !pictureMeets(o)) continue;
      auto cut = [&] {
        if (o.streampos < 0 || o.streamend < o.streampos) return;
        RedactSplice(page, static_cast<size_t>(o.streampos), static_cast<size_t>(o.streamend) + 1, " ");
        ++n.cut;
      };
      if (bilder[bi].isform) {  // a form that could not be split
        if (formMeets(o)) cut();
        continue;
      }
      // Decoded as a save decodes: a picture whose data give nothing has no pixels then.
      if (!bilder[bi].di.poi) DecodeForSave(bilder[bi]);
      if (!bilder[bi].di.poi) {
        DocumentError(u"A picture under the redaction area could not be decoded: it was removed from the page.");
        cut();
        // Drawn nowhere else, its data go from the file too.
        const TBild& b = bilder[bi];
        bool used = b.isrenamedfromXObject || b.obj <= 0;
        for (uint32_t u = 0; !used && b.picpages && u < b.picpages->Count(); ++u)
          if ((*b.picpages)[u].page != static_cast<int32_t>(pi)) used = true;
        for (uint32_t u = 0; !used && u < texte.Count(); ++u)
          if (u != k && texte[u].objtyp == kObjPicture && texte[u].bildnr == o.bildnr) used = true;
        if (!used)
          if (TDelRef* d = todellist.Add()) {
            d->obj = b.obj;
            d->gen = b.gen;
          }
        continue;
      }
      TPixelBox box;
      if (!PicturePixelBox(o.matrix0, DibWidth(bilder[bi].di), DibHeight(bilder[bi].di), area, box)) continue;
      // The mask goes with the picture: its pixels under the area are cleared as well.
      const int32_t maskindex = bilder[bi].smask - 1;
      const bool hasmask = maskindex >= 0 && static_cast<uint32_t>(maskindex) < bilder.Count() &&
                           static_cast<uint32_t>(maskindex) != bi;
      if (hasmask && !bilder[static_cast<uint32_t>(maskindex)].di.poi)
        DecodeForSave(bilder[static_cast<uint32_t>(maskindex)]);
      // Used elsewhere (another page, another place of this page, a form): redacted in a copy.
      bool elsewhere = bilder[bi].isrenamedfromXObject;
      for (uint32_t u = 0; !elsewhere && bilder[bi].picpages && u < bilder[bi].picpages->Count(); ++u)
        if ((*bilder[bi].picpages)[u].page != static_cast<int32_t>(pi)) elsewhere = true;
      for (uint32_t u = 0; !elsewhere && u < texte.Count(); ++u)
        if (u != k && texte[u].objtyp == kObjPicture && texte[u].bildnr == o.bildnr) elsewhere = true;
      auto painted = [&](const dib& source, int32_t w, int32_t h) {
        dib copy = MakeDIBCopy(source);
        if (!copy.poi) return copy;
        // The box in this picture's own pixels (a mask may have another size).
        TPixelBox b2;
        if (PicturePixelBox(o.matrix0, w, h, area, b2))
          recht_filled(copy, b2.x1, b2.y1, b2.x2, b2.y2, DibBitCount(copy) == 24 ? 16777215u : 0u);
        return copy;
      };
      dib redacted = painted(bilder[bi].di, DibWidth(bilder[bi].di), DibHeight(bilder[bi].di));
      if (!redacted.poi) continue;
      dib redactedmask;
      if (hasmask && bilder[static_cast<uint32_t>(maskindex)].di.poi) {
        const dib& m = bilder[static_cast<uint32_t>(maskindex)].di;
        redactedmask = painted(m, DibWidth(m), DibHeight(m));
      }
      if (!elsewhere) {
        TakeOverPicture(bilder[bi], std::move(redacted));
        if (redactedmask.poi) TakeOverPicture(bilder[static_cast<uint32_t>(maskindex)], std::move(redactedmask));
      } else {
        const TBild source = [&] {
          TBild s;
          const TBild& b = bilder[bi];
          s.istransparent = b.istransparent;
          s.transmaskvalues = b.transmaskvalues;
          std::copy(std::begin(b.transmask), std::end(b.transmask), s.transmask);
          s.imagemask = b.imagemask;
          s.interpolate = b.interpolate;
          s.invertccitt = b.invertccitt;
          s.smaskisnormalmask = b.smaskisnormalmask;
          return s;
        }();
        const std::u16string name = NewPictureName("Redacted");
        const uint32_t copyindex = bilder.Count();
        TBild& c = AddNewPictureRecord(std::move(redacted), name, source.istransparent, source.transmask,
                                       source.transmaskvalues);
        c.imagemask = source.imagemask;
        c.interpolate = source.interpolate;
        c.invertccitt = source.invertccitt;
        if (redactedmask.poi) {
          TBild& m = AddNewPictureRecord(std::move(redactedmask), NewPictureName("RedactedMask"), false, nullptr, 0);
          m.bildisasmask = true;
          m.smaskinterpreted = true;
          TBild& c2 = bilder[copyindex];
          c2.smask = static_cast<int32_t>(bilder.Count());
          c2.smaskisnormalmask = source.smaskisnormalmask;
        }
        bilder[copyindex].smaskinterpreted = true;
        copied.insert(static_cast<int32_t>(copyindex));
        // The object draws the copy: its name in the Do operation becomes the copy's.
        const std::vector<uint8_t>& b = page.content.Bytes();
        const size_t from = static_cast<size_t>(std::max(o.streampos, 0));
        const size_t to = std::min(len, static_cast<size_t>(std::max(o.streamend, 0)) + 2);
        size_t at = from;
        while (at < to && b[at] != '/') ++at;
        if (at >= to) continue;
        const size_t end = RedactTokenEnd(b, at + 1, len);
        std::string narrow;
        for (char16_t ch : name) narrow += static_cast<char>(ch & 0xFF);
        RedactSplice(page, at, end, narrow);
      }
      o.selected = true;
      ++n.pictures;
    } else if (o.objtyp == kObjPath) {
      // Saves, restores and paths that draw nothing are never cut: they only set up what follows.
      if (o.saveclippath || o.restoreclippath || !o.path) continue;
      if (!(o.candeleteasvector || clippaths)) continue;
      double bx1, by1, bx2, by2;
      if (!DrawnPathBox(*o.path, bx1, by1, bx2, by2)) continue;
      const double qx[4] = {bx1, bx2, bx2, bx1}, qy[4] = {by1, by1, by2, by2};
      if (!QuadMeetsArea(qx, qy, area)) continue;
      if (o.streamend2 < 0 || o.streamend <= o.streamend2 || static_cast<size_t>(o.streamend) > len) continue;
      if (o.setclip != 0) {
        // A clipping path keeps clipping what follows; only its painting goes.
        if (!o.candeleteasvector || o.streampos < o.streamend2) continue;
        // The W stays where it stands; a range that holds it writes it again.
        const bool holdsclip = bytes[static_cast<size_t>(o.streampos)] == 'W';
        RedactSplice(page, static_cast<size_t>(o.streampos), static_cast<size_t>(o.streamend),
                     !holdsclip ? "n" : o.setclip == 2 ? "W* n" : "W n");
      } else {
        RedactSplice(page, static_cast<size_t>(o.streamend2), static_cast<size_t>(o.streamend), " ");
      }
      ++n.cut;
    }
  }

  // Annotations and fields over the area go; rectangles are inches from the page's top.
  TPageRec& page = pages[pi];
  const float top = page.hascropbox && page.cropbox.y2 <= page.mediabox.y2 ? page.cropbox.y2 : page.mediabox.y2;
  if (page.annots) {
    for (uint32_t i = page.annots->Count(); i-- > 0;) {
      const TComment& c = (*page.annots)[i];
      const double qx[4] = {c.x1 * 72.0, c.x2 * 72.0, c.x2 * 72.0, c.x1 * 72.0};
      const double qy[4] = {top - c.y1 * 72.0, top - c.y1 * 72.0, top - c.y2 * 72.0, top - c.y2 * 72.0};
      if (c.kind == 0 || !QuadMeetsArea(qx, qy, area)) continue;
      if (c.readed) {
        for (TDynaArray<TDelRef>* list : {&dels, &todellist})
          if (TDelRef* d = list->Add()) {
            d->obj = c.comobj;
            d->gen = c.comgen;
          }
      }
      ReleaseRecordAt(*page.annots, i);
      ++n.annots;
    }
    page.selcomment = 0;
  }
  // A thumbnail would still show the page as it was.
  for (uint32_t e = 0; page.resdirs && e < page.resdirs->Count(); ++e)
    if ((*page.resdirs)[e].Key() == "/Thumb") {
      // The picture goes from the file too, where the page alone names it.
      const std::vector<std::string> t = (*page.resdirs)[e].Tokens();
      int32_t obj = 0, gen = 0;
      if (t.size() == 4 && t[3] == "R" && TPdfFile::ParseInteger(t[1], obj) && TPdfFile::ParseInteger(t[2], gen))
        if (TDelRef* d = todellist.Add()) {
          d->obj = obj;
          d->gen = gen;
        }
      page.resdirs->Delete(static_cast<int32_t>(e));
      break;
    }

  // The cover, in its own q ... Q; the page's content is closed first so its state cannot move it.
  const double w = area.x2 - area.x1, h = area.y2 - area.y1;
  auto num = [](double v) { return std::string(PlainNumberText(static_cast<float>(v))); };
  const std::string mark = "q\r\n" + getColorCommand(markcolor, false) + "\r\n" + num(area.x1) + " " + num(area.y1) +
                           " " + num(w) + " " + num(h) + " re\r\nf\r\nQ\r\n";
  if (markbehind)
    WrapPageContent(page, mark, "");
  else
    WrapPageContent(page, "q\r\n", "\r\nQ\r\n" + mark);
  page.changed = true;
  globalrrepage = nr;
  maintainselection = true;
  InterpretPageAgain(static_cast<int32_t>(pi));
  SetStateToModified();
  RepaintView();
  // A form split into this page alone would still hold what it showed: it goes from the file.
  // The uses record pages from 0.
  for (int32_t fi : splitforms) {
    const TBild& b = bilder[static_cast<uint32_t>(fi)];
    bool used = b.isrenamedfromXObject || b.obj <= 0;
    for (uint32_t u = 0; !used && b.picpages && u < b.picpages->Count(); ++u)
      if ((*b.picpages)[u].page != static_cast<int32_t>(pi)) used = true;
    for (uint32_t u = 0; !used && u < texte.Count(); ++u)
      if (texte[u].objtyp == kObjPicture && texte[u].bildnr == fi) used = true;
    if (used) continue;
    if (TDelRef* d = todellist.Add()) {
      d->obj = b.obj;
      d->gen = b.gen;
    }
  }
  if (count) *count = n;
  return true;
}

}  // namespace vellumor
