// Separation of a scanned page into masks, layers and objects, the quarter turns, and the edits
// of the object list with its undo store.
//
// The separation works on new pictures and swaps them in only when every step succeeded, so a
// stop by Escape or a failed allocation leaves the editor as it was. The background step picks
// among the background pixels directly (the same uniform choice as drawing positions until one
// is background, without the unbounded redraws on a page that is mostly text), and the region
// fill keeps its own stack, so a dark photograph on the page cannot exhaust the call stack.
#include "convert/ScannedPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bitmapeditor/PictureGeometry.h"
#include "core/Random.h"
#include "images/BitmapUtilities.h"
#include "images/DepthPromotion.h"

namespace vellumor {

namespace {

// Stored rows run from the bottom of the picture up, so a y counted from the top goes in as h - 1
// - y. There is no range check and the step of three bytes fits 24-bit pictures only.
uint8_t* ScanPixel(const dib& d, int32_t x, int32_t storedRow) { return DibRow(d, storedRow) + 3 * int64_t{x}; }

bool SameSize(const dib& a, const dib& b) { return DibWidth(a) == DibWidth(b) && DibHeight(a) == DibHeight(b); }

// Maps grey values to white (background) or black for one threshold around m.
void FillMask(const dib& dicol, dib& mask, int32_t m, int32_t t) {
  // The two pictures must have the same size, since the mask row is written with the width and
  // height of dicol.
  const int32_t w = DibWidth(dicol), h = DibHeight(dicol);
  for (int32_t s = 0; s < h; ++s) {
    const uint8_t* src = DibRow(dicol, s);
    uint8_t* dst = DibRow(mask, s);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t g = ScanGrey(src + 3 * x);
      // The distance test is strict: with m = 240 and t = 20, greys from 221 up turn white and 220
      // turns black. The second test matters when t is 0, because the dominant grey would
      // otherwise be black too.
      const uint8_t v = (std::abs(g - m) < t || g == m) ? 255 : 0;
      dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = v;
    }
  }
}

// A false result asks the caller to stop. Without a callback the work simply goes on, and a total
// of 0 counts as finished instead of being divided by.
bool ScanReport(const TScanProgress& progress, int64_t done, int64_t total) {
  if (!progress) return true;
  return progress(total > 0 ? static_cast<int32_t>(done * 100 / total) : 100);
}

// Colour of a pixel of a 1-, 4-, 8- or 24-bit picture as blue, green, red.
inline void PixelBgr(const dib& d, int32_t bits, const uint8_t* row, int32_t x, uint8_t out[3]) {
  uint32_t index = 0;
  switch (bits) {
    case 24:
      out[0] = row[3 * x];
      out[1] = row[3 * x + 1];
      out[2] = row[3 * x + 2];
      return;
    case 8:
      index = row[x];
      break;
    case 4:
      // The high half of the byte is the left pixel, so even x values take the upper four bits.
      index = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
      break;
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
      index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    default:
      // Black is the neutral value for the XOR in Compose, so a picture of another depth adds no
      // colour of its own.
      out[0] = out[1] = out[2] = 0;
      return;
  }
  const RGBQUAD& q = d.pmi->bmiColors[index];
  out[0] = q.rgbBlue;
  out[1] = q.rgbGreen;
  out[2] = q.rgbRed;
}

}  // namespace

// A grey value survives when no value less than 64 away has a larger count; equal counts both
// stay. Entries are cleared while the scan climbs, so a cleared value no longer suppresses later
// ones: counts 20, 10 and 5 at greys 0, 50 and 100 leave the peaks 0 and 100.
std::vector<int32_t> HistogramPeaks(const std::array<int32_t, 256>& counts) {
  std::array<int32_t, 256> c = counts;
  for (int32_t i = 0; i < 256; ++i)
    for (int32_t j = 0; j < 256; ++j)
      if (j != i && c[j] > c[i] && std::abs(j - i) < 64) c[i] = 0;
  std::vector<int32_t> peaks;
  for (int32_t i = 0; i < 256; ++i)
    if (c[i] != 0) peaks.push_back(i);
  return peaks;
}

