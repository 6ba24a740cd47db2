// Adding installed fonts: the builder reached through the dialogs' "Add new font..." buttons
// with the font dialog answered by the modal hook, the default font of each opening, the
// installed programs for fonts without one, and the font dialogs' own handlers. A font the
// builder made is written into a PDF here the way the writer will and checked with qpdf,
// pdffonts and pdftotext.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "app/SelectFontForm.h"
#include "core/Random.h"
#include "fonts/MemoryFace.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Answers the font dialog with `font` (cancels it when none) and records every dialog shown.
struct FontChooser {
  std::optional<QFont> font;
  // In the order shown. The dialogs belong to the forms, so the pointers are for comparing while
  // the form lives.
  std::vector<QDialog*> shown;
  std::vector<QString> messages;
  FontChooser() {
    // The hook captures `this`, so the chooser has to outlive the dialogs it answers. Messages go
    // to their own list and are answered with Ok, which keeps the counts of `shown` to dialogs.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) {
        messages.push_back(r.text);
        return QMessageBox::Ok;
      }
      shown.push_back(r.dialog);
      if (auto* dialog = dynamic_cast<TFontDialog*>(r.dialog)) {
        if (!font) return QDialog::Rejected;
        // The font is stored before the dialog reports acceptance, since the caller reads it from
        // the dialog afterwards.
        dialog->Font = *font;
        return QDialog::Accepted;
      }
      return QDialog::Accepted;
    });
  }
  // Without this the hook would go on pointing at a destroyed chooser in the next test.
  ~FontChooser() { SetModalResponder({}); }
  // A copy's destructor would take the hook away while the first chooser is still in use.
  FontChooser(const FontChooser&) = delete;
  FontChooser& operator=(const FontChooser&) = delete;
};

QFont Face(const char* family, bool bold = false, bool italic = false) {
  QFont font{QString::fromLatin1(family)};
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Narrows unit by unit, so it suits text within ASCII, such as the resource names and dictionary
// text passed to it.
std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// `resname` is compared with its leading slash, as in "/Arial". The result points into the form's
// list and is null when no record matches.
const TFontRec* FindFont(const TMainForm& form, const std::u16string& resname) {
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].resname == resname) return &form.fonts[i];
  return nullptr;
}

// Asks the font mapper which file a face name leads to, so the tests compare with the font really
// installed instead of a fixed path. The result is empty when no font is found. The path is copied
// before the font is deleted.
std::filesystem::path InstalledFile(std::u16string_view face, bool bold, bool italic) {
  gdi::HFONT font = gdi::CreateFontW(-12, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0, 0,
                                     gdi::OUT_TT_ONLY_PRECIS, 0, 0, 0, face);
  std::filesystem::path file = font ? font->file : std::filesystem::path();
  gdi::DeleteObject(font);
  return file;
}

// FreeType's own reading of a font file: glyph index and advance in thousandths of an em.
struct Reference {
  // `program` must stay declared before `face`: members are initialised in this order, and the
  // face is taken from the program that keeps it alive.
  testsupport::MemoryFace program;
  FT_Face face;
  explicit Reference(const std::filesystem::path& file) : program(file), face(program.face()) {}
  uint32_t Glyph(char32_t c) const { return FT_Get_Char_Index(face, c); }
  int32_t Advance(char32_t c) const {
    // Without scaling the advance is in font units; an advance of 1366 in an em of 2048 becomes
    // 667. FreeType leaves the result in the face's one glyph slot, so it is read at once.
    FT_Load_Glyph(face, Glyph(c), FT_LOAD_NO_SCALE);
    return static_cast<int32_t>(std::lround(double(face->glyph->metrics.horiAdvance) * 1000 / face->units_per_EM));
  }
};

