// The bitmap editor's picture frame without its widget: the picture and its layers (selection
// mask and outline, the floating picture with the background beneath it), the undo store of three
// steps, the zoom and scroll arithmetic, the mouse's tools and the brush engine. The widget
// (bitmapeditor/window/ChildFrame.h) derives from it and adds painting and Qt's events; the
// window reaches it through the frame's methods and answers it through TPictureFrameHost, whose
// own answers are those of a frame without a window (the probe's and the tests').
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bitmapeditor/PictureEffects.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The window's tool buttons, in the order a press looks for them.
enum class TEditorTool { none, text, zoom, hand, brush, clone, replace, retouch, line, shape, select, drop, fill, magic, freesel };
enum class TMouseButton { left, right, middle };
struct TShiftState {
  bool shift = false, alt = false, ctrl = false;
};

// The option controls of the window, as their values stand when a tool uses them.
struct TToolOptions {
  int32_t BreitEdit = 1;     // line width 1..100
  int32_t TypBox = 0;        // Rectangle, Square, Ellipse, Circle
  int32_t StilBox = 0;       // Outlined, Filled
  int32_t TolEdit = 25;      // 0..200
  int32_t FillStyleBox = 0;  // Uniform color, Sample, four gradients
  int32_t DirectBox = 0;     // NW-SO .. W-O
  int32_t CloneBox = 0;      // Aligned, Not aligned
  int32_t RetouchBox = 0;    // Lighten, Darken, Smear, Mix
  int32_t SizeEdit = 7;      // 1..200
  int32_t FormBox = 1;       // Square, Circle, Quer1, Quer2, Horizontal, Vertical
  int32_t HardEdit = 50;     // 0..100
  int32_t DensEdit = 100;    // 1..100
  int32_t OpaCityEdit = 0;   // 0..99
};

enum class TMessageIcon { error, information };

struct TPoint32 {
  int32_t x = 0, y = 0;
  bool operator==(const TPoint32&) const = default;
};

// What the frame reads of its window and tells it. Every answer here is the headless one: it
// records what a window would show, so the probe and the tests can read it back.
class TPictureFrameHost {
 public:
  virtual ~TPictureFrameHost() = default;

  virtual TEditorTool ToolDown() { return tool; }
  virtual TToolOptions Options() { return options; }
  virtual const dib& Pattern() { return pattern; }
  // The text dialog of the text tool; true when it ended with OK.
  virtual bool TextDialogAccepted() { return false; }

  virtual void SetCaption(const std::u16string& text) { caption = text; }
  virtual void SetStatus(int32_t panel, const std::u16string& text) { status[panel & 1] = text; }
  // The pipette's readout: the colour (0x00BBGGRR) and the four labels.
  virtual void ShowColourReadout(uint32_t colour, const std::u16string& r, const std::u16string& g,
                                 const std::u16string& b, const std::u16string& i) {
    readoutColour = colour;
    readout = {r, g, b, i};
  }
  // Swatch 1 (line colour) or 2 (fill colour) now shows the colour 0x00BBGGRR.
  virtual void SwatchChanged(int32_t which, uint32_t colour) { swatch[which == 1 ? 0 : 1] = colour; }
  virtual void UpdateMenuItems() { ++menuUpdates; }
  virtual void SetZoom(int32_t zin, int32_t zout) { zoomSet = {zin, zout}; }
  virtual void SetZoomBoxItem(int32_t item) { zoomItem = item; }
  virtual void PaletteChanged() {}
  // Long work: 0..100; false when Escape asked to stop.
  virtual bool Progress(int32_t percent) {
    lastProgress = percent;
    return percent < stopAtPercent;
  }
  virtual void Message(const std::u16string& text, const std::u16string& caption_, TMessageIcon icon) {
    (void)caption_, (void)icon;
    messages.push_back(text);
  }
  // Cursor 1000 + n (1000: the default one).
  virtual void SetCursor(int32_t number) { cursor = number; }
  virtual void CaptureMouse(bool take) { captured = take; }
  // True when another control holds the mouse (the frame then takes no capture).
  virtual bool MouseHeldElsewhere() { return false; }

  // The view: the paint box inside the scroll box.
  virtual void Repaint() { ++repaints; }
  virtual void OverlayChanged() {}
  virtual void SetPaintBoxSize(int32_t w, int32_t h) { paintW = w, paintH = h; }
  virtual TPoint32 ScrollPosition() { return scroll; }
  virtual void SetScrollPosition(int32_t h, int32_t v) { scroll = {h, v}; }
  virtual TPoint32 ViewportSize() { return viewport; }
  // The largest scroll positions (the scroll ranges less one).
  virtual TPoint32 MaxScroll() {
    const TPoint32 v = ViewportSize();
    return {paintW > v.x ? paintW - v.x : 0, paintH > v.y ? paintH - v.y : 0};
  }

