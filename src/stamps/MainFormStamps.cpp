// The stamp library in the stamps menu and its file, the commands that grow and edit it, the
// stamp tool that puts date, accounting and library stamps on pages, and the fonts added for
// stamps, watermarks and page numbers.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <cmath>
#include <memory>

#include "app/AddPicForm.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "core/Translation.h"
#include "document/KeptPages.h"
#include "fonts/InstalledFontText.h"
#include "interaction/PressContext.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"
#include "stamps/PageFields.h"
#include "stamps/PDFWaterForm.h"
#include "stamps/PageNumbersForm.h"
#include "stamps/StampForms.h"
#include "stamps/StampLibrary.h"

namespace vellumor {

namespace {

// Keeps reusable stamps in a list, mirrors it to a file and to checkable menu entries, and turns a
// press on the page into content. A press goes through StampToolPress to PlaceStampAtClick, which
// picks the placing method from the checked kind or from aselstamp. Text ends in AddTextNow and
// pictures in AddNewPic, both fed through dialog fields and shared members. The add, edit and
// delete commands finish with ListStamps, which rebuilds the entries and saves. The page-number
// command works on selected pages and shares the Escape handling of the all-pages run.
QString StampMenuCaption(const std::u16string& name) {
  const QString all = QString::fromStdU16String(name);
  const qsizetype end = all.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  return end < 0 ? all : all.left(end);
}

// A null action counts as unchecked, so the result of an Act lookup can be passed straight in.
bool StampChecked(const QAction* a) { return a && a->isChecked(); }

// The pages a run over pages changed, kept as they were before it, so that Escape can put them
// back without the undo store.
class TPagesKept {
 public:
  // Notes the modified flag and the undo mark, so it has to be constructed before the run's first
  // change.
  explicit TPagesKept(TMainForm& form)
      : form_(form), wasmodified_(form.modifieddocument), undo_(form.UndoMark()) {}
  // Call it before the page is changed. An index may come more than once: StampToolPress keeps all
  // pages at its first step and page i again at step i.
  void Keep(uint32_t index) { kept_.Keep(index, form_.pages[index]); }
  // True when Escape was pressed: every kept page has its content back.
  bool Stopped(int32_t percent) {
    form_.SetProStatus(percent);
    // Lets the waiting key press be delivered; a loop that never returned to the event queue would
    // not see escapepressed change.
    QCoreApplication::processEvents();
    if (!form_.escapepressed) return false;
    kept_.PutBack(form_.pages, [](uint32_t, TPageRec& page) {
      // Width 0 empties the page's cached bitmap, which may still show the content just taken
      // back.
      if (page.cachebit) page.cachebit->SetWidth(0);
    });
    // The pages are already restored here, so the undo levels made during the run have nothing
    // left to undo.
    form_.DropUndoLevelsSince(undo_);
    form_.deinterpretall();
    // A document that was unmodified before the run is unmodified again; one with earlier changes
    // keeps its flag.
    form_.modifieddocument = wasmodified_;
    return true;
  }

 private:
  TMainForm& form_;
  bool wasmodified_;
  TDocument::TUndoMark undo_;
  TKeptPages kept_;
};

}  // namespace

// ---- the library

void TMainForm::FreeStamps() {
  // The pictures are released while the records still hold them. OpenStamps relies on this twice:
  // before reading, and to drop whatever a failed read left in the list.
  for (TStamp& s : stamps) FreeDib(s.picture);
  stamps.clear();
}

void TMainForm::OpenStamps() {
  if (NoConfig()) return;
  const QString path = GetProgramDir(false) + QString::fromLatin1(kStampLibraryFile);
  QFile file(path);
  // Before the first save there is no file, so this is a normal start: the list stays as it is and
  // no message appears.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  file.close();
  FreeStamps();
  if (ReadStampLibrary(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), stamps)) return;
  FreeStamps();
  // The damaged file is kept beside the new one, which the next change writes.
  const QString aside = path + QStringLiteral(".damaged");
  // QFile::rename does not replace an existing file, so an older .damaged copy has to go first or
  // the damaged library would stay under its own name.
  QFile::remove(aside);
  QFile::rename(path, aside);
  // Together with an empty list this keeps ListStamps from saving. The first stamp added makes the
  // list non-empty and so allows a new file.
  stampsloadfailed = true;
  ShowMessage(Text(27) + path, QApplication::applicationName(), QMessageBox::Critical, QMessageBox::Ok);
}

bool TMainForm::SaveStamps() {
  // Without a configuration there is nothing to write, which counts as success and shows no error.
  if (NoConfig()) return true;
  const std::string bytes = WriteStampLibrary(stamps);
  // QSaveFile writes to a temporary file and replaces the library at commit, so a failed or short
  // write leaves the former library whole.
  QSaveFile file(GetProgramDir(true) + QString::fromLatin1(kStampLibraryFile));
  if (file.open(QIODevice::WriteOnly) &&
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
      file.commit()) {
    // From here on the file matches the list, so ListStamps may save an empty list too, for
    // instance after the last stamp was deleted.
    stampsloadfailed = false;
    return true;
  }
  file.cancelWriting();
  ShowErrorMessage(Text(27) + file.fileName());
  return false;
}

