#include "stamps/PDFWaterForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSettings>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/AddPicForm.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FormStorage.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PictureWindows.h"
#include "app/ProgramOptions.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"
#include "stamps/PageFields.h"

namespace vellumor {

namespace {

template <typename T>
T* WmNamed(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

QPushButton* WmButton(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = WmNamed(new QPushButton(caption, parent), name);
  b->setAutoDefault(false);
  return b;
}

QString Suffixed(const char* name, int n) {
  return QString::fromLatin1(name) + (n == 2 ? QStringLiteral("2") : QString());
}

int32_t PageValue(const TRxSpinEdit* e) { return static_cast<int32_t>(std::trunc(e->value())); }

}  // namespace

int TWatermarkTextControls::Mode() const { return AddText->isChecked() ? 0 : AddTextOnePage->isChecked() ? 1 : 2; }

void TWatermarkTextControls::SetMode(int mode) {
  (mode == 0 ? AddText : mode == 1 ? AddTextOnePage : AddNoText)->setChecked(true);
}

void TPDFWaterForm::Couple(TRxSpinEdit* mm, TRxSpinEdit* in) {
  connect(mm, &QDoubleSpinBox::valueChanged, this, [this, mm, in] {
    if (inch) return;
    inch = true;
    in->setValue(mm->value() / kMmPerInch);
    inch = false;
  });
  connect(in, &QDoubleSpinBox::valueChanged, this, [this, mm, in] {
    if (inch) return;
    inch = true;
    mm->setValue(in->value() * kMmPerInch);
    inch = false;
  });
}

void TPDFWaterForm::BuildTextTab(TWatermarkTextControls& c, int n) {
  auto* page = new QWidget;
  auto* f = new QFormLayout(page);
  c.Memo = WmNamed(new QPlainTextEdit(page), n == 2 ? QStringLiteral("Memo2") : QStringLiteral("Memo1"));
  f->addRow(c.Memo);
  c.PageNoBtn = WmButton(page, n == 2 ? QStringLiteral("BitBtnXP2") : QStringLiteral("BitBtn1"), QStringLiteral("Insert page no. field"));
  c.PageCountBtn = WmButton(page, n == 2 ? QStringLiteral("BitBtnXP4") : QStringLiteral("BitBtnXP3"), QStringLiteral("Insert page count field"));
  auto* fields = new QHBoxLayout;
  fields->addWidget(c.PageNoBtn);
  fields->addWidget(c.PageCountBtn);
  f->addRow(fields);
  c.PosXEd = MakeSpinEdit(page, Suffixed("PosXEd", n).toLatin1().constData(), -100000, 100000, 100, 2, 1);
  c.PosXEdin = MakeSpinEdit(page, Suffixed("PosXEdin", n).toLatin1().constData(), -10000, 10000, 100 / kMmPerInch, 3, 0.1);
  auto* x = new QHBoxLayout;
  x->addWidget(c.PosXEd);
  x->addWidget(new QLabel(QStringLiteral("mm"), page));
  x->addWidget(c.PosXEdin);
  x->addWidget(new QLabel(QStringLiteral("inch"), page));
  f->addRow(QStringLiteral("Position form the left side of the page:"), x);
  c.PosYEd = MakeSpinEdit(page, Suffixed("PosYEd", n).toLatin1().constData(), -100000, 100000, 200, 2, 1);
  c.PosYEdin = MakeSpinEdit(page, Suffixed("PosYEdin", n).toLatin1().constData(), -10000, 10000, 200 / kMmPerInch, 3, 0.1);
  auto* y = new QHBoxLayout;
  y->addWidget(c.PosYEd);
  y->addWidget(new QLabel(QStringLiteral("mm"), page));
  y->addWidget(c.PosYEdin);
  y->addWidget(new QLabel(QStringLiteral("inch"), page));
  f->addRow(QStringLiteral("Position from the bottom of the page:"), y);
  Couple(c.PosXEd, c.PosXEdin);
  Couple(c.PosYEd, c.PosYEdin);
  c.Textrechts = WmNamed(new QCheckBox(QStringLiteral("Position is from the right side of the page"), page), Suffixed("TextrechtsCheck", n));
  c.Textoben = WmNamed(new QCheckBox(QStringLiteral("Position is from the top of the page"), page), Suffixed("TextobenCheck", n));
  f->addRow(c.Textrechts);
  f->addRow(c.Textoben);
  c.WinkelEd = MakeSpinEdit(page, Suffixed("WinkelEd", n).toLatin1().constData(), -180, 180, 0, 2, 1);
  f->addRow(QStringLiteral("Angle (turn left):"), c.WinkelEd);
  c.Color = WmNamed(new TColorComboBox(page), n == 2 ? QStringLiteral("FarloColorComboBox2") : QStringLiteral("FarloColorComboBox1"));
  c.Color->SetSelected(n == 2 ? QColor(Qt::black) : QColor(0xC0, 0xC0, 0xC0));
  f->addRow(QStringLiteral("Color:"), c.Color);
  c.FontDialog = WmNamed(new TFontDialog(this), n == 2 ? QStringLiteral("FontDialog2") : QStringLiteral("FontDialog1"));
  c.FontDialog->Font = n == 2 ? QFont(QStringLiteral("Arial Black"), 10) : QFont(QApplication::font().family(), 10);
  c.FontBtn = WmButton(page, n == 2 ? QStringLiteral("BitBtnXP1") : QStringLiteral("NewFontBtn"), QStringLiteral("Select font..."));
  f->addRow(c.FontBtn);
  c.PasteinBack = WmNamed(new QCheckBox(QStringLiteral("Insert behind all other objects"), page), Suffixed("PasteinBackCheck", n));
  f->addRow(c.PasteinBack);
  auto* group = new QButtonGroup(page);
  c.AddText = WmNamed(new QRadioButton(QStringLiteral("Add text (all pages)"), page), Suffixed("AddTextCheck", n));
  c.AddTextOnePage = WmNamed(new QRadioButton(QStringLiteral("Text only on pages"), page), Suffixed("AddTextOnePageCheck", n));
  c.AddNoText = WmNamed(new QRadioButton(QStringLiteral("Do not add text"), page), Suffixed("AddNoTextCheck", n));
  for (QRadioButton* b : {c.AddText, c.AddTextOnePage, c.AddNoText}) {
    group->addButton(b);
    f->addRow(b);
  }
  c.SetMode(n == 2 ? 2 : 0);
  c.PageFrom = MakeSpinEdit(page, n == 2 ? "TextPageEd_2" : "TextPageEd", 1, 10000000, 1, 0, 1);
  c.PageTo = MakeSpinEdit(page, n == 2 ? "TextPageEd2_2" : "TextPageEd2", 1, 10000000, 1, 0, 1);
  auto* range = new QHBoxLayout;
  range->addWidget(c.PageFrom);
  range->addWidget(new QLabel(QStringLiteral("-"), page));
  range->addWidget(c.PageTo);
  f->addRow(range);
  c.StartEd = MakeSpinEdit(page, Suffixed("StartEd", n).toLatin1().constData(), -10000000, 10000000, 1, 0, 1);
  f->addRow(QStringLiteral("1. page has number:"), c.StartEd);
  PageControl1->addTab(page, n == 2 ? QStringLiteral("Add text 2") : QStringLiteral("Add text"));
  connect(c.PageNoBtn, &QPushButton::clicked, this, [m = c.Memo] { InsertAtCaret(m, kPageNoField); });
  connect(c.PageCountBtn, &QPushButton::clicked, this, [m = c.Memo] { InsertAtCaret(m, kPageCountField); });
  c.FontDialog->ShowColor = true;
  connect(c.FontBtn, &QPushButton::clicked, this, [this, n] { NewFontBtnClick(n); });
}

TPDFWaterForm::TPDFWaterForm(QWidget* parent, TMainForm* owner) : QDialog(parent), form(owner) {
  setObjectName(QStringLiteral("PDFWaterForm"));
  setWindowTitle(QStringLiteral("Quorvel Sigilane 2.0"));
  auto* layout = new QVBoxLayout(this);
  PageControl1 = WmNamed(new QTabWidget(this), QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);

  auto* sources = new QWidget;
  auto* sl = new QVBoxLayout(sources);
  ListBox1 = WmNamed(new QListWidget(sources), QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sl->addWidget(ListBox1);
  AddBtn = WmButton(sources, QStringLiteral("AddBtn"), QStringLiteral("Add..."));
  DelBtn = WmButton(sources, QStringLiteral("DelBtn"), QStringLiteral("Delete"));
  auto* sb = new QHBoxLayout;
  sb->addWidget(AddBtn);
  sb->addWidget(DelBtn);
  sl->addLayout(sb);
  PageControl1->addTab(sources, QStringLiteral("Source pdf files"));

  BuildTextTab(t1, 1);
  BuildTextTab(t2, 2);

  auto* pic = new QWidget;
  auto* pf = new QFormLayout(pic);
  auto pair = [&](const char* mm, const char* in, double value, const QString& label, TRxSpinEdit*& a, TRxSpinEdit*& b) {
    a = MakeSpinEdit(pic, mm, -100000, 100000, value, 2, 1);
    b = MakeSpinEdit(pic, in, -10000, 10000, value / kMmPerInch, 3, 0.1);
    auto* row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(new QLabel(QStringLiteral("mm"), pic));
    row->addWidget(b);
    row->addWidget(new QLabel(QStringLiteral("inch"), pic));
    pf->addRow(label, row);
    Couple(a, b);
  };
  pair("PicPosxEd", "PicPosxEdin", 100, QStringLiteral("Position form the left side of the page:"), PicPosxEd, PicPosxEdin);
  pair("PicPosyEd", "PicPosyEdin", 200, QStringLiteral("Position from the bottom of the page:"), PicPosyEd, PicPosyEdin);
  pair("PicwidEd", "PicwidEdin", 100, QStringLiteral("Width:"), PicwidEd, PicwidEdin);
  pair("PicheiEd", "PicheiEdin", 200, QStringLiteral("Height:"), PicheiEd, PicheiEdin);
  SverHCheck = WmNamed(new QCheckBox(QStringLiteral("Maintain aspect ratio"), pic), QStringLiteral("SverHCheck"));
  SverHCheck->setChecked(true);
  BildrechtsCheck = WmNamed(new QCheckBox(QStringLiteral("Position is from the right side of the page"), pic), QStringLiteral("BildrechtsCheck"));
  PicPasteBackCheck = WmNamed(new QCheckBox(QStringLiteral("Insert behind all other objects"), pic), QStringLiteral("PicPasteBackCheck"));
  for (QCheckBox* b : {SverHCheck, BildrechtsCheck, PicPasteBackCheck}) pf->addRow(b);
  auto* group = new QButtonGroup(pic);
  AddPicCheck = WmNamed(new QRadioButton(QStringLiteral("Add picture (all pages)"), pic), QStringLiteral("AddPicCheck"));
  AddPicToOnePageCheck = WmNamed(new QRadioButton(QStringLiteral("Add picture on pages"), pic), QStringLiteral("AddPicToOnePageCheck"));
  NoPicChecked = WmNamed(new QRadioButton(QStringLiteral("Do not add picture"), pic), QStringLiteral("NoPicChecked"));
  for (QRadioButton* b : {AddPicCheck, AddPicToOnePageCheck, NoPicChecked}) {
    group->addButton(b);
    pf->addRow(b);
  }
  NoPicChecked->setChecked(true);
  PicPageEd = MakeSpinEdit(pic, "PicPageEd", 1, 10000000, 1, 0, 1);
  PicPageEd2 = MakeSpinEdit(pic, "PicPageEd2", 1, 10000000, 1, 0, 1);
  auto* range = new QHBoxLayout;
  range->addWidget(PicPageEd);
  range->addWidget(PicPageEd2);
  pf->addRow(range);
  AddTransCheck = WmNamed(new QCheckBox(QStringLiteral("Add transparent picture"), pic), QStringLiteral("AddTransCheck"));
  pf->addRow(AddTransCheck);
  TransColorBox = WmNamed(new TColorComboBox(pic), QStringLiteral("TransColorBox"));
  TransColorBox->SetSelected(Qt::white);
  pf->addRow(QStringLiteral("Transparent color:"), TransColorBox);
  TolEd = MakeSpinEdit(pic, "TolEd", 0, 254, 5, 0, 1);
  pf->addRow(QStringLiteral("Transparency tolerance:"), TolEd);
  OpenPicBtn = WmButton(pic, QStringLiteral("OpenPicBtn"), QStringLiteral("Load other picture..."));
  pf->addRow(OpenPicBtn);
  auto* scroll = WmNamed(new QScrollArea(pic), QStringLiteral("ScrollBox1"));
  PaintBox2 = WmNamed(new TPicturePaintBox, QStringLiteral("PaintBox2"));
  scroll->setWidget(PaintBox2);
  pf->addRow(scroll);
  PageControl1->addTab(pic, QStringLiteral("Add picture"));

  auto* run = new QWidget;
  auto* rf = new QFormLayout(run);
  OutDirEd = WmNamed(new QLineEdit(QStringLiteral("Watermarks"), run), QStringLiteral("OutDirEd"));
  rf->addRow(QStringLiteral("Create files in subfolder:"), OutDirEd);
  ShowPDFCheck = WmNamed(new QCheckBox(QStringLiteral("Open pdf file after creation, if only one file"), run), QStringLiteral("ShowPDFCheck"));
  ShowPDFCheck->setChecked(true);
  rf->addRow(ShowPDFCheck);
  FOpaEd = MakeSpinEdit(run, "FOpaEd", 1, 100, 100, 0, 1);
  rf->addRow(QStringLiteral("Opacity for text and picture (1-100):"), FOpaEd);
  TrackBar2 = WmNamed(new QSlider(Qt::Horizontal, run), QStringLiteral("TrackBar2"));
  TrackBar2->setRange(1, 100);
  TrackBar2->setValue(100);
  rf->addRow(TrackBar2);
  AddPDFBtn = WmButton(run, QStringLiteral("AddPDFBtn"), QStringLiteral("Add text and picture to the pdf files"));
  AddPDFBtn->setToolTip(QStringLiteral("Add text and picture to the pdf files"));
  rf->addRow(AddPDFBtn);
  PageControl1->addTab(run, QStringLiteral("Process pdf files"));

  auto* bar = new QHBoxLayout;
  NewBtn = WmButton(this, QStringLiteral("NewBtn"), QStringLiteral("Settings \"new\""));
  OpenBtn = WmButton(this, QStringLiteral("OpenBtn"), QStringLiteral("Open settings"));
  SaveBtn = WmButton(this, QStringLiteral("SaveBtn"), QStringLiteral("Save settings as..."));
  bar->addWidget(NewBtn);
  bar->addWidget(OpenBtn);
  bar->addWidget(SaveBtn);
  bar->addStretch();
  layout->addLayout(bar);

  newdib(di, 320, 200, 24);
  openresult = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
  PaintBox2->onpaint = [this](QPainter& p, const QRect&) {
    if (PaintBox2->width() != DibWidth(di) || PaintBox2->height() != DibHeight(di)) {
      PaintBox2->resize(DibWidth(di), DibHeight(di));
      return;
    }
    p.drawImage(0, 0, DibImage(di));
  };
  connect(PicwidEd, &QDoubleSpinBox::valueChanged, this, [this] { PictureSizeChanged(true); });
  connect(PicheiEd, &QDoubleSpinBox::valueChanged, this, [this] { PictureSizeChanged(false); });
  connect(FOpaEd, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (TrackBar2->value() != static_cast<int>(std::lround(v))) TrackBar2->setValue(static_cast<int>(std::lround(v)));
  });
  connect(TrackBar2, &QSlider::valueChanged, this, [this](int v) {
    if (FOpaEd->value() != v) FOpaEd->setValue(v);
  });
  connect(AddBtn, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    if (!folders[0].isEmpty()) dialog.setDirectory(folders[0]);
    if (ShowModal(&dialog) != QDialog::Accepted) return;
    ListBox1->addItems(dialog.selectedFiles());
  });
  connect(DelBtn, &QPushButton::clicked, this, [this] {
    for (int i = ListBox1->count() - 1; i >= 0; --i)
      if (ListBox1->item(i)->isSelected()) delete ListBox1->takeItem(i);
  });
  connect(NewBtn, &QPushButton::clicked, ListBox1, &QListWidget::clear);
  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(OpenPicBtn, &QPushButton::clicked, this, [this] { OpenPicBtnClick(); });
  connect(AddPDFBtn, &QPushButton::clicked, this, [this] { AddPDFBtnClick(); });
  RestoreFormValues();
}

TPDFWaterForm::~TPDFWaterForm() { FreeDib(di); }

void TPDFWaterForm::NewFontBtnClick(int n) {
  TWatermarkTextControls& c = n == 2 ? t2 : t1;
  c.FontDialog->Color = c.Color->Selected();
  c.FontDialog->Execute();
  // A cancelled dialog keeps the colour it was given, so the box takes it back unchanged.
  c.Color->SetSelected(c.FontDialog->Color);
}

// ---- the settings kept between sessions

namespace {

QString WmKey(const QWidget* control, const char* property) {
  return QStringLiteral("PDFWaterForm/") + control->objectName() + QLatin1Char('.') + QLatin1String(property);
}

// A stored truth value as the store writes it; anything else is damage.
std::optional<bool> WmBool(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString t = v.toString();
  if (t == QStringLiteral("true")) return true;
  if (t == QStringLiteral("false")) return false;
  return std::nullopt;
}

// The store is a text file of "[group]" and "key=value" lines; anything else (control bytes, a
// cut group line, a line without "=") means it was damaged.
bool WmStoreIntact(const QString& file) {
  QFile f(file);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
  for (QByteArray line : bytes.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    if (line.startsWith('[') ? !line.endsWith(']') : line.indexOf('=') <= 0) return false;
  }
  return true;
}

std::optional<double> WmNumber(const QVariant& v, double min, double max) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d) || d < min || d > max) return std::nullopt;
  return d;
}

}  // namespace

