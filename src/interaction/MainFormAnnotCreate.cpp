// Annotations made by a drag on the page view: the marker, line and arrow, free highlight, text
// markup over marked text and the point-list kinds, with the steps every new record shares.
#include <QAction>
#include <QDoubleSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "annotations/LoginName.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "core/DateTime.h"
#include "interaction/AnnotCreate.h"
#include "interaction/PointerCommon.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

void RepaintAnnotView(TMainForm& f) {
  if (f.PaintBox1) RepaintPageView(f.PaintBox1);
}

// Corners 1 and 3 make the left edge, 2 and 4 the right one, the same pairing of start and end
// corners that MergeTextMarks compares.
TTextMark SquareMark(float l, float t, float r, float b) { return TTextMark{l, t, r, t, l, b, r, b}; }

// The one-inch square below and right of the release point that a new highlight starts from.
void HighlightRecordAt(TMainForm& f, TComment& c, float X, float Y, uint32_t color) {
  // InitNewAnnotation has already appended the record, so the count includes it. It must also have
  // set acom to this record, because SetAnnotationAuthor writes through acom.
  f.apage->selcomment = static_cast<int32_t>(f.apage->annots->Count());
  c.selected = true;
  SetAnnotationAuthor(f);
  c.name = 2;
  // A default that TextMarkupRelease overwrites with its own kind after the call.
  c.kind = 5;
  c.color = color;
  c.openit = true;
  c.x1 = X, c.y1 = Y, c.x2 = X + 1, c.y2 = Y + 1;
}

void AppendQuads(TComment& c, const std::vector<TTextMark>& quads) {
  // Asks for room for at least one entry, even when there are no quadrilaterals.
  c.quads->SetBufferSize(static_cast<uint32_t>(std::max<size_t>(quads.size(), 1)));
  for (const TTextMark& q : quads)
    if (TTextMark* m = c.quads->Add()) *m = q;
}

}  // namespace

float NewShapeLineWidth(const TMainForm& f) {
  const double v = f.LinieEd ? f.LinieEd->value() : 1;
  // A missing spin edit, a value that is not finite and one below 1 all give 1; 2.5 stays 2.5.
  return static_cast<float>(std::isfinite(v) && v >= 1 ? v : 1);
}

uint32_t SwatchColor(const TColorShape* shape, uint32_t fallback) {
  return shape ? QColorRecord(shape->Brush().Color) : fallback;
}

TInchMap InchMapOf(const TPageRec& page, int32_t dpi, double zoom) {
  TInchMap m;
  // A zoom or dpi that cannot be used falls back to 100 percent or 96, which keeps perinch above 0
  // for the divisions in X and Y. At 96 dpi and 150 percent perinch is 144; with a box edge at 36
  // units, pixel 288 lies at 288 / 144 + 0.5 = 2.5 inches.
  const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 100;
  m.perinch = (dpi > 0 ? dpi : 96) * z / 100;
  m.left = page.pagebox.x1 / 72.0;
  return m;
}

TComment* InitNewAnnotation(TMainForm& f) {
  if (!f.apage) return nullptr;
  // The page's list is made only when its first annotation arrives.
  if (!f.apage->annots) f.apage->annots = std::make_unique<TDynaArray<TComment>>(&f.acom);
  TComment* c = f.apage->annots->Add();
  if (!c) return nullptr;
  CreateCommentLists(*c, f.CommentBindings());
  c->flags = 4;
  c->date = LocalNow();
  f.acom = c;
  return c;
}

std::u16string AnnotationAuthor(TMainForm& f) {
  if (!TMainForm::Checked(f.Act(QStringLiteral("OptionsAddauthornametocommentfields1")), true)) return u" ";
  std::u16string name = LoginName();
  // An empty login name becomes a blank too, so the caption is not empty in either case.
  return name.empty() ? std::u16string(u" ") : name;
}

void SetAnnotationAuthor(TMainForm& f) {
  TComment& c = *f.acom;
  c.text.clear();
  c.textsetted = true;
  c.caption = AnnotationAuthor(f);
  c.captionsetted = true;
}

void ShowNewAnnotation(TMainForm& f) {
  TAnnotationForm* w = AnnotationForm;
  if (w) w->dontchangenow = true;
  // Runs even when the window does not exist; only the flag needs it.
  FillAnnotationWindow(f, false);
  if (w) w->dontchangenow = false;
}

