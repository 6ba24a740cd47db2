// The scanned-page editor's model without a window: a page picture split by two grey thresholds
// into a background layer and movable objects cut from the text, the edits on those objects with
// their undo store, the composed page, the project file and the difference of two renderings.
//
// Pictures are `dib` records, whose blocks are reference-counted: undo levels, the copy list and
// pasted objects hold the same pictures as the objects they came from, and a picture lives until
// its last holder drops it. Rows are stored bottom row first; coordinates here count from the top.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmapeditor/PictureGeometry.h"  // Resize: the program's resampler on a copy
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The pixels of an object: its colours (black where it has none) and its mask (black where it
// has pixels, white elsewhere; all black for an added picture). Shared, never changed once made:
// undo levels, copies and pasted objects hold the same block.
struct TCharPictures {
  dib picture;
  dib mask;
};

inline const dib kNoCharPicture{};

// One movable object: its box's top-left corner in page pixels, its pixels and its marks. A
// record is a few words, so an undo level of thousands of objects costs no pixels.
struct TCharObj {
  int32_t x = 0;
  int32_t y = 0;
  std::shared_ptr<const TCharPictures> pics;
  bool deleted = false;
  bool inbackground = false;
  bool selected = false;

  const dib& picture() const { return pics ? pics->picture : kNoCharPicture; }
  const dib& mask() const { return pics ? pics->mask : kNoCharPicture; }
  void SetPictures(dib picture, dib mask) {
    pics = std::make_shared<const TCharPictures>(TCharPictures{std::move(picture), std::move(mask)});
  }
};

inline constexpr int32_t kScannedUndoLevels = 20;
inline constexpr int32_t kScannedMinZoom = 10, kScannedMaxZoom = 300;

// Percent reported to a progress hook; false from the hook stops the work with nothing changed.
using TScanProgress = std::function<bool(int32_t)>;

enum class TScanResult { Done, Stopped, NoMemory };

// What the thresholding found: the dominant grey value, the histogram's peaks, the distance to
// the nearest other peak and the two thresholds.
struct TSeparationStats {
  int32_t m = 0;
  std::vector<int32_t> peaks;
  int32_t b = 255;
  int32_t t1 = 0;
  int32_t t2 = 0;
};

// Grey value as the separation counts it.
inline int32_t ScanGrey(const uint8_t* bgr) { return (bgr[0] + bgr[1] + bgr[2]) / 3; }

// The histogram's peaks: a grey value survives unless a value less than 64 away has a higher
// count, comparing with the counts as they are zeroed on the way.
std::vector<int32_t> HistogramPeaks(const std::array<int32_t, 256>& counts);

// Thresholds of a 24-bit picture for the two percentages; stats only, no masks.
TSeparationStats SeparationThresholds(const dib& dicol, int32_t schwell1, int32_t schwell2);

// The two masks of a 24-bit picture (white background, black text); false when a mask gets no
// memory, the masks then untouched.
bool ToBlackWhite(const dib& dicol, int32_t schwell1, int32_t schwell2, dib& dimask, dib& ditmask,
                  TSeparationStats* stats = nullptr);

// Cuts every 4-connected region of black pixels of the 24-bit `work` into an object whose pixels
// come from `colours` (same size); appends them in the order of their first pixel in stored
// order. Consumes the regions in work. Objects cut before a stop or a failed allocation stay in
// `out`; the caller drops them.
TScanResult CutObjects(dib& work, const dib& colours, std::vector<TCharObj>& out, const TScanProgress& progress = {});

// Quarter turns: (x, y) goes to (y, W - 1 - x) to the left, (H - 1 - y, x) to the right. Same
// depth and colour table; empty when the new picture gets no memory.
dib RotateDibLeft(const dib& source);
dib RotateDibRight(const dib& source);

// The size of a picture of w x h fitted into a rectangle of bw x bh with its proportions kept.
void FitPictureSize(int32_t w, int32_t h, int32_t bw, int32_t bh, int32_t& breit, int32_t& hoch);

// One zoom step: z times f, rounded and limited to the zoom field's range.
int32_t ScannedZoomStep(double z, double f);

// View rectangle of an object at zoom z percent, both corners inclusive.
struct TViewRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
TViewRect ObjectViewRect(const TCharObj& o, double z);
// Whether two rectangles meet after each is normalised; touching edges meet.
bool matchrects(TViewRect rre, TViewRect rre2);

// What to paint into a view buffer.
struct TComposeArgs {
  double zoom = 100;        // percent; 100 for the page itself
  int32_t left = 0;         // view rectangle painted, in view pixels
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool hidebackground = false;
  bool marks = false;       // selection frames of selected objects
  bool dragging = false;    // selected objects shifted by (dragx, dragy) view pixels
  int32_t dragx = 0, dragy = 0;
};

class TScannedPage {
 public:
  // Layers, all 24 bits and the page's size once a picture is taken in.
  dib ditext, ditmask, dibk, dimask, dicol;
  std::vector<TCharObj> charobjs;
  std::vector<TCharObj> CopyChars;
  std::array<std::vector<TCharObj>, kScannedUndoLevels> undos;
  int32_t anzundos = 0;
  int32_t rotation = 0;
  bool changed = false;
  TSeparationStats stats;

  // The picture as taken in: 16/32 bits to 24, palette pictures to 24 with their colours; empty
  // when it has no pixels or no memory.
  static dib IntakePicture(dib picture);

  // Separates `colour` (24 bits) into new layers and objects and, when all of it succeeds, makes
  // it the colour picture; the undo store is emptied (its levels held the old page's letters).
  // Stopped or out of memory: nothing changes.
  TScanResult Separate(const dib& colour, int32_t schwell1, int32_t schwell2, const TScanProgress& progress = {});
  // A quarter turn of the colour picture, separated again; rotation counts it.
  TScanResult Rotate(bool left, int32_t schwell1, int32_t schwell2, const TScanProgress& progress = {});

  int32_t Width() const { return DibWidth(dibk); }
  int32_t Height() const { return DibHeight(dibk); }

  // Undo store: a level is the object list's records, pictures shared.
  void SaveForUndo();
  bool ReStoreFromUndo();
  void ClearUndo();

  // Editing.
  bool issomethingselected() const;
  void DeSelectAll();
  void SelectAll();
  void InvertSelection();
  // Rubber band or click (a band of one point) from view point (x1, y1) to (x2, y2).
  void SelectInBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double z, bool shift, bool ctrl);
  // Whether a press at view point (x, y) lies on a selected object.
  bool PressOnSelected(int32_t x, int32_t y, double z) const;
  void MoveSelected(int32_t dx, int32_t dy);
  void DeleteSelected();
  void CopySelected();
  void Paste();
  // The copies' top-left corner to page point (px, py).
  void PasteAt(int32_t px, int32_t py);
  void ToFront();
  void ToBack();
  void FixSelection();
  void FreeAll();
  // A picture object at (x, y): opaque over its box.
  bool AddPictureObject(int32_t x, int32_t y, dib picture);

  // The page or a part of the view, 24 bits: background (or white), every object not deleted in
  // list order (mask by AND, picture by XOR), selection frames when asked. Empty without memory.
  dib Compose(const TComposeArgs& args) const;
  // The composed page at 100 % (white under the objects with the background hidden), turned back to the orientation taken in.
  dib GetResultAsDIB(bool hidebackground = false) const;
};

