// The annotation painter: every annotation and form field of a page, after the page content,
// into the same surface and at the same factor. An annotation with a normal appearance is painted
// from the appearance's objects, clipped to its rectangle; others are drawn from their fields
// (icons, lines, shapes, text markup, boxes with their texts, field values). Then the selection
// feedback: frames, connectors to pop-ups and parents, position and size in the status bar.
//
// Annotation rectangles are inches (x from the origin of user space, y downward from the top of
// the shown box); a pixel is R(((x - x1 / 72) x dpi x zoom) / 100), and y likewise from
// `commhoch`, the distance of the painted rectangle from the page top in visible-rectangle mode.
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "annotations/AnnotationIcons.h"
#include "annotations/CommentKeys.h"
#include "annotations/FieldAppearanceText.h"
#include "annotations/FieldFormat.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Limits.h"
#include "core/Translation.h"
#include "render/AnnotationGeometry.h"
#include "render/BitmapPart.h"
#include "render/LayerCompositing.h"
#include "render/ShapeStamps.h"

namespace vellumor {

namespace {

int32_t RoundPx(double x) {
  if (!std::isfinite(x)) return 0;
  // Device coordinates stay far inside the integer range, whatever a rectangle says.
  return static_cast<int32_t>(std::clamp(std::nearbyint(x), -1e8, 1e8));
}
int32_t T(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(x), -1e8, 1e8));
}

QColor Qc(uint32_t c, int alpha = 255) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, alpha); }

// The annotation flag Hidden (ISO 32000-1, table 165).
constexpr int32_t kAnnotHidden = 2;
// NoView: printed, never shown on the screen (table 165).
constexpr int32_t kAnnotNoView = 32;

// A painter on the canvas with its clip and world transform, for GDI+-like drawing and text.
QPainter* Begin(gdi::TCanvas& canvas, bool antialias) {
  QPainter* p = canvas.Painter();
  if (!p) return nullptr;
  QRegion clip;
  if (canvas.GetClipRgn(clip)) p->setClipRegion(clip);
  p->setTransform(canvas.WorldTransform());
  p->setRenderHint(QPainter::Antialiasing, antialias);
  p->setRenderHint(QPainter::TextAntialiasing, true);
  return p;
}

}  // namespace

// The state of one PaintPageAnnotations call, shared by the routines of the walk.
struct TMainForm::TAnnotPaint {
  gdi::TCanvas& canvas;
  int32_t dpi;
  float zoom;
  bool printit;
  float printzoom;
  int32_t w, h;
  TPageBox shown, kept;
  int32_t pixfx, pixfy;
  double commhoch = 0;
  TScreenRect rect{};      // the annotation pixel rectangle
  QFont font{};            // the annotation font at 10 points
  uint32_t index = 0;      // position of the annotation in the page's list
  int32_t fromappearance = 0, owndrawn = 0;

  double F() const { return dpi / 72.0 * zoom / 100.0; }
  double Xd(double x) const { return ((x - shown.x1 / 72.0) * dpi * zoom) / 100.0; }
  double Yd(double y) const { return ((y - commhoch) * dpi * zoom) / 100.0; }
  int32_t X(double x) const { return RoundPx(Xd(x)); }
  int32_t Y(double y) const { return RoundPx(Yd(y)); }
  int32_t TX(double x) const { return T(Xd(x)); }
  int32_t TY(double y) const { return T(Yd(y)); }
  TScreenRect Rect(const TComment& c) const { return {X(c.x1), Y(c.y1), X(c.x2), Y(c.y2)}; }
  // Pen width of a border in page units at this factor.
  int32_t PenWidth(float lw) const { return T(static_cast<double>(lw) * dpi / 72 * zoom / 100); }
};

TComment* TMainForm::FindCommentByObject(int32_t obj, int32_t gen, int32_t& pagenr, uint32_t& index) {
  // The annotation's own page first: parents and pop-ups almost always lie there.
  auto search = [&](uint32_t p) -> TComment* {
    TPageRec& page = pages[p];
    if (!page.annots) return nullptr;
    for (uint32_t i = 0; i < page.annots->Count(); ++i) {
      TComment& c = (*page.annots)[i];
      if (c.comsetted && c.comobj == obj && c.comgen == gen) {
        pagenr = static_cast<int32_t>(p) + 1;
        index = i;
        return &c;
      }
    }
    return nullptr;
  };
  int32_t here = -1;
  for (uint32_t p = 0; p < pages.Count() && here < 0; ++p)
    if (&pages[p] == apage) here = static_cast<int32_t>(p);
  if (here >= 0 && static_cast<uint32_t>(here) < pages.Count())
    if (TComment* c = search(static_cast<uint32_t>(here))) return c;
  for (uint32_t p = 0; p < pages.Count(); ++p)
    if (static_cast<int32_t>(p) != here)
      if (TComment* c = search(p)) return c;
  return nullptr;
}

