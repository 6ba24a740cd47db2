// pdfprobe --guiwalk FILE...: walks every page of each file in the window as a user would, at
// 96 dpi and 100 %, with the Pointer tool: the page shown, Edit › Select all, the pointer moved
// over a grid of points of the page, Select nothing, and on a page with annotations one of them
// dragged 10 page pixels right and down through the window system. The moves must not
// render a page (feedback is drawn over the page's cached picture). One window for all files.
// One JSON line per file: whether it opened, pages walked, moves made, pages rendered during
// moves ("movepaints", during the drags' moves "dragpaints"), drags, objects Select all took and
// the messages the walk raised after the opening.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTest>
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

namespace probe::guiwalk {

namespace fs = std::filesystem;

constexpr int kGrid = 6;  // moves per row and column of the grid

// The window point of view pixel (x, y) of the page view.
inline QPoint GuiWalkWindowPoint(vellumor::TMainForm& form, QPoint view) {
  return form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(view));
}

// The part of page p's painted rectangle that the view shows, in view pixels.
inline QRect GuiWalkShownPart(vellumor::TMainForm& form, const vellumor::TPageRec& page) {
  const bool sideways = form.PaintingState(page) == 1 || form.PaintingState(page) == 2;
  const QRect painted(page.paintposx, page.paintposy, sideways ? page.pixheight : page.pixwidth,
                      sideways ? page.pixwidth : page.pixheight);
  return painted.intersected(form.PaintBox1->rect());
}

inline int Run(const std::vector<fs::path>& files, const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  std::vector<std::string> messages;
  bool opening = false;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Message && !opening) messages.push_back(r.text.toStdString());
    return r.kind == vellumor::ModalRequest::Dialog ? 0 : static_cast<int>(r.defaultButton == QMessageBox::NoButton
                                                                                ? QMessageBox::Ok
                                                                                : r.defaultButton);
  });
  vellumor::TMainForm form;
  form.resize(1200, 1000);
  form.show();
  form.ToolCommand(form.Act(QStringLiteral("Zeiger1Btn")));
  form.Act(QStringLiteral("selectallcheck"))->trigger();
  QWindow* window = form.windowHandle();
  for (const fs::path& f : files) {
    messages.clear();
    form.modifieddocument = false;
    opening = true;
    const bool ok = form.openthePDFnow(f);
    opening = false;
    int pages = 0, moves = 0, drags = 0;
    int64_t movepaints = 0, dragpaints = 0, selected = 0;
    for (uint32_t p = 1; ok && p <= form.pages.Count(); ++p) {
      form.zoomed->setValue(100);
      form.pageed->setValue(p);
      form.SetScrollposToPage();
      form.PaintBox1->repaint();
      QApplication::processEvents();
      ++pages;
      vellumor::EditSelectall1Click(form);
      for (uint32_t i = 0; i < form.texte.Count(); ++i)
        selected += form.texte[i].page == static_cast<int32_t>(p) && form.texte[i].selected;
      form.PaintBox1->repaint();
      QApplication::processEvents();
      vellumor::TPageRec& page = form.pages[p - 1];
      const QRect shown = GuiWalkShownPart(form, page);
      if (shown.width() > 2 && shown.height() > 2) {
        const int64_t before = form.paintpagecalls;
        for (int gy = 0; gy < kGrid; ++gy)
          for (int gx = 0; gx < kGrid; ++gx) {
            const QPoint at(shown.left() + 1 + (shown.width() - 3) * gx / (kGrid - 1),
                            shown.top() + 1 + (shown.height() - 3) * gy / (kGrid - 1));
            QTest::mouseMove(window, GuiWalkWindowPoint(form, at));
            QApplication::processEvents();
            ++moves;
          }
        movepaints += form.paintpagecalls - before;
      }
      vellumor::EditSelectnothing1Click(form);
      form.PaintBox1->repaint();
      QApplication::processEvents();
      // The first annotation whose middle the view shows, dragged and put back by Undo.
      const double fi = form.ViewDpi() * form.zoomed->value() / 100.0;
      for (uint32_t n = 0; page.annots && n < page.annots->Count(); ++n) {
        const vellumor::TComment& c = (*page.annots)[n];
        if (c.kind == 0) continue;
        const vellumor::TScreenRect r = vellumor::AnnotationPixelRect(c, fi, page.pagebox.x1);
        const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Page pixels of the unturned page to view pixels as the page is painted.
        auto view = [&](QPoint q) {
          const int32_t W = page.pixwidth, H = page.pixheight;
          QPoint v = q;
          switch (form.PaintingState(page)) {
            case 1: v = QPoint(q.y(), W - 1 - q.x()); break;
            case 2: v = QPoint(H - 1 - q.y(), q.x()); break;
            case 3: v = QPoint(W - 1 - q.x(), H - 1 - q.y()); break;
            default: break;
          }
          return v + QPoint(page.paintposx, page.paintposy);
        };
        if (!shown.contains(view(from)) || !shown.contains(view(from + QPoint(10, 10)))) continue;
        QTest::mousePress(window, Qt::LeftButton, {}, GuiWalkWindowPoint(form, view(from)));
        QApplication::processEvents();
        const int64_t before = form.paintpagecalls;
        for (int i = 1; i <= 4; ++i) {
          QTest::mouseMove(window, GuiWalkWindowPoint(form, view(from + QPoint(10, 10) * i / 4)));
          QApplication::processEvents();
        }
        dragpaints += form.paintpagecalls - before;
        QTest::mouseRelease(window, Qt::LeftButton, {}, GuiWalkWindowPoint(form, view(from + QPoint(10, 10))));
        QApplication::processEvents();
        ++drags;
        break;
      }
      for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
      form.globalselected = false;
    }
    std::string said;
    for (const std::string& m : messages) said += (said.empty() ? "" : ",") + json(m);
    std::printf(
        "{\"file\":%s,\"ok\":%s,\"pages\":%d,\"moves\":%d,\"movepaints\":%lld,\"drags\":%d,\"dragpaints\":%lld,"
        "\"selected\":%lld,\"messages\":[%s]}\n",
        json(f.string()).c_str(), ok ? "true" : "false", pages, moves, static_cast<long long>(movepaints), drags,
        static_cast<long long>(dragpaints), static_cast<long long>(selected), said.c_str());
    std::fflush(stdout);
  }
  vellumor::SetModalResponder({});
  return 0;
}

}  // namespace probe::guiwalk
