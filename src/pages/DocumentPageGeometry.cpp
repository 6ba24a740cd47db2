// Page boxes and content placed by one matrix: crop margins, the crop box from a picture of the
// page, a margin around every page, scaling and moving the content. Boxes are 32-bit floats in
// page units; the prefixes use the page commands' fixed 17-decimal numbers.
//
// A page whose content is not decoded keeps its boxes as well: new boxes around content that no
// prefix moved would show it displaced. Annotations are measured from the page's top, so every
// change of the boxes or the content maps them along (MapPageAnnotations).
#include <algorithm>
#include <cmath>

#include "document/Document.h"

namespace vellumor {

namespace {

void Map(const TDocument::TPageMap& m, double x, double y, double& ox, double& oy) {
  ox = m.a * x + m.c * y + m.e;
  oy = m.b * x + m.d * y + m.f;
}

// A point of a record (inches, y down from top) through m, back into inches from newtop.
void MapInchPoint(const TDocument::TPageMap& m, float oldtop, float newtop, float& x, float& y) {
  double px = 0, py = 0;
  Map(m, static_cast<double>(x) * 72, static_cast<double>(oldtop) - static_cast<double>(y) * 72, px, py);
  x = static_cast<float>(px / 72);
  y = static_cast<float>((static_cast<double>(newtop) - py) / 72);
}

}  // namespace

TDocument::TCropMargins TDocument::CropMarginsOf(const TPageRec& page) {
  TCropMargins m;
  if (!page.hascropbox) return m;
  m.left = (static_cast<double>(page.cropbox.x1) - page.mediabox.x1) / 72;
  m.bottom = (static_cast<double>(page.cropbox.y1) - page.mediabox.y1) / 72;
  m.right = (static_cast<double>(page.mediabox.x2) - page.cropbox.x2) / 72;
  m.top = (static_cast<double>(page.mediabox.y2) - page.cropbox.y2) / 72;
  return m;
}

void TDocument::MapPageAnnotations(TPageRec& page, float oldtop, const TPageMap& m) {
  if (!page.annots) return;
  const float newtop = AnnotationTop(page);
  for (uint32_t k = 0; k < page.annots->Count(); ++k) {
    TComment& c = (*page.annots)[k];
    // Ink points and the line's ends are kept relative to the rectangle's corner.
    const float ox1 = c.x1, oy1 = c.y1;
    float xs[4] = {c.x1, c.x2, c.x1, c.x2}, ys[4] = {c.y1, c.y1, c.y2, c.y2};
    for (int i = 0; i < 4; ++i) MapInchPoint(m, oldtop, newtop, xs[i], ys[i]);
    c.x1 = *std::min_element(xs, xs + 4);
    c.x2 = *std::max_element(xs, xs + 4);
    c.y1 = *std::min_element(ys, ys + 4);
    c.y2 = *std::max_element(ys, ys + 4);
    for (int e = 0; e < 2; ++e) {
      float x = c.lline[2 * e] + ox1, y = c.lline[2 * e + 1] + oy1;
      MapInchPoint(m, oldtop, newtop, x, y);
      c.lline[2 * e] = x - c.x1;
      c.lline[2 * e + 1] = y - c.y1;
    }
    for (uint32_t i = 0; c.ink && i < c.ink->Count(); ++i) {
      TInkPoint& p = (*c.ink)[i];
      float x = p.x + ox1, y = p.y + oy1;
      MapInchPoint(m, oldtop, newtop, x, y);
      p.x = x - c.x1;
      p.y = y - c.y1;
    }
    for (uint32_t i = 0; c.quads && i < c.quads->Count(); ++i) {
      TTextMark& q = (*c.quads)[i];
      MapInchPoint(m, oldtop, newtop, q.x1, q.y1);
      MapInchPoint(m, oldtop, newtop, q.x2, q.y2);
      MapInchPoint(m, oldtop, newtop, q.x3, q.y3);
      MapInchPoint(m, oldtop, newtop, q.x4, q.y4);
    }
  }
  // Links made here that lead to this page name a point measured from its top.
  const float shift = newtop - oldtop;
  if (shift == 0 && m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0) return;
  const int32_t self = static_cast<int32_t>(&page - pages.Data()) + 1;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t k = 0; list && k < list->Count(); ++k) {
      TComment& c = (*list)[k];
      if (c.linkmode != 1 || c.linkpage != self) continue;
      double x = 0, y = 0;
      Map(m, c.linkxp, static_cast<double>(oldtop) - c.linkyp, x, y);
      c.linkxp = static_cast<float>(x);
      c.linkyp = static_cast<float>(static_cast<double>(newtop) - y);
    }
  }
}

// Annotations are placed from the page top, which a new crop box moves; the page is painted anew.
void TDocument::CropBoxChanged(int32_t apag, float oldtop) {
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  MapPageAnnotations(page, oldtop, TPageMap{});
  SaveForUndo(apag);
  page.pixwidth = 0;
  page.repaintneeded = true;
}

