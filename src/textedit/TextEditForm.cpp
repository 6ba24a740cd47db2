// The "Change text" dialogs. The preview paints the private copy of the run with the window's
// text painter twice: once to measure where its top lands, once shifted so it starts at the
// top left of the box. The glyph table renders only the rows that show.
#include "textedit/TextEditForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "fonts/FontCodes.h"
#include "fonts/FontRec.h"
#include "images/PictureRec.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "textedit/GlyphTable.h"

namespace vellumor {

namespace {

// A surface that hands its paint and press to the dialog.
class TChangeTextBox : public QWidget {
 public:
  // Receives a painter already open on the widget. While it is unset the box shows its bare
  // background.
  std::function<void(QPainter&)> paint;
  std::function<void(int32_t, int32_t)> press;
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (paint) paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (press && e->button() == Qt::LeftButton)
      press(static_cast<int32_t>(e->position().x()), static_cast<int32_t>(e->position().y()));
  }
};

// Edit1's key presses restart the preview's timer (caret moves show the marker).
class TChangeTextKeys : public QObject {
 public:
  explicit TChangeTextKeys(TTextEditForm* form) : QObject(form), form_(form) {}
  // The filter sees the key before Edit1 does, so the caret has not moved yet. It therefore only
  // starts Timer1, and the repaint 100 ms later reads the new caret position. Handing the event on
  // lets the key still reach the edit line.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) form_->Edit1KeyDown();
    return QObject::eventFilter(o, e);
  }

 private:
  TTextEditForm* form_;
};

// Ties to even, as the preview's offsets are rounded.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

constexpr QRgb kCellSilver = qRgb(192, 192, 192);

}  // namespace

// Builds the widgets from top to bottom and connects them last. The composite flag picks the
// object name, the sizes and whether caret keys are watched. Later it also decides how codes are
// converted and which glyphs can be clicked.
TTextEditForm::TTextEditForm(TMainForm* owner, bool composite)
    : QDialog(owner), main_(owner), composite_(composite) {
  setObjectName(composite ? QStringLiteral("TextEditUNIForm") : QStringLiteral("TextEditForm"));
  setWindowTitle(QStringLiteral("Change text"));
  resize(composite ? 601 : 594, composite ? 477 : 470);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  Panel2 = new QWidget(this);
  Panel2->setFixedHeight(25);
  auto* top = new QHBoxLayout(Panel2);
  Label1 = new QLabel(QStringLiteral("Change the text now (use \"Replace text\" instead if you need all characters and "
                                     "add a new font there):"),
                      Panel2);
  top->addWidget(Label1);
  layout->addWidget(Panel2);

  Panel3 = new QWidget(this);
  Panel3->setFixedHeight(composite ? 79 : 72);
  auto* edit = new QVBoxLayout(Panel3);
  BitBtn3 = new QPushButton(QStringLiteral("Remove separation characters..."), Panel3);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  Edit1 = new QLineEdit(Panel3);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  edit->addWidget(BitBtn3, 0, Qt::AlignLeft);
  edit->addWidget(Edit1);
  layout->addWidget(Panel3);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  ScrollBox1 = new QScrollArea(Splitter1);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  auto* preview = new TChangeTextBox;
  preview->setObjectName(QStringLiteral("PaintBox1"));
  // The fixed size only gives the scroll bars their range. The image drawn into it is no larger
  // than the viewport.
  preview->setFixedSize(4000, 2000);
  preview->paint = [this](QPainter& p) {
    // Drawing at the scroll values puts the viewport-sized image exactly over the part of the
    // large widget that shows.
    p.drawImage(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value(), this->preview);
  };
  ScrollBox1->setWidget(preview);
  PaintBox1 = preview;

  ScrollBox2 = new QScrollArea(Splitter1);
  ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
  ScrollBox2->setBackgroundRole(QPalette::Dark);
  // The table keeps its own height, which is what makes it scroll. Its width is set in
  // resizeEvent.
  ScrollBox2->setWidgetResizable(false);
  auto* glyphs = new TChangeTextBox;
  glyphs->setObjectName(QStringLiteral("PaintBox2"));
  glyphs->resize(composite ? 580 : 573, composite ? 20000 : 2000);
  glyphs->paint = [this](QPainter& p) {
    // Rendering inside the paint event makes the table follow every scroll without a connection of
    // its own. If inpaint refuses the rendering, the previous image is drawn at the previous
    // tabletop, so the two still match.
    PaintBox2Paint();
    p.drawImage(0, tabletop, table);
  };
  glyphs->press = [this](int32_t x, int32_t y) { PaintBox2MouseDown(x, y); };
  ScrollBox2->setWidget(glyphs);
  PaintBox2 = glyphs;
  Splitter1->addWidget(ScrollBox1);
  Splitter1->addWidget(ScrollBox2);
  Splitter1->setSizes({240, 130});
  layout->addWidget(Splitter1, 1);

  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(50);
  auto* buttons = new QHBoxLayout(Panel1);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), Panel1);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtnXP1 = new QPushButton(QStringLiteral("Missing characters?"), Panel1);
  BitBtnXP1->setObjectName(QStringLiteral("BitBtnXP1"));
  buttons->addWidget(BitBtnXP1);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  layout->addWidget(Panel1);

  Timer1 = new QTimer(this);
  Timer2 = new QTimer(this);
  for (QTimer* t : {Timer1, Timer2}) {
    // Starting a running timer begins its 100 ms anew, so a quick burst of typing ends in one
    // repaint after the last key rather than one for each.
    t->setSingleShot(true);
    t->setInterval(100);
  }
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  // The composite form's edit line has no key handler.
  if (!composite) Edit1->installEventFilter(new TChangeTextKeys(this));
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
  // The preview image holds only the visible part, so each scroll step has to render it again.
  for (QScrollBar* bar : {ScrollBox1->horizontalScrollBar(), ScrollBox1->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { PaintBox1Paint(); });
}

void TTextEditForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TTextEditForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Both pointers are null until the constructor has built the boxes, and a resize may not touch
  // them before that.
  if (!PaintBox2 || !ScrollBox2) return;
  // The table's width follows the window, so does the number of its columns.
  PaintBox2->resize(std::max(ScrollBox2->viewport()->width(), kGlyphCellWidth), PaintBox2->height());
  PaintBox1Paint();
}

// Puts the caret in front of the first character with nothing selected, so the first preview gets
// marker position 0.
void TTextEditForm::FormShow() {
  Edit1->setFocus();
  Edit1->setCursorPosition(0);
  Edit1->deselect();
  PaintBox1Paint();
}

// With a selection this is its start, not the caret: with characters 2 to 4 of "abcdef" selected
// it returns 2 wherever the caret stands. The result never passes the length of the text.
int32_t TTextEditForm::getselstart() const {
  const int32_t start = Edit1->hasSelectedText() ? Edit1->selectionStart() : Edit1->cursorPosition();
  return std::min<int32_t>(start, static_cast<int32_t>(Edit1->text().size()));
}

// Turns the typed text back into the font's codes and stores them in the copy, from which the
// preview is painted. With dontdraw set, or no text object in the copy, Edit1 can be filled
// without touching the copy or starting a repaint.
void TTextEditForm::Edit1Change() {
  if (dontdraw || !theatext.textobj) return;
  const std::u16string typed = Edit1->text().toStdU16String();
  TTextObj& copy = *theatext.textobj;
  const int32_t fontnr = theatext.fontnr;
  TFontRec* font =
      fontnr >= 0 && static_cast<uint32_t>(fontnr) < main_->fonts.Count() ? main_->fonts.GetObject(static_cast<uint32_t>(fontnr)) : nullptr;
  if (composite_) {
    // The conversion is given no font as an argument, so afont is set before it is called. A font
    // without a ToUnicode map takes the typed units as codes unchanged.
    main_->afont = font;
    const std::u16string codes = font && font->hastounicode ? main_->ProcessFROMUnicode(typed) : typed;
    copy.text = copy.ntext = copy.ctext = codes;
  } else {
    std::u16string codes = main_->DeMakeUpStrtt2tt2(typed, fontnr, false);
    bool shownform = false;
    // For these fonts the codes pass through GetTextFromNtextW here, and the result goes into all
    // three strings. For the others only text gets that conversion, while ntext and ctext keep the
    // plain codes. The flag stops a second conversion below.
    if (font && font->hasdescendant && HasToUnicodeRanges(*font)) {
      main_->afont = font;
      codes = main_->GetTextFromNtextW(codes);
      shownform = true;
    }
    copy.ntext = copy.ctext = codes;
    if (!shownform) {
      if (font) main_->afont = font;
      copy.text = main_->GetTextFromNtextW(codes);
    } else {
      copy.text = codes;
    }
  }
  Timer2->start();
}

