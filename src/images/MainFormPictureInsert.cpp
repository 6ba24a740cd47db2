// The window's side of putting pictures on pages: the add-picture dialog's list and settings,
// the default placement of a bitmap, pages made from pictures, pictures behind pages, and the
// pictures that come from the clipboard and from files. The operators themselves are made and
// spliced by the document (DocumentPicturePlace.cpp).
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRadioButton>
#include <cmath>

#include "app/AddPicForm.h"
#include "app/ChangeGraphicsForm.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "core/Limits.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

// The private clipboard type: the device-independent bitmap block of the picture.
const QString kDibMime = QStringLiteral("application/x-vellumor-dib");

// Puts bitmaps on pages, whether they come from the clipboard, files, a scan or a drop. The usual
// path adds a picture record, selects its name in the add-picture dialog, sets picleft, pictop,
// picright and picbottom, and ends in AddNewPic, which builds the placement. That method takes its
// input from these shared members, specialrotation and the dialog's fields, so callers must set
// them first and put back what the user had chosen. Page numbers here count from 1, and 0 stands
// for no page box.
int32_t CurrentPage(const TMainForm& form) {
  return form.pageed ? static_cast<int32_t>(std::lround(form.pageed->value())) : 0;
}

}  // namespace

void TMainForm::BindPictureInsertCommands(QSet<QString>& bound) {
  AddPicForm.SetMaker([this] {
    auto* window = new TAddPicForm(this, this);
    WindowMade(window);
    return window;
  });
  MakeOnFirstUse(ChangeGraphicsForm);
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("FileExportasbitmap1", [this] { FileExportasbitmap1Click(); });
  bind("CopyPageasPictureBtn", [this] { CopyPageasPictureBtnExecute(); });
  bind("PastePictureFromClipboard", [this] { PastePictureFromClipboardExecute(); });
  bind("ImportPictures", [this] { ImportPicturesExecute(); });
  bind("AddPicToBackAction", [this] { AddPicToBackActionExecute(); });
  // The handlers from here to the end of the list are defined in MainFormPictureColours.cpp.
  bind("ConvertToCMYK", [this] { ConvertToCMYKExecute(); });
  bind("ConvertToRGB", [this] { ConvertToRGBExecute(); });
  bind("Action2", [this] { Action2Execute(); });
  bind("ConvertToBlackWhite", [this] { ConvertToBlackWhiteExecute(); });
  bind("Action20", [this] { Action20Execute(); });
  bind("SeparateBtn", [this] { SeparateBtnExecute(); });
  bind("SaveasCMYKBtn", [this] { SaveasCMYKBtnExecute(); });
  bind("SaveandEmbedAllFontsBtn", [this] { SaveandEmbedAllFontsBtnExecute(); });
  bind("SaveCMYKEmbeddedFontsBtn", [this] { SaveCMYKEmbeddedFontsBtnExecute(); });
  bind("SearchRepPictureBtn", [this] { SearchRepPictureBtnExecute(); });
}

// The qualified call reaches the free function; without the qualifier this method would call
// itself. An empty source gives an empty copy without a message, so callers still have to test
// poi.
dib TMainForm::MakeDIBCopy(const dib& di) {
  dib copy = vellumor::MakeDIBCopy(di);
  if (di.poi && !copy.poi) ShowMessage(Text(132), QString(), QMessageBox::Critical);
  return copy;
}

// PicturesOfPage counts pages from 0, hence the minus 1. AddNewPic searches the same page's
// pictures by name, so the list has to belong to the current page.
void TMainForm::FillPictureList() {
  TAddPicForm* dialog = AddPicForm;
  dialog->ComboBox1->clear();
  for (const TPictureEntry& e : PicturesOfPage(CurrentPage(*this) - 1))
    dialog->ComboBox1->addItem(QString::fromStdU16String(e.name));
  dialog->FormShow();
}

