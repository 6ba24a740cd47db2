// Transparency in the object painter (ISO 32000-1, 11). An object whose graphics state sets an
// alpha below 1, a blend mode other than Normal or a soft mask, an image with a soft mask or a
// stencil /Mask, and an object filled or stroked with a pattern is painted at full opacity into
// the object layer, a premultiplied 32-bit surface over the run's target that starts
// transparent, so antialiased edges keep their coverage, and then composited onto the target
// pixel by pixel, weighed by that coverage (LayerCompositing.h). Plain objects, and
// every object of an opaque run, are painted straight onto the target.
//
// Fill and stroke are separate passes, each composited at its own alpha (ca, CA). A Normal path
// with an alpha and nothing else is drawn straight with its alphas, which gives the same pixels
// without a layer. Soft masks: a Luminosity group is painted over its /BC backdrop (black when
// absent) and weighs by its luminosity; an Alpha group is painted over black and over white,
// and the difference gives its coverage. The layers are made at the first object that needs
// them and composited only within the object's bounds cut to the clip.
#include <QAction>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/MainForm.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "fonts/TextRunPaint.h"
#include "interpret/GraphicsStates.h"
#include "render/BitmapPart.h"
#include "render/DibImage.h"
#include "render/PaintRun.h"
#include "render/PatternGeometry.h"
#include "render/PictureReduction.h"

namespace vellumor {

namespace {

TPixelRows Rows(TBitmapPart& b) {
  if (b.image.isNull()) return {};
  return TPixelRows{b.image.bits(), b.image.bytesPerLine(), b.image.width(), b.image.height(),
                    b.image.format() == QImage::Format_ARGB32_Premultiplied};
}

// Spare layer pictures kept between nested runs: one run uses at most three.
constexpr size_t kMaxSpareLayers = 6;

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1e9, 1e9))); }

std::string Num(float v) { return CommaToPoint(FloatToPlainText(v)); }

// The backdrop of a luminosity mask as a pixel colour (0x00BBGGRR): /BC in the group's space,
// taken by its count of components; black when absent.
uint32_t BackdropColour(const TSMask& sm, TCMYKTORGB cmyk) {
  auto byte = [](float v) { return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255)); };
  uint8_t r = 0, g = 0, b = 0;
  switch (sm.bccount) {
    case 1: r = g = b = byte(sm.bc[0]); break;
    case 3:
      r = byte(sm.bc[0]);
      g = byte(sm.bc[1]);
      b = byte(sm.bc[2]);
      break;
    case 4: cmyk(byte(sm.bc[0]), byte(sm.bc[1]), byte(sm.bc[2]), byte(sm.bc[3]), r, g, b); break;
    default: break;
  }
  return gdi::RGB(r, g, b);
}

void FillLayerColour(TBitmapPart& layer, const TLayerRect& rect, uint32_t colour) {
  const TPixelRows rows = Rows(layer);
  const TLayerRect r = ClampRect(rect, rows);
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    uint8_t* p = rows.Row(y) + 4 * r.Left;
    for (int32_t x = r.Left; x <= r.Right; ++x, p += 4) {
      p[0] = static_cast<uint8_t>(colour >> 16);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour);
      p[3] = 255;
    }
  }
}

}  // namespace

TTextLayerPainting& TextLayerPainting() {
  thread_local TTextLayerPainting painting;
  return painting;
}

bool TPaintRun::EnsureLayer(std::unique_ptr<TBitmapPart>& layer, bool coverage) {
  if (!bit || bit->image.isNull()) return false;
  if (!layer) {
    layer = std::make_unique<TBitmapPart>();
    // An object layer keeps the coverage of antialiased edges: premultiplied over transparent.
    const QImage::Format format = coverage ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Every user clears the rectangle it paints in first, so a spare picture serves as well as
    // a new one.
    auto& spares = form.sparelayers;
    const auto spare = std::find_if(spares.begin(), spares.end(), [&](const QImage& i) {
      return i.size() == bit->image.size() && i.format() == format;
    });
    if (spare != spares.end()) {
      layer->image = std::move(*spare);
      spares.erase(spare);
    } else {
      layer->image = NewSurfaceImage(bit->image.width(), bit->image.height(), format);
    }
    layer->SetLogicalWidth(bit->LogicalWidth());
    layer->SetLogicalHeight(bit->LogicalHeight());
    layer->SetStartPosX(bit->StartPosX());
    layer->SetStartPosY(bit->StartPosY());
  }
  return !layer->image.isNull() && layer->image.size() == bit->image.size();
}

