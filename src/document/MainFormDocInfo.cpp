// The "Information" tab: the texts and dates the document read from its information dictionary.
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTime>
#include <QTimeEdit>

#include "app/MainForm.h"

namespace vellumor {

namespace {

void ShowDate(const TInfoDate& d, QDateEdit* date, QTimeEdit* time) {
  if (!d.hasdate || !date || !time) return;
  date->setDate(QDate(d.year, d.month, d.day));
  if (d.hastime) time->setTime(QTime(d.hour, d.minute, d.second, 0));
}

}  // namespace

void TMainForm::ShowDocInfo() {
  QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  for (size_t i = 0; i < infotexts.size(); ++i)
    if (infotexts[i] && edits[i]) edits[i]->setText(QString::fromStdU16String(*infotexts[i]));
  ShowDate(infocreated, DateTimePicker1, DateTimePicker2);
  ShowDate(infochanged, DateTimePicker3, DateTimePicker4);
}

void TMainForm::NowBtnClick() {
  const QDateTime now = QDateTime::currentDateTime();
  DateTimePicker3->setDate(now.date());
  DateTimePicker4->setTime(now.time());
  SetStateToModified();
}

void TMainForm::PDFVersionBoxChange() { SetStateToModified(); }

}  // namespace vellumor