std::vector<std::pair<QDoubleSpinBox*, QDoubleSpinBox*>> TPDFWaterForm::StoredUnitPairs() const {
  return {{t1.PosXEd, t1.PosXEdin}, {t1.PosYEd, t1.PosYEdin}, {t2.PosXEd, t2.PosXEdin},
          {t2.PosYEd, t2.PosYEdin}, {PicPosxEd, PicPosxEdin}, {PicPosyEd, PicPosyEdin},
          {PicwidEd, PicwidEdin},   {PicheiEd, PicheiEdin}};
}

std::vector<QDoubleSpinBox*> TPDFWaterForm::StoredEdits() const {
  return {t1.WinkelEd, t2.WinkelEd, t1.PageFrom, t1.PageTo, t1.StartEd, t2.StartEd, PicPageEd2, FOpaEd, TolEd};
}

std::vector<QCheckBox*> TPDFWaterForm::StoredChecks() const {
  return {t1.Textrechts,   t1.Textoben,      t2.Textrechts, t2.Textoben, t1.PasteinBack, t2.PasteinBack,
          PicPasteBackCheck, BildrechtsCheck, ShowPDFCheck,  SverHCheck, AddTransCheck};
}

std::vector<std::array<QRadioButton*, 3>> TPDFWaterForm::StoredModes() const {
  return {{t1.AddText, t1.AddTextOnePage, t1.AddNoText},
          {t2.AddText, t2.AddTextOnePage, t2.AddNoText},
          {AddPicCheck, AddPicToOnePageCheck, NoPicChecked}};
}

