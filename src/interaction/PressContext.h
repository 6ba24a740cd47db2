// What a press on the page view computes once and hands to every routine it calls.
#pragma once

#include <QGuiApplication>

#include "app/MainForm.h"

namespace vellumor {

struct TMainForm::TPressContext {
  Qt::MouseButton button = Qt::LeftButton;
  Qt::KeyboardModifiers shift;  // delivered with the event
  int32_t wx = 0, wy = 0;       // window point of PaintBox1
  int32_t u = 0, v = 0;         // window point minus the page's paint position
  int32_t X = 0, Y = 0;         // page pixels of the unturned page image
  int32_t page = 0;             // 1-based
  int32_t W = 0, H = 0;         // the page's pixel size at its last rendering
  int32_t dpi = 96;
  double zoom = 100;
  bool doubleclick = false;     // the second press of a double click
  TScreenRect pressrect;
  float px = 0, py = 0;
  bool hit = false, found = false, repaint = false;
  // The tools: the page they work on, set from the page number box, and scratch bounds of their
  // hit tests.
  int32_t pagenr = 0;
  float minx = 0, miny = 0, maxx = 0, maxy = 0;
  // Page pixels per page unit and per inch.
  double s() const { return dpi / 72.0 * zoom / 100.0; }
  double f() const { return dpi * zoom / 100.0; }
};

// The modifier keys as the keyboard has them now.
inline Qt::KeyboardModifiers KeyState() { return QGuiApplication::queryKeyboardModifiers(); }

// A page-relative point (u, v) of a page w x h pixels painted in state t (0 upright, 1 a quarter
// to the left, 2 a quarter to the right, 3 half a turn) in pixels of the unturned page.
inline void UnturnPoint(int32_t t, int32_t u, int32_t v, int32_t w, int32_t h, int32_t& x, int32_t& y) {
  switch (t) {
    case 1: x = w - v - 1, y = u; break;
    case 2: x = v, y = h - u - 1; break;
    case 3: x = w - u - 1, y = h - v - 1; break;
    default: x = u, y = v; break;
  }
}

}  // namespace vellumor
