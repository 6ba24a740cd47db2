// The options file "veloptions.dat" and the settings folder. The options live in the main
// window's actions and controls (and a few fields); SaveOptions gathers them into the file's
// layout (ProgramOptions.h) and LoadOptions applies what a file holds. A new file is written
// and renamed over the old one, so a failed write leaves the old options.
#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/ErrorMessagesForm.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "core/Limits.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Converts the program's settings to a TProgramOptions record and back; WriteProgramOptions and
// ReadProgramOptions handle the bytes. The reader reports which numbered fields it got, and
// LoadOptions tests each number before using the value, so a file that ends early leaves the later
// controls as they were. The order of the fields matters in places, because a later field can
// build on the check marks set by an earlier one. Some colours and the language number are not
// applied here but kept in fields whose names end in "setto". Both directions need the main
// window's actions and the dialogs to exist already.
constexpr auto kOptionsFile = "veloptions.dat";

// Sets a check mark without running the action's command.
void Check(QAction* action, bool on) {
  // A null action is skipped, so one absent command does not stop the loading. setChecked emits
  // toggled but not triggered, which is why LoadOptions itself calls functions such as
  // Rulers1Execute where a mark must also have a visible effect.
  if (action) action->setChecked(on);
}

}  // namespace

// Falls back to progpath when there is no settings folder. Callers append the file name directly,
// so the result needs a trailing slash; it is added here to the settings folder, while progpath is
// returned as it stands and must already end in one. The result of mkpath is not looked at: a
// folder that could not be made shows up when the caller fails to open its file.
QString TMainForm::GetProgramDir(bool create) {
  QString folder = SettingsFolder();
  if (folder.isEmpty()) return progpath;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (create) QDir().mkpath(folder);
  return folder;
}

