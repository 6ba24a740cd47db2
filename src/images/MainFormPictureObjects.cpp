// Commands on one picture object of the page (the context menu's object), and the page pictures:
// pages exported as picture files and the current page copied to the clipboard.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <cmath>

#include "app/AddPicForm.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// The save filter's extensions by its index (1 to 13).
const char* const kPictureSaveExtensions[14] = {"",     ".bmp", ".dib", ".gif", ".iff", ".jif", ".jpg",
                                                ".lbm", ".pcx", ".rle", ".tga", ".tif", ".jp2", ".png"};

// A bildnr of -1 marks a picture held by the page object itself and is accepted at once. Other
// values must be an index into bilder, whose record needs an object number or toinclude and must
// not be a form.
bool Replaceable(const TMainForm& form, const ttext& o) {
  if (o.bildnr == -1) return true;
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= form.bilder.Count()) return false;
  const TBild& b = form.bilder[static_cast<uint32_t>(o.bildnr)];
  return (b.obj > 0 || b.toinclude) && !b.isform;
}

}  // namespace

// Builds two parallel lists: the filter texts offered and, at the same position, their 1-based
// index in the full list. Callers need indexes to get from the chosen row back to the extension
// and format, since row 3 here is index 6, ".jpg".
TMainForm::TPictureSaveFilter TMainForm::PictureSaveFilter() {
  TPictureSaveFilter f;
  const QStringList all = DibDialogFilters(GetDIBSaveFilter());
  for (int32_t index : {1, 2, 5, 6, 12, 13}) {
    // A full list shorter than expected only drops entries; both lists skip the same one and stay
    // aligned.
    if (index - 1 >= all.size()) continue;
    f.filters << all[index - 1];
    f.indexes.push_back(index);
  }
  return f;
}

// Only a name without a suffix gets the filter's extension: "scan" with index 6 becomes
// "scan.jpg", while "scan.png" stays as typed. An index outside 1 to 13 adds nothing.
std::filesystem::path TMainForm::PictureFileWithExtension(const QString& chosen, int32_t filterindex) {
  QString name = chosen;
  if (QFileInfo(name).suffix().isEmpty() && filterindex >= 1 && filterindex <= 13)
    name += QString::fromLatin1(kPictureSaveExtensions[filterindex]);
  return std::filesystem::path(name.toStdU16String());
}

void TMainForm::DelPicClick() {
  ttext* o = PopupObject();
  if (!o) return;
  atext = o;
  o->highlighted = false;
  const int32_t page = o->page;
  // Object pages count from 1, while pages and DelPicFromPageSrc count from 0.
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return;
  // The deletion works with the object's stream positions in the page content, so a page whose
  // content is not decoded is refused with a message.
  if (!pages[static_cast<uint32_t>(page - 1)].contentdecoded) {
    ShowMessage(Text(53), QString(), QMessageBox::Critical);
    return;
  }
  DelPicFromPageSrc(*this, page - 1, o->streampos, o->streamend);
}

void TMainForm::SavePicClick() {
  ttext* o = PopupObject();
  if (!o) return;
  atext = o;
  // Values below -1 have no picture to save; -1 uses the object's own bilddi, and 0 or more is an
  // index into bilder.
  if (o->bildnr < -1) return;
  dib picture;
  if (o->bildnr == -1) {
    if (o->bilddi) picture = *o->bilddi;
  } else if (static_cast<uint32_t>(o->bildnr) < bilder.Count()) {
    if (bilder[static_cast<uint32_t>(o->bildnr)].isform) return;
    // Decoding has to come before di is read, because a record may not hold its bitmap yet.
    DecodePictureOnDemand(static_cast<uint32_t>(o->bildnr));
    picture = bilder[static_cast<uint32_t>(o->bildnr)].di;
  }
  const TPictureSaveFilter filter = PictureSaveFilter();
  QFileDialog dialog(this, QStringLiteral("Save as"));
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filter.filters);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const qsizetype at = filter.filters.indexOf(dialog.selectedNameFilter());
  // If the dialog reports a filter that is not in the list, the first format, ".bmp", is used.
  const int32_t index = at >= 0 ? filter.indexes[static_cast<size_t>(at)] : 1;
  const std::filesystem::path file = PictureFileWithExtension(dialog.selectedFiles().first(), index);
  // SaveDib numbers its formats two above the filter index, so ".jpg" (6) is passed as 8. A
  // picture without bits skips the call and gives the same message as a failed save.
  if (!picture.poi || SaveDib(picture, file, index + 2) != 1)
    ShowMessage(QString::fromStdU16String(MessageText(5) + file.u16string()), QString(), QMessageBox::Critical);
  o->highlighted = false;
  RepaintView();
}

