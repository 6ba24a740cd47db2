#include "app/OpenPDFForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace vellumor {

TOpenPDFForm::TOpenPDFForm(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("OpenPDFForm"));
  setWindowTitle(QStringLiteral("Open PDF file..."));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  resize(420, 300);

  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(QStringLiteral("Open PDF file..."), this);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);

  Label1 = new QLabel(QStringLiteral("Opening the PDF file now... This could take a while if the file is big."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  StatusMemo = new QPlainTextEdit(this);
  StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
  StatusMemo->setReadOnly(true);
  // The info-tip colours set the status lines apart from the document's own windows.
  QPalette tip = StatusMemo->palette();
  tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
  tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
  StatusMemo->setPalette(tip);
  BreakBtn = new QPushButton(QStringLiteral("Cancel action..."), this);
  BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
  BreakBtn->setFocusPolicy(Qt::NoFocus);
  connect(BreakBtn, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);

  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(ProgressBar1);
  layout->addWidget(ProgressBar2);
  layout->addWidget(StatusMemo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BreakBtn);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);

  // Escape stops the opening wherever the keyboard focus is in the main window, while this
  // window is shown.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { BreakBtnClick(); });
  hide();
}

void TOpenPDFForm::BreakBtnClick() {
  if (onBreak) onBreak();
}

void TOpenPDFForm::ShowForOpening(QWidget* mainwindow) {
  if (mainwindow && parentWidget() != mainwindow) setParent(mainwindow);
  Label2->clear();
  StatusMemo->clear();
  ProgressBar1->setValue(0);
  ProgressBar2->setValue(0);
  if (QWidget* p = parentWidget()) move(std::max(0, (p->width() - width()) / 2), std::max(0, (p->height() - height()) / 2));
  show();
  raise();
}

void TOpenPDFForm::AddLine(const QString& line) { StatusMemo->appendPlainText(line); }

void TOpenPDFForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    BreakBtnClick();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace vellumor