void TMainForm::DeListStamps() {
  if (!basestampItem) return;
  // Deleting a QAction also takes it out of the menu. The vector is emptied right after, as
  // DeSelectStamps and StampClick would otherwise follow dead pointers.
  for (QAction* a : stampactions) delete a;
  stampactions.clear();
}

void TMainForm::ListStamps() {
  if (!basestampItem || !StampsMenu) return;
  DeListStamps();
  const QList<QAction*> items = StampsMenu->actions();
  const qsizetype at = items.indexOf(basestampItem);
  // Entries go in front of the action that follows basestampItem. As each is inserted before the
  // same action, they end up in list order; a null pointer makes insertAction append at the menu's
  // end.
  QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
  for (size_t i = 0; i < stamps.size(); ++i) {
    auto* a = new QAction(StampMenuCaption(stamps[i].name), this);
    a->setObjectName(QStringLiteral("StampEntry%1").arg(i));
    a->setCheckable(true);
    a->setData(static_cast<int>(i));
    // The index is captured by value and is the stamp's place in the list. Entries are therefore
    // rebuilt whenever the list changes, or a click would choose another stamp.
    connect(a, &QAction::triggered, this, [this, i] { StampClick(static_cast<int32_t>(i)); });
    StampsMenu->insertAction(before, a);
    stampactions.push_back(a);
  }
  // A library that failed to load is not overwritten by the empty one shown at the start.
  if (!stampsloadfailed || !stamps.empty()) SaveStamps();
}

void TMainForm::DeSelectStamps() {
  // setChecked does not emit triggered, so clearing the marks does not lead back into StampClick.
  for (QAction* a : stampactions) a->setChecked(false);
}

