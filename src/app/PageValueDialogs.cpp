/*
 * Sets up a family of small dialogs that ask for a few values before a command runs. Most build on
 * TValueDialog: the constructor adds its rows from top to bottom and calls FinishLayout last.
 * Dialogs that remember their values restore them in the constructor, once the controls exist, and
 * store the same controls in done. TEditTextsForm is a plain QDialog with its own layout, and
 * remembers its placement instead. Work that needs the document is left to callbacks such as
 * ShowPage and ShowMissing.
 */
#include "app/PageValueDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/FormStorage.h"
#include "app/Texts.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {
// Tooltip shared by the folder edits of TSelectFolderForm and TBatchReplacePicturesForm.
const QString kFolderHint =
    QStringLiteral("Click on the little button at the right side of the edit field to select the folder.");
}  // namespace

// Each margin has a millimetre and an inch edit in one row, tied together as twins so that either
// can be typed into.
TCropForm::TCropForm(QWidget* parent) : TValueDialog(parent, "CropForm", QStringLiteral("Edit crop box"), true) {
  const char* captions[4] = {"Left margin:", "Top margin:", "Right margin:", "Bottom margin:"};
  const char* mmnames[4] = {"Leftmm", "Topmm", "Rightmm", "Bottommm"};
  const char* inchnames[4] = {"LeftInch", "Topinch", "Rightinch", "Bottominch"};
  // Pointers to the members let the loop assign them. The same index must mean the same margin in
  // all five arrays, or a caption or name would end up beside the wrong edit.
  TRxSpinEdit** mm[4] = {&Leftmm, &Topmm, &Rightmm, &Bottommm};
  TRxSpinEdit** in[4] = {&LeftInch, &Topinch, &Rightinch, &Bottominch};
  for (int i = 0; i < 4; ++i) {
    *mm[i] = MakeSpinEdit(this, mmnames[i], 0, 0, 0, 2, 1);
    *in[i] = MakeSpinEdit(this, inchnames[i], 0, 0, 0, 4, 0.1);
    auto* row = new QHBoxLayout;
    row->addWidget(*mm[i]);
    row->addWidget(new QLabel(QStringLiteral("mm"), this));
    row->addWidget(*in[i]);
    row->addWidget(new QLabel(QStringLiteral("inch"), this));
    AddRow(QString::fromLatin1(captions[i]), row);
    // Linking needs both edits, so it comes after they are made. The inch edit gets four decimals
    // against two for millimetres, because 0.01 mm is only about 0.0004 inch and would vanish with
    // two.
    LinkTwinEdits(*in[i], *mm[i], inch);
  }
  ThisPage = AddRadio("ThisPage", QStringLiteral("This page"), true);
  Allpages = AddRadio("Allpages", QStringLiteral("All pages"), false);
  FinishLayout();
}

// The count starts at 1 and cannot go below it, so an accepted dialog asks for at least one page.
TNumberofPagesForm::TNumberofPagesForm(QWidget* parent)
    : TValueDialog(parent, "NumberofPagesForm", QStringLiteral("Add a number of new pages"), false) {
  RxSpinEdit1 = AddSpinRow(QStringLiteral("Number of pages:"), "RxSpinEdit1", 1, 10000, 1, 0, 1);
  FinishLayout();
}

// The focus is set after the base class has handled the event, so that the number can be typed at
// once.
void TNumberofPagesForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  RxSpinEdit1->setFocus();
}

// The count is not stored, so each new dialog starts at 2 again.
TMovePageXTimesForm::TMovePageXTimesForm(QWidget* parent)
    : TValueDialog(parent, "MovePageXTimesForm", QStringLiteral("Move selected pages x times"), true) {
  RxSpinEdit1 = AddSpinRow(QStringLiteral("Move"), "RxSpinEdit1", 0, 0, 2, 0, 1, QStringLiteral("times"));
  FinishLayout();
}