void TTextEditForm::Edit1KeyDown() { Timer1->start(); }

void TTextEditForm::Timer1Timer() {
  Timer1->stop();
  PaintBox1Paint();
}

void TTextEditForm::Timer2Timer() {
  Timer2->stop();
  PaintBox1Paint();
}

// Paints the copy into an image of the viewport's size and leaves it in preview for PaintBox1 to
// show. inpaint is shared with the table's handlers, since all of them swap the window's atext and
// keep the old one in the same oldatext; a nested call would overwrite it.
void TTextEditForm::PaintBox1Paint() {
  if (inpaint || !theatext.textobj) return;
  inpaint = true;
  // An image of zero width or height is null and cannot be painted on, so at least one pixel is
  // kept.
  const int32_t width = std::max(ScrollBox1->viewport()->width(), 1);
  const int32_t height = std::max(ScrollBox1->viewport()->height(), 1);
  // RenderTextWids and OutText are not told which run to use, so the copy has to be the window's
  // atext before either is called.
  oldatext = main_->atext;
  main_->atext = &theatext;
  theatext.highlighted = false;
  theatext.alpha = 0;
  main_->RenderTextWids();
  const int32_t dpi = std::max(main_->ViewDpi(), 1);
  const int32_t h = ScrollBox1->horizontalScrollBar()->value();
  const int32_t v = ScrollBox1->verticalScrollBar()->value();
  // The run is painted at the page's origin; pixfx and pixfy move it into the box.
  auto paint = [&](QImage& target, int32_t pixfx, int32_t pixfy) {
    // Both passes use the same surface, so the fill also wipes what the measuring pass drew.
    target.fill(Qt::white);
    gdi::TCanvas canvas(&target);
    main_->clipserstellen();
    main_->OutText(canvas, 100, 0, dpi, 0, 0, 0, 0, 0, getselstart(), false, nullptr, false, false, 0, 0, pixfx,
                   pixfy, 0, 0);
    main_->ClipsZerstoeren();
  };
  QImage surface(width, height, QImage::Format_RGB32);
  // Measuring: where the top of the text lands. Only a drawn text moves the preview: an empty
  // one leaves the unset rectangle's sentinel.
  theatext.screenrre = TScreenRect{99999999, 99999999, -99999999, -99999999};
  paint(surface, 0, 0);
  const TScreenRect& drawn = theatext.screenrre;
  // The sentinel's left lies far to the right of its right, so an unset rectangle fails this test
  // and yverschieb keeps its last value. The preview then does not jump when the text is emptied.
  if (drawn.left <= drawn.right && drawn.top <= drawn.bottom) yverschieb = drawn.top;
  // Vertically the measured top is taken back and five pixels of margin are added. A text measured
  // at 130 is moved by 5 - 130 = -125 and starts at 5; scrolled down by 40 it is moved by -165 and
  // starts at -35.
  paint(surface, h - 5, 5 - yverschieb - v);
  preview = surface;
  main_->atext = oldatext;
  inpaint = false;
  PaintBox1->update();
}