// Places the picture named in the dialog's list into the rectangle held in the members. It gives
// up silently on a rectangle without width or height, a page number out of range or a name the
// current page does not know.
void TMainForm::AddNewPic() {
  TAddPicForm* dialog = AddPicForm;
  if (picleft == picright || pictop == picbottom) return;
  const int32_t p = CurrentPage(*this);
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  if (!pages[static_cast<uint32_t>(p - 1)].contentdecoded) {
    ShowMessage(Text(53), QString(), QMessageBox::Critical);
    return;
  }
  const std::u16string name = dialog->ComboBox1->currentText().toStdU16String();
  const std::vector<TPictureEntry> here = PicturesOfPage(p - 1);
  uint32_t picture = 0;
  bool found = false;
  // The dialog yields only a name, so the picture's index is looked up here; the first entry with
  // that name wins.
  for (const TPictureEntry& e : here)
    if (e.name == name) {
      picture = e.index;
      found = true;
      break;
    }
  if (!found) return;
  TPicturePlacement placement;
  placement.rect = {picleft, pictop, picright, picbottom};
  placement.angle = dialog->WinkelEd->Value();
  placement.specialrotation = specialrotation;
  placement.inback = dialog->PasteinBackCheck->isChecked();
  // The dialog holds percentages and the graphics state takes fractions: 40 becomes 0.4.
  placement.gstate = AddGState(static_cast<float>(OpaCityForm->SOpaEd->Value() / 100),
                               static_cast<float>(OpaCityForm->FOpaEd->Value() / 100));
  placement.name = name;
  const bool series = dialog->AddToAllPagesCheck->isChecked();
  // A series runs from the start page in the given steps up to the last page; otherwise the
  // current page is the only target.
  const std::vector<int32_t> targets =
      series ? PageSeries(static_cast<int32_t>(std::trunc(dialog->StartPageEd->Value())),
                          static_cast<int32_t>(std::trunc(dialog->EveryxPageEd->Value())),
                          static_cast<int32_t>(pages.Count()))
             : std::vector<int32_t>{p};
  int32_t skipped = 0;
  PlacePictureOnPages(placement, targets, picture, series, skipped);
  if (series && skipped > 0)
    ShowMessage(QStringLiteral("Pages left out (the picture is not available there): ") + QString::number(skipped),
                QString(), QMessageBox::Information);
  RepaintView();
}

// Changes the caller's bitmap in place when it has 16 or 32 bits, and leaves freeing it to the
// caller. With no document open an empty one is made first, and the page count is tested again in
// case that gave no page.
void TMainForm::InsertDibIntoPDF(dib& di2) {
  if (pages.Count() == 0) FileNewandemptyPDFfile1Click();
  if (pages.Count() == 0 || !di2.poi) return;
  const int32_t bits = DibBitCount(di2);
  if (bits == 32 || bits == 16) DepthUpTo(di2, 24);
  TAddPicForm* dialog = AddPicForm;
  const double dpi = gdi::ScreenLogPixels();
  const double z = zoomed && zoomed->value() > 0 ? zoomed->value() : 100;
  // Turns screen pixels into points with the zoom taken out. At 96 dpi and 100 percent k is 0.75,
  // so the 10 pixel margin becomes 7.5 points; at 200 percent k is 0.375.
  const double k = 100 / z * 72 / dpi;
  picleft = static_cast<float>(10 * k);
  pictop = static_cast<float>((glpaintbox1height / 2 - 11) * k);
  // The starting frame is 432 points, or 6 inches, on each side.
  picright = picleft + 432;
  picbottom = pictop + 432;
  int32_t p = CurrentPage(*this);
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) {
    p = 1;
    if (pageed) pageed->setValue(1);
  }
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  dialog->WinkelEd->SetValue(AngleWithin180(page.rotate));
  FillPictureList();
  const uint32_t before = bilder.Count();
  dialog->AddNewDIBPicNow(di2, false, 0, 0);
  // An unchanged count means no record was added, and going on would place some older picture.
  if (bilder.Count() == before) return;
  // PDF heights grow upwards, so the larger value is the top: pictop 200 and picbottom 632 give a
  // top of 632 and a bottom of 200.
  TPictureRect r{std::min(picleft, picright), std::max(pictop, picbottom), std::max(picleft, picright),
                 std::min(pictop, picbottom)};
  if (dialog->SverHCheck->isChecked() && bilder.Count() > 0) {
    const TBild& b = bilder[bilder.Count() - 1];
    FitRectToPicture(r, b.width, b.height);
  }
  // The rectangle was worked out from a corner at 0, 0; adding the page box's origin moves it onto
  // pages whose box starts elsewhere.
  picleft = r.left + page.pagebox.x1;
  picright = r.right + page.pagebox.x1;
  pictop = r.top + page.pagebox.y1;
  picbottom = r.bottom + page.pagebox.y1;
  // A tick left from an earlier use would make AddNewPic repeat the picture over a series of
  // pages.
  dialog->AddToAllPagesCheck->setChecked(false);
  AddNewPic();
}

