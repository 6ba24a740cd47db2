// The text tools: text added at a press, the same text at the same place of every page, and the
// run under a press moved, given a font or placed by a dialog.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <cmath>
#include <cstdio>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "document/KeptPages.h"
#include "interaction/HitTests.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

// Returns true when the check does not apply: no valid font is selected, or its codepage is not 0.
// The text is walked as whole code points, so a character beyond U+FFFF is tested once and not as
// two halves. The first character without a code ends the check.
bool TMainForm::AddedTextShowable() {
  const int32_t fontnr = AddTextSelectedFont();
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count() || fonts[static_cast<uint32_t>(fontnr)].codepage != 0)
    return true;
  // A character the font has no glyph for would be written as another glyph or none (a subset
  // font of the page keeps only its own text's letters): the text is refused and the character
  // named.
  for (char32_t ch : AddTextForm->Memo1->toPlainText().toUcs4()) {
    char16_t code = 0;
    if (ch == U'\n' || ch == U'\r' || CodeForCharacter(fontnr, ch, code)) continue;
    char hex[16];
    // At least four hex digits are written, so é is named U+00E9. The longest code point,
    // U+10FFFF, fits the buffer easily.
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(ch));
    ShowErrorMessage(QStringLiteral("The chosen font cannot show \"%1\" (%2): the text was not added.")
                         .arg(QString::fromUcs4(&ch, 1), QString::fromLatin1(hex)));
    return false;
  }
  return true;
}

void TMainForm::AddTextToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc) || !AddTextForm) return;
  TAddTextForm& dialog = *AddTextForm;
  // The colour is preset only once. The flag is shared with the tool for all pages, so a colour
  // picked in the dialog stays for later presses of either tool.
  if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  FillAddTextFontList(true);
  QComboBox* list = dialog.ComboBox1;
  if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(list->count() - 1);
  dialog.Memo1->clear();
  dialog.theex = pc.X;
  dialog.theey = pc.Y;
  dialog.theeshift = static_cast<int32_t>(pc.shift);
  dialog.textpreviewed = false;
  dialog.theeglpaintbox1height = pc.H;
  // Paste mode lasts for one press: it is switched off before the dialog opens, so the next press
  // starts with an empty text.
  if (intextpastemode) {
    intextpastemode = false;
    dialog.Memo1->setPlainText(QApplication::clipboard()->text());
  }
  const int result = ShowModal(&dialog);
  // The preview is not the text: it goes whichever way the dialog ended.
  if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
  dialog.textpreviewed = false;
  if (result != QDialog::Accepted) return;
  // The check comes after the preview has been taken back and before anything is written, so a
  // refused text leaves nothing behind.
  if (!AddedTextShowable()) return;
  const int32_t p = PageEdValue();
  const bool onpage = p >= 1 && static_cast<uint32_t>(p) <= pages.Count();
  // The content length is the only sign whether the text went in: if it is the same after
  // AddTextNow, nothing was added. A page number out of range gives -1 and skips the justifying.
  const int32_t before = onpage ? pages[static_cast<uint32_t>(p - 1)].contentlen : -1;
  AddTextNow(pc.X, pc.Y, dialog.theeglpaintbox1height, static_cast<int32_t>(pc.shift), 0,
             static_cast<float>(dialog.LineSpaceEd->value()));
  // Only text that was added is justified: a refused text leaves the page's own runs alone.
  if (before >= 0 && pages[static_cast<uint32_t>(p - 1)].contentlen != before) JustifyAddedText(p);
}

// Lists the fonts that can be used on every page. Each item carries the font's index in fonts as
// its data, and callers read that rather than the text or the position.
void TMainForm::FillAllPagesFontList(bool display) {
  QComboBox* list = AddTextForm->ComboBox1;
  list->clear();
  const int32_t n = static_cast<int32_t>(pages.Count());
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    bool every = font.allpages;
    for (int32_t p = 0; !every && p < n; ++p) {
      bool on = false;
      // usepages holds page numbers from 0. A font without this list fails on the first page,
      // unless its allpages flag is set.
      for (uint32_t j = 0; font.usepages && j < font.usepages->Count() && !on; ++j) on = (*font.usepages)[j] == p;
      if (!on) break;
      // Reached only when all earlier pages had the font. With three pages and a font used on 0
      // and 2, the loop stops at page 1 and the font is left out.
      if (p == n - 1) every = true;
    }
    if (!every || n == 0) continue;
    QString item = QString::fromStdU16String(font.resname);
    if (display) {
      std::u16string name = font.facename.empty() ? font.basefont : font.facename;
      if (!name.empty() && name[0] == u'/') name.erase(0, 1);
      item += QStringLiteral(" (") + QString::fromStdU16String(name) + QStringLiteral(")");
    }
    list->addItem(item, static_cast<int32_t>(i));
  }
  // The last font is preselected. An empty list gives -1, no selection, which leaves currentData
  // invalid.
  list->setCurrentIndex(list->count() - 1);
}

