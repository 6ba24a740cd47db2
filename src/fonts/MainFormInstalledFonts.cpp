// Installed fonts added to the document: the builder behind every "Add new font..." button, the
// default font of each opening, the installed programs loaded before saving with all fonts
// embedded, and the check that the current page has a font for new text. A font added here lives
// only in its record until a save writes it; the GDI font layer measures it at a height of 1000
// pixels so that every metric is in thousandths of an em.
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
#include "core/Random.h"
#include "core/Translation.h"
#include "fonts/InstalledFontText.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "writer/FontPrograms.h"

namespace vellumor {

namespace {

constexpr int kJapaneseLanguage = 4;
constexpr int32_t kUnicodeUnits = 65536;

// The font and the display context it is selected into, released together.
class MeasuringContext {
 public:
  explicit MeasuringContext(gdi::HFONT font) : font_(font), dc_(gdi::CreateDCW(u"DISPLAY")) {
    if (dc_) gdi::SelectObject(dc_, font_);
  }
  ~MeasuringContext() {
    gdi::DeleteDC(dc_);
    gdi::DeleteObject(font_);
  }
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  gdi::HDC dc() const { return font_ ? dc_ : nullptr; }

  // The whole font file; empty when the font has none to give. A member of a collection is cut
  // out as a font file of its own: the face opened on it, and a program a save embeds, are then
  // the member that was measured.
  std::shared_ptr<std::vector<uint8_t>> FontFile() const {
    const uint32_t size = gdi::GetFontData(dc(), 0, 0, nullptr, 0);
    if (size == gdi::GDI_ERROR || size == 0 || size > 0x7FFFFFFF) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size);
    if (gdi::GetFontData(dc(), 0, 0, bytes->data(), size) != size) return nullptr;
    if (SfntKindOf(*bytes) == TSfntKind::kCollection) {
      std::vector<uint8_t> member = CollectionMember(*bytes, static_cast<uint32_t>(std::max(0, font_->faceindex)));
      if (member.empty()) return nullptr;
      *bytes = std::move(member);
    }
    return bytes;
  }

 private:
  gdi::HFONT font_;
  gdi::HDC dc_;
};

}  // namespace

void TMainForm::InitInstalledFonts() {
  gdi::AddFontResourceExW(std::filesystem::path(progpath.toStdU16String()) / "ZapfDingbats.TTF", gdi::FR_PRIVATE);
  AddTextForm = new TAddTextForm(this);
  FontForm = new TFontForm(this);
  SelectFontForm = new TSelectFontForm(this);
  MissingForm = new TMissingForm(this);
  FontDialog1 = new TFontDialog(this);
  FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
  FontDialog1->Font = QFont(QStringLiteral("Arial"));
  // "Missing characters?" (MenuItem2) stands in the Text menu the shell builds.
  if (EmbedallnewfontsCheck) {
    connect(EmbedallnewfontsCheck, &QAction::toggled, this, [this](bool checked) {
      if (!checked) return;
      AddTextForm->EmbedCheck->setChecked(true);
      FontForm->EmbedCheck->setChecked(true);
    });
  }
}

void TMainForm::MenuItem2Click() {
  if (MissingForm) ShowModal(MissingForm);
}