  TEditorTool tool = TEditorTool::none;
  TToolOptions options;
  dib pattern;
  std::u16string caption;
  std::array<std::u16string, 2> status;
  uint32_t readoutColour = 0;
  std::array<std::u16string, 4> readout;
  std::array<uint32_t, 2> swatch{};
  int32_t menuUpdates = 0, zoomItem = 15, lastProgress = -1, stopAtPercent = 1000, cursor = 1000, repaints = 0;
  TPoint32 zoomSet;
  std::vector<std::u16string> messages;
  bool captured = false;
  int32_t paintW = 0, paintH = 0;
  TPoint32 scroll, viewport{800, 600};
};

// One step of the undo store: the picture and, as their flags say, the selection and the
// floating picture with the background beneath it.
struct UndoEntry {
  dib di;
  bool selaktiv = false;
  dib seldib;
  dib tempdi, dragdi1, dragdi2;
  bool DragingNotFinished = false, dragtrans = false, dragSel = false;
  TPoint32 DragCorner;
};

// The free-hand polygon while it is drawn.
struct SelectionType {
  bool aktiv = false;
  int32_t pz1 = 0, pz2 = 0;
  std::vector<std::vector<TPoint32>> poi1, poi2;
};

struct TPaintInfo {
  int32_t sx = 0, sy = 0, ox = 0, oy = 0, ax = 0, ay = 0;
};

struct TSelectionPoints {
  int32_t anz = 0;
  std::vector<TPoint32> ps;
};

// What PaintBox1Paint draws: the destination rectangle in paint-box pixels and the source
// rectangle in picture pixels, with the source's start row counted from the bottom.
struct TPaintRects {
  int32_t destLeft = 0, destTop = 0, destWidth = 0, destHeight = 0;
  int32_t srcLeft = 0, srcTop = 0, srcWidth = 0, srcHeight = 0, srcBottomRow = 0;
};

class TPictureFrame {
 public:
  static constexpr int32_t kUndoDepth = 3;

  TPictureFrame();
  virtual ~TPictureFrame() = default;
  TPictureFrame(const TPictureFrame&) = delete;
  TPictureFrame& operator=(const TPictureFrame&) = delete;

  // The window that answers the frame; nullptr restores the frame's own headless answers.
  void SetHost(TPictureFrameHost* h) { host = h ? h : &ownHost; }
  TPictureFrameHost& Host() { return *host; }

  // Takes a new picture as the window's loading does: layers and undo store emptied, zoom 1:1,
  // an empty mask of the picture's size, col1 0 and col2 the last colour.
  void LoadPicture(dib picture, const std::u16string& name);

  // Undo store and copies.
  bool SaveForUndo();  // false: a copy could not be made (message shown), nothing changed
  // An undo point that keeps the picture itself instead of a copy, `next` taking its place (a
  // picture of a new size): no copy of the old picture is made.
  bool SaveForUndoReplacing(dib next);
  // Both: the entry with a copy of the picture (next null) or the picture itself.
  bool SaveUndoEntry(dib* next);
  void LoadFromUndo();
  void FreeUndoBuffer(int32_t nr);  // 1 = the oldest
  virtual dib MakeDIBCopy(const dib& d);  // empty after the out-of-memory message

  void PixelToRGB(uint32_t value, int32_t& r, int32_t& g, int32_t& b) const;
  static void SplitRGB(uint32_t value, int32_t& r, int32_t& g, int32_t& b);
  // The colour 0x00BBGGRR a pixel value stands for.
  uint32_t ValueToColour(uint32_t value) const;
  void setcol1(uint32_t c);
  void setcol2(uint32_t c);

  // View.
  TPaintRects PaintRectangles(int32_t scrollH, int32_t scrollV, int32_t clientW, int32_t clientH) const;
  void PaintBox1Paint() { host->Repaint(); }
  void ZoomInAt(int32_t X, int32_t Y);
  void ZoomOutAt(int32_t X, int32_t Y);
  void ScrollByHand(int32_t X, int32_t Y);
  void UpdateCaption();
  std::u16string PictureInformation() const;
  void ScrollBox1MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  int32_t ToPicture(int32_t v) const { return static_cast<int32_t>(int64_t{v} * zoomout / zoomin); }
  int32_t ToPaintBox(int32_t v) const { return static_cast<int32_t>(int64_t{v} * zoomin / zoomout); }

