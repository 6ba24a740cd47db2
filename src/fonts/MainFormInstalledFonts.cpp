// Installed fonts in the window: the dialogs that add them, the default font of each opening,
// the installed programs loaded before saving with all fonts embedded, and the check that the
// current page has a font for new text. The records themselves are made by the document's
// AddInstalledFont.
#include <QAction>
#include <algorithm>
#include <cstdint>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "app/SelectFontForm.h"
#include "core/Translation.h"
#include "fonts/InstalledFontText.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

constexpr int kJapaneseLanguage = 4;

}  // namespace

// Has to run before the other methods here are of use: they test these dialog pointers and do
// little or nothing while they are null. FR_PRIVATE keeps the added font visible to this process
// only.
void TMainForm::InitInstalledFonts() {
  gdi::AddFontResourceExW(std::filesystem::path(progpath.toStdU16String()) / "ZapfDingbats.TTF", gdi::FR_PRIVATE);
  AddTextForm = new TAddTextForm(this);
  FontForm = new TFontForm(this);
  SelectFontForm = new TSelectFontForm(this);
  MissingForm = new TMissingForm(this);
  FontDialog1 = new TFontDialog(this);
  FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
  // This family is also the fallback face in DefaultTextFaceName and TryToLoadAllFonts.
  FontDialog1->Font = QFont(QStringLiteral("Arial"));
  // "Missing characters?" (MenuItem2) stands in the Text menu the shell builds.
  if (EmbedallnewfontsCheck) {
    connect(EmbedallnewfontsCheck, &QAction::toggled, this, [this](bool checked) {
      // The link works one way: ticking the action ticks both dialogs, unticking it leaves their
      // boxes as they are.
      if (!checked) return;
      AddTextForm->EmbedCheck->setChecked(true);
      FontForm->EmbedCheck->setChecked(true);
    });
  }
}

void TMainForm::MenuItem2Click() {
  if (MissingForm) ShowModal(MissingForm);
}

void TMainForm::AddNewFontNow() {
  if (!AddTextForm) return;
  TAddTextForm& dialog = *AddTextForm;
  // Read before clear(), which drops the selection. With nothing selected the index is -1 and
  // becomes 0.
  int32_t position = std::max(0, dialog.ComboBox1->currentIndex());
  dialog.ComboBox1->clear();
  dialog.FarloColorComboBox1->SetSelected(Qt::black);
  dialog.PasteinBackCheck->setChecked(false);
  dialog.CharSetBox->setCurrentIndex(0);

  const bool japanese = CurrentLanguage() == kJapaneseLanguage;
  const TFontDialog* preset = japanese ? dialog.FontDialog3Japanese : dialog.FontDialog2;
  FontDialog1->Font = preset->Font;
  FontDialog1->Font.setBold(false);
  FontDialog1->Font.setItalic(false);
  FontDialog1->Charset = preset->Charset;

  bool arialexists = false;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    const uint32_t uses = font.usepages ? font.usepages->Count() : 0;
    for (uint32_t u = 0; u < uses; ++u) {
      if (!font.allpages) continue;
      dialog.ComboBox1->addItem(QString::fromStdU16String(font.resname));
      // The prefix also matches names such as /ArialMT, and the last match wins over the
      // remembered position.
      if (font.resname.starts_with(u"/Arial")) {
        position = dialog.ComboBox1->count() - 1;
        arialexists = true;
      }
    }
  }
  // The refilled list can be shorter than before: a remembered position of 5 is ignored when only
  // 3 entries exist.
  if (position < dialog.ComboBox1->count()) dialog.ComboBox1->setCurrentIndex(position);
  if (arialexists) return;

  dialog.Memo1->clear();
  const std::u16string name = AddInstalledFont(
      FontDialog1->Font.family().toStdU16String(), false, false, 0, EmbedallnewfontsCheck && EmbedallnewfontsCheck->isChecked(),
      dialog.UnicodeCheck->isChecked(), japanese ? std::u16string(u"/MSPGothic") : std::u16string());
  // An empty name means no font was added; going on would mark whichever record happens to be
  // last.
  if (name.empty()) return;
  // Made for every opening whether or not text will use it: a save writes it only when used.
  fonts[fonts.Count() - 1].writeonlywhenused = true;
  dialog.ComboBox1->addItem(QString::fromStdU16String(name));
  dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() - 1);
}