// Finds the dominant grey m and the distance b to the nearest other peak, then takes both
// thresholds as percentages of b. With b = 200 and schwell1 = 25, t1 is 50. Without a second peak
// b keeps its initial value.
TSeparationStats SeparationThresholds(const dib& dicol, int32_t schwell1, int32_t schwell2) {
  std::array<int32_t, 256> col1{};
  const int32_t w = DibWidth(dicol), h = DibHeight(dicol);
  for (int32_t s = 0; s < h; ++s) {
    const uint8_t* row = DibRow(dicol, s);
    for (int32_t x = 0; x < w; ++x) ++col1[ScanGrey(row + 3 * x)];
  }
  TSeparationStats st;
  // The comparison is strict, so of several equally frequent greys the darkest later one found
  // first is kept.
  for (int32_t i = 1; i < 256; ++i)
    if (col1[i] > col1[st.m]) st.m = i;
  st.peaks = HistogramPeaks(col1);
  for (int32_t p : st.peaks)
    if (p != st.m) st.b = std::min(st.b, std::abs(p - st.m));
  // Halves to even, as the default rounding mode does.
  st.t1 = static_cast<int32_t>(std::nearbyint(st.b * static_cast<double>(schwell1) / 100));
  st.t2 = static_cast<int32_t>(std::nearbyint(st.b * static_cast<double>(schwell2) / 100));
  return st;
}

// Builds two masks around the same m: dimask with the first threshold, ditmask with the second. A
// larger threshold turns more of the page white. On false the output pictures and stats are
// untouched.
bool ToBlackWhite(const dib& dicol, int32_t schwell1, int32_t schwell2, dib& dimask, dib& ditmask,
                  TSeparationStats* stats) {
  if (!dicol.poi || DibBitCount(dicol) != 24) return false;
  const TSeparationStats st = SeparationThresholds(dicol, schwell1, schwell2);
  const int32_t w = DibWidth(dicol), h = DibHeight(dicol);
  dib m1, m2;
  newdib(m1, w, h, 24);
  newdib(m2, w, h, 24);
  if (!m1.poi || !m2.poi) return false;
  FillMask(dicol, m1, st.m, st.t1);
  FillMask(dicol, m2, st.m, st.t2);
  dimask = std::move(m1);
  ditmask = std::move(m2);
  if (stats) *stats = st;
  return true;
}