// A one-page file showing `text` in the added font, its dictionary made the way the writer
// makes it: the record's names, encoding and dictionary text, with the program embedded.
std::string PdfWithFont(const TFontRec& font, const std::string& text) {
  // The references are written as fixed numbers, so the order of the Add calls matters: 4 is the
  // content, 5 the font and 6 its program. `text` goes between parentheses unescaped and must hold
  // no backslash or unbalanced parenthesis.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + Ascii(font.resname) +
        " 5 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT " + Ascii(font.resname) + " 24 Tf 72 700 Td (" + text + ") Tj ET"));
  std::string dict = Ascii(font.dicttext);
  // Takes off the closing ">> " of the font descriptor, which ends the dictionary text, puts the
  // program's reference inside and closes it again.
  dict = dict.substr(0, dict.size() - 3) + " /FontFile2 6 0 R >> ";
  d.Add("<< /Type /Font /Subtype /TrueType /Name " + Ascii(font.resname) + " /Encoding /WinAnsiEncoding /BaseFont " +
        Ascii(font.basefont) + " " + dict + ">>");
  const std::string program(font.program->begin(), font.program->end());
  // Length1 is the size of the TrueType program before any compression.
  d.Add(minipdf::Stream("/Length1 " + std::to_string(program.size()), program));
  return d.Build();
}

}  // namespace

