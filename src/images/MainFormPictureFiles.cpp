// Pictures read back from files of a folder: every picture of the document replaced by the BMP
// file named after its place in the picture list, as the command that writes them names them.
#include <QDialog>
#include <QDir>
#include <QString>
#include <system_error>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/BrowseEdit.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::LoadAllPicturesin(const std::filesystem::path& outfolder) {
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    if (b.isform) continue;
    // A picture not decoded yet is decoded first; one that still has no pixels keeps its file
    // unread, so the record never takes a picture for something it could not show.
    if (!b.di.poi) {
      TBild* current = abild;
      TDirsScope scope(*this);
      bilder.GetObject(i);
      try {
        LoadOnePicture();
      } catch (const std::exception&) {
      }
      abild = current;
    }
    if (!b.di.poi) continue;
    const std::filesystem::path file = outfolder / ("out" + PadToFourDigits(std::to_string(i + 1)) + ".bmp");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    dib picture = OpenDib(file, kDibOpenBmp);
    if (!picture.poi) continue;
    // The record takes the new picture; one that reused an object already written becomes an
    // object of its own, so the writer stores the new pixels.
    FreeDib(b.di);
    b.di = std::move(picture);
    b.changed = true;
    if (b.toincludeonlyref) {
      b.toinclude = true;
      b.toincludeonlyref = false;
      b.obj = 0;
    }
    if (DibBitCount(b.di) > 2 && b.imagemask) b.imagemask = false;
  }
}

void TMainForm::LoadAllPicturesBtnExecute() {
  if (ShowModal(SelectFolderForm) != QDialog::Accepted) return;
  const QString folder = SelectFolderForm->DirectoryEdit1->Text();
  if (folder.isEmpty()) {
    ShowErrorMessage(Text(158));
    return;
  }
  // The folder is made when it is missing, as the command that writes the pictures would.
  QDir().mkpath(folder);
  LoadAllPicturesin(std::filesystem::path(folder.toStdU16String()));
  // The changed pictures show at once: the cached page pictures are out of date.
  DelAllPageBits();
  if (PaintBox1) PaintBox1->update();
  if (PaintBox4) PaintBox4->update();
}

}  // namespace vellumor
