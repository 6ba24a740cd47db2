// pdfprobe --pictureop OPS --save DIR FILE...: the picture and colour commands run on each file
// in the window without dialogs, then the document saved as DIR/<stem>-pictures.pdf. OPS is a
// list separated by ";" of:
//   add:FILE:P:X1,Y1,X2,Y2[:back|angle=A|every=S,T|key=RGB,T]   a picture file placed on page P
//   empty[:RATIO]                     an empty white picture added to the list (ratio 1)
//   background:FILE[:A-B|aspect|back|opacity=N]                   a picture behind or over pages
//   import:FILE[,FILE...]             each picture as a new last page
//   paste                             the clipboard's picture on the current page
//   web:URL                           the page at URL captured and placed on the current page
//   delete:P:I | replace:P:I:FILE | saveas:P:I:FILE   picture object I (from 1) of page P
//   convert:gray|bw=N|cmyk|rgb|visible|separate
//   export:DIR:DPI                    pages as DIR/page0001.png ...
//   folder:DIR:FIND:NEW:TOL           the picture FIND replaced by NEW in every PDF file of DIR
// One JSON line per file: whether it opened, each op's result, the messages shown, pages, the
// saved file and the save's result.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AddPicForm.h"
#include "app/EnterPassForm.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"

namespace probe::pictureops {

namespace fs = std::filesystem;

// Empty pieces are kept, so the result has at least one element: "a;;b" gives "a", "", "b", and an
// empty string gives one empty piece. RunOp relies on this when it reads f[0] without a check.
// There is no escaping, so no piece can contain the separator.
inline std::vector<std::string> SplitOn(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1) out.push_back(s.substr(start, at - start));
  out.push_back(s.substr(start));
  return out;
}

// The picture objects of page p (from 1), in content order.
inline std::vector<int32_t> PictureObjectsOf(vellumor::TMainForm& form, int32_t p) {
  std::vector<int32_t> out;
  // InterpretPageAgain counts pages from 0, while the page field of the objects counts from 1. The
  // page is interpreted again on each call because earlier ops may have changed its content; the
  // indices returned are positions in form.texte as it stands now.
  form.InterpretPageAgain(p - 1);
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == vellumor::kObjPicture && form.texte[i].page == p) out.push_back(static_cast<int32_t>(i));
  return out;
}