// Restoring writes into BookEd, so it has to follow the row that creates it; the 1 given there is
// just the start value.
TBookLevelForm::TBookLevelForm(QWidget* parent)
    : TValueDialog(parent, "BookLevelForm", QStringLiteral("Bookmark level"), false) {
  BookEd = AddSpinRow(QStringLiteral("Bookmark level:"), "BookEd", 1, 1000, 1, 0, 1);
  RestoreControlValues(this, {BookEd});
  FinishLayout();
}

// QDialog's accept and reject both end in done, so the level is stored on Cancel and Escape too.
// Storing comes first, because the base call closes the dialog.
void TBookLevelForm::done(int result) {
  StoreControlValues(this, {BookEd});
  TValueDialog::done(result);
}

// The two edits are not tied to each other here: each takes 1 to 1000000 by itself, so From can
// stand above To.
TExtractToWordForm::TExtractToWordForm(QWidget* parent)
    : TValueDialog(parent, "ExtractToWordForm", QStringLiteral("Export some pages to Word"), true) {
  frompageed = AddSpinRow(QStringLiteral("From page:"), "frompageed", 1, 1000000, 1, 0, 1);
  topageed = AddSpinRow(QStringLiteral("To page:"), "topageed", 1, 1000000, 1, 0, 1);
  FinishLayout();
}

// Offers a resolution, typed or taken from one of four preset buttons, a compression and the pages
// to export. The page range edits are not tied to the radio buttons here, so they keep their
// numbers when all pages are chosen.
TBitmapResolution::TBitmapResolution(QWidget* parent)
    : TValueDialog(parent, "BitmapResolution", QStringLiteral("Choose bitmap resulution and quality"), true) {
  ResEd = AddSpinRow(QStringLiteral("Image resolution:"), "ResEd", 10, 1440, 150, 0, 5, QStringLiteral("DPI"));
  auto* presets = new QHBoxLayout;
  // Makes one preset button and stores it in the given member. The dpi value only forms the
  // caption; the number that a click sets stands in the button's own handler, so a new preset
  // value has to be changed in both places.
  auto preset = [&](QPushButton*& field, const char* name, int dpi) {
    field = new QPushButton(QStringLiteral("%1 DPI").arg(dpi), this);
    field->setObjectName(QString::fromLatin1(name));
    presets->addWidget(field);
  };
  preset(BitBtn1, "BitBtn1", 72);
  preset(BitBtn2, "BitBtn2", 96);
  preset(BitBtn3, "BitBtn3", 150);
  preset(BitBtn4, "BitBtn4", 300);
  AddRow(QString(), presets);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  // The scale runs against JpegEd in TShrinkPDFForm: here 0 is the best quality, there 100 is.
  CompressEd = AddSpinRow(QStringLiteral("Image compression:"), "CompressEd", 0, 100, 15, 0, 5,
                          QStringLiteral("(0 = best Quality; 100 = smallest file)"));
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Export all pages"), true);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Export selected page range"), false);
  frompageed = AddSpinRow(QStringLiteral("From page:"), "frompageed", 1, 1000000, 1, 0, 1);
  topageed = AddSpinRow(QStringLiteral("To page:"), "topageed", 1, 1000000, 1, 0, 1);
  FinishLayout();
}

// The presets only fill ResEd, so the value can still be changed afterwards. 150 is also the value
// the dialog starts with.
void TBitmapResolution::BitBtn1Click() { ResEd->SetValue(72); }
void TBitmapResolution::BitBtn2Click() { ResEd->SetValue(96); }
void TBitmapResolution::BitBtn3Click() { ResEd->SetValue(150); }
void TBitmapResolution::BitBtn4Click() { ResEd->SetValue(300); }