void TPDFWaterForm::StoreFormValues() const {
  QSettings store = FormStore();
  for (const auto& pair : StoredUnitPairs()) {
    store.setValue(WmKey(pair.first, "Value"), pair.first->value());
    store.setValue(WmKey(pair.second, "Value"), pair.second->value());
  }
  for (QDoubleSpinBox* e : StoredEdits()) store.setValue(WmKey(e, "Value"), e->value());
  for (QCheckBox* b : StoredChecks()) store.setValue(WmKey(b, "Checked"), b->isChecked());
  for (const auto& group : StoredModes())
    for (QRadioButton* b : group) store.setValue(WmKey(b, "Checked"), b->isChecked());
  for (TColorComboBox* box : {t1.Color, t2.Color, TransColorBox})
    store.setValue(WmKey(box, "Color"), static_cast<qlonglong>(ColorValue(box->Selected())));
  for (const TFontDialog* f : {t1.FontDialog, t2.FontDialog}) {
    store.setValue(WmKey(f, "Font"), f->Font.toString());
    store.setValue(WmKey(f, "Charset"), f->Charset);
    store.setValue(WmKey(f, "Color"), static_cast<qlonglong>(ColorValue(f->Color)));
  }
  store.setValue(WmKey(t1.Memo, "Text"), t1.Memo->toPlainText());
  store.setValue(WmKey(OutDirEd, "Text"), OutDirEd->text());
  // The store replaces its file whole when it syncs.
  store.sync();
}

