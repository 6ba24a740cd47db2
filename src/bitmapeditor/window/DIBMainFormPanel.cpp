// The editor window's tool buttons, tool options, zoom and colour panel. The frame reads the
// tool and the options when it uses them; the window keeps the controls consistent and turns the
// palette panel and the swatches into the frame's two colours.
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "bitmapeditor/RgbHsl.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/EditorCursors.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "bitmapeditor/window/ImageCommands.h"
#include "core/Translation.h"
#include "images/Dithering.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/screen/DibScreen.h"

namespace vellumor {

namespace {

// Colours are packed with red in the lowest byte, then green, then blue: 0x0000FF is pure red and
// 0xFF0000 pure blue.
QColor ColourOf(uint32_t c) { return QColor(static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255)); }

// The inverse of ColourOf. Alpha is dropped, so the top byte is zero.
uint32_t ValueOf(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

// The mask keeps the index inside 256 entries, even if a full colour value is passed by mistake.
uint32_t PaletteColour(const dib& d, uint32_t k) {
  const PALETTEENTRY& e = d.pal.rgb0[k & 255];
  return uint32_t{e.peRed} | uint32_t{e.peGreen} << 8 | uint32_t{e.peBlue} << 16;
}

// Hue and lightness run from 0 to 255 with saturation fixed at 255. The colour field is both drawn
// and read through this function, so what is seen and what is picked stay the same.
uint32_t HslColour(int32_t h, int32_t l) {
  int32_t r = 0, g = 0, b = 0;
  HslToRgb(h, 255, l, r, g, b);
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// The palette panel's paint box: its paint and mouse go to the window.
class TPalPaintBox : public QWidget {
 public:
  explicit TPalPaintBox(TDIBMainForm* w) : QWidget(w), window_(w) {
    setObjectName(QStringLiteral("PalPaintBox"));
    // Without tracking, move events arrive just while a button is held, and the colour readout
    // would not follow the pointer.
    setMouseTracking(true);
    setCursor(EditorCursor(1009));
  }

 protected:
  // Draws palette cells for up to 256 colours and the colour field for more. With no picture the
  // count is 0 and nothing is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const dib& d = window_->MDIChild1->di;
    const int64_t c = d.poi ? DibColorCount(d) : 0;
    if (c <= 256) {
      painter.setPen(Qt::black);
      for (int k = 0; k < c; ++k) {
        // Cells lie in two columns, 12 pixels apart from a margin of 5. Entry 5 is row 2, column
        // 1, at x 17 and y 29. With its outline a cell covers 11 pixels, and the hit tests in the
        // mouse methods use these same numbers.
        const int i = k / 2, j = k % 2;
        painter.setBrush(ColourOf(PaletteColour(d, static_cast<uint32_t>(k))));
        painter.drawRect(5 + 12 * j, 5 + 12 * i, 10, 10);
      }
    } else if (window_->pal24dib.poi) {
      // The field starts 2 pixels from the left edge. FieldColour subtracts the same 2.
      StretchDrawDib(painter, 2, 0, 50, 96, window_->pal24dib, 0, 0, 48, 96);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    window_->PalPaintBoxMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override { window_->PalPaintBoxMouseMove(e->position().toPoint().x(), e->position().toPoint().y()); }

 private:
  TDIBMainForm* window_;
};

// A colour swatch: a press opens the colour dialog, a move shows the readout.
class TSwatch : public QFrame {
 public:
  // The number is passed on to the window's handlers: 1 stands for the line colour col1, anything
  // else for the fill colour col2.
  TSwatch(TDIBMainForm* w, int which) : QFrame(w), window_(w), which_(which) {
    setMouseTracking(true);
    setFrameShape(QFrame::Box);
    setFixedSize(28, 28);
    // Needed for Paint to work: the swatch shows its colour as its background.
    setAutoFillBackground(true);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { window_->ShapeMouseDown(which_); }
  void mouseMoveEvent(QMouseEvent*) override { window_->ShapeMouseMove(which_); }

 private:
  TDIBMainForm* window_;
  int which_;
};

// Shows a colour by changing the widget's background role. This is visible on widgets that fill
// their own background, as the swatches and AColShape do.
void Paint(QWidget* w, uint32_t colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColourOf(colour));
  w->setPalette(p);
}

}  // namespace

// Builds the tool buttons and the row of options, then connects them. SpeedBar1 and Panel4 must
// already exist. The object names given here are the keys by which ZoomBtnClick shows and hides
// the controls.
void TDIBMainForm::BuildOptions() {
  ToolGroup = new QButtonGroup(this);
  // Exclusive checking keeps a single tool down, which lets ToolDown stop at the first checked
  // button.
  ToolGroup->setExclusive(true);
  struct ToolDef {
    TEditorTool tool;
    const char* name;
    const char* hint;
  };
  static const ToolDef kTools[] = {
      {TEditorTool::zoom, "ZoomBtn", "Zoom"},           {TEditorTool::hand, "HandBtn", "Hand"},
      {TEditorTool::select, "SelectBtn", "Select"},     {TEditorTool::freesel, "FreeSelBtn", "Free-hand selection"},
      {TEditorTool::magic, "MagicBtn", "Magic wand"},   {TEditorTool::drop, "DropBtn", "Pipette"},
      {TEditorTool::brush, "BrushBtn", "Brush"},        {TEditorTool::clone, "CloneBtn", "Clone"},
      {TEditorTool::replace, "ReplaceBtn", "Replace colour"}, {TEditorTool::retouch, "RetouchBtn", "Retouch"},
      {TEditorTool::fill, "FillBtn", "Fill"},           {TEditorTool::text, "TxtBtn", "Text"},
      {TEditorTool::line, "LineBtn", "Line"},           {TEditorTool::shape, "ShapeBtn", "Shape"}};
  for (const ToolDef& t : kTools) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(t.name));
    // The button face carries the first two letters of the hint, such as "Zo" for Zoom.
    b->setText(QString::fromLatin1(t.hint).left(2));
    b->setToolTip(QString::fromLatin1(t.hint));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    ToolGroup->addButton(b);
    SpeedBar1->addWidget(b);
    ToolButtons[t.tool] = b;
    // The tools share one handler, which finds the pressed tool from the buttons' state.
    connect(b, &QToolButton::clicked, this, [this] { ZoomBtnClick(); });
  }
  // setChecked does not raise clicked, so the options are not sorted for the first tool here; that
  // takes a call to ZoomBtnClick.
  ToolButtons[TEditorTool::zoom]->setChecked(true);

  auto* grid = new QGridLayout(Panel4);
  grid->setContentsMargins(4, 2, 4, 2);
  // The helpers below share this counter. Row 0 holds the captions, row 1 the controls and row 2
  // the sliders.
  int column = 0;
  auto label = [&](const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), Panel4);
    l->setObjectName(QString::fromLatin1(name));
    grid->addWidget(l, 0, column);
    return l;
  };
  auto combo = [&](const char* name, const char* labelName, const char* caption, std::initializer_list<const char*> items,
                   int start) {
    label(labelName, caption);
    auto* c = new QComboBox(Panel4);
    c->setObjectName(QString::fromLatin1(name));
    for (const char* it : items) c->addItem(QString::fromLatin1(it));
    c->setCurrentIndex(start);
    grid->addWidget(c, 1, column++);
    return c;
  };
  // Unlike combo, this does not move to the next column, so that a slider can go under the same
  // box. A box without a slider needs the column advanced by hand.
  auto spin = [&](const char* name, const char* labelName, const char* caption, int lo, int hi, int start) {
    label(labelName, caption);
    auto* s = new QSpinBox(Panel4);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(start);
    grid->addWidget(s, 1, column);
    return s;
  };
  // Takes its range and value from the box, so the box must be fully set up first. It also closes
  // the column that spin left open.
  auto slider = [&](const char* name, QSpinBox* edit) {
    auto* s = new QSlider(Qt::Horizontal, Panel4);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(edit->minimum(), edit->maximum());
    s->setValue(edit->value());
    grid->addWidget(s, 2, column++);
    // The pair settles: setting a control to the value it has raises no further change.
    connect(edit, &QSpinBox::valueChanged, s, [s](int v) {
      if (s->value() != v) s->setValue(v);
    });
    connect(s, &QSlider::valueChanged, edit, [edit](int v) {
      if (edit->value() != v) edit->setValue(v);
    });
    return s;
  };
  // The item order is part of the logic: the index picks the row in BrushTypBoxChange's presets.
  BrushTypBox = combo("BrushTypBox", "p1", "Brush kind:",
                      {"Pen", "Brush", "Feather", "Pencil", "Marker", "Colored pencil", "Chalk", "Charcoal", "Aerosol can"}, 0);
  FormBox = combo("FormBox", "p2", "Brush shape:", {"Square", "Circle", "Quer1", "Quer2", "Horizontal", "Vertical"}, 1);
  SizeEdit = spin("SizeEdit", "p3", "Brush size:", 1, 200, 7);
  TrackBar1 = slider("TrackBar1", SizeEdit);
  HardEdit = spin("HardEdit", "p4", "Brush hardness:", 0, 100, 50);
  TrackBar2 = slider("TrackBar2", HardEdit);
  DensEdit = spin("DensEdit", "p5", "Brush density", 1, 100, 100);
  TrackBar3 = slider("TrackBar3", DensEdit);
  OpaCityEdit = spin("OpaCityEdit", "p6", "Transparency:", 0, 99, 0);
  TrackBar4 = slider("TrackBar4", OpaCityEdit);
  BreitEdit = spin("BreitEdit", "BreitLabel", "Width:", 1, 100, 1);
  // This box has no slider to advance the column; without this step the next control would land in
  // the same cell.
  ++column;
  TypBox = combo("TypBox", "TypLabel", "Kind:", {"Rectangle", "Square", "Ellipse", "Circle"}, 0);
  StilBox = combo("StilBox", "StilLabel", "Style:", {"Outlined", "Filled"}, 0);
  TolEdit = spin("TolEdit", "TolLabel", "Tolerance:", 0, 200, 25);
  ++column;
  CloneBox = combo("CloneBox", "CloneLabel", "Clone mode:", {"Aligned", "Not aligned"}, 0);
  RetouchBox = combo("RetouchBox", "RetouchLabel", "Retouch mode:", {"Lighten", "Darken", "Smear", "Mix"}, 0);
  FillStyleBox = combo("FillStyleBox", "FstyleLabel", "Filling style:",
                       {"Uniform color", "Sample", "Linear downward gradient", "Rectangular downward gradient",
                        "Sun wheel gradient", "Ray typed gradient"},
                       0);
  DirectBox = combo("DirectBox", "DirLabel", "Direction:", {"NW-SO", "N-S", "NO-SW", "O-W", "SO-NW", "S-N", "SW-NO", "W-O"}, 0);
  label("ZoomLabel", "Zoom:");
  ZoomBox = new QComboBox(Panel4);
  ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
  // The 31 entries run from 16:1 down to 1:16. Entry 0 is 16:1, entry 14 is 2:1, entry 15 is 1:1,
  // entry 16 is 1:2 and entry 30 is 1:16. SetZoom and ZoomBoxChange calculate with these
  // positions.
  for (int i = 0; i < 31; ++i)
    ZoomBox->addItem(i < 15 ? QStringLiteral("%1:1").arg(16 - i) : i == 15 ? QStringLiteral("1:1") : QStringLiteral("1:%1").arg(i - 14));
  ZoomBox->setCurrentIndex(15);
  grid->addWidget(ZoomBox, 1, column++);
  LoadPattBtn = new QPushButton(QStringLiteral("Open sample"), Panel4);
  LoadPattBtn->setObjectName(QStringLiteral("LoadPattBtn"));
  grid->addWidget(LoadPattBtn, 1, column++);
  // The empty column after the last control takes the spare width and keeps the controls together
  // on the left.
  grid->setColumnStretch(column, 1);
  // activated is raised by the user's choice and not by setCurrentIndex, so SetZoom can update the
  // box without being called again.
  connect(ZoomBox, &QComboBox::activated, this, [this](int i) { ZoomBoxChange(i); });
  connect(BrushTypBox, &QComboBox::activated, this, [this](int i) { BrushTypBoxChange(i); });
  connect(LoadPattBtn, &QPushButton::clicked, this, [this] { LoadPattBtnClick(); });
}

