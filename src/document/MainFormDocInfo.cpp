// The "Information" tab: the texts and dates the document read from its information dictionary,
// kept in the document as the user edits them (the writer reads the document, not the tab).
// Dates are shown in local time; a date the file does not have shows the time of opening.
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
  if (!date || !time) return;
  if (!d.hasdate) {
    const QDateTime now = QDateTime::currentDateTime();
    date->setDate(now.date());
    time->setTime(now.time());
    return;
  }
  date->setDate(QDate(d.year, d.month, d.day));
  time->setTime(d.hastime ? QTime(d.hour, d.minute, d.second, 0) : QTime(0, 0));
}

TInfoDate DateOf(const QDateEdit* date, const QTimeEdit* time) {
  TInfoDate d;
  if (!date || !time || !date->date().isValid()) return d;
  d.hasdate = true;
  d.year = date->date().year();
  d.month = date->date().month();
  d.day = date->date().day();
  d.hastime = time->time().isValid();
  if (d.hastime) {
    d.hour = time->time().hour();
    d.minute = time->time().minute();
    d.second = time->time().second();
  }
  return d;
}

}  // namespace

void TMainForm::ShowDocInfo() {
  QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  {
    // The fields are set one by one: the document takes them all at the end.
    const bool before = showingdocinfo;
    showingdocinfo = true;
    for (size_t i = 0; i < infotexts.size(); ++i)
      if (edits[i]) edits[i]->setText(QString::fromStdU16String(infotexts[i].value_or(u"")));
    ShowDate(infocreated, DateTimePicker1, DateTimePicker2);
    ShowDate(infochanged, DateTimePicker3, DateTimePicker4);
    showingdocinfo = before;
  }
  TakeInfoFromTab();
}

void TMainForm::TakeInfoFromTab() {
  QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  for (size_t i = 0; i < infotexts.size(); ++i)
    if (edits[i]) infotexts[i] = edits[i]->text().toStdU16String();
  if (DateTimePicker1 && DateTimePicker2) infocreated = DateOf(DateTimePicker1, DateTimePicker2);
  if (DateTimePicker3 && DateTimePicker4) infochanged = DateOf(DateTimePicker3, DateTimePicker4);
}

void TMainForm::InfoTabChanged() {
  if (showingdocinfo) return;
  TakeInfoFromTab();
  SetStateToModified();
}

void TMainForm::NowBtnClick() {
  const QDateTime now = QDateTime::currentDateTime();
  DateTimePicker3->setDate(now.date());
  DateTimePicker4->setTime(now.time());
  TakeInfoFromTab();
  SetStateToModified();
}

void TMainForm::PDFVersionBoxChange() { SetStateToModified(); }

}  // namespace vellumor
