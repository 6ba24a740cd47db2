/*
 * Implements the dialogs that create stamps and those that edit or delete them in a library. The
 * list dialogs work directly on the caller's vector through a pointer set by Fill, and rely on
 * list row and vector index being the same number. Editing copies a stamp into the picture or the
 * text dialog, shows it modally and writes the values back only after OK. The preview is painted
 * from the current row, while the edit and delete buttons act on the selected rows.
 */
#include "stamps/StampForms.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/AddPicForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/PictureWindows.h"
#include "app/ProgramOptions.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the edits
// would then press one of them. Turning this off leaves them to be pressed on purpose.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

QPlainTextEdit* Memo(QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QStringLiteral("Memo1"));
  return m;
}

}  // namespace

// c is the height the picture gets at the full box width. If that is too tall, the box height is
// used and the width is derived from it. In a box of 200 x 100, a picture of 400 x 100 gives c =
// 50 and a 200 x 50 rectangle, while one of 50 x 50 gives c = 200 and ends as 100 x 100. The
// products are taken in 64 bits so large pictures do not overflow. The division rounds down, so a
// very flat picture can end with height 0, which counts as empty.
QRect StampPreviewRect(int W, int H, int w, int h) {
  if (w <= 0 || h <= 0) return {};
  const int64_t c = static_cast<int64_t>(W) * h / w;
  if (H < c) return QRect(0, 0, static_cast<int>(static_cast<int64_t>(H) * w / h), H);
  return QRect(0, 0, W, static_cast<int>(c));
}