// ResEd is a percentage here, from 10 to 10000, while the edit of the same name in
// TBitmapResolution holds DPI.
TOutputResForm::TOutputResForm(QWidget* parent)
    : TValueDialog(parent, "OutputResForm", QStringLiteral("Output resolution"), false) {
  ResEd = AddSpinRow(QStringLiteral("Image resolution:"), "ResEd", 10, 10000, 100, 0, 5, QStringLiteral("%"));
  FinishLayout();
}

// As in TNumberofPagesForm, the only edit gets the focus once the base class is done with the
// event.
void TOutputResForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  ResEd->setFocus();
}

// Collects a compression method for each of three kinds of picture, the strength of the two JPEG
// methods and two ways to make pictures smaller. The strength edits stay usable whatever the boxes
// show, since nothing here links them.
TShrinkPDFForm::TShrinkPDFForm(QWidget* parent)
    : TValueDialog(parent, "ShrinkPDFForm", QStringLiteral("Shrink PDF"), true) {
  // No entry is chosen at start: the commands that use the boxes set them.
  BWList = AddCombo(QStringLiteral("Compression for Black/White pictures:"), "BWList",
                    {QStringLiteral("JBIG2"), QStringLiteral("CCITT fax compression")}, -1);
  PalettePics = AddCombo(QStringLiteral("Compression for color palette pictures:"), "PalettePics",
                         {QStringLiteral("Convert to true color image"), QStringLiteral("Flate compression")}, -1);
  TrueColorPics = AddCombo(QStringLiteral("Compression for true color pictures:"), "TrueColorPics",
                           {QStringLiteral("JPEG2000"), QStringLiteral("JPEG")}, -1);
  // Counted in tenths of a percent of the uncompressed size: 50 asks for 5 %, which turns 10 MB of
  // pixels into about 0.5 MB. A higher number therefore means a larger file.
  Jpeg2000ED = AddSpinRow(
      QStringLiteral("JPEG 2000 compression (file size one-tenth of a percent of uncompressed size):"), "Jpeg2000ED",
      1, 1000, 50, 0, 1, QStringLiteral("1-1000"));
  JpegEd = AddSpinRow(QStringLiteral("JPEG compression (100=best quality; 1=best compression):"), "JpegEd", 1, 100,
                      75, 0, 1);
  ReduceResEd =
      AddSpinRow(QStringLiteral("Reduce image resolution to:"), "ReduceResEd", 1, 100, 100, 0, 10, QStringLiteral("%"));
  // The check box carries the caption for the edit in the next row, whose own caption is empty, so
  // the two rows must stay together.
  LimitCheck = AddCheck("LimitCheck", QStringLiteral("Limit picture width/height to:"), true);
  MaxPixEd = AddSpinRow(QString(), "MaxPixEd", 1, 10000, 3500, 0, 10, QStringLiteral("pixels"));
  FinishLayout();
}

// Gathers the DXF export choices and brings back those of the last run. Store(false) has to come
// after the last control is made, because it hands all of the listed controls to the restoring
// call.
TDXFExportForm::TDXFExportForm(QWidget* parent)
    : TValueDialog(parent, "DXFExportForm", QStringLiteral("DXF Export"), false) {
  CurrentPageCheck = AddRadio("CurrentPageCheck", QStringLiteral("Export only current page"), true);
  AllPagesCheck = AddRadio("AllPagesCheck", QStringLiteral("Export all pages"), false);
  ConvertTextCheck = AddCheck("ConvertTextCheck", QStringLiteral("Convert text objects"), true);
  TextasVectorCheck = AddCheck("TextasVectorCheck", QStringLiteral("Convert text to vector"), false);
  FontBox = new QFontComboBox(this);
  FontBox->setObjectName(QStringLiteral("FontBox"));
  // Leaves bitmap fonts out of the list, as they exist only in fixed sizes.
  FontBox->setFontFilters(QFontComboBox::ScalableFonts);
  AddRow(QString(), FontBox);
  DivideEd = AddSpinRow(QStringLiteral("Divide splines into: "), "DivideEd", 1, 100, 10, 0, 1,
                        QStringLiteral("Lines/Arcs"));
  createarcsCheck = AddCheck("createarcsCheck", QStringLiteral("Create arcs"), false);
  UsemmCheck = AddCheck("UsemmCheck", QStringLiteral("Use mm instead of inch"), false);
  ScaleFontEd = AddSpinRow(QStringLiteral("Scale font:"), "ScaleFontEd", 1, 100, 100, 2, 10, QStringLiteral("%"));
  DoNoExportFilledCheck =
      AddCheck("DoNoExportFilledCheck", QStringLiteral("Do not export filled objects with no border line"), false);
  Store(false);
  FinishLayout();
}

