// The two small windows of scanning: the device list ("Select scanner...", and a scan when more
// than one device is found) and the scan settings that stand for a scanner's own dialog (mode,
// resolution, source, as far as the device offers them).
#pragma once

#include <string>
#include <vector>

#include "app/SettingsDialogs.h"
#include "platform/scan/SaneScanner.h"

class QListWidget;

namespace vellumor {

class TSelectScannerForm : public TValueDialog {
 public:
  explicit TSelectScannerForm(QWidget* parent = nullptr);
  QListWidget* DeviceList = nullptr;
  void Fill(const std::vector<scan::TScanDevice>& devices);
  // The selected device's name; empty without a selection.
  std::string Chosen() const;

 private:
  std::vector<std::string> names_;
};

class TScanSettingsForm : public TValueDialog {
 public:
  explicit TScanSettingsForm(QWidget* parent = nullptr);
  QComboBox* ModeBox = nullptr;
  TRxSpinEdit* ResolutionEd = nullptr;
  QComboBox* SourceBox = nullptr;
  // Takes the device's choices and current values; a choice it lacks is disabled.
  void Fill(const scan::TScanChoice& mode, const scan::TScanChoice& resolution, const scan::TScanChoice& source);
};

}  // namespace vellumor