// Finds each connected black area of work with a run-based fill and appends it to out as an object
// with colours taken from the second picture. The blue byte of work records the state: 0 is
// unvisited, 128 belongs to the current object, 255 is finished. So work is used up, and out may
// already hold objects when the result is Stopped or NoMemory. Unsuitable inputs give Done with
// nothing added.
TScanResult CutObjects(dib& work, const dib& colours, std::vector<TCharObj>& out, const TScanProgress& progress) {
  if (!work.poi || DibBitCount(work) != 24 || !colours.poi || DibBitCount(colours) != 24 || !SameSize(work, colours))
    return TScanResult::Done;
  const int32_t w = DibWidth(work), h = DibHeight(work);
  auto isZero = [&](int32_t x, int32_t s) {
    const uint8_t* p = ScanPixel(work, x, s);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  auto isMarked = [&](const uint8_t* p) { return p[0] == 128 && p[1] == 0 && p[2] == 0; };
  struct Seed {
    int32_t x, s;
  };
  std::vector<Seed> stack;
  for (int32_t s0 = 0; s0 < h; ++s0) {
    // Asking once in 64 rows keeps the callback cheap; a stop can therefore take effect only
    // between such rows, not inside a fill.
    if ((s0 & 63) == 0 && !ScanReport(progress, s0, h)) return TScanResult::Stopped;
    for (int32_t x0 = 0; x0 < w; ++x0) {
      if (!isZero(x0, s0)) continue;
      // The box starts inverted so that the first run sets all four sides.
      int32_t minx = w, miny = h, maxx = -1, maxy = -1;
      stack.clear();
      stack.push_back({x0, s0});
      while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        // Another run may have covered this seed since it was pushed.
        if (!isZero(seed.x, seed.s)) continue;
        int32_t l = seed.x, r = seed.x;
        while (l > 0 && isZero(l - 1, seed.s)) --l;
        while (r + 1 < w && isZero(r + 1, seed.s)) ++r;
        // Marking the run before looking at its neighbours keeps it from being found again from
        // the rows above and below, which is what makes the loop end.
        for (int32_t x = l; x <= r; ++x) ScanPixel(work, x, seed.s)[0] = 128;
        // Objects are placed with y counted from the top, while the fill walks stored rows.
        const int32_t y = h - 1 - seed.s;
        minx = std::min(minx, l);
        maxx = std::max(maxx, r);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
        // One seed for each black run that touches the columns l to r is enough, since a popped
        // seed widens to its full run. Columns outside l to r are not looked at, so areas that
        // meet only at a corner become separate objects.
        for (int32_t ns : {seed.s - 1, seed.s + 1}) {
          if (ns < 0 || ns >= h) continue;
          bool inRun = false;
          for (int32_t x = l; x <= r; ++x) {
            const bool z = isZero(x, ns);
            if (z && !inRun) stack.push_back({x, ns});
            inRun = z;
          }
        }
      }
      const int32_t ow = maxx - minx + 1, oh = maxy - miny + 1;
      TCharObj o;
      o.x = minx;
      o.y = miny;
      dib picture, mask;
      newdib(picture, ow, oh, 24);
      newdib(mask, ow, oh, 24);
      if (!picture.poi || !mask.poi) return TScanResult::NoMemory;
      // The lowest line of the object has the smallest stored row. With h = 100 and y from 10 to
      // 19, base is 80 and the object covers stored rows 80 to 89.
      const int32_t base = h - 1 - maxy;
      for (int32_t l = 0; l < oh; ++l) {
        uint8_t* prow = DibRow(picture, l);
        uint8_t* mrow = DibRow(mask, l);
        for (int32_t k = 0; k < ow; ++k) {
          uint8_t* p = ScanPixel(work, minx + k, base + l);
          if (isMarked(p)) {
            // Retiring the pixel keeps it out of a later object whose box overlaps this one.
            p[0] = 255;
            const uint8_t* c = ScanPixel(colours, minx + k, base + l);
            std::copy(c, c + 3, prow + 3 * k);
          } else {
            // Pixels outside the shape get a white mask and no picture colour. Compose needs the
            // picture to be 0 there and the mask to be 0 inside the shape; both rest on the zeros
            // of a new picture.
            mrow[3 * k] = mrow[3 * k + 1] = mrow[3 * k + 2] = 255;
          }
        }
      }
      o.SetPictures(std::move(picture), std::move(mask));
      out.push_back(std::move(o));
    }
  }
  return TScanResult::Done;
}

dib RotateDibLeft(const dib& source) { return RotLeft(source); }

dib RotateDibRight(const dib& source) { return RotRight(source); }

// Largest size with the proportions of w by h that fits into bw by bh; small pictures are
// enlarged. The full width is tried first: 400 x 200 into 100 x 100 gives 100 x 50. If that is too
// high, the height decides: 200 x 400 gives 50 x 100.
void FitPictureSize(int32_t w, int32_t h, int32_t bw, int32_t bh, int32_t& breit, int32_t& hoch) {
  bw = std::max(bw, 1);
  bh = std::max(bh, 1);
  w = std::max(w, 1);
  h = std::max(h, 1);
  int64_t b = bw, ho = int64_t{h} * bw / w;
  if (bh < ho) {
    b = int64_t{w} * bh / h;
    ho = bh;
  }
  // The division can reach 0 for very flat or narrow pictures, so each side is held at one pixel
  // or more.
  breit = static_cast<int32_t>(std::max<int64_t>(b, 1));
  hoch = static_cast<int32_t>(std::max<int64_t>(ho, 1));
}

int32_t ScannedZoomStep(double z, double f) {
  return static_cast<int32_t>(std::clamp(std::nearbyint(z * f), double{kScannedMinZoom}, double{kScannedMaxZoom}));
}

// The right and bottom edges are inclusive and come from the last pixel of the object, not from
// the one after it. At zoom 200 an object with x = 10 and width 5 spans 20 to 28.
TViewRect ObjectViewRect(const TCharObj& o, double z) {
  const int32_t w = DibWidth(o.mask()), h = DibHeight(o.mask());
  return {static_cast<int32_t>(std::trunc(o.x * z / 100)), static_cast<int32_t>(std::trunc(o.y * z / 100)),
          static_cast<int32_t>(std::trunc((int64_t{w} + o.x - 1) * z / 100)),
          static_cast<int32_t>(std::trunc((int64_t{h} + o.y - 1) * z / 100))};
}