void TMainForm::ReplacePicClick() {
  ttext* o = PopupObject();
  if (!o) return;
  atext = o;
  if (o->bildnr < -1) {
    ShowMessage(Text(84), Text(83), QMessageBox::Critical);
    return;
  }
  if (Replaceable(*this, *o)) {
    TAddPicForm* dialog = AddPicForm;
    if (ShowModal(dialog->OpenDialog1) == QDialog::Accepted && !dialog->OpenDialog1->selectedFiles().isEmpty()) {
      const QString file = dialog->OpenDialog1->selectedFiles().first();
      dialog->OpenDialog1FileName = file;
      dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
      DIBCheckDepth16(picture);
      if (!picture.poi) {
        ShowMessage(Text(70) + file, QString(), QMessageBox::Warning);
      } else {
        const bool xobject = o->bildnr >= 0;
        // The object number is copied before the bitmap is exchanged, so the call does not depend
        // on the member staying unchanged.
        const int32_t objnr = popupobjnr;
        if (xobject) o->imask = false;
        // The document is marked modified and the page bitmaps are dropped only when the exchange
        // succeeded; a refused picture leaves both as they were.
        if (SetPictureBitmap(objnr, std::move(picture))) {
          SetStateToModified();
          DelAllPageBits();
        }
      }
    }
  }
  // The object is looked up again, as the pointer from the start may no longer be valid after the
  // exchange.
  if (ttext* again = PopupObject()) again->highlighted = false;
  RepaintView();
}

// Returns the number of files written and adds the pages that could not be painted or saved to
// failed. Pages not reached after Escape appear in neither.
int32_t TMainForm::ExportPagesAsPictures(const std::filesystem::path& stem, const std::string& ext, int32_t format,
                                         double dpi, int32_t from, int32_t to, std::vector<int32_t>& failed) {
  const auto count = static_cast<int32_t>(pages.Count());
  // The upper bound is kept at 1 or more because std::clamp needs ordered bounds, even for an
  // empty document. With 5 pages, 0 to 9 becomes 1 to 5; 4 to 2 stays reversed and returns 0.
  from = std::clamp(from, 1, std::max(count, 1));
  to = std::clamp(to, 1, std::max(count, 1));
  if (count == 0 || from > to) return 0;
  // The painter's zoom is a percentage of the screen's resolution.
  const auto zoom = static_cast<float>(dpi * 100 / std::max(gdi::ScreenLogPixels(), 1));
  // A key press left from an earlier command would otherwise end the loop before its first page.
  escapepressed = false;
  int32_t written = 0;
  gdi::TCanvas nowhere;
  for (int32_t i = from; i <= to && !escapepressed; ++i) {
    if (pageed && static_cast<int32_t>(pageed->value()) != i) {
      deinterpretall();
      pageed->setValue(i);
    }
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / count));
    // Freed before painting, so that a page which yields no bitmap counts as failed and is not
    // saved with its predecessor's picture.
    FreeDib(theconvertdib);
    bool again = true;
    // Painting is repeated while again stays true, but at most 8 times, so a page that never
    // settles cannot hang the export.
    for (int pass = 0; again && pass < 8; ++pass)
      PaintPage(nowhere, i, zoom, false, 1, 0, 0, again, nullptr, false, true);
    std::filesystem::path file = stem;
    // The += operator joins the number to the file name itself, where /= would start a new path
    // component.
    file += PadToFourDigits(std::to_string(i)) + ext;
    if (theconvertdib.poi && !surfacetoolarge && SaveDib(theconvertdib, file, format) == 1)
      ++written;
    else
      failed.push_back(i);
    FreeDib(theconvertdib);
    KeepResponsive();
  }
  SetProStatus(0);
  return written;
}

void TMainForm::FileExportasbitmap1Click() {
  if (pages.Count() == 0) return;
  const TPictureSaveFilter filter = PictureSaveFilter();
  QFileDialog dialog(this, QStringLiteral("Save as"));
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filter.filters);
  // value(3) gives an empty string instead of failing when the list has fewer than four entries.
  dialog.selectNameFilter(filter.filters.value(3));  // ".jpg"
  TBitmapResolution* res = BitmapResolution;
  if (ShowModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
      ShowModal(res) == QDialog::Accepted) {
    // The dialog asks for compression, the opposite of quality: 25 becomes a quality of 75.
    SetJPEGQual(static_cast<int32_t>(std::trunc(100 - res->CompressEd->Value())));
    const qsizetype at = filter.filters.indexOf(dialog.selectedNameFilter());
    const int32_t index = at >= 0 ? filter.indexes[static_cast<size_t>(at)] : 6;
    std::filesystem::path file = PictureFileWithExtension(dialog.selectedFiles().first(), index);
    const std::string ext = file.extension().string();
    // The extension is taken off so that the page number can go between the stem and ext.
    file.replace_extension();
    int32_t from = 1, to = static_cast<int32_t>(pages.Count());
    if (res->RadioButton2->isChecked()) {
      from = static_cast<int32_t>(std::lround(res->frompageed->Value()));
      to = static_cast<int32_t>(std::lround(res->topageed->Value()));
    }
    std::vector<int32_t> failed;
    ExportPagesAsPictures(file, ext, index + 2, res->ResEd->Value(), from, to, failed);
    if (!failed.empty()) {
      QString list;
      for (int32_t p : failed) list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(p);
      ShowMessage(QString::fromStdU16String(MessageText(5)) + QString::fromStdU16String(file.u16string()) +
                      QStringLiteral(" (") + list + QStringLiteral(")"),
                  QString(), QMessageBox::Critical);
    }
  }
  // Runs after a cancelled dialog too, so the quality chosen for an export does not carry over to
  // later saves.
  SetJPEGQual(NormalJpegQuality());
  deinterpretall();
  RepaintView();
}

void TMainForm::CopyPageasPictureBtnExecute() {
  // Without a page field the number becomes 0, which the next check rejects.
  const int32_t p = pageed ? static_cast<int32_t>(std::lround(pageed->value())) : 0;
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  CopyPageToClipboard(p - 1);
}

}  // namespace vellumor
