// Scanning through the scanner library (platform/scan): a device is found (the preset one, the
// only one, or the user's choice), the settings dialog stands for the scanner's own, and the
// picture comes straight from the frames into a bitmap for UseScannedDib.
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/MainForm.h"
#include "app/ScanDialogs.h"
#include "platform/ModalHook.h"
#include "platform/scan/SaneScanner.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

void ShowScanError(const std::string& text) {
  ShowMessage(QStringLiteral("Scanning failed: ") + QString::fromStdString(text), QString(), QMessageBox::Critical);
}

// Returns the device name, or an empty string when the search fails, nothing is found or the
// dialog is cancelled. The first two cases have already shown a message, so a caller that gets an
// empty name can simply stop.
std::string ChooseScanner(TMainForm& form, scan::TSaneLibrary& sane, bool ask) {
  std::vector<scan::TScanDevice> devices;
  if (!sane.Devices(devices)) {
    ShowScanError(sane.Error());
    return {};
  }
  if (devices.empty()) {
    ShowMessage(QStringLiteral("No scanner was found."), QString(), QMessageBox::Warning);
    return {};
  }
  // With ask false a single device is taken without a dialog; with ask true the list is shown even
  // for one device.
  if (devices.size() == 1 && !ask) return devices[0].name;
  TSelectScannerForm dialog(&form);
  dialog.Fill(devices);
  if (ShowModal(&dialog) != QDialog::Accepted) return {};
  return dialog.Chosen();
}

}  // namespace

void TMainForm::BindScanningCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("PageSelectScanner1", [this] { PageSelectScanner1Click(); });
  bind("PageScannewpage1", [this] { PageScannewpage1Click(); });
  bind("ScanandInsert", [this] { ScanandInsertExecute(); });
}

void TMainForm::PageSelectScanner1Click() {
  scan::TSaneLibrary sane;
  if (!sane.Ok()) {
    ShowScanError(sane.Error());
    return;
  }
  ChooseScanner(*this, sane, true);
}

void TMainForm::PageScannewpage1Click() {
  // ScanImageNow takes no argument and does not set this flag, so a command has to set it before
  // the call, or the value of the previous command would still hold.
  ScanmodeAddPages = true;
  ScanImageNow();
}

void TMainForm::ScanandInsertExecute() {
  if (PageControl2 && ListView1 && PageControl2->tabText(PageControl2->currentIndex()) == QLatin1String("Pages")) {
    QTreeWidgetItem* item = ListView1->currentItem();
    const int index = item ? ListView1->indexOfTopLevelItem(item) : -1;
    // Rows count from 0 and the page box from 1, so row 0 gives page 1. An item that is current
    // but not selected leaves the page box as it is.
    if (index >= 0 && item->isSelected() && pageed) pageed->setValue(index + 1);
  }
  ScanmodeAddPages = false;
  ScanImageNow();
}

void TMainForm::ScanImageNow() {
  scan::TSaneLibrary sane;
  if (!sane.Ok()) {
    ShowScanError(sane.Error());
    return;
  }
  // A preset name skips both the search and the question.
  const std::string device = scandevice.empty() ? ChooseScanner(*this, sane, false) : scandevice;
  if (device.empty()) return;
  scan::TScanner scanner;
  if (!scanner.Open(device)) {
    ShowScanError(device + ": " + scanner.Error());
    return;
  }
  TScanSettingsForm settings(this);
  settings.Fill(scanner.Choice("mode"), scanner.Choice("resolution"), scanner.Choice("source"));
  if (ShowModal(&settings) != QDialog::Accepted) return;
  std::vector<std::pair<std::string, std::string>> values;
  // A disabled box adds no value, so that option of the scanner is left unset here.
  if (settings.ModeBox->isEnabled()) values.emplace_back("mode", settings.ModeBox->currentText().toStdString());
  if (settings.SourceBox->isEnabled()) values.emplace_back("source", settings.SourceBox->currentText().toStdString());
  // Written without decimals: 300.0 becomes "300".
  if (settings.ResolutionEd->isEnabled())
    values.emplace_back("resolution", QString::number(settings.ResolutionEd->Value(), 'f', 0).toStdString());
  // The preset options go last, so they are set after the dialog's choices.
  values.insert(values.end(), scanoptions.begin(), scanoptions.end());
  // The first option the scanner refuses ends the scan before any picture is acquired.
  for (const auto& [name, value] : values)
    if (!scanner.SetOption(name, value)) {
      ShowScanError(scanner.Error());
      return;
    }
  // Cleared before and after the scan, so an earlier Escape does not count for this scan, nor this
  // scan's Escape for later work.
  escapepressed = false;
  bool cancelled = false;
  SetProStatus(0);
  dib picture = scanner.Acquire([this] { return AbortRequested(); }, [this](int p) { SetProStatus(p); }, cancelled);
  SetProStatus(0);
  escapepressed = false;
  // No picture means either a cancel, which ends silently, or a failure, which is reported.
  if (!picture.poi) {
    if (!cancelled) ShowScanError(scanner.Error());
    return;
  }
  UseScannedDib(std::move(picture));
}

}  // namespace vellumor
