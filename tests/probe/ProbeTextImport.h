// pdfprobe --import-text TEXT --font FACE --size N [--embed] [--unicode] --save OUT [PDF]: opens
// PDF (a new document without it), imports the text file's lines as File > "Import text
// file..." does with the face and size the font dialog would give, and saves the document as
// OUT. One JSON line: the text file, the document, whether it opened, its pages before and after
// the import, whether OUT was written, and the messages the window would have shown.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "ProbePageOps.h"
#include "app/MainForm.h"
#include "core/PdfStrings.h"
#include "platform/ModalHook.h"

namespace probe::textimport {

namespace fs = std::filesystem;

// Handles --import-text; false when the arguments are not such a run.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const std::function<std::string(const std::string&)>& json) {
  if (args.size() < 3 || args[1] != "--import-text") return false;
  const fs::path text = args[2];
  std::string face = "Liberation Serif", out, pdf;
  double size = 12;
  bool embed = false, unicode = false;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--font" && i + 1 < args.size()) face = args[++i];
    else if (args[i] == "--size" && i + 1 < args.size()) size = std::atof(args[++i].c_str());
    else if (args[i] == "--embed") embed = true;
    else if (args[i] == "--unicode") unicode = true;
    else if (args[i] == "--save" && i + 1 < args.size()) out = args[++i];
    else pdf = args[i];
  }
  result = 1;
  if (out.empty()) {
    std::cerr << "--import-text needs --save OUT\n";
    return true;
  }
  startapplication();
  std::vector<std::string> messages;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) messages.push_back(r.text.toStdString());
    return r.kind == vellumor::ModalRequest::Dialog ? 0 : 1024;  // dialogs cancelled, boxes OK
  });
  bool saved = false, opened = false;
  uint32_t before = 0, pages = 0;
  {
    vellumor::TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPageSizeDialogCheck->setChecked(false);
    const fs::path empty = probe::pageops::EmptyTemplate(args[0]);
    if (!empty.empty()) form.progpath = QString::fromStdString(empty.parent_path().string());
    opened = pdf.empty() || form.openthePDFnow(pdf);
    before = opened ? form.pages.Count() : 0;
    if (opened && form.ImportTextLines(text, vellumor::Utf8ToUtf16(face), false, false, size, embed, unicode))
      saved = form.SavePDFNEW(out) == 1;
    pages = form.pages.Count();
  }
  vellumor::SetModalResponder({});
  std::cout << "{\"import\":" << json(text.string()) << ",\"document\":" << json(pdf) << ",\"opened\":" << (opened ? "true" : "false")
            << ",\"before\":" << before << ",\"pages\":" << pages << ",\"saved\":" << (saved ? "true" : "false");
  if (!messages.empty()) {
    std::cout << ",\"messages\":[";
    for (size_t i = 0; i < messages.size(); ++i) std::cout << (i ? "," : "") << json(messages[i]);
    std::cout << "]";
  }
  std::cout << "}\n";
  result = saved ? 0 : 1;
  return true;
}

}  // namespace probe::textimport