void TMainForm::PaintPageAnnotations(gdi::TCanvas& canvas, int32_t dpi, float thezoom, bool printit, float printzoom,
                                     int32_t w, int32_t h, const TPageBox& kept, int32_t pixfx, int32_t pixfy) {
  annotsfromappearance = annotsowndrawn = 0;
  if (!apage || !apage->annots || apage->annots->Count() == 0) return;
  TPageRec* const page = apage;
  TAnnotPaint s{canvas, dpi, thezoom, printit, printzoom, w, h, page->pagebox, kept, pixfx, pixfy};
  s.commhoch = (printit || !indrawonlyvisible) ? 0 : (kept.y2 - page->pagebox.y2) / 72.0;
  commhoch = static_cast<float>(s.commhoch);
  ClipsLeeren();
  canvas.SelectClipRgn(nullptr);
  s.font = AnnotationFont(thezoom, dpi);
  canvas.SetPen(gdi::RGB(0, 0, 0), 1);

  TComment* const savedcom = acom;
  TDynaArray<TComment>& list = *page->annots;
  const uint32_t count = list.Count();
  for (uint32_t i = 0; i < count && i < list.Count(); ++i) {
    acom = list.GetObject(i);
    TComment& c = *acom;
    s.index = i;
    s.rect = s.Rect(c);
    bool painted = false;
    // Hidden annotations, NoView ones on the screen and closed pop-ups are not shown (ISO 32000-1,
    // 12.5.3); they stay in the list and keep their selection frame.
    if ((c.flags & kAnnotHidden) != 0 || (!printit && (c.flags & kAnnotNoView) != 0) || (c.kind == 17 && !c.openit)) {
      if (c.kind != 0) PaintSelectionFeedbackSafely(s, list, i);
      continue;
    }

    // A standard stamp without an appearance of its own, or changed, gets a built one.
    if (c.kind != 7 && c.name > 6 && c.name <= 20 && (!c.apps || c.apps->Count() == 0 || c.comchanged)) {
      GetStampAppearance();
      acom = list.GetObject(i);
    }
    // An annotation with a normal appearance is painted from it, and only from it: the stream
    // of its current state when the appearance has states (none when no stream has that state).
    acom = &c;
    // A form asking readers to draw its fields (/NeedAppearances) shows each text and choice
    // field from its value, as a save draws it; the document is not changed for that.
    const bool fromvalue = needappearances && c.kind == 7 && GetBtnType(list) == 0;
    acom = &c;
    if (!c.comchanged && !fromvalue && c.apps && c.apps->Count() > 0) {
      const std::u16string state = ShownAppearanceState(c);
      bool streamed = false;
      for (uint32_t k = 0; k < c.apps->Count(); ++k) {
        TAppearanceEntry& e = (*c.apps)[k];
        if (e.mode != 0 || !e.decoded || !e.objects) continue;
        painted = true;
        if (!e.statename.empty() && e.statename != state) continue;
        PaintAppearanceEntry(s, c, e);
        streamed = true;
        s.rect = s.Rect(c);
        DrawAppearanceFieldFrame(s);
      }
      if (streamed) ++s.fromappearance;
    }
    if (c.kind == 0) continue;
    // A field without an appearance shows nothing unless the form asks readers to draw fields
    // (/NeedAppearances), its value was changed here, or the field tools show the borders.
    if (!painted && c.kind == 7 && !needappearances && !c.comchanged && !FieldBordersShown()) painted = true;
    if (!painted) {
      ++s.owndrawn;
      PaintOwnAnnotation(s, c);
    }
    PaintSelectionFeedbackSafely(s, list, i);
  }
  apage = page;
  acom = savedcom;
  canvas.SelectClipRgn(nullptr);
  canvas.SetPen(gdi::RGB(0, 0, 0), 1);
  canvas.SetPenStyle(gdi::PenStyle::Solid);
  canvas.SetBrushClear();
  annotsfromappearance = s.fromappearance;
  annotsowndrawn = s.owndrawn;
}

void TMainForm::PaintSelectionFeedbackSafely(TAnnotPaint& s, TDynaArray<TComment>& list, uint32_t i) {
  try {
    PaintSelectionFeedback(s, list, i);
  } catch (const std::exception&) {
    // the frame of this record is missing; the walk goes on
  }
}

QFont TMainForm::AnnotationFont(float thezoom, int32_t dpi) const {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setBold(true);
  font.setPixelSize(std::max(1, std::abs(RoundPx(thezoom * -10.0 / 100 * dpi / 72))));
  return font;
}

std::u16string TMainForm::ShownAppearanceState(const TComment& c) const {
  // A button whose field value names one of its states shows that state (a radio group's value
  // lies in the parent, possibly on another page); otherwise its /AS.
  if (c.ischecked && !c.checkedstate.empty()) return c.checkedstate;
  // /AS is kept as its entry's text ("/AS", then the name, a line each): the name is its last word.
  std::u16string_view as = c.appearstate;
  while (!as.empty() && (as.back() == u'\r' || as.back() == u'\n' || as.back() == u' ')) as.remove_suffix(1);
  const size_t start = as.find_last_of(u"\r\n ");
  if (start != std::u16string_view::npos) as.remove_prefix(start + 1);
  if (as.starts_with(u'/') && as != u"/AS") return std::u16string(as);
  return u"/Off";
}

void TMainForm::PaintAppearanceEntry(TAnnotPaint& s, TComment& c, TAppearanceEntry& e) {
  // Clipped to the annotation rectangle, mapped in pixels through the surface's transform.
  const QRect r(QPoint(s.rect.left, s.rect.top), QPoint(s.rect.right - 1, s.rect.bottom - 1));
  const QRegion clip = s.canvas.WorldTransform().map(QRegion(r.normalized()));
  TComment* const keptcom = acom;
  TPageRec* const keptpage = apage;
  const double y2shown = s.shown.y2;
  const float apagefx = static_cast<float>(s.shown.x1 - 72.0 * c.x1);
  const float apagefy = static_cast<float>(s.shown.y1 - (y2shown - 72.0 * (c.y2 - s.commhoch)));
  const float opfx = static_cast<float>(s.kept.x1 - 72.0 * c.x1);
  const float opfy = static_cast<float>(s.kept.y1 - (y2shown - 72.0 * (c.y2 - s.commhoch)));
  xobjectstartclip = &clip;
  // The stream paints with the transparency rules of page content. The annotation's /CA is not
  // laid over it: a stream carries its own opacity (a highlight's /ca and /BM in its graphics
  // state), and other readers paint an existing appearance as it stands.
  PaintFormXObject(*e.objects, s.canvas, -1, s.zoom, s.printit, s.printzoom, s.w, s.h, apagefx, apagefy, bit.get(),
                   false, opfx, opfy, s.pixfx, s.pixfy, nullptr, false);
  xobjectstartclip = nullptr;
  ClipsLeeren();
  acom = keptcom;
  apage = keptpage;
  s.canvas.SelectClipRgn(nullptr);
}

bool TMainForm::FieldBordersShown() const {
  if (ZeigerBtnchecked && Checked(Zeiger1Btn, false)) return true;
  return KommentarBtnchecked;
}

void TMainForm::DrawRectOutline(gdi::TCanvas& canvas, const TScreenRect& r) {
  canvas.SetBrushClear();
  canvas.Rectangle(r.left, r.top, r.right, r.bottom);
}

void TMainForm::SelectSelectionPen(gdi::TCanvas& canvas) {
  canvas.SetPen(gdi::RGB(0, 0, 0), 1);
  canvas.SetPenStyle(gdi::PenStyle::Dot);
  canvas.SetBrushColor(gdi::RGB(255, 255, 255));
}