// The drop has already fixed the rectangle. It is kept in locals and written back after the record
// is made, so nothing the dialog does in between can shift the picture.
void TMainForm::PlaceDroppedPicture(const dib& picture, float angle) {
  TAddPicForm* dialog = AddPicForm;
  const float l = picleft, t = pictop, r = picright, b = picbottom;
  dialog->WinkelEd->SetValue(angle);
  FillPictureList();
  const uint32_t before = bilder.Count();
  dialog->AddNewDIBPicNow(picture, false, 0, 0);
  if (bilder.Count() == before) return;
  picleft = l, pictop = t, picright = r, picbottom = b;
  dialog->AddToAllPagesCheck->setChecked(false);
  specialrotation = false;
  AddNewPic();
}

// Owns the bitmap it is given and frees it on the paths after the first test. Each call makes a
// new page for the picture, or a new document if there is no valid current page.
void TMainForm::UseScannedDib(dib scandi) {
  if (!scandi.poi) return;
  const int32_t apag = CurrentPage(*this);
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) {
    // Later pictures of the same run are then appended. It also keeps an invalid apag away from
    // the page move at the end.
    ScanmodeAddPages = true;
    FileNewandemptyPDFfile1Click();
  } else {
    PagesAddnewandemptypage1Click();
  }
  if (pages.Count() == 0) {
    FreeDib(scandi);
    return;
  }
  const auto last = static_cast<int32_t>(pages.Count());
  if (pageed) pageed->setValue(last);
  TAddPicForm* dialog = AddPicForm;
  // The header may carry 0 as the size of an uncompressed bitmap, so it is set from the row length
  // and height before the copy is made.
  scandi.pmi->bmiHeader.biSizeImage = static_cast<uint32_t>(scandi.bytew * DibHeight(scandi));
  dib copy = MakeDIBCopy(scandi);
  // The size is read here because the source is freed on the next line, and the proportions are
  // needed further down.
  const int32_t w = DibWidth(scandi), h = DibHeight(scandi);
  FreeDib(scandi);
  if (!copy.poi) return;
  const std::u16string name = NewPictureName(afilename);
  AddNewPictureRecord(std::move(copy), name, false, nullptr, 0);
  // AddNewPic takes the name from the selected entry, so the new name is appended and selected.
  dialog->ComboBox1->addItem(QString::fromStdU16String(name));
  dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->count() - 1);
  dialog->AddToAllPagesCheck->setChecked(false);
  // The picture keeps its proportions and fills the page's height or width.
  const TPageBox& box = pages[static_cast<uint32_t>(last - 1)].mediabox;
  const float bw = box.x2 - box.x1, bh = box.y2 - box.y1;
  // The user's angle and background choice are set aside, as a scanned picture goes on upright and
  // in front; both return after AddNewPic.
  const float saved = static_cast<float>(dialog->WinkelEd->Value());
  const bool savedback = dialog->PasteinBackCheck->isChecked();
  dialog->WinkelEd->SetValue(0);
  dialog->PasteinBackCheck->setChecked(false);
  // On a page of 600 by 800, a picture of 1000 by 2000 would be 1200 high at full width, so it
  // gets height 800 and width 400. One of 2000 by 1000 gets width 600 and height 300, set against
  // the top edge.
  if (bw * static_cast<float>(h) / static_cast<float>(w) > bh) {
    picleft = box.x1;
    picright = box.x1 + bh * static_cast<float>(w) / static_cast<float>(h);
    picbottom = box.y1;
    pictop = box.y1 + bh;
  } else {
    picleft = box.x1;
    picright = box.x1 + bw;
    pictop = box.y1 + bh;
    picbottom = pictop - bw * static_cast<float>(h) / static_cast<float>(w);
  }
  specialrotation = false;
  AddNewPic();
  dialog->WinkelEd->SetValue(saved);
  dialog->PasteinBackCheck->setChecked(savedback);
  deinterpretall();
  // Outside the adding mode the new last page moves to where the user was, and the page box
  // follows it.
  if (!ScanmodeAddPages) {
    MoveLastPages(1, apag);
    if (pageed) pageed->setValue(apag);
  }
  deinterpretall();
  RepaintView();
}