// Reads the state straight from the controls, so AddTextForm, FontForm, PDFSubjectLineForm and the
// other dialogs used below must have been created before the first call. Nothing in the window is
// changed.
void TMainForm::SaveOptions() {
  TProgramOptions o;
  // Stored as a number, not as a truth value: LoadOptions shows the panel for exactly 1 and treats
  // other values as off.
  o.showpanel = ShowQuorvelPanel->isChecked() ? 1 : 0;
  o.language = CurrentLanguage();
  o.showpdf = ShowPDFCheck->isChecked();
  o.textcolor = ColorValue(AddTextForm->FarloColorComboBox1->Selected());
  // The language number alone cannot tell the two English entries apart, so the second one is
  // stored as its own flag and restored after the language.
  o.englishmm = LanguageEnglish2->isChecked() ? 1 : 0;
  o.addarial = AddArialCheck->isChecked();
  o.printdpi = printDPI;
  o.printzoom = printzoom;
  o.printscaletopage = printscaletopage;
  o.printmovex = printmovex;
  o.printmovey = printmovey;
  o.printmarginx = printmarginx;
  o.printmarginy = printmarginy;
  o.printusephysicalres = printusephysicalres;
  o.scanmultiple = ScanMultipleAtOnceCheck->isChecked();
  o.divideforms = DivideFormsCheck->isChecked();
  o.hinttodivide = HintToDivideFormXobjects->isChecked();
  o.scanusingwia = ScanUsingWIAChecked->isChecked();
  o.compressasjpeg = CompressAsJPEGCheck->isChecked();
  o.selectionsurround = SelectiontypeSelectionneedstosurroundobject1->isChecked();
  o.showsplash = ShowSplash->isChecked();
  o.usecmyk = UseCMYK->isChecked();
  o.shape1color = ColorValue(Shape1->Brush().Color);
  o.shape2color = ColorValue(Shape2->Brush().Color);
  // Width and height alternate, one pair per kind. LoadOptions lists the same twelve variables in
  // the same order, and the two lists must be changed together.
  o.predefsizes = {predefwidthform,  predefheightform,  predefwidthcheck, predefheightcheck,
                   predefwidthcombo, predefheightcombo, predefwidthlist,  predefheightlist,
                   predefwidthstamp, predefheightstamp, predefwidthother, predefheightother};
  o.subject = PDFSubjectLineForm->Edit1->text().toStdU16String();
  o.othersubject = PDFSubjectLineForm->RadioButton2->isChecked();
  o.message = PDFSubjectLineForm->Edit2->text().toStdU16String();
  o.showerrormessages = ShowErrorMessagesCheck->isChecked();
  o.rulers = Rulers1->isChecked();
  o.shownetwork = ShowNetWorkCheck->isChecked();
  o.donotfillonstartup = DonotFillonStartUp->isChecked();
  o.addtextembed = AddTextForm->EmbedCheck->isChecked();
  o.fontembed = FontForm->EmbedCheck->isChecked();
  o.pagespreviewzoom = ZoomEd2->value();
  o.bookmarkspreviewzoom = ZoomEd3->value();
  o.smallicons = SaveSpaceCheck->isChecked();
  o.showstatusbar = ShowStatusBarCheck->isChecked();
  o.showtoolmenu = ShowtoolMenuCheck->isChecked();
  o.showtoolbar = ShowToolBar->isChecked();
  o.showshading = ShowShadingCheck->isChecked();
  o.addtextunicode = AddTextForm->UnicodeCheck->isChecked();
  o.fontunicode = FontForm->UnicodeCheck->isChecked();
  o.showpagesizedialog = ShowPageSizeDialogCheck->isChecked();
  o.bwthreshold = BlackWhiteTresholdForm->TrennED->value();
  o.panelsizes = panelsizes;
  // With no filter checked the first one, 0, is stored. The loop stops at the first checked entry.
  o.selectionfilter = 0;
  for (qsizetype i = 0; i < SelectionFilters.size(); ++i) {
    if (SelectionFilters[i]->isChecked()) {
      o.selectionfilter = static_cast<uint8_t>(i);
      break;
    }
  }
  o.jpegcompression = SetJPEGQualForm->CompressEd->value();
  o.saveundoeverychar = SaveUndoAfterEveryCharCheck->isChecked();
  o.embedallnewfonts = EmbedallnewfontsCheck->isChecked();
  // Drops the fraction, so a default zoom of 87.5 is stored as 87 and comes back as 87.
  o.defaultzoom = std::trunc(DefaultZoomForm->DefZoomEd->value());
  o.donotusegdiplus = DonotUseGDIPlusCheck->isChecked();
  o.linewidth = LinieEd->value();
  o.nevershowborder = NeverShowBorderCheck->isChecked();
  o.noiconsinmainmenu = NoIconsInMainMenu->isChecked();
  o.useformgrid = UseFormGridCheck->isChecked();
  o.addtextcolor2 = ColorValue(AddTextForm->FarloColorComboBox2->Selected());
  o.addtextlinewidth = AddTextForm->LinieEd->value();
  o.addtextfillmode = AddTextForm->FillModeCombo->currentIndex();
  o.addstamptoallpages = AddStampToAllPagesCheck->isChecked();
  o.createbackupcopy = CreateBackupCopyCheck->isChecked();
  o.showvertexes = ShowVertexesCheck->isChecked();
  // A negative result from CheckedStyle is stored as style 0.
  o.style = std::max(CheckedStyle(), 0);
  o.showtransparent = ShowTransparentCheck->isChecked();
  o.streifenbilder = streifenbilder->isChecked();

  // A file that cannot be written leaves the old one; nothing is said.
  QSaveFile file(GetProgramDir(true) + QString::fromLatin1(kOptionsFile));
  if (!file.open(QIODevice::WriteOnly)) return;
  const std::string bytes = WriteProgramOptions(o);
  // A short write counts as a failure. After cancelWriting the temporary file is discarded, so the
  // existing options file is not touched.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return;
  }
  file.commit();
}

