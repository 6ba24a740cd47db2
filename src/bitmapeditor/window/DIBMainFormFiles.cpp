// The editor window's file, clipboard and selection commands. The clipboard carries the packed
// bitmap block under the program's private type, the selection mask beside it, and an image for
// other programs; a paste takes the private block, else any image as 24 bits.
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "bitmapeditor/ColorDepth.h"
#include "bitmapeditor/EditorClipboard.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "bitmapeditor/window/EditorColourDialogs.h"
#include "bitmapeditor/window/ImageDialogs.h"
#include "core/Limits.h"
#include "core/Translation.h"
#include "images/BitmapUtilities.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

QString MessageString(int n) { return QString::fromStdU16String(TranslatedText(n)); }

// The extensions "Save" remembers, as format numbers 3 to 14 (index + 3).
const char* const kSaveExtensions[] = {"BMP", "DIB", "GIF", "IFF", "JIF", "JPG", "LBM", "PCX", "RLE", "TGA", "TIF", "JP2"};
// The extension "Save as" adds, by save filter entry from 1.
const char* const kAddedExtensions[] = {".bmp", ".dib", ".gif", ".iff", ".jif", ".jpg", ".lbm",
                                        ".pcx", ".rle", ".tga", ".tif", ".jp2", ".png"};

// The path is built from UTF-16, so characters outside the local 8-bit code page survive in file
// names.
std::filesystem::path FilePath(const QString& file) { return std::filesystem::path(file.toStdU16String()); }

// Writes entries 0 to n - 1 with no check of its own, so the caller must pass a source of at least
// n entries and a bitmap whose palette holds as many.
void FillPalette(dib& d, const PALETTEENTRY* entries, int n) {
  for (int i = 0; i < n; ++i) SetDibColor(d, i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
}

}  // namespace

// True means the caller may go on and replace the picture. After "Yes" the outcome is read back
// from the frame's changed flag, because saving returns nothing: a cancelled dialog or a failed
// write leaves the flag set, and the caller then stops.
bool TDIBMainForm::AskSaveChanges() {
  if (!MDIChild1->changed) return true;
  const QMessageBox::StandardButton answer =
      ShowMessage(MessageString(106), MessageString(85), QMessageBox::Critical,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::No) return true;
  // Cancel, and closing the box without a choice, count as a refusal.
  if (answer != QMessageBox::Yes) return false;
  FileSaveItemClick();
  return !MDIChild1->changed;
}

void TDIBMainForm::FileNewItemClick() {
  TNewForm dialog(this);
  if (!AskSaveChanges()) return;
  // Entry 3 is the 24-bit choice, so a new picture starts in true colour unless the user picks
  // another depth.
  dialog.TiefeBox->setCurrentIndex(3);
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  const int item = dialog.TiefeBox->currentIndex();
  const int32_t bits = item == 0 ? 1 : item == 1 ? 4 : item == 2 ? 8 : 24;
  dib picture;
  newdib(picture, static_cast<int32_t>(dialog.BreitEdit->value()), static_cast<int32_t>(dialog.HochEdit->value()), bits);
  // newdib reports failure through a null pixel pointer. The test must come before the palette and
  // the pixels are written.
  if (!picture.poi) {
    ShowErrorMessage(MessageString(132));
    return;
  }
  if (bits == 4) FillPalette(picture, StandardPalette16().data(), 16);
  if (bits == 8) FillPalette(picture, StandardPalette256().data(), 256);
  // Every byte becomes 255. That is white at 24 bits, but with a palette it is an index: 255 at 8
  // bits, 15 for both halves of a byte at 4 bits, 1 for each pixel at 1 bit. The colour seen there
  // is the last palette entry.
  std::memset(picture.poi, 255, static_cast<size_t>(picture.bytew) * static_cast<size_t>(DibHeight(picture)));
  if (NewWindow(std::move(picture), u"NONAME", false)) {
    // A new picture has no file yet: "Save" must not write over the one last opened.
    MDIChild1->cansave = false;
    MDIChild1->SaveFilename.clear();
  }
}

void TDIBMainForm::FileOpenItemClick() {
  if (!AskSaveChanges()) return;
  if (ShowModal(OpenDialog) != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty()) return;
  const QString file = OpenDialog->selectedFiles().first();
  // The folder is kept even if the file then fails to load, so the next dialog opens in the same
  // place.
  OpenDialog->setDirectory(QFileInfo(file).absolutePath());
  OpenPictureFile(file);
}