void TMainForm::ImportPicturesExecute() {
  ScanmodeAddPages = true;
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog2"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(DibDialogFilters(GetDIBOpenFilter()));
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  ImportPictureFiles(dialog.selectedFiles());
}

// A file that cannot be read is reported and skipped, and the rest still go in. Each opened bitmap
// is handed over by move, so UseScannedDib frees it.
void TMainForm::ImportPictureFiles(const QStringList& files) {
  ScanmodeAddPages = true;
  for (const QString& file : files) {
    dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
    if (!picture.poi) {
      ShowMessage(Text(27) + file, QString(), QMessageBox::Critical);
      continue;
    }
    UseScannedDib(std::move(picture));
  }
}

// Expects a page number from 1 to the page count and the picture to be the last record; neither is
// checked here. It also sets the page box, because AddNewPic works on the page shown there.
void TMainForm::AddBackgroundPictureToPage(int32_t page, bool aspect, bool inback) {
  TAddPicForm* dialog = AddPicForm;
  if (pageed) pageed->setValue(page);
  specialrotation = false;
  const TPageRec& rec = pages[static_cast<uint32_t>(page - 1)];
  const TBild& b = bilder[bilder.Count() - 1];
  // The box's width and height: a box that does not start at 0 is covered all the same.
  const TBackgroundSize size = BackgroundPictureSize(rec.mediabox.x2 - rec.mediabox.x1,
                                                     rec.mediabox.y2 - rec.mediabox.y1, b.width, b.height,
                                                     rec.rotate, aspect);
  specialrotation = size.turned;
  // The frame starts at 0, 0 with its height in picbottom. For 595 by 842 the swap below gives top
  // 842 and bottom 0, and only then is the media box's origin added.
  picleft = 0;
  pictop = 0;
  picright = static_cast<float>(size.width);
  picbottom = static_cast<float>(size.height);
  const bool oldback = dialog->PasteinBackCheck->isChecked();
  dialog->PasteinBackCheck->setChecked(inback);
  dialog->WinkelEd->SetValue(AngleWithin180(rec.rotate));
  FillPictureList();
  dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->count() - 1);
  if (picleft > picright) std::swap(picleft, picright);
  if (picbottom > pictop) std::swap(picbottom, pictop);
  picleft += rec.mediabox.x1;
  picright += rec.mediabox.x1;
  pictop += rec.mediabox.y1;
  picbottom += rec.mediabox.y1;
  dialog->AddToAllPagesCheck->setChecked(false);
  AddNewPic();
  dialog->PasteinBackCheck->setChecked(oldback);
  // InsertDibIntoPDF does not set this flag itself, so a value left over would turn the next
  // pasted picture.
  specialrotation = false;
}

void TMainForm::AddPicToBackActionExecute() {
  if (pages.Count() == 0) return;
  TAddPicForm* dialog = AddPicForm;
  if (ShowModal(dialog->OpenDialog1) != QDialog::Accepted || dialog->OpenDialog1->selectedFiles().isEmpty()) return;
  const QString file = dialog->OpenDialog1->selectedFiles().first();
  dialog->OpenDialog1FileName = file;
  dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
  DIBCheckDepth16(picture);
  if (!picture.poi) {
    ShowMessage(Text(70) + file, QString(), QMessageBox::Warning);
    return;
  }
  TAddPicToBackForm* back = AddPicToBackForm;
  if (ShowModal(back) != QDialog::Accepted) {
    FreeDib(picture);
    return;
  }
  const bool all = back->AddPicCheck->isChecked();
  // A start of 0 means no page limits, which is how the choice of all pages is passed on.
  AddPictureToBackground(picture, all ? 0 : static_cast<int32_t>(back->PicPageEd->Value()),
                         all ? 0 : static_cast<int32_t>(back->PicPageEd2->Value()), back->SverHCheck->isChecked(),
                         back->PasteinBackCheck->isChecked(), back->FOpaEd->Value());
  FreeDib(picture);
}