bool TPDFWaterForm::RestoreFormValues() {
  QSettings store = FormStore();
  if (store.status() != QSettings::NoError || !WmStoreIntact(store.fileName())) return false;
  // Every stored value is checked before any control changes: one bad value and all stay.
  std::vector<std::function<void()>> set;
  bool damaged = false;
  auto number = [&](QDoubleSpinBox* e) -> std::optional<double> {
    const QString key = WmKey(e, "Value");
    if (!store.contains(key)) return std::nullopt;
    const std::optional<double> v = WmNumber(store.value(key), e->minimum(), e->maximum());
    damaged = damaged || !v;
    return v;
  };
  for (const auto& pair : StoredUnitPairs()) {
    QDoubleSpinBox* mm = pair.first;
    QDoubleSpinBox* in = pair.second;
    const std::optional<double> a = number(mm), b = number(in);
    if (!a) continue;
    set.push_back([mm, in, a, b] {
      mm->setValue(*a);
      in->setValue(b ? *b : *a / kMmPerInch);
    });
  }
  for (QDoubleSpinBox* e : StoredEdits())
    if (const std::optional<double> v = number(e)) set.push_back([e, v] { e->setValue(*v); });
  for (QCheckBox* b : StoredChecks()) {
    const QString key = WmKey(b, "Checked");
    if (!store.contains(key)) continue;
    const std::optional<bool> v = WmBool(store.value(key));
    damaged = damaged || !v;
    if (v) set.push_back([b, v] { b->setChecked(*v); });
  }
  for (const auto& group : StoredModes()) {
    int stored = 0, checked = -1;
    for (int i = 0; i < 3; ++i) {
      const QString key = WmKey(group[static_cast<size_t>(i)], "Checked");
      if (!store.contains(key)) continue;
      ++stored;
      const std::optional<bool> v = WmBool(store.value(key));
      if (!v || (*v && checked >= 0)) damaged = true;
      if (v && *v) checked = i;
    }
    // A group is kept whole: exactly one button of the three checked.
    if (stored == 0) continue;
    if (stored != 3 || checked < 0) damaged = true;
    else set.push_back([b = group[static_cast<size_t>(checked)]] { b->setChecked(true); });
  }
  auto colour = [&](const QString& key) -> std::optional<QColor> {
    if (!store.contains(key)) return std::nullopt;
    const std::optional<double> v = WmNumber(store.value(key), 0, 0xFFFFFF);
    if (!v || *v != std::trunc(*v)) {
      damaged = true;
      return std::nullopt;
    }
    return FromColorValue(static_cast<uint32_t>(*v));
  };
  for (TColorComboBox* box : {t1.Color, t2.Color, TransColorBox})
    if (const std::optional<QColor> c = colour(WmKey(box, "Color"))) set.push_back([box, c] { box->SetSelected(*c); });
  for (TFontDialog* f : {t1.FontDialog, t2.FontDialog}) {
    const QString key = WmKey(f, "Font");
    if (store.contains(key)) {
      QFont font;
      if (!font.fromString(store.value(key).toString()) || font.family().isEmpty())
        damaged = true;
      else
        set.push_back([f, font] { f->Font = font; });
    }
    if (store.contains(WmKey(f, "Charset"))) {
      const std::optional<double> v = WmNumber(store.value(WmKey(f, "Charset")), 0, 255);
      damaged = damaged || !v || *v != std::trunc(*v);
      if (v) set.push_back([f, v] { f->Charset = static_cast<int32_t>(*v); });
    }
    if (const std::optional<QColor> c = colour(WmKey(f, "Color"))) set.push_back([f, c] { f->Color = *c; });
  }
  for (QWidget* control : std::initializer_list<QWidget*>{t1.Memo, OutDirEd}) {
    const QString key = WmKey(control, "Text");
    if (!store.contains(key)) continue;
    const QVariant v = store.value(key);
    if (!v.canConvert<QString>()) {
      damaged = true;
      continue;
    }
    if (control == t1.Memo)
      set.push_back([this, t = v.toString()] { t1.Memo->setPlainText(t); });
    else
      set.push_back([this, t = v.toString()] { OutDirEd->setText(t); });
  }
  if (damaged) return false;
  // Both units come from the store as they were, and the picture's sizes as they were, not
  // through its aspect ratio.
  const bool keepaspect = SverHCheck->isChecked();
  SverHCheck->setChecked(false);
  inch = true;
  for (const std::function<void()>& apply : set) apply();
  inch = false;
  if (!store.contains(WmKey(SverHCheck, "Checked"))) SverHCheck->setChecked(keepaspect);
  return true;
}