void TPaintRun::ReturnLayers() {
  for (std::unique_ptr<TBitmapPart>* layer : {&objlayer, &masklayer, &masklayer2}) {
    if (!*layer) continue;
    (*layer)->Canvas().ReleasePainter();
    if (!(*layer)->image.isNull() && form.sparelayers.size() < kMaxSpareLayers)
      form.sparelayers.push_back(std::move((*layer)->image));
    layer->reset();
  }
}

void TPaintRun::PaintIntoLayer(TBitmapPart& layer, const std::function<void(TPaintRun&)>& paint) {
  canvas.ReleasePainter();
  gdi::TCanvas& lc = layer.Canvas();
  layer.SetTransform();
  lc.SetBkMode(gdi::TRANSPARENT);
  lc.SetStretchBltMode(canvas.StretchBltMode());
  lc.SetLogPixels(canvas.GetDeviceCaps(gdi::LOGPIXELSX));
  lc.SetBrushClear();
  gdi::TGraphics lg(lc);
  lg.SetSmoothingMode(graphics.GetSmoothingMode());
  lg.SetInterpolationMode(graphics.GetInterpolationMode());
  lg.SetClip(graphics.Clip());
  TPaintRun lr{form,   texte,   lc,      lg,    &layer,  f,      dpi,   thezoom, printit, printzoom, width,
               height, apagefx, apagefy, opfx,  opfy,    pixfx,  pixfy, thepage, opaque,  textclippending};
  lr.patternbase = patternbase;
  paint(lr);
  textclippending = lr.textclippending;
  graphics.SetClip(lg.Clip());
  lc.ReleasePainter();
}

TLayerRect TPaintRun::ObjectPixelRect(const TMatrixx& m) const {
  const double px[4] = {m.e, static_cast<double>(m.a) + m.e, static_cast<double>(m.c) + m.e,
                        static_cast<double>(m.a) + m.c + m.e};
  const double py[4] = {m.f, static_cast<double>(m.b) + m.f, static_cast<double>(m.d) + m.f,
                        static_cast<double>(m.b) + m.d + m.f};
  TLayerRect r{DevX(px[0]), DevY(py[0]), DevX(px[0]), DevY(py[0])};
  for (int i = 1; i < 4; ++i) {  // ExtendRect
    const int32_t x = DevX(px[i]), y = DevY(py[i]);
    r.Left = std::min(r.Left, x);
    r.Right = std::max(r.Right, x);
    r.Top = std::min(r.Top, y);
    r.Bottom = std::max(r.Bottom, y);
  }
  const int32_t sx = bit ? bit->StartPosX() : 0, sy = bit ? bit->StartPosY() : 0;
  const int32_t w = bit ? bit->PhysicalWidth() : 0, h = bit ? bit->PhysicalHeight() : 0;
  r.Left = std::clamp(r.Left - sx - 3, 0, std::max(w - 1, 0));
  r.Top = std::clamp(r.Top - sy - 3, 0, std::max(h - 1, 0));
  r.Right = std::clamp(r.Right - sx + 3, 0, std::max(w - 1, 0));
  r.Bottom = std::clamp(r.Bottom - sy + 3, 0, std::max(h - 1, 0));
  return r;
}

