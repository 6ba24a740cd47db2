// The opening window as the main window drives it: created with the main window, shown inside it
// while a file is opened, hidden at the end. When hiding fails, hidetimer rebuilds it later.
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include "app/MainForm.h"
#include "app/OpenPDFForm.h"

namespace vellumor {

namespace {

TOpenPDFForm* NewOpenPDFForm(TMainForm& form) {
  auto* window = new TOpenPDFForm(&form);
  window->onBreak = [&form] { form.BreakingNow = true; };
  return window;
}

}  // namespace

void TMainForm::CreateOpenPDFForm() {
  OpenPDFForm = NewOpenPDFForm(*this);
  hidetimer = new QTimer(this);
  hidetimer->setObjectName(QStringLiteral("hidetimer"));
  hidetimer->setInterval(2000);
  connect(hidetimer, &QTimer::timeout, this, [this] { hidetimerTimer(); });
}

void TMainForm::hidetimerTimer() {
  delete OpenPDFForm;
  OpenPDFForm = NewOpenPDFForm(*this);
  hidetimer->stop();
}

void TMainForm::HideOpenPDFForm() {
  if (!OpenPDFForm) return;
  QCoreApplication::processEvents();
  OpenPDFForm->hide();
  if (OpenPDFForm->isVisible()) hidetimer->start();
}

void TMainForm::FileReadProgress(int32_t percent) {
  if (OpenPDFForm) OpenPDFForm->ProgressBar1->setValue(std::clamp(percent, 0, 100));
}

void TMainForm::AddToStatusMemo(const std::u16string& line) {
  if (OpenPDFForm) OpenPDFForm->AddLine(QString::fromStdU16String(line));
}

void TMainForm::SetOpenStatusLabel(const std::u16string& text) {
  if (OpenPDFForm) OpenPDFForm->Label2->setText(QString::fromStdU16String(text));
}

}  // namespace vellumor
