// pdfprobe --watermark SETTINGS.sgs [FILE...]: the watermark window's run with the settings of the
// file; files given replace its list. One JSON line per file (source, output, opened, saved),
// then one with the messages shown; the status is 1 when the settings did not load or a file
// failed.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "stamps/PDFWaterForm.h"

namespace probe::watermark {

namespace fs = std::filesystem;

inline int Run(const fs::path& settings, const std::vector<fs::path>& files,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  std::vector<std::string> messages;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) {
      messages.push_back(r.text.toStdString());
      return QMessageBox::Ok;
    }
    return QDialog::Rejected;
  });
  vellumor::TMainForm form;
  vellumor::TPDFWaterForm window(&form, &form);
  window.openresult = nullptr;
  int status = 0;
  if (!window.LoadSettingsFile(QString::fromStdU16String(settings.u16string()))) status = 1;
  if (status == 0) {
    if (!files.empty()) {
      window.ListBox1->clear();
      for (const fs::path& f : files) window.ListBox1->addItem(QString::fromStdU16String(f.u16string()));
    }
    for (const vellumor::TWatermarkResult& r : window.AddPDFBtnClick()) {
      std::printf("{\"source\":%s,\"output\":%s,\"opened\":%s,\"saved\":%s}\n", json(r.source.toStdString()).c_str(),
                  json(r.output.toStdString()).c_str(), r.opened ? "true" : "false", r.saved ? "true" : "false");
      if (!r.saved) status = 1;
    }
  }
  std::string all;
  for (const std::string& m : messages) all += std::string(all.empty() ? "" : ",") + json(m);
  std::printf("{\"messages\":[%s]}\n", all.c_str());
  vellumor::SetModalResponder({});
  return status;
}

}  // namespace probe::watermark