TLayerRect TPaintRun::ObjectLayerRect(const ttext& o) const {
  const int32_t sx = bit->StartPosX(), sy = bit->StartPosY();
  TLayerRect r{0, 0, bit->PhysicalWidth() - 1, bit->PhysicalHeight() - 1};
  // The clip in force (the top of the stack, in logical pixels) bounds every object.
  const auto& clips = *form.clips;
  if (clips.Count() > 0 && clips[clips.Count() - 1]) {
    const QRect b = clips[clips.Count() - 1]->boundingRect();
    r.Left = std::max(r.Left, b.left() - sx - 1);
    r.Top = std::max(r.Top, b.top() - sy - 1);
    r.Right = std::min(r.Right, b.right() - sx + 1);
    r.Bottom = std::min(r.Bottom, b.bottom() - sy + 1);
  }
  TLayerRect obj = r;
  if (o.objtyp == kObjPath && !o.issh && o.path && o.path->Count() > 0) {
    const TPathReach p = PathReach(*o.path);
    const double x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1, lw = p.slw;
    // Miter joins reach up to half the width times the miter limit (10 by default).
    const int32_t margin = RoundHalfEven(o.stroke ? lw * f * 5 : 0) + 3;
    obj = TLayerRect{DevX(x0) - sx - margin, DevY(y1) - sy - margin, DevX(x1) - sx + margin, DevY(y0) - sy + margin};
  } else if (o.objtyp == kObjPicture) {
    // A form's object carries the CTM: its bounds are its /BBox through its /Matrix and the
    // CTM. An image's are its unit square through the CTM.
    const TBild* pic = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < form.bilder.Count()
                           ? &form.bilder[static_cast<uint32_t>(o.bildnr)]
                           : nullptr;
    if (pic && pic->isform) {
      const TMatrixx box{pic->bbox[2] - pic->bbox[0], 0, 0, pic->bbox[3] - pic->bbox[1], pic->bbox[0], pic->bbox[1]};
      obj = ObjectPixelRect(ThenMatrix(ThenMatrix(box, pic->matrix), o.matrix0));
    } else {
      obj = ObjectPixelRect(o.matrix0);
    }
  }
  return TLayerRect{std::max(r.Left, obj.Left), std::max(r.Top, obj.Top), std::min(r.Right, obj.Right),
                    std::min(r.Bottom, obj.Bottom)};
}

TLayerRect TPaintRun::TextLayerGuess(const ttext& o) const {
  // A size more at either end, a size below the baseline and one and a half above.
  const auto [x0, y0, x1, y1] = RunReach(o, 1, 1, 1.5);
  const int32_t sx = bit->StartPosX(), sy = bit->StartPosY();
  // A selected run's mark frames its box, its outline and antialiasing a few pixels out. (The
  // mark of the last paint is no guide: a run read again has none yet.)
  const int32_t margin = o.selected ? 10 : 3;
  return TLayerRect{DevX(x0) - sx - margin, DevY(y1) - sy - margin, DevX(x1) - sx + margin, DevY(y0) - sy + margin};
}

void TPaintRun::PaintGroupXObject(int32_t index, const ttext& o, TBitmapPart& target) {
  if (index < 0 || static_cast<uint32_t>(index) >= form.bilder.Count()) return;
  TBild* pic = form.bilder.GetObject(static_cast<uint32_t>(index));
  if (!pic->isgroupobject && !pic->isform) return;
  // A group met again inside itself (its content uses its own soft mask) paints once.
  auto& forms = form.paintedforms;
  if (std::find(forms.begin(), forms.end(), index) != forms.end()) return;
  if (forms.size() >= static_cast<size_t>(limits::kMaxPaintedFormDepth)) return;
  const TMatrixx M = ThenMatrix(pic->matrix, o.gscm);
  std::string header = "q " + Num(M.a) + " " + Num(M.b) + " " + Num(M.c) + " " + Num(M.d) + " " + Num(M.e) + " " +
                       Num(M.f) + " cm\r";
  // The group is clipped to its /BBox like any form (ISO 32000-1, 8.10.1); a box without area
  // shows nothing.
  const float bw = pic->bbox[2] - pic->bbox[0], bh = pic->bbox[3] - pic->bbox[1];
  header += Num(pic->bbox[0]) + " " + Num(pic->bbox[1]) + " " + Num(bw) + " " + Num(bh) + " re W n\r";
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
    form.InterPretPage(buf, len, thepage > 0 ? thepage : o.page, false, false, nullptr, *pic->texte, scratch, false,
                       false, 0, 0);
    form.donotfreeobjects = false;
  }
  form.nosaveundo = savednosaveundo;
  form.atext = savedtext;
  pic = form.bilder.GetObject(static_cast<uint32_t>(index));

  gdi::TCanvas& tc = target.Canvas();
  form.ReStoreActualClipPath(tc);
  forms.push_back(index);
  NextRunPatternBase() = M;
  form.PaintFormXObject(*pic->texte, tc, -1, thezoom, printit, printzoom, width, height, apagefx, apagefy, &target,
                        opaque, opfx, opfy, pixfx, pixfy, nullptr, false);
  forms.pop_back();
  form.SetActualClipPath(tc);
  tc.SelectClipRgn(nullptr);
  tc.ReleasePainter();
}

