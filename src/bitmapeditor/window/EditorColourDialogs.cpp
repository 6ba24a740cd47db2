/*
 * Builds the picture editor's modal dialogs for palettes, colour reduction, text and JPEG quality,
 * and leaves the user's choices in controls and fields that the caller reads after OK. The palette
 * dialog edits its pal member, with a child widget that paints the squares and passes mouse
 * positions back to it. The text dialog previews its font and hands a new colour to the frame as
 * soon as it is picked. Where settings are remembered here, the constructor restores them after
 * the controls exist and done stores them, on OK and Cancel alike.
 */
#include "bitmapeditor/window/EditorColourDialogs.h"

#include <QCoreApplication>

#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/FormStorage.h"
#include "app/Texts.h"
#include "images/Dithering.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Red sits in the low byte, then green, then blue: 0x000080FF becomes red 255, green 128, blue 0.
// The top byte is ignored.
QColor EditorQColor(uint32_t c) {
  return QColor(static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255));
}

// Packs back what EditorQColor unpacks: red 255, green 128, blue 0 give 255 + 128 * 256 =
// 0x000080FF. Alpha is dropped, which lets colours be compared as plain numbers.
uint32_t EditorColourValue(const QColor& c) { return static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16); }

int32_t EditedPaletteEntries(const LPAL& pal) { return std::clamp<int32_t>(pal.num, 0, 256); }

class TPaletteBox : public QWidget {
 public:
  explicit TPaletteBox(TPaleditForm* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("PaintBox1"));
    // 337 / 18 gives 18 columns, so 256 entries need 15 rows; the last, entry 255, starts at y =
    // 18 * 14 = 252 and ends within the height of 281.
    setFixedSize(337, 281);
    // Without tracking, Qt reports moves only while a button is held, and the info label would not
    // follow the pointer.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int32_t c = std::max(owner_->Columns(), 1);
    for (int32_t i = 0; i < EditedPaletteEntries(owner_->pal); ++i) {
      const PALETTEENTRY& e = owner_->pal.rgb0[i];
      p.setPen(Qt::black);
      p.setBrush(QColor(e.peRed, e.peGreen, e.peBlue));
      // The one-pixel outline makes the square 16 pixels wide, offsets 0 to 15, the same range
      // EntryAt accepts. With 18 columns entry 20 lands at x = 36, y = 18.
      p.drawRect(18 * (i % c), 18 * (i / c), 15, 15);
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    owner_->PaintBox1MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    owner_->PaintBox1MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
  }

 private:
  TPaleditForm* owner_;
};

class TFontPreview : public QWidget {
 public:
  explicit TFontPreview(TDIBAddTextForm* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("FontPaintBox"));
    setMinimumSize(300, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(owner_->font);
    p.setPen(EditorQColor(owner_->lineColour));
    const QString first = owner_->TxtMemo->toPlainText().section(QLatin1Char('\n'), 0, 0);
    p.drawText(0, QFontMetrics(owner_->font).ascent(), first);
  }

 private:
  TDIBAddTextForm* owner_;
};

}  // namespace

TPaleditForm::TPaleditForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PaleditForm"));
  setWindowTitle(QStringLiteral("Edit color palette"));
  auto* layout = new QVBoxLayout(this);
  PaintBox1 = new TPaletteBox(this);
  layout->addWidget(PaintBox1);
  InfoLabel = new QLabel(this);
  InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
  layout->addWidget(InfoLabel);
  auto* row = new QHBoxLayout;
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  row->addStretch();
  row->addWidget(BitBtn1);
  row->addWidget(BitBtn2);
  layout->addLayout(row);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  pal.num = 0;
}

// Divides the point into cells of 18 pixels and rejects the two-pixel gap that ends each cell.
// With 18 columns, (40, 20) is column 2, row 1, entry 20; (34, 0) is offset 16 in column 1 and
// gives -1.
int32_t TPaleditForm::EntryAt(int32_t x, int32_t y) const {
  const int32_t c = Columns();
  // Negative positions go first: division truncates towards zero, so -5 / 18 would count as column
  // 0.
  if (c <= 0 || x < 0 || y < 0) return -1;
  const int32_t column = x / 18, row = y / 18;
  // The box is wider than its 18 columns: x = 330 gives column 18, which would otherwise be taken
  // for the first entry of the next row.
  if (column >= c || x - 18 * column > 15 || y - 18 * row > 15) return -1;
  const int32_t i = row * c + column;
  return i < EditedPaletteEntries(pal) ? i : -1;
}

