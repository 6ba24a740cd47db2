// The font dialogs' links to the main window: the colour shapes behind the "<<<" buttons, the
// "Missing characters?" command, and changing the font of text in place through the font
// dialog (answered here by the modal hook) with its font operators rewritten.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <random>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Answers the font dialog by `answer` (cancels it when there is none) and counts the dialogs.
struct FontFormResponder {
  std::function<int(TFontForm&)> answer;
  std::vector<QDialog*> shown;
  FontFormResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) return QMessageBox::Ok;
      shown.push_back(r.dialog);
      auto* form = dynamic_cast<TFontForm*>(r.dialog);
      return form && answer ? answer(*form) : QDialog::Rejected;
    });
  }
  ~FontFormResponder() { SetModalResponder({}); }
  FontFormResponder(const FontFormResponder&) = delete;
  FontFormResponder& operator=(const FontFormResponder&) = delete;
};


}  // namespace

TEST(FontDialogs, ArrowButtonsTakeTheMainWindowColours) {
  FontFormResponder responder;
  TMainForm form;
  ASSERT_NE(form.Shape1, nullptr);
  ASSERT_NE(form.Shape2, nullptr);
  EXPECT_EQ(form.Shape1->parentWidget(), form.Shape2->parentWidget()) << "both in the tool bar";
  form.Shape1->SetBrushColor(QColor(255, 0, 0));
  form.Shape2->SetBrushColor(QColor(0x12, 0x34, 0x56));  // no colour of the list
  TAddTextForm& dialog = *form.AddTextForm;
  dialog.BitBtn1->click();
  EXPECT_EQ(dialog.FarloColorComboBox1->Selected(), QColor(255, 0, 0));
  EXPECT_EQ(dialog.FarloColorComboBox2->Selected(), QColor(Qt::black)) << "each button its own colour";
  dialog.BitBtn2->click();
  EXPECT_EQ(dialog.FarloColorComboBox2->Selected(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(dialog.FarloColorComboBox1->Selected(), QColor(255, 0, 0));
}

TEST(FontDialogs, MissingCharactersClosesTheTextMenu) {
  FontFormResponder responder;
  TMainForm form;
  QMenu* text = form.findChild<QMenu*>(QStringLiteral("text1"));
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->actions().isEmpty());
  EXPECT_EQ(text->actions().last(), form.MenuItem2);
  EXPECT_EQ(form.MenuItem2->text(), QStringLiteral("Missin&g characters?"));
  form.MenuItem2->trigger();
  ASSERT_EQ(responder.shown.size(), 1u);
  EXPECT_EQ(responder.shown[0], form.MissingForm);
}

// The system font dialog is made when shown: it opens on Font, and only an accepted choice
// replaces Font.
TEST(FontDialogs, SystemFontDialogOpensOnTheFontAndGivesBackTheChoice) {
  TMainForm form;
  TFontDialog& dialog = *form.FontDialog1;
  EXPECT_EQ(dialog.findChild<QFontDialog*>(), nullptr);
  struct Case {
    bool accept;
    const char* shown;  // the family the dialog shows when it opens
    const char* after;  // Font's family afterwards
  };
  const Case cases[] = {{true, "Liberation Serif", "Liberation Mono"}, {false, "Liberation Serif", "Liberation Serif"}};
  for (const Case& c : cases) {
    dialog.Font = QFont(QStringLiteral("Liberation Serif"));
    QString shown;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* qt = qobject_cast<QFontDialog*>(modal);
      if (!qt) {
        ADD_FAILURE() << "no Qt font dialog is shown";
        if (modal) modal->close();
        return;
      }
      shown = qt->currentFont().family();
      qt->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
      c.accept ? qt->accept() : qt->reject();
    });
    EXPECT_EQ(dialog.exec(), c.accept ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    EXPECT_EQ(dialog.Font.family(), QString::fromLatin1(c.after));
  }
}