TAddNewStampForm::TAddNewStampForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddNewStampForm"));
  setWindowTitle(QStringLiteral("Add new stamp..."));
  auto* form = new QFormLayout(this);
  Memo1 = Memo(this);
  Memo1->setMaximumHeight(60);
  // Set before textChanged is connected below; OK is enabled from the start, which fits this text
  // not being empty.
  Memo1->setPlainText(QStringLiteral("Stamp1"));
  form->addRow(QStringLiteral("Caption of the picture stamp:"), Memo1);
  widthed = MakeSpinEdit(this, "widthed", 0.01, 10000, 100, 2, 1);
  heighted = MakeSpinEdit(this, "heighted", 0.01, 10000, 100, 2, 1);
  Label3 = new QLabel(QStringLiteral("mm"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label4 = new QLabel(QStringLiteral("mm"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  auto* w = new QHBoxLayout;
  w->addWidget(widthed);
  w->addWidget(Label3);
  form->addRow(QStringLiteral("Width:"), w);
  auto* h = new QHBoxLayout;
  h->addWidget(heighted);
  h->addWidget(Label4);
  form->addRow(QStringLiteral("Height:"), h);
  TransColorBox = new TColorComboBox(this);
  TransColorBox->setObjectName(QStringLiteral("TransColorBox"));
  TransColorBox->SetSelected(Qt::white);
  form->addRow(QStringLiteral("Transparent color:"), TransColorBox);
  TolEd = MakeSpinEdit(this, "TolEd", 0, 254, 5, 0, 1);
  form->addRow(QStringLiteral("Transparency tolerance:"), TolEd);
  TranspCheck = new QCheckBox(QStringLiteral("Picture is transparent"), this);
  TranspCheck->setObjectName(QStringLiteral("TranspCheck"));
  AllPagesCheck = new QCheckBox(QStringLiteral("Add picture on all pages"), this);
  AllPagesCheck->setObjectName(QStringLiteral("AllPagesCheck"));
  form->addRow(TranspCheck);
  form->addRow(AllPagesCheck);
  OpenPicBtn = Button(this, "OpenBtn", QStringLiteral("Open picture..."));
  SaveBtnClick = Button(this, "SaveBtnClick", QStringLiteral("Save picture..."));
  form->addRow(OpenPicBtn, SaveBtnClick);
  OkBtn = Button(this, "okbtn", QStringLiteral("OK"));
  CancelBtn = Button(this, "cancelbtn", QStringLiteral("Cancel"));
  form->addRow(OkBtn, CancelBtn);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { OkBtn->setEnabled(!Memo1->toPlainText().isEmpty()); });
  connect(widthed, &QDoubleSpinBox::valueChanged, this, [this] { UpdateHeight(); });
  // The counterpart of UpdateHeight for a typed height: with a picture of 400 x 200 pixels, a
  // height of 50 sets the width to 100. setValue emits valueChanged at once, so inch is set around
  // it. Otherwise the new width would call UpdateHeight and overwrite the height being typed with
  // a rounded one.
  connect(heighted, &QDoubleSpinBox::valueChanged, this, [this](double height) {
    const int32_t pw = DibWidth(di), ph = DibHeight(di);
    if (inch || pw <= 0 || ph <= 0) return;
    inch = true;
    widthed->setValue(height * pw / ph);
    inch = false;
  });
  connect(OpenPicBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(SaveBtnClick, &QPushButton::clicked, this, [this] { SaveBtnClickClick(); });
}

// Changes labels and steps only. The numbers in the edits are not converted, so the caller has to
// set them in the new unit.
void TAddNewStampForm::SetUnits(bool inches) {
  const QString unit = inches ? QStringLiteral("inch") : QStringLiteral("mm");
  Label3->setText(unit);
  Label4->setText(unit);
  widthed->setSingleStep(inches ? 0.1 : 1);
  heighted->setSingleStep(inches ? 0.1 : 1);
}

// Without a picture the two sizes are independent and nothing happens. With one of 300 x 150
// pixels, a width of 100 gives a height of 50. The width is a double and is multiplied first, so
// the pixel counts are never divided as integers.
void TAddNewStampForm::UpdateHeight() {
  const int32_t pw = DibWidth(di), ph = DibHeight(di);
  if (inch || pw <= 0 || ph <= 0) return;
  inch = true;
  heighted->setValue(widthed->value() * ph / pw);
  inch = false;
}

// The file is loaded into a local picture, and di is replaced only once that has pixels.
// Cancelling or a failed load therefore keeps the picture shown so far.
void TAddNewStampForm::OpenBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(DibDialogFilters(GetDIBOpenFilter()));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  dib opened = OpenDib(std::filesystem::path(dialog.selectedFiles().constFirst().toStdU16String()), kDibOpenAuto);
  // 16-bit pictures are passed on for conversion to 24 bits first, so the test for pixels below
  // covers the result of this step as well.
  if (opened.poi && DibBitCount(opened) == 16) TAddPicForm::DepthUpTo(opened, 24);
  if (!opened.poi) {
    ShowMessage(QStringLiteral("Die Datei konnte nicht geladen werden!"), QStringLiteral("Fehler"), QMessageBox::Critical,
                QMessageBox::Ok);
    return;
  }
  FreeDib(di);
  di = std::move(opened);
  // The width stays as entered; the height is fitted to the proportions of the new picture.
  UpdateHeight();
  update();
}

// The table has to keep the order of the entries in the save filter. Entry 6 picks index 5, so
// "scan" becomes "scan.jpg", while "scan.png" stays as it is. Whatever follows the last dot counts
// as an extension, so "v1.2" gets none added. An entry outside 1 to 13 also returns the name
// unchanged.
QString TAddNewStampForm::SavePictureName(const QString& chosen, int filterentry) {
  static const char* const kExt[] = {".bmp", ".dib", ".gif", ".iff", ".jif", ".jpg", ".lbm",
                                     ".pcx", ".rle", ".tga", ".tif", ".jp2", ".png"};
  if (!QFileInfo(chosen).suffix().isEmpty() || filterentry < 1 || filterentry > 13) return chosen;
  return chosen + QString::fromLatin1(kExt[filterentry - 1]);
}

void TAddNewStampForm::SaveBtnClickClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = DibDialogFilters(GetDIBSaveFilter());
  dialog.setNameFilters(filters);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // indexOf counts from 0 and returns -1 for an unknown filter, so entry is 1-based and 0 means
  // not found. The calls below then fall back to the first entry.
  const int entry = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  const QString name = SavePictureName(dialog.selectedFiles().constFirst(), std::max(entry, 1));
  // The format number is the filter entry plus 2: the first entry saves with 3, the sixth with 8.
  // Reordering the filter would change the format as well as the extension.
  SaveDib(di, std::filesystem::path(name.toStdU16String()), std::max(entry, 1) + 2);
}

TAddNewTextStampForm::TAddNewTextStampForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddNewTextStampForm"));
  setWindowTitle(QStringLiteral("Add new stamp..."));
  auto* form = new QFormLayout(this);
  Memo1 = Memo(this);
  // Without wrapping, a line on screen is exactly a line of the entered text.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setPlainText(QStringLiteral("Stamp1"));
  form->addRow(new QLabel(QStringLiteral("Caption of the stamp and text for the stamp:"), this));
  form->addRow(Memo1);
  form->addRow(new QLabel(QStringLiteral("You can use the placeholder [date] to insert the current date in the middle of the text"), this));
  AddDatetoTextStamp = new QCheckBox(QStringLiteral("Add the date to the text stamp"), this);
  AddDatetoTextStamp->setObjectName(QStringLiteral("AddDatetoTextStamp"));
  form->addRow(AddDatetoTextStamp);
  FontSizeEd = MakeSpinEdit(this, "FontSizeEd", 1, 1000, 12, 0, 1);
  form->addRow(QStringLiteral("Font size:"), FontSizeEd);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  FarloColorComboBox1->SetSelected(Qt::black);
  form->addRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  WinkelEd = MakeSpinEdit(this, "WinkelEd", -180, 180, 0, 2, 1);
  form->addRow(QStringLiteral("Angle (turn left):"), WinkelEd);
  OkBtn = Button(this, "okbtn", QStringLiteral("OK"));
  CancelBtn = Button(this, "cancelbtn", QStringLiteral("Cancel"));
  form->addRow(OkBtn, CancelBtn);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { OkBtn->setEnabled(!Memo1->toPlainText().isEmpty()); });
}