// Builds the swatches, the readout and the palette box from top to bottom. The starting swatch
// colours are black for lines and white for filling.
void TDIBMainForm::BuildColourPanel() {
  auto* layout = new QVBoxLayout(RightSidePanel);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* swatches = new QHBoxLayout;
  Shape1 = new TSwatch(this, 1);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setToolTip(QStringLiteral("Line color:"));
  Paint(Shape1, 0);
  Shape2 = new TSwatch(this, 2);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setToolTip(QStringLiteral("Fill color"));
  Paint(Shape2, 0xFFFFFF);
  ColorChangeBtn = new QToolButton(this);
  ColorChangeBtn->setObjectName(QStringLiteral("ColorChangeBtn"));
  ColorChangeBtn->setText(QStringLiteral("<>"));
  ColorChangeBtn->setAutoRaise(true);
  // The swap is one of the image commands; without it the button stays off.
  const bool swap = ImageCommandNames().contains(QStringLiteral("ColorChangeBtn"));
  ColorChangeBtn->setEnabled(swap);
  connect(ColorChangeBtn, &QToolButton::clicked, this, [this] {
    if (MDIChild1->di.poi) RunImageCommand(QStringLiteral("ColorChangeBtn"), *MDIChild1, this);
  });
  swatches->addWidget(Shape1);
  swatches->addWidget(Shape2);
  swatches->addWidget(ColorChangeBtn);
  layout->addLayout(swatches);
  auto readout = [&](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    layout->addWidget(l);
    return l;
  };
  RedLabel = readout("RedLabel");
  GreenLabel = readout("GreenLabel");
  BlueLabel = readout("BlueLabel");
  IndexLabel = readout("IndexLabel");
  AColShape = new QFrame(this);
  AColShape->setObjectName(QStringLiteral("AColShape"));
  AColShape->setFixedSize(40, 16);
  AColShape->setAutoFillBackground(true);
  layout->addWidget(AColShape);
  PalScrollBox = new QScrollArea(this);
  PalScrollBox->setObjectName(QStringLiteral("PalScrollBox"));
  PalScrollBox->setFrameShape(QFrame::NoFrame);
  PalPaintBox = new TPalPaintBox(this);
  PalScrollBox->setWidget(PalPaintBox);
  layout->addWidget(PalScrollBox, 1);
  // Puts the readout into its idle state. The labels and AColShape must exist by now, since the
  // method writes to them.
  AColTimer1Timer();
}