void TMainForm::DrawAppearanceFieldFrame(TAnnotPaint& s) {
  if (Checked(NeverShowBorderCheck, false)) return;
  if (!Checked(Act(QStringLiteral("AlwaysShowBorderCheck")), false) && !FieldBordersShown()) return;
  SelectSelectionPen(s.canvas);
  DrawRectOutline(s.canvas, s.rect);
  s.canvas.SetPenStyle(gdi::PenStyle::Solid);
  s.canvas.SetBrushClear();
}

void TMainForm::HighLightRectColor(gdi::TCanvas& canvas, const TScreenRect& r, uint32_t color) {
  QPainter* p = Begin(canvas, false);
  if (!p) return;
  p->fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized(), Qc(color, 64));
}

void TMainForm::DrawIcon(gdi::TCanvas& canvas, const TScreenRect& r, int32_t name) {
  DrawAnnotationIcon(canvas, r, name);
}

void TMainForm::PaintOwnAnnotation(TAnnotPaint& s, TComment& c) {
  gdi::TCanvas& cv = s.canvas;
  const bool selected = IsCommentSelected(c, s.index);
  switch (c.kind) {
    case 1: {
      cv.SetBrushColor(c.color);
      cv.SetPenStyle(gdi::PenStyle::Solid);
      cv.SetPen(gdi::RGB(0, 0, 0), std::max(1, s.PenWidth(c.lw)));
      cv.Rectangle(s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
      DrawIcon(cv, s.rect, c.name);
      cv.SetPen(gdi::RGB(0, 0, 0), 1);
      return;
    }
    case 9:
      PaintLineAnnotation(s, c);
      if (selected) DrawBlinkLine(cv, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
      return;
    case 16:
    case 12:
    case 13:
      PaintInkAnnotation(s, c);
      if (selected) DrawBlinkInk(s, c);
      s.rect = s.Rect(c);
      return;
    case 10:
    case 11:
      PaintSquareCircleAnnotation(s, c);
      return;
    case 4:
    case 6:
    case 14: {
      PaintTextMarkupLines(s, c);
      cv.SetPen(gdi::RGB(0, 0, 0), 1);
      // The connector starts from the quadrilaterals' bounds: these kinds set no rectangle.
      s.rect = QuadBounds(s, c);
      PaintPopupConnector(s, c);
      return;
    }
    case 5:
      for (uint32_t q = 0; c.quads && q < c.quads->Count(); ++q) BurnHighlight(s, (*c.quads)[q], c.color);
      PaintPopupConnector(s, c);
      return;
    default:
      PaintTextAndBox(s, c, selected);
  }
}

TScreenRect TMainForm::QuadBounds(const TAnnotPaint& s, const TComment& c) const {
  TScreenRect r{99999999, 99999999, -99999999, -99999999};
  for (uint32_t q = 0; c.quads && q < c.quads->Count(); ++q) {
    const TTextMark& m = (*c.quads)[q];
    for (const auto& [x, y] : std::initializer_list<std::pair<float, float>>{{m.x1, m.y1}, {m.x2, m.y2}, {m.x3, m.y3}, {m.x4, m.y4}}) {
      r.left = std::min(r.left, s.X(x));
      r.right = std::max(r.right, s.X(x));
      r.top = std::min(r.top, s.Y(y));
      r.bottom = std::max(r.bottom, s.Y(y));
    }
  }
  if (r.left > r.right) return s.rect;
  return r;
}

void TMainForm::BurnHighlight(TAnnotPaint& s, const TTextMark& m, uint32_t color) {
  const int32_t xs[4] = {s.X(m.x1), s.X(m.x2), s.X(m.x3), s.X(m.x4)};
  const int32_t ys[4] = {s.Y(m.y1), s.Y(m.y2), s.Y(m.y3), s.Y(m.y4)};
  const THighlightBox b = HighlightBox(xs, ys);
  s.rect = {b.left, b.top, b.right, b.bottom};
  gdi::TCanvas& cv = s.canvas;
  QImage* image = cv.Image();
  if (!image || image->isNull()) return;
  cv.ReleasePainter();  // the pixels are written straight into the image, row by row
  const int32_t r = color & 0xFF, g = (color >> 8) & 0xFF, bl = (color >> 16) & 0xFF;
  const QTransform& t = cv.WorldTransform();
  const int32_t dx = RoundPx(t.dx()), dy = RoundPx(t.dy());
  // Only the pixels of the image: the box is cut to it before the loop.
  const int32_t top = std::max(b.top, -dy), bottom = std::min(b.bottom, image->height() - 1 - dy);
  const int32_t left = std::max(b.left, -dx), right = std::min(b.right, image->width() - 1 - dx);
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
      image->format() != QImage::Format_ARGB32_Premultiplied)
    return;
  for (int32_t y = top; y <= bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image->scanLine(y + dy));
    for (int32_t x = left; x <= right; ++x) {
      if (!b.Marks(x, y) || !cv.PixelVisible(x + dx, y + dy)) continue;
      QRgb& px = row[x + dx];
      px = qRgba(std::max(0, qRed(px) + r - 255), std::max(0, qGreen(px) + g - 255), std::max(0, qBlue(px) + bl - 255),
                 qAlpha(px));
    }
  }
}

bool TMainForm::IsCommentSelected(const TComment& c, uint32_t index) const {
  return c.selected || (apage && apage->selcomment == static_cast<int32_t>(index) + 1);
}