void TMainForm::DelStampsBtnExecute() {
  if (ShowMessage(Text(183), Text(55), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
      QMessageBox::Yes)
    return;
  // Unsaved changes are asked about first; a Cancel there keeps the file and the program.
  if (!FormCloseQuery()) return;
  QFile::remove(GetProgramDir(true) + QString::fromLatin1(kStampLibraryFile));
  // The user has already answered for unsaved changes above, so the document is marked unmodified
  // before close() runs.
  SetStateToNotModified();
  // Closing writes no library: the emptied list stays unwritten.
  stamps.clear();
  // With the list empty, this flag makes ListStamps skip SaveStamps, which would create the
  // removed file again.
  stampsloadfailed = true;
  close();
}

// ---- library commands

void TMainForm::StampsAddnewstamp2Click() {
  TAddNewStampForm* dialog = AddNewStampForm;
  newdib(dialog->di, 1, 1, 24);
  const bool inch = InchUnitsChosen();
  dialog->SetUnits(inch);
  // The starting width is 4 inches or 100 mm. UpdateHeight comes after it because the height
  // follows from the width.
  dialog->widthed->setValue(inch ? 4 : 100);
  dialog->UpdateHeight();
  if (ShowModal(dialog) != QDialog::Accepted) {
    // On Cancel no record takes the picture over, so it is released here.
    FreeDib(dialog->di);
    return;
  }
  // Sizes are stored in inches whatever unit the dialog shows: 100 mm becomes about 3.94.
  // PlacePictureStamp multiplies them by 72 to get points.
  const double factor = inch ? 1 : kMmPerInch;
  TStamp s;
  s.width = static_cast<float>(dialog->widthed->value() / factor);
  s.height = static_cast<float>(dialog->heighted->value() / factor);
  s.istext = false;
  s.transcolor = ColorValue(dialog->TransColorBox->Selected());
  s.transparent = dialog->TranspCheck->isChecked();
  s.onallpages = dialog->AllPagesCheck->isChecked();
  s.tolerance = static_cast<int32_t>(std::lround(dialog->TolEd->value()));
  s.name = dialog->Memo1->toPlainText().toStdU16String();
  // Moving hands the picture to the record, and from then on FreeStamps releases it with the list.
  s.picture = std::move(dialog->di);
  stamps.push_back(std::move(s));
  ListStamps();
}

void TMainForm::AddNewTextStampActionExecute() {
  TAddNewTextStampForm* dialog = AddNewTextStampForm;
  if (ShowModal(dialog) != QDialog::Accepted) return;
  TStamp s;
  s.istext = true;
  s.adddate = dialog->AddDatetoTextStamp->isChecked();
  s.fontsize = static_cast<float>(dialog->FontSizeEd->value());
  s.angle = static_cast<float>(dialog->WinkelEd->value());
  s.textcolor = ColorValue(dialog->FarloColorComboBox1->Selected());
  // The name of a text stamp is also the text it puts on the page. It may have several lines, of
  // which the menu shows the first, and [date] is replaced only when the stamp is placed.
  s.name = dialog->Memo1->toPlainText().toStdU16String();
  // A text stamp carries a small picture as well, though PlaceTextStamp does not read it.
  newdib(s.picture, 10, 10, 24);
  stamps.push_back(std::move(s));
  ListStamps();
}

void TMainForm::EditStampsActionExecute() {
  TEditStampsForm* dialog = EditStampsForm;
  dialog->inchunits = InchUnitsChosen();
  dialog->Fill(&stamps);
  // The dialog works on the list itself, so the entries are removed before it opens and made anew
  // afterwards, whatever way it is closed.
  DeListStamps();
  ShowModal(dialog);
  ListStamps();
  // The selected index may now stand for another or a changed stamp, so its picture has to be
  // added again at the next placement.
  lasttimestampisok = false;
}

void TMainForm::StampsDeletestamp1Click() {
  TDeleteStampForm* dialog = DeleteStampForm;
  dialog->Fill(&stamps);
  DeListStamps();
  ShowModal(dialog);
  // If the list got shorter, aselstamp may point past its end; PlaceStampAtClick tests the range
  // and then places nothing.
  ListStamps();
  lasttimestampisok = false;
}

// ---- choosing the stamp kind

void TMainForm::StampClick(int32_t tag) {
  // A tag outside the entries gives a null entry: the tools are still cleared, but no entry gets a
  // check mark.
  QAction* entry = tag >= 0 && static_cast<size_t>(tag) < stampactions.size() ? stampactions[static_cast<size_t>(tag)]
                                                                               : nullptr;
  DeSelectStamps();
  UnCheckAllTools(entry);
  Stamps1checked = true;
  // PlaceStampAtClick tests these three actions before it looks at aselstamp, so one left checked
  // would be placed instead of the chosen library stamp.
  for (const char* name : {"DateStampAction", "DateTimeStamp", "AccountingStamp"})
    if (QAction* a = Act(QString::fromLatin1(name))) a->setChecked(false);
  if (ToolGroup && ToolGroup->checkedAction()) ToolGroup->checkedAction()->setChecked(false);
  DeHighlightAll();
  // Done after the clearing steps, which would take the mark away again.
  if (entry) entry->setChecked(true);
  // Another stamp needs its own picture added; choosing the same one again goes on using the
  // picture already there.
  if (aselstamp != tag) lasttimestampisok = false;
  aselstamp = tag;
}

namespace {

// Selects one of the three built-in kinds by leaving only its action checked. aselstamp keeps its
// value, which does no harm because PlaceStampAtClick asks for these actions first.
void ChooseStampKind(TMainForm& form, const char* name) {
  QAction* chosen = form.Act(QString::fromLatin1(name));
  form.DeSelectStamps();
  form.UnCheckAllTools(chosen);
  form.Stamps1checked = true;
  if (form.ToolGroup && form.ToolGroup->checkedAction()) form.ToolGroup->checkedAction()->setChecked(false);
  for (const char* other : {"DateStampAction", "DateTimeStamp", "AccountingStamp"})
    if (QAction* a = form.Act(QString::fromLatin1(other))) a->setChecked(a == chosen);
  if (form.DeHighlightAll() && form.PaintBox1) form.PaintBox1->update();
}

}  // namespace

void TMainForm::DateStampActionExecute() { ChooseStampKind(*this, "DateStampAction"); }
void TMainForm::DateTimeStampExecute() { ChooseStampKind(*this, "DateTimeStamp"); }
void TMainForm::AccountingStampExecute() { ChooseStampKind(*this, "AccountingStamp"); }

QString TMainForm::StampDate(bool withtime) const {
  // A stampclockmsecs other than 0 fixes the moment the stamps show; 0 means the current time.
  const QDateTime now = stampclockmsecs ? QDateTime::fromMSecsSinceEpoch(stampclockmsecs) : QDateTime::currentDateTime();
  // The date follows the default locale's short format, while the time below is always 24-hour
  // with two digits, as in 09:05.
  QString text = QLocale().toString(now.date(), QLocale::ShortFormat);
  if (withtime) text += QStringLiteral(" ") + now.time().toString(QStringLiteral("HH:mm"));
  return text;
}

// ---- the stamp tool

void TMainForm::StampToolPress(TPressContext& pc) {
  if (StampChecked(AddStampToAllPagesCheck)) {
    // Starts the run with no dialog answered. The first accepted dialog sets it, and the pages
    // after that reuse the answers without asking.
    nottoclickstamp = false;
    escapepressed = false;
    TPagesKept kept(*this);
    const uint32_t n = pages.Count();
    for (uint32_t i = 1; i <= n; ++i) {
      // Tested before page i is touched, so a stop finds only finished pages to put back. With 4
      // pages the second step reports 50 percent.
      if (kept.Stopped(static_cast<int32_t>(i * 100 / n))) break;
      // The placing methods take their page from PageEdValue, so the page box must move before
      // PlaceStampAtClick runs; the press position stays the same on each page.
      pageed->setValue(i);
      // A picture stamp for all pages places itself on every page at the first.
      for (uint32_t k = i == 1 ? 0 : i - 1; k < (i == 1 ? n : i); ++k) kept.Keep(k);
      PlaceStampAtClick(pc);
    }
    // Reached after a full run and after Escape alike, so the progress display is cleared and the
    // view repainted in both cases.
    SetProStatus(0);
    RepaintView();
    return;
  }
  PlaceStampAtClick(pc);
}

void TMainForm::PlaceStampAtClick(TPressContext& pc) {
  // The checked actions are asked before aselstamp, which may still hold a library stamp chosen
  // earlier.
  if (StampChecked(Act(QStringLiteral("AccountingStamp")))) return PlaceAccountingStamp(pc);
  if (StampChecked(Act(QStringLiteral("DateStampAction")))) return PlaceDateStamp(pc);
  if (StampChecked(Act(QStringLiteral("DateTimeStamp")))) return PlaceDateTimeStamp(pc);
  // Covers both no choice yet and an index that outlived a shortened list.
  if (aselstamp < 0 || static_cast<size_t>(aselstamp) >= stamps.size()) return;
  const TStamp& s = stamps[static_cast<size_t>(aselstamp)];
  if (s.istext) return PlaceTextStamp(pc);
  // A stamp for all pages lands once on each page, also under "Add stamp to all pages".
  if (s.onallpages) {
    // The outer run comes here once for each page. Without this test a document of 5 pages would
    // get 5 copies on each page.
    if (StampChecked(AddStampToAllPagesCheck) && PageEdValue() != 1) return;
    for (uint32_t i = 1; i <= pages.Count(); ++i) {
      pageed->setValue(i);
      PlacePictureStamp(pc);
    }
    return;
  }
  PlacePictureStamp(pc);
}

void TMainForm::PlaceDateStamp(TPressContext& pc) { PlaceTextBasedStamp(pc, StampDate(false)); }

void TMainForm::PlaceDateTimeStamp(TPressContext& pc) { PlaceTextBasedStamp(pc, StampDate(true)); }

void TMainForm::PlaceTextStamp(TPressContext& pc) {
  // Relies on PlaceStampAtClick having checked the index.
  const TStamp& s = stamps[static_cast<size_t>(aselstamp)];
  const QString date = StampDate(false);
  // The two-character break stands first in the pattern so that it counts as one break; otherwise
  // each would leave an empty line.
  QStringList lines = QString::fromStdU16String(s.name).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  const QRegularExpression placeholder(QStringLiteral("\\[date\\]"), QRegularExpression::CaseInsensitiveOption);
  for (QString& line : lines) line.replace(placeholder, date);
  // The date becomes a line of its own at the end, in addition to any [date] replaced above.
  if (s.adddate) lines << date;
  AddTextForm->FarloColorComboBox1->SetSelected(FromColorValue(s.textcolor));
  AddTextForm->WinkelEd->setValue(s.angle);
  AddTextForm->FontSizeEd->setValue(s.fontsize);
  // Keeps PlaceTextBasedStamp from overwriting the stamp's own colour with colorsetto.
  coloroncesetted = true;
  PlaceTextBasedStamp(pc, lines.join(QLatin1Char('\n')));
}

// Common end of the date, date-time and library text stamps: it shows the add-text dialog with the
// text filled in, then adds what the dialog holds. In an all-pages run the dialog is skipped once
// it has been accepted.
void TMainForm::PlaceTextBasedStamp(TPressContext& pc, const QString& text) {
  const int32_t pagenr = PageEdValue();
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return;
  TAddTextForm& dialog = *AddTextForm;
  // colorsetto is taken over only the first time; after that the dialog keeps the colour last
  // used.
  if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  // Filled before the dialog is shown and before findText below searches the list.
  FillAddTextFontList(true);
  dialog.Memo1->setPlainText(text);
  dialog.theex = pc.X;
  dialog.theey = pc.Y;
  dialog.theeshift = static_cast<int32_t>(pc.shift);
  dialog.textpreviewed = false;
  dialog.theeglpaintbox1height = pc.H;
  const bool allpages = StampChecked(AddStampToAllPagesCheck);
  if (!(allpages && nottoclickstamp)) {
    if (ShowModal(&dialog) != QDialog::Accepted) {
      // A previewed text is already on the page, so Cancel has to take it back.
      if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
      dialog.textpreviewed = false;
      return;
    }
  }
  if (allpages) {
    if (nottoclickstamp) {
      // The font is remembered by name because the list is filled again for each page, and an
      // index could then mean another font. If the name is missing, the current choice stays.
      const int found = dialog.ComboBox1->findText(fontforstamp);
      if (found >= 0) dialog.ComboBox1->setCurrentIndex(found);
    } else {
      nottoclickstamp = true;
      fontforstamp = dialog.ComboBox1->currentText();
    }
  }
  // The preview is removed before the final text is added, or the page would carry both.
  if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
  dialog.textpreviewed = false;
  // Taken just before AddTextNow; the comparison below tells an added text from a refused one.
  const int32_t before = pages[static_cast<uint32_t>(pagenr - 1)].contentlen;
  AddTextNow(pc.X, pc.Y, dialog.theeglpaintbox1height, static_cast<int32_t>(pc.shift), 0,
             static_cast<float>(dialog.LineSpaceEd->value()));
  // Only text that was added is justified: a refused text leaves the page's own runs alone.
  if (pages[static_cast<uint32_t>(pagenr - 1)].contentlen != before) JustifyAddedText(pagenr);
}

void TMainForm::PlaceAccountingStamp(TPressContext& pc) {
  const int32_t pagenr = PageEdValue();
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return;
  TAccountingRecordForm& acc = *AccountingRecordForm;
  if (!coloroncesetted) acc.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  // The accounting dialog lists the fonts the add-text dialog would.
  FillAddTextFontList(true);
  {
    const int keep = acc.ComboBox1->currentIndex();
    acc.ComboBox1->clear();
    for (int i = 0; i < AddTextForm->ComboBox1->count(); ++i)
      acc.ComboBox1->addItem(AddTextForm->ComboBox1->itemText(i), AddTextForm->ComboBox1->itemData(i));
    // The former choice survives the refill if its index still exists; otherwise the last font is
    // taken, or -1, meaning none, when the list is empty.
    acc.ComboBox1->setCurrentIndex(keep >= 0 && keep < acc.ComboBox1->count() ? keep : acc.ComboBox1->count() - 1);
  }
  const bool allpages = StampChecked(AddStampToAllPagesCheck);
  const bool later = allpages && nottoclickstamp;
  // On later pages of an all-pages run the fields are emptied, so the headings and the frame are
  // repeated but not the amounts of the first page.
  if (later) {
    acc.DocumentNumberEd->clear();
    for (int k = 0; k < 4; ++k) {
      acc.AccountEd[k]->clear();
      acc.AmountEd[k]->clear();
      acc.KindBox[k]->setCurrentIndex(0);
    }
  } else if (ShowModal(&acc) != QDialog::Accepted) {
    return;
  }
  if (allpages) {
    if (later) {
      const int found = acc.ComboBox1->findText(fontforstamp);
      if (found >= 0) acc.ComboBox1->setCurrentIndex(found);
    } else {
      nottoclickstamp = true;
      fontforstamp = acc.ComboBox1->currentText();
    }
  }

  TAddTextForm& dialog = *AddTextForm;
  const QColor colour = acc.FarloColorComboBox1->Selected();
  const double FS = acc.FontSizeEd->value();
  // AddTextNow is not handed these settings, so the values of the accounting dialog are copied
  // into the add-text dialog first, with the angle at 0 and the text in front.
  dialog.FarloColorComboBox1->SetSelected(colour);
  dialog.PasteinBackCheck->setChecked(false);
  dialog.FontSizeEd->setValue(FS);
  dialog.WinkelEd->setValue(0);
  dialog.ComboBox1->clear();
  for (int i = 0; i < acc.ComboBox1->count(); ++i)
    dialog.ComboBox1->addItem(acc.ComboBox1->itemText(i), acc.ComboBox1->itemData(i));
  dialog.ComboBox1->setCurrentIndex(acc.ComboBox1->currentIndex());

  const int32_t X = pc.X, Y = pc.Y, H = pc.H;
  const double zoom = zoomed ? zoomed->value() : 100;
  const int32_t dpi = pc.dpi > 0 ? pc.dpi : ViewDpi();
  constexpr double C = 120;
  // Column offsets in pixels, growing with the font size: 120, 240 and 360 at size 12.
  const double c1 = C * FS / 12, c2 = 2 * C * FS / 12, c3 = 3 * C * FS / 12;
  // Row distance in pixels: at size 12, zoom 100 and 96 dpi, r(300) is 27 and r(1200) is 108.
  auto r = [&](double m) { return FS * m / zoom * 72 / dpi; };
  // Each call replaces the dialog's text and adds it at once, so the calls cannot be gathered and
  // added later.
  auto write = [&](const QString& text, double x, double y) {
    dialog.Memo1->setPlainText(text);
    AddTextNow(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), H, 0, 0, 1.0f);
  };
  // Stays set through all the texts and rules and is cleared just before the last rule.
  inaddbatch = true;
  write(Text(146), X, Y);
  write(acc.DocumentNumberEd->text(), X + c1, Y);
  write(Text(147), X, Y + r(300));
  write(Text(148), X + c1, Y + r(300));
  write(Text(143), X + c2, Y + r(300));
  const double rows[4] = {600, 800, 1000, 1200};
  for (int k = 0; k < 4; ++k) {
    // A row with both fields empty is left out, but keeps its height in the frame; a row with only
    // one of them is written.
    if (acc.AccountEd[k]->text().isEmpty() && acc.AmountEd[k]->text().isEmpty()) continue;
    write(acc.KindBox[k]->currentIndex() != 0 ? Text(145) : Text(144), X, Y + r(rows[k]));
    write(acc.AccountEd[k]->text(), X + c1, Y + r(rows[k]));
    write(acc.AmountEd[k]->text(), X + c2, Y + r(rows[k]));
  }

  // The frame and rules, in page units of the page's visible box.
  if (Shape1) Shape1->SetBrushColor(colour);
  const TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  // Points per pixel, 0.75 at zoom 100 and 96 dpi.
  const double unit = 100.0 / zoom * 72 / dpi;
  auto R = [&](double m) { return static_cast<double>(std::lround(r(m))); };
  auto px = [&](double p) { return static_cast<float>(p * unit) + page.pagebox.x1; };
  // Pixels count downward and page units upward, hence the flip: row H - 1 falls on the lower edge
  // of the page box.
  auto py = [&](double q) { return static_cast<float>((H - 1 - q) * unit) + page.pagebox.y1; };
  auto press = [&](int id) {
    if (QAbstractButton* b = ShapeButtons ? ShapeButtons->button(id) : nullptr) b->setChecked(true);
  };
  press(5);
  // The four horizontal rules. With the numbers above they lie at Y - 17, Y + 10, Y + 37 and Y +
  // 118: above the document number, below it, below the column headings and at the bottom.
  for (double q : {Y + 10 - R(300), Y + 10.0, Y + 10 + R(300), Y + 10 + R(1200)}) {
    picleft = px(X - 10);
    picright = px(X - 10 + c3);
    // Equal top and bottom make the shape a flat line.
    pictop = picbottom = py(q);
    AddNewGrafik();
  }
  press(6);
  const double columns[4] = {X - 10 + c1, X - 10 + c2, X - 10.0, X - 10 + c3};
  for (int k = 0; k < 4; ++k) {
    picleft = picright = px(columns[k]);
    // The rule at c2 starts one row lower than the others, so it does not cut through the row with
    // the document number.
    pictop = py(k == 1 ? Y + 10 : Y + 10 - R(300));
    picbottom = py(Y + 10 + R(1200));
    // The last rule is added outside the batch, so AddNewGrafik treats it as a single change.
    if (k == 3) inaddbatch = false;
    AddNewGrafik();
  }
  inaddbatch = false;
  // Checked again at the end so that the next press still finds this kind in PlaceStampAtClick.
  if (QAction* a = Act(QStringLiteral("AccountingStamp"))) a->setChecked(true);
}