TEST(InstalledFonts, NewFontButtonAddsAnEmbeddableFontThatPdfToolsRead) {
  FontChooser chooser;
  chooser.font = Face("Times New Roman", true, true);
  TMainForm form;
  TAddTextForm& dialog = *form.AddTextForm;
  // The boxes are set before the click because the font is built during it.
  dialog.EmbedCheck->setChecked(true);
  dialog.Memo1->setPlainText(QStringLiteral("Hello"));
  dialog.NewFontBtn->click();

  ASSERT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(chooser.shown[0], dialog.FontDialog1);
  ASSERT_EQ(form.fonts.Count(), 1u);
  const TFontRec& font = form.fonts[0];
  // The resource name drops the blanks and the style; the base font name keeps the blanks as #20
  // and adds the style after a comma.
  EXPECT_EQ(font.resname, u"/TimesNewRoman");
  EXPECT_EQ(font.basefont, u"/Times#20New#20Roman,BoldItalic");
  EXPECT_EQ(font.facename, u"Times New Roman");
  EXPECT_TRUE(font.bold && font.italic);
  EXPECT_TRUE(font.allpages && font.hasencoding && font.embedded && font.hasprogramlen && font.loaded);
  EXPECT_FALSE(font.hasdescendant || font.cmapencoded);
  EXPECT_FALSE(font.writeonlywhenused);  // the user added it
  EXPECT_EQ(font.encodingindex, 2);
  EXPECT_EQ(font.fonttype, 2);
  EXPECT_EQ(font.codepage, 0);
  ASSERT_TRUE(font.usepages && font.resnames && font.glyphprocs && font.tounicode);
  ASSERT_EQ(font.usepages->Count(), 1u);
  EXPECT_EQ((*font.usepages)[0], 0);

  // The program is the installed file of the mapped face.
  const auto file = InstalledFile(u"Times New Roman", true, true);
  // Ties the test to the machine's fonts: the mapper has to answer Times New Roman with Liberation
  // Serif.
  EXPECT_EQ(file.filename(), "LiberationSerif-BoldItalic.ttf");
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(file);
  ASSERT_TRUE(font.program);
  EXPECT_EQ(*font.program, bytes);
  EXPECT_EQ(font.programlen, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(font.programstreamlen, font.programlen);

  // Widths in thousandths of an em, as FreeType reads the file; codes 128..159 through WinAnsi.
  Reference ref(file);
  for (char32_t c : {U'A', U'W', U'i', U' ', U'z'}) {
    EXPECT_TRUE(font.haswidth[c]);
    EXPECT_EQ(font.widths[c], ref.Advance(c)) << char(c);
  }
  // In WinAnsi code 0x80 is the euro sign and 0x97 the em dash, so taking the code itself as the
  // character would find the wrong glyph.
  EXPECT_EQ(font.widths[0x80], ref.Advance(U'\x20AC'));
  EXPECT_EQ(font.widths[0x97], ref.Advance(U'\x2014'));
  EXPECT_LT(font.descent, 0);
  const std::string dict = Ascii(font.dicttext);
  EXPECT_TRUE(dict.starts_with("/FirstChar 32 /LastChar 255 /Widths [")) << dict;
  // 98 is 32 + 2 + 64.
  EXPECT_NE(dict.find("/Flags 98/"), std::string::npos) << dict;  // Nonsymbolic, Serif, Italic
  // PdfWithFont relies on exactly these last three characters.
  EXPECT_TRUE(dict.ends_with(">> "));

  // The list shows the name, selected; the text is there, so OK is enabled.
  EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("/TimesNewRoman"));
  EXPECT_TRUE(dialog.OkBtn->isEnabled());

  // Written the way the writer writes it, the font is sound and readable.
  TempDir dir;
  const auto pdf = dir / "added.pdf";
  // The byte 0x97 has to come back from pdftotext as an em dash, E2 80 94 in UTF-8, which shows
  // that the encoding holds beyond ASCII.
  testsupport::WriteBytes(pdf, PdfWithFont(font, "Hello \x97 World"));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", pdf.string()}).status, 0);
  const auto fonts = testsupport::Run({"pdffonts", pdf.string()});
  ASSERT_EQ(fonts.status, 0);
  EXPECT_NE(fonts.out.find("Times New Roman,BoldItalic"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("TrueType"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find(" yes "), std::string::npos) << fonts.out;
  const auto text = testsupport::Run({"pdftotext", pdf.string(), "-"});
  EXPECT_NE(text.out.find("Hello \xE2\x80\x94 World"), std::string::npos) << text.out;
}

TEST(InstalledFonts, SameFaceTwiceGetsARandomDigit) {
  FontChooser chooser;
  chooser.font = Face("Arial");
  TMainForm form;
  // A fixed seed gives the same digits on each run.
  SeedRandom(7);
  form.AddTextForm->NewFontBtnClick();
  form.AddTextForm->NewFontBtnClick();
  form.AddTextForm->NewFontBtnClick();
  ASSERT_EQ(form.fonts.Count(), 3u);
  EXPECT_EQ(form.fonts[0].resname, u"/Arial");
  const std::u16string second = form.fonts[1].resname, third = form.fonts[2].resname;
  // "/Arial" is 6 characters, so one digit makes 7. The third name may be longer, as its digit can
  // meet a name already taken.
  EXPECT_EQ(second.size(), 7u);
  EXPECT_TRUE(second.starts_with(u"/Arial") && second[6] >= u'0' && second[6] <= u'9');
  EXPECT_TRUE(third.starts_with(u"/Arial") && third.size() >= 7u);
  EXPECT_NE(third, second);
  // The digit keeps the resource names apart; the base font still names the same face.
  EXPECT_EQ(form.fonts[1].basefont, u"/Arial");
  QStringList shown;
  for (int i = 0; i < form.AddTextForm->ComboBox1->count(); ++i) shown << form.AddTextForm->ComboBox1->itemText(i);
  EXPECT_EQ(shown, (QStringList{QStringLiteral("/Arial"), QString::fromStdU16String(second),
                                QString::fromStdU16String(third)}));
}

TEST(InstalledFonts, CancelledFontDialogAddsNothing) {
  FontChooser chooser;
  TMainForm form;
  // The chooser holds no font, so it answers with Rejected.
  form.AddTextForm->NewFontBtnClick();
  EXPECT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(form.fonts.Count(), 0u);
  EXPECT_EQ(form.AddTextForm->ComboBox1->count(), 0);
}

TEST(InstalledFonts, UnicodeFontMapsEveryUnit) {
  FontChooser chooser;
  chooser.font = Face("Arial");
  TMainForm form;
  form.AddTextForm->UnicodeCheck->setChecked(true);
  form.AddTextForm->NewFontBtnClick();
  ASSERT_EQ(form.fonts.Count(), 1u);
  const TFontRec& font = form.fonts[0];
  EXPECT_TRUE(font.hasdescendant && font.cmapencoded && font.hascidtogid && font.hascidwidths);
  // A composite font: codes go through a map to glyphs, and the widths are kept in `cidwidths`
  // instead of a /Widths array.
  EXPECT_EQ(font.fonttype, 4);
  const std::string dict = Ascii(font.dicttext);
  EXPECT_TRUE(dict.starts_with("/FontDescriptor")) << dict;
  EXPECT_EQ(dict.find("/Widths"), std::string::npos);
  // Two bytes for each of the 65536 units, 131072 in all.
  ASSERT_EQ(font.cidtogidlen, 131072);
  ASSERT_EQ(font.cidtogid.size(), 131072u);
  ASSERT_TRUE(font.cidwidths);
  EXPECT_EQ(font.cidwidths->dw, 0);
  Reference ref(InstalledFile(u"Arial", false, false));
  // The high byte comes first: the glyph of 'A', 0x41, is in bytes 130 and 131.
  auto gid = [&](char32_t u) { return font.cidtogid[2 * u] * 256 + font.cidtogid[2 * u + 1]; };
  // Units the font lacks map to glyph 0; the others to the face's glyph once a face is loaded.
  for (char32_t u : {U'\xE000', U'\x4E00', U'\xFFFF'}) {
    ASSERT_EQ(ref.Glyph(u), 0u);
    EXPECT_EQ(gid(u), 0);
  }
  for (char32_t u : {U'A', U'\x20AC', U'\x0416', U'\x2014'}) {
    ASSERT_NE(ref.Glyph(u), 0u);
    // The map is filled through a loaded face, so without one it stays at 0 even for characters
    // the font has. The widths are expected in both cases.
    EXPECT_EQ(gid(u), font.hasface ? ref.Glyph(u) : 0u);
    EXPECT_TRUE(font.cidwidths->Has(u));
    EXPECT_EQ(font.cidwidths->Width(u), ref.Advance(u));
  }
}

TEST(InstalledFonts, JapaneseCharsetHasNoProgramAndAWidthList) {
  FontChooser chooser;
  chooser.font = Face("Arial");
  TMainForm form;
  // The second entry of the character set list leads to code page 932.
  form.AddTextForm->CharSetBox->setCurrentIndex(1);
  form.AddTextForm->NewFontBtnClick();
  ASSERT_EQ(form.fonts.Count(), 1u);
  const TFontRec& font = form.fonts[0];
  EXPECT_EQ(font.codepage, 932);
  EXPECT_FALSE(font.program);
  EXPECT_EQ(font.programlen, 0);
  ASSERT_TRUE(font.hascidwidths && font.cidwidths);
  // Characters without a width of their own count as a full em. 'A' has no entry in `cidwidths`,
  // while the dictionary text carries a list starting at code 32.
  EXPECT_EQ(font.cidwidths->dw, 1000);
  EXPECT_FALSE(font.cidwidths->Has('A'));
  EXPECT_TRUE(Ascii(font.dicttext).starts_with("/W [ 32 [")) << Ascii(font.dicttext);
}

TEST(InstalledFonts, FontDialogAndSelectionDialogAddFonts) {
  FontChooser chooser;
  chooser.font = Face("Courier New");
  TMainForm form;
  // The font dialog uses the add-text dialog's font dialog and its own boxes.
  form.FontForm->ComboBox1->clear();
  form.FontForm->UnicodeCheck->setChecked(true);
  form.FontForm->NewFontBtn->click();
  ASSERT_EQ(form.fonts.Count(), 1u);
  // The chooser records the dialog it answered, which shows that the font form borrows the one of
  // the add-text form.
  EXPECT_EQ(chooser.shown.back(), form.AddTextForm->FontDialog1);
  EXPECT_TRUE(form.fonts[0].hasdescendant);
  EXPECT_EQ(form.FontForm->ComboBox1->currentText(), QStringLiteral("/CourierNew"));
  EXPECT_TRUE(form.FontForm->OkBtn->isEnabled());
  form.FontForm->ComboBox1->setEditable(true);
  // An emptied edit field leaves no font chosen, so OK has to go off again.
  form.FontForm->ComboBox1->setEditText(QString());
  EXPECT_FALSE(form.FontForm->OkBtn->isEnabled());

  // The selection dialog embeds by its own box, never makes a Unicode font, and leaves the
  // add-text dialog's boxes as they were.
  form.AddTextForm->EmbedCheck->setChecked(false);
  // Both boxes are set against what the selection dialog should do, so a font built from them
  // would come out not embedded and composite.
  form.AddTextForm->UnicodeCheck->setChecked(true);
  form.SelectFontForm->EmbedCheck->setChecked(true);
  chooser.font = Face("Arial", true);
  form.SelectFontForm->NewFontBtn->click();
  ASSERT_EQ(form.fonts.Count(), 2u);
  EXPECT_TRUE(form.fonts[1].embedded);
  EXPECT_FALSE(form.fonts[1].hasdescendant);
  EXPECT_FALSE(form.AddTextForm->EmbedCheck->isChecked());
  EXPECT_TRUE(form.AddTextForm->UnicodeCheck->isChecked());
  // Its list holds the simple fonts only, by base font name.
  ASSERT_EQ(form.SelectFontForm->ComboBox1->count(), 1);
  EXPECT_EQ(form.SelectFontForm->ComboBox1->itemText(0), QStringLiteral("/Arial,Bold"));
  // Adding a font selects nothing in this list, unlike in the other two dialogs; OK waits for a
  // choice.
  EXPECT_FALSE(form.SelectFontForm->OkBtn->isEnabled());
  form.SelectFontForm->ComboBox1->setCurrentIndex(0);
  EXPECT_TRUE(form.SelectFontForm->OkBtn->isEnabled());
}

TEST(InstalledFonts, OpeningAddsTheDefaultFontOnlyWhenNoArialServesAllPages) {
  FontChooser chooser;
  TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The page names no font, so an Arial found after the opening can only be the default one.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "0 0 m 10 10 l S"));
  const auto file = dir / "plain.pdf";
  testsupport::WriteBytes(file, d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);

  TMainForm form;
  form.EmbedallnewfontsCheck->setChecked(true);
  // Text and a checked box as an earlier document might leave them; the opening has to clear both.
  form.AddTextForm->Memo1->setPlainText(QStringLiteral("left over"));
  form.AddTextForm->PasteinBackCheck->setChecked(true);
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_TRUE(chooser.shown.empty());  // no dialog at an opening
  const TFontRec* font = FindFont(form, u"/Arial");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->allpages);
  EXPECT_TRUE(font->embedded);  // "Embed all new fonts"
  EXPECT_EQ(font->basefont, u"/Arial");
  EXPECT_FALSE(font->bold);  // the default face without its bold style
  // Made at every opening: written only when some text uses it.
  EXPECT_TRUE(font->writeonlywhenused);
  EXPECT_EQ(form.FontDialog1->Font.family(), QStringLiteral("Arial"));
  EXPECT_FALSE(form.FontDialog1->Font.bold());
  TAddTextForm& dialog = *form.AddTextForm;
  EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("/Arial"));
  EXPECT_TRUE(dialog.Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(dialog.PasteinBackCheck->isChecked());

  // An Arial font usable on every page exists: nothing more is added, it is selected.
  const uint32_t count = form.fonts.Count();
  // Verdana becomes the second entry and is selected explicitly, so the return to /Arial at the
  // end is the work of AddNewFontNow.
  chooser.font = Face("Verdana");
  form.AddTextForm->NewFontBtnClick();
  ASSERT_EQ(form.fonts.Count(), count + 1);
  dialog.ComboBox1->setCurrentIndex(1);
  form.AddNewFontNow();
  EXPECT_EQ(form.fonts.Count(), count + 1);
  ASSERT_EQ(dialog.ComboBox1->count(), 2);
  EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("/Arial"));
}