TStampListForm::TStampListForm(QWidget* parent, const char* name, const QString& caption) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  resize(520, 360);
  auto* layout = new QHBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(ListBox1);
  // The column is also kept in side, so that the derived dialogs can insert their button at
  // position 1, between the preview and OK.
  auto* right = side = new QVBoxLayout;
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  PaintBox1 = new TPicturePaintBox;
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  ScrollBox1->setWidget(PaintBox1);
  right->addWidget(ScrollBox1, 1);
  OkBtn = Button(this, "OkBtn", QStringLiteral("OK"));
  right->addWidget(OkBtn);
  layout->addLayout(right, 1);
  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  // Starting a running timer begins its interval again, so a quick run through the list paints the
  // preview once, after the last move.
  Timer1->setSingleShot(true);
  PaintBox1->onpaint = [this](QPainter& p, const QRect&) { PaintBox1Paint(p); };
  connect(Timer1, &QTimer::timeout, PaintBox1, qOverload<>(&QWidget::update));
  // A click on the row that is already current does not emit currentRowChanged, so clicks are
  // connected separately.
  connect(ListBox1, &QListWidget::itemClicked, Timer1, qOverload<>(&QTimer::start));
  // The signal carries the row number. Choosing the overload without parameters keeps that number
  // from being taken as the timer's interval.
  connect(ListBox1, &QListWidget::currentRowChanged, Timer1, qOverload<>(&QTimer::start));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// The vector is not copied: it has to outlive its use by this dialog. The list must stay unsorted,
// because the other methods use a row directly as an index into the vector.
void TStampListForm::Fill(std::vector<TStamp>* library) {
  stamps = library;
  ListBox1->clear();
  for (const TStamp& s : *library) ListBox1->addItem(QString::fromStdU16String(s.name));
}