void FinishNewAnnotation(TMainForm& f, int32_t page) {
  RepaintAnnotView(f);
  // The release methods raise nosaveundo before they add a record. It has to be down again before
  // commentchanged and SaveForUndo run, and each early return after raising it must lower it as
  // well.
  f.nosaveundo = false;
  commentchanged(f);
  f.SaveForUndo(page);
  RepaintAnnotView(f);
  f.SetStateToModified();
}

std::vector<TTextMark> MarkerQuads(const std::vector<QPoint>& stroke, const TInchMap& m) {
  std::vector<TTextMark> out;
  auto square = [&](int32_t x, int32_t y) {
    out.push_back(SquareMark(m.X(x - 4.0), m.Y(y - 4.0), m.X(x + 4.0), m.Y(y + 4.0)));
  };
  // A lone point is a stroke that did not move.
  if (stroke.size() == 1) square(stroke[0].x(), stroke[0].y());
  for (size_t i = 0; i + 1 < stroke.size(); ++i) {
    int32_t x0 = stroke[i].x(), y0 = stroke[i].y(), x1 = stroke[i + 1].x(), y1 = stroke[i + 1].y();
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    // The loop steps along x, so a steep line has its axes swapped to step along the longer side
    // without gaps; the squares swap them back. The next line makes x run upwards whichever way
    // the stroke went.
    if (steep) std::swap(x0, y0), std::swap(x1, y1);
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    const int64_t dx = int64_t{x1} - x0, dy = std::abs(int64_t{y1} - y0);
    const int32_t ystep = y0 < y1 ? 1 : -1;
    int64_t error = 0;
    int32_t y = y0;
    for (int64_t x = x0; x <= x1; ++x) {
      if (steep)
        square(y, static_cast<int32_t>(x));
      else
        square(static_cast<int32_t>(x), y);
      error += dy;
      // Moves y one step once the collected error reaches half a pixel. From (0,0) to (4,2) the
      // pixels are (0,0), (1,1), (2,1), (3,2), (4,2). dx is 0 only when both points coincide, and
      // then the loop runs once.
      if (2 * error >= dx && dx > 0) {
        y += ystep;
        error -= dx;
      }
    }
  }
  return out;
}

std::vector<TTextMark> FreeHighlightQuads(float ax, float ay, float bx, float by, bool strips) {
  if (!strips) return {SquareMark(ax, ay, bx, by)};
  const double height = std::abs(double{by} - ay);
  // The cap keeps the conversion within int32_t, and the added 1 gives a flat drag one strip. A
  // height of 0.12 inch makes 2 + 1 = 3 strips of 0.04 inch.
  const auto rows = static_cast<int32_t>(std::min(height * 20, 1e6)) + 1;
  std::vector<TTextMark> out;
  out.reserve(static_cast<size_t>(rows));
  for (int32_t j = 0; j < rows; ++j)
    out.push_back(SquareMark(ax, static_cast<float>(ay + j * (double{by} - ay) / rows), bx,
                             static_cast<float>(ay + (j + 1) * (double{by} - ay) / rows)));
  return out;
}

std::vector<TTextMark> MergeTextMarks(const TDynaArray<TTextMark>& marks, float left) {
  std::vector<TTextMark> out;
  for (uint32_t i = 0; i < marks.Count(); ++i) {
    const TTextMark& m = marks[i];
    if (i > 0) {
      const TTextMark& p = marks[i - 1];
      // Compared with the unshifted source mark, exactly, since the marks in out already have left
      // added. Marks from 1 to 1.5 and 1.5 to 2 inches with left 0.5 become one from 1.5 to 2.5.
      // The first mark is always pushed, so out.back() exists.
      if (m.x1 == p.x2 && m.y1 == p.y2 && m.x3 == p.x4 && m.y3 == p.y4) {
        TTextMark& q = out.back();
        q.x2 = m.x2 + left, q.y2 = m.y2, q.x4 = m.x4 + left, q.y4 = m.y4;
        continue;
      }
    }
    out.push_back(TTextMark{m.x1 + left, m.y1, m.x2 + left, m.y2, m.x3 + left, m.y3, m.x4 + left, m.y4});
  }
  return out;
}

void RectOfQuads(TComment& c) {
  // Without quadrilaterals the rectangle stays as it was instead of taking the sentinels below.
  if (!c.quads || c.quads->Count() == 0) return;
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  for (uint32_t i = 0; i < c.quads->Count(); ++i) {
    const TTextMark& q = (*c.quads)[i];
    for (const float x : {q.x1, q.x2, q.x3, q.x4}) l = std::min(l, x), r = std::max(r, x);
    for (const float y : {q.y1, q.y2, q.y3, q.y4}) t = std::min(t, y), b = std::max(b, y);
  }
  c.x1 = l, c.y1 = t, c.x2 = r, c.y2 = b;
}

