// The spell check's word look-up: the known words of "words.dat" (program folder) and of the
// personal word list "wordlist.txt" (settings folder), then the installed dictionary.
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <algorithm>

#include "app/MainForm.h"
#include "app/ReplaceFile.h"
#include "app/Texts.h"
#include "convert/TextFileLines.h"
#include "platform/ModalHook.h"
#include "textedit/AddWordForm.h"
#include "textedit/SearchReplace.h"
#include "textedit/SpellDictionary.h"

namespace vellumor {

namespace {

bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// The lines of a word-list file; none when it cannot be read.
QStringList WordListLines(const QString& file) {
  std::vector<std::u16string> lines;
  std::string error;
  QStringList out;
  if (!ReadTextFileLines(std::filesystem::path(file.toStdU16String()), lines, error)) return out;
  for (const std::u16string& line : lines) out.append(QString::fromStdU16String(line));
  return out;
}

QString ProgramFolderFile(const QString& progpath, const char* name) {
  return progpath + (progpath.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QLatin1String(name);
}

}  // namespace

void TMainForm::LoadWordList() {
  // The main list serves from the first look-up; a missing main list keeps the personal words.
  wortliste = WordListLines(ProgramFolderFile(progpath, "words.dat"));
  wortliste += WordListLines(GetProgramDir(false) + QStringLiteral("wordlist.txt"));
  wortlistesorted = false;
  spellanswers.clear();
}

bool TMainForm::istrechtschreibfehler(const std::u16string& word) {
  if (!wortlistesorted) {
    std::sort(wortliste.begin(), wortliste.end(), LessIgnoringCase);
    wortlistesorted = true;
  }
  const QString s = QString::fromStdU16String(word);
  auto known = spellanswers.constFind(s);
  if (known != spellanswers.constEnd()) return known.value();
  if (!spelldictionary) spelldictionary = std::make_shared<TSpellDictionary>();
  const bool wrong = !std::binary_search(wortliste.begin(), wortliste.end(), s, LessIgnoringCase) &&
                     !IsNumberLikeWord(word) && !spelldictionary->Accepts(word);
  spellanswers.insert(s, wrong);
  // A word is listed when first answered: painting asks for every word again, and a look-up in
  // the growing list each time would cost more than the cached answer saves.
  if (wrong && !falscheworter.contains(s)) falscheworter.append(s);
  return wrong;
}

bool TMainForm::SaveWordList(const QStringList& words) {
  const QString folder = GetProgramDir(true);
  const QByteArray bytes = WordListBytes(words);
  return WriteFileReplacing(folder + QStringLiteral("wordlist.txt"), reinterpret_cast<const uint8_t*>(bytes.constData()),
                            static_cast<size_t>(bytes.size()));
}

void TMainForm::AddwordActionExecute() {
  // The dialog shows the personal list as the file holds it, not the known words.
  AddWordForm->SetWords(WordListLines(GetProgramDir(false) + QStringLiteral("wordlist.txt")));
  AddWordForm->Edit1->clear();
  AddWordForm->ListView1->clear();
  for (const QString& word : std::as_const(falscheworter))
    new QTreeWidgetItem(AddWordForm->ListView1, QStringList{word});
  if (ShowModal(AddWordForm) != QDialog::Accepted) return;
  if (!SaveWordList(AddWordForm->Words())) {
    ShowErrorMessage(Text(27) + GetProgramDir(false) + QStringLiteral("wordlist.txt"));
    return;
  }
  LoadWordList();
}

}  // namespace vellumor
