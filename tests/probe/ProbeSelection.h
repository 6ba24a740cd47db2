// pdfprobe --selectall FILE...: shows each page at 96 dpi and 100 %, runs Edit › Select all with
// every kind of object admitted and prints the frames it made. One JSON line per file: "pages",
// per page its number, whether it lies upright and uncropped, its annotations' count and
// "frames", each with the object's index in the page's objects, its kind and its box [left, top,
// right, bottom] in points from the top left of the media box as it lies unturned.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerMove.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"

namespace probe::selection {

namespace fs = std::filesystem;

inline const char* KindName(uint8_t t) {
  switch (t) {
    case vellumor::kObjText: return "text";
    case vellumor::kObjPicture: return "picture";
    case vellumor::kObjPath: return "path";
    default: return "other";
  }
}

inline std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

inline int Run(const std::vector<fs::path>& files, const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  vellumor::TMainForm form;
  form.resize(1200, 1000);
  form.show();
  form.Act(QStringLiteral("selectallcheck"))->trigger();
  for (const fs::path& f : files) {
    const bool ok = form.openthePDFnow(f);
    std::string pages;
    for (uint32_t p = 1; ok && p <= form.pages.Count(); ++p) {
      if (form.zoomed) form.zoomed->setValue(100);
      form.pageed->setValue(p);
      form.SetScrollposToPage();
      // The text runs' rectangles and the forms' outlines are measured as the page is painted.
      form.PaintBox1->repaint();
      QApplication::processEvents();
      vellumor::EditSelectall1Click(form);
      const double s = form.ViewDpi() / 72.0 * form.zoomed->value() / 100.0;
      std::string frames;
      for (uint32_t i = 0; i < form.texte.Count(); ++i) {
        const vellumor::ttext& o = form.texte[i];
        if (o.page != static_cast<int32_t>(p) || !o.selected || o.saveclippath || o.restoreclippath) continue;
        int32_t l, t, r, b;
        vellumor::calcMinMaxTextMark(l, t, r, b, o.selectedhhrect);
        if (!frames.empty()) frames += ",";
        frames += "{\"object\":" + std::to_string(i) + ",\"kind\":\"" + KindName(o.objtyp) + "\",\"box\":[" +
                  Number(l / s) + "," + Number(t / s) + "," + Number(r / s) + "," + Number(b / s) + "]}";
      }
      const vellumor::TPageRec& page = form.pages[p - 1];
      // Pages turned or cropped lie otherwise in other readers' device space.
      const bool upright = page.rotate % 360 == 0 && page.pagebox.x1 == page.mediabox.x1 &&
                           page.pagebox.y1 == page.mediabox.y1 && page.pagebox.x2 == page.mediabox.x2 &&
                           page.pagebox.y2 == page.mediabox.y2;
      if (!pages.empty()) pages += ",";
      pages += "{\"page\":" + std::to_string(p) + ",\"upright\":" + (upright ? "true" : "false") +
               ",\"annotations\":" + std::to_string(page.annots ? page.annots->Count() : 0) + ",\"frames\":[" +
               frames + "]}";
      vellumor::EditSelectnothing1Click(form);
      for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
    }
    std::printf("{\"file\":%s,\"ok\":%s,\"pages\":[%s]}\n", json(f.string()).c_str(), ok ? "true" : "false",
                pages.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace probe::selection
