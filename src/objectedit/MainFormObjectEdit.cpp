// The window's side of regenerating pages and of the document clean-up commands: the page box
// follows the page in work, the view is repainted, and Escape stops between pages.
#include <QImage>
#include <QDoubleSpinBox>

#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"
#include "render/PageObjectRelease.h"

namespace vellumor {

void TMainForm::BindObjectEditCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("RepaitFileAction", [this] { RepaitFileActionExecute(); });
  bind("RemoveAllPictures", [this] { RemoveAllPicturesExecute(); });
  bind("RemoveText", [this] { RemoveTextExecute(); });
  bind("RemoveDuplicatepages", [this] { RemoveDuplicatepagesExecute(); });
  bind("RemoveDoublicatePagesComparePixelsAction", [this] { RemoveDoublicatePagesComparePixelsActionExecute(); });
}

namespace {

// Before each page: stop on Escape, else show the page's number in the page box.
std::function<bool(int32_t)> PageByPage(TMainForm& form) {
  return [&form](int32_t page) {
    if (form.escapepressed) return false;
    if (form.pageed) form.pageed->setValue(page);
    return true;
  };
}

}  // namespace

void TMainForm::RepaitFileActionExecute() {
  escapepressed = false;
  if (pages.Count() == 0) return;
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  RegenerateAllPages(PageByPage(*this));
  RepaintView();
}

void TMainForm::RemoveAllPicturesExecute() {
  escapepressed = false;
  RemoveObjectsOfKind(false, PageByPage(*this));
  RepaintView();
}

void TMainForm::RemoveTextExecute() {
  escapepressed = false;
  RemoveObjectsOfKind(true, PageByPage(*this));
  RepaintView();
}

void TMainForm::RemoveDuplicatepagesExecute() {
  if (MarkDuplicatePagesByContent() > 0) DeleteMarkedPagesExecute();
}

void TMainForm::RemoveDoublicatePagesComparePixelsActionExecute() {
  escapepressed = false;
  const uint32_t count = pages.Count();
  for (uint32_t i = 0; i < count; ++i) pages[i].deleted = false;
  // Each page painted whole into a picture of its own size: the view's cached bitmaps hold only
  // what was shown, and at whatever zoom it had.
  auto render = [this](uint32_t index) {
    QImage image(1, 1, QImage::Format_RGB32);
    // PaintPage sizes its box to the page and asks for another pass when that changed it.
    for (int pass = 0; pass < 4; ++pass) {
      const QSize size = PaintBox5->size();
      if (image.size() != size && size.width() > 0 && size.height() > 0) image = QImage(size, QImage::Format_RGB32);
      image.fill(Qt::white);
      gdi::TCanvas canvas(&image);
      bool again = false;
      donotpaintthenext = false;
      isthispagepainted = false;
      PaintPage(canvas, static_cast<int32_t>(index) + 1, 100, false, 1.0f, 5, 5, again, PaintBox5, true, false);
      canvas.ReleasePainter();
      if (!again && PaintBox5->size() == image.size()) break;
    }
    isthispagepainted = false;
    return image;
  };
  QImage previous;
  for (uint32_t i = 0; i < count; ++i) {
    if (escapepressed) return;
    if (pageed) pageed->setValue(static_cast<int>(i) + 1);
    const bool held = pages[i].interpreted;
    QImage current = render(i);
    // A page painted only for the comparison gives its objects back.
    if (!held) ReleasePageObjects(*this, static_cast<int32_t>(i) + 1);
    if (i > 0 && !current.isNull() && current.height() > 1 && current == previous) pages[i].deleted = true;
    previous = std::move(current);
    KeepResponsive();
  }
  DeleteMarkedPagesExecute();
}

}  // namespace vellumor