// Splits one op at ":" and runs the branch its verb selects, returning a short status for the JSON
// line. An op with too few fields matches no branch and ends as "unknown". files and bwvalue are
// shared with the modal responder in Run, so a branch fills them before it calls the command whose
// dialog needs them.
inline std::string RunOp(vellumor::TMainForm& form, const std::string& op, std::deque<QString>& files, int& bwvalue) {
  using namespace vellumor;
  const std::vector<std::string> f = SplitOn(op, ':');
  const std::string& verb = f[0];
  TAddPicForm* dialog = form.AddPicForm;
  auto page = [&](const std::string& s) {
    const int p = std::atoi(s.c_str());
    if (form.pageed) form.pageed->setValue(p);
    return p;
  };
  // Failure shows as a null poi, which the callers test before they use the picture.
  auto load = [](const std::string& file) {
    dib d = OpenDib(fs::path(file), kDibOpenAuto);
    DIBCheckDepth16(d);
    return d;
  };
  if (verb == "add" && f.size() >= 4) {
    page(f[2]);
    const std::vector<std::string> r = SplitOn(f[3], ',');
    // The rectangle is checked before the picture is loaded, so this early return has nothing to
    // free.
    if (r.size() != 4) return "bad rectangle";
    dib picture = load(f[1]);
    if (!picture.poi) return "unreadable";
    bool key = false;
    uint32_t keycolour = 0, tol = 0;
    // The dialog belongs to the form and outlives this op, so the three settings are reset first;
    // otherwise "back", "angle" or "every" from an earlier add would still apply.
    dialog->PasteinBackCheck->setChecked(false);
    dialog->WinkelEd->SetValue(0);
    dialog->AddToAllPagesCheck->setChecked(false);
    for (size_t i = 4; i < f.size(); ++i) {
      const std::string& o = f[i];
      if (o == "back") dialog->PasteinBackCheck->setChecked(true);
      // rfind with position 0 is a prefix test, and the 6 skips the characters of "angle=".
      if (o.rfind("angle=", 0) == 0) dialog->WinkelEd->SetValue(std::atof(o.c_str() + 6));
      if (o.rfind("every=", 0) == 0) {
        const std::vector<std::string> st = SplitOn(o.substr(6), ',');
        dialog->AddToAllPagesCheck->setChecked(true);
        // "every=2,3" sets the start page to 2 and the step to 3; "every=2" leaves the step at 1.
        dialog->StartPageEd->SetValue(std::atoi(st[0].c_str()));
        dialog->EveryxPageEd->SetValue(st.size() > 1 ? std::atoi(st[1].c_str()) : 1);
      }
      if (o.rfind("key=", 0) == 0) {
        const std::vector<std::string> kt = SplitOn(o.substr(4), ',');
        key = true;
        keycolour = static_cast<uint32_t>(std::stoul(kt[0], nullptr, 16));
        // Swaps the outer bytes so that red ends up lowest: FF8000 becomes 0080FF.
        keycolour = (keycolour >> 16 & 255) | (keycolour & 0xFF00) | (keycolour & 255) << 16;  // RRGGBB
        tol = kt.size() > 1 ? static_cast<uint32_t>(std::atoi(kt[1].c_str())) : 0;
      }
    }
    form.FillPictureList();
    // The count is taken after the list is filled, so a higher count later can only come from the
    // picture being added.
    const uint32_t before = form.bilder.Count();
    dialog->AddNewDIBPicNow(picture, key, keycolour, tol);
    // Freed before the count is compared, so both outcomes release the picture.
    FreeDib(picture);
    if (form.bilder.Count() == before) return "not added";
    const float x1 = std::stof(r[0]), y1 = std::stof(r[1]), x2 = std::stof(r[2]), y2 = std::stof(r[3]);
    // The corners may be given in either order: 10,200,110,50 gives left 10, right 110, bottom 50
    // and top 200.
    form.picleft = std::min(x1, x2), form.picright = std::max(x1, x2);
    form.picbottom = std::min(y1, y2), form.pictop = std::max(y1, y2);
    form.specialrotation = false;
    form.AddNewPic();
    return "ok";
  }
  if (verb == "empty") {
    form.FillPictureList();
    const uint32_t before = form.bilder.Count();
    dialog->AddNewEmptyPicNow(f.size() > 1 ? std::atof(f[1].c_str()) : 1.0);
    return form.bilder.Count() > before ? "ok" : "not added";
  }
  if (verb == "background" && f.size() >= 2) {
    dib picture = load(f[1]);
    if (!picture.poi) return "unreadable";
    // Without an A-B option both stay 0 and are passed on like that.
    int from = 0, to = 0;
    bool aspect = false, back = false;
    double opacity = 100;
    for (size_t i = 2; i < f.size(); ++i) {
      const std::string& o = f[i];
      if (o == "aspect") aspect = true;
      else if (o == "back") back = true;
      else if (o.rfind("opacity=", 0) == 0) opacity = std::atof(o.c_str() + 8);
      else if (o.find('-') != std::string::npos) {
        // atoi stops at the "-", so "3-7" gives 3 here, and the next line reads 7 from just behind
        // it.
        from = std::atoi(o.c_str());
        to = std::atoi(o.c_str() + o.find('-') + 1);
      }
    }
    form.AddPictureToBackground(picture, from, to, aspect, back, opacity);
    FreeDib(picture);
    return "ok";
  }
  if (verb == "import" && f.size() >= 2) {
    QStringList list;
    for (const std::string& s : SplitOn(f[1], ',')) list << QString::fromStdString(s);
    form.ImportPictureFiles(list);
    return "ok";
  }
  if (verb == "paste") {
    form.PastePictureFromClipboardExecute();
    return "ok";
  }
  // The address is cut from the whole op, because splitting at ":" has already broken it after its
  // scheme. With nothing after "web:" the op ends as "unknown".
  if (verb == "web" && op.size() > 4) return form.InsertWebsiteNow(QString::fromStdString(op.substr(4))) ? "ok" : "not placed";
  if ((verb == "delete" || verb == "replace" || verb == "saveas") && f.size() >= 3) {
    const int p = page(f[1]);
    const std::vector<int32_t> objects = PictureObjectsOf(form, p);
    const int i = std::atoi(f[2].c_str());
    // i is tested for being below 1 first, so the cast never sees a negative number.
    if (i < 1 || static_cast<size_t>(i) > objects.size()) return "no such picture";
    // The three commands below take no arguments; the object they act on is set here.
    form.popupobjnr = objects[static_cast<size_t>(i - 1)];
    // Queued before the command runs, because the responder takes the front entry when a file
    // dialog opens.
    if (f.size() > 3) files.push_back(QString::fromStdString(f[3]));
    if (verb == "delete") form.DelPicClick();
    if (verb == "replace") form.ReplacePicClick();
    if (verb == "saveas") form.SavePicClick();
    return "ok";
  }
  if (verb == "convert" && f.size() >= 2) {
    const std::string& how = f[1];
    if (how == "gray") form.Action2Execute();
    else if (how.rfind("bw=", 0) == 0) {
      // Must be set before the next call, during which the responder copies it into the threshold
      // dialog.
      bwvalue = std::atoi(how.c_str() + 3);
      form.ConvertToBlackWhiteExecute();
    } else if (how == "cmyk") form.ConvertToCMYKExecute();
    else if (how == "rgb") form.ConvertToRGBExecute();
    else if (how == "visible") form.Action20Execute();
    else if (how == "separate") form.SeparateBtnExecute();
    else return "unknown conversion";
    return "ok";
  }
  if (verb == "export" && f.size() >= 3) {
    std::vector<int32_t> failed;
    const int32_t written = form.ExportPagesAsPictures(fs::path(f[1]) / "page", ".png", vellumor::kDibSavePng,
                                                       std::atof(f[2].c_str()), 1,
                                                       static_cast<int32_t>(form.pages.Count()), failed);
    return "written " + std::to_string(written) + ", failed " + std::to_string(failed.size());
  }
  if (verb == "folder" && f.size() >= 5) {
    dib search = load(f[2]), replacement = load(f[3]);
    if (!search.poi || !replacement.poi) return "unreadable";
    DepthUpTo(search, 24);
    const auto r = form.ReplacePicturesInFolder(fs::path(f[1]), search, replacement, std::atoi(f[4].c_str()));
    return "changed " + std::to_string(r.changed) + ", unchanged " + std::to_string(r.unchanged) + ", failed " +
           std::to_string(r.failed);
  }
  return "unknown";
}

