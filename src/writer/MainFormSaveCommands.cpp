// The save commands: Save, Save as (menu, tool bar and the "Save PDF file" tab's button), the
// close queries' Yes, and the copies that printing through another program and e-mail take.
// What the tabs choose (version, page mode, backups, encryption) reaches the writer as document
// fields set right before each save.
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

constexpr const char* kPageModeNames[6] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen", "/UseOC",
                                           "/UseAttachments"};

// insavedocument for the length of a command: closing the window is refused meanwhile.
class TSavingNow {
 public:
  explicit TSavingNow(bool& flag) : flag_(flag) { flag_ = true; }
  ~TSavingNow() { flag_ = false; }
  TSavingNow(const TSavingNow&) = delete;
  TSavingNow& operator=(const TSavingNow&) = delete;

 private:
  bool& flag_;
};

// The "Save PDF file" tab's "Show:" and "Save PDF as...", below the version box.
void AddSaveTabControls(TMainForm& form) {
  QWidget* tab = form.ShowPDFCheck ? form.ShowPDFCheck->parentWidget() : nullptr;
  if (!tab || !tab->layout()) return;
  auto* layout = static_cast<QVBoxLayout*>(tab->layout());
  const int at = layout->count() - 1;  // before the closing stretch
  auto* label = new QLabel(QStringLiteral("Show:"), tab);
  form.PageModeCombo = new QComboBox(tab);
  form.PageModeCombo->setObjectName(QStringLiteral("PageModeCombo"));
  form.PageModeCombo->addItems({QStringLiteral("Page only"), QStringLiteral("Page and Bookmarks"),
                                QStringLiteral("Page and Thumbnails"), QStringLiteral("Full screen mode"),
                                QStringLiteral("Page and optional content panel"),
                                QStringLiteral("Page and Attachments panel"), QStringLiteral("Maintain old setting")});
  label->setBuddy(form.PageModeCombo);
  form.SaveBtn = new QPushButton(QStringLiteral("Save PDF as..."), tab);
  form.SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  QObject::connect(form.SaveBtn, &QPushButton::clicked, &form, [&form] { form.SaveBtnClick(); });
  layout->insertWidget(at, label);
  layout->insertWidget(at + 1, form.PageModeCombo);
  layout->insertWidget(at + 2, form.SaveBtn);
}

}  // namespace

void TMainForm::BindSaveCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("SaveAction", [this] { SaveActionExecute(); });
  bind("FileSaveas1", [this] { SaveBtnClick(); });
  bind("ExtractPagesBtn", [this] { ExtractPagesBtnClick(); });
  BindSaveVariantCommands(bound);

  // Printing through another program and e-mail get a written copy; the document keeps its
  // name and modified mark.
  WriteDocumentCopy = [this](const std::filesystem::path& file) -> int32_t {
    TSavingNow saving(insavedocument);
    const int32_t saved = notrealsave;
    notrealsave = 1;
    const int32_t result = SaveWithChoices(file, false);
    notrealsave = saved;
    return result;
  };
  UpdateCopyCommands();
}

void TMainForm::ShowPageModeOfFile() {
  // The first call, when the tab is made, adds the tab's controls.
  if (!PageModeCombo) AddSaveTabControls(*this);
  if (!PageModeCombo) return;
  int index = 6;
  for (int i = 0; i < 6; ++i)
    if (oldpagemode == kPageModeNames[i]) index = i;
  PageModeCombo->setCurrentIndex(pagemodesetted ? index : 6);
}

bool TMainForm::EncryptOnSave() { return EncryptCheck && EncryptCheck->isChecked(); }

TRewriteWriteOptions TMainForm::EncryptedSaveOptions() {
  // The security tab as it stands; a protected file's own method while the user keeps it.
  TRewriteWriteOptions o = SecurityTabWriteOptions();
  o.encrypt = true;
  o.pdfVersionIndex = pdfversionindex;
  return o;
}

int32_t TMainForm::SaveWithChoices(const std::filesystem::path& fn, bool backuptarget) {
  auto* versions = findChild<QComboBox*>(QStringLiteral("PDFVersionBox"));
  pdfversionindex = versions ? versions->currentIndex() : 1;
  pagemodeindex = PageModeCombo ? PageModeCombo->currentIndex() : 6;
  createbackupcopy = CreateBackupCopyCheck && CreateBackupCopyCheck->isChecked();
  return SaveDocumentTo(fn, backuptarget);
}

void TMainForm::AfterSuccessfulSave() {
  SaveWasSuccessful = true;
  if (!donotopeninadobenow && ShowPDFCheck && ShowPDFCheck->isChecked())
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(afilename.string())));
}

void TMainForm::SaveActionExecute() {
  if (pages.Count() == 0) return;
  TSavingNow saving(insavedocument);
  if (afilename.empty()) {
    SaveBtnClick();
    return;
  }
  if (SaveWithChoices(afilename, true) == 1) AfterSuccessfulSave();
}

QString TMainForm::AskSaveAsName() {
  QString target = QString::fromStdString(afilename.string());
  if (!inautosavemode) {
    QFileDialog dialog(this, QStringLiteral("Save as"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (!target.isEmpty()) dialog.selectFile(target);
    if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    target = dialog.selectedFiles().first();
  } else if (!SaveDialog1FileName.isEmpty()) {
    target = SaveDialog1FileName;
  }
  return target;
}

void TMainForm::SaveBtnClick() {
  if (pages.Count() == 0) return;
  TSavingNow saving(insavedocument);
  const QString target = AskSaveAsName();
  if (target.isEmpty()) return;
  // An existing target is backed up as Save backs up its own file, encrypted or not.
  if (SaveWithChoices(target.toStdString(), true) == 1) AfterSuccessfulSave();
}

}  // namespace vellumor