// Renders the rows in view into table, frames first and glyphs over them. A cell's number alone
// fixes its place, so cells without a picture keep their frame and PaintBox2MouseDown can work
// back from a point to the same glyph.
void TTextEditForm::PaintBox2Paint() {
  if (inpaint) return;
  inpaint = true;
  const int32_t top = ScrollBox2->verticalScrollBar()->value();
  const int32_t client = std::max(ScrollBox2->viewport()->height(), 1);
  const int32_t width = std::max(PaintBox2->width(), 1);
  // Kept together with the image, so that it is drawn at the offset it was rendered for.
  tabletop = top;
  table = QImage(width, client, QImage::Format_ARGB32_Premultiplied);
  table.fill(Qt::white);
  oldatext = main_->atext;
  main_->atext = &theatext;
  const int32_t fontnr = theatext.fontnr;
  TFontRec* font =
      fontnr >= 0 && static_cast<uint32_t>(fontnr) < main_->fonts.Count() ? main_->fonts.GetObject(static_cast<uint32_t>(fontnr)) : nullptr;
  const int32_t columns = GlyphTableColumns(width);
  // Cells run row by row: with 10 columns cell 23 lies in row 2, counted from 0.
  auto visible = [&](int32_t cell) { return GlyphRowVisible(cell / columns, top, client); };
  auto frame = [&](QPainter& p, int32_t cell) {
    // Cell rectangles are in coordinates of the whole table, while the image begins at top. A cell
    // at 300 in a table scrolled to 260 is drawn at 40.
    const TGlyphCell c = GlyphCellRect(cell, columns);
    p.setPen(Qt::black);
    p.setBrush(QColor(kCellSilver));
    p.drawRect(c.left, c.top - top, c.right - c.left, c.bottom - c.top);
  };
  // Comes before the question for the table's kind, in the same order as in PaintBox2MouseDown, so
  // that painting and clicking judge the font in the same state.
  if (font) main_->FontFace(*font);
  const TGlyphTableKind kind = font ? GlyphTableKindOf(*font, composite_) : TGlyphTableKind::none;
  if (kind == TGlyphTableKind::type3) {
    // Pictures are gathered while the frames are drawn and painted afterwards. The inner block
    // ends the frames' painter before the canvas opens on the same image, which Qt allows only one
    // active painter at a time.
    struct TPictureGlyph {
      int32_t cell;
      const dib* picture;
      bool inverted;
    };
    std::vector<TPictureGlyph> pictures;
    {
      QPainter p(&table);
      for (uint32_t n = 0; n < font->glyphprocs->Count(); ++n) {
        if (!visible(static_cast<int32_t>(n))) continue;
        frame(p, static_cast<int32_t>(n));
        const TGlyphProc& proc = (*font->glyphprocs)[n];
        for (uint32_t k = 0; proc.objects && k < proc.objects->Count(); ++k) {
          const ttext& o = (*proc.objects)[k];
          if (o.objtyp != kObjPicture) continue;
          const dib* d = nullptr;
          // A number of -1 means the object carries its own picture; others index the document's
          // pictures. A number outside the list gives none, and the cell stays empty.
          if (o.bildnr == -1)
            d = o.bilddi.get();
          else if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < main_->bilder.Count())
            d = &main_->bilder[static_cast<uint32_t>(o.bildnr)].di;
          if (d) pictures.push_back({static_cast<int32_t>(n), d, o.inverted});
        }
      }
    }
    gdi::TCanvas canvas(&table);
    for (const TPictureGlyph& g : pictures) {
      const int32_t w0 = DibWidth(*g.picture), h0 = DibHeight(*g.picture);
      // A picture of no height has no shape to scale.
      if (w0 <= 0 || h0 <= 0) continue;
      // Scales to a height of about 20 and caps the width at 28. A 40 by 20 picture would be 40
      // wide and becomes 28; a 10 by 20 one stays 10 wide and gets (28 - 10) / 2 = 9 pixels in
      // front. The product is taken in 64 bits so large pictures do not overflow.
      const int32_t w = std::min<int32_t>(28, static_cast<int32_t>(int64_t{20} * w0 / h0));
      const TGlyphCell c = GlyphCellRect(g.cell, columns);
      main_->MaskBlt(canvas, c.left + 1 + (28 - w) / 2, c.top + 1 - top, w, 19, 0, *g.picture, !g.inverted);
    }
  } else if (kind == TGlyphTableKind::face) {
    FT_Face face = font->face;
    const int32_t dpi = std::max(main_->ViewDpi(), 1);
    // FreeType takes the size in 64ths of a point and reads a resolution of 0 as 72 dpi, so the
    // screen's dpi is worked into the size. At 96 dpi, 20 points become 1706.67, rounded to 1707,
    // or about 26.7 pixels.
    FT_Set_Char_Size(face, 0, RoundEven(dpi * 20.0 / 72.0 * 64.0), 0, 0);
    const std::vector<int32_t> codes = composite_ ? std::vector<int32_t>{} : SmallestCodesOfGlyphs(*font);
    QPainter p(&table);
    // Glyph 0, the face's missing-glyph shape, is left out, so cell 0 shows glyph 1. The click
    // handler adds the one again.
    for (int64_t g = 1; g < face->num_glyphs; ++g) {
      const auto cell = static_cast<int32_t>(g - 1);
      if (!visible(cell)) continue;
      frame(p, cell);
      // A glyph that no one-byte code reaches could not be typed. Its frame is already drawn, so
      // the cells behind it do not move up.
      if (!composite_ && (static_cast<size_t>(g) >= codes.size() || codes[static_cast<size_t>(g)] < 0)) continue;
      // A transform stays on the face until it is replaced, so one set by earlier painting would
      // otherwise distort the table's glyphs.
      FT_Set_Transform(face, nullptr, nullptr);
      if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& b = face->glyph->bitmap;
      // The loop below reads one grey byte per pixel. Blank glyphs such as the space have no
      // bitmap and end here with an empty cell.
      if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.rows == 0 || b.width == 0) continue;
      QImage glyph(static_cast<int>(b.width), static_cast<int>(b.rows), QImage::Format_RGB32);
      for (unsigned row = 0; row < b.rows; ++row) {
        // Rows are stepped by pitch, since a row in memory can be longer than its visible width.
        const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
        auto* dst = reinterpret_cast<QRgb*>(glyph.scanLine(static_cast<int>(row)));
        for (unsigned col = 0; col < b.width; ++col) {
          // Blends from the silver of the cell to black by coverage: 0 gives 192 * 255 / 256 =
          // 191, next to the cell's 192, 128 gives 95 and 255 gives 0. The glyph's box therefore
          // hardly shows against the cell.
          const int level = 192 * (255 - src[col]) / 256;
          dst[col] = qRgb(level, level, level);
        }
      }
      // Glyphs stay inside their cells.
      const TGlyphCell c = GlyphCellRect(cell, columns);
      p.save();
      // The frame's pen covers both the left and the right edge, so the inside starts one pixel in
      // and is one pixel smaller than the difference of the edges.
      p.setClipRect(c.left + 1, c.top + 1 - top, c.right - c.left - 1, c.bottom - c.top - 1);
      p.drawImage(c.left + 1, c.top + 1 - top, glyph);
      p.restore();
    }
  }
  main_->atext = oldatext;
  inpaint = false;
}