// Corners may come in either order, as a rubber band can be drawn in any direction. Edges are
// inclusive, so touching rectangles match and a single point works as a rectangle.
bool matchrects(TViewRect a, TViewRect b) {
  if (a.left > a.right) std::swap(a.left, a.right);
  if (a.top > a.bottom) std::swap(a.top, a.bottom);
  if (b.left > b.right) std::swap(b.left, b.right);
  if (b.top > b.bottom) std::swap(b.top, b.bottom);
  return !(a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top);
}

dib TScannedPage::IntakePicture(dib picture) {
  DIBCheckDepth16(picture);
  if (!picture.poi) return picture;
  // Palette pictures through their colour table: a 1-bit picture whose entry 0 is white stays
  // white, not inverted.
  if (DibBitCount(picture) != 24) DepthUpTo(picture, 24);
  // A failed conversion yields an empty picture, so a caller needs to test only poi to know that
  // it has 24 bits.
  if (DibBitCount(picture) != 24) FreeDib(picture);
  return picture;
}

// Splits the scan into a background with the letters filled in and a text layer that is cut into
// objects. Progress runs to 5 for the masks, to 30 for the layers and to 100 for the cutting.
// NoMemory is also the answer to a missing or non-24-bit picture.
TScanResult TScannedPage::Separate(const dib& colour, int32_t schwell1, int32_t schwell2, const TScanProgress& progress) {
  if (!colour.poi || DibBitCount(colour) != 24) return TScanResult::NoMemory;
  const int32_t w = DibWidth(colour), h = DibHeight(colour);
  dib nmask, ntmask;
  TSeparationStats st;
  if (!ToBlackWhite(colour, schwell1, schwell2, nmask, ntmask, &st)) return TScanResult::NoMemory;
  if (!ScanReport(progress, 5, 100)) return TScanResult::Stopped;
  dib nbk = MakeDIBCopy(colour), ntext = MakeDIBCopy(colour);
  if (!nbk.poi || !ntext.poi) return TScanResult::NoMemory;
  // The background pixels, to draw from; the dominant grey value is always among them.
  std::vector<int64_t> background;
  for (int32_t s = 0; s < h; ++s) {
    const uint8_t* mrow = DibRow(nmask, s);
    for (int32_t x = 0; x < w; ++x)
      if (mrow[3 * x] == 255) background.push_back(int64_t{s} * w + x);
  }
  // Drawing from an empty list has no valid result, so this must be ruled out before the loop
  // below.
  if (background.empty()) return TScanResult::NoMemory;
  for (int32_t s = 0; s < h; ++s) {
    if ((s & 63) == 0 && !ScanReport(progress, 5 + int64_t{s} * 25 / h, 100)) return TScanResult::Stopped;
    const uint8_t* mrow = DibRow(nmask, s);
    const uint8_t* trow = DibRow(ntmask, s);
    uint8_t* brow = DibRow(nbk, s);
    uint8_t* xrow = DibRow(ntext, s);
    for (int32_t x = 0; x < w; ++x) {
      // The first mask decides what is replaced in the background, the second what stays in the
      // text layer. With different thresholds a pixel can therefore be in both layers or in
      // neither.
      if (mrow[3 * x] == 0) {
        const int64_t pick = background[RandomBelow(static_cast<uint32_t>(background.size()))];
        const uint8_t* c = ScanPixel(colour, static_cast<int32_t>(pick % w), static_cast<int32_t>(pick / w));
        std::copy(c, c + 3, brow + 3 * x);
      }
      if (trow[3 * x] == 255) xrow[3 * x] = xrow[3 * x + 1] = xrow[3 * x + 2] = 255;
    }
  }
  background = {};
  // CutObjects overwrites its mask with marks, while ntmask is still to be kept as ditmask.
  dib work = MakeDIBCopy(ntmask);
  if (!work.poi) return TScanResult::NoMemory;
  std::vector<TCharObj> objects;
  const TScanResult cut = CutObjects(work, ntext, objects, [&](int32_t p) { return ScanReport(progress, 30 + p * 70 / 100, 100); });
  if (cut != TScanResult::Done) return cut;
  dicol = colour;
  dimask = std::move(nmask);
  ditmask = std::move(ntmask);
  dibk = std::move(nbk);
  ditext = std::move(ntext);
  charobjs = std::move(objects);
  stats = st;
  // The undo levels held letters of the previous page.
  ClearUndo();
  changed = false;
  return TScanResult::Done;
}

