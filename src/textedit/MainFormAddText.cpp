// A new block of text from the add-text dialog, written into the current page's content, and
// the fonts a page can use for it. The operators themselves come from TextBlockWriter.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <optional>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "textedit/RunStrings.h"
#include "textedit/TextBlockWriter.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

std::u16string Widen(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

// Moves the content offsets the interpreter gives an object of its kind: none for the markers of
// "q" and "Q", the read position behind the operator only for runs and paths.
void MoveObjectOffsets(ttext& o, int32_t by) {
  if (o.saveclippath || o.restoreclippath) return;
  o.streampos += by;
  o.streamend += by;
  if (o.objtyp == kObjText || o.objtyp == kObjPath) o.streamend2 += by;
}

// Out of memory half way: the content is written already, the objects are read from it anew.
bool FullReadAfterAppendFailed(TMainForm& f, int32_t p) {
  f.InterpretPageAgain(p - 1);
  return true;
}

// After a new block was put around page p's content (front and back): only the two parts are
// read, not the whole page again, and their objects go around the page's, whose offsets move.
// False, with nothing changed, when the page's objects are not all there or leave a state or a
// text object open (then the block would not start from the initial state).
bool AppendBlockObjects(TMainForm& f, int32_t p, const std::string& front, const std::string& back) {
  // Only the placement on top: its block follows a "Q" that closes the old content, so it starts
  // from the initial state, as a run of its own does.
  if (back.empty() || p < 1 || static_cast<uint32_t>(p) > f.pages.Count()) return false;
  TPageRec& page = *f.pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.interpreted || !page.contentdecoded || page.contentlen < 0 || f.maintainselection) return false;
  // The page's objects must close the list and be all there (one page held alone holds no other).
  uint32_t first = f.texte.Count();
  while (first > 0 && f.texte[first - 1].page == p) --first;
  if (f.OnlyHoldOnePageOption() && first != 0) return false;
  for (uint32_t i = 0; i < first; ++i)
    if (f.texte[i].page == p) return false;
  // Old content that leaves a state saved or a text object open gives the block another start.
  int64_t depth = 0, text = 0;
  for (uint32_t i = first; i < f.texte.Count(); ++i) {
    const ttext& o = f.texte[i];
    depth += o.saveclippath ? 1 : o.restoreclippath ? -1 : 0;
    text += o.objtyp == kObjBT ? 1 : o.objtyp == kObjET ? -1 : 0;
    if (depth < 0 || text < 0) return false;
  }
  if (depth != 0 || text != 0) return false;

  const int32_t oldlen = page.contentlen;
  f.AddToPageSourceCodeWithoutInterpret(Widen(front), Widen(back));
  if (page.contentlen == oldlen) return false;
  // Each part is read on its own into lists of its own; the page's undo level is taken once, by
  // the second run, as a run over the whole page takes it.
  TDynaArray<ttext> frontobjs, backobjs, scratch;
  std::vector<uint8_t> bytes(front.begin(), front.end());
  int32_t len = static_cast<int32_t>(bytes.size());
  const bool keepundo = f.donotsaveundointerpret;
  f.donotsaveundointerpret = true;
  f.InterPretPage(bytes, len, p, false, false, nullptr, frontobjs, scratch, false, false, 0, 0);
  f.donotsaveundointerpret = keepundo;
  bytes.assign(back.begin(), back.end());
  len = static_cast<int32_t>(bytes.size());
  f.InterPretPage(bytes, len, p, false, false, nullptr, backobjs, scratch, false, false, 0, 0);

  // As read anew: the offsets move, and no object stays selected or marked.
  const auto shift = static_cast<int32_t>(front.size());
  for (uint32_t i = first; i < f.texte.Count(); ++i) {
    ttext& o = f.texte[i];
    MoveObjectOffsets(o, shift);
    o.selected = o.highlighted = o.deletethis = false;
  }
  for (uint32_t i = 0; i < frontobjs.Count(); ++i) {
    ttext* o = f.texte.Insert(static_cast<int32_t>(first + i));
    if (!o) return FullReadAfterAppendFailed(f, p);
    *o = std::move(frontobjs[i]);
  }
  const int32_t backat = shift + oldlen;
  f.texte.SetBufferSize(std::max(f.texte.BufferSize(), backobjs.Count()));
  for (uint32_t i = 0; i < backobjs.Count(); ++i) {
    ttext* o = f.texte.Add();
    if (!o) return FullReadAfterAppendFailed(f, p);
    *o = std::move(backobjs[i]);
    MoveObjectOffsets(*o, backat);
  }
  return true;
}

}  // namespace

std::vector<std::pair<int32_t, std::u16string>> TMainForm::FontsUsableOnPage(int32_t pageindex) {
  std::vector<std::pair<int32_t, std::u16string>> list;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    if (!font.usepages) continue;
    // One item per use; a font the program added serves every page under its own name.
    for (uint32_t j = 0; j < font.usepages->Count(); ++j) {
      if (!font.allpages && (*font.usepages)[j] != pageindex) continue;
      std::u16string name = font.resname;
      if (!font.allpages && font.resnames && j < font.resnames->Count() && !(*font.resnames)[j].empty())
        name = (*font.resnames)[j];
      list.emplace_back(static_cast<int32_t>(i), name);
    }
  }
  return list;
}

std::u16string TMainForm::FontNameOnPage(int32_t fontnr, int32_t pageindex) {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return {};
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  if (!font.allpages && font.usepages && font.resnames) {
    for (uint32_t j = 0; j < font.usepages->Count() && j < font.resnames->Count(); ++j)
      if ((*font.usepages)[j] == pageindex && !(*font.resnames)[j].empty()) return (*font.resnames)[j];
  }
  return font.resname;
}