std::u16string TMainForm::AddInstalledFont(const std::u16string& facename, bool bold, bool italic, int32_t codepage,
                                           bool embed, bool unicode, const std::u16string& resname) {
  // 1. The measuring font: em 1000 pixels high.
  const uint32_t charset = codepage == 932 ? gdi::SHIFTJIS_CHARSET : gdi::ANSI_CHARSET;
  MeasuringContext measuring(gdi::CreateFontW(-1000, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                              charset, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                              gdi::PROOF_QUALITY, 0, facename));
  // 2.-4. Names; a resource name already in use gets random digits until it is unique.
  std::u16string name = resname.empty() ? InstalledFontResourceName(facename) : resname;
  const std::u16string basefont = InstalledFontBaseFontName(facename, bold, italic);
  // Every name a page knows a font by counts: a page holding the name for another font would
  // get a second /Font entry of that key.
  auto taken = [&](const TFontRec& f) {
    if (f.resname == name) return true;
    for (uint32_t k = 0; f.resnames && k < f.resnames->Count(); ++k)
      if ((*f.resnames)[k] == name) return true;
    return false;
  };
  for (uint32_t i = 0; i < fonts.Count();) {
    if (taken(fonts[i])) {
      name += static_cast<char16_t>(u'0' + RandomBelow(10));
      i = 0;
    } else {
      ++i;
    }
  }
  TFontRec* font = fonts.Add();
  if (!font) return {};
  font->resname = name;
  font->basefont = basefont;
  font->facename = facename;
  font->resnames = std::make_unique<TDynaArray<std::u16string>>(&aname);
  font->usepages = std::make_unique<TDynaArray<int32_t>>(&afpage);
  if (int32_t* page = font->usepages->Add()) *page = 0;
  font->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&achar);
  font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&aunicode);
  font->allpages = true;
  font->hasencoding = true;
  font->encodingindex = 2;
  font->bboxwidth = font->bboxheight = 1;
  font->codepage = codepage == 932 ? 932 : 0;
  font->embedded = font->hasprogramlen = embed;
  font->hasdescendant = font->cmapencoded = unicode;
  font->fonttype = unicode ? 4 : 2;
  font->bold = bold;
  font->italic = italic;
  // Nothing of it is in the file: the loader has nothing to read.
  font->loaded = true;
  if (font->codepage == 932) {
    font->cidwidths = std::make_unique<TCIDWidths>();
    font->cidwidths->dw = 1000;
    font->hascidwidths = true;
  }

  // 5. The font program: the installed font's whole file, opened as the record's face.
  if (font->codepage == 0) {
    if (auto bytes = measuring.FontFile()) {
      font->programlen = font->programstreamlen = static_cast<int32_t>(bytes->size());
      font->program = bytes;
      font->frominstalled = true;
      LoadFontFaceNow(bytes);
    }
  }
  // A save embeds TrueType outlines only (/FontFile2): with CFF outlines the font is written
  // without its program, and the font list says it is not embedded.
  if (!font->program || !IsTrueTypeOutlineFont(*font->program)) font->embedded = font->hasprogramlen = false;

  // 6. Unicode: every unit's glyph and width, measured in one call.
  if (unicode) {
    font->cidtogidlen = 2 * kUnicodeUnits;
    font->cidtogid.assign(static_cast<size_t>(font->cidtogidlen), 0);
    font->cidwidths = std::make_unique<TCIDWidths>();
    font->cidwidths->dw = 0;
    font->hascidwidths = true;
    std::vector<gdi::ABC> abc(kUnicodeUnits);
    if (!gdi::GetCharABCWidthsW(measuring.dc(), 0, kUnicodeUnits - 1, abc.data())) abc.assign(kUnicodeUnits, {});
    for (int32_t u = 0; u < kUnicodeUnits; ++u) {
      const uint32_t g = font->hasface && font->face ? FT_Get_Char_Index(font->face, static_cast<FT_ULong>(u)) : 0;
      font->cidtogid[2 * u] = static_cast<uint8_t>((g >> 8) & 0xFF);
      font->cidtogid[2 * u + 1] = static_cast<uint8_t>(g & 0xFF);
      const int64_t width = int64_t{abc[u].abcA} + abc[u].abcB + abc[u].abcC;
      font->cidwidths->Set(static_cast<uint32_t>(u), static_cast<int16_t>(std::clamp<int64_t>(width, INT16_MIN, INT16_MAX)));
    }
    font->hascidtogid = true;
  }

  // 7.-9. The dictionary text.
  InstalledFontText text;
  gdi::OUTLINETEXTMETRICW otm;
  if (gdi::GetOutlineTextMetricsW(measuring.dc(), sizeof otm, &otm) >= 1) {
    const gdi::TEXTMETRICW& tm = otm.otmTextMetrics;
    std::vector<gdi::ABC> abc;
    if (!unicode) {
      for (int32_t c = tm.tmFirstChar; c <= std::min<int32_t>(tm.tmLastChar, 255); ++c) {
        const char16_t unit = InstalledFontCodeUnit(c);
        gdi::ABC widths;
        gdi::GetCharABCWidthsW(measuring.dc(), unit, unit, &widths);
        abc.push_back(widths);
      }
    }
    text = BuildOutlineFontText(otm, abc, basefont, unicode, font->codepage == 932);
  } else {
    gdi::TEXTMETRICW tm;
    std::vector<int32_t> widths;
    if (gdi::GetTextMetricsW(measuring.dc(), &tm)) {
      for (int32_t c = tm.tmFirstChar & 0xFF; c <= (tm.tmLastChar & 0xFF); ++c) {
        gdi::SIZE extent;
        const std::u16string unit(1, InstalledFontCodeUnit(c));
        widths.push_back(gdi::GetTextExtentPoint32W(measuring.dc(), unit, &extent) ? extent.cx : 0);
      }
    }
    text = BuildTextMetricFontText(tm, widths, basefont);
  }
  font->dicttext = text.dicttext;
  font->descent = text.descent;
  for (int c = 0; c < 256; ++c) {
    if (!text.haswidth[c]) continue;
    font->widths[c] = text.widths[c];
    font->haswidth[c] = true;
  }
  return font->resname;
}

