// The colour commands (CMYK, RGB, grey, black and white, visible text, the four-plate
// separation) and the batch picture commands (the CMYK and font saves, one picture replaced in
// every file of a folder). Conversions run through the repair pass, which writes every colour
// under the switches set around it; pictures go through ConvertAllPics.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <system_error>

#include "app/AddPicForm.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"
#include "writer/SaveVariants.h"

namespace vellumor {

namespace {

// The pages' content as it is now; restored, it undoes a rewriting pass and drops the undo levels
// the pass made, without touching those the user made.
struct TContentSnapshot {
  struct TPage {
    TPageContent content;
    int32_t contentlen = 0;
    bool changed = false;
  };
  std::vector<TPage> pages;
  TDocument::TUndoMark undo;
  explicit TContentSnapshot(TDocument& d) : undo(d.UndoMark()) {
    pages.resize(d.pages.Count());
    for (uint32_t i = 0; i < d.pages.Count(); ++i) {
      pages[i].content.ShareWith(d.pages[i].content);
      pages[i].contentlen = d.pages[i].contentlen;
      pages[i].changed = d.pages[i].changed;
    }
  }
  void Restore(TDocument& d) const {
    for (uint32_t i = 0; i < d.pages.Count() && i < pages.size(); ++i) {
      d.pages[i].content.ShareWith(pages[i].content);
      d.pages[i].contentlen = pages[i].contentlen;
      d.pages[i].changed = pages[i].changed;
    }
    d.DropUndoLevelsSince(undo);
    d.deinterpretall();
  }
};

// The pictures as they are now: a conversion gives them new bitmaps (the old ones stay held here,
// the records share their blocks) and new colour keys.
struct TPictureSnapshot {
  struct TPicture {
    dib di;
    bool changed = false, toinclude = false, toincludeonlyref = false;
    int32_t obj = 0;
    int32_t transmask[8] = {};
  };
  std::vector<TPicture> pictures;
  explicit TPictureSnapshot(const TDocument& d) {
    pictures.resize(d.bilder.Count());
    for (uint32_t i = 0; i < d.bilder.Count(); ++i) {
      const TBild& b = d.bilder[i];
      TPicture& p = pictures[i];
      p.di = b.di;
      p.changed = b.changed, p.toinclude = b.toinclude, p.toincludeonlyref = b.toincludeonlyref, p.obj = b.obj;
      std::copy(std::begin(b.transmask), std::end(b.transmask), p.transmask);
    }
  }
  void Restore(TDocument& d) const {
    for (uint32_t i = 0; i < d.bilder.Count() && i < pictures.size(); ++i) {
      TBild& b = d.bilder[i];
      const TPicture& p = pictures[i];
      if (b.di.poi != p.di.poi) {
        FreeDib(b.di);
        b.di = p.di;
      }
      b.changed = p.changed, b.toinclude = p.toinclude, b.toincludeonlyref = p.toincludeonlyref, b.obj = p.obj;
      std::copy(std::begin(p.transmask), std::end(p.transmask), b.transmask);
    }
  }
};

// The repair pass under the switches set around it; Escape part way gives every page its content
// back, the modified mark and the CMYK option as they were.
void RepairPassOrPutBack(TMainForm& form, bool wasusingcmyk) {
  const TContentSnapshot content(form);
  const bool wasmodified = form.modifieddocument;
  form.RepaitFileActionExecute();
  if (!form.escapepressed) return;
  content.Restore(form);
  if (form.UseCMYK) form.UseCMYK->setChecked(wasusingcmyk);
  form.usecmykcolors = wasusingcmyk;
  if (!wasmodified) form.SetStateToNotModified();
  form.escapepressed = false;
  form.DelAllPageBits();
  form.RepaintView();
}

void RemoveQuietly(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

bool TMainForm::AskSaveModifiedFirst() {
  if (!modifieddocument) return true;
  const auto answer =
      ShowMessage(Text(157), Text(82), QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Yes) {
    SaveWasSuccessful = false;
    SaveActionExecute();
    return SaveWasSuccessful;
  }
  return true;
}

bool TMainForm::ConvertAllPicsWithProgress() {
  const uint32_t count = bilder.Count();
  escapepressed = false;
  bool stopped = false;
  ConvertAllPics([&](uint32_t i) {
    SetProStatus(count ? static_cast<int32_t>(int64_t{i} * 100 / count) : 0);
    KeepResponsive();
    stopped = escapepressed;
    return stopped;
  });
  SetProStatus(0);
  DelAllPageBits();
  return !stopped;
}

void TMainForm::ConvertEverything() {
  // Escape at any step brings the document back as it was: pictures, pages and modified mark.
  const TPictureSnapshot pictures(*this);
  const TContentSnapshot content(*this);
  const bool wasmodified = modifieddocument;
  bool stopped = !ConvertAllPicsWithProgress();
  if (!stopped) {
    RepaitFileActionExecute();
    stopped = escapepressed;
  }
  if (!stopped) {
    ConvertInlinePictures([this](int32_t page) {
      SetProStatus(static_cast<int32_t>(int64_t{page} * 100 / std::max<uint32_t>(pages.Count(), 1)));
      KeepResponsive();
      return !escapepressed;
    });
    stopped = escapepressed;
  }
  SetProStatus(0);
  if (stopped) {
    pictures.Restore(*this);
    content.Restore(*this);
    if (!wasmodified) SetStateToNotModified();
    escapepressed = false;
  }
  DelAllPageBits();
  RepaintView();
}

void TMainForm::ConvertToCMYKExecute() {
  const bool wasusingcmyk = UseCMYK && UseCMYK->isChecked();
  tograyscale = false;
  if (UseCMYK) UseCMYK->setChecked(true);
  RepairPassOrPutBack(*this, wasusingcmyk);
}

void TMainForm::ConvertToRGBExecute() {
  const bool wasusingcmyk = UseCMYK && UseCMYK->isChecked();
  tograyscale = false;
  if (UseCMYK) UseCMYK->setChecked(false);
  RepairPassOrPutBack(*this, wasusingcmyk);
}

void TMainForm::Action2Execute() {
  tograyscale = true;
  ConvertEverything();
  tograyscale = false;
}

void TMainForm::ConvertToBlackWhiteExecute() {
  TBlackWhiteTresholdForm* dialog = BlackWhiteTresholdForm;
  if (ShowModal(dialog) != QDialog::Accepted) return;
  toblackwhitetreshold = static_cast<int32_t>(std::trunc(dialog->TrennED->value() * 255 / 100));
  toblackwhite = true;
  ConvertEverything();
  toblackwhite = false;
}

void TMainForm::Action20Execute() {
  maketextvisible = true;
  RepairPassOrPutBack(*this, UseCMYK && UseCMYK->isChecked());
  maketextvisible = false;
}

void TMainForm::SeparateBtnExecute() {
  if (pages.Count() == 0 || !AskSaveModifiedFirst()) return;
  const std::filesystem::path decrpt = UniqueTempFileName("decrpt", ".pdf");
  const std::filesystem::path plates[4] = {UniqueTempFileName("decrptc", ".pdf"), UniqueTempFileName("decrptm", ".pdf"),
                                           UniqueTempFileName("decrpty", ".pdf"), UniqueTempFileName("decrptk", ".pdf")};
  const std::filesystem::path sep = UniqueTempFileName("decrptsep", ".pdf");
  const std::filesystem::path original = afilename;
  const bool wasmodified = modifieddocument;
  auto cleanup = [&] {
    RemoveQuietly(decrpt);
    for (const auto& p : plates) RemoveQuietly(p);
    RemoveQuietly(sep);
  };
  if (SavePDFNEW(decrpt) != 1) {
    cleanup();
    return;
  }
  bool* switches[4] = {&tocyan, &tomagenta, &toyellow, &toblack};
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    if (i > 0 && openfilenow(decrpt) != 0) {
      ok = false;
      break;
    }
    *switches[i] = true;
    ConvertEverything();
    *switches[i] = false;
    ok = !escapepressed && SavePDFNEW(plates[i]) == 1;
  }
  if (ok) ok = AddPDFs2One(sep, {plates[0], plates[1], plates[2], plates[3]}) == 1 && openfilenow(sep) == 0;
  if (ok) {
    afilename.clear();
    SetStateToNotModified();
  } else {
    // The document as it was: its saved copy, under its own name and state.
    openfilenow(decrpt);
    afilename = original;
    if (wasmodified) SetStateToModified(); else SetStateToNotModified();
    ShowMessage(QString::fromStdU16String(MessageText(5) + sep.u16string()), QString(), QMessageBox::Critical);
  }
  cleanup();
  deinterpretall();
  RepaintView();
}

void TMainForm::SaveasCMYKBtnExecute() {
  if (pages.Count() == 0) return;
  TShrinkPDFForm* shrink = ShrinkPDFForm;
  shrink->BWList->setCurrentIndex(0);
  shrink->PalettePics->setCurrentIndex(0);
  shrink->TrueColorPics->setCurrentIndex(0);
  const bool oldgray = tograyscale;
  const bool oldcmyk = UseCMYK && UseCMYK->isChecked();
  const bool wasmodified = modifieddocument;
  const TContentSnapshot snapshot(*this);
  tograyscale = false;
  if (UseCMYK) UseCMYK->setChecked(true);
  // The pass is undone from the snapshot: it leaves no undo level of its own behind.
  const bool oldnosave = nosaveundo;
  nosaveundo = true;
  RepaitFileActionExecute();
  nosaveundo = oldnosave;
  tograyscale = oldgray;
  if (UseCMYK) UseCMYK->setChecked(oldcmyk);
  usecmykcolors = oldcmyk;
  {
    const TVariantQualities qualities;
    SetCmykPictureSwitches(*this);
    SaveWasSuccessful = false;
    SaveBtnClick();
    saveascmykpictures = false;
    shrinkpdfnow = false;
  }
  // The converted content went to the file; the document shows what it had before.
  snapshot.Restore(*this);
  if (!SaveWasSuccessful && !wasmodified) SetStateToNotModified();
  RepaintView();
}

void TMainForm::SaveandEmbedAllFontsBtnExecute() {
  if (pages.Count() == 0) return;
  embedallfonts = true;
  TryToLoadAllFonts();
  SaveBtnClick();
  embedallfonts = false;
}

void TMainForm::SaveCMYKEmbeddedFontsBtnExecute() {
  if (pages.Count() == 0) return;
  embedallfonts = true;
  TryToLoadAllFonts();
  SaveasCMYKBtnExecute();
  embedallfonts = false;
}

TMainForm::TFolderReplaceResult TMainForm::ReplacePicturesInFolder(const std::filesystem::path& folder,
                                                                   const dib& search, const dib& replacement,
                                                                   int32_t tolerance) {
  TFolderReplaceResult result;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code ec2;
    if (entry.is_directory(ec2)) continue;
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pdf") files.push_back(entry.path());
  }
  escapepressed = false;
  for (size_t i = 0; i < files.size() && !escapepressed; ++i) {
    SetProStatus(static_cast<int32_t>(i * 100 / files.size()));
    KeepResponsive();
    // A file that does not open is never written over.
    if (!openthePDFnow(files[i]) || pages.Count() == 0) {
      ++result.failed;
      continue;
    }
    if (ReplaceMatchingPictures(search, replacement, tolerance) == 0) {
      ++result.unchanged;
      continue;
    }
    // Through the save of the window: a protected file stays protected as it was.
    if (SaveDocumentTo(files[i], false) == 1)
      ++result.changed;
    else
      ++result.failed;
  }
  SetProStatus(0);
  return result;
}

void TMainForm::SearchRepPictureBtnExecute() {
  TBatchReplacePicturesForm* dialog = BatchReplacePicturesForm;
  const QString filter = QStringLiteral(
      "All pictures|*.bmp;*.dib;*.jpg;*.jpeg;*.jif;*.jpe;*.png;*.jp2;*.j2k;*.jpx|All files|*");
  dialog->FilenameEdit1->Filter = filter;
  dialog->FilenameEdit2->Filter = filter;
  if (ShowModal(dialog) != QDialog::Accepted) {
    RepaintView();
    return;
  }
  auto load = [](const QString& file) {
    dib picture = OpenDib(std::filesystem::path(file.toStdU16String()), kDibOpenAuto);
    if (!picture.poi) ShowMessage(Text(186) + file, QString(), QMessageBox::Critical);
    return picture;
  };
  dib search = load(dialog->FilenameEdit1->Text());
  if (!search.poi) return;
  DepthUpTo(search, 24);
  dib replacement = load(dialog->FilenameEdit2->Text());
  if (!replacement.poi) return;
  const auto tolerance = static_cast<int32_t>(std::trunc(dialog->TolEd->Value()));
  if (!AskSaveModifiedFirst()) return;
  const std::filesystem::path mine = afilename;
  const TFolderReplaceResult r = ReplacePicturesInFolder(
      std::filesystem::path(dialog->DirectoryEdit1->Text().toStdU16String()), search, replacement, tolerance);
  // The user's document comes back as it is on disk.
  if (!mine.empty())
    openthePDFnow(mine);
  else
    ClearAll();
  ShowMessage(QStringLiteral("Files changed: %1, unchanged: %2, not opened or not saved: %3")
                  .arg(r.changed)
                  .arg(r.unchanged)
                  .arg(r.failed),
              QString(), QMessageBox::Information);
  RepaintView();
}

}  // namespace vellumor