// Turns the scan and separates it afresh, so on success the object list is rebuilt and earlier
// edits are gone. rotation counts quarter turns to the right modulo 4, a left turn being three of
// them, and moves on only after success so that it keeps matching dicol.
TScanResult TScannedPage::Rotate(bool left, int32_t schwell1, int32_t schwell2, const TScanProgress& progress) {
  const dib turned = left ? RotateDibLeft(dicol) : RotateDibRight(dicol);
  if (!turned.poi) return TScanResult::NoMemory;
  const TScanResult r = Separate(turned, schwell1, schwell2, progress);
  if (r == TScanResult::Done) rotation = (rotation + (left ? 3 : 1)) % 4;
  return r;
}

// Stores the whole object list as it is now, so it has to be called before the edit, not after it.
void TScannedPage::SaveForUndo() {
  changed = true;
  if (anzundos >= kScannedUndoLevels) {
    // With all levels in use the oldest one moves to the end and is emptied, which frees the last
    // place for the new entry.
    std::rotate(undos.begin(), undos.begin() + 1, undos.end());
    undos[kScannedUndoLevels - 1].clear();
    anzundos = kScannedUndoLevels - 1;
  }
  undos[static_cast<size_t>(anzundos)] = charobjs;
  ++anzundos;
}

// Goes back one level and drops it, so there is no way forward again. changed is left as it is.
bool TScannedPage::ReStoreFromUndo() {
  if (anzundos <= 0) return false;
  --anzundos;
  charobjs = std::move(undos[static_cast<size_t>(anzundos)]);
  undos[static_cast<size_t>(anzundos)].clear();
  return true;
}

void TScannedPage::ClearUndo() {
  for (auto& level : undos) level.clear();
  anzundos = 0;
}

bool TScannedPage::issomethingselected() const {
  return std::any_of(charobjs.begin(), charobjs.end(), [](const TCharObj& o) { return o.selected; });
}

void TScannedPage::DeSelectAll() {
  for (TCharObj& o : charobjs) o.selected = false;
}

void TScannedPage::SelectAll() {
  for (TCharObj& o : charobjs) o.selected = true;
}

void TScannedPage::InvertSelection() {
  for (TCharObj& o : charobjs) o.selected = !o.selected;
}

// Without keys the band replaces the selection, with Shift it adds, and with Ctrl it removes, also
// when both are held. The coordinates are view pixels at zoom z.
void TScannedPage::SelectInBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double z, bool shift, bool ctrl) {
  if (!shift && !ctrl) DeSelectAll();
  const TViewRect band{x1, y1, x2, y2};
  const bool click = x1 == x2 && y1 == y2;
  // Compose paints the list from first to last, so going backwards meets the topmost object first,
  // and a click stops there.
  for (size_t i = charobjs.size(); i-- > 0;) {
    TCharObj& o = charobjs[i];
    if (o.inbackground || o.deleted || !matchrects(ObjectViewRect(o, z), band)) continue;
    o.selected = !ctrl;
    if (click) break;
  }
}

// The test uses the enclosing rectangle and not the mask, so a press into the hole of a letter
// still grabs it.
bool TScannedPage::PressOnSelected(int32_t x, int32_t y, double z) const {
  const TViewRect point{x, y, x, y};
  return std::any_of(charobjs.begin(), charobjs.end(), [&](const TCharObj& o) {
    return o.selected && !o.deleted && matchrects(ObjectViewRect(o, z), point);
  });
}

// The distances are in page pixels, not view pixels, because x and y of an object are scaled by
// the zoom only when shown.
void TScannedPage::MoveSelected(int32_t dx, int32_t dy) {
  SaveForUndo();
  for (TCharObj& o : charobjs)
    if (o.selected && !o.deleted) {
      o.x += dx;
      o.y += dy;
    }
}

