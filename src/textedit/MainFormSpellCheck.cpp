// The spell check's word look-up and the personal word list "wordlist.txt" in the settings folder.
#include <QDialog>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QTreeWidget>
#include <algorithm>

#include "app/MainForm.h"
#include "app/ReplaceFile.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "textedit/AddWordForm.h"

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

bool TMainForm::SaveWordList(const QStringList& words) {
  const QString folder = GetProgramDir(true);
  const QByteArray bytes = WordListBytes(words);
  return WriteFileReplacing(folder + QStringLiteral("wordlist.txt"), reinterpret_cast<const uint8_t*>(bytes.constData()),
                            static_cast<size_t>(bytes.size()));
}

void TMainForm::AddwordActionExecute() {
  AddWordForm->SetWords(wortliste);
  AddWordForm->ListView1->clear();
  for (const QString& word : std::as_const(falscheworter))
    new QTreeWidgetItem(AddWordForm->ListView1, QStringList{word});
  if (ShowModal(AddWordForm) != QDialog::Accepted) return;
  const QStringList words = AddWordForm->Words();
  if (!SaveWordList(words)) {
    ShowErrorMessage(Text(27) + GetProgramDir(false) + QStringLiteral("wordlist.txt"));
    return;
  }
  wortliste = words;
  wortlistesorted = false;
}

}  // namespace vellumor
