// Showing the "Change text" dialogs for a run, and the commands that open them: the joined
// "Change" of the text objects' menu and of the text tool.
#include <QAction>
#include <QLineEdit>

#include "app/MainForm.h"
#include "fonts/FontRec.h"
#include "platform/ModalHook.h"
#include "textedit/TextEditForm.h"

namespace vellumor {

std::optional<QString> TMainForm::ShowChangeTextDialog(const QString& joined, int32_t fontnr,
                                                       const std::function<QString(const QString&)>& check) {
  if (!atext || fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return std::nullopt;
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  const bool composite = font.hasdescendant || font.codepage > 0;
  TTextEditForm*& slot = composite ? TextEditUNIForm : TextEditForm;
  if (!slot) slot = composite ? new TTextEditUNIForm(this) : new TTextEditForm(this);
  TTextEditForm& dialog = *slot;
  ttext* const run = atext;
  dialog.dontdraw = true;
  dialog.Edit1->setText(joined);
  // The copy the preview paints: its own strings, upright at 12 points of text space.
  dialog.theatext = *run;
  if (!dialog.theatext.textobj) dialog.theatext.textobj = std::make_unique<TTextObj>();
  if (!composite) {
    dialog.theatext.matrix2.a = 1;
    dialog.theatext.matrix2.b = 0;
    dialog.theatext.matrix2.c = 0;
    dialog.theatext.matrix2.d = 1;
    dialog.theatext.fsizeTf = 12;
  }
  dialog.theatext.adds.clear();
  dialog.theatext.wids.clear();
  dialog.theoldatext = run;
  dialog.dontdraw = false;
  dialog.checktext = check;
  thedecodedtext = dialog.Edit1->text();
  const int result = ShowModal(&dialog);
  atext = dialog.theoldatext;
  dialog.checktext = nullptr;
  dialog.theatext = ttext{};
  if (result != QDialog::Accepted) return std::nullopt;
  return dialog.Edit1->text();
}

void TMainForm::ChangeTextClick() { RewriteWholeRun(popupobjnr, false, true); }

void TMainForm::BindTextDialogCommands(QSet<QString>& bound) {
  // The text objects' context-menu item stands beside the window's actions under its name.
  const QString name = QStringLiteral("ChangeTextInPlace");
  if (!actionsbyname.contains(name)) {
    auto* action = new QAction(QStringLiteral("Change"), this);
    action->setObjectName(name);
    actionsbyname.insert(name, action);
  }
  BindAction(bound, "ChangeTextInPlace", [this] { ChangeTextClick(); });
}

}  // namespace vellumor