void TPaleditForm::PaintBox1MouseDown(int32_t x, int32_t y) {
  const int32_t i = EntryAt(x, y);
  if (i < 0) return;
  PALETTEENTRY& e = pal.rgb0[i];
  QColorDialog dialog(QColor(e.peRed, e.peGreen, e.peBlue), this);
  dialog.setObjectName(QStringLiteral("ColorDialog1"));
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  const QColor c = dialog.currentColor();
  e.peRed = static_cast<uint8_t>(c.red()), e.peGreen = static_cast<uint8_t>(c.green()),
  e.peBlue = static_cast<uint8_t>(c.blue());
  PaintBox1->update();
}

void TPaleditForm::PaintBox1MouseMove(int32_t x, int32_t y) {
  const int32_t i = EntryAt(x, y);
  if (i < 0) return;
  const PALETTEENTRY& e = pal.rgb0[i];
  InfoLabel->setText(Text(95) + QStringLiteral(":%1 ; ").arg(i) + Text(92) + QStringLiteral(": %1 ").arg(e.peRed) +
                     Text(93) + QStringLiteral(":%1 ").arg(e.peGreen) + Text(94) + QStringLiteral(":%1").arg(e.peBlue));
}

TDepthDownForm::TDepthDownForm(QWidget* parent)
    : TValueDialog(parent, "DepthDownForm", QStringLiteral("Reduce number of colors..."), true) {
  AddNote(QStringLiteral("Palette"));
  OptPalCheck = AddRadio("OptPalCheck", QStringLiteral("Optimized palette"), true);
  StdPalCheck = AddRadio("StdPalCheck", QStringLiteral("Normal palette"), false);
  AddNote(QStringLiteral("Method"));
  NearCheck = AddRadio("NearCheck", QStringLiteral("Best fiting in color"), false);
  DitherCheck = AddRadio("DitherCheck", QStringLiteral("Dithering"), false);
  FSErrCheck = AddRadio("FSErrCheck", QStringLiteral("Floyd Steinberg dithering"), true);
  AddNote(QStringLiteral("Options"));
  WinColCheck = AddCheck("WinColCheck", QStringLiteral("Merge with windows colors"), true);
  // Qt makes radio buttons with one parent exclude each other; a group for each question keeps
  // palette and method independent.
  auto* palette = new QButtonGroup(this);
  palette->addButton(OptPalCheck);
  palette->addButton(StdPalCheck);
  auto* method = new QButtonGroup(this);
  for (QRadioButton* r : {NearCheck, DitherCheck, FSErrCheck}) method->addButton(r);
  connect(OptPalCheck, &QRadioButton::clicked, this, [this] { PalCheckClick(); });
  connect(StdPalCheck, &QRadioButton::clicked, this, [this] { PalCheckClick(); });
  FinishLayout();
}

// Ordered dithering works with the standard palette only; merging with the optimised one only.
void TDepthDownForm::PalCheckClick() {
  // To256 is false until the caller sets it, which keeps ordered dithering and merging out of
  // reductions to fewer than 8 bits.
  DitherCheck->setEnabled(!OptPalCheck->isChecked() && To256);
  WinColCheck->setEnabled(OptPalCheck->isChecked() && To256);
  // Disabling a radio button does not uncheck it, so the choice moves to Floyd Steinberg rather
  // than staying on a method that cannot be used.
  if (!DitherCheck->isEnabled() && DitherCheck->isChecked()) FSErrCheck->setChecked(true);
}

