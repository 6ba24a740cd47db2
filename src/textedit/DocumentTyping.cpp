// Typing into the text runs of a page: a run's codes, texts and widths changed in memory and its
// operand written into the page's decoded content, without interpreting the page again.
#include <algorithm>
#include <cmath>

#include "document/Document.h"
#include "fonts/EncodingCMap.h"
#include "fonts/FontCodes.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/ToUnicode.h"
#include "textedit/TextOperand.h"
#include "textedit/TypedCharacters.h"

namespace vellumor {

namespace {

// Pages count from one, while the array counts from zero.
bool PageEditable(const TDynaArray<TPageRec>& pages, int32_t page) {
  return page >= 1 && static_cast<uint32_t>(page) <= pages.Count();
}

// The run's three per-code arrays at one entry per code.
void FitArrays(ttext& run) {
  // Short arrays are filled with zeros and long ones cut, so a later insert or erase at a code's
  // index stays in range. Without a text object all three become empty.
  const size_t n = run.textobj ? run.textobj->ntext.size() : 0;
  run.wids.resize(n, 0.0f);
  run.adds.resize(n, 0.0f);
  run.gwids.resize(n, 0.0f);
}

std::u16string Utf16(char32_t ch) {
  // One unit suffices below 0x10000. Above it a pair is made: 0x1F600 less 0x10000 is 0xF600,
  // whose upper bits give 0xD83D and lower ten bits 0xDE00.
  if (ch < 0x10000) return std::u16string(1, static_cast<char16_t>(ch));
  ch -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (ch >> 10)), static_cast<char16_t>(0xDC00 + (ch & 0x3FF))};
}

bool IsSpaceCharacter(char32_t ch) { return ch == 0x20 || ch == 0xA0 || (ch >= 0x2000 && ch <= 0x200B) || ch == 0x3000; }

}  // namespace

// Writes the codes and the numbers between them into the page's content and moves the byte
// positions behind them. The run's own strings and widths are not touched: the callers change them
// after true comes back. On false typingrefusal holds the reason and the content is unchanged.
bool TDocument::SetNewTextOnPage(int32_t page, int32_t objtoset, const std::u16string& newtext,
                                 const std::vector<float>& nwidths, bool donotinterpret, float firstmove) {
  typingrefusal.clear();
  if (!PageEditable(pages, page) || objtoset < 0 || static_cast<uint32_t>(objtoset) >= texte.Count()) {
    typingrefusal = u"no such text run";
    return false;
  }
  TPageRec& rec = *pages.GetObject(static_cast<uint32_t>(page - 1));
  ttext& run = *texte.GetObject(static_cast<uint32_t>(objtoset));
  if (!rec.contentdecoded) {
    typingrefusal = MessageText(53);
    DocumentError(typingrefusal);
    return false;
  }
  const TFontRec* font =
      run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(run.fontnr)] : nullptr;
  TOperandText t;
  t.codes = newtext;
  t.adjust = &nwidths;
  t.firstmove = firstmove;
  // A run whose operand held no string writes codes in its font's form.
  t.smode = run.smode >= 1 && run.smode <= 4 ? run.smode : StringModeOfFont(font);
  // Only the two forms with wider codes need a byte count for each code; otherwise the writer
  // takes one byte per code.
  if (t.smode == 3 || t.smode == 4) SetCodeBytes(t, newtext, font);
  const std::vector<uint8_t>& old = rec.content.Bytes();
  const size_t len = std::min(old.size(), static_cast<size_t>(std::max(rec.contentlen, 0)));
  std::vector<uint8_t> out;
  int64_t delta = 0;
  // The new content is built apart from the old, so an error leaves the page and its positions as
  // they were.
  const TOperandError e =
      RewriteTextOperand(std::span<const uint8_t>(old.data(), len), run.streampos, run.streamend, t, out, delta);
  if (e != TOperandError::none) {
    typingrefusal = e == TOperandError::codewidth ? u"a code does not fit the run's string"
                    : e == TOperandError::toolarge ? u"the page content would grow too large"
                                                    : u"the run's operand was not found";
    return false;
  }
  // A mode derived from the font is kept, so the next edit and the word spacing rule see the form
  // now in the content.
  run.smode = t.smode;
  // Taken before the loop, which also moves this run's own streamend and would otherwise compare
  // later runs with a shifted value.
  const int32_t oldend = run.streamend;
  rec.contentlen = static_cast<int32_t>(out.size());
  rec.content = std::move(out);
  rec.changed = true;
  // The caller asking for this gets the new content but unmoved positions and no modified state.
  if (donotinterpret) return true;
  SetStateToModified();
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (o.page != page) continue;
    // With an old end of 250 and a delta of 2, a streamend of 250 becomes 252, while the run's
    // streampos of 240 stays. Positions of later objects all move by the same amount.
    for (int32_t* v : {&o.streampos, &o.streamend, &o.streamend2})
      if (*v >= oldend) *v = static_cast<int32_t>(*v + delta);
  }
  return true;
}