// Prepares the field shown for pictures without a palette: hue grows downwards and lightness to
// the right. The divisors 95 and 47 make the last row and column reach 255. FieldColour repeats
// the formula, so a change here must be made there too.
void TDIBMainForm::MakeColourField() {
  newdib(pal24dib, 48, 96, 24);
  if (!pal24dib.poi) {
    ShowErrorMessage(QString::fromStdU16String(TranslatedText(132)));
    return;
  }
  for (int32_t y = 0; y < 96; ++y)
    for (int32_t x = 0; x < 48; ++x) setpixel(pal24dib, x, y, HslColour(y * 255 / 95, x * 255 / 47));
}

// Returns none when no button is down, so callers need not treat an empty state separately.
TEditorTool TDIBMainForm::ToolDown() {
  for (const auto& [tool, button] : ToolButtons)
    if (button->isChecked()) return tool;
  return TEditorTool::none;
}

// Takes a snapshot of the controls. Combo boxes are passed as item indexes, so reordering their
// entries in BuildOptions changes what the reader of these options gets.
TToolOptions TDIBMainForm::Options() {
  TToolOptions o;
  o.BreitEdit = BreitEdit->value();
  o.TypBox = TypBox->currentIndex();
  o.StilBox = StilBox->currentIndex();
  o.TolEdit = TolEdit->value();
  o.FillStyleBox = FillStyleBox->currentIndex();
  o.DirectBox = DirectBox->currentIndex();
  o.CloneBox = CloneBox->currentIndex();
  o.RetouchBox = RetouchBox->currentIndex();
  o.SizeEdit = SizeEdit->value();
  o.FormBox = FormBox->currentIndex();
  o.HardEdit = HardEdit->value();
  o.DensEdit = DensEdit->value();
  o.OpaCityEdit = OpaCityEdit->value();
  return o;
}

