// Pictures written to and read back from files of a folder: each BMP file is named after its
// picture's place in the picture list.
#include <QDialog>
#include <QDir>
#include <QString>
#include <system_error>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/BrowseEdit.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

std::filesystem::path PictureFileIn(const std::filesystem::path& folder, uint32_t index) {
  return folder / ("out" + PadToFourDigits(std::to_string(index + 1)) + ".bmp");
}

}  // namespace

TMainForm::TPictureFilesResult TMainForm::SaveAllPicturesin(const std::filesystem::path& outfolder) {
  TPictureFilesResult result;
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    if (bilder[i].isform || !DecodePictureOnDemand(i)) continue;
    if (SaveDib(bilder[i].di, PictureFileIn(outfolder, i), kDibSaveBmp) == 1)
      ++result.done;
    else
      ++result.failed;
  }
  return result;
}

void TMainForm::LoadAllPicturesin(const std::filesystem::path& outfolder) {
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    if (b.isform) continue;
    // A picture that cannot be decoded keeps its file unread, so the record never takes a
    // picture for something it could not show.
    if (!DecodePictureOnDemand(i)) continue;
    const std::filesystem::path file = PictureFileIn(outfolder, i);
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

std::optional<std::filesystem::path> TMainForm::AskPictureFolder() {
  if (ShowModal(SelectFolderForm) != QDialog::Accepted) return std::nullopt;
  const QString folder = SelectFolderForm->DirectoryEdit1->Text();
  if (folder.isEmpty()) {
    ShowErrorMessage(Text(158));
    return std::nullopt;
  }
  QDir().mkpath(folder);
  return std::filesystem::path(folder.toStdU16String());
}

void TMainForm::LoadAllPicturesBtnExecute() {
  const std::optional<std::filesystem::path> folder = AskPictureFolder();
  if (!folder) return;
  LoadAllPicturesin(*folder);
  SetStateToModified();
  // The changed pictures show at once: the cached page pictures are out of date.
  DelAllPageBits();
  if (PaintBox1) PaintBox1->update();
  if (PaintBox4) PaintBox4->update();
}

void TMainForm::SaveAllPicturesBtnExecute() {
  const std::optional<std::filesystem::path> folder = AskPictureFolder();
  if (!folder) return;
  const TPictureFilesResult written = SaveAllPicturesin(*folder);
  if (written.failed > 0) ShowErrorMessage(QString::fromStdU16String(MessageText(5) + folder->u16string()));
}

}  // namespace vellumor