// Width of one code at the run's font size, before spacing, horizontal scaling and matrix. It asks
// the CID widths, then the width array, then the missing width, and last measures the shown
// character. An unknown run or font gives 0.
float TDocument::InsertCharWidth(int32_t obj, char16_t ch) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return 0;
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  if (run.fontnr < 0 || static_cast<uint32_t>(run.fontnr) >= fonts.Count()) return 0;
  TFontRec& f = *fonts.GetObject(static_cast<uint32_t>(run.fontnr));
  const double s = run.fsizeisnegativ ? -static_cast<double>(run.fsizeTf) : run.fsizeTf;
  // Code zero travels in the strings as kCodeZeroUnit and has to be turned back before a lookup.
  const uint32_t code = ch == kCodeZeroUnit ? 0 : ch;
  if (f.hasdescendant || f.hascidwidths) {
    if (f.cidwidths) {
      // The table is indexed by CID, so a code first passes through the encoding map where the
      // font has one. A width of 500 at size 12 gives 6.
      const int64_t c = static_cast<int64_t>(f.encodingcmap ? f.encodingcmap->CID(code) : code) - f.cidwidthoffset;
      if (c >= 0 && c <= 65535 && f.cidwidths->Has(static_cast<uint32_t>(c)))
        return static_cast<float>(f.cidwidths->Width(static_cast<uint32_t>(c)) / 1000.0 * s);
      return static_cast<float>(f.cidwidths->dw / 1000.0 * s);
    }
    // A CID font without a width table gets a full em for each code.
    return static_cast<float>(s);
  }
  int64_t c = static_cast<int64_t>(ch) - f.firstchar;
  if (c == 0xFFFF) c = 0;
  // A Type 3 font measures its glyphs in its own matrix instead of thousandths. One without a
  // matrix gets 0.001 stored in the font record, so this call can change the font.
  auto scaled = [&](double w) {
    if (!f.istype3) return w / 1000 * s;
    if (!f.hasfontmatrix) {
      f.fontmatrix[0] = 0.001f;
      f.hasfontmatrix = true;
    }
    return w * f.fontmatrix[0] * s;
  };
  // The array starts at firstchar: with firstchar 32, code 65 reads entry 33. A code below
  // firstchar gives a negative index and falls through.
  if (c >= 0 && c <= 255 && f.haswidth[static_cast<size_t>(c)]) return static_cast<float>(scaled(f.widths[static_cast<size_t>(c)]));
  if (f.hasmissingwidth) return static_cast<float>(scaled(f.missingwidth));
  const std::u16string& face = f.facename;
  // These faces have one width for all characters, 600 thousandths of the size.
  if (face == u"Courier" || face == u"Courier-Bold" || face == u"Courier-BoldOblique" || face == u"Courier-Oblique")
    return static_cast<float>(0.6 * s);
  // The installed face is measured by character, so the code is first turned into what it shows;
  // if that is empty, the code itself is measured.
  const std::u16string shown = vellumor::MakeUpStr2tt2W(std::u16string(1, ch), &f);
  const char16_t measured = shown.empty() ? ch : shown[0];
  return static_cast<float>(InterpretTextWidth(face.empty() ? DefaultTextFaceName() : face, f.bold, f.italic, measured) *
                            s / 1000);
}

bool TDocument::InsertOneCharacterOnPage(int32_t page, int32_t obj, int32_t pos, char16_t ch, bool donotinterpretnew) {
  return InsertCharactersOnPage(*this, page, obj, pos, std::u16string(1, ch), donotinterpretnew);
}