// Adds a single record and places it on every chosen page. The opacity goes through the form's
// field because AddNewPic reads it there, and the old value returns at the end. Escape stops the
// loop, and pages already done keep the picture.
void TMainForm::AddPictureToBackground(const dib& picture, int32_t from, int32_t to, bool aspect, bool inback,
                                       double opacity) {
  TAddPicForm* dialog = AddPicForm;
  const double oldfill = OpaCityForm->FOpaEd->Value();
  OpaCityForm->FOpaEd->SetValue(opacity);
  const uint32_t before = bilder.Count();
  dialog->AddNewDIBPicNow(picture, false, 0, 0);
  if (bilder.Count() > before) {
    const auto count = static_cast<int32_t>(pages.Count());
    escapepressed = false;
    for (int32_t i = 1; i <= count && !escapepressed; ++i) {
      // The limits may come in either order: 5 and 2 cover pages 2 to 5.
      if (from > 0 && (i < std::min(from, to) || i > std::max(from, to))) continue;
      AddBackgroundPictureToPage(i, aspect, inback);
      SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / count));
      KeepResponsive();
    }
    SetProStatus(0);
  }
  OpaCityForm->FOpaEd->SetValue(oldfill);
  RepaintView();
}

// Offers the picture in up to three forms: the private block, which ClipboardPicture tries first,
// a BMP file if one can be written, and a general image for other programs.
void TMainForm::CopyDibToClipBoard(const dib& di) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !di.poi) return;
  auto* data = new QMimeData;
  const std::vector<uint8_t> block = DibToClipboardBlock(di);
  data->setData(kDibMime, QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  std::vector<uint8_t> bmp;
  if (SaveDib(di, bmp, kDibSaveBmp) == 1)
    data->setData(QStringLiteral("image/bmp"),
                  QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size())));
  // The copy has pixels of its own, so the clipboard's image stays valid after di is freed.
  data->setImageData(DibImage(di).copy());
  // The clipboard takes ownership of data, so it must not be deleted here.
  clipboard->setMimeData(data);
}

// Tries the formats in turn, and one that cannot be read falls through to the next. The result is
// empty if none works, and otherwise belongs to the caller.
dib TMainForm::ClipboardPicture() {
  dib out;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return out;
  if (data->hasFormat(kDibMime)) {
    const QByteArray block = data->data(kDibMime);
    out = DibFromClipboardBlock(std::span(reinterpret_cast<const uint8_t*>(block.constData()),
                                          static_cast<size_t>(block.size())));
    if (out.poi) return out;
  }
  if (data->hasFormat(QStringLiteral("image/bmp"))) {
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    // A larger block is not parsed; out stays empty and the general image gets its turn.
    if (bmp.size() <= limits::kMaxClipboardBlockBytes)
      out = OpenDib(std::span(reinterpret_cast<const uint8_t*>(bmp.constData()), static_cast<size_t>(bmp.size())),
                    kDibOpenBmp);
    if (out.poi) return out;
  }
  // Transparent parts on white, as on a page.
  if (data->hasImage())
    out = FlatDibFromImage(qvariant_cast<QImage>(data->imageData()), limits::kMaxCommandPicturePixels);
  return out;
}

// A clipboard without a picture is ignored silently; the message appears only when a picture is
// offered but cannot be read.
void TMainForm::PastePictureFromClipboardExecute() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !(data->hasFormat(kDibMime) || data->hasFormat(QStringLiteral("image/bmp")) || data->hasImage())) return;
  dib picture = ClipboardPicture();
  if (!picture.poi) {
    ShowMessage(Text(132), QString(), QMessageBox::Critical);
    return;
  }
  InsertDibIntoPDF(picture);
  FreeDib(picture);
}

// The field holds compression, so 20 is passed on as quality 80. After a cancel the old value must
// go back, because NormalJpegQuality reads the field directly and would otherwise use the rejected
// number.
void TMainForm::SetJPEGQualityExecute() {
  TSetJPEGQualForm* dialog = SetJPEGQualForm;
  const double kept = dialog->CompressEd->value();
  if (ShowModal(dialog) == QDialog::Accepted)
    SetJPEGQual(static_cast<int32_t>(std::trunc(100 - dialog->CompressEd->value())));
  else
    dialog->CompressEd->setValue(kept);
}

}  // namespace vellumor