TFreeDepthForm::TFreeDepthForm(QWidget* parent)
    : TValueDialog(parent, "FreeDepthForm", QStringLiteral("Reduce number of colors..."), true) {
  AddNote(QStringLiteral("Method"));
  NearCheck = AddRadio("NearCheck", QStringLiteral("Best fiting color"), false);
  FSErrCheck = AddRadio("FSErrCheck", QStringLiteral("Floyd Steinberg dithering"), true);
  AddNote(QStringLiteral("Options"));
  WinColCheck = AddCheck("WinColCheck", QStringLiteral("Merge with windows colors"), true);
  AddNote(QStringLiteral("Palette"));
  NumColEd = AddSpinRow(QStringLiteral("Number of colours:"), "NumColEd", 2, 256, 2, 0, 1);
  // The stored choices replace the defaults given above. The caller has to run WinColCheckClick
  // afterwards to match the minimum of NumColEd to them.
  RestoreControlValues(this, {FSErrCheck, NearCheck, WinColCheck});
  connect(WinColCheck, &QCheckBox::clicked, this, [this] { WinColCheckClick(); });
  FinishLayout();
}

void TFreeDepthForm::WinColCheckClick() {
  // A checked but disabled box does not count. LowerDepthCommand disables it for 8-bit pictures,
  // where the maximum is 16 and a minimum of 22 would leave no valid number.
  NumColEd->SetMinValue(WinColCheck->isChecked() && WinColCheck->isEnabled() ? 22 : 2);
}

// QDialog sends accept and reject through done, so the choices are kept after Cancel too. The
// number of colours is not among them.
void TFreeDepthForm::done(int result) {
  StoreControlValues(this, {FSErrCheck, NearCheck, WinColCheck});
  TValueDialog::done(result);
}

TDIBAddTextForm::TDIBAddTextForm(TPictureFrame& frame, QWidget* parent)
    : TValueDialog(parent, "DIBAddTextForm", QStringLiteral("Add text"), true), frame_(frame) {
  SelFont = new QPushButton(QStringLiteral("Select font..."), this);
  SelFont->setObjectName(QStringLiteral("SelFont"));
  AddRow(QString(), SelFont);
  FntLabel = AddEdit(QStringLiteral("Selected font:"), "FntLabel", QString());
  FntLabel->setReadOnly(true);
  auto* scroll = new QScrollArea(this);
  FontPaintBox = new TFontPreview(this);
  scroll->setWidget(FontPaintBox);
  AddRow(QStringLiteral("Preview:"), scroll);
  TxtMemo = new QPlainTextEdit(QStringLiteral("Test"), this);
  TxtMemo->setObjectName(QStringLiteral("TxtMemo"));
  AddRow(QStringLiteral("Text to be added:"), TxtMemo);
  AddNote(QStringLiteral("Align"));
  Leftb = AddRadio("Leftb", QStringLiteral("Left justified"), true);
  Zentr = AddRadio("Zentr", QStringLiteral("Centered"), false);
  Rightb = AddRadio("Rightb", QStringLiteral("Right-justified"), false);
  font = QFont(QStringLiteral("Times New Roman"));
  font.setPixelSize(21);
  QSettings store = FormStore();
  const QString fontKey = objectName() + QStringLiteral("/FontDialog1.Font");
  if (store.contains(fontKey)) font.fromString(store.value(fontKey).toString());
  const QString linesKey = objectName() + QStringLiteral("/TxtMemo.Lines");
  if (store.contains(linesKey)) TxtMemo->setPlainText(store.value(linesKey).toString());
  RestoreControlValues(this, {Leftb, Zentr, Rightb});
  // col1 can be a palette index, so it is turned into a colour before it is shown or compared.
  lineColour = frame.ValueToColour(frame.col1);
  connect(SelFont, &QPushButton::clicked, this, [this] { SelFontClick(); });
  connect(TxtMemo, &QPlainTextEdit::textChanged, FontPaintBox, qOverload<>(&QWidget::update));
  FinishLayout();
  UpdateFontLabel();
}

void TDIBAddTextForm::UpdateFontLabel() {
  // pointSizeF is -1 for a font sized in pixels, as the default one is; 21 pixels at 96 dpi are
  // 15.75 points and show as 16.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / logicalDpiY();
  FntLabel->setText(font.family() + QStringLiteral(" ; Size:") + QString::number(qRound(points)));
}

void TDIBAddTextForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  UpdateFontLabel();
}

