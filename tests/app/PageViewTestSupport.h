// Shared by the pointer tests: a main window at 96 dpi showing a fixture on the Pages tab, with
// every message box recorded.
#pragma once

#include <QApplication>
#include <QDoubleSpinBox>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

namespace testsupport {

struct PageViewWindow {
  Responder responder;
  TempDir dir;
  vellumor::TMainForm form;
  std::filesystem::path file;
  PageViewWindow() {
    vellumor::gdi::SetScreenLogPixels(96);
    form.resize(1000, 1200);
    form.show();
  }
  // Writes the bytes under the name, checks them with qpdf, opens them and paints the page.
  bool OpenChecked(const std::string& bytes, const std::string& name) {
    file = dir / name;
    WriteBytes(file, bytes);
    const CommandResult check = Run({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const bool opened = form.openthePDFnow(file);
    form.PageControl2->setCurrentIndex(1);
    Repaint();
    return opened;
  }
  // Saves a copy under the name beside the fixture and checks it with qpdf; the path written.
  std::filesystem::path SaveChecked(const std::string& name) {
    return SaveCheckedCopy(form, dir / name);
  }
  void Repaint() {
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
  // View pixels of a page unit at the view's zoom.
  double S() const { return 96.0 / 72.0 * form.zoomed->value() / 100.0; }
  void Tool(const char* name) { form.ToolCommand(form.Act(QString::fromLatin1(name))); }
  // The selected objects but the clip save and restore markers, which a press takes along.
  std::vector<int> Selected() const {
    std::vector<int> out;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].selected && !form.texte[i].saveclippath && !form.texte[i].restoreclippath)
        out.push_back(static_cast<int>(i));
    return out;
  }
};

// Words and their left edges, as pdftotext -bbox gives them.
inline std::map<std::string, double> WordLefts(const std::filesystem::path& file) {
  const auto r = Run({"pdftotext", "-bbox", file.string(), "-"});
  std::map<std::string, double> words;
  const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="[-\d.]+" xMax="[-\d.]+" yMax="[-\d.]+">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), word), end; it != end; ++it)
    words[(*it)[2].str()] = std::stod((*it)[1].str());
  return words;
}

}  // namespace testsupport