void TMainForm::AddNewFontNow() {
  if (!AddTextForm) return;
  TAddTextForm& dialog = *AddTextForm;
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
      if (font.resname.starts_with(u"/Arial")) {
        position = dialog.ComboBox1->count() - 1;
        arialexists = true;
      }
    }
  }
  if (position < dialog.ComboBox1->count()) dialog.ComboBox1->setCurrentIndex(position);
  if (arialexists) return;

  dialog.Memo1->clear();
  const std::u16string name = AddInstalledFont(
      FontDialog1->Font.family().toStdU16String(), false, false, 0, EmbedallnewfontsCheck && EmbedallnewfontsCheck->isChecked(),
      dialog.UnicodeCheck->isChecked(), japanese ? std::u16string(u"/MSPGothic") : std::u16string());
  if (name.empty()) return;
  // Made for every opening whether or not text will use it: a save writes it only when used.
  fonts[fonts.Count() - 1].writeonlywhenused = true;
  dialog.ComboBox1->addItem(QString::fromStdU16String(name));
  dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() - 1);
}

void TMainForm::TryToLoadAllFonts() {
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    TFontRec* font = fonts.GetObject(i);
    std::u16string name;
    bool bold = false, italic = false;
    if (font->facename.size() > 1) {
      name = font->facename;
      bold = font->bold;
      italic = font->italic;
    } else if (FontDialog1) {
      name = FontDialog1->Font.family().toStdU16String();
    }
    if (name == u"Courier") name = u"Courier New";
    const uint32_t charset = font->codepage == 932   ? gdi::SHIFTJIS_CHARSET
                             : font->codepage == 936 ? gdi::GB2312_CHARSET
                             : font->codepage == 950 ? gdi::CHINESEBIG5_CHARSET
                                                     : gdi::ANSI_CHARSET;
    if (font->hasface || font->installfailed) continue;
    if (!gdi::IsFontInstalled(name)) {
      std::u16string compact;
      for (char16_t c : name)
        if (c != u' ') compact += c;
      if (gdi::IsFontInstalled(compact)) name = compact;
    }
    MeasuringContext context(gdi::CreateFontW(-12, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                              charset, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                              gdi::PROOF_QUALITY, (font->flags & 2) ? gdi::FF_ROMAN : 0, name));
    auto bytes = context.FontFile();
    if (!bytes) continue;
    font->programlen = font->programstreamlen = static_cast<int32_t>(bytes->size());
    font->program = bytes;
    font->frominstalled = true;
    LoadFontFaceNow(bytes);
    // A file that does not open is not asked for again.
    if (!font->hasface) font->installfailed = true;
  }
}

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
  if (AddTextForm) AddTextForm->NewFontBtnClick();
  return usable();
}

bool TMainForm::ExistOneFont() {
  // The current page is the one the document model has current.
  return ExistOneFontOnPage(std::max(0, pages.CurrentIndex()) + 1);
}

}  // namespace vellumor