// Project files (".sca"): the objects with their pictures, the five layers, the thresholds and
// the zoom, little-endian, no header.
struct TScannedProject {
  std::vector<TCharObj> objects;
  dib ditext, ditmask, dibk, dimask, dicol;
  int32_t schwell1 = 10, schwell2 = 50, zoom = 100;
};

std::vector<uint8_t> WriteScannedProject(const TScannedProject& project);
// Reads a whole project; false (and `project` untouched) when the bytes are short, a size, count,
// stride or depth disagrees with the file, a mask is unlike its picture or the layers differ.
bool ReadScannedProject(std::span<const uint8_t> bytes, TScannedProject& project, std::string* why = nullptr);

// Writes bytes to a new file beside `file` and renames it into place; false on any failure.
bool WriteFileReplacing(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Options file "scaoptions.dat": three int32 flags, 1 on.
struct TScannedOptions {
  bool waitforsecondclick = true;
  bool hidebackground = false;
  bool donotbuffer = false;
};
std::vector<uint8_t> WriteScannedOptions(const TScannedOptions& o);
// Each flag is on exactly when its int32 is 1; fewer than 12 bytes leave the defaults.
TScannedOptions ReadScannedOptions(std::span<const uint8_t> bytes);

// The difference view: T (text rendering, 24 bits) takes per colour byte the combination with P
// (picture rendering) over the size both share. Mode 0 shifted text over half the picture, 1 the
// difference, 2 the difference darkened by the shifted text. Pixels dx to the right and dy rows
// higher that fall outside the shared size count as white.
void CombineDifference(dib& T, const dib& P, int32_t mode, int32_t dx, int32_t dy);

}  // namespace vellumor