void MarkerRelease(TMainForm& f, const TMainForm::TPressContext& pc) {
  f.inmarker = false;
  // With the release point added the stroke has at least one point, so MarkerQuads returns at
  // least one square.
  f.brushcords.emplace_back(pc.X, pc.Y);
  f.setcursor_(pointer::crCross);
  f.nosaveundo = true;
  TComment* c = InitNewAnnotation(f);
  if (!c) {
    f.nosaveundo = false;
    return;
  }
  const TInchMap m = InchMapOf(*f.apage, pc.dpi, pc.zoom);
  AppendQuads(*c, MarkerQuads(f.brushcords, m));
  HighlightRecordAt(f, *c, m.X(pc.X), m.Y(pc.Y), f.defaultcommentcolor5);
  // The one-inch square need not hold the stroke: the rectangle is what the marks cover.
  RectOfQuads(*c);
  ShowNewAnnotation(f);
  FinishNewAnnotation(f, pc.page);
}

void LineArrowRelease(TMainForm& f, const TMainForm::TPressContext& pc) {
  f.nosaveundo = true;
  TComment* c = InitNewAnnotation(f);
  if (!c) {
    f.nosaveundo = false;
    f.inlinestart = f.inarrowstart = false;
    return;
  }
  // The flag is read here, so it may be cleared only after this or on the failure path. In PDF the
  // second line ending belongs to the line's second point, which puts the arrowhead where the
  // mouse was released.
  if (f.inarrowstart) {
    c->le = u"/LE[/None/OpenArrow]";
    c->it = u"/IT/LineArrow";
  }
  const TInchMap m = InchMapOf(*f.apage, pc.dpi, pc.zoom);
  c->x1 = m.X(f.linestartx), c->y1 = m.Y(f.linestarty);
  c->x2 = m.X(pc.X), c->y2 = m.Y(pc.Y);
  c->lline[0] = 0, c->lline[1] = 0, c->lline[2] = c->x2 - c->x1, c->lline[3] = c->y2 - c->y1;
  // The rectangle is ordered; the line's points stay where they are, relative to its corner.
  if (c->x1 > c->x2) {
    // From 5 to 3 inches lline[0] and lline[2] start as 0 and -2. After the swap x1 is 3 and the
    // width 2 is added to both, giving 2 and 0: the line still starts at 5 and ends at 3.
    std::swap(c->x1, c->x2);
    c->lline[0] += c->x2 - c->x1, c->lline[2] += c->x2 - c->x1;
  }
  if (c->y1 > c->y2) {
    std::swap(c->y1, c->y2);
    c->lline[1] += c->y2 - c->y1, c->lline[3] += c->y2 - c->y1;
  }
  f.apage->selcomment = 0;
  SetAnnotationAuthor(f);
  c->subtype = u"/Line";
  c->kind = 9;
  c->bspresent = true;
  c->lw = NewShapeLineWidth(f);
  c->color = SwatchColor(f.Shape1, 0);
  c->openit = true;
  ShowNewAnnotation(f);
  RepaintAnnotView(f);
  f.nosaveundo = false;
  commentchanged(f);
  // The steps around this match FinishNewAnnotation, except that the start flags are cleared
  // before the undo level is taken.
  f.inlinestart = f.inarrowstart = false;
  f.SaveForUndo(pc.page);
  RepaintAnnotView(f);
  f.SetStateToModified();
}

void FreeHighlightRelease(TMainForm& f, const TMainForm::TPressContext& pc) {
  f.infreehighlightstart = false;
  f.nosaveundo = true;
  const TInchMap m = InchMapOf(*f.apage, pc.dpi, pc.zoom);
  const float sx = m.X(f.freehighlightstartx), sy = m.Y(f.freehighlightstarty), ex = m.X(pc.X), ey = m.Y(pc.Y);
  // Sorted corners make the result the same for a drag in any direction.
  const float ax = std::min(sx, ex), ay = std::min(sy, ey), bx = std::max(sx, ex), by = std::max(sy, ey);
  TComment* c = InitNewAnnotation(f);
  if (!c) {
    f.nosaveundo = false;
    return;
  }
  AppendQuads(*c, FreeHighlightQuads(ax, ay, bx, by, pointer::IsChecked(f.Act(QStringLiteral("RectFreeHiLight")))));
  HighlightRecordAt(f, *c, ex, ey, f.defaultcommentcolor5);
  // Has to follow HighlightRecordAt, which would otherwise put its one-inch square back.
  RectOfQuads(*c);
  ShowNewAnnotation(f);
  FinishNewAnnotation(f, pc.page);
}