// Finds the code behind the clicked cell and inserts it. The point is relative to the whole table
// widget, not the viewport, so no scroll offset is added.
void TTextEditForm::PaintBox2MouseDown(int32_t x, int32_t y) {
  if (inpaint) return;
  inpaint = true;
  oldatext = main_->atext;
  main_->atext = &theatext;
  const int32_t fontnr = theatext.fontnr;
  TFontRec* font =
      fontnr >= 0 && static_cast<uint32_t>(fontnr) < main_->fonts.Count() ? main_->fonts.GetObject(static_cast<uint32_t>(fontnr)) : nullptr;
  const int32_t cell = GlyphCellAt(x, y, GlyphTableColumns(PaintBox2->width()));
  int32_t code = -1;
  if (font) main_->FontFace(*font);
  const TGlyphTableKind kind = font && cell >= 0 ? GlyphTableKindOf(*font, composite_) : TGlyphTableKind::none;
  if (kind == TGlyphTableKind::type3) {
    code = Type3ProcedureCode(*font, static_cast<size_t>(cell) + 1);
  } else if (kind == TGlyphTableKind::face && cell + 1 < font->face->num_glyphs) {
    const auto g = static_cast<uint32_t>(cell + 1);
    if (composite_) {
      // For composite fonts the glyph number itself is typed as the code.
      code = static_cast<int32_t>(g);
    } else {
      // The smallest code reaching the glyph; codes are not shifted by FirstChar.
      for (int32_t c = 0; c < 256 && code < 0; ++c)
        if (GlyphOfCode(*font, c) == g) code = c;
    }
  }
  // The window's run and the flag are given back before AddNewChar, which makes its own swap and
  // sets off Edit1Change through the edit line.
  main_->atext = oldatext;
  inpaint = false;
  // A code of -1 means an empty place, a glyph without a code or no usable font, and nothing is
  // typed. The upper bound keeps the cast to 16 bits from cutting the code.
  if (code >= 0 && code <= 0xFFFF) AddNewChar(static_cast<uint16_t>(code));
}