void TPDFWaterForm::done(int r) {
  StoreFormValues();
  QDialog::done(r);
}

void TPDFWaterForm::PictureSizeChanged(bool width) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!SverHCheck->isChecked() || w <= 0 || h <= 0) return;
  // The other dimension follows in both units; the unit coupling of its own edits is held off.
  static bool following = false;
  if (following) return;
  following = true;
  const bool saved = inch;
  inch = true;
  if (width) {
    PicheiEd->setValue(PicwidEd->value() * h / w);
    PicheiEdin->setValue(PicwidEdin->value() * h / w);
  } else {
    PicwidEd->setValue(PicheiEd->value() * w / h);
    PicwidEdin->setValue(PicheiEdin->value() * w / h);
  }
  inch = saved;
  following = false;
}

TWatermarkSettings TPDFWaterForm::Settings() const {
  TWatermarkSettings s;
  for (int i = 0; i < ListBox1->count(); ++i) s.files.push_back(ListBox1->item(i)->text().toStdU16String());
  auto text = [](const TWatermarkTextControls& c, TWatermarkText& t) {
    t.text = c.Memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdU16String();
    t.xmm = c.PosXEd->value();
    t.ymm = c.PosYEd->value();
    t.mode = c.Mode();
    t.from = c.PageFrom->value();
    t.to = c.PageTo->value();
    t.colour = ColorValue(c.Color->Selected());
    t.angle = c.WinkelEd->value();
    t.behind = c.PasteinBack->isChecked();
    t.firstnumber = c.StartEd->value();
    t.fromright = c.Textrechts->isChecked();
    t.fromtop = c.Textoben->isChecked();
  };
  text(t1, s.text1);
  text(t2, s.text2);
  s.picx = PicPosxEd->value(), s.picy = PicPosyEd->value(), s.picw = PicwidEd->value(), s.pich = PicheiEd->value();
  s.keepaspect = SverHCheck->isChecked();
  s.picbehind = PicPasteBackCheck->isChecked();
  s.picmode = AddPicCheck->isChecked() ? 0 : AddPicToOnePageCheck->isChecked() ? 1 : 2;
  s.picfrom = PicPageEd->value();
  s.picto = PicPageEd2->value();
  s.picfromright = BildrechtsCheck->isChecked();
  s.showpdf = ShowPDFCheck->isChecked();
  s.outdir = OutDirEd->text().toStdU16String();
  for (size_t i = 0; i < 4; ++i) s.folders[i] = folders[i].toStdU16String();
  s.picture = di;
  const QFont& f = t1.FontDialog->Font;
  s.font.family = f.family().toStdU16String();
  s.font.size = f.pointSize() > 0 ? f.pointSize() : static_cast<int32_t>(std::lround(f.pointSizeF()));
  s.font.style = static_cast<uint8_t>((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
  s.font.pitch = f.fixedPitch() ? 2 : 0;
  s.font.charset = static_cast<uint8_t>(t1.FontDialog->Charset);
  s.font.colour = ColorValue(t1.FontDialog->Color);
  s.opacity = FOpaEd->value();
  s.tolerance = TolEd->value();
  s.transcolour = ColorValue(TransColorBox->Selected());
  s.transparent = AddTransCheck->isChecked();
  return s;
}

void TPDFWaterForm::SetSettings(const TWatermarkSettings& s) {
  ListBox1->clear();
  for (const std::u16string& f : s.files) ListBox1->addItem(QString::fromStdU16String(f));
  auto text = [](TWatermarkTextControls& c, const TWatermarkText& t) {
    c.Memo->setPlainText(QString::fromStdU16String(t.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    c.PosXEd->setValue(t.xmm);
    c.PosYEd->setValue(t.ymm);
    c.SetMode(t.mode);
    c.PageFrom->setValue(t.from);
    c.PageTo->setValue(t.to);
    c.Color->SetSelected(FromColorValue(t.colour));
    c.WinkelEd->setValue(t.angle);
    c.PasteinBack->setChecked(t.behind);
    c.StartEd->setValue(t.firstnumber);
    c.Textrechts->setChecked(t.fromright);
    c.Textoben->setChecked(t.fromtop);
  };
  text(t1, s.text1);
  text(t2, s.text2);
  PicPosxEd->setValue(s.picx);
  PicPosyEd->setValue(s.picy);
  SverHCheck->setChecked(s.keepaspect);
  PicPasteBackCheck->setChecked(s.picbehind);
  (s.picmode == 0 ? AddPicCheck : s.picmode == 1 ? AddPicToOnePageCheck : NoPicChecked)->setChecked(true);
  PicPageEd->setValue(s.picfrom);
  PicPageEd2->setValue(s.picto);
  BildrechtsCheck->setChecked(s.picfromright);
  ShowPDFCheck->setChecked(s.showpdf);
  OutDirEd->setText(QString::fromStdU16String(s.outdir));
  for (size_t i = 0; i < 4; ++i) folders[i] = QString::fromStdU16String(s.folders[i]);
  FreeDib(di);
  di = s.picture;
  // The sizes last, in this order: with the aspect kept each follows the new picture.
  PicwidEd->setValue(s.picw);
  PicheiEd->setValue(s.pich);
  QFont f(QString::fromStdU16String(s.font.family));
  if (s.font.size > 0) f.setPointSize(s.font.size);
  f.setBold(s.font.style & 1);
  f.setItalic(s.font.style & 2);
  f.setUnderline(s.font.style & 4);
  f.setStrikeOut(s.font.style & 8);
  t1.FontDialog->Font = f;
  t1.FontDialog->Charset = s.font.charset;
  t1.FontDialog->Color = FromColorValue(s.font.colour);
  FOpaEd->setValue(s.opacity);
  TolEd->setValue(s.tolerance);
  TransColorBox->SetSelected(FromColorValue(s.transcolour));
  AddTransCheck->setChecked(s.transparent);
  PaintBox2->update();
}

bool TPDFWaterForm::SaveSettingsFile(const QString& file) {
  const std::string bytes = WriteWatermarkSettings(Settings());
  QSaveFile out(file);
  if (out.open(QIODevice::WriteOnly) &&
      out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) && out.commit())
    return true;
  out.cancelWriting();
  ShowErrorMessage(Text(27) + file);
  return false;
}

bool TPDFWaterForm::LoadSettingsFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    ShowErrorMessage(Text(27) + file);
    return false;
  }
  const QByteArray bytes = in.readAll();
  TWatermarkSettings s = Settings();
  if (!ReadWatermarkSettings(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), s)) {
    ShowErrorMessage(Text(27) + file);
    return false;
  }
  SetSettings(s);
  return true;
}

