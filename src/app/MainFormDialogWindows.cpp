// The main window's side of the shell's windows with behaviour of their own: making them at
// start-up, the Security tab's presets, the measure window's annotation, the screen
// magnifier, files dropped on the page view and the favourite-folder list.
#include <QBoxLayout>
#include <QComboBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/MainForm.h"
#include "core/Translation.h"
#include "app/MeasureForm.h"
#include "app/Texts.h"
#include "app/PictureWindows.h"
#include "app/SelectLocationForm.h"
#include "app/ShowPicSizeForm.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "render/ScrollBox.h"
#include "stamps/StampForms.h"
#include "tools/MeasureCalc.h"
#include "textedit/AddWordForm.h"
#include "textedit/SearchForms.h"

namespace vellumor {

namespace {

// Takes the drops of the page view (in place of its replaced window procedure) and the Enter
// key of the favourite list.
class TShellEventFilter : public QObject {
 public:
  // The form is the filter's parent and deletes it, so CreateDialogWindows keeps no pointer to it.
  // One instance serves both the page view and the favourite list.
  TShellEventFilter(TMainForm* form) : QObject(form), form_(form) {}

 protected:
  // Returning true ends the event here; returning false passes it on to the watched widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        return true;
      }
      case QEvent::DragMove:
        // Qt sends moves to a widget that has accepted the drag's entry, so the test for addresses
        // is not repeated.
        static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
        return true;
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        form_->PanelImageDrop(e->mimeData()->urls());
        return true;
      }
      case QEvent::KeyPress: {
        // The page view's viewport shares this filter, and its keys must pass through untouched.
        if (watched != form_->PrefListBox) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        form_->PrefListBoxKeyPress(13);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TMainForm* form_;
};

// OpenDib's format for a file, chosen by its extension.
int32_t PictureFormat(const QString& file) {
  // Only the part after the last dot counts, in any case: "scan.v2.JPG" is read as jpg. The
  // content is not examined.
  const QString ext = QFileInfo(file).suffix().toLower();
  if (ext == QLatin1String("bmp") || ext == QLatin1String("dib")) return kDibOpenBmp;
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") ||
      ext == QLatin1String("jfif"))
    return kDibOpenJpeg;
  if (ext == QLatin1String("png")) return kDibOpenPng;
  if (ext == QLatin1String("jp2") || ext == QLatin1String("j2k") || ext == QLatin1String("jpx")) return kDibOpenJpeg2000;
  // No picture format: PanelImageDrop then skips OpenDib and tests whether the file is a PDF.
  return -1;
}

}  // namespace

// Run this after the Security tab, the page view and the favourite list have been made. A part
// that is still null is passed over, and its buttons, connections or event filter are then not set
// up by this call.
void TMainForm::CreateDialogWindows() {
  // Made at their first use: no start-up step reads them.
  MakeOnFirstUse(EditContentForm);
  MakeOnFirstUse(EditBlockForm);
  MakeOnFirstUse(SearchReplaceForm);
  MakeOnFirstUse(SearchReplaceSourceForm);
  MakeOnFirstUse(BatchSearchForm);
  MakeOnFirstUse(SearchAllFilesForm);
  MakeOnFirstUse(SearchResultForm);
  MakeOnFirstUse(AddWordForm);
  MakeOnFirstUse(SelectLocationForm);
  MakeOnFirstUse(MeasureForm);
  MakeOnFirstUse(CropPictureForm);
  MakeOnFirstUse(ViewPicForm);
  MakeOnFirstUse(MagnifyForm);
  // The window gets the address of the main window's own bilder, so both work on the same object.
  MakeOnFirstUse<TShowPicSizeForm>(ShowPicSizeForm, [this](TShowPicSizeForm& w) { w.bilder = &bilder; });
  MakeOnFirstUse(AddNewStampForm);
  MakeOnFirstUse(AddNewTextStampForm);
  MakeOnFirstUse<TEditStampsForm>(EditStampsForm, [this](TEditStampsForm& w) {
    w.stampdialog = AddNewStampForm;
    w.textdialog = AddNewTextStampForm;
  });
  MakeOnFirstUse(DeleteStampForm);

  // The Security tab's presets and its encryption choice.
  if (QWidget* tab = NoEncryptCheck ? NoEncryptCheck->parentWidget() : nullptr) {
    auto* row = new QHBoxLayout;
    MaxSecBtn = new QPushButton(QStringLiteral("Maximum security"), tab);
    MaxSecBtn->setObjectName(QStringLiteral("MaxSecBtn"));
    MinSecBtn = new QPushButton(QStringLiteral("Minimal security"), tab);
    MinSecBtn->setObjectName(QStringLiteral("MinSecBtn"));
    row->addWidget(MaxSecBtn);
    row->addWidget(MinSecBtn);
    row->addStretch();
    // Places the row before the tab's last item: with six items the index is 5. In an empty layout
    // the index is -1, which Qt takes as append.
    if (auto* layout = qobject_cast<QVBoxLayout*>(tab->layout())) layout->insertLayout(layout->count() - 1, row);
    connect(MaxSecBtn, &QPushButton::clicked, this, [this] { MaxSecBtnClick(); });
    connect(MinSecBtn, &QPushButton::clicked, this, [this] { MinSecBtnClick(); });
    // The clicked signal comes from the user's action, not from setChecked, so setting the choice
    // from code does not mark the document as modified through this handler.
    connect(NoEncryptCheck, &QRadioButton::clicked, this, [this] { NoEncryptCheckClick(); });
    if (EncryptCheck) connect(EncryptCheck, &QRadioButton::clicked, this, [this] { NoEncryptCheckClick(); });
    // At start every permission is granted, and no encryption is chosen: its settings are disabled.
    const bool on = EncryptCheck && EncryptCheck->isChecked();
    // Calling NoEncryptCheckClick here would enable or disable the same controls, but would also
    // mark the document as modified at start-up.
    for (QWidget* w : {static_cast<QWidget*>(OPassED), static_cast<QWidget*>(UPassEd), static_cast<QWidget*>(bit128encCheck)})
      if (w) w->setEnabled(on);
    for (int i = 0; i < 8; ++i)
      if (QCheckBox* box = PermissionBox(i)) {
        box->setChecked(true);
        box->setEnabled(on);
      }
  }

  auto* filter = new TShellEventFilter(this);
  if (ScrollBox1) {
    ScrollBox1->setAcceptDrops(true);
    // A scroll area receives its drag events on the viewport, so the filter has to sit there too.
    ScrollBox1->viewport()->setAcceptDrops(true);
    ScrollBox1->viewport()->installEventFilter(filter);
  }
  if (PrefListBox) PrefListBox->installEventFilter(filter);
}

