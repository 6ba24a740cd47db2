// Text in the content interpreter: text objects ("BT", "ET"), the text state and position
// operators, the choice of the font record a "Tf" names, and text showing, which turns every
// "Tj", "TJ", "'", "''" and double-quote operator into one text run with its codes, display text
// and one advance per character.
//
// Positioning and showing text work outside BT/ET too, with the text matrix as it stands, as
// other readers paint such content.
//
// The text line matrix Tlm changes only with the positioning operators; showing text advances
// the displacements tx and ty (in unscaled text space) on top of it, so the PDF text matrix is
// Tlm translated by (tx, ty).
#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "core/CodePages.h"
#include "core/CodePage1252.h"
#include "core/Helpers.h"
#include "core/Translation.h"
#include "fonts/FontCodes.h"
#include "fonts/FontRec.h"
#include "fonts/LiteralStrings.h"
#include "interpret/ContentInterpreter.h"

namespace vellumor {

struct TContentInterpreter::TShowState {
  std::u16string codes;      // one unit per code; code 0 as U+FFFF
  std::u16string display;    // what the user reads
  std::u16string converted;  // the codes through the encoding, element by element
  std::vector<float> spacing;  // per display character: the extra advance before Tc
  std::vector<float> adjust;   // per display character: the raw TJ number after it
  bool hexcontinues = false;   // a hex element lacked its closing ">"
  int32_t digitspercode = 1;
  uint32_t hexvalue = 0;  // an incomplete group of hex digits
  int32_t hexdigits = 0;
  uint8_t smode = 0;
};

namespace {

std::u16string Widen(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

// What the font record says about its codes.
bool TwoByteEncoding(const TFontRec* f) { return f && f->cmapencoded; }
bool OneByteCMap(const TFontRec* f) { return f && f->hascmapstream && f->singlebytecmap; }
bool EmbeddedProgram(const TFontRec* f) { return f && (f->embedded || f->hasprogramlen); }
// The fonts reader keeps no ordering of its own: an ordering other than (Identity) makes CIDs
// glyph numbers, so a CID font whose system info was read and whose codes are not glyph numbers
// has the Identity ordering.
bool IdentityOrdering(const TFontRec* f) { return f && f->hasdescendant && f->hascidsysinfo && !f->codesareglyphs; }
// The embedded encoding CMap of a Type0 font, which alone says how its strings split into codes.
const TEncodingCMap* EncodingCMapOf(const TFontRec* f) {
  return f && f->hasdescendant ? f->encodingcmap.get() : nullptr;
}

bool IsCourierName(const std::u16string& name) {
  return name == u"Courier" || name == u"Courier-Bold" || name == u"Courier-BoldOblique" ||
         name == u"Courier-Oblique";
}

constexpr int kWinAnsi = 2;

// Per-character lists longer than this are not lent on to the next run (see ShowTextOperator).
constexpr size_t kLentShowListLimit = 4096;

}  // namespace

// --- text objects ---

void TContentInterpreter::TextObjectMarker(uint8_t kind) {
  ttext* o = AddObject(kind);
  if (!o) return;
  o->streampos = OperatorOffset();
  o->streamend = OperatorOffset() + 2;
  SetReferences(*o);
  if (kind == kObjBT) {
    o->matrix0 = o->matrix1 = o->matrix2 = ctm_;
    o->wid = ctm_.d + ctm_.b;
    o->xw = ctm_.a + ctm_.c;
    o->yh = ctm_.b + ctm_.d;
  }
}

void TContentInterpreter::BeginTextOperator() {
  TextObjectMarker(kObjBT);
  tlm_ = IdentityMatrix();
  tx_ = ty_ = 0;
  tlmangle_ = 0;
}

void TContentInterpreter::EndTextOperator() { TextObjectMarker(kObjET); }

// --- text state and position ---

void TContentInterpreter::MoveToNextLine() {
  const double a = tlm_.c, b = tlm_.d;
  tlm_.e = static_cast<float>(tlm_.e + -static_cast<double>(tl_) * a);
  tlm_.f = static_cast<float>(tlm_.f + -static_cast<double>(tl_) * b);
  tx_ = ty_ = 0;
}

void TContentInterpreter::TextStateOperator() {
  const std::string_view t = OperatorToken();
  auto set = [this](float& value, int32_t location) {
    try {
      value = static_cast<float>(Number(1, location));
    } catch (const std::runtime_error& e) {
      OperandError(e);
    }
  };
  if (t == "Tc") {
    set(tc_, 101);
  } else if (t == "Tw") {
    set(tw_, 102);
  } else if (t == "Tz") {
    set(tz_, 103);
  } else if (t == "Tr") {
    set(tr_, 104);
  } else if (t == "Ts") {
    set(ts_, 105);
  } else if (t == "Tf") {
    fontname_.assign(Operand(2));
    try {
      tfs_ = static_cast<float>(Number(1, 106));
      SelectCurrentFont();
    } catch (const std::runtime_error& e) {
      afont_ = nullptr;
      OperandError(e);
    }
  } else if (t == "TL") {
    set(tl_, 107);
  } else if (t == "T*") {
    MoveToNextLine();
  } else if (t == "Td" || t == "TD") {
    {
      try {
        const double dx = Number(2, 108), dy = Number(1, 109);
        const double a = tlm_.a, b = tlm_.b, c = tlm_.c, d = tlm_.d;
        tlm_.e = static_cast<float>(tlm_.e + dx * a + dy * c);
        tlm_.f = static_cast<float>(tlm_.f + dx * b + dy * d);
        if (t == "TD") tl_ = static_cast<float>(-dy);
      } catch (const std::runtime_error& e) {
        OperandError(e);
      }
      tx_ = ty_ = 0;
    }
  } else if (t == "Tm") {
    TextMatrixOperator();
  }
  if (t == "Tj" || t == "TJ") ShowTextOperator();
}

void TContentInterpreter::TextMatrixOperator() {
  float* fields[6] = {&tlm_.a, &tlm_.b, &tlm_.c, &tlm_.d, &tlm_.e, &tlm_.f};
  for (int i = 0; i < 6; ++i) {
    const std::string_view text = Operand(6 - i);
    double v;
    try {
      v = StrToFloatChecked(text, 31);
    } catch (const std::runtime_error&) {
      v = ShortenedNumber(text, 32, false);
    }
    *fields[i] = static_cast<float>(v);
  }
  tlmangle_ = RotationAngle(tlm_.a, tlm_.b);
  tx_ = ty_ = 0;
}

// --- fonts ---

// A font an ExtGState sets has no resource name: fontname_ then holds this prefix and the state's
// number, so that restoring the graphics state finds it again.
constexpr std::string_view kGStateFontPrefix = "gs:";

void TContentInterpreter::SelectCurrentFont() {
  if (fontname_.starts_with(kGStateFontPrefix)) {
    int32_t gstate = -1;
    const TGStateRec* g = nullptr;
    if (TPdfFile::ParseInteger(fontname_.substr(kGStateFontPrefix.size()), gstate) && options_.resources)
      g = options_.resources->GState(gstate);
    UseFontRecord(g && g->hasfont ? options_.resources->FindFontObject(g->fontobj, g->fontgen) : -1);
    return;
  }
  const int32_t index = options_.resources ? options_.resources->FindFont(fontname_) : -1;
  if (index < 0 || !options_.resources->Font(index)) {
    afont_ = nullptr;
    if (Messages() && fontname_ != "/R1") Message(TranslatedText(165) + Widen(fontname_));
    return;
  }
  UseFontRecord(index);
}

void TContentInterpreter::ExtGStateFont(int32_t gstate) {
  const TGStateRec* g = options_.resources ? options_.resources->GState(gstate) : nullptr;
  if (!g || !g->hasfont) return;
  fontname_ = std::string(kGStateFontPrefix) + std::to_string(gstate);
  tfs_ = g->fontsize;
  SelectCurrentFont();
}

void TContentInterpreter::UseFontRecord(int32_t index) {
  const TFontRec* font = options_.resources ? options_.resources->Font(index) : nullptr;
  if (!font) {
    afont_ = nullptr;
    return;
  }
  afont_ = font;
  snapshot_.fontnr = font->iscopy ? font->copiedfrom : index;
  snapshot_.firstchar = font->firstchar;
  snapshot_.widths = font->widths;
  snapshot_.haswidth = font->haswidth;
  snapshot_.missingwidth = font->missingwidth;
  snapshot_.hasmissingwidth = font->hasmissingwidth;
}

void TContentInterpreter::SetMeasuringFont(const TFontRec* font) {
  // Called for every run: the face is compared where it stands, not copied.
  const std::u16string* face = &options_.defaultface;
  bool bold = false, italic = false;
  if (font) {
    if (font->facename.size() > 1) face = &font->facename;
    bold = font->bold;
    italic = font->italic;
  }
  if (*face != measureface_ || bold != measurebold_ || italic != measureitalic_) {
    measureface_ = *face;
    measurebold_ = bold;
    measureitalic_ = italic;
    measured_.clear();
  }
}

double TContentInterpreter::MeasuredWidth(char16_t ch) {
  auto it = measured_.find(ch);
  if (it != measured_.end()) return it->second;
  const double w = options_.textwidth ? options_.textwidth(measureface_, measurebold_, measureitalic_, ch) : 0;
  measured_.emplace(ch, w);
  return w;
}

// --- string elements ---

bool TContentInterpreter::ReadLiteralElement(std::string_view op, size_t& pos, std::string& element) {
  int depth = 0;
  bool escaped = false;
  while (pos < op.size()) {
    const char ch = op[pos++];
    if (escaped) {
      escaped = false;
      if (ch == '\r' || ch == '\n') {
        // A line continuation: the backslash, the line end and one more CR or LF go.
        element.pop_back();
        if (pos < op.size() && (op[pos] == '\r' || op[pos] == '\n')) ++pos;
        continue;
      }
      element += ch;
      continue;
    }
    element += ch;
    if (ch == '\\') {
      escaped = true;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth <= 0) {
      return true;
    }
  }
  return false;
}

void TContentInterpreter::ReadHexElement(std::string_view op, size_t& pos, std::string& element) {
  bool escaped = false;
  bool first = true;
  while (pos < op.size()) {
    const char ch = op[pos++];
    if (escaped) {
      escaped = false;
      if (ch == '\r' || ch == '\n') {
        element.pop_back();
        if (pos < op.size() && (op[pos] == '\r' || op[pos] == '\n')) ++pos;
        continue;
      }
      element += ch;
      continue;
    }
    element += ch;
    if (ch == '\\') {
      escaped = true;
    } else if (ch == '>' && !first) {
      return;
    }
    first = false;
  }
}

void TContentInterpreter::DecodeLiteralElement(TShowState& s, const std::string& element, bool closed) {
  std::string_view body(element);
  body.remove_prefix(1);
  if (closed && !body.empty()) body.remove_suffix(1);
  std::u16string resolved = konvertSlash(Widen(body));
  const TFontRec* f = afont_;
  if (const TEncodingCMap* cmap = EncodingCMapOf(f)) {
    std::string bytes;
    bytes.reserve(resolved.size());
    for (char16_t c : resolved) bytes.push_back(static_cast<char>(c == kCodeZeroUnit ? 0 : c & 0xFF));
    s.smode = 4;
    DecodeCMapCodes(s, bytes, *cmap);
    return;
  }
  if (TwoByteEncoding(f) && !OneByteCMap(f)) {
    s.smode = 4;
    for (size_t i = 0; i + 1 < resolved.size(); i += 2) {
      auto byte = [](char16_t c) -> uint32_t { return c == kCodeZeroUnit ? 0 : (c & 0xFF); };
      const uint32_t code = byte(resolved[i]) * 256 + byte(resolved[i + 1]);
      const char16_t unit = code == 0 ? kCodeZeroUnit : static_cast<char16_t>(code);
      s.codes += unit;
      s.display += unit;
      s.spacing.push_back(unit == u' ' ? tw_ : 0);
      s.adjust.push_back(0);
    }
    s.converted = s.codes;
    return;
  }
  s.smode = 1;
  // The shown text is the converted one: both recode the codes through the font's encoding.
  // A run's first element gives its texts their blocks rather than copying into new ones.
  std::u16string shown = getstrincharset0(resolved, f ? f->encodingindex : kWinAnsi, f);
  if (s.codes.empty())
    s.codes = std::move(resolved);
  else
    s.codes += resolved;
  s.converted += shown;
  for (char16_t c : shown) {
    s.spacing.push_back(c == u' ' ? tw_ : 0);
    s.adjust.push_back(0);
  }
  if (s.display.empty())
    s.display = std::move(shown);
  else
    s.display += shown;
}

void TContentInterpreter::DecodeHexElement(TShowState& s, const std::string& element) {
  const TFontRec* f = afont_;
  const bool closes = element.find('>') != std::string::npos;
  s.hexcontinues = !closes;
  std::string_view digits(element);
  if (!digits.empty() && digits[0] == '<') digits.remove_prefix(1);
  if (closes) s.hexvalue = 0, s.hexdigits = 0;
  if (const TEncodingCMap* cmap = EncodingCMapOf(f)) {
    // Pairs of digits are bytes; an odd last digit is completed with 0.
    std::string bytes;
    int value = -1;
    for (char ch : digits) {
      if (ch == '>') break;
      if (ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '\f' || ch == 0) continue;
      const int d = TPdfFile::HexDigitValue(ch);
      if (value < 0) {
        value = d;
      } else {
        bytes.push_back(static_cast<char>(value * 16 + d));
        value = -1;
      }
    }
    if (value >= 0) bytes.push_back(static_cast<char>(value * 16));
    s.smode = 3;
    s.digitspercode = 4;
    DecodeCMapCodes(s, bytes, *cmap);
    return;
  }
  // Four-digit codes of a CID font with its own program; four-digit codes decoded as text for
  // two-byte encodings; two-digit codes otherwise.
  const bool glyphcodes = f && f->hasdescendant && EmbeddedProgram(f) && !OneByteCMap(f);
  const bool widecodes = !glyphcodes && (TwoByteEncoding(f) || IdentityOrdering(f)) && !OneByteCMap(f);
  const int32_t group = glyphcodes || widecodes ? 4 : 2;
  s.smode = group == 4 ? 3 : 2;
  s.digitspercode = group == 4 ? 4 : 1;
  std::u16string decoded;
  uint32_t lastcode = 32;
  for (char ch : digits) {
    // ">" and any other non-hex character count as 0, so an odd last digit is completed with 0.
    s.hexvalue = s.hexvalue * 16 + static_cast<uint32_t>(TPdfFile::HexDigitValue(ch));
    if (++s.hexdigits < group) continue;
    const uint32_t code = s.hexvalue & 0xFFFF;
    s.hexvalue = 0;
    s.hexdigits = 0;
    const char16_t unit = code == 0 ? kCodeZeroUnit : static_cast<char16_t>(code);
    if (glyphcodes) {
      s.converted += unit;
      s.codes += unit;
      continue;
    }
    s.codes += unit;
    if (code != 0)
      decoded += unit;
    else if (lastcode == 0)
      decoded += u' ';
    lastcode = code;
  }
  if (f && (TwoByteEncoding(f) || (f->hasdescendant && EmbeddedProgram(f))) && !OneByteCMap(f)) {
    s.converted = s.codes;
    s.display = s.codes;
    s.digitspercode = 4;
    if (s.spacing.size() < s.codes.size()) s.spacing.resize(s.codes.size(), 0);
    if (s.adjust.size() < s.codes.size()) s.adjust.resize(s.codes.size(), 0);
    return;
  }
  s.converted += getstrincharset0(decoded, f ? f->encodingindex : kWinAnsi, f);
  std::string bytes;
  bytes.reserve(decoded.size());
  for (char16_t c : decoded) bytes.push_back(static_cast<char>(c & 0xFF));
  const std::u16string shown = FromCp1252(GetTextFromNtext(bytes, f));
  s.display += shown;
  const size_t entries = shown.size() / static_cast<size_t>(s.digitspercode);
  for (size_t i = 0; i < entries; ++i) {
    s.spacing.push_back(shown[i] == u' ' ? tw_ : 0);
    s.adjust.push_back(0);
  }
}

void TContentInterpreter::DecodeCMapCodes(TShowState& s, const std::string& bytes, const TEncodingCMap& cmap) {
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (size_t pos = 0; pos < data.size();) {
    uint32_t code = 0;
    const size_t n = cmap.NextCode(data, pos, code);
    if (n == 0) break;
    pos += n;
    const uint32_t held = cmap.Unit(code);
    const char16_t unit = held == 0 ? kCodeZeroUnit : static_cast<char16_t>(held);
    s.codes += unit;
    s.display += unit;
    // ISO 32000-1, 9.3.3: word spacing goes to the one-byte code 32 only.
    s.spacing.push_back(n == 1 && code == 32 ? tw_ : 0);
    s.adjust.push_back(0);
  }
  s.converted = s.codes;
}

void TContentInterpreter::ApplyTJNumbers(TShowState& s, const std::string& element) {
  std::string_view rest(element);
  if (!rest.empty() && rest[0] == '>') rest.remove_prefix(1);
  const double size = std::fabs(static_cast<double>(tfs_));
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(" \r\n");
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (part.empty()) continue;
    double n;
    if (!TryStrToFloat(part, n)) continue;
    if (!s.spacing.empty()) {
      s.spacing.back() = static_cast<float>(s.spacing.back() - n * size / 1000);
      s.adjust.back() = static_cast<float>(n);
    } else {
      tx_ -= n * size / 1000 * tz_ / 100;
    }
  }
}

// --- text showing ---

void TContentInterpreter::ShowTextOperator() {
  const std::string_view op = OperatorToken();
  const bool tj = op == "TJ";
  if (op == "'" || op == "''" || op == "\"") {
    MoveToNextLine();
    double v;
    if (TryStrToFloat(Operand(2), v)) tc_ = static_cast<float>(v);
    // ISO 32000-1, 9.4.3: the double quote sets the word spacing too (aw ac string ").
    if (op == "\"" && TryStrToFloat(Operand(3), v)) tw_ = static_cast<float>(v);
  }

  TShowState s;
  const std::string_view operand = Operand(1);
  // The per-character lists are lent from one run to the next on the thread (a book's tens of
  // thousands of runs took blocks for each), with room for a character per operand byte, which
  // a run seldom passes. Lists grown past a few thousand characters are not kept.
  thread_local std::vector<float> keptspacing, keptadjust;
  s.spacing.swap(keptspacing);
  s.adjust.swap(keptadjust);
  s.spacing.clear();
  s.adjust.clear();
  struct TGiveBack {
    TShowState& s;
    ~TGiveBack() {
      if (s.spacing.capacity() <= kLentShowListLimit) keptspacing.swap(s.spacing);
      if (s.adjust.capacity() <= kLentShowListLimit) keptadjust.swap(s.adjust);
    }
  } giveback{s};
  s.spacing.reserve(operand.size());
  s.adjust.reserve(operand.size());
  size_t pos = 0;
  while (pos < operand.size()) {
    std::string element;
    bool stringread = false, closed = false;
    while (pos < operand.size() && !stringread) {
      const char ch = operand[pos];
      if (ch == '[' || ch == ']') {
        ++pos;
      } else if (ch == '(' || ch == '<') {
        // A string ends the element before it; the bracket is read again in the next pass.
        if (!element.empty()) break;
        if (ch == '(')
          closed = ReadLiteralElement(operand, pos, element);
        else
          ReadHexElement(operand, pos, element);
        stringread = true;
      } else {
        element += ch;
        ++pos;
      }
    }
    if (element.size() >= 2 && element[0] == '>') s.hexcontinues = false;
    if (element.size() >= 2 && (element[0] == '<' || s.hexcontinues)) {
      DecodeHexElement(s, element);
    } else if (element.size() >= 2 && element[0] == '(') {
      DecodeLiteralElement(s, element, closed);
    } else if (tj && !element.empty()) {
      ApplyTJNumbers(s, element);
    }
  }

  if (afont_ && afont_->codepage != 0) {
    std::string bytes;
    bytes.reserve(s.codes.size());
    for (char16_t c : s.codes) bytes.push_back(static_cast<char>(c & 0xFF));
    s.codes = MultiByteToWide(afont_->codepage, bytes);
    s.display = s.codes;
  }

  // Hidden optional content makes no run, and the text does not advance.
  if (!visible_) return;
  MakeTextRun(s);
}

void TContentInterpreter::MakeTextRun(TShowState& s) {
  ttext* o = AddObject(kObjText);
  if (!o) return;
  const std::string_view op = OperatorToken();
  const double tfs = tfs_;
  const double startx = tx_;

  auto run = std::make_unique<TTextObj>();
  run->text = std::move(s.display);
  run->ntext = std::move(s.codes);
  run->ctext = std::move(s.converted);
  run->lwidth = static_cast<float>(linewidth_ * ((static_cast<double>(ctm_.a) + ctm_.c) +
                                                 (static_cast<double>(ctm_.b) + ctm_.d)) / 2);
  run->leading = tl_;
  run->rise = ts_;
  run->startx = static_cast<float>(startx);
  run->descent = afont_ ? afont_->descent : -100;
  run->wordspace = tw_;
  run->hscale = tz_;
  run->charspace = tc_;
  const double mode = std::nearbyint(static_cast<double>(tr_));
  run->rendermode = mode >= 0 && mode <= 255 ? static_cast<uint8_t>(mode) : 0;

  // Built in place: a TJ's operand is the whole array, copied twice more by a concatenation.
  const std::string_view operand = Operand(1);
  std::u16string& command = o->textcommand;
  command.clear();
  command.reserve(operand.size() + 1 + op.size());
  for (char c : operand) command.push_back(static_cast<unsigned char>(c));
  command.push_back(u' ');
  for (char c : op) command.push_back(static_cast<unsigned char>(c));
  o->fsizeTf = static_cast<float>(std::fabs(tfs));
  o->fsizeisnegativ = tfs < 0;

  // A negative size turns the glyphs upside down: Tlm's second column is negated for the
  // run's matrix and upright size.
  const double ta = tlm_.a, tc = tlm_.c, te = tlm_.e, tf = tlm_.f;
  const double tb = tfs < 0 ? -static_cast<double>(tlm_.b) : tlm_.b;
  const double td = tfs < 0 ? -static_cast<double>(tlm_.d) : tlm_.d;
  const double ca = ctm_.a, cb = ctm_.b, cc = ctm_.c, cd = ctm_.d, ce = ctm_.e, cf = ctm_.f;
  const double m2a = ta * ca + tb * cc, m2b = ta * cb + tb * cd, m2c = tc * ca + td * cc, m2d = tc * cb + td * cd;
  const double m2e = te * ca + tf * cc + ce, m2f = te * cb + tf * cd + cf;
  o->matrix2 = TMatrixx{static_cast<float>(m2a), static_cast<float>(m2b), static_cast<float>(m2c),
                        static_cast<float>(m2d), static_cast<float>(m2e), static_cast<float>(m2f)};
  o->matrix1 = ctm_;
  o->matrix0 = tlm_;
  o->breit = static_cast<float>(std::fabs(tfs * (tc + ta) * (cc + ca)));
  const double hoch = std::fabs(tfs * (td + tb) * (cd + cb));
  o->fsize = o->hoch = static_cast<float>(hoch);
  o->xp = static_cast<float>(m2a * tx_ + m2c * ty_ + m2e);
  o->yp = static_cast<float>(m2b * (tx_ + tc * ts_) + m2d * (ty_ + tlm_.d * static_cast<double>(ts_)) + m2f + hoch);
  o->alpha = static_cast<float>(ctmangle_ + tlmangle_);
  if (afont_) o->codepage = afont_->codepage;
  o->fontnr = snapshot_.fontnr;
  o->streampos = OperandOffset(1);
  o->streamend = OperatorOffset();
  o->streamend2 = file_.fpos;
  o->col1 = col1_;
  o->col2 = col2_;
  o->smode = s.smode;
  SetReferences(*o);

  // From here on the record the run's number names is the current font: it measures the run.
  const TFontRec* numbered = options_.resources ? options_.resources->Font(snapshot_.fontnr) : nullptr;
  SetMeasuringFont(numbered);
  if (numbered) afont_ = numbered;
  const TFontRec* f = afont_;

  const std::u16string& codes = run->ntext;
  const std::u16string& display = run->text;
  const size_t count = std::max(display.size(), codes.size());
  // Lists too long to be lent on become the run's own lists in place, so a run of tens of
  // thousands of characters does not hold them twice while it is measured.
  const bool ownlists =
      s.spacing.capacity() > kLentShowListLimit || s.adjust.capacity() > kLentShowListLimit;
  if (ownlists) {
    // Entries past the codes stay 0, as in a fresh list.
    s.spacing.resize(codes.size(), 0.0f);
    for (float& spacing : s.spacing) spacing += tc_;
    s.spacing.resize(count, 0.0f);
    s.adjust.resize(codes.size(), 0.0f);
    s.adjust.resize(count, 0.0f);
    // Room was taken for a character per operand byte; a TJ array's numbers leave much unused.
    if (s.spacing.capacity() - count > count / 4) s.spacing.shrink_to_fit();
    if (s.adjust.capacity() - count > count / 4) s.adjust.shrink_to_fit();
    o->adds = std::move(s.spacing);
    o->gwids = std::move(s.adjust);
  } else {
    o->adds.assign(count, 0.0f);
    o->gwids.assign(count, 0.0f);
  }
  o->wids.assign(count, 0.0f);
  const bool courier = f && IsCourierName(f->facename);
  // Vertical writing (ISO 32000-1, 9.7.4.3): each code moves the text position down by the
  // vertical advance; wids hold that displacement along the text space's y axis.
  const bool vertical = f && WritesVertically(*f) && f->cidwidths;
  for (size_t i = 0; i < codes.size(); ++i) {
    double w;
    if (vertical) {
      w = f->cidwidths->dw2advance / 1000.0 * tfs;
    } else if (f && f->hascidwidths && f->cidwidths) {
      const int64_t code = static_cast<int64_t>(CodeToCID(*f, codes[i] == kCodeZeroUnit ? 0 : codes[i])) -
                           f->cidwidthoffset;
      const TCIDWidths& cw = *f->cidwidths;
      const bool has = code >= 0 && code <= 65535 && cw.Has(static_cast<uint32_t>(code));
      w = (has ? cw.Width(static_cast<uint32_t>(code)) : cw.dw) / 1000.0 * tfs;
    } else {
      int64_t code = static_cast<int64_t>(codes[i]) - snapshot_.firstchar;
      if (code == 65535) code = 0;
      const double fm0 = f && f->istype3 ? (f->hasfontmatrix ? f->fontmatrix[0] : 0.001) : 0;
      auto scaled = [&](double width) { return f->istype3 ? width * fm0 * tfs : width / 1000 * tfs; };
      if (f && code >= 0 && code <= 255 && snapshot_.haswidth[static_cast<size_t>(code)]) {
        w = scaled(snapshot_.widths[static_cast<size_t>(code)]);
      } else if (f && snapshot_.hasmissingwidth) {
        w = scaled(snapshot_.missingwidth);
      } else if (f && f->istype3) {
        // A Type3 code outside FirstChar to LastChar has no width (no installed face measures
        // it); word spacing still applies to a code 32 there.
        w = 0;
      } else if (courier) {
        w = tfs * 0.6;
      } else {
        w = MeasuredWidth(i < display.size() ? display[i] : codes[i]) * tfs / 1000;
      }
    }
    o->wids[i] = static_cast<float>(w);
    if (!ownlists) {
      // Spacing and adjustment entries exist only for display characters.
      const float spacing = i < s.spacing.size() ? s.spacing[i] : 0.0f;
      o->adds[i] = spacing + tc_;
      o->gwids[i] = i < s.adjust.size() ? s.adjust[i] : 0.0f;
    }
    if (vertical)
      ty_ += static_cast<double>(o->wids[i]) + o->adds[i];
    else
      tx_ += (static_cast<double>(o->wids[i]) + o->adds[i]) * tz_ / 100;
  }
  o->wid = static_cast<float>(tx_ - startx);
  o->textobj = std::move(run);
}

}  // namespace vellumor