// Shows the options that belong to the pressed tool. The tool-specific controls are hidden first,
// so the branches below just switch on what they need; the brush controls are set one way or the
// other in each branch.
void TDIBMainForm::ZoomBtnClick() {
  auto show = [this](std::initializer_list<const char*> names, bool on) {
    for (const char* n : names)
      if (QWidget* w = Panel4->findChild<QWidget*>(QString::fromLatin1(n))) w->setVisible(on);
  };
  show({"LoadPattBtn", "BreitEdit", "TypBox", "StilBox", "TolEdit", "CloneBox", "RetouchBox", "ZoomBox", "FillStyleBox",
        "DirectBox", "ZoomLabel", "BreitLabel", "TypLabel", "StilLabel", "TolLabel", "CloneLabel", "RetouchLabel",
        "FstyleLabel", "DirLabel"},
       false);
  auto brushGroup = [&](bool on) {
    show({"p1", "p2", "p3", "p4", "p5", "p6", "BrushTypBox", "FormBox", "SizeEdit", "HardEdit", "DensEdit", "OpaCityEdit",
          "TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"},
         on);
  };
  // The lookup expects a button for the tool asked about, so BuildOptions must have run.
  auto down = [this](TEditorTool t) { return ToolButtons[t]->isChecked(); };
  if (down(TEditorTool::replace) || down(TEditorTool::brush)) {
    brushGroup(true);
  } else if (down(TEditorTool::select)) {
    brushGroup(false), show({"TypBox", "TypLabel"}, true);
  } else if (down(TEditorTool::magic)) {
    brushGroup(false), show({"TolEdit", "TolLabel"}, true);
  } else if (down(TEditorTool::clone)) {
    brushGroup(true), show({"CloneBox", "CloneLabel"}, true);
  } else if (down(TEditorTool::retouch)) {
    brushGroup(true), show({"RetouchBox", "RetouchLabel"}, true);
  } else if (down(TEditorTool::fill)) {
    brushGroup(false);
    show({"TolEdit", "TolLabel", "FstyleLabel", "DirLabel", "FillStyleBox", "DirectBox", "LoadPattBtn"}, true);
  } else if (down(TEditorTool::line)) {
    brushGroup(false), show({"BreitEdit", "BreitLabel"}, true);
  } else if (down(TEditorTool::shape)) {
    brushGroup(false), show({"BreitEdit", "TypBox", "StilBox", "BreitLabel", "TypLabel", "StilLabel"}, true);
  } else {
    // Zoom, hand, free-hand selection, pipette and text have no options of their own and get the
    // zoom box.
    brushGroup(false), show({"ZoomBox", "ZoomLabel"}, true);
  }
}