void TPDFWaterForm::OpenBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog3"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Settings (*.sgs)"));
  if (!folders[2].isEmpty()) dialog.setDirectory(folders[2]);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadSettingsFile(dialog.selectedFiles().constFirst());
}

void TPDFWaterForm::SaveBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Settings (*.sgs)"));
  dialog.setDefaultSuffix(QStringLiteral("sgs"));
  if (!folders[3].isEmpty()) dialog.setDirectory(folders[3]);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveSettingsFile(dialog.selectedFiles().constFirst());
}

void TPDFWaterForm::OpenPicBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog2"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(DibDialogFilters(GetDIBOpenFilter()));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().constFirst();
  dib opened = OpenDib(std::filesystem::path(name.toStdU16String()), kDibOpenAuto);
  if (opened.poi) TAddPicForm::DepthUpTo(opened, 24);
  if (!opened.poi || DibBitCount(opened) != 24) {
    ShowMessage(Text(27) + name, QApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok);
    return;
  }
  FreeDib(di);
  di = std::move(opened);
  PictureSizeChanged(true);
  if (NoPicChecked->isChecked()) AddPicCheck->setChecked(true);
  PaintBox2->update();
}

QString TPDFWaterForm::OutputName(const QString& source) const {
  const QFileInfo info(source);
  QString folder = info.absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  folder += OutDirEd->text();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QDir().mkpath(folder);
  return folder + info.fileName();
}