void TStampListForm::PaintBox1Paint(QPainter& p) {
  p.fillRect(PaintBox1->rect(), palette().color(QPalette::Dark));
  const int row = ListBox1->currentRow();
  // The current row is -1 while nothing is current, for instance after the last stamp was deleted;
  // only the background is painted then.
  if (!stamps || row < 0 || static_cast<size_t>(row) >= stamps->size()) return;
  const dib& picture = (*stamps)[static_cast<size_t>(row)].picture;
  // A picture without width or height draws nothing (the proportion would divide by zero).
  const QRect target = StampPreviewRect(PaintBox1->width(), PaintBox1->height(), DibWidth(picture), DibHeight(picture));
  if (target.isEmpty()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(target, DibImage(picture));
}

TEditStampsForm::TEditStampsForm(QWidget* parent) : TStampListForm(parent, "EditStampsForm", QStringLiteral("Edit stamps...")) {
  EditStampBtn = Button(this, "EditStampBtn", QStringLiteral("Edit..."));
  side->insertWidget(1, EditStampBtn);
  connect(EditStampBtn, &QPushButton::clicked, this, [this] { EditStampBtnClick(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { EditStampBtnClick(); });
}

// Goes through the selected stamps from the last row to the first and shows one dialog for each.
// Cancel skips just that stamp and goes on with the next. A stamp whose dialog pointer is not set
// is passed over.
void TEditStampsForm::EditStampBtnClick() {
  if (!stamps) return;
  for (int row = ListBox1->count() - 1; row >= 0; --row) {
    if (!ListBox1->item(row)->isSelected() || static_cast<size_t>(row) >= stamps->size()) continue;
    // A reference into the vector, used again after the modal dialog has closed, so nothing may
    // add or remove stamps in the meantime.
    TStamp& s = (*stamps)[static_cast<size_t>(row)];
    if (s.istext) {
      if (!textdialog) continue;
      textdialog->AddDatetoTextStamp->setChecked(s.adddate);
      textdialog->FontSizeEd->setValue(s.fontsize);
      textdialog->WinkelEd->setValue(s.angle);
      textdialog->FarloColorComboBox1->SetSelected(FromColorValue(s.textcolor));
      textdialog->Memo1->setPlainText(QString::fromStdU16String(s.name));
      if (ShowModal(textdialog) != QDialog::Accepted) continue;
      s.adddate = textdialog->AddDatetoTextStamp->isChecked();
      s.fontsize = static_cast<float>(textdialog->FontSizeEd->value());
      s.angle = static_cast<float>(textdialog->WinkelEd->value());
      s.textcolor = ColorValue(textdialog->FarloColorComboBox1->Selected());
      s.name = textdialog->Memo1->toPlainText().toStdU16String();
    } else {
      if (!stampdialog) continue;
      // The picture has to come before the width, because the height is worked out from the
      // proportions of di.
      stampdialog->di = s.picture;
      stampdialog->Memo1->setPlainText(QString::fromStdU16String(s.name));
      stampdialog->TransColorBox->SetSelected(FromColorValue(s.transcolor));
      stampdialog->TranspCheck->setChecked(s.transparent);
      stampdialog->TolEd->setValue(s.tolerance);
      stampdialog->AllPagesCheck->setChecked(s.onallpages);
      const QString unit = inchunits ? QStringLiteral("inch") : QStringLiteral("mm");
      stampdialog->Label3->setText(unit);
      stampdialog->Label4->setText(unit);
      stampdialog->widthed->setSingleStep(inchunits ? 0.1 : 1);
      stampdialog->heighted->setSingleStep(inchunits ? 0.1 : 1);
      // The height follows from the width and the picture's proportions.
      stampdialog->widthed->setValue(inchunits ? s.width : s.width * kMmPerInch);
      // Needed although a width change already adjusts the height: if the edit happened to show
      // this width before, setValue emits nothing and the height would still belong to the
      // previous picture.
      stampdialog->UpdateHeight();
      if (ShowModal(stampdialog) != QDialog::Accepted) continue;
      // Stamps hold inches whatever the user sees, so this undoes the factor applied on filling: 2
      // inches are shown as 50.8 mm and divided by 25.4 again.
      const double factor = inchunits ? 1 : kMmPerInch;
      s.width = static_cast<float>(stampdialog->widthed->value() / factor);
      s.height = static_cast<float>(stampdialog->heighted->value() / factor);
      s.transcolor = ColorValue(stampdialog->TransColorBox->Selected());
      s.transparent = stampdialog->TranspCheck->isChecked();
      // The edit holds a double. Rounding before the cast keeps a value slightly below 5 from
      // being cut to 4.
      s.tolerance = static_cast<int32_t>(std::nearbyint(stampdialog->TolEd->value()));
      s.onallpages = stampdialog->AllPagesCheck->isChecked();
      s.name = stampdialog->Memo1->toPlainText().toStdU16String();
      s.picture = stampdialog->di;
    }
    ListBox1->item(row)->setText(QString::fromStdU16String(s.name));
  }
  PaintBox1->update();
}

TDeleteStampForm::TDeleteStampForm(QWidget* parent) : TStampListForm(parent, "DeleteStampForm", QStringLiteral("Delete stamp")) {
  BitBtn1 = Button(this, "BitBtn1", QStringLiteral("Delete"));
  side->insertWidget(1, BitBtn1);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Runs from the bottom up, because erasing a stamp moves only those behind it. With rows 1 and 3
// selected, row 3 goes first and row 1 still means the same stamp. Going upwards, the second one
// would have moved to row 2.
void TDeleteStampForm::BitBtn1Click() {
  if (!stamps) return;
  for (int row = ListBox1->count() - 1; row >= 0; --row) {
    if (!ListBox1->item(row)->isSelected() || static_cast<size_t>(row) >= stamps->size()) continue;
    FreeDib((*stamps)[static_cast<size_t>(row)].picture);
    stamps->erase(stamps->begin() + row);
    // takeItem only detaches the entry and leaves its ownership to the caller, hence the delete.
    // Stamp and entry have to go together to keep rows and indexes equal.
    delete ListBox1->takeItem(row);
  }
  PaintBox1->update();
}

}  // namespace vellumor