// Runs all ops on each input in turn, saves a copy and prints one JSON line. Returns 1 when at
// least one file was not saved, else 0; a failure does not stop the files after it.
inline int Run(const std::string& ops, const fs::path& savedir, const std::vector<fs::path>& inputs,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  std::vector<std::string> messages;
  std::deque<QString> files;
  int bwvalue = 50;
  vellumor::TBlackWhiteTresholdForm* bwform = nullptr;
  // Answers every modal request in place of a user. It captures locals by reference, so it has to
  // be removed before this function returns.
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message) {
      messages.push_back(r.text.toStdString());
      return r.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : r.defaultButton;
    }
    if (r.kind != vellumor::ModalRequest::Dialog) return 0;
    if (auto* fd = qobject_cast<QFileDialog*>(r.dialog)) {
      // With no file queued the dialog is cancelled.
      if (files.empty()) return QDialog::Rejected;
      fd->selectFile(files.front());
      files.pop_front();
      return QDialog::Accepted;
    }
    // A protected file is not opened: the password prompt would be answered forever.
    if (dynamic_cast<vellumor::TEnterPassForm*>(r.dialog)) return QDialog::Rejected;
    // The special dialogs are tested before the general acceptance at the end, which would
    // otherwise accept them without their values.
    if ((bwform = dynamic_cast<vellumor::TBlackWhiteTresholdForm*>(r.dialog))) {
      bwform->TrennED->setValue(bwvalue);
      return QDialog::Accepted;
    }
    return QDialog::Accepted;
  });
  int status = 0;
  for (const fs::path& file : inputs) {
    messages.clear();
    // A new form for each file, so dialog settings and the picture list do not carry over to the
    // next one.
    vellumor::TMainForm form;
    const bool opened = form.openthePDFnow(file);
    std::string results;
    if (opened)
      for (const std::string& op : SplitOn(ops, ';')) {
        // Allows a trailing or doubled ";".
        if (op.empty()) continue;
        results += std::string(results.empty() ? "" : ",") + "{\"op\":" + json(op) + ",\"result\":" +
                   json(RunOp(form, op, files, bwvalue)) + "}";
      }
    const fs::path out = savedir / (file.stem().string() + "-pictures.pdf");
    int32_t saved = 0;
    // For a file that did not open or has no pages, saved stays 0, which counts as a failure
    // below.
    if (opened && form.pages.Count() > 0) {
      // Set only around the save and cleared straight after it.
      form.notrealsave = 1;
      saved = form.SaveDocumentTo(out, false);
      form.notrealsave = 0;
    }
    if (saved != 1) status = 1;
    std::string msgs;
    for (const std::string& m : messages) msgs += std::string(msgs.empty() ? "" : ",") + json(m);
    std::printf("{\"file\":%s,\"opened\":%s,\"ops\":[%s],\"messages\":[%s],\"pages\":%u,\"saved\":%s,\"save\":%d}\n",
                json(file.string()).c_str(), opened ? "true" : "false", results.c_str(), msgs.c_str(),
                form.pages.Count(), json(out.string()).c_str(), saved);
    // Each finished line gets out even if a later file ends the process.
    std::fflush(stdout);
  }
  vellumor::SetModalResponder({});
  return status;
}

}  // namespace probe::pictureops