void TScannedPage::DeleteSelected() {
  SaveForUndo();
  for (TCharObj& o : charobjs)
    if (o.selected) {
      // The object stays in the list and is only skipped from now on. Clearing the selection also
      // keeps it out of later copying and reordering.
      o.deleted = true;
      o.selected = false;
    }
}

// The copies keep their list order and their selected flag, so pasted objects arrive selected. An
// empty selection empties the store.
void TScannedPage::CopySelected() {
  CopyChars.clear();
  for (const TCharObj& o : charobjs)
    if (o.selected) CopyChars.push_back(o);
}

void TScannedPage::Paste() {
  SaveForUndo();
  DeSelectAll();
  // Each entry is copied before it is shifted, so CopyChars stays unchanged and a second paste
  // lands on the same place as the first.
  for (TCharObj c : CopyChars) {
    c.x += 10;
    c.y += 10;
    charobjs.push_back(std::move(c));
  }
}

// Puts the upper left corner of the whole group at px, py and keeps the spacing inside it: objects
// with x = 30 and x = 50 pasted at px = 100 land at 100 and 120.
void TScannedPage::PasteAt(int32_t px, int32_t py) {
  SaveForUndo();
  DeSelectAll();
  int32_t a = 999999, b = 999999;
  for (const TCharObj& c : CopyChars) {
    a = std::min(a, c.x);
    b = std::min(b, c.y);
  }
  for (TCharObj c : CopyChars) {
    c.x = c.x - a + px;
    c.y = c.y - b + py;
    charobjs.push_back(std::move(c));
  }
}

namespace {
// The selected objects taken out, visiting the list from its end.
std::vector<TCharObj> TakeSelected(std::vector<TCharObj>& list) {
  // The taken objects come back in reverse order, the rest keep theirs.
  std::vector<TCharObj> taken, rest;
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].selected) taken.push_back(list[i]);
  for (const TCharObj& o : list)
    if (!o.selected) rest.push_back(o);
  list = std::move(rest);
  return taken;
}
}  // namespace

// The end of the list is painted last and so lies on top. From A, b, C with A and C selected the
// list becomes b, C, A.
void TScannedPage::ToFront() {
  std::vector<TCharObj> taken = TakeSelected(charobjs);
  if (!taken.empty()) changed = true;
  for (TCharObj& o : taken) charobjs.push_back(std::move(o));
}

