// The scanned-page editor's editing view: painting the exposed part of the view with the tool
// state drawn over it, the mouse and keys of the five tools, zoom steps, pasting, text typed at a
// click and cut into letters on Return, and pictures dropped into a drawn rectangle. Painting
// composes only the exposed part of the view from the model, so a page of thousands of objects at
// 300 % never needs a buffer of the whole view.
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <cstring>

#include "app/ColorComboBox.h"
#include "app/PictureWindows.h"
#include "app/Texts.h"
#include "convert/ScannedForm.h"
#include "images/BitmapUtilities.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

// A 24-bit picture of an RGB888 image.
dib ImageToDib(const QImage& image) {
  dib d;
  // The loop below reads three bytes per pixel, so the image is brought to RGB888 whatever format
  // it came in.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  newdib(d, rgb.width(), rgb.height(), 24);
  // An empty picture is the failure signal; AddTheText tests poi before it cuts letters from the
  // result.
  if (!d.poi) return d;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* src = rgb.constScanLine(y);
    uint8_t* dst = DibRow(d, rgb.height() - 1 - y);
    for (int x = 0; x < rgb.width(); ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return d;
}

}  // namespace

// Gives the paint box the size of the zoomed page, which sets the range of the scroll bars. A page
// of 320 x 200 at 150 % gives 480 x 300; a size that truncates to 0 becomes 1.
void TScannedForm::SizeView() {
  const double z = Zoom();
  const int w = static_cast<int>(std::trunc(page.Width() * z / 100)), h = static_cast<int>(std::trunc(page.Height() * z / 100));
  if (PaintBox3->width() != w || PaintBox3->height() != h) PaintBox3->resize(std::max(w, 1), std::max(h, 1));
}

// The exposed rectangle is in view pixels, and Compose gets it together with the zoom, so the
// returned piece is drawn at the rectangle's own corner. The rectangles and the typed text are
// drawn afterwards because they are tool state and not part of the page.
void TScannedForm::PaintBox3Paint(QPainter& p, const QRect& exposed) {
  if (!page.dibk.poi) return;
  const double z = Zoom();
  TComposeArgs a;
  a.zoom = z;
  a.left = exposed.left();
  a.top = exposed.top();
  a.width = exposed.width();
  a.height = exposed.height();
  a.hidebackground = Act("OptionsHidebackground1")->isChecked();
  a.marks = true;
  // During a drag the objects keep their places in the page; Compose only gets the offset from the
  // press point in view pixels. MoveSelected changes the page once, when the button is released.
  a.dragging = moveselected;
  a.dragx = movex - zeigx;
  a.dragy = movey - zeigy;
  const dib view = page.Compose(a);
  if (view.poi) p.drawImage(exposed.topLeft(), DibImage(view));
  if (inzeiger) {
    p.setPen(QPen(Qt::red));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(zeigx, zeigy), QPoint(movex, movey)).normalized());
  }
  if (bildeinf) {
    p.setPen(QPen(Qt::black));
    p.setBrush(QBrush(Qt::yellow, Qt::DiagCrossPattern));
    p.drawRect(QRect(QPoint(ziehx, ziehy), QPoint(bildx, bildy)).normalized());
  }
  DrawTypedText(p, z);
}

// Builds the font for both the preview and the final text, so that what is typed looks like what
// is added.
QFont TScannedForm::TextFont(int32_t height) const {
  QFont font = FontComboBox1->currentFont();
  font.setBold(FettCheck->isChecked());
  font.setUnderline(UnderLineCheck->isChecked());
  // Both renderings of added text mark the same pixels: no smoothing.
  font.setStyleStrategy(QFont::NoAntialias);
  // The height is the text's cell (ascent and descent), as the size field means it.
  font.setPixelSize(std::max(height, 1));
  // The pixel size is not the cell height, so the font is measured once and scaled by the ratio.
  // For a height of 24 and a measured cell of 28, 24 * 24 / 28 gives 20.57, rounded to 21.
  const int cell = QFontMetrics(font).height();
  if (cell > 0 && cell != height) font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
  return font;
}