void TMainForm::PlacePictureStamp(TPressContext& pc) {
  if (aselstamp < 0 || static_cast<size_t>(aselstamp) >= stamps.size()) return;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  const TStamp& s = stamps[static_cast<size_t>(aselstamp)];
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  const double zoom = pc.zoom > 0 ? pc.zoom : 100;
  const int32_t dpi = pc.dpi > 0 ? pc.dpi : 96;
  picleft = static_cast<float>(pc.X * 100 / zoom * 72 / dpi);
  // The press marks the stamp's upper left corner. The height is subtracted here and added back
  // for picbottom; the swap below then puts the larger value in pictop.
  pictop = static_cast<float>((pc.H - pc.Y - 1) * 100 / zoom * 72 / dpi) - s.height * 72;
  picright = picleft + s.width * 72;
  picbottom = pictop + s.height * 72;
  TAddPicForm& dialog = *AddPicForm;
  // Brings the page's rotation into -180 to 180, so 270 becomes -90 and -270 becomes 90.
  int32_t angle = apage->rotate % 360;
  if (angle < -180) angle += 360;
  if (angle > 180) angle -= 360;
  dialog.WinkelEd->setValue(angle);
  FillPictureList();
  dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() - 1);
  // The picture is added once and reused by later placements, among them the other pages of a run.
  // StampClick with another stamp and the edit and delete commands clear the flag.
  if (!lasttimestampisok) {
    // A negative tolerance is raised to 0 first, as the unsigned cast would turn -1 into a huge
    // value.
    dialog.AddNewDIBPicNow(s.picture, s.transparent, s.transcolor, static_cast<uint32_t>(std::max(0, s.tolerance)));
    lasttimestampisok = true;
  }
  if (picleft > picright) std::swap(picleft, picright);
  if (picbottom > pictop) std::swap(picbottom, pictop);
  // The stamp's picture (the selected item's) keeps its proportions from the bottom-left corner.
  const int32_t w = DibWidth(s.picture), h = DibHeight(s.picture);
  // A picture of 200 by 100 pixels in a box of 144 by 144 points needs only 72 points of height,
  // so pictop comes down and the width stays. The size test guards the division.
  if (dialog.SverHCheck->isChecked() && w > 0 && h > 0) {
    if ((picright - picleft) * h / w > pictop - picbottom)
      picright = picleft + (pictop - picbottom) * w / h;
    else
      pictop = picbottom + (picright - picleft) * h / w;
  }
  // Until here the numbers count from the corner of the visible page box; adding its origin turns
  // them into page coordinates.
  picleft += apage->pagebox.x1;
  picright += apage->pagebox.x1;
  pictop += apage->pagebox.y1;
  picbottom += apage->pagebox.y1;
  // This method serves a single page. The loops over pages are in its callers, and a check left on
  // here would add the stamp again on each page.
  dialog.AddToAllPagesCheck->setChecked(false);
  AddNewPic();
}