void TMainForm::PaintTextAndBox(TAnnotPaint& s, TComment& c, bool selected) {
  gdi::TCanvas& cv = s.canvas;
  const bool clearbrush = c.name < 7 && ((c.kind == 2 && !c.colorpresent) || c.kind == 8);
  cv.SetBrushColor(c.color);
  if (clearbrush) cv.SetBrushClear();
  const uint32_t brushcolor = c.color;
  cv.SetPen(c.kind == 2 ? brushcolor : gdi::RGB(0, 0, 0), 1);
  cv.SetPenStyle(gdi::PenStyle::Solid);
  s.rect = s.Rect(c);
  TScreenRect& r = s.rect;

  if (!selected || c.kind == 7) {
    PrepareDependentAnnotation(s, c);
    if (c.kind == 2 && c.colorpresent) {
      cv.SetBrushColor(c.color);
      cv.Rectangle(r.left, r.top, r.right, r.bottom);
    } else if (c.kind != 2 && c.kind != 7 && c.kind != 8) {
      if (c.kind == 17)
        HighLightRectColor(cv, {r.left, r.top, r.right - 1, r.top + 20}, c.color);
      else
        HighLightRectColor(cv, {r.left, r.top, r.right - 1, r.bottom - 1}, c.color);
    }
    cv.SetBrushClear();
    if ((c.kind == 2 && !c.colorpresent) || c.kind == 8 || c.kind == 7) {
      if (!FieldBordersShown()) {
        if (c.bgcolorsetted)
          cv.SetBrushColor(c.bgcolor);
        else
          cv.SetBrushClear();
        if (c.bccolorsetted) {
          cv.SetPen(c.bccolor, 1);
          cv.Rectangle(r.left, r.top, r.right, r.bottom);
        } else if (c.bgcolorsetted) {
          cv.FillRect(r.left, r.top, r.right, r.bottom, c.bgcolor);
        }
        cv.SetBrushClear();
        cv.SetPen(gdi::RGB(0, 0, 0), 1);
      } else {
        SelectSelectionPen(cv);
        if (c.bgcolorsetted)
          cv.SetBrushColor(c.bgcolor);
        else
          cv.SetBrushClear();
        if (c.bccolorsetted) {
          cv.SetPen(c.bccolor, 1);
          cv.Rectangle(r.left, r.top, r.right, r.bottom);
        } else if (!Checked(NeverShowBorderCheck, false)) {
          DrawRectOutline(cv, r);
        }
        cv.SetPenStyle(gdi::PenStyle::Solid);
        cv.SetBrushClear();
      }
    } else {
      cv.SetBrushClear();
      cv.Rectangle(r.left, r.top, r.right, r.bottom);
    }
  }
  if (selected && c.kind != 7 && c.kind != 8 && !(c.kind == 2 && !c.colorpresent)) {
    cv.SetBrushColor(c.color);
    cv.Rectangle(r.left, r.top, r.right, r.bottom);
  }

  if (c.name < 7) {
    if (c.kind == 7)
      PaintFieldValue(s, c);
    else
      PaintCaptionAndText(s, c, selected);
  } else {
    std::u16string label;
    TranslateTextNo(label, 31 + std::min(c.name, 20) - 7);
    QPainter* p = Begin(cv, true);
    if (!p) return;
    p->setFont(s.font);
    p->setPen(Qt::black);
    p->drawText(QRect(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 4, r.bottom - 4)), Qt::TextWordWrap,
                QString::fromStdU16String(label));
  }
}

void TMainForm::PaintCaptionAndText(TAnnotPaint& s, TComment& c, bool selected) {
  gdi::TCanvas& cv = s.canvas;
  const TScreenRect& r = s.rect;
  QPainter* p = Begin(cv, true);
  if (!p) return;
  p->setFont(s.font);
  const QFontMetrics fm(s.font);
  acom = &c;
  const std::u16string caption = GetCommentCaption(false);
  QRect inner(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 4, r.top + 3 - 1));
  if (!caption.empty()) {
    const QRect measured = fm.boundingRect(QRect(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 4, r.bottom - 4)), 0,
                                           QString::fromStdU16String(caption));
    inner = QRect(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 4, measured.bottom()));
  }
  if (c.kind != 2 && c.kind != 8) {
    p->setPen(Qt::black);
    p->drawText(inner, 0, QString::fromStdU16String(caption));
    const TScreenRect body{r.left, inner.bottom() + 1, r.right, r.bottom};
    if (selected) {
      cv.FillRect(body.left, body.top, body.right, body.bottom, gdi::RGB(255, 255, 255));
      HighLightRectColor(cv, body, gdi::RGB(255, 255, 255));
      cv.SetBrushClear();
      cv.SetPen(gdi::RGB(0, 0, 0), 1);
      cv.Rectangle(body.left, body.top, body.right, body.bottom);
    }
    inner = QRect(QPoint(r.left + 3, inner.bottom() + 1 + 2), QPoint(r.right - 4, r.bottom - 4));
  }
  if (c.kind == 2) inner = QRect(QPoint(r.left + 3, r.top + 3), QPoint(r.right - 4, r.bottom - 4));
  p = Begin(cv, true);
  if (!p) return;
  p->setFont(s.font);
  p->setPen(Qt::black);
  acom = &c;
  p->drawText(inner, Qt::TextWordWrap, QString::fromStdU16String(GetCommentText(false)));
  if (c.kind == 17) {
    cv.SetPen(gdi::RGB(0, 0, 0), 3);
    cv.MoveTo(r.right - 15, r.top + 4);
    cv.LineTo(r.right - 4, r.top + 15);
    cv.MoveTo(r.right - 15, r.top + 15);
    cv.LineTo(r.right - 5, r.top + 5);
    cv.SetPen(gdi::RGB(0, 0, 0), 1);
  }
}

void TMainForm::PrepareDependentAnnotation(TAnnotPaint& s, TComment& c) {
  (void)s;
  if (c.kind == 17 && apage) {
    const float edge = (apage->hascropbox ? apage->cropbox.x2 : s.shown.x2) / 72.0f;
    if (c.x2 > edge || c.x1 > edge) {
      const float width = c.x2 - c.x1;
      c.x2 = edge;
      c.x1 = c.x2 - width;
      s.rect = s.Rect(c);
    }
  }
  if (!c.parentsetted) return;
  TPageRec* const keptpage = apage;
  TComment* const keptcom = acom;
  int32_t pagenr = 0;
  uint32_t index = 0;
  if (TComment* parent = FindCommentByObject(c.parentobj, c.parentgen, pagenr, index); parent && parent != &c) {
    const std::u16string caption = parent->caption, text = parent->text;
    const uint32_t color = parent->color;
    const TDateTime date = parent->date;
    c.caption = caption;
    c.text = text;
    c.color = color;
    c.date = date;
  }
  apage = keptpage;
  acom = keptcom;
}