// Changes the scale while scrolling towards the part of the picture seen before. The old centre is
// worked out first, then the new factors and size are set, then the scroll bars are placed.
void TDIBMainForm::SetZoom(int32_t zin, int32_t zout) {
  TMDIChild& f = *MDIChild1;
  zin = std::clamp(zin, 1, 16), zout = std::clamp(zout, 1, 16);
  // Turns the factors into a list position: 4:1 gives 16 - 4 = 12, 1:4 gives 4 + 14 = 18, and 1:1
  // gives 15. If both factors are above 1, the enlargement decides.
  const int item = zin >= 2 ? 16 - zin : zout >= 2 ? zout + 14 : 15;
  if (ZoomBox->currentIndex() != item) ZoomBox->setCurrentIndex(item);
  const int32_t w = DibWidth(f.di), h = DibHeight(f.di);
  const int32_t vw = f.viewport()->width(), vh = f.viewport()->height();
  // The middle of the view in picture pixels, by the old factors, so this must come before they
  // are replaced. A view 400 wide scrolled to 200 at 2:1 gives (200 + 200) * 1 / 2 = 200. The
  // product is taken in 64 bits so that it cannot overflow.
  int32_t cx = static_cast<int32_t>(int64_t{vw / 2 + f.horizontalScrollBar()->value()} * f.zoomout / f.zoomin);
  int32_t cy = static_cast<int32_t>(int64_t{vh / 2 + f.verticalScrollBar()->value()} * f.zoomout / f.zoomin);
  if (cx >= w / 2) cx = w / 2;
  if (cy >= h / 2) cy = h / 2;
  f.zoomin = zin, f.zoomout = zout;
  // ToPaintBox is called here after the new factors are stored, so the size belongs to the new
  // scale.
  f.paintBoxWidth = f.ToPaintBox(w), f.paintBoxHeight = f.ToPaintBox(h);
  f.Host().SetPaintBoxSize(f.paintBoxWidth, f.paintBoxHeight);
  // The scroll range is asked for after the new size has been set; the old range would cut the
  // position wrongly.
  const TPoint32 range = f.Host().MaxScroll();
  // The upper bound is held at 0 or more, because std::clamp needs a lower bound that does not
  // exceed the upper one.
  const int32_t sh = std::clamp(f.ToPaintBox(cx) - vw / 2, 0, std::max(range.x, 0));
  const int32_t sv = std::clamp(f.ToPaintBox(cy) - vh / 2, 0, std::max(range.y, 0));
  f.horizontalScrollBar()->setValue(sh);
  f.verticalScrollBar()->setValue(sv);
  f.UpdateCaption();
  f.PaintBox1->update();
  UpdateMenuItems();
}