// Swaps the frame's picture while keeping its name and save target. The target fields are copied
// first and written back after the load, so the caller must set WinName before the call, while a
// new save target can be set afterwards.
void TDIBMainForm::TakeOpenedPicture(dib picture) {
  TMDIChild& f = *MDIChild1;
  const std::u16string name = f.WinName;
  const bool cansave = f.cansave;
  const std::u16string target = f.SaveFilename;
  const int32_t format = f.SaveFormat;
  // Loading empties the selection, the floating picture and the undo store, as taking a
  // picture does: buffers of the old size must not be drawn into the new one.
  f.LoadPicture(std::move(picture), name);
  f.cansave = cansave, f.SaveFilename = target, f.SaveFormat = format;
}

// Loads into a local bitmap and touches the frame after the read, the depth change and the
// allocation test have succeeded. A failed open therefore returns false with the old picture, name
// and save target still in place.
bool TDIBMainForm::OpenPictureFile(const QString& file) {
  dib picture = OpenDib(FilePath(file), kDibOpenAuto);
  if (!picture.poi) {
    ShowErrorMessage(MessageString(27) + file);
    ProgressMessage(0);
    UpdateAllColors();
    UpdateMenuItems();
    return false;
  }
  // Pictures of 16 and 32 bits are raised to 24. The conversion may leave no pixels, which is why
  // picture.poi is tested a second time below.
  if (DibBitCount(picture) == 16 || DibBitCount(picture) == 32) DepthUpTo(picture, 24);
  // This one-bit mask of the picture's size is an allocation test: it is freed again unused, and a
  // failure ends the open before the current picture is given up.
  dib mask;
  newdib(mask, DibWidth(picture), DibHeight(picture), 1);
  if (!picture.poi || !mask.poi) {
    ShowMessage(QStringLiteral("Could not create bitmap."), MessageString(132), QMessageBox::Critical);
    UpdateAllColors();
    UpdateMenuItems();
    return false;
  }
  FreeDib(mask);
  TMDIChild& f = *MDIChild1;
  // The name must be set first, since TakeOpenedPicture reads it from the frame and hands it to
  // LoadPicture.
  f.WinName = QFileInfo(file).fileName().toStdU16String();
  TakeOpenedPicture(std::move(picture));
  // The target starts as "cannot save" with format 3, and a listed extension changes both.
  // "photo.jpg" matches index 5 and gives format 8. An extension outside the list, such as PNG,
  // leaves cansave false, so "Save" goes to "Save as".
  f.cansave = false;
  f.SaveFormat = 3;
  const QString ext = QFileInfo(file).suffix().toUpper();
  for (int i = 0; i < 12; ++i)
    if (ext == QLatin1String(kSaveExtensions[i])) {
      f.cansave = true;
      f.SaveFormat = i + 3;
    }
  // The file name is stored even when cansave is false. FileSaveItemClick tests cansave before it
  // uses the name.
  f.SaveFilename = file.toStdU16String();
  f.UpdateCaption();
  PalPaintBoxPaint();
  UpdateAllColors();
  UpdateMenuItems();
  return true;
}

// Writes the picture and returns true on success. It leaves changed, the name and the save target
// alone: the two callers update them after a true result, so a failed save still counts as
// unsaved.
bool TDIBMainForm::SavePictureAs(const QString& file, int32_t format) {
  const bool jpeg = format == kDibSaveJif || format == kDibSaveJpeg;
  int32_t quality = 0;
  // Cancelling the quality dialog ends the save without a message and before the file's
  // permissions are altered.
  if (jpeg && !AskJpegQuality(this, quality)) return false;
  // Adds the owner's write permission to the file's present ones, so that an existing file marked
  // read-only can be overwritten.
  QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner);
  // The document's pictures keep the program's quality, not the editor's.
  const int32_t result = jpeg ? SaveWithJpegQuality(MDIChild1->di, FilePath(file), format, quality)
                              : SaveDib(MDIChild1->di, FilePath(file), format);
  // A result of 1 is the one value taken as success.
  if (result != 1) {
    ShowInfoMessage(MessageString(5) + file);
    return false;
  }
  return true;
}

void TDIBMainForm::FileSaveItemClick() {
  TMDIChild& f = *MDIChild1;
  if (!f.cansave) {
    FileSaveAsItemClick();
    return;
  }
  const QString file = QString::fromStdU16String(f.SaveFilename);
  // The changed flag may be cleared only past this point, because AskSaveChanges takes a cleared
  // flag as proof that the file was written.
  if (!SavePictureAs(file, f.SaveFormat)) return;
  f.changed = false;
  f.WinName = QFileInfo(file).fileName().toStdU16String();
  f.UpdateCaption();
}

