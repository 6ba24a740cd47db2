// The content interpreter's run: the token window, the operator dispatch, operands and the
// error-message lines.
//
// Operands are read from the token window by their place before the operator. An operand that
// is no number stops the operator at that operand: what it set before stays, the rest of the
// state is unchanged, and interpretation goes on with the next token. Missing operands read as
// empty tokens and fail the same way, so no operator reads outside the window. Every token
// moves the cursor forward (the tokenizer consumes at least one byte), so every run ends.
#include "interpret/ContentInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/Translation.h"

namespace vellumor {

double RotationAngle(double a, double b) {
  if (a == 0 && b == 0) return 0;
  const double h = std::sqrt(a * a + b * b);
  const double angle = std::acos(std::clamp(a / h, -1.0, 1.0)) * 180 / std::numbers::pi;
  return b < 0 ? -angle : angle;
}

TContentInterpreter::TContentInterpreter(TPdfFile& file, TDynaArray<ttext>& ltexte, TOptions options)
    : file_(file), ltexte_(ltexte), options_(std::move(options)) {
  if (!options_.cmyktorgb) options_.cmyktorgb = CmykToRgbPlain;
  ctm_ = options_.setinitmatrix ? options_.initmat : IdentityMatrix();
  if (options_.setcolorfortype3) {
    col1_ = options_.setcol1;
    col2_ = options_.setcol2;
  }
  path_ = NewPathList();
}

void TContentInterpreter::Run(const uint8_t* sbuf, int32_t len) {
  TBufferSwap swap(file_, sbuf, sbuf ? std::max(len, 0) : 0);
  while (file_.fpos < file_.flen && !(options_.breaking && *options_.breaking)) {
    // The oldest token's slot and buffer take the newest: most tokens fit it.
    newest_ = Slot(newest_ + 1);
    offsets_[newest_] = file_.fpos;
    window_[newest_].assign(file_.ReadContentToken());
    DispatchOperator();
    if (options_.objectsdone && ltexte_.Count() >= options_.objectbatch) HandOnObjects();
  }
  if (options_.objectsdone && ltexte_.Count() > 0) HandOnObjects();
}

void TContentInterpreter::HandOnObjects() {
  options_.objectsdone(ltexte_);
  // A short path's list comes back for a later path; one that grew long goes (its block would
  // stay with every path after it).
  constexpr size_t kSpareBytes = 64 * sizeof(TPathPoint);
  for (uint32_t i = 0; i < ltexte_.Count(); ++i) {
    ttext& o = ltexte_[i];
    if (!o.path || o.path->MemSize() > kSpareBytes || sparepaths_.size() >= options_.objectbatch) continue;
    std::unique_ptr<TPathList> list = o.path.release();
    list->ClearKeepingBlock();
    sparepaths_.push_back(std::move(list));
  }
  ltexte_.ClearKeepingBlock();
}

std::string_view TContentInterpreter::Operand(int back) const {
  if (back < 1 || back > kOperandReach) return {};
  return window_[Slot(newest_ - static_cast<uint32_t>(back))];
}

int32_t TContentInterpreter::OperandOffset(int back) const {
  if (back < 1 || back > kOperandReach) return -1;
  return offsets_[Slot(newest_ - static_cast<uint32_t>(back))];
}

double TContentInterpreter::Number(int back, int32_t location) const {
  return StrToFloatChecked(Operand(back), location);
}

bool TContentInterpreter::Read(int back, int32_t location, double& value, int first, int last) {
  if (TryStrToFloat(Operand(back), value)) return true;
  if (Messages()) {
    try {
      StrToFloatChecked(Operand(back), location);
    } catch (const std::runtime_error& e) {
      OperandError(e, first, last);
    }
  }
  return false;
}

double TContentInterpreter::ShortenedNumber(std::string_view text, int32_t location, bool listoperands) {
  // Only the first characters are tried: a long garbage token would otherwise be parsed once per
  // character.
  std::string copy(text.substr(0, limits::kMaxShortenedOperandChars));
  double value = 0;
  while (!copy.empty() && value == 0) {
    copy.pop_back();
    try {
      value = StrToFloatChecked(copy, location);
    } catch (const std::runtime_error& e) {
      value = 0;
      if (Messages()) OperandError(e, listoperands ? 6 : 0, listoperands ? 1 : 0);
    }
  }
  return value;
}

void TContentInterpreter::Message(const std::u16string& line) {
  if (options_.message) options_.message(line);
}

void TContentInterpreter::OperandError(const std::exception& e, int first, int last) {
  if (!Messages()) return;
  std::u16string line = TranslatedText(167);
  line += u' ';
  for (const char* p = e.what(); *p; ++p) line += static_cast<char16_t>(static_cast<uint8_t>(*p));
  line += u" 0";
  if (first > 0) {
    const int step = last >= first ? 1 : -1;
    for (int back = first;; back += step) {
      line += u' ';
      for (char c : Operand(back)) line += static_cast<char16_t>(static_cast<uint8_t>(c));
      if (back == last) break;
    }
  }
  Message(line);
}

void TContentInterpreter::DispatchOperator() {
  const std::string_view t = OperatorToken();
  if (t.empty() || static_cast<unsigned char>(t[0]) < '"') return;
  if (t.size() == 1) {
    switch (t[0]) {
      case 'q': SaveStateOperator(); break;
      case 'Q': RestoreStateOperator(); break;
      case 'g':
      case 'G': GrayColorOperator(); break;
      case 'k':
      case 'K': CmykColorOperator(); break;
      case 'm':
      case 'l': MoveLineToOperator(); break;
      case 'c': CurveToOperator(); break;
      case 'v': CurveToVOperator(); break;
      case 'y': CurveToYOperator(); break;
      case 'h': ClosePathOperator(); break;
      case 'W': ClipOperator(); break;
      case 'd': DashOperator(); break;
      case 'S':
      case 's':
      case 'f':
      case 'F':
      case 'B':
      case 'b':
      case 'n': PaintPathOperator(); break;
      case 'w':
        try {
          linewidth_ = static_cast<float>(Number(1, 110));
        } catch (const std::runtime_error& e) {
          OperandError(e, 1, 1);
        }
        break;
      case 'J':
      case 'j': {
        int32_t v = 0;
        if (TPdfFile::ParseInteger(Operand(1), v)) {
          (t[0] == 'J' ? linecap_ : linejoin_) = static_cast<uint8_t>(v & 0xFF);
        } else if (Messages()) {
          OperandError(std::runtime_error("Integer error Str to Convert: " + std::string(Operand(1))), 1, 1);
        }
        break;
      }
      case '\'':
      case '"':
        ShowTextOperator();
        break;
      default: break;
    }
    return;
  }
  switch (t[0]) {
    case 'B':
    case 'b':
      if (t == "B*" || t == "b*") {
        PaintPathOperator();
      } else if (t == "BI") {
        InlineImageOperator();
      } else if (t == "BT") {
        BeginTextOperator();
      } else if (t == "BMC") {
        BeginMarkedContentOperator();
      } else if (t == "BDC") {
        BeginMarkedContentPropsOperator();
      }
      break;
    case 'C':
    case 'c':
      if (t == "CS") {
        StrokeColorSpaceOperator();
      } else if (t == "cs") {
        FillColorSpaceOperator();
      } else if (t == "cm") {
        ConcatMatrixOperator();
      }
      break;
    case 'd':
      if (t == "d0" || t == "d1") Type3GlyphOperator(t == "d1");
      break;
    case 'D':
      if (t == "Do") XObjectOperator();
      break;
    case 'E':
    case 'e':
      if (t == "ET") {
        EndTextOperator();
      } else if (t == "EMC") {
        EndMarkedContentOperator();
      }
      break;
    case 'f':
      if (t == "f*") PaintPathOperator();
      break;
    case 'g':
      if (t == "gs") ExtGStateOperator();
      break;
    case 'R':
    case 'r':
      if (t == "rg" || t == "RG") {
        RgbColorOperator();
      } else if (t == "re") {
        RectangleOperator();
      }
      break;
    case 'S':
    case 's':
      if (t == "sh") {
        clipprefix_.assign(Operand(1).begin(), Operand(1).end());
        PaintPathOperator();
      } else if (t == "SCN" && strokepattern_) {
        StrokePatternOperator();
      } else if (t == "scn" && fillpattern_) {
        FillPatternOperator();
      } else if (t == "sc" || t == "SC" || t == "scn" || t == "SCN") {
        SetColorOperator();
      }
      break;
    case 'T':
    case 't': TextStateOperator(); break;
    case 'W':
      if (t == "W*") {
        pendingclip_ = 2;
        clipprefix_ = u"W*";
        RecordPathStart(OperatorOffset());
      }
      break;
    case '\'':
      if (t == "''") ShowTextOperator();
      break;
    default: break;
  }
}

// --- objects ---

ttext* TContentInterpreter::AddObject(uint8_t kind) {
  // A full list doubles: growing by its step moved every object once per step, which on a page
  // of a million objects was most of the run (each move also touches a fresh block). Near the
  // largest block a list can have it goes back to small steps, so it still fills that block.
  const uint32_t count = ltexte_.Count();
  if (count >= ltexte_.BufferSize() && static_cast<uint64_t>(count) * sizeof(ttext) == ltexte_.MemSize())
    ltexte_.SetBufferSize(static_cast<uint64_t>(count) * 2 * sizeof(ttext) <= UINT32_MAX ? count
                                                                                         : limits::kMaxObjectListStep);
  ttext* o = ltexte_.Add();
  if (!o) return nullptr;
  o->objtyp = kind;
  o->page = options_.thepage;
  return o;
}

void TContentInterpreter::SetReferences(ttext& o) const {
  o.gscm = gscm_;
  o.gstatenr = gstatenr_;
  o.gstatename = gstatename_;
  o.pat0col = pat0col_;
  o.pat1col = pat1col_;
  o.pat0comp = pat0comp_;
  o.pat1comp = pat1comp_;
  o.pat0 = pat0_;
  o.pat1 = pat1_;
}

// --- inline images ---

void TContentInterpreter::SkipInlineImage() {
  // The image data is no content: it is passed over up to the "EI" that stands alone.
  auto white = [](uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; };
  int32_t p = file_.fpos;
  const int32_t end = file_.flen;
  const uint8_t* b = file_.fi;
  for (; p + 1 < end; ++p) {
    if (b[p] == 'E' && b[p + 1] == 'I' && (p == 0 || white(b[p - 1])) && (p + 2 >= end || white(b[p + 2]))) {
      file_.fpos = p + 2;
      return;
    }
  }
  file_.fpos = end;
}

}  // namespace vellumor
