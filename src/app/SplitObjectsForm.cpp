/*
 * Asks whether form XObjects should be split and returns the answer purely as the dialog result,
 * one code per button. Escape goes through reject and gives 0, which is none of the four codes, so
 * a caller has to expect that value too.
 */
#include "app/SplitObjectsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumor {

TSplitObjectsForm::TSplitObjectsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SplitObjectsForm"));
  setWindowTitle(QStringLiteral("Split form XObjects?"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("If you split the form XObjects you will be able to access all single objects."), this));
  layout->addWidget(new QLabel(QStringLiteral("But if the XObject contains a transparency effect this effect will be lost."), this));
  auto* buttons = new QHBoxLayout;
  auto add = [&](QPushButton*& button, const char* name, const char* caption, int result) {
    button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(button);
    // Captures the result by value, since the click comes long after the constructor's locals are
    // gone; the outer lambda may use references because it runs only here.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  };
  add(SplitBtn, "SplitBtn", "Split", mrSplit);
  add(CancelBtn, "CancelBtn", "Cancel", mrCancel);
  add(IgnoreBtn, "IgnoreBtn", "Do not ask again", mrIgnore);
  add(AllBtn, "AllBtn", "Always split", mrAll);
  // Enter keeps the file as it is: splitting may lose transparency.
  CancelBtn->setDefault(true);
  layout->addLayout(buttons);
}

}  // namespace vellumor