void TDIBMainForm::FileSaveAsItemClick() {
  if (ShowModal(SaveDialog) != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty()) return;
  QString file = SaveDialog->selectedFiles().first();
  SaveDialog->setDirectory(QFileInfo(file).absolutePath());
  const qsizetype at = SaveDialog->nameFilters().indexOf(SaveDialog->selectedNameFilter());
  // The position of the chosen filter decides the format, whatever extension the user typed. The
  // sixth filter gives entry 6, the extension ".jpg" and format 8. A filter that is not found
  // counts as entry 1, ".bmp".
  const int entry = at >= 0 && at < 13 ? static_cast<int>(at) + 1 : 1;
  // An extension is added just when the name has none. This must happen before the save, so that
  // the file written and the name remembered agree.
  if (QFileInfo(file).suffix().isEmpty()) file += QLatin1String(kAddedExtensions[entry - 1]);
  if (!SavePictureAs(file, entry + 2)) return;
  TMDIChild& f = *MDIChild1;
  f.changed = false;
  f.cansave = true;
  // The entry is stored as format number, 3 to 15, so the next "Save" writes the same format
  // without asking for a name.
  f.SaveFormat = entry + 2;
  f.SaveFilename = file.toStdU16String();
  f.WinName = QFileInfo(file).fileName().toStdU16String();
  f.UpdateCaption();
}

// Returns true once the clipboard is seen to hold the private type. CutItemClick relies on this
// result before it deletes anything.
bool TDIBMainForm::CopyItemClick() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  TClipboardCopy copy = CopyFrameSelection(*MDIChild1);
  if (!copy.picture.poi) return false;
  // The clipboard takes ownership of this object in setMimeData, so it must not be deleted here.
  auto* data = new QMimeData;
  const std::vector<uint8_t> block = DibToClipboardBlock(copy.picture);
  data->setData(QString::fromLatin1(kEditorDibMime),
                QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
  const std::vector<uint8_t> mask = MaskToClipboardBlock(copy.mask);
  data->setData(SelFormat, QByteArray(reinterpret_cast<const char*>(mask.data()), static_cast<qsizetype>(mask.size())));
  // The deep copy gives the image its own pixels, because copy.picture goes away when the method
  // returns while the clipboard data lives on.
  data->setImageData(DibImage(copy.picture).copy());
  clipboard->setMimeData(data);
  // The clipboard is read back instead of trusting the call, since the system may refuse the new
  // contents.
  const QMimeData* now = clipboard->mimeData();
  return now && now->hasFormat(QString::fromLatin1(kEditorDibMime));
}

void TDIBMainForm::CutItemClick() {
  // Deleting what never reached the clipboard would lose it.
  if (CopyItemClick()) Lschen1Click();
}

// Removes a floating picture, or paints the selected pixels in col2. The undo step comes first,
// and nothing is deleted if it cannot be stored.
void TDIBMainForm::Lschen1Click() {
  TMDIChild& f = *MDIChild1;
  if (!f.di.poi || !f.SaveForUndo()) return;
  if (f.DragingNotFinished) {
    // The copy moves as many bytes as di holds, so tempdi must have the same row width and height.
    if (f.tempdi.poi && f.tempdi.bytew == f.di.bytew && DibHeight(f.tempdi) == DibHeight(f.di))
      std::memcpy(f.di.poi, f.tempdi.poi, static_cast<size_t>(f.di.bytew) * static_cast<size_t>(DibHeight(f.di)));
    // The mask is zeroed and the selection switched off before FinishDraging runs, so no selected
    // pixel is left when the drag ends.
    std::memset(f.seldib.poi, 0, static_cast<size_t>(f.seldib.bytew) * static_cast<size_t>(DibHeight(f.seldib)));
    f.selaktiv = false;
    f.FinishDraging();
  } else {
    const int32_t w = DibWidth(f.di), h = DibHeight(f.di);
    // With no active selection the whole picture is the target. Right and Bottom are inclusive: a
    // picture 100 wide gets 0 to 99. selaktiv stays false, so the loop does not consult the mask.
    if (!f.selaktiv) f.selrect = {0, 0, w - 1, h - 1};
    const TPixelRect r = f.selrect;
    // The rectangle is cut to the picture's edges, because it may reach beyond them and both pixel
    // calls need valid coordinates.
    for (int32_t y = std::max(r.Top, 0); y <= std::min(r.Bottom, h - 1); ++y)
      for (int32_t x = std::max(r.Left, 0); x <= std::min(r.Right, w - 1); ++x)
        if (!f.selaktiv || getpixel(f.seldib, x, y) != 0) setpixel(f.di, x, y, f.col2);
  }
  f.PaintBox1Paint();
  UpdateMenuItems();
}