// Both conditions must hold: language number 0 and a checked LanguageEnglish1. A missing action
// counts as not chosen.
bool TMainForm::InchUnitsChosen() const {
  return CurrentLanguage() == 0 && LanguageEnglish1 && LanguageEnglish1->isChecked();
}

// Serves both radio buttons, so the new state is read from EncryptCheck and not from the button
// clicked. The permission ticks keep their values while disabled.
void TMainForm::NoEncryptCheckClick() {
  SetStateToModified();
  const bool on = EncryptCheck && EncryptCheck->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(OPassED), static_cast<QWidget*>(UPassEd), static_cast<QWidget*>(bit128encCheck)})
    if (w) w->setEnabled(on);
  for (int i = 0; i < 8; ++i)
    if (QCheckBox* box = PermissionBox(i)) box->setEnabled(on);
}

// Clears all eight permissions but leaves the encryption choice alone. The ticks change even while
// the boxes are disabled.
void TMainForm::MaxSecBtnClick() {
  for (int i = 0; i < 8; ++i)
    if (QCheckBox* box = PermissionBox(i)) box->setChecked(false);
  SetStateToModified();
}

void TMainForm::MinSecBtnClick() {
  for (int i = 0; i < 8; ++i)
    if (QCheckBox* box = PermissionBox(i)) box->setChecked(true);
  SetStateToModified();
}

// Turns the measured outline into an annotation that carries the perimeter and area captions. The
// points and captions must be collected before ClearMeasure empties the outline.
void TMainForm::AddAreaCommentClick() {
  const double dpi = gdi::ScreenLogPixels();
  const double z = zoomed ? zoomed->value() : 100;
  brushcords.clear();
  for (const QPointF& m : measure)
    brushcords.emplace_back(static_cast<int>(std::nearbyint(m.x() * z / 100 * dpi / 72)),
                            static_cast<int>(std::nearbyint(m.y() * z / 100 * dpi / 72)));
  const QString text = MeasureForm->Label4->text() + QStringLiteral("\r\n") + MeasureForm->Label5->text();
  CreatePolyLine(13, false, text);
  inmeasure = false;
  ClearMeasure();
}

// Recomputes the captions for the stored points plus the moving end x, y. That end is remembered
// first, so it is up to date even when no captions result.
void TMainForm::CalcMeasure(float x, float y) {
  lastendx = x;
  lastendy = y;
  TMeasureForm& f = *MeasureForm;
  std::vector<std::pair<float, float>> points;
  points.reserve(measure.size());
  for (const QPointF& m : measure) points.emplace_back(static_cast<float>(m.x()), static_cast<float>(m.y()));
  TMeasureScale scale;
  scale.paper = f.RxSpinEdit1->value();
  scale.paperunit = f.ComboBox1->currentIndex();
  scale.real = f.RxSpinEdit2->value();
  scale.unit = f.ComboBox2->currentText().toStdString();
  scale.digits = f.DigitsEd->value();
  // No segment yet, a scale of 0 or a value that is not finite: no captions.
  const std::optional<TMeasureTexts> texts = MeasureResultTexts(points, measurefinished, x, y, scale);
  if (!texts) {
    for (QLabel* label : {f.Label1, f.Label4, f.Label5}) label->clear();
    return;
  }
  f.Label1->setText(Text(153) + QStringLiteral(" ") + QString::fromUtf8(texts->segment));
  f.Label4->setText(Text(154) + QStringLiteral(" ") + QString::fromUtf8(texts->perimeter));
  f.Label5->setText(Text(155) + QStringLiteral(" ") + QString::fromUtf8(texts->area));
}