void TMainForm::AddTextToAllPagesToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc) || !AddTextForm) return;
  TAddTextForm& dialog = *AddTextForm;
  // The loop moves the page box through the document, so the starting page is remembered for the
  // way back.
  const int32_t p0 = pc.pagenr;
  if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  FillAllPagesFontList(true);
  dialog.Memo1->clear();
  dialog.theex = pc.X;
  dialog.theey = pc.Y;
  dialog.theeshift = static_cast<int32_t>(pc.shift);
  dialog.textpreviewed = false;
  dialog.theeglpaintbox1height = pc.H;
  const int result = ShowModal(&dialog);
  if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
  dialog.textpreviewed = false;
  if (result != QDialog::Accepted) return;
  const QVariant chosen = dialog.ComboBox1->currentData();
  // Without a font every page can use there is no font operand to write.
  if (!chosen.isValid()) {
    ShowErrorMessage(Text(165) + QStringLiteral(" (a font used on every page)"));
    return;
  }
  if (!AddedTextShowable()) return;
  // The index is kept outside the list, because the same combo box is filled anew for each page
  // below.
  ThefontToselect = chosen.toInt();
  const float linespace = static_cast<float>(dialog.LineSpaceEd->value());
  const uint32_t n = pages.Count();
  const bool wasmodified = modifieddocument;
  TKeptPages kept;
  // The undo mark and the modified flag are taken before the first page changes, so a cancelled
  // run can go back to exactly this state.
  const auto undo = UndoMark();
  // An earlier Escape must not stop this run. The flag can be set again while processEvents
  // handles input in the loop.
  escapepressed = false;
  bool cancelled = false;
  const double s = pc.s();
  // While this blocker lives, setting the page box sends no signals, so the page changes in the
  // loop do not set off whatever listens to the box. It is held by pointer so that it can end
  // before the box is set back.
  auto quiet = std::make_unique<QSignalBlocker>(pageed);
  for (uint32_t i = 1; i <= n; ++i) {
    SetProStatus(static_cast<int32_t>(i * 100 / n));
    QCoreApplication::processEvents();
    // Escape is tested before the page is touched, so no page is left with half of the work done.
    if (escapepressed) {
      cancelled = true;
      break;
    }
    if (PageEdValue() != static_cast<int32_t>(i)) deinterpretall();
    if (pageed) pageed->setValue(i);
    TPageRec& page = *pages.GetObject(i - 1);
    apage = &page;
    // The page is kept before its first change; PutBack can restore only what was kept.
    kept.Keep(i - 1, page);
    // The chosen font as page i lists it.
    FillAddTextFontList(true);
    QComboBox* list = dialog.ComboBox1;
    // The chosen font is found by its index in the item data, since its position can differ from
    // page to page.
    for (int k = 0; k < list->count(); ++k)
      if (list->itemData(k).toInt() == ThefontToselect) list->setCurrentIndex(k);
    page.addtextfontset = false;
    // A page never painted has no bitmap height yet: its visible box at this zoom.
    const int32_t H = page.pixheight > 0 ? page.pixheight : SatRound((page.pagebox.y2 - page.pagebox.y1) * s);
    const int32_t before = page.contentlen;
    AddTextNow(pc.X, pc.Y, H, static_cast<int32_t>(pc.shift), 0, linespace);
    if (page.contentlen != before) JustifyAddedText(static_cast<int32_t>(i));
    // The cached bitmap shows the page without the new text, so its width is set to 0.
    if (page.cachebit) page.cachebit->SetWidth(0);
  }
  quiet.reset();
  if (cancelled) {
    // Cancelling undoes everything: the pages already changed get their kept state back, the undo
    // levels made since the mark are dropped, and the modified flag returns to its old value.
    kept.PutBack(pages, [](uint32_t, TPageRec& page) {
      if (page.cachebit) page.cachebit->SetWidth(0);
    });
    DropUndoLevelsSince(undo);
    deinterpretall();
    modifieddocument = wasmodified;
  }
  if (pageed && PageEdValue() != p0) deinterpretall();
  if (pageed) pageed->setValue(p0);
  InterpretPageAgain(p0 - 1);
  SetScrollposToPage();
  SetProStatus(0);
  RepaintView();
}