// Turns the code into the text the edit line shows for it, the reverse of what Edit1Change does,
// and puts it in at the caret. Selected text is not replaced.
void TTextEditForm::AddNewChar(uint16_t w) {
  std::u16string shown;
  // Code 0 is carried by a substitute unit instead of a null character; other codes are their own
  // unit.
  const std::u16string one(1, w == 0 ? kCodeZeroUnit : static_cast<char16_t>(w));
  ttext* const kept = main_->atext;
  main_->atext = &theatext;
  const int32_t fontnr = theatext.fontnr;
  TFontRec* font =
      fontnr >= 0 && static_cast<uint32_t>(fontnr) < main_->fonts.Count() ? main_->fonts.GetObject(static_cast<uint32_t>(fontnr)) : nullptr;
  if (composite_) {
    main_->afont = font;
    shown = font && font->hastounicode ? main_->ProcessToUnicode(one) : one;
  } else {
    shown = main_->MakeUpStr2tt2W(one);
  }
  main_->atext = kept;
  const QString text = Edit1->text();
  const int at = std::clamp(Edit1->cursorPosition(), 0, static_cast<int>(text.size()));
  const QString inserted = QString::fromStdU16String(shown);
  // setText leaves the caret at the end, so it is placed again behind the insertion: "X" put into
  // "abc" at 1 gives "aXbc" with the caret at 2. The change also runs Edit1Change, which brings
  // the copy up to date.
  Edit1->setText(text.left(at) + inserted + text.mid(at));
  Edit1->setCursorPosition(at + static_cast<int>(inserted.size()));
  // Moving the caret from code sends no key press, so the timer that repaints the marker is
  // started by hand.
  Timer1->start();
}

// Without a check, or with an empty answer, the dialog closes as accepted. It writes nothing to
// the run itself; the edited text stays in Edit1 and the copy.
void TTextEditForm::BitBtn1Click() {
  if (checktext) {
    const QString problem = checktext(Edit1->text());
    if (!problem.isEmpty()) {
      ShowErrorMessage(problem);
      return;
    }
  }
  accept();
}

void TTextEditForm::BitBtn3Click() {
  QString text = Edit1->text();
  text.remove(QChar(0x2194));
  // Setting the text would move the caret to the end and restart the preview, so a text without
  // separators is left alone.
  if (text != Edit1->text()) Edit1->setText(text);
}

void TTextEditForm::BitBtnXP1Click() {
  // Does nothing while the window has no such dialog.
  if (main_->MissingForm) ShowModal(main_->MissingForm);
}

}  // namespace vellumor