// ---- fonts

std::u16string TMainForm::AddTrueTypeFontResource(const QString& family, bool bold, bool italic, int32_t codepage,
                                                  bool embed, bool unicode) {
  const std::u16string name = AddInstalledFont(family.toStdU16String(), bold, italic, codepage, embed, unicode);
  // An empty name means no font was added, and the font selected before stays selected.
  if (name.empty()) return name;
  afont = fonts.GetObject(fonts.Count() - 1);
  ThefontToselect = static_cast<int32_t>(fonts.Count() - 1);
  return name;
}

// ---- page numbers, headers and footers

std::vector<int32_t> TMainForm::PageNumberFonts() {
  std::vector<int32_t> offered;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& f = fonts[i];
    // A font without a page list, or a document without pages, cannot qualify by use.
    bool every = f.usepages != nullptr && pages.Count() > 0;
    for (uint32_t p = 0; every && p < pages.Count(); ++p) {
      bool has = false;
      for (uint32_t u = 0; !has && u < f.usepages->Count(); ++u) has = (*f.usepages)[u] == static_cast<int32_t>(p);
      every = has;
    }
    // A font with its own dicttext is offered in any case, others only when used on every page:
    // one used on pages 0 and 2 of 3 is left out.
    if (f.dicttext.size() > 0 || every) offered.push_back(static_cast<int32_t>(i));
  }
  return offered;
}