// Inserts codes, not characters, in front of index pos, where the code count itself means
// appending. Everything goes into the content as one splice, and the run in memory follows only if
// that succeeds. An empty string or a bad index returns false without a reason in typingrefusal.
bool InsertCharactersOnPage(TDocument& doc, int32_t page, int32_t obj, int32_t pos, const std::u16string& chars,
                            bool donotinterpretnew) {
  std::u16string& typingrefusal = doc.typingrefusal;
  TDynaArray<ttext>& texte = doc.texte;
  auto& fonts = doc.fonts;
  typingrefusal.clear();
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count() || chars.empty()) return false;
  ttext& run = *texte.GetObject(static_cast<uint32_t>(obj));
  if (!run.textobj) return false;
  TTextObj& t = *run.textobj;
  // Caret positions count the shown text: they index codes only while each code shows as one unit.
  if (t.text.size() != t.ntext.size()) {
    typingrefusal = u"the run's shown text does not match its codes";
    return false;
  }
  const size_t n = t.ntext.size();
  if (pos < 0 || static_cast<size_t>(pos) > n) return false;
  const size_t p = static_cast<size_t>(pos), k = chars.size();
  // Has to come before the inserts below, which use pos as an index into these arrays.
  FitArrays(run);
  // Runs of CID fonts show their codes; the others show the character the code stands for.
  const bool showscodes = t.text == t.ntext;
  const TFontRec* font =
      run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(run.fontnr)] : nullptr;
  std::u16string shown(k, u'\0');
  for (size_t i = 0; i < k; ++i) {
    const std::u16string readback = showscodes ? std::u16string() : vellumor::MakeUpStr2tt2W(std::u16string(1, chars[i]), font);
    // A code that reads back as none or several units shows as itself. That keeps one shown unit
    // per code, without which the next edit would be refused.
    shown[i] = showscodes || readback.size() != 1 ? chars[i] : readback[0];
  }
  std::u16string codes = t.ntext;
  codes.insert(p, chars);
  std::vector<float> gwids = run.gwids;
  // New codes bring no adjustment number; the numbers behind the old codes move along with them.
  gwids.insert(gwids.begin() + static_cast<std::ptrdiff_t>(p), k, 0.0f);
  // Codes and numbers were changed in copies, so a refusal leaves the run's text as it was.
  if (!doc.SetNewTextOnPage(page, obj, codes, gwids, donotinterpretnew, 0)) return false;
  // The new codes take the run's spacing as the operator applies it to any other code.
  const bool onebyte = run.smode == 1 || run.smode == 2;
  std::vector<float> w(k), add(k);
  for (size_t i = 0; i < k; ++i) {
    // With character spacing 0.5 and word spacing 2, a one-byte space gets 2.5 and a letter 0.5; a
    // two-byte space gets 0.5 too.
    add[i] = t.charspace + (chars[i] == u' ' && onebyte ? t.wordspace : 0.0f);
    w[i] = doc.InsertCharWidth(obj, chars[i]);
  }
  ttext& r = *texte.GetObject(static_cast<uint32_t>(obj));
  TTextObj& tt = *r.textobj;
  tt.ntext = std::move(codes);
  tt.text.insert(std::min(p, tt.text.size()), shown);
  // ctext can be shorter than the codes and is changed only if it reaches the insertion point.
  if (p <= tt.ctext.size()) tt.ctext.insert(p, chars);
  r.gwids = std::move(gwids);
  r.wids.insert(r.wids.begin() + static_cast<std::ptrdiff_t>(p), w.begin(), w.end());
  r.adds.insert(r.adds.begin() + static_cast<std::ptrdiff_t>(p), add.begin(), add.end());
  return true;
}

// Removes up to count codes from index pos on, in the same order as inserting: content first,
// memory after. Unlike there, pos must name an existing code.
bool TDocument::DelCharactersOnPage(int32_t page, int32_t obj, int32_t pos, int32_t count, bool donotinterpretnew) {
  typingrefusal.clear();
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count() || count <= 0) return false;
  ttext& run = *texte.GetObject(static_cast<uint32_t>(obj));
  if (!run.textobj) return false;
  TTextObj& t = *run.textobj;
  if (t.text.size() != t.ntext.size()) {
    typingrefusal = u"the run's shown text does not match its codes";
    return false;
  }
  const size_t n = t.ntext.size();
  if (pos < 0 || static_cast<size_t>(pos) >= n) return false;
  // The count is cut at the end of the run: of 5 codes, position 3 and count 10 remove 2.
  const size_t p = static_cast<size_t>(pos), k = std::min(static_cast<size_t>(count), n - p);
  FitArrays(run);
  std::u16string codes = t.ntext;
  codes.erase(p, k);
  std::vector<float> gwids = run.gwids;
  // The number behind a removed code goes with it, so the text that follows closes up.
  gwids.erase(gwids.begin() + static_cast<std::ptrdiff_t>(p), gwids.begin() + static_cast<std::ptrdiff_t>(p + k));
  if (!SetNewTextOnPage(page, obj, codes, gwids, donotinterpretnew, 0)) return false;
  ttext& r = *texte.GetObject(static_cast<uint32_t>(obj));
  TTextObj& tt = *r.textobj;
  tt.ntext = std::move(codes);
  if (p < tt.text.size()) tt.text.erase(p, k);
  if (p < tt.ctext.size()) tt.ctext.erase(p, k);
  r.gwids = std::move(gwids);
  r.wids.erase(r.wids.begin() + static_cast<std::ptrdiff_t>(p), r.wids.begin() + static_cast<std::ptrdiff_t>(p + k));
  r.adds.erase(r.adds.begin() + static_cast<std::ptrdiff_t>(p), r.adds.begin() + static_cast<std::ptrdiff_t>(p + k));
  // An emptied run stays in the list and only gives back its arrays' memory; Zeichenbreite answers
  // 0 for it.
  if (r.wids.empty()) {
    r.wids.shrink_to_fit();
    r.adds.shrink_to_fit();
    r.gwids.shrink_to_fit();
  }
  return true;
}