bool TDocument::SetCropMargins(int32_t apag, const TCropMargins& m) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return false;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  const TPageBox& mb = page.mediabox;
  // Measured against the width and height: a media box that starts at 72 is no inch wider.
  const double width = (static_cast<double>(mb.x2) - mb.x1) / 72, height = (static_cast<double>(mb.y2) - mb.y1) / 72;
  if (m.left + m.right >= width - 1 || m.top + m.bottom >= height - 1) return false;
  const float oldtop = AnnotationTop(page);
  page.cropbox.x1 = static_cast<float>(mb.x1 + m.left * 72);
  page.cropbox.y1 = static_cast<float>(mb.y1 + m.bottom * 72);
  page.cropbox.x2 = static_cast<float>(mb.x2 - m.right * 72);
  page.cropbox.y2 = static_cast<float>(mb.y2 - m.top * 72);
  page.hascropbox = true;
  CropBoxChanged(apag, oldtop);
  return true;
}

void TDocument::RemoveCropBox(int32_t apag) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  const float oldtop = AnnotationTop(page);
  page.hascropbox = false;
  CropBoxChanged(apag, oldtop);
}

bool TDocument::CropToPixels(int32_t apag, int32_t w, int32_t h, int32_t minx, int32_t maxx, int32_t miny,
                             int32_t maxy) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return false;
  if (w < 1 || h < 1 || minx < 0 || miny < 0 || maxx >= w || maxy >= h || maxx < minx || maxy <= miny) return false;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  // The picture shows the visible box: pixel column x covers [x, x + 1) of w columns of it.
  const TPageBox vb = TurnBox(page);
  const double vw = static_cast<double>(vb.x2) - vb.x1, vh = static_cast<double>(vb.y2) - vb.y1;
  const float oldtop = AnnotationTop(page);
  page.cropbox.x1 = static_cast<float>(vb.x1 + vw * minx / w);
  page.cropbox.x2 = static_cast<float>(vb.x1 + vw * (maxx + 1) / w);
  page.cropbox.y1 = static_cast<float>(vb.y1 + vh * miny / h);
  page.cropbox.y2 = static_cast<float>(vb.y1 + vh * (maxy + 1) / h);
  page.hascropbox = true;
  CropBoxChanged(apag, oldtop);
  return true;
}

void TDocument::PrefixPageContent(int32_t apag, const std::string& prefix) {
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  std::vector<uint8_t>& bytes = page.content.Mutable();
  bytes.resize(static_cast<size_t>(std::clamp<int32_t>(page.contentlen, 0, static_cast<int32_t>(bytes.size()))));
  bytes.insert(bytes.begin(), prefix.begin(), prefix.end());
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.changed = true;
  page.repaintneeded = true;
  page.pixwidth = 0;
  page.interpreted = false;
  InterpretPageAgain(apag - 1);
}

int32_t TDocument::AddCropMargin(double mx, double my) {
  int32_t kept = 0;
  const std::string prefix = "1 0 0 1 " + PageMatrixNumber(mx) + " " + PageMatrixNumber(my) + " cm\r\n";
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    if (!page.contentdecoded) {
      DocumentError(MessageText(53));
      ++kept;
      continue;
    }
    const float oldtop = AnnotationTop(page);
    if (!page.hascropbox) {
      page.cropbox = page.mediabox;
      page.hascropbox = true;
    }
    // Both corners move with the content: the crop box keeps showing what it showed, and the
    // margin lies around it in the media box.
    page.cropbox.x1 = static_cast<float>(page.cropbox.x1 + mx);
    page.cropbox.y1 = static_cast<float>(page.cropbox.y1 + my);
    page.cropbox.x2 = static_cast<float>(page.cropbox.x2 + mx);
    page.cropbox.y2 = static_cast<float>(page.cropbox.y2 + my);
    page.mediabox.x2 = static_cast<float>(page.mediabox.x2 + 2 * mx);
    page.mediabox.y2 = static_cast<float>(page.mediabox.y2 + 2 * my);
    PrefixPageContent(static_cast<int32_t>(i + 1), prefix);
    TPageMap m;
    m.e = mx;
    m.f = my;
    MapPageAnnotations(page, oldtop, m);
  }
  return kept;
}

bool TDocument::ScalePageContent(int32_t apag, double f) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count() || !(f > 0) || !std::isfinite(f)) return false;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  const float oldtop = AnnotationTop(page);
  for (TPageBox* b : {&page.mediabox, &page.cropbox}) {
    b->x1 = static_cast<float>(b->x1 * f);
    b->y1 = static_cast<float>(b->y1 * f);
    b->x2 = static_cast<float>(b->x2 * f);
    b->y2 = static_cast<float>(b->y2 * f);
  }
  PrefixPageContent(apag, PageMatrixNumber(f) + " 0 0 " + PageMatrixNumber(f) + " 0 0 cm\r\n");
  TPageMap m;
  m.a = m.d = f;
  MapPageAnnotations(page, oldtop, m);
  return true;
}

bool TDocument::MovePageContent(int32_t apag, double dx, double dy) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return false;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  const float oldtop = AnnotationTop(page);
  PrefixPageContent(apag, "1 0 0 1 " + PageMatrixNumber(dx) + " " + PageMatrixNumber(dy) + " cm\r\n");
  TPageMap m;
  m.e = dx;
  m.f = dy;
  MapPageAnnotations(page, oldtop, m);
  return true;
}

}  // namespace vellumor