void TMainForm::PagesAddpagenumbersheadersfootersonselectedpages2Click() {
  if (pages.Count() == 0 || !ListView1) return;
  bool anyselected = false;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) anyselected = anyselected || ListView1->topLevelItem(i)->isSelected();
  if (!anyselected) return;
  if (!PageNumbersForm) {
    PageNumbersForm = new TPageNumbersForm(this);
    // The dialog calls this while it is open, so the font list can grow before it is accepted.
    PageNumbersForm->addfont = [this](TFontDialog& d) {
      return AddTrueTypeFontResource(d.Font.family(), d.Font.bold(), d.Font.italic(),
                                     PageNumbersForm->CharSetBox->currentIndex() == 1 ? 932 : 0,
                                     PageNumbersForm->EmbedCheck->isChecked(), false);
    };
    WindowMade(PageNumbersForm);
  }
  TPageNumbersForm& dialog = *PageNumbersForm;
  const bool inch = InchUnitsChosen();
  for (QLabel* label : {dialog.Label8, dialog.Label9}) label->setText(inch ? QStringLiteral("inch") : QStringLiteral("mm"));
  dialog.StartXEd->setSingleStep(inch ? 0.1 : 1);
  dialog.StartYEd->setSingleStep(inch ? 0.1 : 1);
  // The fonts offered stay the same through the run: the texts add none.
  std::vector<int32_t> offered = PageNumberFonts();
  auto fill = [&](bool display) {
    dialog.ComboBox1->clear();
    for (int32_t f : offered) {
      const TFontRec& font = fonts[static_cast<uint32_t>(f)];
      QString item = QString::fromStdU16String(font.resname);
      // The longer caption is for the user; during the run the box holds the bare resource name.
      if (display) item += QStringLiteral(" (") + QString::fromStdU16String(font.basefont) + QStringLiteral(")");
      dialog.ComboBox1->addItem(item, f);
    }
  };
  fill(true);
  dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->count() - 1);
  dialog.Memo1->clear();
  dialog.UpdateOk();
  if (ShowModal(&dialog) != QDialog::Accepted) return;

  // The text with its fields unreplaced; each page fills them in from this copy.
  const QString kept = dialog.Memo1->toPlainText();
  const double u = inch ? 72.0 : 72.0 / kMmPerInch;
  int s = -1;
  escapepressed = false;
  // Read again because a font may have been added in the dialog, and the box's index must match
  // this list.
  offered = PageNumberFonts();
  TPagesKept before(*this);
  // The page box follows the run without showing each page; the shown page is interpreted and
  // painted once at the end.
  auto quiet = std::make_unique<QSignalBlocker>(pageed);
  // The former value is restored after the run instead of plain false, in case a batch was already
  // under way.
  const bool batch = inaddbatch;
  inaddbatch = true;
  bool stopped = false;
  // The smaller count keeps the index valid for the list rows and for the pages.
  const int listed = std::min(ListView1->topLevelItemCount(), static_cast<int>(pages.Count()));
  for (int i = 0; i < listed; ++i) {
    if (!ListView1->topLevelItem(i)->isSelected()) continue;
    if ((stopped = before.Stopped(listed > 0 ? i * 100 / listed : 0))) break;
    before.Keep(static_cast<uint32_t>(i));
    if (s < 0) s = i;
    // Done while the page box still shows the page being left.
    if (PageEdValue() != i + 1) deinterpretall();
    pageed->setValue(i + 1);
    TPageRec& page = pages[static_cast<uint32_t>(i)];
    const int k = dialog.ComboBox1->currentIndex();
    page.addtextfontindex = k;
    page.addtextfontset = true;
    // The text takes its font from the box's current text, which must be the resource name alone.
    // Filling clears the choice, so index k is set again.
    fill(false);
    dialog.ComboBox1->setCurrentIndex(k);
    if (k >= 0 && static_cast<size_t>(k) < offered.size()) ThefontToselect = offered[static_cast<size_t>(k)];
    const double start = dialog.StartPNoEd->value();
    // With start 1 and the fifth and seventh pages selected, counting from the first selected page
    // gives 1 and 3, as gaps count too; otherwise the numbers are 5 and 7.
    const auto number = static_cast<int64_t>(dialog.UseFirstPageOfSelectionCheck->isChecked() ? i - s + start : i + start);
    const QString text = FillPageFields(kept, number, pages.Count());
    const TPageBox box = page.pagebox;
    const double X = dialog.StartXEd->value(), Y = dialog.StartYEd->value();
    // Centering ignores the X distance. From the right it is measured inward: with the edge at 612
    // points, 1 inch gives 540.
    const double x = dialog.centerCheck->isChecked()  ? (box.x1 + box.x2) / 2.0
                     : dialog.RightCheck->isChecked() ? box.x2 - X * u
                                                      : box.x1 + X * u;
    // From the top the font size is subtracted as well, leaving room for the first line: 792
    // points, 1 inch and size 12 give 708.
    const double y = dialog.BottomCheck->isChecked() ? box.y1 + Y * u : box.y2 - Y * u - dialog.FontSizeEd->value();
    pagenumbertext.lines = text.split(QLatin1Char('\n'));
    pagenumbertext.fontbox = dialog.ComboBox1->currentText();
    pagenumbertext.size = dialog.FontSizeEd->value();
    pagenumbertext.angle = dialog.WinkelEd->value();
    pagenumbertext.color = dialog.FarloColorComboBox1->Selected();
    pagenumbertext.inback = dialog.PasteinBackCheck->isChecked();
    AddNewTextAUTO(static_cast<float>(x), static_cast<float>(y));
  }
  inaddbatch = batch;
  // The page box's signals work again before the shown page is interpreted.
  quiet.reset();
  if (!stopped) SetScrollposToPage();
  InterpretPageAgain(PageEdValue() - 1);
  RepaintView();
  SetProStatus(0);
  // Brings the captions with the base font back for the next use of the dialog.
  fill(true);
}