void TDIBMainForm::Zwischenablagelschen1Click() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
  UpdateMenuItems();
}

// Returns a bitmap with a null pixel pointer when nothing usable is there. A private block that
// cannot be decoded is no error: the image beside it is tried next.
dib TDIBMainForm::ClipboardDib() {
  dib out;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return out;
  const QString dibType = QString::fromLatin1(kEditorDibMime);
  if (data->hasFormat(dibType)) {
    const QByteArray block = data->data(dibType);
    out = DibFromClipboardBlock(
        std::span(reinterpret_cast<const uint8_t*>(block.constData()), static_cast<size_t>(block.size())));
    if (out.poi) return out;
  }
  if (!data->hasImage()) return out;
  // The pixel limit bounds the memory that an image from another program can claim.
  return FlatDibFromImage(qvariant_cast<QImage>(data->imageData()), limits::kMaxCommandPicturePixels);
}

void TDIBMainForm::AlsBild1Click() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  // An empty clipboard ends the command quietly. The message further down is for data that is
  // present but cannot be turned into a picture.
  if (!data || !(data->hasFormat(QString::fromLatin1(kEditorDibMime)) || data->hasImage())) return;
  dib picture = ClipboardDib();
  if (!picture.poi) {
    ShowErrorMessage(MessageString(132));
    return;
  }
  if (DibBitCount(picture) == 16 || DibBitCount(picture) == 32) DepthUpTo(picture, 24);
  if (NewWindow(std::move(picture), u"", false)) {
    // A pasted picture belongs to no file, so "Save" must ask for a name.
    MDIChild1->cansave = false;
    MDIChild1->SaveFilename.clear();
  }
}

void TDIBMainForm::AlsAuswahl1Click() {
  // PasteAlsAuswahl reads this flag when it starts the drag, so it has to be set before the call.
  AusTrans = false;
  PasteAlsAuswahl();
}

void TDIBMainForm::AlstransparenteAuswahl1Click() {
  AusTrans = true;
  PasteAlsAuswahl();
}

// Pastes the clipboard as a floating picture over the current one, with its mask if one was
// copied. The picture must have the frame's depth before it is handed to InitDraging.
void TDIBMainForm::PasteAlsAuswahl() {
  TMDIChild& f = *MDIChild1;
  if (!f.di.poi || !f.SaveForUndo()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !(data->hasFormat(QString::fromLatin1(kEditorDibMime)) || data->hasImage())) return;
  dib picture = ClipboardDib();
  if (!picture.poi) {
    ShowErrorMessage(MessageString(132));
    return;
  }
  // The old mask goes first; otherwise a clipboard without a mask would reuse the one from an
  // earlier paste.
  FreeDib(savesel);
  if (data->hasFormat(SelFormat)) {
    const QByteArray block = data->data(SelFormat);
    // An empty block, or one whose first byte is 7, carries no mask and the paste is unmasked.
    // Otherwise the mask is read with the pasted picture's width and height.
    if (!block.isEmpty() && static_cast<uint8_t>(block[0]) != 7)
      savesel = MaskFromClipboardBlock(
          std::span(reinterpret_cast<const uint8_t*>(block.constData()), static_cast<size_t>(block.size())),
          DibWidth(picture), DibHeight(picture));
  }
  // The order matters: 16 and 32 bits become 24 first, and the comparison with the frame's depth
  // then decides whether a further conversion is needed.
  if (DibBitCount(picture) == 16 || DibBitCount(picture) == 32) DepthUpTo(picture, 24);
  if (DibBitCount(picture) != DibBitCount(f.di)) MakeCompatibleDib(f.di, picture);
  // Whether there is a mask must be noted before savesel is moved from.
  const bool masked = savesel.poi != nullptr;
  dib mask = std::move(savesel);
  f.InitDraging(std::move(picture), std::move(mask), masked, AusTrans, 99, true);
  UpdateMenuItems();
}

void TDIBMainForm::Allesauswhlen1Click() { MDIChild1->SelectAll(); }

void TDIBMainForm::Nichtauswhlen1Click() {
  MDIChild1->SelectNone();
  UpdateMenuItems();
}

void TDIBMainForm::Auswahlumkeheren1Click() { MDIChild1->SelectInvert(); }

}  // namespace vellumor