void TextMarkupRelease(TMainForm& f, const TMainForm::TPressContext& pc) {
  f.textmarking = false;
  if (f.textmark.Count() == 0) {
    // Nothing was marked: nothing changed, so no undo level and no modified mark.
    RepaintAnnotView(f);
    return;
  }
  f.nosaveundo = true;
  const TInchMap m = InchMapOf(*f.apage, pc.dpi, pc.zoom);
  // The merged copy must be made before textmark is cleared. The marks count from the page image's
  // left edge, so the page box's edge is added here.
  const std::vector<TTextMark> quads = MergeTextMarks(f.textmark, static_cast<float>(m.left));
  f.textmark.Clear();
  TComment* c = InitNewAnnotation(f);
  if (!c) {
    f.nosaveundo = false;
    return;
  }
  AppendQuads(*c, quads);
  // Kind 6 applies when neither action is checked; if both are, Hervorheben1 wins. Each kind
  // brings its own default colour.
  int32_t kind = 6;
  uint32_t color = f.defaultcommentcolor6;
  if (pointer::IsChecked(f.Act(QStringLiteral("Hervorheben1"))))
    kind = 5, color = f.defaultcommentcolor5;
  else if (pointer::IsChecked(f.Act(QStringLiteral("Durchstreichen1"))))
    kind = 4, color = f.defaultcommentcolor4;
  HighlightRecordAt(f, *c, m.X(pc.X), m.Y(pc.Y), color);
  c->kind = kind;
  RectOfQuads(*c);
  ShowNewAnnotation(f);
  FinishNewAnnotation(f, pc.page);
}

void TMainForm::CreatePolyLine(int32_t typ, bool cloud, const QString& texttoset) {
  const int32_t page = PageEdValue();
  // Pages count from 1 and the list from 0. Checking the range first keeps the index below valid.
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return;
  // No point, no shape: a record without vertices would be an empty box.
  if (brushcords.empty()) {
    RepaintAnnotView(*this);
    return;
  }
  apage = &pages[static_cast<uint32_t>(page - 1)];
  nosaveundo = true;
  const TInchMap m = InchMapOf(*apage, ViewDpi(), zoomed ? zoomed->value() : 100.0);
  TComment* c = InitNewAnnotation(*this);
  if (!c) {
    nosaveundo = false;
    return;
  }
  c->bspresent = true;
  c->lw = NewShapeLineWidth(*this);
  int32_t minx = brushcords.front().x(), maxx = minx, miny = brushcords.front().y(), maxy = miny;
  for (const QPoint& p : brushcords) {
    minx = std::min(minx, p.x()), maxx = std::max(maxx, p.x());
    miny = std::min(miny, p.y()), maxy = std::max(maxy, p.y());
  }
  // The corner must be set before the points, which are stored relative to it; HitAnnotationPen
  // adds it back. Points at 2 and 3 inches give x1 = 2 and stored values 0 and 1.
  c->x1 = m.X(minx), c->x2 = m.X(maxx), c->y1 = m.Y(miny), c->y2 = m.Y(maxy);
  c->ink->SetBufferSize(static_cast<uint32_t>(brushcords.size()));
  for (const QPoint& p : brushcords)
    if (TInkPoint* k = c->ink->Add()) *k = TInkPoint{m.X(p.x()) - c->x1, m.Y(p.y()) - c->y1};
  apage->selcomment = 0;
  c->text = texttoset.toStdU16String();
  c->textsetted = true;
  c->caption = AnnotationAuthor(*this);
  c->captionsetted = true;
  if (cloud) {
    c->bes = u"/C";
    c->bei = 2;
    c->it = u"/IT/PolygonCloud";
  }
  // Any typ other than 12 and 13 becomes ink.
  c->subtype = typ == 12 ? u"/Polygon" : typ == 13 ? u"/PolyLine" : u"/Ink";
  c->kind = typ;
  c->color = SwatchColor(Shape1, 0);
  c->openit = true;
  if (typ == 12) {
    // Only the polygon gets a fill colour, white when the swatch is missing.
    c->icolor = SwatchColor(Shape2, 0xFFFFFF);
    c->icolorpresent = true;
  }
  ShowNewAnnotation(*this);
  // Same order as in FinishNewAnnotation: nosaveundo goes down before the undo level is taken.
  nosaveundo = false;
  commentchanged(*this);
  SaveForUndo(page);
  RepaintAnnotView(*this);
  SetStateToModified();
}

}  // namespace vellumor