// Starts from language 0, then reads the file unless NoConfig says otherwise, then applies the
// fields in ascending order. Without a file the field blocks have nothing to apply, but the panel
// sizes are still applied and donotfillbrowser is still set at the end.
void TMainForm::LoadOptions() {
  languagesetto = 0;
  SetCurrentLanguage(0);
  // dontchlang is raised only while a language mark is being set by the program, here and again
  // for field 3, and lowered straight afterwards so that later choices by the user count.
  dontchlang = true;
  Check(LanguageEnglish1, true);
  dontchlang = false;

  TProgramOptions o;
  TOptionsReadResult r;
  bool opened = false;
  // Asks for the folder without creating it, so merely starting the program leaves no empty
  // settings folder behind.
  const QString path = GetProgramDir(false) + QString::fromLatin1(kOptionsFile);
  if (!NoConfig()) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      opened = true;
      // Reads at most kMaxOptionsFileBytes, which bounds the memory used however large the file
      // is; anything beyond that is not seen by the reader.
      const QByteArray bytes = file.read(static_cast<qint64>(limits::kMaxOptionsFileBytes));
      r = ReadProgramOptions(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), o);
    }
  }
  auto has = [&](int field) { return r.Has(field); };

  // Fields 1 and 2 are always attempted: the maker's panel shows exactly when field 2 is 1.
  if (opened) {
    // A file that opens but lacks field 2 therefore clears the mark and hides the panel, unlike
    // the later fields, which leave their control alone when absent.
    Check(ShowQuorvelPanel, has(2) && o.showpanel == 1);
    Panel7->setVisible(ShowQuorvelPanel->isChecked());
  }
  if (has(3)) {
    languagesetto = o.language;
    // A number outside the table checks nothing; the column stays 0 (SetCurrentLanguage refuses).
    dontchlang = true;
    // The action list has one more entry than the language numbers, because English takes two
    // places. Language 0 picks entry 0, language 1 picks entry 2 and language 19 picks entry 20;
    // entry 1 is not reached from here.
    if (o.language >= 0 && o.language <= 19)
      LanguageActions[o.language == 0 ? 0 : o.language + 1]->setChecked(true);
    dontchlang = false;
  }
  if (has(4)) ShowPDFCheck->setChecked(o.showpdf);
  // Only remembered here, as are the two shape colours of fields 24 and 25; the colour box itself
  // is not changed by this function.
  if (has(5)) colorsetto = static_cast<uint32_t>(o.textcolor);
  // Takes effect only if the first English entry is checked at this point, so it has to come after
  // field 3. With another language selected the flag is ignored.
  if (has(6) && o.englishmm == 1 && LanguageEnglish1->isChecked()) Check(LanguageEnglish2, true);
  if (has(7)) Check(AddArialCheck, o.addarial);
  if (has(8)) printDPI = static_cast<float>(o.printdpi);
  if (has(9)) printzoom = static_cast<float>(o.printzoom);
  if (has(10)) printscaletopage = o.printscaletopage;
  if (has(11)) printmovex = static_cast<float>(o.printmovex);
  if (has(12)) printmovey = static_cast<float>(o.printmovey);
  if (has(13)) printmarginx = static_cast<float>(o.printmarginx);
  if (has(14)) printmarginy = static_cast<float>(o.printmarginy);
  if (has(15)) printusephysicalres = o.printusephysicalres;
  if (has(16)) Check(ScanMultipleAtOnceCheck, o.scanmultiple);
  if (has(17)) DivideFormsCheck->setChecked(o.divideforms);
  if (has(18)) Check(HintToDivideFormXobjects, o.hinttodivide);
  if (has(19)) Check(ScanUsingWIAChecked, o.scanusingwia);
  if (has(20)) Check(CompressAsJPEGCheck, o.compressasjpeg);
  if (has(21)) Check(SelectiontypeSelectionneedstosurroundobject1, o.selectionsurround);
  if (has(22)) Check(ShowSplash, o.showsplash);
  if (has(23)) Check(UseCMYK, o.usecmyk);
  if (has(24)) shape1colorsetto = static_cast<uint32_t>(o.shape1color);
  if (has(25)) shape2colorsetto = static_cast<uint32_t>(o.shape2color);
  float* const sizes[] = {&predefwidthform,  &predefheightform,  &predefwidthcheck, &predefheightcheck,
                          &predefwidthcombo, &predefheightcombo, &predefwidthlist,  &predefheightlist,
                          &predefwidthstamp, &predefheightstamp, &predefwidthother, &predefheightother};
  // Field 26 + i belongs to entry i: field 29 gives i = 3, which is predefheightcheck. The last is
  // field 37, and each size is replaced on its own, so a missing one keeps its current value.
  for (int i = 0; i < 12; ++i)
    if (has(26 + i)) *sizes[i] = o.predefsizes[static_cast<size_t>(i)];
  if (has(38)) PDFSubjectLineForm->Edit1->setText(QString::fromStdU16String(o.subject));
  if (has(39)) (o.othersubject ? PDFSubjectLineForm->RadioButton2 : PDFSubjectLineForm->RadioButton1)->setChecked(true);
  if (has(40)) PDFSubjectLineForm->Edit2->setText(QString::fromStdU16String(o.message));
  if (has(41)) {
    // The mark alone would not open or close the window, so its visibility is set as well.
    Check(ShowErrorMessagesCheck, o.showerrormessages);
    ErrorMessagesForm->setVisible(o.showerrormessages);
  }
  if (has(42)) {
    Check(Rulers1, o.rulers);
    Panel16->setVisible(o.rulers);
    Panel21->setVisible(o.rulers);
    // Runs for both states, on and off, after the mark and the two panels have been set.
    Rulers1Execute();
  }
  if (has(43)) Check(ShowNetWorkCheck, o.shownetwork);
  if (has(44)) Check(DonotFillonStartUp, o.donotfillonstartup);
  if (has(45)) AddTextForm->EmbedCheck->setChecked(o.addtextembed);
  if (has(46)) FontForm->EmbedCheck->setChecked(o.fontembed);
  if (has(47)) ZoomEd2->setValue(o.pagespreviewzoom);
  if (has(48)) ZoomEd3->setValue(o.bookmarkspreviewzoom);
  if (has(49)) {
    Check(SaveSpaceCheck, o.smallicons);
    // Run only when the option is on; stored off, just the mark is cleared.
    if (o.smallicons) SaveSpaceCheckExecute();
  }
  // A view option stored off runs the command that hides its row.
  if (has(50)) {
    // The mark is set first, so that the command below starts from the stored state. The next two
    // options follow the same pattern.
    Check(ShowStatusBarCheck, o.showstatusbar);
    if (!o.showstatusbar) RunToggle(ShowStatusBarCheck);
  }
  if (has(51)) {
    Check(ShowtoolMenuCheck, o.showtoolmenu);
    if (!o.showtoolmenu) RunToggle(ShowtoolMenuCheck);
  }
  if (has(52)) {
    Check(ShowToolBar, o.showtoolbar);
    if (!o.showtoolbar) RunToggle(ShowToolBar);
  }
  if (has(53)) Check(ShowShadingCheck, o.showshading);
  if (has(54)) AddTextForm->UnicodeCheck->setChecked(o.addtextunicode);
  if (has(55)) FontForm->UnicodeCheck->setChecked(o.fontunicode);
  if (has(56)) Check(ShowPageSizeDialogCheck, o.showpagesizedialog);
  if (has(57)) BlackWhiteTresholdForm->TrennED->setValue(o.bwthreshold);
  // Fields 58 to 63 map to entries 0 to 5. The sizes are collected first and applied in one call
  // after the loop.
  for (int i = 0; i < 6; ++i)
    if (has(58 + i)) panelsizes[static_cast<size_t>(i)] = o.panelsizes[static_cast<size_t>(i)];
  ApplyPanelSizes();
  // An index past the end of the list is ignored, which leaves the present filter checked.
  if (has(64) && o.selectionfilter < SelectionFilters.size()) SelectionFilters[o.selectionfilter]->setChecked(true);
  if (has(65)) SetJPEGQualForm->CompressEd->setValue(o.jpegcompression);
  if (has(66)) Check(SaveUndoAfterEveryCharCheck, o.saveundoeverychar);
  if (has(67)) {
    Check(EmbedallnewfontsCheck, o.embedallnewfonts);
    // Can turn fields 45 and 46 on, never off.
    if (o.embedallnewfonts) {
      AddTextForm->EmbedCheck->setChecked(true);
      FontForm->EmbedCheck->setChecked(true);
    }
  }
  if (has(68)) {
    DefaultZoomForm->DefZoomEd->setValue(o.defaultzoom);
    // The stored default also becomes the zoom of the main view, not just the value in the dialog.
    zoomed->setValue(o.defaultzoom);
  }
  if (has(69)) Check(DonotUseGDIPlusCheck, o.donotusegdiplus);
  if (has(70)) LinieEd->setValue(o.linewidth);
  if (has(71)) Check(NeverShowBorderCheck, o.nevershowborder);
  if (has(72)) {
    Check(NoIconsInMainMenu, o.noiconsinmainmenu);
    MakeIconsVisible();
  }
  if (has(73)) Check(UseFormGridCheck, o.useformgrid);
  if (has(74)) AddTextForm->FarloColorComboBox2->SetSelected(FromColorValue(static_cast<uint32_t>(o.addtextcolor2)));
  if (has(75)) AddTextForm->LinieEd->setValue(o.addtextlinewidth);
  if (has(76)) AddTextForm->FillModeCombo->setCurrentIndex(o.addtextfillmode);
  if (has(77)) Check(AddStampToAllPagesCheck, o.addstamptoallpages);
  if (has(78)) Check(CreateBackupCopyCheck, o.createbackupcopy);
  if (has(79)) Check(ShowVertexesCheck, o.showvertexes);
  if (has(80)) {
    // Only a whole number 0..21 names a style; the style itself is applied a second after the
    // first show.
    for (qsizetype i = 0; i < StyleActions.size(); ++i)
      if (o.style == static_cast<double>(i)) StyleActions[i]->setChecked(true);
  }
  if (has(81)) Check(ShowTransparentCheck, o.showtransparent);
  if (has(82)) Check(streifenbilder, o.streifenbilder);

  if (opened) {
    OpenTabShowHide();
    // By now the fields that could be read have been applied, so the message reports a partly
    // loaded file and does not undo anything.
    if (r.failed)
      ShowMessage(Text(27) + GetProgramDir(false) + QString::fromLatin1(kOptionsFile), QApplication::applicationName(),
                  QMessageBox::Critical);
  }
  // Copied from the action after field 44 has had its chance to change it, and also when no file
  // was read.
  donotfillbrowser = DonotFillonStartUp->isChecked();
}

}  // namespace vellumor
