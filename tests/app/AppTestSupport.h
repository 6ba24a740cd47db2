// Shared by the window tests: a responder for the modal hook that records every message box
// and answers dialogs as scripted, so no test ever blocks on a window.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <string>
#include <vector>

#include <QLineEdit>
#include <deque>

#include "app/EnterPassForm.h"
#include "document/PageRec.h"
#include "support/DocumentTestSupport.h"
#include "platform/ModalHook.h"

namespace testsupport {

struct Responder {
  std::vector<vellumor::ModalRequest> messages;
  // The answer to message boxes that offer it; otherwise Ok.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  // A file dialog is accepted with this file selected; without one it is cancelled.
  QString fileToOpen;
  // The password dialog takes these in turn; when none is left it is cancelled.
  std::deque<QString> passwords;
  int passwordDialogs = 0;

  Responder() {
    vellumor::SetModalResponder([this](const vellumor::ModalRequest& r) -> int {
      if (r.kind == vellumor::ModalRequest::Dialog) {
        if (auto* pass = dynamic_cast<vellumor::TEnterPassForm*>(r.dialog)) {
          ++passwordDialogs;
          if (passwords.empty()) return QDialog::Rejected;
          pass->PassEd->setText(passwords.front());
          passwords.pop_front();
          return QDialog::Accepted;
        }
        auto* dialog = qobject_cast<QFileDialog*>(r.dialog);
        if (!dialog || fileToOpen.isEmpty()) return QDialog::Rejected;
        dialog->selectFile(fileToOpen);
        return QDialog::Accepted;
      }
      messages.push_back(r);
      return (r.buttons & answer) ? answer : QMessageBox::Ok;
    });
  }
  ~Responder() { vellumor::SetModalResponder({}); }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
};

// "translate.dat" with an English column and one translated column (language 1).
inline std::string GermanDictionary(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  auto int32 = [](int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
  };
  std::string out = int32(30) + int32(static_cast<int32_t>(pairs.size()));
  for (const auto& [english, german] : pairs) {
    for (const std::u16string* cell : {&english, &german}) {
      out += int32(static_cast<int32_t>(cell->size()));
      for (char16_t c : *cell) out += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    }
    for (int c = 2; c < 30; ++c) out += int32(0);
  }
  return out;
}

}  // namespace testsupport
