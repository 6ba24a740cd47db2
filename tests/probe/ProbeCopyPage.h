// pdfprobe --copypage N --save OUT_DIR FILE...: every object of page N copied into the object
// clipboard and pasted on top of a new empty page at the end, then the document saved to
// OUT_DIR under the file's name. The page is added first: adding pages rebuilds the document,
// which empties the clipboard (its entries name the old document's fonts and pictures).
#pragma once

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"

namespace probe::copypage {

namespace fs = std::filesystem;

inline bool Parse(const std::string& arg, int& i, int argc, char** argv, int& page) {
  if (arg != "--copypage" || i + 1 >= argc) return false;
  page = std::atoi(argv[++i]);
  return true;
}

inline int Run(int page, const fs::path& savedir, const std::vector<fs::path>& files,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  int status = 0;
  for (const fs::path& f : files) {
    vellumor::TMainForm form;
    form.resize(1200, 1000);
    form.show();
    const bool opened = form.openthePDFnow(f);
    bool ok = opened && page >= 1 && static_cast<uint32_t>(page) <= form.pages.Count();
    uint32_t copied = 0;
    int32_t selected = 0, target = 0;
    std::string saved;
    auto trigger = [&form](const char* name) {
      QAction* a = form.Act(QString::fromLatin1(name));
      if (!a || !a->isEnabled()) return false;
      a->trigger();
      QApplication::processEvents();
      return true;
    };
    auto show = [&form](int32_t p) {
      form.pageed->setValue(p);
      form.PaintBox1->repaint();
      QApplication::processEvents();
    };
    if (ok) {
      // The build keeps the program's resources one folder above the probe.
      const fs::path here = QCoreApplication::applicationDirPath().toStdString();
      if (!fs::exists(here / "empty.dat") && fs::exists(here.parent_path() / "empty.dat"))
        form.progpath = QString::fromStdString(here.parent_path().string());
      const uint32_t before = form.pages.Count();
      ok = trigger("PagesAddnewandemptypage1") && form.pages.Count() == before + 1;
    }
    if (ok) {
      target = static_cast<int32_t>(form.pages.Count());
      show(page);
      trigger("EditSelectall1");
      ok = trigger("EditCopy1");
      copied = form.copytexte.Count();
    }
    if (ok) {
      show(target);
      ok = trigger("EditPaste1");
      for (uint32_t i = 0; i < form.texte.Count(); ++i) selected += form.texte[i].selected && form.texte[i].page == target;
    }
    if (ok && !savedir.empty()) {
      const fs::path out = savedir / f.filename();
      form.notrealsave = 1;
      if (form.SaveDocumentTo(out, false) == 1) saved = out.string();
      form.notrealsave = 0;
    }
    if (!ok || (!savedir.empty() && saved.empty())) status = 1;
    std::printf("{\"file\":%s,\"opened\":%s,\"ok\":%s,\"page\":%d,\"newpage\":%d,\"copied\":%u,\"selected\":%d,\"saved\":%s}\n",
                json(f.string()).c_str(), opened ? "true" : "false", ok ? "true" : "false", page, target, copied, selected,
                json(saved).c_str());
    std::fflush(stdout);
  }
  return status;
}

}  // namespace probe::copypage