namespace {

// "Add text and pictures to multiple pdf files...": the watermark window, made at its first use.
void SigilaneActionExecute(TMainForm& form) {
  // The window is looked up among the form's children; no member holds it.
  TPDFWaterForm* window = form.findChild<TPDFWaterForm*>(QStringLiteral("PDFWaterForm"));
  if (!window) {
    window = new TPDFWaterForm(&form, &form);
    form.WindowMade(window);
  }
  ShowModal(window);
}

}  // namespace

void TMainForm::BindStampCommands(QSet<QString>& bound) {
  BindAction(bound, "SigilaneAction", [this] { SigilaneActionExecute(*this); });
  // setChecked has no effect on an action that is not checkable, so without this PlaceStampAtClick
  // would never find a built-in kind chosen.
  for (const char* name : {"DateStampAction", "DateTimeStamp", "AccountingStamp"})
    if (QAction* a = Act(QString::fromLatin1(name))) a->setCheckable(true);
  BindAction(bound, "StampsAddnewstamp2", [this] { StampsAddnewstamp2Click(); });
  BindAction(bound, "AddNewTextStampAction", [this] { AddNewTextStampActionExecute(); });
  BindAction(bound, "EditStampsAction", [this] { EditStampsActionExecute(); });
  BindAction(bound, "StampsDeletestamp1", [this] { StampsDeletestamp1Click(); });
  BindAction(bound, "DateStampAction", [this] { DateStampActionExecute(); });
  BindAction(bound, "DateTimeStamp", [this] { DateTimeStampExecute(); });
  BindAction(bound, "AccountingStamp", [this] { AccountingStampExecute(); });
  BindAction(bound, "DelStampsBtn", [this] { DelStampsBtnExecute(); });
  BindAction(bound, "PagesAddpagenumbersheadersfootersonselectedpages2",
             [this] { PagesAddpagenumbersheadersfootersonselectedpages2Click(); });
}

}  // namespace vellumor