// Advance of one character including spacing, horizontal scaling and matrix2. It answers 0 when
// the run, the position or the widths are absent.
float TDocument::Zeichenbreite(int32_t obj, int32_t pos) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return 0;
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  if (!run.textobj || run.wids.empty() || pos < 0 || static_cast<size_t>(pos) >= run.textobj->ntext.size() ||
      static_cast<size_t>(pos) >= run.wids.size())
    return 0;
  const float add = static_cast<size_t>(pos) < run.adds.size() ? run.adds[static_cast<size_t>(pos)] : 0.0f;
  // hscale is a percentage: a width of 6 with 0.5 spacing, hscale 80 and a matrix entry of 2 gives
  // 2 x 6.5 x 0.8 = 10.4.
  return run.matrix2.a * (run.wids[static_cast<size_t>(pos)] + add) * run.textobj->hscale / 100;
}

// Returns the shown unit behind the caret position, so -1 asks for the first one. Past either end,
// or without a text object, the answer is -1.
int32_t TDocument::GetZeichen(int32_t obj, int32_t pos) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return -1;
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  if (!run.textobj) return -1;
  const TFontRec* font =
      run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(run.fontnr)] : nullptr;
  const std::u16string text = vellumor::MakeUpStr2tt2W(run.textobj->ntext, font);
  // Added in 64 bits, so the largest position cannot wrap round to a negative index.
  const int64_t i = static_cast<int64_t>(pos) + 1;
  if (i < 0 || i >= static_cast<int64_t>(text.size())) return -1;
  return text[static_cast<size_t>(i)];
}