// One list serves both saving and restoring, so the two cannot drift apart; a new control that
// should be remembered has to be added here. FontBox is not in the list, so the chosen font is not
// kept.
void TDXFExportForm::Store(bool save) {
  // The casts give the elements one common type, without which auto could not deduce the list.
  const auto controls = {static_cast<QWidget*>(CurrentPageCheck), static_cast<QWidget*>(AllPagesCheck),
                         static_cast<QWidget*>(ConvertTextCheck), static_cast<QWidget*>(TextasVectorCheck),
                         static_cast<QWidget*>(DivideEd), static_cast<QWidget*>(createarcsCheck),
                         static_cast<QWidget*>(UsemmCheck), static_cast<QWidget*>(ScaleFontEd),
                         static_cast<QWidget*>(DoNoExportFilledCheck)};
  if (save)
    StoreControlValues(this, controls);
  else
    RestoreControlValues(this, controls);
}

// Runs for OK, Cancel and Escape alike, so choices are kept even when the export is called off.
void TDXFExportForm::done(int result) {
  Store(true);
  TValueDialog::done(result);
}

// The threshold runs from 1 to 99, so neither end of the percent scale can be entered. It is not
// remembered and starts at 50 in each new dialog.
TRegLinesForm::TRegLinesForm(QWidget* parent)
    : TValueDialog(parent, "RegLinesForm", QStringLiteral("Recognize lines"), false) {
  Schwelled =
      AddSpinRow(QStringLiteral("Threshold value for black/white separation:"), "Schwelled", 1, 99, 50, 0, 1);
  FinishLayout();
}

// Takes the same threshold range as TRegLinesForm, with two switches for how the centre is found.
// None of the values is remembered.
TCenterScannedForm::TCenterScannedForm(QWidget* parent)
    : TValueDialog(parent, "CenterScannedForm", QStringLiteral("Center scanned pictures"), false) {
  TrennED = AddSpinRow(QStringLiteral("Treshold for black/white separation in %:"), "TrennED", 1, 99, 50, 0, 1);
  CheckBox1 = AddCheck("CheckBox1",
                       QStringLiteral("Ignore parts on the left/right side which are only used a little bit (ignore "
                                      "horizontal lines for example)"),
                       false);
  CheckBox2 = AddCheck("CheckBox2", QStringLiteral("Do not center vertically "), false);
  FinishLayout();
}

// Three ways to compare text and graphic, the third joining the first two. The displacements
// matter to the modes that show a layer at a different position, yet they stay editable in all of
// them.
TDifferenceModeForm::TDifferenceModeForm(QWidget* parent)
    : TValueDialog(parent, "DifferenceModeForm", QStringLiteral("Mode"), false) {
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Show difference of text and graphic"), false);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Show both layers at a different position"), true);
  RadioButton3 = AddRadio("RadioButton3",
                          QStringLiteral("Show difference of text and graphic and text layer at a different position"),
                          false);
  DisplaceXEd = AddSpinRow(QStringLiteral("Displacement in X direction:"), "DisplaceXEd", 0, 100, 5, 0, 1);
  DisplaceYEd = AddSpinRow(QStringLiteral("Displacement in Y direction:"), "DisplaceYEd", 0, 100, 5, 0, 1);
  // Restored after all five controls exist; this may replace the start choice made above. done
  // stores the same list, and both must be changed together.
  RestoreControlValues(this, {RadioButton1, RadioButton2, RadioButton3, DisplaceXEd, DisplaceYEd});
  FinishLayout();
}

