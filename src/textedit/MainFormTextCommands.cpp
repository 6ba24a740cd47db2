// Commands on whole text runs: the text objects' context menu and the text tool's choices hand a
// run's byte range to the string rewriter; "Replace text" then types new text at the run's
// start. The character count walks every page holding one page interpreted at a time.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "fonts/FontRec.h"
#include "fonts/FontTextEncoding.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "render/PaintBox.h"
#include "textedit/CharacterCount.h"

namespace vellumor {

bool TMainForm::RewriteWholeRun(int32_t obj, bool delit, bool zusammen) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return false;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  atext = texte.GetObject(static_cast<uint32_t>(obj));
  if (atext->objtyp != kObjText) return false;
  // The rewriter interprets the page again: nothing of the run is read after it.
  const int32_t from = atext->streampos, too = atext->streamend, fontnr = atext->fontnr;
  return EditTextFromTo(from, too, pages[static_cast<uint32_t>(p - 1)].contentlen - 1, fontnr, fontnr, delit, zusammen,
                        true, false, false, false);
}

void TMainForm::Change2TextClick() { RewriteWholeRun(popupobjnr, false, false); }

void TMainForm::DelTextClick() { RewriteWholeRun(popupobjnr, true, false); }

void TMainForm::ReplaceTextClick() { ReplaceRunText(popupobjnr); }

void TMainForm::ReplaceRunText(int32_t obj) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count() || !AddTextForm) return;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  const int32_t dpi = PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX);
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  if (run.objtyp != kObjText) return;
  // The run's start on its baseline, page units.
  const float ppx = run.xp, ppy = run.yp - run.hoch;
  // Cancel gives the old text back, so the deleted state is kept exactly.
  const TPageContent keptcontent = page.content;
  const int32_t keptlen = page.contentlen;
  const bool keptchanged = page.changed, keptmodified = modifieddocument;
  if (!RewriteWholeRun(obj, true, false)) return;

  TAddTextForm& dialog = *AddTextForm;
  if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  QComboBox* list = dialog.ComboBox1;
  const int k = std::max(list->currentIndex(), 0);
  FillAddTextFontList(true);
  list->setCurrentIndex(firsttimeaddtext ? k : list->count() - 1);
  firsttimeaddtext = true;
  if (list->count() <= k) list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  dialog.Memo1->clear();
  const double zoom = zoomed ? zoomed->value() : 100.0;
  const double scale = dpi / 72.0 * zoom / 100.0;
  dialog.theex = static_cast<int32_t>(std::trunc((ppx - page.pagebox.x1) * scale));
  dialog.theey = static_cast<int32_t>(std::trunc(glpaintbox1height - 1 - (ppy - page.pagebox.y1) * scale));
  dialog.theeshift = 0;
  dialog.textpreviewed = false;
  dialog.theeglpaintbox1height = glpaintbox1height;
  const int result = ShowModal(&dialog);
  // The preview is not the text: it goes whichever way the dialog ended.
  if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
  dialog.textpreviewed = false;
  if (result != QDialog::Accepted) {
    page.content = keptcontent;
    page.contentlen = keptlen;
    page.changed = keptchanged;
    modifieddocument = keptmodified;
    InterpretPageAgain(p - 1);
    page.repaintneeded = true;
    RepaintView();
    return;
  }
  const int j = list->currentIndex();
  FillAddTextFontList(false);
  if (j >= 0 && j < list->count()) {
    ThefontToselect = list->itemData(j).toInt();
    list->setCurrentIndex(j);
  }
  AddNewText(ppx, ppy, 0, static_cast<float>(dialog.LineSpaceEd->value()));
}

void TMainForm::CountCharacterActionExecute() {
  escapepressed = false;
  int64_t total = 0;
  const auto n = static_cast<int32_t>(pages.Count());
  int32_t counted = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (PageEdValue() != i) deinterpretall();
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / n));
    statusBar()->showMessage(QStringLiteral("%1 / %2").arg(i).arg(n));
    if (pageed) pageed->setValue(i);
    TPageRec& page = *pages.GetObject(static_cast<uint32_t>(i - 1));
    apage = &page;
    if (!page.interpreted) InterpretPageAgain(i - 1);
    QCoreApplication::processEvents();
    if (escapepressed) break;
    for (uint32_t k = 0; k < texte.Count(); ++k) {
      const ttext& o = texte[k];
      if (o.page != i || o.objtyp != kObjText || !o.textobj) continue;
      const TFontRec* font =
          o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
      total += CountShownCharacters(vellumor::MakeUpStr2tt2W(o.textobj->ntext, font));
    }
    counted = i;
  }
  SetProStatus(0);
  if (n > 0 && pageed && PageEdValue() != 1) {
    deinterpretall();
    pageed->setValue(1);
    if (!pages[0].interpreted) InterpretPageAgain(0);
    RepaintView();
  }
  countedcharacters = total;
  countedpages = counted;
  QString message = Text(194) + QLatin1Char(' ') + QString::number(total);
  // A stopped count is no total: it says which pages it covers.
  if (counted < n)
    message += counted == 0 ? QStringLiteral(" (stopped before any page was counted)")
                            : QStringLiteral(" (stopped: pages 1 to %1 of %2 counted)").arg(counted).arg(n);
  ShowMessage(message, Text(193), QMessageBox::Information);
}

void TMainForm::BindTextCommands(QSet<QString>& bound) {
  // The text objects' context-menu items stand beside the window's actions under their names.
  const std::pair<const char*, const char*> inplace[] = {
      {"DeleteTextInplce", "Delete"},
      {"ReplaceTextInplace", "Replace text"},
  };
  for (const auto& [name, caption] : inplace) {
    const QString key = QString::fromLatin1(name);
    if (actionsbyname.contains(key)) continue;
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(key);
    actionsbyname.insert(key, action);
  }
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("DeleteTextInplce", [this] { DelTextClick(); });
  bind("ReplaceTextInplace", [this] { ReplaceTextClick(); });
  bind("CountCharacterAction", [this] { CountCharacterActionExecute(); });
}

}  // namespace vellumor
