// The scanned-page editor from the command line:
//   pdfprobe --separate PICTURE [--thresholds A B] [--masks DIR]: the separation of a picture file:
//     the dominant grey m, the peaks, b, t1, t2 and every object's box (x, y, width, height); with
//     --masks the two masks and the two layers as PNG files in DIR.
//   pdfprobe --scanned SCRIPT --save OUT FILE: the first picture of page 1 of FILE in the editor,
//     the script's steps run on it (";" between steps; coordinates in page pixels of the picture):
//       thresholds A B | band X1 Y1 X2 Y2 | move DX DY | delete | text X Y SIZE WORDS... |
//       picture FILE X1 Y1 X2 Y2 | rotate left|right | return
//     and, after "return", the composed page put back and the document saved as OUT.
//   pdfprobe --difference MODE DX DY --page N FILE OUT.png: the difference view of page N in
//     mode 0, 1 or 2 written as a PNG file.
// One JSON line each; the messages the window would have shown go into it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/PictureWindows.h"
#include "convert/ScannedForm.h"
#include "convert/ScannedPage.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace probe::scanned {

namespace fs = std::filesystem;
using Json = std::function<std::string(const std::string&)>;

inline void PrintMessages(const std::vector<std::string>& messages, const Json& json) {
  if (messages.empty()) return;
  std::cout << ",\"messages\":[";
  for (size_t i = 0; i < messages.size(); ++i) std::cout << (i ? "," : "") << json(messages[i]);
  std::cout << "]";
}

inline int Separate(const std::vector<std::string>& args, const Json& json) {
  const fs::path picture = args[2];
  int32_t s1 = 10, s2 = 50;
  fs::path masks;
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--thresholds" && i + 2 < args.size()) {
      s1 = std::atoi(args[++i].c_str());
      s2 = std::atoi(args[++i].c_str());
    } else if (args[i] == "--masks" && i + 1 < args.size()) {
      masks = args[++i];
    }
  }
  const vellumor::dib in = vellumor::TScannedPage::IntakePicture(vellumor::OpenDib(picture, vellumor::kDibOpenAuto));
  vellumor::TScannedPage page;
  if (!in.poi || page.Separate(in, s1, s2) != vellumor::TScanResult::Done) {
    std::cout << "{\"picture\":" << json(picture.string()) << ",\"separated\":false}\n";
    return 1;
  }
  std::cout << "{\"picture\":" << json(picture.string()) << ",\"width\":" << page.Width() << ",\"height\":" << page.Height()
            << ",\"m\":" << page.stats.m << ",\"peaks\":[";
  for (size_t i = 0; i < page.stats.peaks.size(); ++i) std::cout << (i ? "," : "") << page.stats.peaks[i];
  std::cout << "],\"b\":" << page.stats.b << ",\"t1\":" << page.stats.t1 << ",\"t2\":" << page.stats.t2 << ",\"objects\":[";
  for (size_t i = 0; i < page.charobjs.size(); ++i) {
    const vellumor::TCharObj& o = page.charobjs[i];
    std::cout << (i ? "," : "") << "[" << o.x << "," << o.y << "," << vellumor::DibWidth(o.mask()) << ","
              << vellumor::DibHeight(o.mask()) << "]";
  }
  std::cout << "]}\n";
  if (!masks.empty()) {
    std::error_code ec;
    fs::create_directories(masks, ec);
    vellumor::SaveDib(page.dimask, masks / "background-mask.png", vellumor::kDibSavePng);
    vellumor::SaveDib(page.ditmask, masks / "text-mask.png", vellumor::kDibSavePng);
    vellumor::SaveDib(page.dibk, masks / "background.png", vellumor::kDibSavePng);
    vellumor::SaveDib(page.ditext, masks / "text.png", vellumor::kDibSavePng);
  }
  return 0;
}

// Runs one script step on the editor; false for a step it does not know.
inline bool Step(vellumor::TScannedForm& e, const std::string& step, std::deque<QString>& files, bool& returned) {
  std::istringstream in(step);
  std::string verb;
  in >> verb;
  if (verb.empty()) return true;
  if (verb == "thresholds") {
    double a = 10, b = 50;
    in >> a >> b;
    e.SchwellEd->setValue(a);
    e.SchwellWert2Ed->setValue(b);
    e.RenderAll();
  } else if (verb == "band") {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    in >> x1 >> y1 >> x2 >> y2;
    e.page.SelectInBand(x1, y1, x2, y2, 100, false, false);
  } else if (verb == "move") {
    int dx = 0, dy = 0;
    in >> dx >> dy;
    e.page.MoveSelected(dx, dy);
    e.SetChanged();
  } else if (verb == "delete") {
    e.keyeditKeyDown(Qt::Key_Delete, {});
  } else if (verb == "text") {
    int x = 0, y = 0, size = 24;
    in >> x >> y >> size;
    std::string words;
    std::getline(in, words);
    if (!words.empty() && words[0] == ' ') words.erase(0, 1);
    e.FontSizeEd->setValue(size);
    e.Act("TextEinfgen1")->trigger();
    e.StartText(x, y);
    e.TypeText(QString::fromStdString(words));
    e.AddTheText();
  } else if (verb == "picture") {
    std::string file;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    in >> file >> x1 >> y1 >> x2 >> y2;
    files.push_back(QString::fromStdString(file));
    e.InsertPic(x1, y1, x2, y2);
  } else if (verb == "rotate") {
    std::string side;
    in >> side;
    e.RotateExecute(side == "left");
  } else if (verb == "return") {
    returned = true;
  } else {
    return false;
  }
  return true;
}