TEST(InstalledFonts, TryToLoadAllFontsGivesProgramsToFontsWithoutOne) {
  FontChooser chooser;
  TMainForm form;
  // Returns the index of the new record, and the tests below look the record up again by it after
  // further ones were added.
  auto add = [&](const std::u16string& face, bool bold) {
    TFontRec* font = form.fonts.Add();
    font->facename = face;
    font->bold = bold;
    return form.fonts.Count() - 1;
  };
  // The installed counterpart is Courier New, as the table of expected faces says.
  const uint32_t courier = add(u"Courier", false);
  const uint32_t times = add(u"Times New Roman", true);
  const uint32_t compact = add(u"D 050000L", false);  // installed only without its blank
  const uint32_t none = add(u"", false);               // takes the default face
  const uint32_t loaded = add(u"Arial", false);
  // A record marked as having a face must be passed over: it gets no program below, though Arial
  // is installed.
  form.fonts[loaded].hasface = true;
  form.TryToLoadAllFonts();
  struct Expect {
    uint32_t index;
    std::u16string face;
    bool bold;
  };
  for (const Expect& e : {Expect{courier, u"Courier New", false}, Expect{times, u"Times New Roman", true},
                          Expect{compact, u"D050000L", false}, Expect{none, u"Arial", false}}) {
    const TFontRec& font = form.fonts[e.index];
    SCOPED_TRACE(testsupport::ShowUtf16(e.face));
    ASSERT_TRUE(font.program);
    // The whole program is compared with the file the mapper gives for the expected face and
    // weight, so a wrong style would show.
    EXPECT_EQ(*font.program, testsupport::ReadBytes(InstalledFile(e.face, e.bold, false)));
    EXPECT_EQ(font.programlen, static_cast<int32_t>(font.program->size()));
    EXPECT_TRUE(font.frominstalled);
    // A file that was read but gave no face is not tried again.
    EXPECT_EQ(font.installfailed, !font.hasface);
  }
  EXPECT_FALSE(form.fonts[loaded].program);
  EXPECT_EQ(form.fonts[loaded].programlen, 0);
}