  // Selections.
  void UpdateSelddib();
  void AddOutlinePoint(int32_t x, int32_t y);
  void DrawSelection() { host->OverlayChanged(); }
  void Timer1Timer();
  // The outline points that may lie on picture rows top..bottom: an index range found by halving
  // (the points come in scan order, each row's on that row or the next), so a tick costs the
  // visible points, not all of them.
  std::pair<size_t, size_t> OutlineRows(int32_t top, int32_t bottom) const;
  // True when the marching outline paints picture point (x, y) white at the current phase.
  bool OutlineWhite(int32_t x, int32_t y) const;
  static void FreeSel(SelectionType& sell);
  void DrawFreeSelOutline() { host->OverlayChanged(); }
  void MagicWandSelect(int32_t x, int32_t y);
  void InitDraging(dib di2, dib savesel, bool saveselhan, bool trans, int32_t __nr, bool setoff);
  void StartSelectionDrag(int32_t X, int32_t Y);
  void GrabPixelsUnderSelection();
  void MoveDragged(int32_t X, int32_t Y);
  void DropDragged(int32_t X, int32_t Y);
  void DrawDragedDib(int32_t _x, int32_t _y, bool imtoo, bool seltoo);
  void FinishDraging();
  void MakeSelectionDragable();
  void SelectAll();
  void SelectNone();
  void SelectInvert();
  // Steps 3 to 5 of placing a text: the text's 1-bit mask becomes a floating picture in col1
  // that follows the mouse until the next press.
  void PlaceMaskAsSelection(dib textMask);
  // The text tool's placing; the widget renders the dialog's lines (no text without a window).
  virtual void PlaceTextAsSelection() {}

  // Mouse and tools (X, Y in paint-box pixels).
  void PaintBox1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void PaintBox1MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void PaintBox1MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void BeginGesture(int32_t X, int32_t Y);
  void EraseRubberBand() { host->OverlayChanged(); }
  void DrawRubberBand();
  void FinishFigure();
  dib MatchPatternToPicture(const dib& picture, const dib& sample);
  void SetToolCursor(int32_t n);
  // The cursor number a move without gesture chooses.
  int32_t ToolCursorNumber(TShiftState Shift, int32_t X, int32_t Y) const;
  // The clone cross's centre in paint-box pixels.
  TPoint32 CloneCross() const;

  // Brush engine.
  void BrushLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t farbe);
  void SetBrushPixel(const dib& brush, const dib& hart, int32_t x_, int32_t y_, int32_t ox, int32_t oy, uint32_t farbe);
  void BlendBrushPixel(int32_t x, int32_t y, uint32_t value);
  bool MatchesReplaceColor(uint32_t value) const;

  // Fields, as the window and the image operations use them.
  dib di;
  uint32_t col1 = 0, col2 = 0;
  int32_t zoomin = 1, zoomout = 1;
  int32_t PaintZeug = 0;
  bool inPaint = false;
  bool Capture = false;
  uint32_t paint2color = 0, paintcolor = 0;
  TPaintInfo PaintInfo;
  int32_t selpos = 0;
  bool selaktiv = false;
  dib seldib;
  TSelectionPoints selpunkte;
  SelectionType sel_;
  TPixelRect selrect;
  bool Replace = false;
  uint32_t RepColor = 0;
  bool CloneFK = false, CloneNow = false, CloneSet = false;
  int32_t cfx = 0, cfy = 0, clsx = 0, clsy = 0, clx = 0, cly = 0;
  bool Retouch = false;
  TShiftState ShiftState;
  dib tempdi, dragdi1, dragdi2;
  int32_t DragOx = 0, DragOy = 0;
  // The floating picture's top-left corner in picture pixels, which may lie outside the picture.
  TPoint32 DragCorner;
  bool DragingNotFinished = false, dragtrans = false, dragSel = false;
  int32_t CanUndo = 0;
  std::array<UndoEntry, kUndoDepth> UndoInfo;
  bool cansave = false;
  std::u16string WinName;
  std::u16string SaveFilename;
  int32_t SaveFormat = 0;
  bool changed = false;
  int32_t Tag = 0;
  int32_t paintBoxWidth = 0, paintBoxHeight = 0;
  int32_t currentCursor = 1000;
  bool changedBeforeLastUndo = false;  // `changed` as the last undo point found it  // 1000 + n of SetToolCursor; 1000 the default cursor

 protected:
  void OutOfMemory();
  void SizePaintBox();
  void AfterZoom(int32_t px, int32_t py);
  bool InsideSelection(int32_t X, int32_t Y) const;
  // The selection's mask value of the gesture's mode; clears the mask first when replacing.
  uint32_t SelectionMode();
  void Deselect();
  void PressSelectTool(TMouseButton Button, int32_t X, int32_t Y, int32_t gesture);
  void FillAt(int32_t X, int32_t Y);
  void FinishFreeSelection();
  void DrawDraggedAt(int32_t x0, int32_t y0, bool imtoo, bool seltoo);
  void RestoreBackground();
  // Puts back the state before the last undo point and drops it (Escape during long work); the
  // picture counts as changed again only if it did before that point.
  void CancelLastUndoPoint();
  void UpdateReadouts(int32_t X, int32_t Y);

  TPictureFrameHost ownHost;
  TPictureFrameHost* host = &ownHost;
  // The brush stamp's centre and offsets while SetBrushPixel runs (BlendBrushPixel reads them).
  const dib* stampHardness = nullptr;
  int32_t stampX = 0, stampY = 0, stampLo = 0, stampSize = 1, stampTransparency = 0;
};

}  // namespace vellumor