std::vector<TWatermarkResult> TPDFWaterForm::AddPDFBtnClick() {
  std::vector<TWatermarkResult> results;
  TOpaCityForm* opacity = form->OpaCityForm;
  const double savedopacity = opacity->FOpaEd->value();
  form->escapepressed = false;
  QString last;
  const int count = ListBox1->count();
  for (int i = 0; i < count; ++i) {
    QApplication::processEvents();
    // Escape stops before the next file: the outputs written so far stay.
    if (form->escapepressed) break;
    TWatermarkResult r;
    r.source = ListBox1->item(i)->text();
    r.output = OutputName(r.source);
    form->SetProStatus(count > 0 ? i * 100 / count : 0);
    r.opened = form->openthePDFnow(std::filesystem::path(r.source.toStdU16String()));
    if (r.opened) {
      opacity->FOpaEd->setValue(FOpaEd->value());
      AddWaterMarksText(1);
      AddWaterMarksText(2);
      AddWaterMarks();
      // Escape during the pages leaves this file unwritten.
      if (!form->escapepressed) {
        r.saved = form->SavePDFNEW(std::filesystem::path(r.output.toStdU16String())) == 1;
        if (r.saved) last = r.output;
      }
    }
    results.push_back(r);
    if (onfiledone) onfiledone(r);
    if (form->escapepressed) break;
  }
  form->SetProStatus(0);
  QStringList failed;
  for (const TWatermarkResult& r : results)
    if (!r.saved) failed << Text(27) + r.source;
  if (failed.isEmpty() && !form->escapepressed)
    ShowMessage(Text(187), Text(78), QMessageBox::Information, QMessageBox::Ok);
  else if (!failed.isEmpty())
    ShowErrorMessage(failed.join(QLatin1Char('\n')));
  if (ShowPDFCheck->isChecked() && count == 1 && !last.isEmpty() && openresult) openresult(last);
  opacity->FOpaEd->setValue(savedopacity);
  return results;
}

