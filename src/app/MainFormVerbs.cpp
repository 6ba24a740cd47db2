// The batch verbs of the command line: each opens one file, does one job, saves or prints the
// result and ends the program with a status. A verb checks every step it takes (opening, the
// command, the save): a failure goes to standard error, ends the run with a non-zero status and
// leaves the input as it was. Nobody answers a batch run, so it never waits for a window.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "app/BatchVerbRun.h"
#include "app/MainForm.h"
#include "annotations/FormCsv.h"
#include "app/PageValueDialogs.h"
#include "textedit/SearchForms.h"
#include "core/StandardSecurity.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

bool batchverbrunning = false;

constexpr int kVerbDone = 0;
constexpr int kVerbFailed = 1;
constexpr int kVerbUsage = 2;

struct TVerbForm {
  const char* word;
  int leastArguments;  // arguments after the program, the verb word included
  const char* usage;
};

constexpr TVerbForm kVerbs[] = {
    {"ROTATE", 2, "ROTATE file.pdf"},
    {"PDFA1", 3, "PDFA1 file.pdf output.pdf"},
    {"JAVASCRIPT", 3, "JAVASCRIPT file.pdf script.js"},
    {"WRITEALLPICS", 3, "WRITEALLPICS file.pdf folder"},
    {"READALLPICS", 3, "READALLPICS file.pdf folder"},
    {"SHRINK", 3, "SHRINK file.pdf output.pdf [size 1-1000] [resolution 1-100]"},
    {"PRINT", 2, "PRINT file.pdf"},
    {"PRINTTO", 2, "PRINTTO file.pdf [printer]"},
    {"DECRYPT", 2, "DECRYPT file.pdf"},
};

const TVerbForm* VerbOf(const QStringList& args) {
  if (args.size() < 2) return nullptr;
  const QString word = AsciiUpper(args[1]);
  for (const TVerbForm& verb : kVerbs)
    if (word == QLatin1String(verb.word)) return &verb;
  return nullptr;
}

bool CsvForm(const QStringList& args) {
  return args.size() >= 3 && HasExtension(args[1], "PDF") && HasExtension(args[2], "CSV");
}

// Verb words compare without case: "replace" and "with" are the verb's too.
bool ReplaceForm(const QStringList& args) {
  return args.size() >= 6 && AsciiUpper(args[2]) == QStringLiteral("REPLACE") && AsciiUpper(args[4]) == QStringLiteral("WITH");
}

void VerbError(const QString& text) { ShowErrorMessage(QStringLiteral("vellumor: ") + text); }

// A verb that would write a protected file again without its owner password: the output would
// lose or weaken the protection.
void ProtectedError(const QString& input) {
  VerbError(input + QStringLiteral(" is protected: its owner password is needed to write it (VELLUMOR_PASSWORD)."));
}

}  // namespace

QString AsciiUpper(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

bool HasExtension(const QString& name, const char* upper) {
  return AsciiUpper(QFileInfo(name).suffix()) == QLatin1String(upper);
}

void PrintBatchUsage() {
  QString text = QStringLiteral("usage: vellumor VERB file.pdf ...\n");
  for (const TVerbForm& verb : kVerbs) text += QStringLiteral("  vellumor ") + QLatin1String(verb.usage) + QLatin1Char('\n');
  text += QStringLiteral("  vellumor file.pdf data.csv\n"
                         "  vellumor file.pdf Replace old With new [inText|inTextFlow|inFormFields]\n"
                         "  vellumor [file.pdf]   (the window)\n");
  text += QStringLiteral("A protected file's password is read from the environment variable VELLUMOR_PASSWORD.\n");
  std::fputs(text.toLocal8Bit().constData(), stderr);
}

void QuietOffscreenWarnings() {
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The platform's notes about a session without a desktop, not the program's.
    if (text.contains(QLatin1String("does not support propagateSizeHints")) ||
        text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
      return;
    if (previous) previous(type, context, text);
  });
}

bool BatchVerbRunning() { return batchverbrunning; }

bool TMainForm::IsMistypedCommandLine(const QStringList& args) {
  if (args.size() < 2 || IsBatchCommandLine(args)) return false;
  const QString first = AsciiUpper(args[1]);
  if (args.size() == 2 && (HasExtension(args[1], "PDF") || args[1] == QStringLiteral("-noconfig"))) return false;
  if (args.size() == 3 && args[1] == QStringLiteral("language")) return false;
  if (first == QStringLiteral("VIEWER") && args.size() <= 4) return false;
  return true;
}

bool TMainForm::IsBatchCommandLine(const QStringList& args) {
  return VerbOf(args) != nullptr || CsvForm(args) || (args.size() >= 2 && HasExtension(args[1], "PDF") && ReplaceForm(args));
}

