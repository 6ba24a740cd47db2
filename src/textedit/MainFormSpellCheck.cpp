// The spell check's word look-up.
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <algorithm>

#include "app/MainForm.h"
#include "app/Texts.h"

namespace vellumor {

namespace {

bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// Numbers and punctuation are never misspelled.
bool OnlyDigitsAndPunctuation(const std::u16string& word) {
  static const std::u16string kPunctuation = u",.:+-=(){}[];?!*#";
  return std::all_of(word.begin(), word.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || kPunctuation.find(c) != std::u16string::npos;
  });
}

}  // namespace

void TMainForm::LoadWordList() {
  QFile file(SettingsFolder() + QStringLiteral("/wordlist.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&file);
  while (!in.atEnd()) wortliste.append(in.readLine());
  wortlistesorted = false;
}

bool TMainForm::istrechtschreibfehler(const std::u16string& word) {
  if (!wortlistesorted) {
    std::sort(wortliste.begin(), wortliste.end(), LessIgnoringCase);
    wortlistesorted = true;
  }
  const QString s = QString::fromStdU16String(word);
  if (std::binary_search(wortliste.begin(), wortliste.end(), s, LessIgnoringCase)) return false;
  if (OnlyDigitsAndPunctuation(word)) return false;
  if (!falscheworter.contains(s)) falscheworter.append(s);
  return true;
}

}  // namespace vellumor