void TPaintRun::PaintMaskPicture(int32_t index, const TMatrixx& m, TBitmapPart& target) {
  if (index < 0 || static_cast<uint32_t>(index) >= form.bilder.Count()) return;
  TBild* pic = form.bilder.GetObject(static_cast<uint32_t>(index));
  if (!pic->di.poi && !pic->decodetried) {
    pic->decodetried = true;
    TBild* const saved = form.abild;
    form.abild = pic;
    try {
      form.LoadOnePicture();
    } catch (...) {
    }
    form.abild = saved;
    pic = form.bilder.GetObject(static_cast<uint32_t>(index));
  }
  if (!pic->di.poi || DibWidth(pic->di) <= 0 || DibHeight(pic->di) <= 0 || !(f > 0)) return;
  // DrawMaskPicture: the unit square through the image matrix, then page units to pixels.
  gdi::TCanvas& tc = target.Canvas();
  target.SetTransform();
  gdi::TGraphics g(tc);
  g.SetInterpolationMode(gdi::InterpolationMode::NearestNeighbor);
  const QTransform view(f, 0, 0, -f, -0.5, height - 0.5);
  const QTransform image(m.a, m.b, m.c, m.d, m.e - opfx - pixfx / f, m.f - opfy - pixfy / f);
  const QTransform world = image * view;
  if (!world.isInvertible()) return;
  g.SetTransform(world);
  // The picture's size on the device: the lengths of its unit square's sides.
  const double devw = std::hypot(world.m11(), world.m12()), devh = std::hypot(world.m21(), world.m22());
  QImage img;
  if (WorthReducingBilevel(pic->di, devw, devh)) {
    const int32_t rw = static_cast<int32_t>(std::ceil(devw)), rh = static_cast<int32_t>(std::ceil(devh));
    if (reducedmaskindex != index || reducedmask.width() != rw || reducedmask.height() != rh) {
      reducedmask = ReduceBilevel(pic->di, rw, rh);
      reducedmaskindex = reducedmask.isNull() ? -1 : index;
    }
    img = reducedmask;
  }
  if (img.isNull()) img = DibImage(pic->di);
  g.DrawImage(img, QRectF(0, 1, 1, -1), QRectF(img.rect()), nullptr);
  g.ResetTransform();
  tc.ReleasePainter();
}

