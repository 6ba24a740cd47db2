// pdfprobe --edit-picture OBJ SCRIPT [--discard] --save OUT_DIR FILE: the picture stored as PDF
// object OBJ goes to the bitmap editor window (offscreen) as the picture list hands it over, the
// script runs while the window is shown, the window is left with "use changes" (or, with
// --discard, "don't use changes"), and the document is saved as OUT_DIR/<stem>-edited.pdf.
// Script lines: those of --bitmap (ProbeBitmap.h), with `tool` and `set` reaching the window's
// buttons and option controls; a menu item's or button's object name runs it; `negate` and
// `rotright` invert the colours and turn the picture 90 degrees clockwise, one undo point each.
// One JSON line: opened, the picture record, the script's error, the messages shown, whether
// the picture was taken back, the saved file and the save's result. Changed pictures are saved
// without the JPEG option, so lossless pictures stay exact.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeBitmap.h"
#include "app/MainForm.h"
#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureGeometry.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"

namespace probe::pictureeditor {

namespace fs = std::filesystem;

// One line through the window; false with `error` set when it cannot be read.
inline bool RunEditorLine(vellumor::TDIBMainForm& w, const std::string& line, std::string& error) {
  using namespace vellumor;
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty() || words[0][0] == '#') return true;
  TMDIChild& f = *w.MDIChild1;
  const std::string& c = words[0];
  if (QAction* a = w.Action(QString::fromStdString(c))) {
    if (!a->isEnabled()) {
      error = c + " is disabled";
      return false;
    }
    a->trigger();
    return true;
  }
  if (c == "negate") {
    if (!f.SaveForUndo()) return true;
    DibInvert(f.di, TPixelScope{f.selaktiv ? &f.seldib : nullptr, {}});
    f.PaintBox1Paint();
    return true;
  }
  if (c == "rotright") {
    dib turned = RotRight(f.di);
    if (!turned.poi || !f.SaveForUndo()) return true;
    f.FinishDraging();
    f.di = std::move(turned);
    newdib(f.seldib, DibWidth(f.di), DibHeight(f.di), 1);
    f.selaktiv = false;
    w.SetZoom(f.zoomin, f.zoomout);
    return true;
  }
  if (c == "tool" && words.size() == 2) {
    static const std::map<std::string, TEditorTool> tools{
        {"zoom", TEditorTool::zoom},   {"hand", TEditorTool::hand},       {"select", TEditorTool::select},
        {"freesel", TEditorTool::freesel}, {"magic", TEditorTool::magic}, {"drop", TEditorTool::drop},
        {"brush", TEditorTool::brush}, {"clone", TEditorTool::clone},     {"replace", TEditorTool::replace},
        {"retouch", TEditorTool::retouch}, {"fill", TEditorTool::fill},   {"text", TEditorTool::text},
        {"line", TEditorTool::line},   {"shape", TEditorTool::shape}};
    const auto it = tools.find(words[1]);
    if (it == tools.end()) {
      error = "unknown tool " + words[1];
      return false;
    }
    w.ToolButtons[it->second]->click();
    return true;
  }
  if (c == "set" && words.size() == 3) {
    const std::map<std::string, QWidget*> controls{
        {"width", w.BreitEdit},   {"kind", w.TypBox},          {"style", w.StilBox},       {"tolerance", w.TolEdit},
        {"fillstyle", w.FillStyleBox}, {"direction", w.DirectBox}, {"clonemode", w.CloneBox}, {"retouchmode", w.RetouchBox},
        {"size", w.SizeEdit},     {"shape", w.FormBox},        {"hardness", w.HardEdit},   {"density", w.DensEdit},
        {"transparency", w.OpaCityEdit}};
    const auto it = controls.find(words[1]);
    int64_t v = 0;
    if (it == controls.end() || !probe::bitmap::Number(words[2], v)) {
      error = "cannot read \"" + line + "\"";
      return false;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(it->second)) spin->setValue(static_cast<int>(v));
    if (auto* box = qobject_cast<QComboBox*>(it->second)) box->setCurrentIndex(static_cast<int>(v));
    return true;
  }
  std::istringstream one(line);
  return probe::bitmap::RunScript(f, one, error);
}

inline int Run(const std::string& objtext, const fs::path& script, bool discard, const fs::path& savedir,
               const std::vector<fs::path>& inputs, const std::function<std::string(const std::string&)>& json) {
  using namespace vellumor;
  gdi::SetScreenLogPixels(96);
  if (inputs.size() != 1) {
    std::fprintf(stderr, "usage: pdfprobe --edit-picture OBJ SCRIPT [--discard] --save OUT_DIR FILE\n");
    return 2;
  }
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", script.string().c_str());
    return 2;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const int32_t obj = std::atoi(objtext.c_str());
  std::vector<std::string> messages;
  std::string error;
  bool shown = false;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      messages.push_back(r.text.toStdString());
      return r.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : r.defaultButton;
    }
    if (r.kind != ModalRequest::Dialog) return 0;
    auto* editor = dynamic_cast<TDIBMainForm*>(r.dialog);
    if (!editor) return QDialog::Accepted;
    shown = true;
    editor->resize(900, 700);
    editor->show();
    for (const std::string& line : lines)
      if (error.empty()) RunEditorLine(*editor, line, error);
    if (discard || !error.empty()) editor->FileExitdontbtnClick();
    else editor->FileExitItemClick();
    editor->hide();
    return QDialog::Accepted;
  });
  const fs::path& file = inputs.front();
  TMainForm form;
  const bool opened = form.openthePDFnow(file);
  // Changed pictures are written losslessly, so the comparison can be exact.
  if (form.CompressAsJPEGCheck) form.CompressAsJPEGCheck->setChecked(false);
  int32_t index = -1;
  for (uint32_t i = 0; opened && i < form.bilder.Count(); ++i)
    if (form.bilder[i].obj == obj && !form.bilder[i].isform) index = static_cast<int32_t>(i);
  bool modified = false;
  if (index >= 0) {
    form.EditListPicture(static_cast<uint32_t>(index));
    modified = form.bilder[static_cast<uint32_t>(index)].changed;
  }
  const fs::path out = savedir / (file.stem().string() + "-edited.pdf");
  int32_t saved = 0;
  if (opened && form.pages.Count() > 0) {
    form.notrealsave = 1;
    saved = form.SaveDocumentTo(out, false);
    form.notrealsave = 0;
  }
  SetModalResponder({});
  std::string msgs;
  for (const std::string& m : messages) msgs += std::string(msgs.empty() ? "" : ",") + json(m);
  std::printf("{\"file\":%s,\"opened\":%s,\"picture\":%d,\"shown\":%s,\"error\":%s,\"taken\":%s,\"messages\":[%s],"
              "\"saved\":%s,\"save\":%d}\n",
              json(file.string()).c_str(), opened ? "true" : "false", index, shown ? "true" : "false", json(error).c_str(),
              modified ? "true" : "false", msgs.c_str(), json(out.string()).c_str(), saved);
  return opened && index >= 0 && error.empty() && saved == 1 ? 0 : 1;
}

}  // namespace probe::pictureeditor