// Stores the mode and both displacements whichever way the dialog is closed, before the base call
// closes it.
void TDifferenceModeForm::done(int result) {
  StoreControlValues(this, {RadioButton1, RadioButton2, RadioButton3, DisplaceXEd, DisplaceYEd});
  TValueDialog::done(result);
}

// Asks for one output folder. The choice is not stored here, unlike the folder in
// TBatchReplacePicturesForm.
TSelectFolderForm::TSelectFolderForm(QWidget* parent)
    : TValueDialog(parent, "SelectFolderForm", QStringLiteral("Create flip pages website..."), true) {
  DirectoryEdit1 = new TDirectoryEdit(this, "DirectoryEdit1");
  DirectoryEdit1->setToolTip(kFolderHint);
  AddRow(QStringLiteral("Output folder for all HTML files and pictures:"), DirectoryEdit1);
  FinishLayout();
}

// Asks for a folder, the picture to look for, its replacement and a tolerance, and remembers all
// four.
TBatchReplacePicturesForm::TBatchReplacePicturesForm(QWidget* parent)
    : TValueDialog(parent, "BatchReplacePicturesForm",
                   QStringLiteral("Search and replace a picture within all files in a given folder..."), true) {
  DirectoryEdit1 = new TDirectoryEdit(this, "DirectoryEdit1");
  DirectoryEdit1->setToolTip(kFolderHint);
  AddRow(QStringLiteral("Folder with PDF files:"), DirectoryEdit1);
  FilenameEdit1 = new TFilenameEdit(this, "FilenameEdit1");
  // The part before the bar is the text shown, the part after it the file pattern.
  FilenameEdit1->Filter = QStringLiteral("All files (*.*)|*.*");
  AddRow(QStringLiteral("Search picture:"), FilenameEdit1);
  FilenameEdit2 = new TFilenameEdit(this, "FilenameEdit2");
  FilenameEdit2->Filter = QStringLiteral("All files (*.*)|*.*");
  AddRow(QStringLiteral("Replace through picture:"), FilenameEdit2);
  TolEd = AddSpinRow(QStringLiteral("Tolerance (0=no tolerance 100=maximum tolerance)"), "TolEd", 0, 100, 5, 0, 1);
  AddNote(QStringLiteral("Try to avoid a jpeg compression because this compression is not lossless."));
  // This is the base class's OK button under a second name, not another button. Its object name
  // changes with it, so a search for a child called OkBtn no longer finds it.
  ReplaceAllBtn = OkBtn;
  ReplaceAllBtn->setObjectName(QStringLiteral("ReplaceAllBtn"));
  RestoreControlValues(this, {DirectoryEdit1, FilenameEdit1, FilenameEdit2, TolEd});
  FinishLayout();
}

// The paths and the tolerance are stored on Cancel as well, so a search that was called off can be
// taken up again.
void TBatchReplacePicturesForm::done(int result) {
  StoreControlValues(this, {DirectoryEdit1, FilenameEdit1, FilenameEdit2, TolEd});
  TValueDialog::done(result);
}

// Shows one row per page, with its number and state, and lets the user mark pages to leave out.
// The rows themselves are added from outside; the constructor only sets up the empty list, which
// allows several rows to be selected at once.
TAddOnlySomeForm::TAddOnlySomeForm(QWidget* parent)
    : TValueDialog(parent, "AddOnlySomeForm", QStringLiteral("Add only some pages of a pdf file..."), true) {
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("Page no."), QStringLiteral("State")});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list gets key presses before the dialog does, so the dialog has to filter them to handle
  // Ctrl+A itself.
  ListView1->installEventFilter(this);
  AddRow(QString(), ListView1);
  BitBtn3 = AddButton("BitBtn3", QStringLiteral("Remove pages"));
  BitBtn4 = AddButton("BitBtn4", QStringLiteral("Restore pages"));
  // The member is called AddMoreBtn but its object name is BitBtn5. Unlike the two buttons above,
  // it gets no click handler here.
  AddMoreBtn = AddButton("BitBtn5", QStringLiteral("Ok, and add more..."), 12);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1Click(); });
  FinishLayout();
}