void TPaintRun::PaintObjectTransparent(uint32_t index) {
  ttext& o = texte[index];
  auto direct = [&](uint8_t fa, uint8_t sa) { PaintObject(index, true, true, fa, sa); };
  if (opaque || !bit || bit->image.isNull() || o.saveclippath || o.restoreclippath || o.objtyp == kObjET ||
      o.objtyp == kObjBT || o.highlighted || OutsideView(o)) {
    direct(255, 255);
    return;
  }
  // The per-object state: blend mode, alphas, soft mask, mask picture, patterns.
  int32_t bm = 0;
  float CA = 1, ca = 1;
  bool hasalpha = false;
  // What the ExtGStates applied in order leave in force; gs holds the soft mask, if any.
  const TGStateCombination inforce = GStateInForce(form.GStates, &form.gscombined, o.gstatenr);
  const TGStateRec* gs = inforce.smaskfrom >= 1 && static_cast<uint32_t>(inforce.smaskfrom) <= form.GStates.Count()
                             ? &form.GStates[static_cast<uint32_t>(inforce.smaskfrom - 1)]
                             : nullptr;
  if (inforce.bm >= bmMultiply) {
    hasalpha = true;
    bm = inforce.bm;
  }
  if (inforce.alpha < 1 || inforce.salpha < 1) {
    hasalpha = true;
    CA = std::max(inforce.salpha, 0.0f);
    ca = std::max(inforce.alpha, 0.0f);
  }
  const int32_t pictures = static_cast<int32_t>(form.bilder.Count());
  const int32_t patterns = static_cast<int32_t>(form.patterns.Count());
  const int32_t group = gs && gs->sm.smask >= 1 && gs->sm.smask <= pictures ? gs->sm.smask - 1 : -1;
  int32_t maskpic = -1;
  bool maskinvert = false, normalmask = false;
  if (o.objtyp == kObjPicture && o.bildnr >= 0 && o.bildnr < pictures) {
    const TBild* pic = form.bilder.GetObject(static_cast<uint32_t>(o.bildnr));
    if (!pic->isform && pic->smask >= 1 && pic->smask <= pictures && pic->smask - 1 != o.bildnr) {
      maskpic = pic->smask - 1;
      normalmask = pic->smaskisnormalmask;
      const TBild* mp = form.bilder.GetObject(static_cast<uint32_t>(maskpic));
      maskinvert = mp->imagemask != mp->invertccitt;
    }
  }
  const bool paints = o.objtyp != kObjPath || o.issh || o.fill > 0 || o.stroke;
  // An image mask paints the fill colour, a pattern too (ISO 32000-1, 8.9.6.2); other pictures
  // have colours of their own.
  const bool pat0 = o.pat0 >= 1 && o.pat0 <= patterns && (o.objtyp != kObjPicture || o.imask);
  const bool pat1 = o.pat1 >= 1 && o.pat1 <= patterns && o.objtyp != kObjPicture;
  const bool hassmask = group >= 0 || maskpic >= 0;
  // In a knockout group a transparency group is one object (ISO 32000-1, 11.4.6): it meets the
  // group's backdrop, not the objects before it, whatever its own content composites.
  bool groupinknockout = false;
  if (knockout && o.objtyp == kObjPicture && o.bildnr >= 0 && o.bildnr < pictures) {
    const TBild* pic = form.bilder.GetObject(static_cast<uint32_t>(o.bildnr));
    groupinknockout = pic->isform && pic->isgroupobject;
  }
  if (!paints || (!hasalpha && !hassmask && !pat0 && !pat1 && !groupinknockout)) {
    direct(255, 255);
    return;
  }
  if (hasalpha && bm < bmMultiply && !hassmask && !pat0 && !pat1 && o.objtyp == kObjPath && !knockout) {
    direct(static_cast<uint8_t>(RoundHalfEven(ca * 255)), static_cast<uint8_t>(RoundHalfEven(CA * 255)));
    return;
  }
  if (!EnsureLayer(objlayer, true) || (hassmask && !EnsureLayer(masklayer))) {
    direct(255, 255);
    return;
  }
  TLayerRect rect = maskpic >= 0 ? ObjectPixelRect(o.matrix0) : ObjectLayerRect(o);
  // A text run's layer is cleared and blended only where its glyphs are expected; the painter
  // notes the pixels it touched, and a run that strays from the guess, or is painted a way that
  // notes nothing, is painted again over the whole layer.
  const TLayerRect whole = rect;
  const bool textguess = o.objtyp == kObjText && !hassmask && o.textobj && o.textobj->rendermode <= 3 &&
                         !pat0 && !pat1 && !TextLayerPainting().whole;
  if (textguess) {
    const TLayerRect g = TextLayerGuess(o);
    rect = TLayerRect{std::max(rect.Left, g.Left), std::max(rect.Top, g.Top), std::min(rect.Right, g.Right),
                      std::min(rect.Bottom, g.Bottom)};
  }
  if (whole.Empty()) {
    // Nothing of it can show; its clip still narrows.
    if (o.objtyp == kObjPath && o.setclip != 0) direct(255, 255);
    return;
  }
  ++form.paintcounts.layers;

  // The soft mask.
  if (hassmask) {
    canvas.ReleasePainter();
    if (maskpic >= 0) {
      FillLayerRect(Rows(*masklayer), rect, normalmask ? 255 : 0);
      PaintMaskPicture(maskpic, o.matrix0, *masklayer);
      if (group >= 0) PaintGroupXObject(group, o, *masklayer);
    } else if (gs->sm.s == 1) {
      FillLayerColour(*masklayer, rect, BackdropColour(gs->sm, form.CMYKTORGB));
      PaintGroupXObject(group, o, *masklayer);
    } else if (EnsureLayer(masklayer2)) {
      FillLayerRect(Rows(*masklayer), rect, 0);
      FillLayerRect(Rows(*masklayer2), rect, 255);
      PaintGroupXObject(group, o, *masklayer);
      PaintGroupXObject(group, o, *masklayer2);
      CoverageFromPair(Rows(*masklayer), Rows(*masklayer2), rect);
    }
  }

  auto composite = [&](float alpha) {
    canvas.ReleasePainter();
    objlayer->Canvas().ReleasePainter();
    const int32_t a = RoundHalfEven(alpha * 256);
    const TPixelRows L = Rows(*objlayer), T = Rows(*bit);
    if (knockout) {
      // Where the object painted, the target takes the group's backdrop back first.
      const TPixelRows B{backdrop.bits(), backdrop.bytesPerLine(), backdrop.width(), backdrop.height(), T.premultiplied};
      const TLayerRect r = ClampRect(ClampRect(rect, L), B);
      for (int32_t y = r.Top; y <= r.Bottom && B.width == T.width && B.height == T.height; ++y) {
        const uint8_t* l = L.Row(y) + 4 * r.Left;
        const uint8_t* b = B.Row(y) + 4 * r.Left;
        uint8_t* t = T.Row(y) + 4 * r.Left;
        for (int32_t x = r.Left; x <= r.Right; ++x, l += 4, b += 4, t += 4)
          if (l[3] != 0) std::memcpy(t, b, 4);
      }
    }
      if (hassmask)
      BlendLayerMask(L, T, Rows(*masklayer), a, maskinvert, bm, rect);
    else if (bm >= bmMultiply)
      BlendLayerMode(L, T, a, bm, rect);
    else
      BlendLayerAlpha(L, T, a, rect);
  };
  auto pass = [&](bool stroke, bool fill, int32_t patnr, uint32_t patcol, int32_t patcomp, float alpha) {
    canvas.ReleasePainter();
    FillLayerRect(Rows(*objlayer), rect, 0);
    auto paint = [&] {
      PaintIntoLayer(*objlayer, [&](TPaintRun& lr) { lr.PaintObject(index, stroke, fill, 255, 255); });
    };
    if (textguess) {
      ++TextLayerPainting().guessed;
      TGlyphReach& reach = GlyphReach();
      const TGlyphReach outer = reach;
      reach = TGlyphReach{true, false, QRect()};
      paint();
      const TGlyphReach seen = reach;
      reach = outer;
      const QRect wholebox(QPoint(whole.Left, whole.Top), QPoint(whole.Right, whole.Bottom));
      const QRect touched = seen.box & wholebox;
      const QRect guess(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom));
      if (!seen.unknown && (touched.isEmpty() || (!rect.Empty() && guess.contains(touched)))) {
        // Outside what it touched the cleared layer adds nothing.
        rect = touched.isEmpty() ? TLayerRect{}
                                 : TLayerRect{touched.left(), touched.top(), touched.right(), touched.bottom()};
      } else {
        ++TextLayerPainting().again;
        rect = whole;
        FillLayerRect(Rows(*objlayer), rect, 0);
        paint();
      }
    } else {
      paint();
    }
    if (patnr > 0) PaintPatternLayer(patnr, patcol, patcomp, *objlayer, rect);
    composite(alpha);
  };

  if (o.objtyp == kObjPath && !o.issh) {
    if (o.fill > 0) pass(false, true, pat0 ? o.pat0 : 0, o.pat0col, o.pat0comp, ca);
    if (o.stroke) pass(true, false, pat1 ? o.pat1 : 0, o.pat1col, o.pat1comp, CA);
  } else if (o.objtyp == kObjText) {
    const uint8_t mode = o.textobj ? o.textobj->rendermode : 0;
    const bool strokeonly = mode == 1 || mode == 5;
    const bool usepat1 = strokeonly ? pat1 : false;
    const bool usepat0 = strokeonly ? false : pat0;
    pass(true, true, usepat0 ? o.pat0 : usepat1 ? o.pat1 : 0, usepat1 ? o.pat1col : o.pat0col,
         usepat1 ? o.pat1comp : o.pat0comp, strokeonly ? CA : ca);
  } else {
    pass(true, true, pat0 ? o.pat0 : 0, o.pat0col, o.pat0comp, ca);
  }
}

}  // namespace vellumor