// Walks the runs from the start of the list, unlike the block and picture tools, so of overlapping
// runs the one listed first is taken. That run ends the press, whichever command is on.
void TMainForm::TextEditToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc)) return;
  const int32_t apag = pc.pagenr - 1;
  // This conversion gets the whole press and does its own search, so it is handed over before a
  // run is looked for.
  if (IsOn(*this, "TextToVectorBtn")) return ConvertRunsAtPress(pc);
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.objtyp != kObjText || o.page != pc.pagenr || !tools::RectIsSet(o.screenrre)) continue;
    const TScreenRect& r = o.screenrre;
    if (!PointInRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom)) continue;
    if (IsOn(*this, "TextMove1")) {
      // Starts a drag: the run's byte range, its number counted from 1, the press point and its
      // own position are recorded, and nothing is written yet.
      dragingtext = true;
      dragtextfrompos = o.streampos;
      dragtextendpos = o.streamend2;
      dragtextfromobj = static_cast<int32_t>(i) + 1;
      dragtextstartx = pc.X;
      dragtextstarty = pc.Y;
      dragtextstartxp = o.xp;
      dragtextstartyp = o.yp;
      return;
    }
    if (IsOn(*this, "TextFont1")) {
      EditTextFont(o.streampos, o.streamend2, apage->contentlen);
      return;
    }
    if (IsOn(*this, "TextPosition1")) {
      dragtextfrompos = o.streampos;
      dragtextendpos = o.streamend2;
      dragtextfromobj = static_cast<int32_t>(i) + 1;
      dragtextstartx = pc.X;
      dragtextstarty = pc.Y;
      const float top = apage->pagebox.y2;
      TPositionForm* form = PositionForm.get();
      form->inch = InchUnits();
      form->PosXEd->setValue(o.matrix2.e / 72.0);
      form->PosYEd->setValue((top - o.matrix2.f) / 72.0);
      // The starting values are read back from the fields and not taken from the matrix. If a
      // field rounds what it shows, an unchanged dialog still gives a move of exactly 0.
      const double x0 = form->PosXEd->value(), y0 = form->PosYEd->value();
      form->ShowZoomRow(false);
      const bool ok = ShowModal(form) == QDialog::Accepted;
      // The form is shared with the picture and block tools, so the zoom row is shown again before
      // any return.
      form->ShowZoomRow(true);
      if (!ok || static_cast<uint32_t>(dragtextfromobj) > texte.Count()) return;
      const ttext& run = texte[static_cast<uint32_t>(dragtextfromobj - 1)];
      TMatrixx C = run.matrix1;
      // A run whose matrix has no inverse stays where it is.
      if (!invertmatrix(C)) return;
      // The difference is in inches and becomes page units: from 1.0 to 1.5 is 36. dy counts
      // downwards, as the dialog does.
      const double dx = (form->PosXEd->value() - x0) * 72, dy = (form->PosYEd->value() - y0) * 72;
      TMatrixx tm = run.matrix0;
      // The move is taken through the inverse of matrix1 into the run's own coordinates. Only its
      // four linear parts are used, since a difference has no origin. With an identity matrix, dx
      // = 36 and dy = 36 add 36 to e and take 36 from f, so the run goes right and down.
      tm.e = static_cast<float>(tm.e - (-dx * C.a + dy * C.c));
      tm.f = static_cast<float>(tm.f - (-dx * C.b + dy * C.d));
      dragingtext = false;
      // When the new position cannot be written, the page is neither interpreted again nor marked
      // as modified.
      if (!vellumor::EditTextPosition(*this, apag, run, tm)) return;
      InterpretPageAgain(apag);
      apage->repaintneeded = true;
      RepaintView();
      SetStateToModified();
      return;
    }
    if (IsOn(*this, "Textandernneu1")) {
      RewriteWholeRun(static_cast<int32_t>(i), false, true);
      return;
    }
    if (IsOn(*this, "Textndern1")) {
      RewriteWholeRun(static_cast<int32_t>(i), false, false);
      return;
    }
    if (IsOn(*this, "Textlschen1")) {
      RewriteWholeRun(static_cast<int32_t>(i), true, false);
      return;
    }
    if (IsOn(*this, "TextReplacetext1")) {
      ReplaceRunText(static_cast<int32_t>(i));
      return;
    }
    // The conversion to outlines stays disabled until its work exists.
    return;
  }
}

}  // namespace vellumor