void TMainForm::ClearMeasure() { measure.clear(); }

void TMainForm::ShowMagnifierExecute() { MagnifyForm->show(); }

// Places dropped pictures on the current page and appends dropped PDFs to the document. Pictures
// are handled one by one in the loop, while the PDFs are gathered and added in one call after it.
// Other files are skipped without a message.
void TMainForm::PanelImageDrop(const QList<QUrl>& urls) {
  // Only local files: a dropped web or network address is never fetched.
  QStringList files;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) files << url.toLocalFile();
  QStringList pdfs;
  const double dpi = gdi::ScreenLogPixels();
  const double z = zoomed && zoomed->value() > 0 ? zoomed->value() : 100;
  for (int i = 1; i <= files.size(); ++i) {
    const QString& file = files[i - 1];
    const int32_t format = PictureFormat(file);
    dib picture;
    if (format >= 0) picture = OpenDib(std::filesystem::path(file.toStdU16String()), format);
    // Also reached when a file with a picture extension could not be opened; nothing was decoded,
    // so there is nothing to free.
    if (!picture.poi) {
      if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) pdfs << file;
      continue;
    }
    // Each file shifts the box by 30 pixels so that pictures do not cover each other exactly: the
    // first starts at 40, the second at 70. Skipped files count too.
    const double d = i * 30 + 10;
    picleft = static_cast<float>(d * 100 / z * 72 / dpi);
    // Screen y runs down and page y runs up, hence the subtraction from the view's height. At 96
    // dpi, 100 percent and a height of 1056, the first file gives 545.25 here and 761.25 for
    // picbottom; the swap below puts them in order, leaving a box of three inches.
    pictop = static_cast<float>((glpaintbox1height - d - 1) * 100 / z * 72 / dpi - 3 * 72);
    picright = picleft + 3 * 72;
    picbottom = pictop + 3 * 72;
    TPageRec* page = nullptr;
    // The page field counts from 1 and the page list from 0. With no such page the picture is
    // still placed, unrotated and without the page box offset.
    const int32_t current = pageed ? static_cast<int32_t>(pageed->value()) - 1 : 0;
    if (current >= 0 && static_cast<uint32_t>(current) < pages.Count()) page = &pages[static_cast<uint32_t>(current)];
    float angle = page ? static_cast<float>(page->rotate) : 0;
    // Brings the page's rotation into the range -180 to 180: 270 becomes -90.
    if (angle < -180) angle += 360;
    if (angle > 180) angle -= 360;
    if (picleft > picright) std::swap(picleft, picright);
    if (picbottom > pictop) std::swap(pictop, picbottom);
    const int32_t w = DibWidth(picture), h = DibHeight(picture);
    // Shrinks the box to the picture's proportions, keeping its left and bottom edges. A 400 by
    // 200 picture needs a height of 108 in the 216 point box, so the top comes down; a 200 by 400
    // one would need 432, so the width becomes 108 instead.
    if (dropmaintainaspect && w > 0 && h > 0) {
      const float height = pictop - picbottom;
      const float hh = (picright - picleft) * h / w;
      if (hh > height)
        picright = picleft + height * w / h;
      else
        pictop = picbottom + hh;
    }
    // The box so far is measured from the visible page's corner; a page box need not start at 0,
    // 0.
    if (page) {
      picleft += page->pagebox.x1;
      picright += page->pagebox.x1;
      pictop += page->pagebox.y1;
      picbottom += page->pagebox.y1;
    }
    droppedpictures.push_back({file, picleft, pictop, picright, picbottom, angle});
    PlaceDroppedPicture(picture, angle);
    FreeDib(picture);
  }
  droppedpdfs << pdfs;
  if (!pdfs.isEmpty()) {
    std::vector<std::filesystem::path> toappend;
    for (const QString& f : pdfs) toappend.emplace_back(f.toStdString());
    AddPagesList(toappend);
  }
}

// The current row is -1 when there is none, and a current row may also be unselected; neither
// changes the folder.
void TMainForm::PrefListBoxDblClick() {
  const int row = PrefListBox->currentRow();
  if (row < 0 || row >= PrefListBox->count() || !PrefListBox->item(row)->isSelected()) return;
  SetShellFolder(PrefListBox->item(row)->text());
}

void TMainForm::PrefListBoxKeyPress(int key) {
  if (key == 13) PrefListBoxDblClick();
}

}  // namespace vellumor