// Moves the box's display and leaves the frame's zoom as it is. An index outside the list is
// ignored.
void TDIBMainForm::SetZoomBoxItem(int32_t item) {
  if (item >= 0 && item < ZoomBox->count() && ZoomBox->currentIndex() != item) ZoomBox->setCurrentIndex(item);
}

// The reverse of the position formula in SetZoom: entry 12 gives 4 and 1, entry 18 gives 1 and 4.
// The lower bound of 1 supplies the factor that is not in use.
void TDIBMainForm::ZoomBoxChange(int i) { SetZoom(std::max(16 - i, 1), std::max(i - 14, 1)); }

// Each row holds hardness, density and transparency for the brush kind of the same index. Pencil,
// index 3, sets 90, 50 and 0.
void TDIBMainForm::BrushTypBoxChange(int i) {
  static const int kPresets[9][3] = {{-1, -1, -1}, {50, 100, 0}, {0, 100, 0},  {90, 50, 0}, {100, 95, 0},
                                     {100, 11, 50}, {90, 33, 20}, {90, 33, 0}, {0, 90, 87}};
  // Index 0, the pen, has no preset and keeps the present settings; its row of -1 is a
  // placeholder.
  if (i < 1 || i > 8) return;
  // Setting the boxes is enough, since the sliders follow through their connections.
  HardEdit->setValue(kPresets[i][0]);
  DensEdit->setValue(kPresets[i][1]);
  OpaCityEdit->setValue(kPresets[i][2]);
}

