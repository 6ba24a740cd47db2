/*
 * Builds the two scanning dialogs from what a scanner reports and holds the user's picks. Each
 * form creates its controls once in the constructor, and Fill then loads them with device data,
 * replacing earlier entries, so it has to run before the picks mean anything. The device form
 * hands back a name through Chosen, while the settings form leaves its values in the public
 * controls.
 */
#include "app/ScanDialogs.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>

#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

TSelectScannerForm::TSelectScannerForm(QWidget* parent)
    : TValueDialog(parent, "SelectScannerForm", QStringLiteral("Select scanner"), true) {
  DeviceList = new QListWidget(this);
  DeviceList->setObjectName(QStringLiteral("DeviceList"));
  AddRow(QString(), DeviceList);
  FinishLayout();
}

void TSelectScannerForm::Fill(const std::vector<scan::TScanDevice>& devices) {
  DeviceList->clear();
  names_.clear();
  for (const scan::TScanDevice& d : devices) {
    // Kept in step with the list rows, so a row number indexes names_ directly and the label never
    // has to be parsed.
    names_.push_back(d.name);
    DeviceList->addItem(QString::fromStdString(d.vendor + " " + d.model + " (" + d.name + ")"));
  }
  if (!names_.empty()) DeviceList->setCurrentRow(0);
}

std::string TSelectScannerForm::Chosen() const {
  const int row = DeviceList->currentRow();
  // Without a selection currentRow is -1, which fails the first test and gives an empty name.
  return row >= 0 && static_cast<size_t>(row) < names_.size() ? names_[static_cast<size_t>(row)] : std::string();
}

TScanSettingsForm::TScanSettingsForm(QWidget* parent)
    : TValueDialog(parent, "ScanSettingsForm", QStringLiteral("Scan"), true) {
  ModeBox = AddCombo(QStringLiteral("Mode:"), "ModeBox", {}, -1);
  ResolutionEd = AddSpinRow(QStringLiteral("Resolution:"), "ResolutionEd", 1, 9600, 150, 0, 1, QStringLiteral("dpi"));
  SourceBox = AddCombo(QStringLiteral("Source:"), "SourceBox", {}, -1);
  FinishLayout();
}

void TScanSettingsForm::Fill(const scan::TScanChoice& mode, const scan::TScanChoice& resolution,
                             const scan::TScanChoice& source) {
  for (auto [box, choice] : {std::pair{ModeBox, &mode}, std::pair{SourceBox, &source}}) {
    box->clear();
    for (const std::string& v : choice->values) box->addItem(QString::fromStdString(v));
    // findText gives -1 when the current value is not among the choices; max turns that into the
    // first entry.
    box->setCurrentIndex(std::max(0, box->findText(QString::fromStdString(choice->current))));
    box->setEnabled(choice->present && box->count() > 0);
  }
  ResolutionEd->setEnabled(resolution.present);
  if (!resolution.present) return;
  double lo = resolution.min, hi = resolution.max;
  // Listed values override min and max. They need not be sorted: 300, 75, 150 gives a range of 75
  // to 300.
  if (!resolution.values.empty()) {
    lo = QString::fromStdString(resolution.values.front()).toDouble();
    hi = lo;
    for (const std::string& v : resolution.values) {
      lo = std::min(lo, QString::fromStdString(v).toDouble());
      hi = std::max(hi, QString::fromStdString(v).toDouble());
    }
  }
  ResolutionEd->SetMinValue(lo);
  ResolutionEd->SetMaxValue(hi);
  if (!resolution.current.empty()) ResolutionEd->SetValue(QString::fromStdString(resolution.current).toDouble());
}

}  // namespace vellumor