void TMainForm::PaintSelectionFeedback(TAnnotPaint& s, TDynaArray<TComment>& list, uint32_t i) {
  TComment& c = list[i];
  gdi::TCanvas& cv = s.canvas;
  if (IsCommentSelected(c, i)) {
    TScreenRect r = s.rect;
    if (c.kind == 4 || c.kind == 5 || c.kind == 6 || (c.kind == 1 && c.name < 7)) {
      if (c.kind != 1) r = QuadBounds(s, c);
      cv.SetPen(gdi::RGB(0, 0, 0), 1);
      cv.SetPenStyle(gdi::PenStyle::Solid);
      cv.MoveTo(r.left, r.top);
      cv.LineTo(r.right, r.top);
      cv.LineTo(r.right, r.bottom);
      cv.LineTo(r.left, r.bottom);
      cv.LineTo(r.left, r.top);
    } else {
      markrecSurround(cv, r);
    }
    ShowAnnotationStatus(c);
    if (bit) bit->SetTransform();
    return;
  }
  if (!(c.kind == 17 && c.openit)) {
    PaintPopupConnector(s, c);
    return;
  }
  if (!c.parentsetted) return;
  const TScreenRect popuprect = s.rect;
  TPageRec* const keptpage = apage;
  int32_t pagenr = 0;
  uint32_t index = 0;
  TComment* parent = FindCommentByObject(c.parentobj, c.parentgen, pagenr, index);
  if (parent && parent != &c && pages[static_cast<uint32_t>(pagenr - 1)].selcomment == static_cast<int32_t>(index) + 1) {
    markrecdepended(cv, popuprect);
    TScreenRect pr = s.Rect(*parent);
    if (parent->kind == 4 || parent->kind == 5 || parent->kind == 6) pr = QuadBounds(s, *parent);
    connectrecs(cv, pr, popuprect);
  }
  apage = keptpage;
  acom = &c;
}

void TMainForm::PaintPopupConnector(TAnnotPaint& s, TComment& c) {
  const TScreenRect first = s.rect;
  if (!c.popupsetted) return;
  TPageRec* const keptpage = apage;
  int32_t pagenr = 0;
  uint32_t index = 0;
  TComment* popup = FindCommentByObject(c.popupobj, c.popupgen, pagenr, index);
  if (popup && popup != &c && pages[static_cast<uint32_t>(pagenr - 1)].selcomment == static_cast<int32_t>(index) + 1) {
    markrecdepended(s.canvas, first);
    connectrecs(s.canvas, first, s.Rect(*popup));
  }
  apage = keptpage;
  acom = &c;
}

void TMainForm::ShowAnnotationStatus(const TComment& c) {
  if (!StatusPanel0) return;
  const bool inches = CurrentLanguage() == 0 && !Checked(LanguageEnglish2, false);
  // Numbers print with a point whatever the locale says, as everywhere in the program.
  const std::u16string text =
      AnnotationStatusText(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, inches, Text(45).toStdU16String(),
                           Text(46).toStdU16String(), Text(47).toStdU16String(), u'.');
  StatusPanel0->setText(QString::fromStdU16String(text));
}

void TMainForm::DrawBlinkLine(gdi::TCanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawLineHandles(canvas, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                  false);
}

void TMainForm::DrawBlinkInk(TAnnotPaint& s, const TComment& c) {
  std::vector<QPoint> points;
  for (uint32_t k = 0; c.ink && k < c.ink->Count(); ++k)
    points.emplace_back(s.X(c.x1 + (*c.ink)[k].x), s.Y(c.y1 + (*c.ink)[k].y));
  DrawPointChain(s.canvas, points, c.kind == 12);
}