std::optional<int> TMainForm::RunBatchVerb(const QStringList& args) {
  if (!IsBatchCommandLine(args)) return std::nullopt;
  batchverbrunning = true;
  const auto n = static_cast<int>(args.size()) - 1;
  if (CsvForm(args)) {
    if (!OpenForVerb(args[1])) return kVerbFailed;
    if (!OwnerPasswordKnown()) {
      ProtectedError(QString::fromStdString(afilename.string()));
      return kVerbFailed;
    }
    const QString csv = CommandLineFile(args[2]);
    if (!ImportCSVFile(*this, std::filesystem::path(csv.toStdU16String()))) {
      VerbError(QStringLiteral("could not read ") + csv);
      return kVerbFailed;
    }
    return SaveForVerb() ? kVerbDone : kVerbFailed;
  }
  const TVerbForm* verb = VerbOf(args);
  if (!verb) return ReplaceVerb(args);
  const QString word = QLatin1String(verb->word);
  if (n < verb->leastArguments || !HasExtension(args[2], "PDF")) {
    // With a screen the program starts as usual; without one a window would wait for ever.
    if (!NoOneToAnswer()) {
      batchverbrunning = false;
      return std::nullopt;
    }
    PrintBatchUsage();
    return kVerbUsage;
  }
  if (!OpenForVerb(args[2])) return kVerbFailed;
  const QString input = QString::fromStdString(afilename.string());

  if (word == QStringLiteral("WRITEALLPICS")) {
    const QString folder = args[3];
    if (!QDir().mkpath(folder)) {
      VerbError(QStringLiteral("cannot make the folder ") + folder);
      return kVerbFailed;
    }
    const TPictureFilesResult written = SaveAllPicturesin(std::filesystem::path(folder.toStdU16String()));
    if (written.failed > 0) {
      VerbError(QString::number(written.failed) + QStringLiteral(" pictures could not be written into ") + folder);
      return kVerbFailed;
    }
    return kVerbDone;
  }
  if (word == QStringLiteral("PRINT") || word == QStringLiteral("PRINTTO")) {
    const QString device = word == QStringLiteral("PRINTTO") && n >= 3 ? args[3] : QString();
    return PrintForVerb(device) ? kVerbDone : kVerbFailed;
  }

  // Every other verb writes the document again.
  if (!OwnerPasswordKnown()) {
    ProtectedError(input);
    return kVerbFailed;
  }
  if (word == QStringLiteral("PDFA1")) return SavePdfAForVerb(args[3]) ? kVerbDone : kVerbFailed;
  if (word == QStringLiteral("ROTATE")) {
    ListView1->selectAll();
    RotPagesRightBtnClick();
    RotPagesRightBtnClick();
  } else if (word == QStringLiteral("JAVASCRIPT")) {
    if (!AddJavaScript(std::filesystem::path(args[3].toStdU16String()))) {
      VerbError(QStringLiteral("could not add the script ") + args[3]);
      return kVerbFailed;
    }
  } else if (word == QStringLiteral("READALLPICS")) {
    const QString folder = args[3];
    if (!QFileInfo(folder).isDir()) {
      VerbError(QStringLiteral("no folder ") + folder);
      return kVerbFailed;
    }
    LoadAllPicturesin(std::filesystem::path(folder.toStdU16String()));
  } else if (word == QStringLiteral("SHRINK")) {
    // A size or resolution that is no number leaves the window's value as it was.
    bool ok = false;
    if (n >= 4)
      if (const int size = args[4].toInt(&ok); ok) ShrinkPDFForm->Jpeg2000ED->SetValue(size);
    if (n >= 5)
      if (const int resolution = args[5].toInt(&ok); ok) ShrinkPDFForm->ReduceResEd->SetValue(resolution);
    inparamshrink = true;
    ShrinkPDFExecute();
    inparamshrink = false;
    afilename = std::filesystem::path(args[3].toStdU16String());
  } else if (word == QStringLiteral("DECRYPT")) {
    NoEncryptCheck->setChecked(true);
    EncryptCheck->setChecked(false);
    if (SavePDFNEW(afilename) != 1) {
      VerbError(QStringLiteral("could not write ") + input);
      return kVerbFailed;
    }
    return kVerbDone;
  }
  return SaveForVerb() ? kVerbDone : kVerbFailed;
}