// Previews the pending text. The click point, kept by StartText in page pixels, is the lower left
// corner of the text cell, so the top lies one height above it. AddTheText places the baseline by
// the same rule; a change here has to be made there too.
void TScannedForm::DrawTypedText(QPainter& p, double z) const {
  if (!textinsertmode) return;
  // The font size counts page pixels and is scaled for the view: 24 at 50 % is drawn 12 high.
  const int32_t height = static_cast<int32_t>(std::trunc(FontSizeEd->value() * z / 100));
  const QFont font = TextFont(height);
  const QFontMetrics fm(font);
  const int x = static_cast<int>(std::trunc(ziehx * z / 100));
  const int top = static_cast<int>(std::trunc(ziehy * z / 100)) - height;
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(font);
  p.setPen(FarloColorComboBox1->Selected());
  p.drawText(x, top + fm.ascent(), thetext);
  const int end = x + fm.horizontalAdvance(thetext);
  p.fillRect(end, top, 2, height, Qt::black);  // the caret
  // The red text after the caret is not part of thetext, and it drops the underline so that it
  // does not look like typed text.
  QFont hint = font;
  hint.setUnderline(false);
  p.setFont(hint);
  p.setPen(Qt::red);
  p.drawText(end + 4, top + fm.ascent(), Text(137));
}

// Ends text entry as well as the selection, but keeps thetext: letters not yet confirmed with
// Return show up again at the next click of the text tool.
void TScannedForm::DeSelectAll() {
  textinsertmode = false;
  page.DeSelectAll();
}

// Runs when a tool's action is triggered and can also be called with a name from code. Checking
// the action does not trigger it, so the call does not come back here.
void TScannedForm::ChooseTool(const char* name) {
  if (QAction* a = Act(name)) a->setChecked(true);
  // Choosing the picture tool drops a rectangle left half drawn or waiting for its second click.
  if (std::strcmp(name, "Bildeinfgen1") == 0) bildeinfmode = 0, bildeinf = false;
  DeSelectAll();
  setCursor(Qt::ArrowCursor);
  PaintBox3->update();
}

// Changes the zoom by the factor f and scrolls so that the clicked place comes to the middle. X /
// z does not depend on the zoom, so multiplying it by the new zoom gives the place in the resized
// view.
void TScannedForm::ZoomStep(double f, int32_t X, int32_t Y) {
  const double z = Zoom();
  const double px = std::nearbyint(X / z), py = std::nearbyint(Y / z);
  ZoomEd->setValue(ScannedZoomStep(z, f));
  // The zoom is read back because the field may limit the value, and the box is resized before the
  // scroll bars are used, since their maximum follows from its size.
  const double z2 = Zoom();
  SizeView();
  QScrollBar* h = ScrollBox3->horizontalScrollBar();
  QScrollBar* v = ScrollBox3->verticalScrollBar();
  // Half the visible width is taken off to centre the place: 1200 in a window 800 wide scrolls to
  // 800. Near the page's edges the clamp wins and the place stays off centre.
  h->setValue(std::clamp(static_cast<int>(std::lround(px * z2)) - ScrollBox3->width() / 2, 0, std::max(h->maximum(), 0)));
  v->setValue(std::clamp(static_cast<int>(std::lround(py * z2)) - ScrollBox3->height() / 2, 0, std::max(v->maximum(), 0)));
  PaintBox3->update();
}

void TScannedForm::PaintBox3MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t X, int32_t Y) {
  // The focus decides who hears the keyboard: ScrollBox3 takes typed letters, keyedit takes Delete
  // and the arrow keys. eventFilter tells the two apart by the watched widget.
  const bool text = Act("TextEinfgen1")->isChecked();
  (text ? static_cast<QWidget*>(ScrollBox3) : keyedit)->setFocus();
  const bool pointer = Act("Zeiger1")->isChecked(), zoom = Act("Zoom1")->isChecked();
  if (button == Qt::RightButton) {
    if (pointer) {
      // Kept in view pixels for Einfgen1Click, which pastes at the place where the menu was
      // opened.
      popupx = X, popupy = Y;
      const bool any = page.issomethingselected();
      for (const char* name : {"Kopieren1", "Lschen1", "Nachvorne1", "Nachhinten1", "ObjektezumHintergrundhinzufgen1"})
        PopupMenu1->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(any);
      PopupMenu1->findChild<QAction*>(QStringLiteral("Einfgen1"))->setEnabled(!page.CopyChars.empty());
      PopupMenu(PopupMenu1, PaintBox3->mapToGlobal(QPoint(X, Y)));
    } else if (zoom) {
      // The reciprocal of the left button's factor.
      ZoomStep(1 / 1.5, X, Y);
    }
    return;
  }
  if (text) {
    StartText(X, Y);
  } else if (Act("Bildeinfgen1")->isChecked()) {
    // With bildeinfmode set, the first corner stands and this press gives the second. Both flags
    // are cleared before InsertPic, because its file dialog lets paint and mouse events through
    // while it is open.
    if (bildeinfmode) {
      bildeinf = false;
      bildeinfmode = 0;
      InsertPic(ziehx, ziehy, X, Y);
    } else {
      bildeinf = true;
      ziehx = bildx = X;
      ziehy = bildy = Y;
    }
  } else if (Act("Hand1")->isChecked()) {
    // The press point stays fixed for the whole drag; PaintBox3MouseMove scrolls by the distance
    // from it.
    ziehen = true;
    ziehx = X, ziehy = Y;
  } else if (zoom) {
    ZoomStep(1.5, X, Y);
  } else if (pointer) {
    zeigx = movex = X;
    zeigy = movey = Y;
    inzeiger = true;
    // A press on a selected object starts a move, any other press a selection band. Both use zeigx
    // and zeigy as their start, and inzeiger has to be off during a move or a band would be drawn
    // too.
    if (page.PressOnSelected(X, Y, Zoom())) {
      moveselected = true;
      inzeiger = false;
    }
  }
  (void)shift;
}