void TMainForm::PaintLineAnnotation(TAnnotPaint& s, TComment& c) {
  const int32_t sx = s.X(c.x1 + c.lline[0]), sy = s.Y(c.y1 + c.lline[1]);
  const int32_t ex = s.X(c.x1 + c.lline[2]), ey = s.Y(c.y1 + c.lline[3]);
  const TLineFigure fig = LineFigure(sx, sy, ex, ey, s.F(), c.lw, c.ll, c.llo, c.lle, c.le);
  QPainter* p = Begin(s.canvas, true);
  if (p) {
    const float width = static_cast<float>(T(static_cast<double>(c.lw) * s.dpi / 72 * s.zoom / 100));
    QPen pen(Qc(c.color, AnnotationAlpha(c)), width);
    if (c.lw <= 0) pen = QPen(Qt::NoPen);
    pen.setCapStyle(Qt::FlatCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    for (const TSegment& l : fig.lines) p->drawLine(QPointF(l.a.x, l.a.y), QPointF(l.b.x, l.b.y));
    for (const auto& b : fig.squares) p->drawRect(QRectF(b.c.x - b.d, b.c.y - b.d, 2 * b.d, 2 * b.d));
    for (const auto& b : fig.circles) p->drawEllipse(QPointF(b.c.x, b.c.y), b.d, b.d);
    for (const auto& d : fig.diamonds) {
      QPolygonF poly;
      for (const TPointF& q : d) poly << QPointF(q.x, q.y);
      p->drawPolyline(poly);
    }
  }
  s.rect = {fig.sx, fig.sy, fig.ex, fig.ey};
}

void TMainForm::PaintSquareCircleAnnotation(TAnnotPaint& s, TComment& c) {
  const int alpha = AnnotationAlpha(c);
  s.rect = s.Rect(c);
  const TScreenRect& r = s.rect;
  // The border lies inside the rectangle, its interior inside the border, as the appearances
  // other readers build draw them; a width of 0 draws no border.
  const double pen = std::max(0.0, static_cast<double>(c.lw) * s.F());
  const QRectF box = QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  const QColor interior = Qc(c.icolor, alpha), border = Qc(c.color, alpha);
  // Layer 0 the interior, layer 1 the border. The interior stops where the border begins: /CA
  // weighs the drawing as a whole, so the two must not overlap and darken each other.
  auto draw = [&](QPainter& p, int layer) {
    auto shape = [&](const QRectF& b) {
      if (c.kind == 10)
        p.drawRect(b);
      else
        p.drawEllipse(b);
    };
    if (layer == 0 && c.icolorpresent) {
      p.setPen(Qt::NoPen);
      p.setBrush(interior);
      shape(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    } else if (layer == 1 && pen > 0) {
      p.setPen(QPen(border, pen));
      p.setBrush(Qt::NoBrush);
      shape(box);
    }
  };
  // A page of such annotations draws the same few shapes at whole-pixel places: from stamps.
  if (std::isfinite(pen) && pen < 64) {
    const int64_t margin = 2 + static_cast<int64_t>(std::ceil(pen));
    const int64_t left = std::min(r.left, r.right) - margin, top = std::min(r.top, r.bottom) - margin;
    const int64_t right = std::max(r.left, r.right) + margin, bottom = std::max(r.top, r.bottom) + margin;
    if (left > -(1 << 20) && top > -(1 << 20) && right < (1 << 20) && bottom < (1 << 20)) {
      const QRect reach(QPoint(static_cast<int>(left), static_cast<int>(top)),
                        QPoint(static_cast<int>(right), static_cast<int>(bottom)));
      uint64_t penbits = 0;
      std::memcpy(&penbits, &pen, sizeof pen);
      const TShapeStampKey key{static_cast<uint64_t>(c.kind),
                               static_cast<uint64_t>(static_cast<int64_t>(r.right) - r.left),
                               static_cast<uint64_t>(static_cast<int64_t>(r.bottom) - r.top),
                               static_cast<uint64_t>(static_cast<int64_t>(r.left) - reach.left()) << 32 |
                                   static_cast<uint32_t>(static_cast<int64_t>(r.top) - reach.top()),
                               penbits,
                               c.icolorpresent ? uint64_t{1} << 32 | interior.rgba() : 0,
                               border.rgba(),
                               0};
      if (PaintShapeStamped(s.canvas, reach, key, 2, draw)) return;
    }
  }
  QPainter* p = Begin(s.canvas, true);
  if (!p) return;
  draw(*p, 0);
  draw(*p, 1);
}

int TMainForm::AnnotationAlpha(const TComment& c) const {
  return c.caalphapresent ? std::clamp(static_cast<int>(std::lround(c.caalpha * 255.0)), 0, 255) : 255;
}

void TMainForm::PaintTextMarkupLines(TAnnotPaint& s, TComment& c) {
  QPainter* p = Begin(s.canvas, true);
  if (!p) return;
  // Lines one point wide: under the text, through its middle, or a zigzag a sixth of the text
  // high in steps of two points, as other readers draw these markups without an appearance.
  QPen pen(Qc(c.color, AnnotationAlpha(c)), s.F());
  pen.setCapStyle(Qt::FlatCap);
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  for (uint32_t q = 0; c.quads && q < c.quads->Count(); ++q) {
    const TTextMark& m = (*c.quads)[q];
    const double x3 = s.Xd(m.x3), y3 = s.Yd(m.y3), x4 = s.Xd(m.x4), y4 = s.Yd(m.y4);
    const double height = y3 - s.Yd(m.y1);
    if (c.kind == 6) {
      p->drawLine(QPointF(x3, y3), QPointF(x4, y4));
    } else if (c.kind == 4) {
      p->drawLine(QPointF(x3, y3 - height / 2), QPointF(x4, y4 - height / 2));
    } else {
      const double step = 2 * s.F(), rise = height / 6;
      if (!(step > 0) || !std::isfinite(x4 - x3) || (x4 - x3) / step > 1e5) continue;
      QPolygonF zigzag;
      zigzag << QPointF(x3, y3 - rise);
      bool down = false;
      for (double x = x3; x < x4;) {
        down = !down;
        x += step;
        zigzag << QPointF(x, y3 - (down ? 0 : rise));
      }
      p->drawPolyline(zigzag);
    }
  }
}

void TMainForm::PaintInkAnnotation(TAnnotPaint& s, TComment& c) {
  try {
    if (!c.ink) return;
    std::vector<TPointF> pts;
    for (uint32_t k = 0; k < c.ink->Count(); ++k)
      pts.push_back({static_cast<double>(s.X(c.x1 + (*c.ink)[k].x)), static_cast<double>(s.Y(c.y1 + (*c.ink)[k].y))});
    std::u16string bes = c.bes;
    while (!bes.empty() && bes.back() == u' ') bes.pop_back();
    while (!bes.empty() && bes.front() == u' ') bes.erase(bes.begin());
    if (c.kind == 12 && bes == u"/C") {
      QPolygonF poly;
      for (const TPointF& q : pts) poly << QPointF(q.x, q.y);
      PaintCloudyBorder(s, c, poly);
      return;
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Each stroke of an ink list is a figure of its own.
    std::vector<uint32_t> starts = c.kind == 16 ? c.inkstarts : std::vector<uint32_t>{};
    if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
    for (size_t k = 0; k < pts.size(); ++k) {
      if (std::find(starts.begin(), starts.end(), static_cast<uint32_t>(k)) != starts.end())
        path.moveTo(pts[k].x, pts[k].y);
      else
        path.lineTo(pts[k].x, pts[k].y);
    }
    if (c.kind == 12) path.closeSubpath();
    QPainter* p = Begin(s.canvas, true);
    if (!p) return;
    const int alpha = AnnotationAlpha(c);
    if (c.kind == 12 && c.icolorpresent) p->fillPath(path, Qc(c.icolor, alpha));
    if (c.lw > 0) {
      QPen pen(Qc(c.color, alpha), std::max(0.0, static_cast<double>(c.lw) * s.F()));
      pen.setCapStyle(Qt::FlatCap);
      p->strokePath(path, pen);
    }
  } catch (const std::exception&) {
    // drawn as far as it got
  }
}

void TMainForm::PaintCloudyBorder(TAnnotPaint& s, TComment& c, const QPolygonF& poly) {
  const int32_t r = ScallopRadius(s.dpi, s.zoom, c.bei);
  if (poly.isEmpty()) return;
  std::vector<TPointF> pts;
  for (const QPointF& q : poly) pts.push_back({q.x(), q.y()});
  QPainter* p = Begin(s.canvas, false);
  if (!p) return;
  const QPen pen(Qc(c.color), std::max(1, s.PenWidth(c.lw)));
  QPainterPath inside;
  inside.addPolygon(poly);
  inside.closeSubpath();
  if (c.icolorpresent) p->fillPath(inside, Qc(c.icolor));  // only the polygon's own area
  if (c.bei != 1 && c.bei != 2) {
    // Another intensity: the plain polygon.
    p->strokePath(inside, pen);
    return;
  }
  // Each scallop shows only outside the polygon and outside the scallops before it.
  QPainterPath excluded = inside;
  for (const TPointF& centre : ScallopCentres(pts, r)) {
    QPainterPath circle;
    circle.addEllipse(QPointF(centre.x, centre.y), r, r);
    QPainterPath visible = circle.subtracted(excluded);
    if (c.icolorpresent) p->fillPath(visible, Qc(c.icolor));
    // The outline of the circle, cut to where the scallop shows.
    p->save();
    p->setClipPath(visible, Qt::IntersectClip);
    p->strokePath(circle, pen);
    p->restore();
    excluded = excluded.united(circle);
  }
}

}  // namespace vellumor

namespace vellumor {

namespace {

// A font whose character cell (ascent + descent) is `cell` pixels high, as GDI makes one for a
// positive height.
QFont CellFont(const QString& family, int32_t cell) {
  QFont font(family);
  font.setPixelSize(std::max(1, cell));
  const double h = QFontMetricsF(font).height();
  if (h > 0) font.setPixelSize(std::max(1, RoundPx(cell * cell / h)));
  return font;
}

// The two bands of a beveled or inset border, as the appearance stream made for the field draws
// them, in the field's pixel rectangle (y downwards: the box is mirrored into y upwards and back).
void PaintBevelledFieldBorder(gdi::TCanvas& cv, const TComment& c, double left, double top, double right,
                              double bottom, double width) {
  QPainter* p = Begin(cv, true);
  if (!p) return;
  const auto bands = fieldappearance::BevelBands(static_cast<float>(left), static_cast<float>(-bottom),
                                                 static_cast<float>(right), static_cast<float>(-top),
                                                 static_cast<float>(width));
  float colours[2][3];
  fieldappearance::BevelColours(c, colours[0], colours[1]);
  const float* polygons[2] = {bands.upper, bands.lower};
  p->setPen(Qt::NoPen);
  for (int k = 0; k < 2; ++k) {
    QPolygonF poly;
    for (int i = 0; i < 6; ++i) poly << QPointF(polygons[k][2 * i], -polygons[k][2 * i + 1]);
    p->setBrush(QColor::fromRgbF(colours[k][0], colours[k][1], colours[k][2]));
    p->drawPolygon(poly);
  }
}

// The rings of a beveled or inset radio button without a caption, as its appearance stream
// draws them (y downwards: the box is mirrored into y upwards and back).
void PaintRadioRings(gdi::TCanvas& cv, const TComment& c, double left, double top, double right, double bottom,
                     double width) {
  QPainter* p = Begin(cv, true);
  if (!p) return;
  const auto g = fieldappearance::RadioRings(static_cast<float>(left), static_cast<float>(-bottom),
                                             static_cast<float>(right), static_cast<float>(-top), static_cast<float>(width));
  const QPointF centre(g.cx, -g.cy);
  float colours[2][3];
  fieldappearance::BevelColours(c, colours[0], colours[1]);
  p->setBrush(Qt::NoBrush);
  QPen pen(Qc(c.bccolor), g.width);
  pen.setCapStyle(Qt::FlatCap);
  p->setPen(pen);
  p->drawEllipse(centre, g.outer, g.outer);
  const QRectF inner(centre.x() - g.inner, centre.y() - g.inner, 2 * g.inner, 2 * g.inner);
  for (int k = 0; k < 2; ++k) {
    pen.setColor(QColor::fromRgbF(colours[k][0], colours[k][1], colours[k][2]));
    p->setPen(pen);
    // Qt's angles run counter-clockwise from three o'clock, in sixteenths of a degree.
    p->drawArc(inner, (k == 0 ? 45 : 225) * 16, 180 * 16);
  }
}

}  // namespace

std::u16string TMainForm::GetLineFrom(const std::u16string& text, int32_t p) {
  if (p < 1 || static_cast<size_t>(p) > text.size()) return {};
  const size_t start = static_cast<size_t>(p - 1);
  const size_t end = text.find_first_of(u"\r\n", start);
  return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

void TMainForm::PaintFieldValue(TAnnotPaint& s, TComment& c) {
  gdi::TCanvas& cv = s.canvas;
  const TScreenRect F{s.TX(c.x1), s.TY(c.y1), s.TX(c.x2), s.TY(c.y2)};
  if (c.bgcolorsetted) cv.FillRect(F.left, F.top, F.right, F.bottom, c.bgcolor);
  cv.SetBrushClear();
  // Type, flags, options and value are the field's: a kid reads them through its parent.
  acom = &c;
  const TComment& field = GetFieldTypeRecord();
  const int32_t btn = GetBtnType(*apage->annots);
  if (c.bspresent && fieldappearance::RaisedOrSunkenBorder(c) && (btn == 3 || btn == 4) && c.ca.empty()) {
    PaintRadioRings(cv, c, s.Xd(std::min(c.x1, c.x2)), s.Yd(std::min(c.y1, c.y2)), s.Xd(std::max(c.x1, c.x2)),
                    s.Yd(std::max(c.y1, c.y2)), c.lw * s.F());
  } else if (c.bspresent && fieldappearance::RaisedOrSunkenBorder(c)) {
    PaintBevelledFieldBorder(cv, c, s.Xd(std::min(c.x1, c.x2)), s.Yd(std::min(c.y1, c.y2)), s.Xd(std::max(c.x1, c.x2)),
                             s.Yd(std::max(c.y1, c.y2)), c.lw * s.F());
  } else if (c.bspresent) {
    cv.SetPen(c.bccolorsetted ? c.bccolor : cv.PenColor(), std::max(1, s.PenWidth(c.lw)));
    cv.SetPenStyle(gdi::PenStyle::Solid);
    cv.Rectangle(F.left, F.top, F.right, F.bottom);
  }
  cv.SetPen(gdi::RGB(0, 0, 0), 1);
  cv.SetPenStyle(gdi::PenStyle::Solid);

  const QRect I(QPoint(F.left + 2, F.top + 1), QPoint(F.right - 1 - 1, F.bottom - 1 - 1));
  const int32_t rotate = c.rotate;
  const bool across = rotate == 90 || rotate == 270;
  const int32_t e = across ? I.width() : I.height();
  const int32_t k = across ? I.height() : I.width();
  const bool multiline = (field.ffflags & 0x1000) != 0;
  const double f = s.F();
  QFont font;
  if (btn == 1 || btn == 3 || btn == 4)
    font = CellFont(QStringLiteral("D050000L"), e + 2);
  else if (multiline || btn == 2 || field.formtype != u"/Tx")
    font = CellFont(s.font.family(), T(static_cast<float>(f) * 12));
  else
    font = CellFont(s.font.family(), e);
  QPainter* p = Begin(cv, true);
  if (!p) return;
  p->setFont(font);
  p->setPen(Qc(c.textcolor));
  const QFontMetrics fm(font);
  const std::u16string value = GetCommentText(false);

  if (btn == 2) {
    p->drawText(I, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdU16String(c.ca));
    return;
  }
  if (btn == 1 || btn == 3 || btn == 4) {
    if (!c.ischecked) return;
    QString mark = btn == 1 ? (CheckBoxCrossOption() ? QStringLiteral("5") : QStringLiteral("4")) : QStringLiteral("l");
    // A check box's caption (/MK /CA) names its ZapfDingbats glyph, as in the stream a save
    // writes for it: a box whose own stream draws a tick shows a tick here too.
    if (btn == 1 && c.ca.size() == 1 && c.ca[0] > u' ' && c.ca[0] < 127) mark = QString(QChar(c.ca[0]));
    p->drawText(I, Qt::AlignHCenter | Qt::AlignTop, mark);
    return;
  }
  if (field.formtype == u"/Ch") {
    if (field.ffflags & 0x20000) {
      for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i) {
        const TOptItem& o = (*field.opts)[i];
        if (!o.exportvalue.empty() && o.exportvalue == value)
          p->drawText(I, Qt::AlignLeft | Qt::AlignTop, QString::fromStdU16String(o.displaytext));
      }
      return;
    }
    const int32_t row = T(static_cast<float>(f) * 12);
    bool chosen = false;
    for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i)
      chosen = chosen || (!(*field.opts)[i].exportvalue.empty() && (*field.opts)[i].exportvalue == value);
    bool reached = false;
    int32_t top = I.top();
    for (uint32_t i = 0; field.opts && i < field.opts->Count() && row > 0; ++i) {
      const TOptItem& o = (*field.opts)[i];
      if (I.bottom() + 1 < top + row) break;
      if (!o.exportvalue.empty() && o.exportvalue == value) {
        p->fillRect(QRect(QPoint(I.left(), top), QPoint(I.right(), top + row - 1)), Qc(16750899));
        reached = true;
      }
      if (!reached && chosen) continue;
      p->drawText(QRect(QPoint(I.left() + 1, top), QPoint(I.right(), I.bottom())), Qt::AlignLeft | Qt::AlignTop,
                  QString::fromStdU16String(o.displaytext));
      top += row;
    }
    return;
  }

  // Text fields: character by character along the field's rotation, wrapped at the far edge.
  std::u16string v = value;
  if (!field.fscript.empty() && !multiline) v = FormatFFString(GetFirstLine(v), field.fscript);
  const double rho = rotate * std::numbers::pi / 180;
  const QPoint p0 = rotate == 90    ? QPoint(I.left(), I.bottom() + 1)
                    : rotate == 180 ? QPoint(I.right() + 1, I.bottom() + 1)
                    : rotate == 270 ? QPoint(I.right() + 1, I.top())
                                    : QPoint(I.left(), I.top());
  const int32_t H = fm.height();
  auto width = [&](std::u16string_view t) { return fm.horizontalAdvance(QString::fromStdU16String(std::u16string(t))); };
  QPoint pos = p0;
  int32_t n = 0;
  auto advance = [&](int32_t w) {
    pos.rx() += T(w * std::cos(rho));
    pos.ry() += T(w * (0 - std::sin(rho)));
  };
  auto newline = [&] {
    ++n;
    pos = p0;
    pos.ry() += T(H * std::cos(rho)) * n;
    pos.rx() += T(H * std::sin(rho)) * n;
  };
  auto past = [&] {
    switch (rotate) {
      case 0: return pos.x() > I.right() + 1;
      case 90: return pos.y() < I.top();
      case 180: return pos.x() < I.left();
      case 270: return pos.y() > I.bottom() + 1;
      default: return false;
    }
  };
  auto align = [&](const std::u16string& line) {
    const int32_t W = width(line);
    if (c.quadding == 1)
      pos += QPoint(T((k - W) / 2.0 * std::cos(rho)), T((k - W) / 2.0 * (0 - std::sin(rho))));
    else if (c.quadding == 2)
      pos += QPoint(T((k - W) * std::cos(rho)), T((k - W) * (0 - std::sin(rho))));
  };
  auto draw = [&](QPoint q, char16_t ch) {
    p->save();
    p->translate(q);
    p->rotate(-rotate);
    p->drawText(QPoint(0, fm.ascent()), QString(QChar(ch)));
    p->restore();
  };
  if (const int32_t cells = fieldappearance::CombCells(field); cells > 0) {
    // A comb field: one character centred in each of its cells, as it is saved.
    const std::u16string line = GetLineFrom(v, 1);
    const double cell = static_cast<double>(k) / cells;
    const auto filled = static_cast<int32_t>(std::min(line.size(), static_cast<size_t>(cells)));
    const int32_t skip = c.quadding == 1 ? (cells - filled) / 2 : c.quadding == 2 ? cells - filled : 0;
    for (int32_t i = 0; i < filled; ++i) {
      const double along = (skip + i + 0.5) * cell - width(std::u16string_view(line).substr(static_cast<size_t>(i), 1)) / 2.0;
      draw(p0 + QPoint(T(along * std::cos(rho)), T(along * (0 - std::sin(rho)))), line[static_cast<size_t>(i)]);
    }
    return;
  }
  align(GetLineFrom(v, 1));
  for (size_t m = 0; m < v.size(); ++m) {
    const char16_t ch = v[m];
    if (multiline && ch == u' ') {
      const QPoint kept = pos;
      advance(width(u" "));
      bool overflow = false;
      for (size_t j = m + 1; j < v.size() && v[j] != u' ' && v[j] != u'\n' && v[j] != u'\r'; ++j) {
        advance(width(std::u16string_view(&v[j], 1)));
        if (past()) {
          overflow = true;
          break;
        }
      }
      pos = kept;
      if (overflow) {
        newline();
        continue;
      }
    }
    if (ch == u'\n') continue;
    if (ch == u'\r') {
      newline();
      if (!multiline) return;
      align(GetLineFrom(v, static_cast<int32_t>(m) + 3));
      continue;
    }
    QPoint q = pos;
    advance(width(std::u16string_view(&v[m], 1)));
    if (past()) {
      if (!multiline) return;
      newline();
      q = pos;
      advance(width(std::u16string_view(&v[m], 1)));
    }
    draw(q, ch);
  }
}

}  // namespace vellumor
