// Painting a list of page objects: the objects of a page, a form XObject or a Type3 glyph
// procedure. Objects are painted one after another in list order, so later ones cover earlier
// ones.
//
// The clip of the PDF graphics state lives on the clip stacks (MainFormClips.cpp): each object
// takes the clip in force into the canvas, paints, and puts the (possibly narrowed) clip back.
// Paths go to the antialiasing path painter (MainFormPathPainter.cpp), text runs to OutText by
// their rendering mode (modes 4 to 7 gather a text clip that the end-of-text marker applies),
// pictures to the blits or the transformed image painter, forms are interpreted afresh with the
// using object's matrix and painted by a nested run.
//
// A form is never painted inside itself: the forms whose lists are being painted are kept in
// `paintedforms`, which also bounds the nesting (limits::kMaxPaintedFormDepth), so a form that
// uses itself directly or through others paints once and no list is emptied under its painter.
#include <QAction>
#include <QCheckBox>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "fonts/FontCodes.h"
#include "fonts/TextRunPaint.h"
#include "platform/gdi/Canvas.h"
#include "render/BitmapPart.h"
#include "render/DibImage.h"
#include "render/PagePaintOutput.h"
#include "render/PaintRun.h"
#include "render/PathRegion.h"
#include "render/PictureReduction.h"

namespace vellumor {

namespace {

int32_t RndPaint(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(x, -1e9, 1e9)));
}

int32_t SignOf(double x) { return x < 0 ? -1 : 1; }