void TScannedForm::PaintBox3MouseMove(int32_t X, int32_t Y) {
  if (bildeinf) {
    bildx = X, bildy = Y;
    PaintBox3->update();
  } else if (ziehen) {
    QScrollBar* h = ScrollBox3->horizontalScrollBar();
    QScrollBar* v = ScrollBox3->verticalScrollBar();
    // Scrolling moves the box under the mouse, so ziehx needs no update: pressed at 300 and now at
    // 280, the view scrolls by 20 and the mouse stands at 300 of the box again.
    h->setValue(std::clamp(h->value() + ziehx - X, 0, std::max(h->maximum(), 0)));
    v->setValue(std::clamp(v->value() + ziehy - Y, 0, std::max(v->maximum(), 0)));
  } else if (inzeiger || moveselected) {
    movex = X, movey = Y;
    PaintBox3->update();
  }
  Qt::CursorShape cursor = Qt::ArrowCursor;
  if (Act("TextEinfgen1")->isChecked() || Act("Bildeinfgen1")->isChecked()) cursor = Qt::CrossCursor;
  else if (Act("Hand1")->isChecked()) cursor = Qt::OpenHandCursor;
  else if (Act("Zoom1")->isChecked()) cursor = Qt::SizeAllCursor;
  if (PaintBox3->cursor().shape() != cursor) PaintBox3->setCursor(cursor);
}

void TScannedForm::PaintBox3MouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, int32_t X, int32_t Y) {
  if (bildeinf) {
    // The rectangle already waits for its second click, so the release of another button, such as
    // the right one, must not insert anything.
    if (bildeinfmode) return;
    // With the option on, the first release leaves the rectangle following the mouse and the next
    // press ends it. With the option off, the picture is inserted at this release.
    if (Act("OptionsWaitforsecondmouseclickwhenaddingapicture1")->isChecked()) {
      bildeinfmode = 1;
    } else {
      bildeinf = false;
      InsertPic(ziehx, ziehy, X, Y);
    }
  } else if (ziehen) {
    ziehen = false;
  } else if (inzeiger) {
    inzeiger = false;
    page.SelectInBand(X, Y, zeigx, zeigy, Zoom(), shift & Qt::ShiftModifier, shift & Qt::ControlModifier);
    PaintBox3->update();
  } else if (moveselected) {
    moveselected = false;
    const double z = Zoom();
    // The distance goes from view to page pixels: 30 at 150 % is 20. Fractions are cut towards
    // zero, so a tiny drag at a high zoom can move nothing.
    page.MoveSelected(static_cast<int32_t>(std::trunc((X - zeigx) / z * 100)),
                      static_cast<int32_t>(std::trunc((Y - zeigy) / z * 100)));
    SetChanged();
    PaintBox3->update();
  }
}

// Returns true for the keys it handles, which makes eventFilter swallow them. The steps are page
// pixels and do not depend on the zoom.
bool TScannedForm::keyeditKeyDown(int key, Qt::KeyboardModifiers shift) {
  const bool ctrl = shift & Qt::ControlModifier;
  const int32_t step = ctrl ? 10 : 1;
  switch (key) {
    case Qt::Key_Delete:
      page.DeleteSelected();
      break;
    case Qt::Key_Left:
      page.MoveSelected(-step, 0);
      break;
    case Qt::Key_Right:
      page.MoveSelected(step, 0);
      break;
    case Qt::Key_Up:
      page.MoveSelected(0, -step);
      break;
    case Qt::Key_Down:
      page.MoveSelected(0, step);
      break;
    default:
      return false;
  }
  SetChanged();
  PaintBox3->update();
  return true;
}