void TDIBMainForm::LoadPattBtnClick() {
  if (ShowModal(OpenDialog) != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
  const QString file = OpenDialog->selectedFiles().first();
  // The old pattern is released before the new file is read, so a failed load leaves no pattern at
  // all.
  FreeDib(pattern);
  pattern = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
  if (!pattern.poi) ShowErrorMessage(QString::fromStdU16String(TranslatedText(27)) + file);
}

// Fits the box to the picture's colour count and asks for a repaint; the drawing itself is in the
// box's paint event. It has to run when another picture arrives. With 16 colours the height is 16
// / 2 * 12 + 5 = 101, with 256 it is 1541.
void TDIBMainForm::PalPaintBoxPaint() {
  const dib& d = MDIChild1->di;
  const int64_t c = d.poi ? DibColorCount(d) : 0;
  if (c <= 256) PalPaintBox->setFixedSize(29, static_cast<int>(c / 2 * 12 + 5));
  else PalPaintBox->setFixedSize(52, 96);
  PalPaintBox->update();
}

// Gives the colour under a point of the field, or returns false and leaves colour untouched. At x
// 25 and y 95 the hue is 255 and the lightness 23 * 255 / 47 = 124.
bool TDIBMainForm::FieldColour(int x, int y, uint32_t& colour) {
  if (x < 2 || x > 48 || y < 0 || y > 95) return false;
  colour = HslColour(y * 255 / 95, (x - 2) * 255 / 47);
  return true;
}

// A left press sets col1, a right press col2. What is passed on depends on the picture: a palette
// index up to 256 colours, a packed colour above that.
void TDIBMainForm::PalPaintBoxMouseDown(Qt::MouseButton button, int x, int y) {
  PalPaintBoxPaint();
  TMDIChild& f = *MDIChild1;
  if (!f.di.poi || (button != Qt::LeftButton && button != Qt::RightButton)) return;
  const int64_t c = DibColorCount(f.di);
  uint32_t value = 0;
  if (c <= 256) {
    // Reverses the layout of the paint event: x 20 and y 30 give row 2, column 1, so entry 5.
    const int i = (y - 5) / 12, j = (x - 5) / 12;
    // Points in the margin must be refused explicitly, since division rounds towards zero and x 0
    // would count as column 0. The other tests refuse the gaps between cells, a third column and
    // cells beyond the last colour.
    if (x < 5 || y < 5 || j > 1 || x > 15 + 12 * j || y > 15 + 12 * i || 2 * i + j >= c) return;
    value = static_cast<uint32_t>(2 * i + j);
  } else if (!FieldColour(x, y, value)) {
    return;
  }
  if (button == Qt::LeftButton) f.setcol1(value);
  else f.setcol2(value);
}

// Fills the readout from a packed colour. The index text is added as it stands, so the caller
// supplies the spacing or the dashes.
void TDIBMainForm::ShowReadout(uint32_t colour, const QString& index) {
  RedLabel->setText(QString::fromStdU16String(TranslatedText(92)) + QString::number(colour & 255));
  GreenLabel->setText(QString::fromStdU16String(TranslatedText(93)) + QString::number(colour >> 8 & 255));
  BlueLabel->setText(QString::fromStdU16String(TranslatedText(94)) + QString::number(colour >> 16 & 255));
  IndexLabel->setText(QString::fromStdU16String(TranslatedText(95)) + index);
  Paint(AColShape, colour);
  AColShape->setVisible(true);
  // A running timer is not restarted, so steady pointer movement does not postpone the reset in
  // AColTimer1Timer. The next move after a reset fills the readout again.
  if (!AColTimer1->isActive()) AColTimer1->start();
}

void TDIBMainForm::PalPaintBoxMouseMove(int x, int y) {
  const dib& d = MDIChild1->di;
  if (!d.poi) return;
  const int64_t c = DibColorCount(d);
  if (c <= 256) {
    // The same hit test as in PalPaintBoxMouseDown. The two must agree, or the readout would name
    // another entry than a press selects.
    const int i = (y - 5) / 12, j = (x - 5) / 12;
    if (x < 5 || y < 5 || j > 1 || x > 15 + 12 * j || y > 15 + 12 * i || 2 * i + j >= c) return;
    const int k = 2 * i + j;
    ShowReadout(PaletteColour(d, static_cast<uint32_t>(k)), QStringLiteral("  ") + QString::number(k));
    return;
  }
  uint32_t colour = 0;
  // Colours of the field have no index, so dashes stand in its place.
  if (FieldColour(x, y, colour)) ShowReadout(colour, QStringLiteral("--"));
}

void TDIBMainForm::ShapeMouseMove(int which) {
  TMDIChild& f = *MDIChild1;
  const uint32_t value = which == 1 ? f.col1 : f.col2;
  const bool palette = f.di.poi && DibBitCount(f.di) < 24;
  // The frame's value may be an index, so it is turned into a colour for display, while the index
  // shown is the value itself.
  ShowReadout(f.ValueToColour(value), palette ? QStringLiteral("  ") + QString::number(value) : QStringLiteral("--"));
}

// Lets the user choose col1 or col2 in a dialog. With a palette the stored index becomes a colour
// for the dialog, and the chosen colour becomes an index again.
void TDIBMainForm::ShapeMouseDown(int which) {
  TMDIChild& f = *MDIChild1;
  if (!f.di.poi) return;
  const bool palette = DibColorCount(f.di) <= 256;
  const uint32_t value = which == 1 ? f.col1 : f.col2;
  QColorDialog dialog(ColourOf(palette ? PaletteColour(f.di, value) : value), this);
  dialog.setObjectName(QStringLiteral("ColorDialog1"));
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  const uint32_t chosen = ValueOf(dialog.currentColor());
  uint32_t next = chosen;
  if (palette)
    next = static_cast<uint32_t>(NearestPaletteIndex(f.di.pal.rgb0, static_cast<int32_t>(DibColorCount(f.di)),
                                                     static_cast<int32_t>(chosen & 255), static_cast<int32_t>(chosen >> 8 & 255),
                                                     static_cast<int32_t>(chosen >> 16 & 255)));
  if (which == 1) f.setcol1(next);
  else f.setcol2(next);
}

// Returns the readout to dashes and hides the colour field beside it, then stops the timer until
// the next readout starts it.
void TDIBMainForm::AColTimer1Timer() {
  RedLabel->setText(QString::fromStdU16String(TranslatedText(92)) + QStringLiteral("--"));
  GreenLabel->setText(QString::fromStdU16String(TranslatedText(93)) + QStringLiteral("--"));
  BlueLabel->setText(QString::fromStdU16String(TranslatedText(94)) + QStringLiteral("--"));
  IndexLabel->setText(QString::fromStdU16String(TranslatedText(95)) + QStringLiteral("--"));
  Paint(AColShape, 0x808080);
  AColShape->setVisible(false);
  // The test allows a call while there is no timer, as may happen when BuildColourPanel sets the
  // idle state.
  if (AColTimer1) AColTimer1->stop();
}

// Like ShowReadout, but with finished texts: the captions before the numbers must already be in
// the strings. The same timer clears it.
void TDIBMainForm::ShowColourReadout(uint32_t colour, const std::u16string& r, const std::u16string& g,
                                     const std::u16string& b, const std::u16string& i) {
  RedLabel->setText(QString::fromStdU16String(r));
  GreenLabel->setText(QString::fromStdU16String(g));
  BlueLabel->setText(QString::fromStdU16String(b));
  IndexLabel->setText(QString::fromStdU16String(i));
  Paint(AColShape, colour);
  AColShape->setVisible(true);
  if (!AColTimer1->isActive()) AColTimer1->start();
}

// Repaints the swatch and nothing more. The colour must come in packed form, not as a palette
// index, and the frame's own values are not changed here.
void TDIBMainForm::SwatchChanged(int32_t which, uint32_t colour) { Paint(which == 1 ? Shape1 : Shape2, colour); }

}  // namespace vellumor