// Removing only writes another state into column 1 of the selected rows. The rows stay in place,
// so BitBtn4Click can undo the mark and a row's position still gives its page number.
void TAddOnlySomeForm::BitBtn3Click() {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->isSelected()) ListView1->topLevelItem(i)->setText(1, Text(51));
}

// Puts the other state text back. The state lives only in that column, so code that reads it has
// to compare with the same two texts.
void TAddOnlySomeForm::BitBtn4Click() {
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->isSelected()) ListView1->topLevelItem(i)->setText(1, Text(30));
}

// Picks one row to show when several are selected: the current one if it is selected, else the
// first selected. The second case arises when Ctrl+click takes a row out of the selection but
// leaves it current. Clicks that leave nothing selected show nothing.
void TAddOnlySomeForm::ListView1Click() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = ListView1->currentItem() && ListView1->currentItem()->isSelected() ? ListView1->currentItem()
                                                                                            : selected.first();
  // Rows count from 0 and pages from 1, behind the theoldnum pages that come before: with
  // theoldnum 10, the third row gives 10 + 2 + 1 = page 13.
  if (ShowPage) ShowPage(theoldnum + ListView1->indexOfTopLevelItem(item) + 1);
}

void TAddOnlySomeForm::ListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_A)) ListView1->selectAll();
}

// Returning true ends the handling of Ctrl+A here, so the list does not act on it a second time.
// Other events go on to the base class.
bool TAddOnlySomeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_A) {
      ListView1KeyDown(key->key(), key->modifiers());
      return true;
    }
  }
  return TValueDialog::eventFilter(watched, event);
}

// Shows texts in a grid of two columns that starts without rows. The change button ends the dialog
// with 4 and Cancel with 2, so the result must be compared with 4 and not with QDialog::Accepted,
// which is 1.
TEditTextsForm::TEditTextsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditTextsForm"));
  setWindowTitle(QStringLiteral("Edit text"));
  StringGrid1 = new QTableWidget(0, 2, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->horizontalHeader()->setVisible(false);
  ChangeBtn = new QPushButton(QStringLiteral("Change content"), this);
  ChangeBtn->setObjectName(QStringLiteral("ChangeBtn"));
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  BitBtnXP1 = new QPushButton(QStringLiteral("Missing characters?"), this);
  BitBtnXP1->setObjectName(QStringLiteral("BitBtnXP1"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StringGrid1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtnXP1);
  buttons->addStretch();
  buttons->addWidget(ChangeBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { done(4); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
  RestoreFormPlacement(this);
}

// Shares the width between the two columns and leaves 20 pixels over: 800 pixels give 390 each.
// The lower limit of 10 keeps the columns visible in a very narrow window, where 30 pixels would
// give only 5.
void TEditTextsForm::FormResize() {
  const int width = std::max(contentsRect().width() / 2 - 10, 10);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(width);
  StringGrid1->setColumnWidth(0, width);
  StringGrid1->setColumnWidth(1, width);
}

// Also runs when the dialog first gets its size, so the columns need no separate start width.
void TEditTextsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// The button does nothing until a ShowMissing callback is set.
void TEditTextsForm::BitBtnXP1Click() {
  if (ShowMissing) ShowMissing();
}

// Saves the placement that the constructor restores. It is taken before the base call hides the
// window, and on each way of closing, with or without a change.
void TEditTextsForm::done(int result) {
  SaveFormPlacement(this);
  QDialog::done(result);
}

}  // namespace vellumor