// A picture's edge at exactly half a pixel goes to the device boundary above or left of it, as
// Poppler places image masks, not to the even one; `up`: the value is measured upward (page
// units), so that boundary is its larger neighbour.
int32_t PictureEdge(double x, bool up) {
  if (!std::isfinite(x)) return 0;
  x = std::clamp(x, -1e9, 1e9);
  return static_cast<int32_t>(up ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

// The largest spare layer kept from one page to the next (a page at 96 dpi takes 3.4 MB).
constexpr qsizetype kMaxKeptLayerBytes = qsizetype{16} << 20;

// The header number of a form's matrix and box: plain decimal with a point.
std::string Num(float v) { return CommaToPoint(FloatToPlainText(v)); }

TMatrixx nextrunpatternbase = IdentityMatrix();
bool nextrunknockout = false;

// Makes the missing picture show: a red frame of the object's unit square with both diagonals.
void PaintMissingPicture(TPaintRun& run, const ttext& o) {
  const TMatrixx& m = o.matrix0;
  auto X = [&](double x) { return RndPaint((x - run.opfx) * run.f) - run.pixfx; };
  auto Y = [&](double y) { return run.height + run.pixfy - RndPaint((y - run.opfy) * run.f); };
  const double px[4] = {m.e, static_cast<double>(m.a) + m.e, static_cast<double>(m.c) + m.e,
                        static_cast<double>(m.a) + m.c + m.e};
  const double py[4] = {m.f, static_cast<double>(m.b) + m.f, static_cast<double>(m.d) + m.f,
                        static_cast<double>(m.b) + m.d + m.f};
  gdi::TCanvas& c = run.canvas;
  c.SetPen(gdi::RGB(255, 0, 0), 3);
  c.SetPenGeometry(0, 0);
  auto line = [&](int a, int b) {
    c.MoveTo(X(px[a]), Y(py[a]));
    c.LineTo(X(px[b]), Y(py[b]));
  };
  line(0, 1);
  line(1, 3);
  line(3, 2);
  line(2, 0);
  line(0, 3);
  line(1, 2);
  c.SetPenGeometry(1, 1);
}

}  // namespace

TMatrixx& NextRunPatternBase() { return nextrunpatternbase; }
bool& NextRunKnockout() { return nextrunknockout; }

TViewOnlyPainting& ViewOnlyPainting() {
  static TViewOnlyPainting state;
  return state;
}

void TPaintRun::GetCachedPen(int32_t widthpx, uint32_t colour, int32_t cap, int32_t join) {
  if (widthpx <= 0) widthpx = 1;
  canvas.SetPen(colour, widthpx);
  canvas.SetPenStyle(gdi::PenStyle::Solid);
  if (widthpx > 1) canvas.SetPenGeometry(cap == 0 || cap == 1 || cap == 2 ? cap : 1, join >= 0 && join <= 2 ? join : 1);
}

void TPaintRun::ExtendGlobalSelection(int32_t x, int32_t y) {
  if (form.globalrrepage != thepage) return;
  TScreenRect& r = form.globalrre;
  if (!form.globalselected) {
    r = TScreenRect{x, y, x, y};
    form.globalselected = true;
  } else {
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
  }
}

void TPaintRun::AddMarkToGlobalSelection(const TTextMarkInt& m) {
  ExtendGlobalSelection(m.x1, m.y1);
  ExtendGlobalSelection(m.x2, m.y2);
  ExtendGlobalSelection(m.x3, m.y3);
  ExtendGlobalSelection(m.x4, m.y4);
}

void TPaintRun::AddPathToTextClip() {
  // Glyph outlines are clipped to as they are filled, by pixel centres (their paths wind).
  const QRegion region = PathRegionAtPixelCentres(canvas.Path(), Qt::WindingFill);
  if (region.isEmpty()) return;
  form.TEXTCLIPrgn = form.TEXTCLIPrgn ? form.TEXTCLIPrgn->united(region) : region;
}

void TPaintRun::PaintEndOfText(ttext& o) {
  canvas.SetPen(gdi::RGB(255, 0, 0), 1);
  canvas.SetBrushClear();
  if (o.highlighted) canvas.Rectangle(RndPaint(o.xp), RndPaint(o.yp), RndPaint(o.xw), RndPaint(o.yh));
  if (!textclippending) return;
  textclippending = false;
  form.SetActualClipPath(canvas);
  const QRegion text = form.TEXTCLIPrgn ? *form.TEXTCLIPrgn : QRegion();
  QPainterPath textpath;
  textpath.addRegion(text);
  QRegion current;
  if (canvas.GetClipRgn(current)) {
    const QRegion both = current & text;
    canvas.SelectClipRgn(&both);
    graphics.IntersectClip(textpath);
  } else {
    canvas.SelectClipRgn(&text);
    graphics.SetClip(textpath);
  }
  form.TEXTCLIPrgn.reset();
  form.ReStoreActualClipPath(canvas);
}

void TPaintRun::PaintPathEntry(ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha) {
  auto& clips = *form.clips;
  if (o.saveclippath) {
    // A copy of the top entry (or again an empty one), and the graphics clip.
    TMainForm::TClipRegion copy;
    if (clips.Count() > 0 && clips[clips.Count() - 1]) copy = std::make_unique<QRegion>(*clips[clips.Count() - 1]);
    if (auto* added = clips.Add()) *added = std::move(copy);
    if (auto* saved = form.clipsgp->Add()) *saved = graphics.Clip();
    graphics.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    return;
  }
  if (o.restoreclippath) {
    if (clips.Count() > 0) clips.Delete(static_cast<int32_t>(clips.Count() - 1));
    auto& gp = *form.clipsgp;
    if (gp.Count() > 0) {
      graphics.SetClip(gp[gp.Count() - 1]);
      gp.Delete(static_cast<int32_t>(gp.Count() - 1));
    }
    return;
  }
  form.SetActualClipPath(canvas);
  const bool vector = TMainForm::Checked(form.vektorcheck, true);
  if (OutsideView(o))
    ++ViewOnlyPainting().leftout;
  else if (vector || o.highlighted || o.setclip != 0)
    PaintPathGdip(o, allowstroke, allowfill, fillalpha, strokealpha);
  canvas.SetBrushClear();
  if (o.setclip != 0 && (vector || o.highlighted)) {
    // The clip narrows by the path's pixels: GDI's region of the rounded outline.
    canvas.SetPolyFillMode(o.setclip == 1 ? gdi::WINDING : gdi::ALTERNATE);
    canvas.BeginPath();
    const uint32_t count = o.path ? o.path->Count() : 0;
    for (uint32_t i = 0; i < count; ++i) {
      const TPathPoint& s = (*o.path)[i];
      if (s.closep) {
        canvas.CloseFigure();
      } else if (!s.drawn) {
        canvas.MoveTo(DevX(s.x2), DevY(s.y2));
      } else if (s.iscurve) {
        const gdi::POINT pts[3] = {{DevX(s.cx1), DevY(s.cy1)}, {DevX(s.cx2), DevY(s.cy2)}, {DevX(s.x2), DevY(s.y2)}};
        canvas.PolyBezierTo(pts, 3);
      } else {
        canvas.LineTo(DevX(s.x2), DevY(s.y2));
      }
    }
    canvas.EndPath();
    // A path without area gives an empty region: it clips everything away.
    QRegion region = canvas.PathToRegion();
    QRegion current;
    if (canvas.GetClipRgn(current)) region &= current;
    canvas.SelectClipRgn(&region);
  }
  form.ReStoreActualClipPath(canvas);
  // A path without a drawn segment (a shading's "sh") never had its frame set: it would stretch
  // the selection to the page's corner.
  bool framed = false;
  for (uint32_t i = 0; o.selected && o.path && i < o.path->Count() && !framed; ++i) framed = (*o.path)[i].drawn;
  if (framed) {
    AddMarkToGlobalSelection(o.selectedhhrect);
    if (TMainForm::Checked(form.ShowVertexesCheck, true)) {
      ttext* const saved = form.atext;
      form.atext = &o;
      form.drawvectorpoints(canvas, f, apagefx, apagefy, height, 0, 0, opfx, opfy, pixfx, pixfy);
      form.atext = saved;
    }
  }
}

bool TPaintRun::OutsideView(const ttext& o) const {
  if (!viewonly || o.objtyp != kObjPath || o.issh || o.setclip != 0 || o.saveclippath || o.restoreclippath ||
      o.highlighted || o.selected || !o.path || o.path->Count() == 0)
    return false;
  // A stroke reaches at most half its width times the miter limit (10) from the path; under a
  // CTM that scales unevenly the user-space width counts at the CTM's largest scale, which the
  // root of the squared lengths of its columns exceeds.
  const TMatrixx& m = o.matrix0;
  const double ctmscale = std::sqrt(static_cast<double>(m.a) * m.a + static_cast<double>(m.b) * m.b +
                                    static_cast<double>(m.c) * m.c + static_cast<double>(m.d) * m.d);
  const TPathReach p = PathReach(*o.path);
  const double x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1, reach = std::max(p.slw, p.lw * ctmscale);
  // Antialiased edges, hairlines, and rounding.
  const double margin = (o.stroke ? reach * f * 5 : 0) + 4;
  const double left = (x0 - opfx) * f - pixfx - margin, right = (x1 - opfx) * f - pixfx + margin;
  const double top = height + pixfy - (y1 - opfy) * f - margin, bottom = height + pixfy - (y0 - opfy) * f + margin;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return false;
  const QRect& v = *viewonly;
  return right < v.left() || left > v.right() + 1 || bottom < v.top() || top > v.bottom() + 1;
}

TRunReach RunReach(const ttext& o, double ends, double below, double above) {
  double len = 0;
  for (size_t i = 0; i < o.wids.size(); ++i)
    len += std::fabs(o.wids[i]) + (i < o.adds.size() ? std::fabs(o.adds[i]) : 0.0);
  len *= std::fabs(o.textobj->hscale) / 100;
  const double fs = std::fabs(o.fsizeTf) + std::fabs(o.textobj->lwidth);
  const TMatrixx& m = o.matrix2;
  const double ox = o.xp, oy = static_cast<double>(o.yp) - o.hoch;
  TRunReach r{1e300, 1e300, -1e300, -1e300};
  for (const double u : {-len - ends * fs, len + ends * fs})
    for (const double v : {-below * fs, above * fs}) {
      const double px = ox + u * m.a + v * m.c, py = oy + u * m.b + v * m.d;
      r.x0 = std::min(r.x0, px), r.x1 = std::max(r.x1, px), r.y0 = std::min(r.y0, py), r.y1 = std::max(r.y1, py);
    }
  return r;
}

bool TPaintRun::TextOutsideView(const ttext& o) const {
  if (!viewonly || !viewonlytext || o.objtyp != kObjText || !o.textobj || o.textobj->rendermode > 3 ||
      o.highlighted || o.selected || o.fontnr < 0 || static_cast<uint32_t>(o.fontnr) >= form.fonts.Count())
    return false;
  const TFontRec& font = form.fonts[static_cast<uint32_t>(o.fontnr)];
  if (font.istype3 || WritesVertically(font)) return false;
  // A line's height below the baseline and two above, and the size again at either end for
  // overhanging glyphs.
  auto [x0, y0, x1, y1] = RunReach(o, 2, 2, 3);
  // The run's own height in page units, where the matrix's scale is not in the size.
  const double h = std::fabs(o.hoch) + std::fabs(o.fsize);
  x0 -= h, y0 -= h, x1 += h, y1 += h;
  const double margin = 4;
  const double left = (x0 - opfx) * f - pixfx - margin, right = (x1 - opfx) * f - pixfx + margin;
  const double top = height + pixfy - (y1 - opfy) * f - margin, bottom = height + pixfy - (y0 - opfy) * f + margin;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return false;
  const QRect& v = *viewonly;
  return right < v.left() || left > v.right() + 1 || bottom < v.top() || top > v.bottom() + 1;
}

void TPaintRun::PaintText(ttext& o) {
  form.SetActualClipPath(canvas);
  const uint32_t textcol =
      o.highlighted ? gdi::RGB(255, 0, 0) : TMainForm::Checked(form.colorscheck, true) ? o.col2 : 0;
  const uint8_t mode = o.textobj ? o.textobj->rendermode : 0;
  if (mode > 3 && !textclippending) {
    textclippending = true;
    form.TEXTCLIPrgn = QRegion();
  }
  ttext* const self = &o;
  auto out = [&](bool addpath) {
    form.atext = self;
    form.OutText(canvas, thezoom, height, dpi, self->xp, self->yp, opfx, opfy, textcol, -1, !printit && bit, bit,
                 addpath, false, 0, 0, pixfx, pixfy, self->xp - apagefx, self->yp - apagefy);
  };
  auto outline = [&] {
    canvas.BeginPath();
    out(true);
    canvas.CloseFigure();
    canvas.EndPath();
  };
  const float lw = o.textobj ? o.textobj->lwidth : 0;
  auto strokepen = [&] { GetCachedPen(RndPaint(lw * f), o.col1, 0, 0); };
  // The outline's pixels for a watcher: its box, a miter join's reach of the pen (Qt's limit is
  // twice the width; five covers it) and antialiasing around it.
  auto noteoutline = [&] {
    const int32_t reach = 5 * std::max(canvas.PenWidth(), 1) + 3;
    GlyphReach().Add(canvas.Path().boundingRect().toAlignedRect().adjusted(-reach, -reach, reach, reach));
  };
  auto clippass = [&] {
    canvas.SetPolyFillMode(gdi::WINDING);
    outline();
    AddPathToTextClip();
  };
  switch (mode) {
    case 1:
    case 5:
      strokepen();
      outline();
      noteoutline();
      canvas.StrokePath();
      if (mode == 5) clippass();
      break;
    case 2:
    case 6:
      strokepen();
      canvas.SetBrushColor(textcol);
      outline();
      noteoutline();
      canvas.StrokeAndFillPath();
      if (mode == 6) clippass();
      break;
    case 4:
      GlyphReach().Unknown();
      out(false);
      clippass();
      break;
    case 7:
      GlyphReach().Unknown();
      clippass();
      break;
    default:
      out(false);  // 0, and 3 (OutText draws invisible text only when asked to show it)
      break;
  }
  canvas.SetBkMode(gdi::TRANSPARENT);
  form.ReStoreActualClipPath(canvas);
  // A run without characters (a move leaves "[()-n] TJ" to keep its line in place) paints
  // nothing and has no frame: its never-set rectangle would stretch the selection to the corner.
  const bool paintsnothing = o.textobj && o.textobj->ntext.empty();
  if (o.selected && !paintsnothing) {
    AddMarkToGlobalSelection(o.selectedhhrect);
    if (GlyphReach().watching) {
      // The mark's corners through the canvas's transform, with its outline and antialiasing.
      const TTextMarkInt& m = o.selectedhhrect;
      const QPolygon corners({QPoint(m.x1, m.y1), QPoint(m.x2, m.y2), QPoint(m.x3, m.y3), QPoint(m.x4, m.y4)});
      GlyphReach().Add(canvas.WorldTransform().map(corners).boundingRect().adjusted(-8, -8, 8, 8));
    }
    form.DrawTextMark(canvas, o.selectedhhrect, 0);
  }
}

void TPaintRun::PaintPictureOrForm(uint32_t index) {
  form.SetActualClipPath(canvas);
  ttext* o = &texte[index];
  if (TMainForm::Checked(form.ViewShowpictures1, true)) {
    TBild* pic = nullptr;
    const int32_t nr = o->bildnr;
    if (nr >= 0 && static_cast<uint32_t>(nr) < form.bilder.Count()) {
      pic = form.bilder.GetObject(static_cast<uint32_t>(nr));
      // Images get their pixels when first drawn (with "Read in pictures" ticked); one that
      // cannot be decoded shows the missing-picture marker from now on.
      if (!pic->di.poi && !pic->isform && !pic->decodetried &&
          (!form.ReadPicsCheck || form.ReadPicsCheck->isChecked())) {
        pic->decodetried = true;
        form.abild = pic;
        form.LoadOnePicture();
      }
      if (!pic->di.poi && !pic->isform) o->bildnr = -2;
    } else if (nr >= 0) {
      o->bildnr = -2;
    }
    if (pic) {
      o->imask = pic->imagemask;
      o->inverted = pic->invertccitt;
    }
    if (o->bildnr < 0 || !pic || !pic->isform) {
      PaintPicture(*o, pic);
    } else if (pic->texte.get() != &texte) {
      PaintForm(index, static_cast<uint32_t>(nr));
    }
  }
  form.ReStoreActualClipPath(canvas);
}

void TPaintRun::PaintPicture(ttext& o, TBild* pic) {
  if (o.bildnr == -2) {
    PaintMissingPicture(*this, o);
    return;
  }
  dib d;
  if (o.bildnr == -1) {
    if (o.bilddi) d = *o.bilddi;
  } else if (pic) {
    d = pic->di;
  }
  if (!d.poi || DibWidth(d) <= 0 || DibHeight(d) <= 0) {
    PaintMissingPicture(*this, o);
    return;
  }
  const TMatrixx& m = o.matrix0;
  const bool gdiroute = TMainForm::Checked(form.DonotUseGDIPlusCheck, true) ||
                        (form.isintype3display && o.imask && m.b == 0 && m.c == 0);
  if (!gdiroute || m.b != 0 || m.c != 0) {
    DrawImageGdip(o, pic, d);
    return;
  }
  double w = o.xw, x = o.xp, h = o.yh, y = o.yp;
  if (m.a < 0) {
    w = -o.xw;
    x = static_cast<double>(o.xp) + o.xw;
  }
  if (m.d < 0) {
    h = -o.yh;
    y = static_cast<double>(o.yp) - o.yh;
  }
  if (DibBitCount(d) > 1) o.imask = false;
  // A picture thinner than a pixel (a rule drawn as a 1 x 1 image mask) still covers one row,
  // as in other readers, and no more: it gets no extra row below.
  const double minh = TMainForm::Checked(form.streifenbilder, false) ? 10 : 1;
  const bool thin = f != 0 && std::abs(h) < minh / f;
  if (thin) h = SignOf(h) * minh / f;
  canvas.SetStretchBltMode(gdi::HALFTONE);
  // Each edge goes to the pixel boundary nearest to it and the picture covers the pixels between
  // them, no more: its samples land where a fill of the same square lands (a pixel covers
  // [i, i + 1)), and pictures side by side meet without a gap.
  const int32_t X = PictureEdge((x - opfx) * f, false) - pixfx;
  const int32_t W = PictureEdge((x + w - opfx) * f, false) - pixfx - X;
  // A thin picture takes the pixel row its middle lies in.
  const int32_t Y = thin ? static_cast<int32_t>(std::floor(std::clamp(height + pixfy - (o.yp + o.yh / 2.0 - opfy) * f, -1e9, 1e9)))
                         : height + pixfy - PictureEdge((y + o.yh - opfy) * f, true);
  const int32_t H = thin ? RndPaint(h * f) : height + pixfy - PictureEdge((y + o.yh - h - opfy) * f, true) - Y;
  // A picture narrower or lower than a pixel still covers one.
  const int32_t W1 = W != 0 ? W : SignOf(w), H1 = H != 0 ? H : SignOf(h);
  // The mask blit starts at its first pixel, inclusive, and a mirrored one runs back from it: the
  // pixel before the edge.
  const int32_t Xs = W1 < 0 ? X - 1 : X, Ys = H1 < 0 && !thin ? Y - 1 : Y;
  if (o.highlighted) {
    canvas.StretchDraw(X, Y, W, H, DibImage(d), gdi::Rop::SRCINVERT);
  } else if (pic && pic->istransparent) {
    const int32_t bits = DibBitCount(d);
    const int32_t* t = pic->transmask;
    if (bits > 23 || bits < 8)
      form.TransBlt(canvas, X, Y, W1, H1, d, t[0], t[1], t[2], t[3], t[4], t[5]);
    else if (bits == 8)
      form.TransBltPalette(canvas, X, Y, W1, H1, d, t[0], t[1]);
    else
      canvas.StretchDraw(X, Y, W1, H1, DibImage(d));
  } else if (o.imask) {
    form.MaskBlt2(canvas, Xs, Ys, W1, H1, o.col2, d, !o.inverted, !printit, bit);
  } else if (o.inverted) {
    canvas.StretchDraw(X, Y, W1, H1, DibImage(d), gdi::Rop::SRCINVERT);
  } else if (pic && pic->interpolate && (std::abs(W) > DibWidth(d) || std::abs(H) > DibHeight(d))) {
    // Sampled between sample centres, the picture ends on its own edges: no extra row or column.
    DrawSmoothlyEnlarged(canvas, X, Y, W, H, DibImage(d));
  } else if (WorthReducingBilevel(d, std::abs(W1), std::abs(H1))) {
    canvas.StretchDraw(X, Y, W1, H1, ReduceBilevel(d, std::abs(W1), std::abs(H1)));
  } else {
    canvas.StretchDraw(X, Y, W1, H1, DibImage(d));
  }
}

void TPaintRun::PaintForm(uint32_t index, uint32_t picnr) {
  auto& forms = form.paintedforms;
  if (std::find(forms.begin(), forms.end(), static_cast<int32_t>(picnr)) != forms.end()) return;
  if (forms.size() >= static_cast<size_t>(limits::kMaxPaintedFormDepth)) return;
  TBild* pic = form.bilder.GetObject(picnr);
  const TMatrixx m = texte[index].matrix0;
  // A form's content carries its /Matrix and /BBox clip (FormContent.h); a transparency group's
  // does not, so they come here, the clip in the space of the matrix (a box away from the
  // origin that the matrix moves back must not clip it all away).
  std::string header = "q " + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " +
                       Num(m.f) + " cm\r";
  // Its content starts in the caller's line style too (ISO 32000-1, 8.10.1).
  if (const TPathPoint* style = texte[index].formlinestyle.get()) {
    header += Num(style->lw) + " w " + std::to_string(style->cap) + " J " + std::to_string(style->join) + " j [";
    for (float v : style->dash) header += Num(v) + " ";
    header += "] " + std::to_string(style->dashphase) + " d\r";
  }
  if (pic->isgroupobject) {
    const TMatrixx& g = pic->matrix;
    header += Num(g.a) + " " + Num(g.b) + " " + Num(g.c) + " " + Num(g.d) + " " + Num(g.e) + " " + Num(g.f) + " cm\r" +
              Num(pic->bbox[0]) + " " + Num(pic->bbox[1]) + " " + Num(pic->bbox[2] - pic->bbox[0]) + " " +
              Num(pic->bbox[3] - pic->bbox[1]) + " re W n\r";
  }
  const std::string trailer = "\rQ\r";
  std::vector<uint8_t> buf(header.begin(), header.end());
  const size_t formlen = std::min<size_t>(static_cast<size_t>(std::max(pic->formlen, 0)), pic->formpoi.size());
  buf.insert(buf.end(), pic->formpoi.begin(), pic->formpoi.begin() + static_cast<std::ptrdiff_t>(formlen));
  buf.insert(buf.end(), trailer.begin(), trailer.end());

  const bool savednosaveundo = form.nosaveundo;
  form.nosaveundo = true;
  ttext* const savedtext = form.atext;
  {
    TDynaArray<ttext> scratch(&form.atext);
    if (!pic->texte) pic->texte = std::make_unique<TDynaArray<ttext>>(&form.atext);
    pic->texte->Clear();
    form.donotfreeobjects = true;
    int32_t len = static_cast<int32_t>(buf.size());
    // A form's content starts in the colours current where it is drawn (ISO 32000-1, 8.10.1),
    // which its own colour operators may change.
    const uint32_t stroke = texte[index].col1, fill = texte[index].col2;
    form.InterPretPage(buf, len, thepage, false, false, nullptr, *pic->texte, scratch, false, true, stroke, fill);
    form.donotfreeobjects = false;
  }
  form.nosaveundo = savednosaveundo;
  form.atext = savedtext;
  pic = form.bilder.GetObject(picnr);

  form.ReStoreActualClipPath(canvas);
  forms.push_back(static_cast<int32_t>(picnr));
  NextRunPatternBase() = m;
  NextRunKnockout() = pic->isgroupobject && pic->knockout;
  form.PaintFormXObject(*pic->texte, canvas, -1, thezoom, printit, printzoom, width, height, 0, 0, bit, opaque, opfx,
                        opfy, pixfx, pixfy, &graphics, true);
  forms.pop_back();
  form.SetActualClipPath(canvas);
  // The view rectangle of what the form drew, kept per using object for the selection code.
  pic = form.bilder.GetObject(picnr);
  if (pic->texte) {
    const TScreenRect r = FormXObjectBounds(*pic->texte);
    if (!pic->rres) pic->rres = std::make_unique<TDynaArray<TFormUseRect>>(&form.arre);
    TFormUseRect* use = nullptr;
    for (uint32_t k = 0; k < pic->rres->Count() && !use; ++k)
      if ((*pic->rres)[k].textnr == static_cast<int32_t>(index)) use = &(*pic->rres)[k];
    if (!use) use = pic->rres->Add();
    if (use) {
      use->textnr = static_cast<int32_t>(index);
      use->rect[0] = r.left;
      use->rect[1] = r.top;
      use->rect[2] = r.right;
      use->rect[3] = r.bottom;
    }
  }
  form.bilder.GetObject(picnr);
  texte.GetObject(index);
}

void TPaintRun::PaintObject(uint32_t index, bool allowstroke, bool allowfill, uint8_t fillalpha,
                            uint8_t strokealpha) {
  ttext& o = texte[index];
  if (thezoom < 5 || TMainForm::Checked(form.LowVectorQualCheck, false)) {
    graphics.SetSmoothingMode(gdi::SmoothingMode::HighSpeed);
    graphics.SetInterpolationMode(gdi::InterpolationMode::LowQuality);
  }
  if (bit) bit->SetTransform();
  if (form.indrawonlyvisible && o.objtyp != kObjText && TMainForm::Checked(form.DrawOnlyTextinEditModeCheck, false))
    return;
  switch (o.objtyp) {
    case kObjET: PaintEndOfText(o); break;
    case kObjPath: PaintPathEntry(o, allowstroke, allowfill, fillalpha, strokealpha); break;
    case kObjPicture: PaintPictureOrForm(index); break;
    case kObjText: PaintText(o); break;
    default: break;
  }
  canvas.SetBkMode(gdi::TRANSPARENT);
}

void TMainForm::PaintFormXObject(TDynaArray<ttext>& texte, gdi::TCanvas& canvas, int32_t thepage, float thezoom,
                                 bool printit, float printzoom, int32_t width, int32_t height, float apagefx,
                                 float apagefy, TBitmapPart* bit, bool opaque, float opfx, float opfy, int32_t pixfx,
                                 int32_t pixfy, gdi::TGraphics* parentgraphics, bool useparentgraphcis) {
  // A run needs the clip stacks; a caller outside page painting gets them for this run.
  const bool ownclips = !clips;
  if (ownclips) clipserstellen();
  // The caller's canvas clips are set aside; the run starts with one empty entry.
  std::vector<TClipRegion> callers;
  for (uint32_t i = 0; i < clips->Count(); ++i) callers.push_back(std::move((*clips)[i]));
  clips->Clear();
  if (TClipRegion* first = clips->Add(); first && xobjectstartclip) *first = std::make_unique<QRegion>(*xobjectstartclip);

  std::optional<gdi::TGraphics> own;
  gdi::TGraphics* graphics = useparentgraphcis ? parentgraphics : nullptr;
  if (!graphics) {
    own.emplace(canvas);
    own->SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    graphics = &*own;
  }
  const int32_t dpi = PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX);
  TPaintRun run{*this,   texte,   canvas,     *graphics, bit,    static_cast<float>(dpi / 72.0 * thezoom / 100.0),
                dpi,     thezoom, printit,    printzoom, width,  height,
                apagefx, apagefy, opfx,       opfy,      pixfx,  pixfy,
                thepage, opaque || !Checked(ShowTransparentCheck, true)};
  run.patternbase = std::exchange(NextRunPatternBase(), IdentityMatrix());
  // A run onto the surface PaintPage paints the view's part of (the page's list, its forms and
  // glyph procedures, each mapped by its own run onto those pixels).
  const TViewOnlyPainting& viewonly = ViewOnlyPainting();
  if (viewonly.surface && bit == viewonly.surface && &canvas == &bit->Canvas()) {
    run.viewonly = viewonly.rect;
    run.viewonlytext = viewonly.texttoo;
  }
  run.knockout = std::exchange(NextRunKnockout(), false) && !run.opaque && bit && !bit->image.isNull();
  if (run.knockout) {
    canvas.ReleasePainter();
    bit->Canvas().ReleasePainter();
    run.backdrop = bit->image.copy();
    run.knockout = !run.backdrop.isNull();
  }
  // A page run marks its surface as bare paper, for the blend modes (LayerCompositing.h).
  const bool paper = thepage != -1 && !run.opaque && bit && !bit->image.isNull();
  // Only the blend modes read the marker: without a graphics state that sets one (or one not
  // read yet, which a form's content may still bring in), no pass.
  const TPixelRows surface =
      paper ? TPixelRows{bit->image.bits(), bit->image.bytesPerLine(), bit->image.width(), bit->image.height()}
            : TPixelRows{};
  bool blends = false;
  for (uint32_t i = 0; paper && !blends && i < GStates.Count(); ++i) blends = !GStates[i].interpreted || GStates[i].bm >= bmMultiply;
  if (blends) {
    canvas.ReleasePainter();
    bit->Canvas().ReleasePainter();
    SetFourthBytes(surface, kPaper);
  }
  ttext* const savedtext = atext;
  // Objects are taken by index: painting may move the list's current element, never the list.
  ++paintrundepth;
  try {
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      if (thepage != -1 && texte[i].page != thepage) continue;
      if (run.TextOutsideView(texte[i])) {
        ++ViewOnlyPainting().leftout;
        continue;
      }
      run.PaintObjectTransparent(i);
    }
  } catch (...) {
    if (--paintrundepth == 0) sparelayers.clear();
    throw;
  }
  run.ReturnLayers();
  if (--paintrundepth == 0) {
    // One object layer of this surface's size waits for the next page (a new one costs its page
    // faults again), unless it is large: the rest go.
    std::erase_if(sparelayers, [&](const QImage& i) {
      return !bit || i.size() != bit->image.size() || i.format() != QImage::Format_ARGB32_Premultiplied ||
             i.sizeInBytes() > kMaxKeptLayerBytes;
    });
    if (sparelayers.size() > 1) sparelayers.resize(1);
  }
  atext = savedtext;
  // What leaves the painter is opaque: paper nothing was drawn on loses its marker again. A
  // painting kept only for its screen rectangles is not looked at.
  if (paper && !PaintRectanglesOnly()) {
    canvas.ReleasePainter();
    bit->Canvas().ReleasePainter();
    SetFourthBytes(surface, 0xFF);
  }

  clips->Clear();
  for (TClipRegion& r : callers)
    if (TClipRegion* e = clips->Add()) *e = std::move(r);
  if (ownclips) ClipsZerstoeren();
}

}  // namespace vellumor