namespace {

// The character code `c` of a simple font shows: its ToUnicode entry, else its /Differences
// glyph or its encoding's.
std::u16string ShownBy(const TFontRec& f, char16_t c) {
  const std::u16string code(1, c);
  // The ToUnicode map goes first, also for a CID font that has one.
  if (HasToUnicodeRanges(f)) return ProcessToUnicode(f, code);
  if (f.hasdescendant) return vellumor::MakeUpStr2tt2W(code, &f);
  return getstrincharset0(code, f.encodingindex, &f);
}

// Whether the font's program has a glyph for code `c` (standard metrics for a font not embedded).
bool HasGlyph(TFontRec& f, char16_t c, char32_t ch) {
  const uint32_t k = c == kCodeZeroUnit ? 0 : c;
  if (f.istype3) {
    // A Type 3 glyph is found by name: the code needs a name in the differences and a procedure
    // under that name.
    if (k > 255 || !f.glyphprocs || !f.hasdiffname[k]) return false;
    const std::u16string name = u"/" + std::u16string(f.diffnames[k].begin(), f.diffnames[k].end());
    for (uint32_t i = 0; i < f.glyphprocs->Count(); ++i)
      if ((*f.glyphprocs)[i].name == name) return true;
    return false;
  }
  // Without an embedded program a simple font is accepted for any code, a CID font only if it was
  // made from an installed face.
  if (!(f.embedded || f.hasprogramlen)) return !f.hasdescendant || f.frominstalled;
  if (!f.hasface || !f.face) return false;
  const uint32_t gid = ResolveGlyphIndex(f, static_cast<int32_t>(c));
  // Glyph 0 is the one drawn for missing characters, so it counts as no glyph.
  if (gid == 0 || gid >= static_cast<uint32_t>(f.face->num_glyphs)) return false;
  // A subset keeps the slots of glyphs it dropped, empty: only a space may have no outline.
  if (IsSpaceCharacter(ch)) return true;
  // Loaded in font units, so no size has to be set on the face first; a glyph that fails to load
  // counts as absent.
  if (FT_Load_Glyph(f.face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  const FT_GlyphSlot g = f.face->glyph;
  // Only an outline without contours is refused; glyphs in other formats pass.
  return !(g->format == FT_GLYPH_FORMAT_OUTLINE && g->outline.n_contours <= 0);
}

}  // namespace

// Finds a code in the font that both reads back as ch and has a glyph. On false the code parameter
// keeps its old value, and the caller has to choose another font or refuse the character.
bool TDocument::CodeForCharacter(int32_t fontnr, char32_t ch, char16_t& code) {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return false;
  TFontRec& f = *fonts.GetObject(static_cast<uint32_t>(fontnr));
  // Code pages write text, not codes; a CID font without a Unicode map cannot tell its codes'
  // characters (unless it is one the program made from an installed face).
  if (f.codepage != 0) return false;
  if (f.hasdescendant && !HasToUnicodeRanges(f) && !f.frominstalled) return false;
  // HasGlyph reads the font's face, so this call must come before the search.
  FontFace(f);
  const std::u16string text = Utf16(ch);
  // The code the font's maps give first, then for a simple font any code that shows it.
  std::vector<char16_t> candidates;
  const std::u16string mapped = vellumor::DeMakeUpStrtt2tt2(text, &f, false);
  if (mapped.size() == 1) candidates.push_back(mapped[0]);
  // Trying all 255 codes finds characters the reverse mapping misses. Characters that need two
  // UTF-16 units are left out of this search.
  if (!f.hasdescendant && text.size() == 1)
    for (uint32_t c = 1; c < 256; ++c) candidates.push_back(static_cast<char16_t>(c));
  for (char16_t c : candidates) {
    const uint32_t k = c == kCodeZeroUnit ? 0 : c;
    if (!f.hasdescendant && k > 255) continue;
    // The code must read back as the character: one that kept the character's value, or its
    // low byte, shows something else.
    if (ShownBy(f, c) != text) continue;
    // A subset font may still map a code whose glyph is gone, so reading back correctly is not
    // enough.
    if (!HasGlyph(f, c, ch)) continue;
    // The first match wins, so the code from the font's maps is preferred to one found by
    // counting.
    code = c;
    return true;
  }
  return false;
}

// Moves a run by putting new text matrix operators in front of it and restoring operators behind
// it. The run's own bytes stay the same, and so do the matrices held in memory. False means
// nothing was changed.
bool TDocument::EditTextPositionWithoutInterpretOnPage(int32_t page, int32_t obj, const TMatrixx& matrixnew,
                                                       const TMatrixx& matrixold, bool setcharspace, float charspace) {
  if (!PageEditable(pages, page) || obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return false;
  TPageRec& rec = *pages.GetObject(static_cast<uint32_t>(page - 1));
  if (!rec.contentdecoded) return false;
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  const TFontRec* font =
      run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(run.fontnr)] : nullptr;
  const bool vertical = font && WritesVertically(*font);
  const std::vector<uint8_t>& old = rec.content.Bytes();
  const size_t len = std::min(old.size(), static_cast<size_t>(std::max(rec.contentlen, 0)));
  const std::span<const uint8_t> bytes(old.data(), len);
  TRunMove move;
  // Fails before the first change, so content and positions cannot come apart.
  if (!MakeRunMove(bytes, run, matrixnew, matrixold, vertical, setcharspace, charspace, move)) return false;
  std::vector<uint8_t> out = ApplyRunMove(bytes, move);
  const auto P = static_cast<int32_t>(move.prefix.size()), S = static_cast<int32_t>(move.suffix.size());
  const auto from = static_cast<int32_t>(move.from), too = static_cast<int32_t>(move.too);
  // Take a range of 100 to 140, a prefix of 30 and a suffix of 50. Position 99 stays, 100 becomes
  // 130, another object's 140 becomes 220, and the run's own 140 becomes 170.
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (o.page != page) continue;
    const bool self = i == static_cast<uint32_t>(obj);
    for (int32_t* v : {&o.streampos, &o.streamend, &o.streamend2}) {
      // Another object starting where the suffix goes comes after it; the run keeps its end
      // in front of it.
      if (*v > too || (*v == too && !self))
        *v += P + S;
      else if (*v >= from)
        *v += P;
    }
  }
  rec.contentlen = static_cast<int32_t>(out.size());
  // The span used above points into the old content, so it must not be read after this.
  rec.content = std::move(out);
  rec.changed = true;
  SetStateToModified();
  return true;
}

}  // namespace vellumor