// The same A, b, C becomes C, A, b here, since the taken objects go before the rest.
void TScannedPage::ToBack() {
  std::vector<TCharObj> taken = TakeSelected(charobjs);
  if (!taken.empty()) changed = true;
  charobjs.insert(charobjs.begin(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

// A fixed object is not drawn into dibk; it stays in the list and is still painted in its place,
// but SelectInBand passes over it until FreeAll.
void TScannedPage::FixSelection() {
  for (TCharObj& o : charobjs)
    if (o.selected) {
      o.inbackground = true;
      o.selected = false;
      changed = true;
    }
}

void TScannedPage::FreeAll() {
  for (TCharObj& o : charobjs)
    if (o.inbackground) {
      o.inbackground = false;
      changed = true;
    }
}

// The new mask stays all zero, so Compose shows the picture as an opaque rectangle. No undo level
// is stored here; SaveForUndo has to come first if the step is to be undone.
bool TScannedPage::AddPictureObject(int32_t x, int32_t y, dib picture) {
  dib mask;
  newdib(mask, DibWidth(picture), DibHeight(picture), 24);
  if (!mask.poi) return false;
  TCharObj o;
  o.x = x;
  o.y = y;
  o.SetPictures(std::move(picture), std::move(mask));
  charobjs.push_back(std::move(o));
  return true;
}

// Renders the window left, top, width, height of the zoomed page, in this order: background or
// white, objects, selection marks, dragged copies. An empty picture comes back for an empty window
// or when memory is short.
dib TScannedPage::Compose(const TComposeArgs& a) const {
  dib out;
  if (a.width <= 0 || a.height <= 0) return out;
  newdib(out, a.width, a.height, 24);
  if (!out.poi) return out;
  const double z = a.zoom;
  const int32_t W = Width(), H = Height();
  const int64_t vw = static_cast<int64_t>(std::trunc(W * z / 100)), vh = static_cast<int64_t>(std::trunc(H * z / 100));
  // Out row r (from the top) is view row a.top + r.
  auto outPixel = [&](int32_t c, int32_t r) { return ScanPixel(out, c, a.height - 1 - r); };
  if (a.hidebackground || !dibk.poi || vw <= 0 || vh <= 0) {
    for (int32_t s = 0; s < a.height; ++s) std::fill_n(DibRow(out, s), 3 * int64_t{a.width}, uint8_t{255});
  } else {
    // The source column is the same for every row, so it is worked out once. With W = 1000 and vw
    // = 500, view column 15 reads page column 30. Columns beyond the page repeat its edge pixel
    // through the clamp.
    std::vector<int32_t> sx(static_cast<size_t>(a.width));
    for (int32_t c = 0; c < a.width; ++c)
      sx[static_cast<size_t>(c)] = static_cast<int32_t>(std::clamp<int64_t>((int64_t{a.left} + c) * W / vw, 0, W - 1));
    for (int32_t r = 0; r < a.height; ++r) {
      const int64_t vy = int64_t{a.top} + r;
      const int32_t py = static_cast<int32_t>(std::clamp<int64_t>(vy * H / vh, 0, H - 1));
      const uint8_t* src = DibRow(dibk, H - 1 - py);
      uint8_t* dst = outPixel(0, r);
      for (int32_t c = 0; c < a.width; ++c) std::copy(src + 3 * sx[static_cast<size_t>(c)], src + 3 * sx[static_cast<size_t>(c)] + 3, dst + 3 * c);
    }
  }
  auto paint = [&](const TCharObj& o, int32_t shiftx, int32_t shifty) {
    const int32_t ow = DibWidth(o.mask()), oh = DibHeight(o.mask());
    // Both pictures are read with the same px and py, so unequal sizes would read outside one of
    // them.
    if (!o.picture().poi || !o.mask().poi || DibWidth(o.picture()) != ow || DibHeight(o.picture()) != oh) return;
    const int64_t dw = static_cast<int64_t>(std::trunc(ow * z / 100)), dh = static_cast<int64_t>(std::trunc(oh * z / 100));
    if (dw <= 0 || dh <= 0) return;
    const int64_t ox = static_cast<int64_t>(std::trunc(o.x * z / 100)) + shiftx;
    const int64_t oy = static_cast<int64_t>(std::trunc(o.y * z / 100)) + shifty;
    // Clips to the window with exclusive ends, which also keeps px and py below ow and oh.
    const int64_t c0 = std::max<int64_t>(ox, a.left), c1 = std::min<int64_t>(ox + dw, int64_t{a.left} + a.width);
    const int64_t r0 = std::max<int64_t>(oy, a.top), r1 = std::min<int64_t>(oy + dh, int64_t{a.top} + a.height);
    if (c0 >= c1 || r0 >= r1) return;
    const int32_t bits = DibBitCount(o.picture());
    for (int64_t vy = r0; vy < r1; ++vy) {
      const auto py = static_cast<int32_t>((vy - oy) * oh / dh);
      const uint8_t* mrow = DibRow(o.mask(), oh - 1 - py);
      const uint8_t* prow = DibRow(o.picture(), oh - 1 - py);
      uint8_t* dst = outPixel(0, static_cast<int32_t>(vy - a.top));
      for (int64_t vx = c0; vx < c1; ++vx) {
        const auto px = static_cast<int32_t>((vx - ox) * ow / dw);
        uint8_t pc[3];
        PixelBgr(o.picture(), bits, prow, px, pc);
        uint8_t* d = dst + 3 * (vx - a.left);
        // A mask of 0 clears the page and the XOR puts the picture there; a mask of 255 with a
        // picture value of 0 leaves the page as it was.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((d[k] & mrow[3 * px + k]) ^ pc[k]);
      }
    }
  };
  for (const TCharObj& o : charobjs)
    if (!o.deleted) paint(o, 0, 0);
  // Marks come after all objects so that none covers a frame. The frame is red and the hatching
  // yellow, in blue, green, red order; the pattern depends on view coordinates, so it stays joined
  // up when only a strip is repainted.
  if (a.marks) {
    for (const TCharObj& o : charobjs) {
      if (!o.selected || o.deleted) continue;
      const TViewRect v = ObjectViewRect(o, z);
      for (int64_t vy = std::max(v.top, a.top); vy <= std::min<int64_t>(v.bottom, int64_t{a.top} + a.height - 1); ++vy) {
        uint8_t* dst = outPixel(0, static_cast<int32_t>(vy - a.top));
        for (int64_t vx = std::max(v.left, a.left); vx <= std::min<int64_t>(v.right, int64_t{a.left} + a.width - 1); ++vx) {
          uint8_t* d = dst + 3 * (vx - a.left);
          if (vx == v.left || vx == v.right || vy == v.top || vy == v.bottom) {
            d[0] = 0, d[1] = 0, d[2] = 255;
          } else if ((vx + vy) % 8 == 0 || (vx - vy) % 8 == 0) {
            d[0] = 0, d[1] = 255, d[2] = 255;
          }
        }
      }
    }
  }
  // The shift is in view pixels. The originals remain painted at their old place, because x and y
  // change only in MoveSelected.
  if (a.dragging)
    for (const TCharObj& o : charobjs)
      if (o.selected && !o.deleted) paint(o, a.dragx, a.dragy);
  return out;
}

// Composes the page at its own size without the window's view settings, then undoes the quarter
// turns counted in rotation, so the result has the orientation of the scan before Rotate.
dib TScannedPage::GetResultAsDIB(bool hidebackground) const {
  TComposeArgs a;
  a.hidebackground = hidebackground;
  a.width = Width();
  a.height = Height();
  dib page = Compose(a);
  if (!page.poi) return page;
  switch (rotation) {
    case 1:
      return RotateDibLeft(page);
    case 2: {
      const dib once = RotateDibRight(page);
      return RotateDibRight(once);
    }
    case 3:
      return RotateDibRight(page);
    default:
      return page;
  }
}

// Blends P into T over the area common to both; the rest of T stays. The T sample is taken at x +
// dx and y - dy, so positive values move its content left and down. Unsuitable pictures leave T
// unchanged.
void CombineDifference(dib& T, const dib& P, int32_t mode, int32_t dx, int32_t dy) {
  if (!T.poi || !P.poi || DibBitCount(T) != 24 || DibBitCount(P) != 24) return;
  const int32_t Tw = DibWidth(T), Th = DibHeight(T), Ph = DibHeight(P);
  const int32_t W = std::min(Tw, DibWidth(P)), H = std::min(Th, Ph);
  // Shifted reads would otherwise meet pixels this loop has already rewritten.
  const dib before = MakeDIBCopy(T);
  if (!before.poi) return;
  // Rows counted from the top in both, so pictures of unequal height stay aligned at the top.
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* trow = DibRow(T, Th - 1 - y);
    const uint8_t* urow = DibRow(before, Th - 1 - y);
    const uint8_t* prow = DibRow(P, Ph - 1 - y);
    const int32_t ty = y - dy;
    const uint8_t* shifted = ty >= 0 && ty < H ? DibRow(before, Th - 1 - ty) : nullptr;
    for (int32_t x = 0; x < W; ++x) {
      const int32_t tx = x + dx;
      for (int k = 0; k < 3; ++k) {
        const int32_t g = prow[3 * x + k], u = urow[3 * x + k];
        // Samples from outside the common area count as white.
        const int32_t t = shifted && tx >= 0 && tx < W ? shifted[3 * tx + k] : 255;
        int32_t v;
        if (mode == 1) {
          // Equal values give white, and a growing difference gets darker.
          v = 255 - std::abs(t - g);
        } else if (mode == 2) {
          const int32_t d = 255 - std::abs(u - g);
          // Darkens the shifted T by the difference between the unshifted T and P: t = 200, u =
          // 100, g = 130 gives d = 225 and v = 170.
          v = std::max(0, t + d - 255);
        } else {
          // Subtracts half the darkness of P: t = 200 and g = 55 gives 100.
          v = std::max(0, t - (255 - g) / 2);
        }
        trow[3 * x + k] = static_cast<uint8_t>(v);
      }
    }
  }
}

}  // namespace vellumor