TEST(InstalledFonts, ExistOneFontOffersTheAddFontDialog) {
  FontChooser chooser;
  TMainForm form;
  TFontRec* other = form.fonts.Add();
  // `usepages` counts pages from 0, while ExistOneFontOnPage takes numbers from 1: the entry 1 is
  // page 2.
  other->usepages = std::make_unique<TDynaArray<int32_t>>(&form.afpage);
  *other->usepages->Add() = 1;  // only on page 2
  EXPECT_TRUE(form.ExistOneFontOnPage(2));
  EXPECT_TRUE(chooser.shown.empty());
  // Cancelled: still none on page 1.
  EXPECT_FALSE(form.ExistOneFontOnPage(1));
  ASSERT_EQ(chooser.shown.size(), 1u);
  EXPECT_EQ(chooser.shown[0], form.AddTextForm->FontDialog1);
  chooser.font = Face("Arial");
  // With a font to answer, the same call adds Arial, which serves page 1, and reports success. The
  // two records are the one for page 2 and the new one.
  EXPECT_TRUE(form.ExistOneFontOnPage(1));
  EXPECT_EQ(form.fonts.Count(), 2u);
}

TEST(FontDialogs, AddTextDialogControls) {
  FontChooser chooser;
  TMainForm form;
  TAddTextForm& dialog = *form.AddTextForm;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add text"));
  EXPECT_EQ(dialog.FontSizeEd->value(), 12);
  EXPECT_EQ(dialog.LineSpaceEd->value(), 1);
  EXPECT_DOUBLE_EQ(dialog.LinieEd->value(), 0.3);
  EXPECT_TRUE(dialog.LeftJustifyCheck->isChecked());
  EXPECT_EQ(dialog.FillModeCombo->count(), 4);
  EXPECT_EQ(dialog.Timer1->interval(), 1000);
  EXPECT_FALSE(dialog.Timer1->isActive());
  EXPECT_EQ(dialog.FontDialog2->Font.family(), QStringLiteral("Arial"));
  EXPECT_TRUE(dialog.FontDialog2->Font.bold());

  // OK needs text and a selected font.
  dialog.FormShow();
  EXPECT_FALSE(dialog.OkBtn->isEnabled());
  dialog.Memo1->setPlainText(QStringLiteral("x"));
  // Text alone is not enough while the font list is empty.
  EXPECT_FALSE(dialog.OkBtn->isEnabled());
  dialog.ComboBox1->addItem(QStringLiteral("/F1"));
  dialog.ComboBox1->setCurrentIndex(0);
  EXPECT_TRUE(dialog.OkBtn->isEnabled());
  dialog.Memo1->clear();
  EXPECT_FALSE(dialog.OkBtn->isEnabled());

  // Changes restart the preview timer only with "Auto preview".
  dialog.FontSizeEd->setValue(14);
  EXPECT_FALSE(dialog.Timer1->isActive());
  dialog.AutoPreviewCheck->setChecked(true);
  dialog.FontSizeEd->setValue(15);
  dialog.WinkelEd->setValue(30);
  dialog.Memo1->setPlainText(QStringLiteral("y"));
  EXPECT_TRUE(dialog.Timer1->isActive());
  // The handler is called directly instead of waiting out the interval; it must stop the timer, so
  // one change gives one preview.
  dialog.Timer1Timer();
  EXPECT_FALSE(dialog.Timer1->isActive());

  // Right to left writing goes with right justification.
  dialog.RightToLeftCheck->setChecked(true);
  // setChecked does not send the clicked signal, so the handler is called by hand.
  dialog.RightToLeftCheckClick();
  EXPECT_TRUE(dialog.RightJustifyCheck->isChecked());
  EXPECT_EQ(dialog.Memo1->layoutDirection(), Qt::RightToLeft);
  dialog.RightToLeftCheck->setChecked(false);
  dialog.RightToLeftCheckClick();
  EXPECT_FALSE(dialog.RightJustifyCheck->isChecked());
  EXPECT_EQ(dialog.Memo1->layoutDirection(), Qt::LeftToRight);

  // Enter is a new line; Alt+Enter closes the dialog as OK.
  dialog.setResult(QDialog::Rejected);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(dialog.Memo1, &enter);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  QKeyEvent altEnter(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
  QApplication::sendEvent(dialog.Memo1, &altEnter);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // "Embed all new fonts" checks both dialogs' boxes.
  form.EmbedallnewfontsCheck->setChecked(false);
  dialog.EmbedCheck->setChecked(false);
  form.FontForm->EmbedCheck->setChecked(false);
  form.EmbedallnewfontsCheck->setChecked(true);
  EXPECT_TRUE(dialog.EmbedCheck->isChecked());
  EXPECT_TRUE(form.FontForm->EmbedCheck->isChecked());
}

TEST(FontDialogs, MissingCharactersWindow) {
  FontChooser chooser;
  TMainForm form;
  // A button in each of the two font forms and a menu item lead to the same window, so the chooser
  // must record one dialog three times.
  form.AddTextForm->BitBtnXP1->click();
  form.FontForm->BitBtnXP1->click();
  form.MenuItem2->trigger();
  ASSERT_EQ(chooser.shown.size(), 3u);
  for (QDialog* d : chooser.shown) EXPECT_EQ(d, form.MissingForm);
  EXPECT_EQ(form.MissingForm->windowTitle(), QStringLiteral("Missing characters?"));
  const QStringList lines = form.MissingForm->Memo1->toPlainText().split(QLatin1Char('\n'));
  // Seven line ends give eight pieces, the last one empty. The blank at the end of the third line
  // is part of the text.
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], QStringLiteral("Why I can not use all characters?"));
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("selection of text ")));
  EXPECT_EQ(lines[3], QStringLiteral("objects and click on the \"Font\" command to change the font of the text."));
  EXPECT_TRUE(lines[7].isEmpty());
  EXPECT_TRUE(form.MissingForm->Memo1->isReadOnly());
}
