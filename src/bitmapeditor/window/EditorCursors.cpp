/*
 * Draws the editor's numbered tool cursors with QPainter and hands them out by number.
 * EditorCursor looks the number up in a map that is filled once, on the first call, from small
 * drawing functions for the cross-hair and the tool signs. DrawnCursor runs such a function once
 * for each pen, so a sign must draw with the pen it is given and leave it unchanged.
 */
#include "bitmapeditor/window/EditorCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace vellumor {

namespace {

// The sign is drawn twice: wide in white, then thin in black.
QCursor DrawnCursor(int hotX, int hotY, const std::function<void(QPainter&)>& sign) {
  QPixmap pix(32, 32);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    sign(p);
  }
  // Painting has to end before the pixmap is handed to the cursor.
  p.end();
  return QCursor(pix, hotX, hotY);
}

// The lines meet at (8, 8), the hot spot given with it.
void Cross(QPainter& p) {
  p.drawLine(8, 1, 8, 15);
  p.drawLine(1, 8, 15, 8);
}

void Plus(QPainter& p) {
  p.drawLine(24, 19, 24, 27);
  p.drawLine(20, 23, 28, 23);
}

void Minus(QPainter& p) { p.drawLine(20, 23, 28, 23); }

void SelectSign(QPainter& p) {
  p.save();
  // Only the line style changes, so colour and width stay those of the current pass; restore gives
  // Plus and Minus their solid pen back.
  QPen pen = p.pen();
  pen.setStyle(Qt::DotLine);
  p.setPen(pen);
  p.drawRect(13, 13, 9, 7);
  p.restore();
}

void FreeSign(QPainter& p) {
  QPainterPath path(QPointF(13, 20));
  path.cubicTo(15, 10, 20, 24, 23, 13);
  p.drawPath(path);
}

void WandSign(QPainter& p) {
  p.drawLine(13, 22, 21, 14);
  p.drawLine(21, 11, 21, 13);
  p.drawLine(23, 14, 25, 14);
}

const std::map<int32_t, QCursor>& Cursors() {
  // Pixmaps need a running QGuiApplication, so the first call must come after it is created.
  static const std::map<int32_t, QCursor> cursors = [] {
    std::map<int32_t, QCursor> c;
    c[1001] = QCursor(Qt::SizeAllCursor);
    c[1002] = DrawnCursor(7, 7, [](QPainter& p) {
      p.drawEllipse(2, 2, 10, 10);
      p.drawLine(12, 12, 18, 18);
    });
    c[1003] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      p.drawEllipse(14, 14, 7, 7);
    });
    c[1004] = DrawnCursor(8, 8, Cross);
    c[1005] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      p.drawLine(13, 22, 22, 13);
    });
    c[1006] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      p.drawRect(13, 13, 7, 5);
      p.drawEllipse(17, 16, 7, 6);
    });
    c[1007] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      SelectSign(p);
    });
    c[1008] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      FreeSign(p);
    });
    // The pipette's point is its tip, bottom left.
    c[1009] = DrawnCursor(1, 20, [](QPainter& p) {
      p.drawLine(1, 20, 11, 10);
      p.drawLine(9, 8, 13, 12);
      p.drawRect(12, 4, 5, 5);
    });
    c[1010] = QCursor(Qt::IBeamCursor);
    c[1011] = DrawnCursor(8, 8, [](QPainter& p) {
      Cross(p);
      WandSign(p);
    });
    // The bucket pours at its bottom left.
    c[1012] = DrawnCursor(2, 20, [](QPainter& p) {
      p.drawLine(2, 14, 2, 20);
      p.drawRect(6, 8, 9, 9);
      p.drawLine(6, 8, 2, 14);
    });
    const std::pair<int32_t, std::function<void(QPainter&)>> signs[] = {
        {1013, [](QPainter& p) { WandSign(p), Plus(p); }},   {1014, [](QPainter& p) { WandSign(p), Minus(p); }},
        {1015, [](QPainter& p) { SelectSign(p), Plus(p); }}, {1016, [](QPainter& p) { SelectSign(p), Minus(p); }},
        {1017, [](QPainter& p) { FreeSign(p), Plus(p); }},   {1018, [](QPainter& p) { FreeSign(p), Minus(p); }}};
    // Captured by reference: DrawnCursor finishes with the function before the loop moves on. Odd
    // numbers from 1013 add a plus to the tool's sign, even ones a minus.
    for (const auto& [number, sign] : signs) c[number] = DrawnCursor(8, 8, [&sign](QPainter& p) { Cross(p), sign(p); });
    return c;
  }();
  return cursors;
}

}  // namespace

QCursor EditorCursor(int32_t number) {
  const auto it = Cursors().find(number);
  return it == Cursors().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

}  // namespace vellumor