bool TScannedForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == keyedit) return keyeditKeyDown(key->key(), key->modifiers());
  // Typing is taken over only between StartText and AddTheText; at other times the scroll box
  // handles its keys itself.
  if (watched == ScrollBox3 && textinsertmode) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      AddTheText();
    } else if (key->key() == Qt::Key_Backspace) {
      thetext.chop(1);
      PaintBox3->update();
    } else if (!key->text().isEmpty() && key->text().front().unicode() >= 32) {
      TypeText(key->text());
    } else {
      // Keys without printable text, such as the arrows, and control characters below code 32,
      // such as Escape, go on to the scroll box.
      return false;
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TScannedForm::EditPaste1Click() {
  page.Paste();
  SetChanged();
  PaintBox3->update();
}

// Turns the place of the right click into page pixels: 300 at 150 % is 200.
void TScannedForm::Einfgen1Click() {
  const double z = Zoom();
  page.PasteAt(static_cast<int32_t>(std::trunc(popupx * 100 / z)), static_cast<int32_t>(std::trunc(popupy * 100 / z)));
  SetChanged();
  PaintBox3->update();
}

// The click is stored in page pixels, unlike the view pixels that the hand and picture tools keep
// in ziehx and ziehy, so the text stays in place when the zoom changes. Text already typed is not
// cleared; it moves to the new click.
void TScannedForm::StartText(int32_t X, int32_t Y) {
  const double z = Zoom();
  textinsertmode = true;
  ziehx = static_cast<int32_t>(std::trunc(X * 100 / z));
  ziehy = static_cast<int32_t>(std::trunc(Y * 100 / z));
  ScrollBox3->setFocus();
  PaintBox3->update();
}

void TScannedForm::TypeText(const QString& typed) {
  thetext += typed;
  PaintBox3->update();
}

// Turns the typed text into page objects by drawing it on white pictures of the page's size and
// cutting them up. Thanks to that size, a letter's place in the picture is its place on the page.
// The undo level is saved first, so it holds the page without the text.
void TScannedForm::AddTheText() {
  page.SaveForUndo();
  SetChanged();
  const int32_t size = static_cast<int32_t>(std::trunc(FontSizeEd->value()));
  const int w = page.Width(), h = page.Height();
  const QFont font = TextFont(size);
  const int ascent = QFontMetrics(font).ascent();
  auto render = [&](const QColor& colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.setPen(colour);
    // drawText wants the baseline: a click at y 100 with size 24 and ascent 19 gives 95.
    p.drawText(ziehx, ziehy - size + ascent, thetext);
    p.end();
    return ImageToDib(image);
  };
  if (!thetext.isEmpty()) {
    // The text is drawn twice because a light colour hardly differs from the white ground, while
    // black marks its pixels clearly.
    dib black = render(Qt::black);
    const dib colour = render(FarloColorComboBox1->Selected());
    if (!black.poi || !colour.poi) {
      ShowMessage(Text(132), QString(), QMessageBox::Critical);
    } else {
      // The letters are collected apart and join the page only after a complete cut, so a failure
      // leaves no partial word behind.
      std::vector<TCharObj> added;
      if (CutObjects(black, colour, added) == TScanResult::Done)
        for (TCharObj& o : added) page.charobjs.push_back(std::move(o));
      else
        ShowMessage(Text(132), QString(), QMessageBox::Critical);
    }
  }
  // The entry ends whether or not letters were added, and the focus returns to keyedit so that the
  // arrow keys work again.
  thetext.clear();
  textinsertmode = false;
  keyedit->setFocus();
  PaintBox3->update();
}

// Takes two opposite corners in view pixels, in any order, and converts them to page pixels. The
// box is at least 1 x 1, so a plain click without dragging still gives a size to fit into.
void TScannedForm::InsertPic(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const double z = Zoom();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto page_ = [z](int32_t v) { return static_cast<int32_t>(std::trunc(v * 100 / z)); };
  x1 = page_(x1), y1 = page_(y1), x2 = page_(x2), y2 = page_(y2);
  const int32_t bw = std::max(x2 - x1, 1), bh = std::max(y2 - y1, 1);
  if (ShowModal(OpenDialog1) == QDialog::Accepted) {
    for (const QString& file : OpenDialog1->selectedFiles()) {
      dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
      DIBCheckDepth16(picture);
      // A file that cannot be read is passed over without a message, and the remaining files are
      // still tried.
      if (!picture.poi) continue;
      // Each picture gets an undo level of its own, although all of them start at the same corner.
      page.SaveForUndo();
      SetChanged();
      int32_t breit = 0, hoch = 0;
      FitPictureSize(DibWidth(picture), DibHeight(picture), bw, bh, breit, hoch);
      dib resized = Resize(picture, breit, hoch, true);
      // When no resized picture could be made, the picture goes in at its own size.
      if (!page.AddPictureObject(x1, y1, resized.poi ? resized : picture))
        ShowMessage(Text(132), QString(), QMessageBox::Critical);
    }
  }
  PaintBox3->update();
}

}  // namespace vellumor