// Gives each font without a face the file of an installed one, as PaintTextRun does on demand
// while painting.
void TMainForm::TryToLoadAllFonts() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    // LoadFontFaceNow gets only the bytes, yet hasface is read from this record afterwards, so the
    // font must be made the current one by GetObject.
    TFontRec* font = fonts.GetObject(i);
    std::u16string name;
    bool bold = false, italic = false;
    // A name of at most one character counts as no name; the dialog's family then stands in,
    // neither bold nor italic.
    if (font->facename.size() > 1) {
      name = font->facename;
      bold = font->bold;
      italic = font->italic;
    } else if (FontDialog1) {
      name = FontDialog1->Font.family().toStdU16String();
    }
    if (name == u"Courier") name = u"Courier New";
    // Code pages 932, 936 and 950 select the Japanese, simplified and traditional Chinese
    // character sets; any other value, 0 included, falls to ANSI.
    const uint32_t charset = font->codepage == 932   ? gdi::SHIFTJIS_CHARSET
                             : font->codepage == 936 ? gdi::GB2312_CHARSET
                             : font->codepage == 950 ? gdi::CHINESEBIG5_CHARSET
                                                     : gdi::ANSI_CHARSET;
    if (font->hasface || font->installfailed) continue;
    // Some families are installed under a name without spaces, so "Some Face" is also tried as
    // "SomeFace". If neither is found, the name stays unchanged.
    if (!gdi::IsFontInstalled(name)) {
      std::u16string compact;
      for (char16_t c : name)
        if (c != u' ') compact += c;
      if (gdi::IsFontInstalled(compact)) name = compact;
    }
    // The size of 12 has no bearing on the result, since only the font's file is taken from this
    // context.
    MeasuringContext context(gdi::CreateFontW(-12, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                              charset, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                              gdi::PROOF_QUALITY, (font->flags & 2) ? gdi::FF_ROMAN : 0, name));
    auto bytes = context.FontFile();
    // Without bytes installfailed stays unset, so a later call tries this font again.
    if (!bytes) continue;
    font->programlen = font->programstreamlen = static_cast<int32_t>(bytes->size());
    font->program = bytes;
    font->frominstalled = true;
    LoadFontFaceNow(bytes);
    // A file that does not open is not asked for again.
    if (!font->hasface) font->installfailed = true;
  }
}

// pagenr counts from 1 but usepages from 0: page 3 matches an entry of 2. A font marked allpages
// settles the question without looking at its pages.
bool TMainForm::ExistOneFontOnPage(int32_t pagenr) {
  auto usable = [this, pagenr] {
    for (uint32_t i = 0; i < fonts.Count(); ++i) {
      const TFontRec& font = fonts[i];
      if (font.allpages) return true;
      for (uint32_t u = 0; font.usepages && u < font.usepages->Count(); ++u)
        if ((*font.usepages)[u] == pagenr - 1) return true;
    }
    return false;
  };
  if (usable()) return true;
  // The new-font dialog may end without adding a font, so the fonts are searched again instead of
  // assuming success.
  if (AddTextForm) AddTextForm->NewFontBtnClick();
  return usable();
}

// Turns the 0-based index into a page number: index 4 asks for page 5, and a negative index is
// treated as the first page.
bool TMainForm::ExistOneFont() {
  // The current page is the one the document model has current.
  return ExistOneFontOnPage(std::max(0, pages.CurrentIndex()) + 1);
}

}  // namespace vellumor
