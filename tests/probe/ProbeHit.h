// pdfprobe --hit PAGE:X,Y[;PAGE:X,Y...] [--zoom Z] [--only-text] FILE...: presses the left button
// of the pointer tool at each point and prints what the press took. X, Y are points (1/72 inch)
// from the top left of the page as shown; "@LIST" reads the points from a file, one a line.
// One JSON line per file: "hits", per point the handle codes, the selected annotation (from 1),
// the selected object's index in the page's objects, its kind and, for a text run, its text.
#pragma once

#include <QApplication>
#include <QDoubleSpinBox>
#include <QAction>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"

namespace probe::hit {

namespace fs = std::filesystem;

struct Point {
  int page = 0;
  double x = 0, y = 0;
};

inline std::vector<Point> ParsePoints(std::string spec) {
  if (!spec.empty() && spec[0] == '@') {
    std::ifstream in(spec.substr(1));
    std::stringstream all;
    all << in.rdbuf();
    spec = all.str();
  }
  std::vector<Point> out;
  for (char& c : spec)
    if (c == '\n' || c == '\r') c = ';';
  std::stringstream ss(spec);
  std::string item;
  while (std::getline(ss, item, ';')) {
    Point p;
    if (std::sscanf(item.c_str(), "%d:%lf,%lf", &p.page, &p.x, &p.y) == 3) out.push_back(p);
  }
  return out;
}

inline const char* KindName(uint8_t t) {
  switch (t) {
    case vellumor::kObjText: return "text";
    case vellumor::kObjPicture: return "picture";
    case vellumor::kObjPath: return "path";
    default: return "other";
  }
}

inline int Run(const std::string& spec, double zoom, bool onlytext, const std::vector<fs::path>& files,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  const std::vector<Point> points = ParsePoints(spec);
  vellumor::TMainForm form;
  form.resize(1200, 1000);
  form.show();
  if (onlytext) form.Act(QStringLiteral("SelectTextCheck"))->trigger();
  for (const fs::path& f : files) {
    const bool ok = form.openthePDFnow(f);
    if (form.zoomed) form.zoomed->setValue(zoom);
    std::string hits;
    int shown = -1;
    for (const Point& pt : points) {
      if (!ok || pt.page < 1 || static_cast<uint32_t>(pt.page) > form.pages.Count()) continue;
      if (pt.page != shown) {
        form.pageed->setValue(pt.page);
        form.SetScrollposToPage();
        form.PaintBox1->repaint();
        QApplication::processEvents();
        shown = pt.page;
      }
      const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(pt.page - 1)];
      const double s = form.ViewDpi() / 72.0 * form.zoomed->value() / 100.0;
      form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, page.paintposx + static_cast<int>(pt.x * s),
                              page.paintposy + static_cast<int>(pt.y * s));
      int object = -1;
      for (uint32_t i = 0; i < form.texte.Count() && object < 0; ++i)
        if (form.texte[i].selected && form.texte[i].page == pt.page) object = static_cast<int>(i);
      std::string kind = "none", text;
      if (object >= 0) {
        const vellumor::ttext& o = form.texte[static_cast<uint32_t>(object)];
        kind = KindName(o.objtyp);
        if (o.objtyp == vellumor::kObjText && o.textobj) {
          // The run's codes read through its font, as a copy of the text would give them.
          form.atext = &form.texte[static_cast<uint32_t>(object)];
          text = QString::fromStdU16String(form.MakeUpStr2tt2W(o.textobj->ntext)).toStdString();
        }
      }
      if (!hits.empty()) hits += ",";
      hits += "{\"page\":" + std::to_string(pt.page) + ",\"x\":" + std::to_string(pt.x) + ",\"y\":" +
              std::to_string(pt.y) + ",\"dragmod\":" + std::to_string(form.dragmod) + ",\"dragmod2\":" +
              std::to_string(form.dragmod2) + ",\"annotation\":" + std::to_string(form.apage ? form.apage->selcomment : 0) +
              ",\"object\":" + std::to_string(object) + ",\"kind\":\"" + kind + "\",\"text\":" + json(text) + "}";
      form.inzeigerselect = form.incanmoveselectedobjects = form.inmoveselectedobjects = false;
    }
    std::printf("{\"file\":%s,\"ok\":%s,\"hits\":[%s]}\n", json(f.string()).c_str(), ok ? "true" : "false",
                hits.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace probe::hit