void TPDFWaterForm::AddWaterMarksText(int n) {
  const TWatermarkTextControls& c = n == 2 ? t2 : t1;
  const int mode = c.Mode();
  if (mode == 2) return;
  TAddTextForm& dialog = *form->AddTextForm;
  dialog.FarloColorComboBox1->SetSelected(Qt::black);
  dialog.WinkelEd->setValue(0);
  dialog.FillModeCombo->setCurrentIndex(0);
  dialog.PasteinBackCheck->setChecked(false);
  dialog.CharSetBox->setCurrentIndex(0);
  form->FillAddTextFontList(false);
  dialog.Memo1->clear();
  const QFont& font = c.FontDialog->Font;
  const std::u16string name = form->AddTrueTypeFontResource(font.family(), font.bold(), font.italic(), 0,
                                                            dialog.EmbedCheck->isChecked(), dialog.UnicodeCheck->isChecked());
  if (name.empty()) return;
  dialog.ComboBox1->addItem(QString::fromStdU16String(name), static_cast<int>(form->fonts.Count() - 1));
  dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() - 1);
  dialog.FarloColorComboBox1->SetSelected(c.Color->Selected());
  dialog.WinkelEd->setValue(c.WinkelEd->value());
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
  dialog.FontSizeEd->setValue(std::fabs(size));
  dialog.PasteinBackCheck->setChecked(c.PasteinBack->isChecked());
  const QString memo = c.Memo->toPlainText();
  const int32_t pagecount = static_cast<int32_t>(form->pages.Count());
  const int32_t a = PageValue(c.PageFrom), b = PageValue(c.PageTo);
  const double X = c.PosXEdin->value(), Y = c.PosYEdin->value();
  form->inaddbatch = true;
  for (int32_t i = 1; i <= pagecount && !form->escapepressed; ++i) {
    if (i % 16 == 0) QApplication::processEvents();
    dialog.Memo1->setPlainText(FillPageFields(memo, static_cast<int64_t>(std::trunc(i + c.StartEd->value() - 1)), pagecount));
    form->pageed->setValue(i);
    if (mode != 0 && (i < std::min(a, b) || i > std::max(a, b))) continue;
    const TPageBox& mb = form->pages[static_cast<uint32_t>(i - 1)].pagebox;
    // Every distance is measured from an edge of the visible box.
    const double x = c.Textrechts->isChecked() ? mb.x2 - X * 72 : mb.x1 + X * 72;
    const double y = c.Textoben->isChecked() ? mb.y2 - Y * 72 : mb.y1 + Y * 72;
    form->ThefontToselect = static_cast<int32_t>(form->fonts.Count() - 1);
    form->AddNewText(static_cast<float>(x), static_cast<float>(y), 0, 1.0f);
  }
  form->inaddbatch = false;
  form->pageed->setValue(1);
}

void TPDFWaterForm::AddWaterMarks() {
  if (NoPicChecked->isChecked()) return;
  TAddPicForm& dialog = *form->AddPicForm;
  dialog.PasteinBackCheck->setChecked(PicPasteBackCheck->isChecked());
  const int32_t pagecount = static_cast<int32_t>(form->pages.Count());
  const int32_t a = PageValue(PicPageEd), b = PageValue(PicPageEd2);
  const bool range = AddPicToOnePageCheck->isChecked();
  if (range && std::min(a, b) > pagecount) return;
  const bool trans = AddTransCheck->isChecked();
  dialog.AddNewDIBPicNow(di, trans, trans ? ColorValue(TransColorBox->Selected()) : 0,
                         trans ? static_cast<uint32_t>(std::trunc(TolEd->value())) : 0);
  const double X = PicPosxEdin->value(), Y = PicPosyEdin->value(), W = PicwidEdin->value(), H = PicheiEdin->value();
  dialog.AddToAllPagesCheck->setChecked(false);
  for (int32_t i = 1; i <= pagecount && !form->escapepressed; ++i) {
    if (range && (i < std::min(a, b) || i > std::max(a, b))) continue;
    form->pageed->setValue(i);
    const TPageBox& mb = form->pages[static_cast<uint32_t>(i - 1)].pagebox;
    const double left = BildrechtsCheck->isChecked() ? mb.x2 - X * 72 : mb.x1 + X * 72;
    form->picleft = static_cast<float>(left);
    form->picright = static_cast<float>(left + W * 72);
    form->picbottom = static_cast<float>(mb.y1 + Y * 72);
    form->pictop = static_cast<float>(mb.y1 + (Y + H) * 72);
    form->AddNewPic();
  }
  form->pageed->setValue(1);
}

}  // namespace vellumor
