// The add-picture dialog. Its new pictures become records of the open document at once, also
// when the dialog is then cancelled; saving writes them.
#include "app/AddPicForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <cmath>

#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/PictureWindows.h"
#include "app/Texts.h"
#include "core/Limits.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"

namespace vellumor {

// Lets the user add pictures to the open document and pick one from a list with a preview. The
// file buttons go through AddFromFile, and ready or blank pictures come in through AddNewDIBPicNow
// and AddNewEmptyPicNow; all of them end in AddPicture, which creates the record and then adds its
// name to the list. A change of the list row updates the OK button and the preview, which finds
// its picture by row number. DibDialogFilters converts a filter string split by bars into the form
// the Qt file dialog takes.
QStringList DibDialogFilters(const char* filter) {
  const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts come in pairs of label and patterns, and an unpaired last part is ignored. "Bitmaps
  // (*.bmp)|*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)": the label's own bracket is cut off so
  // that the patterns appear once.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString label = parts[i];
    const qsizetype open = label.indexOf(QLatin1Char('('));
    if (open > 0) label = label.left(open).trimmed();
    out << label + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return out;
}

TAddPicForm::TAddPicForm(QWidget* parent, TMainForm* owner)
    : TValueDialog(parent, "AddPicForm", QStringLiteral("Add picture"), true), form(owner) {
  ComboBox1 = AddCombo(QStringLiteral("Picture: "), "ComboBox1", {}, -1);
  NewPicBtn = new QPushButton(QStringLiteral("Add new picture..."), this);
  NewPicBtn->setObjectName(QStringLiteral("NewPicBtn"));
  AddTransPicBtn = new QPushButton(QStringLiteral("Add new transparent picture..."), this);
  AddTransPicBtn->setObjectName(QStringLiteral("AddTransPicBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NewPicBtn);
  buttons->addWidget(AddTransPicBtn);
  AddRow(QString(), buttons);
  TransColorBox = new TColorComboBox(this);
  TransColorBox->setObjectName(QStringLiteral("TransColorBox"));
  TransColorBox->SetSelected(Qt::white);
  AddRow(QStringLiteral("Transparent color:"), TransColorBox);
  TolEd = AddSpinRow(QStringLiteral("Transparency tolerance:"), "TolEd", 0, 254, 5, 0, 1);
  SverHCheck = AddCheck("SverHCheck", QStringLiteral("Maintain aspect ratio"), true);
  PasteinBackCheck = AddCheck("PasteinBackCheck", QStringLiteral("Insert in back of all other objects"), false);
  WinkelEd = AddSpinRow(QStringLiteral("Angle (turn left):"), "WinkelEd", -180, 180, 0, 2, 1);
  PicOpaCityEd = AddSpinRow(QStringLiteral("Opacity:"), "PicOpaCityEd", 1, 100, 100, 0, 1);
  AddToAllPagesCheck = AddCheck("AddToAllPagesCheck",
                                QStringLiteral("Add to all pages (picture must be available on all pages)"), false);
  StartPageEd = AddSpinRow(QStringLiteral("Start at page:"), "StartPageEd", 1, 100000, 1, 0, 1);
  EveryxPageEd = AddSpinRow(QStringLiteral("Every x. page:"), "EveryxPageEd", 1, 100000, 1, 0, 1);
  AddinOriginalsizeCheck = AddCheck(
      "AddinOriginalsizeCheck",
      QStringLiteral("Add picture in original size. To calculate the size, use this DPI value:"), false);
  ResEd = AddSpinRow(QStringLiteral("DPI"), "ResEd", 10, 1440, 300, 0, 5);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  PaintBox1 = new TPicturePaintBox;
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setMinimumSize(240, 160);
  PaintBox1->onpaint = [this](QPainter& p, const QRect&) { PaintBox1Paint(p); };
  // The paint box is created without a parent; the scroll area takes ownership of it here.
  ScrollBox1->setWidget(PaintBox1);
  // The preview grows with the scroll area but keeps its minimum of 240 by 160, below which scroll
  // bars appear.
  ScrollBox1->setWidgetResizable(true);
  AddRow(QString(), ScrollBox1);
  FinishLayout();
  OkBtn->setEnabled(false);
  OpenDialog1 = new QFileDialog(this, QStringLiteral("Open"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setNameFilters(DibDialogFilters(GetDIBOpenFilter()));
  // Connected after all widgets exist, since ComboBox1Change uses both the OK button and the paint
  // box.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(NewPicBtn, &QPushButton::clicked, this, [this] { NewPicBtnClick(); });
  connect(AddTransPicBtn, &QPushButton::clicked, this, [this] { AddTransPicBtnClick(); });
}

void TAddPicForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  FormShow();
}

// OK needs a selected picture. This runs on showing, on a row change and after adding, so the
// button follows the list.
void TAddPicForm::FormShow() { OkBtn->setEnabled(ComboBox1->count() > 0 && ComboBox1->currentIndex() >= 0); }

void TAddPicForm::ComboBox1Change() {
  FormShow();
  PaintBox1->update();
}

// The namespace is needed: without it the member would call itself.
void TAddPicForm::DepthUpTo(dib& di, int32_t nbpp) { vellumor::DepthUpTo(di, nbpp); }

// Takes over the picture and returns true once it has become a record. On an invalid page it frees
// the picture; without pixel data it only shows a message. The key colour and tolerance count only
// when transmaskvalues is 6; otherwise the mask stays zero.
bool TAddPicForm::AddPicture(dib picture, bool istrans, uint32_t key, int64_t tolerance, int32_t transmaskvalues) {
  const int32_t page = form->pageed ? static_cast<int32_t>(form->pageed->value()) : 0;
  if (page < 1 || static_cast<uint32_t>(page) > form->pages.Count()) {
    FreeDib(picture);
    ShowMessage(Text(69), QString(), QMessageBox::Warning);
    return false;
  }
  if (!picture.poi) {
    ShowMessage(Text(70) + OpenDialog1FileName, QString(), QMessageBox::Warning);
    return false;
  }
  int32_t mask[6] = {};
  if (transmaskvalues == 6) KeyTransMask(key, tolerance, mask);
  const std::u16string name = form->NewPictureName(form->afilename);
  form->AddNewPictureRecord(std::move(picture), name, istrans, mask, transmaskvalues);
  // The row comes after the record because the preview looks up the row number in PicturesOfPage.
  ComboBox1->addItem(QString::fromStdU16String(name));
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
  FormShow();
  return true;
}

void TAddPicForm::AddFromFile(bool transparent) {
  const int32_t page = form->pageed ? static_cast<int32_t>(form->pageed->value()) : 0;
  // Tested before the file dialog opens, so nobody picks a file that could not be added.
  // AddPicture tests again for its other callers.
  if (page < 1 || static_cast<uint32_t>(page) > form->pages.Count()) {
    ShowMessage(Text(69), QString(), QMessageBox::Warning);
  } else if (ShowModal(OpenDialog1) == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
    OpenDialog1FileName = OpenDialog1->selectedFiles().first();
    dib picture = OpenDib(std::filesystem::path(OpenDialog1FileName.toStdU16String()), kDibOpenAuto);
    DIBCheckDepth16(picture);
    const QColor key = TransColorBox->Selected();
    // Red goes into the low byte: red 16, green 32, blue 48 gives 0x302010.
    const auto k = static_cast<uint32_t>(key.red() | key.green() << 8 | key.blue() << 16);
    AddPicture(std::move(picture), transparent, k, static_cast<int64_t>(std::trunc(TolEd->Value())),
               transparent ? 6 : 0);
  }
  PaintBox1->update();
}

void TAddPicForm::NewPicBtnClick() { AddFromFile(false); }
void TAddPicForm::AddTransPicBtnClick() { AddFromFile(true); }

void TAddPicForm::AddNewDIBPicNow(const dib& di, bool istrans, uint32_t transcol, uint32_t tolval) {
  // AddPicture consumes what it gets, so it receives a copy and the caller's picture stays
  // untouched.
  AddPicture(MakeDIBCopy(di), istrans, transcol, tolval, 6);
}

// Adds a white picture 1024 pixels high, with d as its ratio of width to height: 1.5 gives 1536 by
// 1024.
void TAddPicForm::AddNewEmptyPicNow(double d) {
  const double w = std::isfinite(d) ? std::trunc(d * 1024) : 0;
  // Stops for a ratio that is negative, not finite or too small to give one pixel of width.
  if (!(w >= 1)) return;
  // The size is compared as a double before the cast to int32_t, so a huge ratio cannot overflow.
  if (w * 1024 > static_cast<double>(limits::kMaxCommandPicturePixels)) {
    ShowMessage(Text(132), QString(), QMessageBox::Critical);
    return;
  }
  dib picture;
  newdib(picture, static_cast<int32_t>(w), 1024, 24);
  // If no pixels were allocated the fill is skipped, and AddPicture then reports the empty
  // picture.
  if (picture.poi) std::fill(picture.poi, picture.poi + picture.bytew * 1024, uint8_t{255});
  AddPicture(std::move(picture), false, 0, 0, 0);
}

void TAddPicForm::PaintBox1Paint(QPainter& p) {
  if (!isVisible()) return;
  const QColor workspace = palette().color(QPalette::Dark);
  p.fillRect(PaintBox1->rect(), workspace);
  const int32_t page = form->pageed ? static_cast<int32_t>(form->pageed->value()) - 1 : -1;
  const std::vector<TDocument::TPictureEntry> list = form->PicturesOfPage(page);
  const int row = ComboBox1->currentIndex();
  // The list is fetched anew for the current page at each paint, so the row may have no entry in
  // it.
  if (row < 0 || static_cast<size_t>(row) >= list.size()) return;
  const uint32_t index = list[static_cast<size_t>(row)].index;
  // Decoding must come before di is read, as the pixels may not be there until then.
  form->DecodePictureOnDemand(index);
  const dib& di = form->bilder[index].di;
  if (!di.pmi || !di.poi) return;
  const int64_t w = DibWidth(di), h = DibHeight(di), bw = PaintBox1->width(), bh = PaintBox1->height();
  // Fits the width first, then the height if that is too tall. A 400 by 300 picture in a 240 by
  // 160 box would be 180 high, so it is drawn 213 by 160. Multiplying before dividing keeps the
  // precision, and 64 bits leave room for the product.
  int64_t ww = bw, hh = bw * h / w;
  if (hh > bh) {
    ww = bh * w / h;
    hh = bh;
  }
  p.drawImage(QRect(0, 0, static_cast<int>(ww), static_cast<int>(hh)), DibImage(di));
}

}  // namespace vellumor