inline int Scanned(const std::vector<std::string>& args, const Json& json) {
  std::string script, out, file;
  for (size_t i = 2; i < args.size(); ++i) {
    if (i == 2) script = args[i];
    else if (args[i] == "--save" && i + 1 < args.size()) out = args[++i];
    else file = args[i];
  }
  if (out.empty() || file.empty()) {
    std::cerr << "--scanned needs SCRIPT --save OUT FILE\n";
    return 1;
  }
  std::vector<std::string> messages;
  std::deque<QString> files;
  bool returned = false, known = true, saved = false, edited = false;
  size_t objects = 0;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) {
      messages.push_back(r.text.toStdString());
      return (r.buttons & QMessageBox::No) ? int(QMessageBox::No) : int(QMessageBox::Ok);
    }
    if (r.kind != vellumor::ModalRequest::Dialog) return 0;
    if (auto* fd = qobject_cast<QFileDialog*>(r.dialog)) {
      if (files.empty()) return QDialog::Rejected;
      fd->selectFile(files.front());
      files.pop_front();
      return QDialog::Accepted;
    }
    auto* editor = dynamic_cast<vellumor::TScannedForm*>(r.dialog);
    if (!editor) return QDialog::Rejected;
    editor->ZoomEd->setValue(100);
    std::stringstream steps(script);
    for (std::string step; std::getline(steps, step, ';');) known = Step(*editor, step, files, returned) && known;
    objects = editor->page.charobjs.size();
    return returned ? QDialog::Accepted : QDialog::Rejected;
  });
  {
    vellumor::TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    if (form.openthePDFnow(file) && form.pages.Count() > 0) {
      form.InterpretPageAgain(0);
      for (uint32_t i = 0; i < form.texte.Count(); ++i)
        if (form.texte[i].objtyp == vellumor::kObjPicture && form.texte[i].page == 1) {
          edited = form.EditPictureAsScannedPage(static_cast<int32_t>(i), false);
          break;
        }
      if (edited && returned) saved = form.SavePDFNEW(out) == 1;
    }
  }
  vellumor::SetModalResponder({});
  std::cout << "{\"document\":" << json(file) << ",\"edited\":" << (edited ? "true" : "false")
            << ",\"returned\":" << (returned ? "true" : "false") << ",\"objects\":" << objects
            << ",\"saved\":" << (saved ? "true" : "false");
  if (!known) std::cout << ",\"unknown_step\":true";
  PrintMessages(messages, json);
  std::cout << "}\n";
  return saved && known ? 0 : 1;
}

inline int Difference(const std::vector<std::string>& args, const Json& json) {
  if (args.size() < 9 || args[5] != "--page") {
    std::cerr << "--difference needs MODE DX DY --page N FILE OUT.png\n";
    return 1;
  }
  const int mode = std::atoi(args[2].c_str());
  const double dx = std::atof(args[3].c_str()), dy = std::atof(args[4].c_str());
  const int pagenr = std::atoi(args[6].c_str());
  const std::string file = args[7];
  const fs::path png = args[8];
  std::vector<std::string> messages;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) messages.push_back(r.text.toStdString());
    auto* d = r.kind == vellumor::ModalRequest::Dialog ? dynamic_cast<vellumor::TDifferenceModeForm*>(r.dialog) : nullptr;
    if (!d) return r.kind == vellumor::ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    (mode == 2 ? d->RadioButton3 : mode == 1 ? d->RadioButton1 : d->RadioButton2)->setChecked(true);
    d->DisplaceXEd->setValue(dx);
    d->DisplaceYEd->setValue(dy);
    return QDialog::Accepted;
  });
  bool written = false;
  int32_t w = 0, h = 0;
  {
    vellumor::TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    if (form.openthePDFnow(file)) {
      form.pageed->setValue(pagenr);
      form.ShowDifferenceBtnExecute();
      vellumor::TViewPicForm* viewer = form.ViewPicForm;
      if (viewer->di.poi) {
        w = vellumor::DibWidth(viewer->di), h = vellumor::DibHeight(viewer->di);
        written = vellumor::SaveDib(viewer->di, png, vellumor::kDibSavePng) == 1;
      }
      viewer->close();
    }
  }
  vellumor::SetModalResponder({});
  std::cout << "{\"document\":" << json(file) << ",\"page\":" << pagenr << ",\"mode\":" << mode << ",\"width\":" << w
            << ",\"height\":" << h << ",\"written\":" << (written ? "true" : "false");
  PrintMessages(messages, json);
  std::cout << "}\n";
  return written ? 0 : 1;
}

// Handles --separate, --scanned and --difference; false when the arguments are none of them.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const Json& json) {
  if (args.size() < 3) return false;
  if (args[1] == "--separate") {
    result = Separate(args, json);
    return true;
  }
  if (args[1] != "--scanned" && args[1] != "--difference") return false;
  startapplication();
  result = args[1] == "--scanned" ? Scanned(args, json) : Difference(args, json);
  return true;
}

}  // namespace probe::scanned