void TMainForm::UseFontOnPage(int32_t fontnr, int32_t pageindex) {
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return;
  TFontRec& font = *fonts.GetObject(static_cast<uint32_t>(fontnr));
  if (font.allpages) return;
  if (!font.usepages) font.usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
  if (!font.resnames) font.resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
  for (uint32_t j = 0; j < font.usepages->Count(); ++j)
    if ((*font.usepages)[j] == pageindex) return;
  // The two lists run in parallel: pad the names before adding this page's.
  while (font.resnames->Count() < font.usepages->Count())
    if (!font.resnames->Add()) return;
  int32_t* page = font.usepages->Add();
  if (!page) return;
  *page = pageindex;
  if (std::u16string* name = font.resnames->Add()) *name = font.resname;
}

void TMainForm::AddNewText(float ppx, float ppy, int32_t justify, float linespace) {
  if (fonts.Count() == 0 || !AddTextForm) return;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }
  const TAddTextForm& dialog = *AddTextForm;
  const int32_t fontnr =
      ThefontToselect >= 0 && static_cast<uint32_t>(ThefontToselect) < fonts.Count() ? ThefontToselect : 0;
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  std::u16string fontname = dialog.ComboBox1->currentText().toStdU16String();
  if (fontname.empty()) fontname = FontNameOnPage(fontnr, p - 1);

  TTextBlock block;
  block.ppx = ppx;
  block.ppy = ppy;
  block.angle = dialog.WinkelEd->value() + page.rotate;
  block.size = dialog.FontSizeEd->value();
  // A Type3 font's glyph space is its FontMatrix, not thousandths of the size.
  for (const auto& [index, name] : FontsUsableOnPage(p - 1)) {
    const TFontRec& f = fonts[static_cast<uint32_t>(index)];
    if (name == fontname && f.fonttype == 3 && f.hasfontmatrix) {
      block.size = dialog.FontSizeEd->value() * f.fontmatrix[0];
      break;
    }
  }
  block.linespace = linespace;
  block.justify = justify;
  block.linewidth = FloatToPlainText(static_cast<float>(dialog.LinieEd->value()));
  const QColor fill = dialog.FarloColorComboBox1->Selected();
  const QColor stroke = dialog.FarloColorComboBox2->Selected();
  block.fillcolor = RgbColorOperator(fill.red(), fill.green(), fill.blue(), false);
  block.strokecolor = RgbColorOperator(stroke.red(), stroke.green(), stroke.blue(), true);
  block.rendermode = std::clamp(dialog.FillModeCombo->currentIndex(), 0, 3);
  block.fontname = WideToByteString(fontname);
  // The opacities of the "Opacity" dialog, 1 to 100 (100 when it was never shown).
  {
    const TOpaCityForm* opacity = OpaCityForm;
    const double so = opacity ? std::clamp(opacity->SOpaEd->value(), 1.0, 100.0) : 100;
    const double fo = opacity ? std::clamp(opacity->FOpaEd->value(), 1.0, 100.0) : 100;
    const std::u16string state = AddGState(static_cast<float>(so / 100), static_cast<float>(fo / 100));
    if (!state.empty()) block.gstate = WideToByteString(state) + " gs";
  }
  block.inback = dialog.PasteinBackCheck->isChecked();

  // QPlainTextEdit separates lines with a line feed; an empty text is one empty line.
  const QStringList lines = dialog.Memo1->toPlainText().split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    std::u16string text = line.toStdU16String();
    if (dialog.RightToLeftCheck->isChecked()) std::reverse(text.begin(), text.end());
    std::string operand;
    if (font.codepage != 0) {
      operand = TextShowOperand(Widen(TextInCodePage(text, font.codepage)), false);
    } else if (text.empty()) {
      operand = TextShowOperand(text, font.hasdescendant);
    } else {
      // Each character through a code of the font that reads back as it and has a glyph: a
      // character the font cannot show is named and nothing is written.
      TRunString string;
      string.fontnr = fontnr;
      string.twobyte = StringModeOfFont(&font) == 3;
      string.op.hex = string.twobyte;
      std::optional<TMissingCharacter> missing;
      const std::optional<std::string> encoded = EncodeRunString(*this, string, text, -1, missing);
      if (missing || !encoded) {
        const char32_t ch = missing ? missing->ch : 0;
        ShowErrorMessage(QStringLiteral("Missing characters? The font \"%1\" cannot show \"%2\".")
                             .arg(QString::fromStdU16String(fontname), QString::fromUcs4(&ch, 1)));
        return;
      }
      operand = *encoded;
    }
    block.shows.push_back(std::move(operand));
    block.lengths.push_back(text.size());
  }
  const TTextBlockParts parts = BuildTextBlock(block);

  UseFontOnPage(fontnr, p - 1);
  // Undo returns to the level before the newest one: a page never interpreted yet has no level
  // holding its content before the insertion.
  if (page.undolevels == 0) SaveForUndo(p);
  if (inaddbatch) {
    AddToPageSourceCodeWithoutInterpret(Widen(parts.front), Widen(parts.back));
    return;
  }
  if (AppendBlockObjects(*this, p, parts.front, parts.back)) {
    RepaintView();
  } else {
    AddToPageSourceCode(Widen(parts.front), Widen(parts.back));
  }
  if (page.cachebit) page.cachebit->SetWidth(0);
}

}  // namespace vellumor
