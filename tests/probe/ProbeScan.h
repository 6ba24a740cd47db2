// pdfprobe --scan [--insert] [--page N] [--option K=V]... --save OUT [PDF]: opens PDF (a new
// document without it), scans one page as Page > "Scan new page..." does (with --insert, "Scan
// and insert new page..." before page N) and saves the document as OUT. --option device=NAME
// picks the scanner (e.g. test; else the first found); every other option is set on the device
// by its name after the scan dialog's values. One JSON line: the document, its pages after the
// scan, whether OUT was written, and the messages the window would have shown.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "ProbePageOps.h"
#include "app/MainForm.h"
#include "app/ScanDialogs.h"
#include "platform/ModalHook.h"

namespace probe::scanpage {

namespace fs = std::filesystem;

// Handles --scan; false when the arguments are not such a run.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const std::function<std::string(const std::string&)>& json) {
  if (args.size() < 2 || args[1] != "--scan") return false;
  std::string out, pdf, device;
  std::vector<std::pair<std::string, std::string>> options;
  bool insert = false;
  int page = 1;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--insert") insert = true;
    else if (args[i] == "--page" && i + 1 < args.size()) page = std::atoi(args[++i].c_str());
    else if (args[i] == "--save" && i + 1 < args.size()) out = args[++i];
    else if (args[i] == "--option" && i + 1 < args.size()) {
      const std::string& kv = args[++i];
      const size_t eq = kv.find('=');
      if (eq == std::string::npos) continue;
      if (kv.substr(0, eq) == "device") device = kv.substr(eq + 1);
      else options.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else pdf = args[i];
  }
  result = 1;
  if (out.empty()) {
    std::cerr << "--scan needs --save OUT\n";
    return true;
  }
  startapplication();
  std::vector<std::string> messages;
  // The scan dialog is taken as the device offers it; the device list takes the first device.
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) messages.push_back(r.text.toStdString());
    if (r.kind != vellumor::ModalRequest::Dialog) return 1024;
    return dynamic_cast<vellumor::TScanSettingsForm*>(r.dialog) || dynamic_cast<vellumor::TSelectScannerForm*>(r.dialog)
               ? 1
               : 0;
  });
  bool saved = false;
  uint32_t pages = 0;
  {
    vellumor::TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    const fs::path empty = probe::pageops::EmptyTemplate(args[0]);
    if (!empty.empty()) form.progpath = QString::fromStdString(empty.parent_path().string());
    form.scandevice = device;
    form.scanoptions = options;
    const bool opened = pdf.empty() || form.openthePDFnow(pdf);
    const uint32_t before = form.pages.Count();
    if (opened) {
      if (form.pageed) form.pageed->setValue(page);
      if (insert) form.ScanandInsertExecute();
      else form.PageScannewpage1Click();
      if (form.pages.Count() > before) saved = form.SavePDFNEW(out) == 1;
    }
    pages = form.pages.Count();
  }
  vellumor::SetModalResponder({});
  std::cout << "{\"document\":" << json(pdf) << ",\"pages\":" << pages << ",\"saved\":" << (saved ? "true" : "false");
  if (!messages.empty()) {
    std::cout << ",\"messages\":[";
    for (size_t i = 0; i < messages.size(); ++i) std::cout << (i ? "," : "") << json(messages[i]);
    std::cout << "]";
  }
  std::cout << "}\n";
  result = saved ? 0 : 1;
  return true;
}

}  // namespace probe::scanpage