int TMainForm::ReplaceVerb(const QStringList& args) {
  // file Replace old With new [scope]
  const QString scope = args.size() >= 7 ? AsciiUpper(args[6]) : QString();
  if (args[3].isEmpty()) {
    VerbError(QStringLiteral("the text to replace is empty."));
    PrintBatchUsage();
    return kVerbUsage;
  }
  if (!OpenForVerb(args[1])) return kVerbFailed;
  const QString input = QString::fromStdString(afilename.string());
  if (!OwnerPasswordKnown()) {
    ProtectedError(input);
    return kVerbFailed;
  }
  for (QLineEdit* edit : {SearchReplaceForm->Edit1, SearchReplaceSourceForm->Edit1}) edit->setText(args[3]);
  for (QLineEdit* edit : {SearchReplaceForm->Edit2, SearchReplaceSourceForm->Edit2}) edit->setText(args[5]);
  const bool fields = scope == QStringLiteral("INFORMFIELDS");
  const bool flow = scope == QStringLiteral("INTEXTFLOW");
  const bool runs = flow || scope == QStringLiteral("INTEXT");
  // Nothing undoes a verb's edits: each interpretation's undo level (packed content and copies
  // of the page's annotations) would stay until the process ends.
  const bool undowas = nosaveundo;
  nosaveundo = true;
  const int32_t changed = flow     ? SearchandReplacewithTextFlow()
                          : runs   ? SearchandReplacewithinTextObjects()
                          : fields ? SearchandReplaceinFormFields()
                                   : SearchandReplacewithinsourcecode();
  nosaveundo = undowas;
  const QString what = runs ? QStringLiteral(" runs changed\n") : fields ? QStringLiteral(" fields changed\n")
                                                                        : QStringLiteral(" pages changed\n");
  std::fputs((QString::number(changed) + what).toLocal8Bit().constData(), stdout);
  // Runs whose font lacks a character of the new text keep their text: say how many.
  if (runs && searchskippedruns > 0)
    std::fputs((QString::number(searchskippedruns) +
                QStringLiteral(" runs left as they were: their font cannot show the new text\n"))
                   .toLocal8Bit()
                   .constData(),
               stdout);
  if (flow && flowskippedgroups > 0)
    std::fputs((QString::number(flowskippedgroups) +
                QStringLiteral(" groups of runs left unjoined: their first run's font cannot show the joined text\n"))
                   .toLocal8Bit()
                   .constData(),
               stdout);
  // An unchanged file is not written again: a rewrite would break its signatures for nothing.
  // Merged runs changed the file even where the replacement equals the text.
  if (changed == 0 && !(flow && flowmergedgroups > 0)) return kVerbDone;
  return SaveForVerb() ? kVerbDone : kVerbFailed;
}

bool TMainForm::OpenForVerb(const QString& name) {
  const QString file = CommandLineFile(name);
  if (!QFileInfo(file).isFile()) {
    VerbError(QStringLiteral("no file ") + file);
    return false;
  }
  // The password comes from the environment, never from an argument that process lists show,
  // and is taken out of it so that no program started later inherits it.
  batchpassword.clear();
  headlesspasswords.clear();
  headlesspasswordsused = 0;
  if (const char* password = std::getenv("VELLUMOR_PASSWORD")) {
    batchpassword = QString::fromLocal8Bit(password).toStdU16String();
    headlesspasswords.push_back(batchpassword);
    qunsetenv("VELLUMOR_PASSWORD");
  }
  openthePDFnow(std::filesystem::path(file.toStdU16String()));
  const bool passwordgiven = headlesspasswordsused > 0;
  headlesspasswords.clear();
  if (pages.Count() == 0 || afilename.empty()) {
    if (passwordrefused)
      VerbError(file + (passwordgiven ? QStringLiteral(": the password is wrong (VELLUMOR_PASSWORD).")
                                      : QStringLiteral(" is protected: its password is needed (VELLUMOR_PASSWORD).")));
    else
      VerbError(QStringLiteral("could not open ") + file);
    return false;
  }
  return true;
}

bool TMainForm::OwnerPasswordKnown() const {
  if (!rewritepass.securityValues().encrypted || openedwithowner) return true;
  // An empty owner password opens as the user's, and a file that needs no password to read
  // never asked for the one given.
  const security::TEncryptionParams& params = rewritepass.encryptionParams();
  for (const std::u16string& password : {std::u16string(), batchpassword}) {
    const security::TAuthResult auth =
        security::Authenticate(params, security::PasswordBytesForRevision(password, params.R));
    if (auth.status == security::TParamsStatus::Ok && auth.accepted == security::TPasswordKind::Owner) return true;
  }
  return false;
}

bool TMainForm::SaveForVerb() {
  SaveWasSuccessful = false;
  donotopeninadobenow = true;
  SaveActionExecute();
  donotopeninadobenow = false;
  if (!SaveWasSuccessful) VerbError(QStringLiteral("could not write ") + QString::fromStdString(afilename.string()));
  return SaveWasSuccessful;
}

bool TMainForm::PrintForVerb(const QString& device) {
  // Only the device name chooses the printer; a driver or port given after it is the
  // platform's business.
  const QPrinterInfo info = device.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(device);
  if (info.isNull()) {
    VerbError(device.isEmpty() ? QStringLiteral("there is no default printer.")
                               : QStringLiteral("there is no printer named ") + device);
    return false;
  }
  ThePrinter().setPrinterName(info.printerName());
  autoprintmode = true;
  const bool printed = FilePrint1Click();
  autoprintmode = false;
  if (!printed) VerbError(QStringLiteral("printing on ") + info.printerName() + QStringLiteral(" failed."));
  return printed;
}

}  // namespace vellumor