// Asks for the font, then the colour. Cancel in the first dialog changes nothing; Cancel in the
// second keeps the present colour but still takes the font.
void TDIBAddTextForm::SelFontClick() {
  QFontDialog fonts(font, this);
  fonts.setObjectName(QStringLiteral("FontDialog1"));
  if (ShowModal(&fonts) != QDialog::Accepted) return;
  // The platform's font dialog has no colour of its own: the colour follows it.
  QColorDialog colours(EditorQColor(lineColour), this);
  colours.setObjectName(QStringLiteral("FontColorDialog"));
  const uint32_t colour =
      ShowModal(&colours) == QDialog::Accepted ? EditorColourValue(colours.currentColor()) : lineColour;
  FontChosen(fonts.currentFont(), colour);
}

void TDIBAddTextForm::FontChosen(const QFont& chosen, uint32_t colour) {
  font = chosen;
  if (colour != lineColour) {
    lineColour = colour;
    // Above 256 colours the frame's line colour is the colour value itself; otherwise it is the
    // index of the nearest palette entry. lineColour keeps the picked colour, so the preview can
    // differ slightly from what the palette offers.
    if (DibColorCount(frame_.di) > 256) {
      frame_.setcol1(colour);
    } else {
      const auto n = static_cast<int32_t>(std::min<int64_t>(DibColorCount(frame_.di), 256));
      frame_.setcol1(static_cast<uint32_t>(
          NearestPaletteIndex(frame_.di.pal.rgb0, n, colour & 255, colour >> 8 & 255, colour >> 16 & 255)));
    }
  }
  UpdateFontLabel();
  FontPaintBox->update();
}

void TDIBAddTextForm::done(int result) {
  QSettings store = FormStore();
  store.setValue(objectName() + QStringLiteral("/FontDialog1.Font"), font.toString());
  store.setValue(objectName() + QStringLiteral("/TxtMemo.Lines"), TxtMemo->toPlainText());
  StoreControlValues(this, {Leftb, Zentr, Rightb});
  TValueDialog::done(result);
}

TJPEGQForm::TJPEGQForm(QWidget* parent)
    : TValueDialog(parent, "JPEGQForm", QStringLiteral("Choose JPEG compression rate"), true) {
  AddNote(QStringLiteral(
      "The higher the compression factor, the lesser is the memory needed but the lower is the quality."));
  AddNote(QStringLiteral("Quality"));
  QualED1 = MakeTrackBar(this, "QualED1", 1, 99, 75);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Low quality"), this));
  row->addWidget(QualED1, 1);
  row->addWidget(new QLabel(QStringLiteral("High quality"), this));
  AddRow(QString(), row);
  AddNote(QStringLiteral("Default: 75"));
  QualEd2 = AddSpinRow(QStringLiteral("As number:"), "QualEd2", 1, 99, 75, 0, 1);
  LinkTrackBar(QualEd2, QualED1);
  QSettings store = FormStore();
  const QString key = objectName() + QStringLiteral("/QualED1.Position");
  if (store.contains(key)) QualED1->setValue(store.value(key).toInt());
  FinishLayout();
}

void TJPEGQForm::done(int result) {
  FormStore().setValue(objectName() + QStringLiteral("/QualED1.Position"), QualED1->value());
  TValueDialog::done(result);
}

TJPEGQForm& JPEGQForm() {
  // Kept for the program's life, as the editor window is, and gone with the application: a
  // window left past it holds font engines whose fallback patterns Qt no longer frees.
  static TJPEGQForm* form = nullptr;
  if (!form) {
    form = new TJPEGQForm(nullptr);
    // Runs when the application object is destroyed. Clearing the pointer keeps a later call from
    // returning the deleted dialog.
    qAddPostRoutine([] {
      delete form;
      form = nullptr;
    });
  }
  return *form;
}

bool AskJpegQuality(QWidget*, int32_t& quality) {
  // The dialog outlives every window, so it takes none as its parent.
  TJPEGQForm& form = JPEGQForm();
  if (ShowModal(&form) != QDialog::Accepted) return false;
  // quality is written only after OK. The same dialog serves each call, so it opens at the
  // position last left.
  quality = form.QualED1->value();
  return true;
}

}  // namespace vellumor
