/*
 * Builds the dialogs for editing page source and for searching and replacing, and does the find
 * inside the source memo. A click on Find goes through FindBtnClick and FindDialog1Find to
 * FindInMemo, which searches line by line from the selection's start and selects the hit. The
 * search and replace dialogs only gather input: their buttons end them with a result, and the
 * input stays in their fields. The two folder dialogs load their last folder when built and store
 * it when hidden. The result window instead acts on MainForm directly, asking about the open
 * document before another one replaces it.
 */
#include "textedit/SearchForms.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/FormStorage.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "textedit/SourceMemo.h"

namespace vellumor {

namespace {

// Only a to z fold; every other character compares exactly.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Gives the first match at or after `from`, or -1. Because of Fold, a search for Tj also stops at
// TJ, although these are different operators. An empty text would match at once, so FindFromLine
// turns it away before calling.
qsizetype IndexIn(const QString& line, const QString& text, qsizetype from) {
  const qsizetype n = text.size();
  // The sizes are signed, so a text longer than the rest of the line ends the loop before any
  // character is read.
  for (qsizetype i = from; i + n <= line.size(); ++i) {
    qsizetype k = 0;
    while (k < n && Fold(line[i + k].unicode()) == Fold(text[k].unicode())) ++k;
    if (k == n) return i;
  }
  return -1;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
  // could then press one. With this off, Enter acts only on a button that is given
  // setDefault(true).
  b->setAutoDefault(false);
  return b;
}

QLineEdit* LineEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// Display text only: it fills the read-only memo beside the page content, one entry per line, and
// no code here reads commands from it.
const char* const kContentHelp[] = {
    "Search the text strings in the brackets!",
    "This is the text that will be displayed! You can change this text!",
    "Short overview of the commands",
    "",
    "Tj show text",
    "TJ show text, allowing individual character positioning",
    "' move to next line and show text",
    "\" set word and character spacing, move to next line, and show text",
    "BT begin text object",
    "ET end text object",
    "Tf set text font and size",
    "Td move text position",
    "TD move text position and set leading",
    "Tm set text matrix and text line matrix",
    "T* move to start of next text line",
    "Tc set character spacing",
    "Tw set word spacing",
    "Tz set horizontal text scaling",
    "TL set text leading",
    "Tr set text rendering mode",
    "Ts set text rise",
    "q save graphics state",
    "Q restore graphics state",
    "cm concatenate matrix to current transformation matrix",
    "w set line width",
    "J set line cap style",
    "j set line join style",
    "M set miter limit",
    "d set line dash pattern",
    "gs set parameters from graphics state parameter dictionary",
    "g set gray level for nonstroking operations",
    "G set gray level for stroking operations",
    "rg set RGB color for nonstroking operations",
    "RG set RGB color for stroking operations",
    "k set CMYK color for nonstroking operations",
    "K set CMYK color for stroking operations",
    "cs set color space for nonstroking operations",
    "CS set color space for stroking operations",
    "sc, scn set color for nonstroking operations",
    "SC, SCN set color for stroking operations",
    "Do invoke named XObject",
    "BI begin inline image object",
    "ID begin inline image data",
    "EI end inline image object",
    "re append rectangle to path",
    "m begin new subpath",
    "l append straight line segment to path",
    "c append curved segment to path (three control points)",
    "v append curved segment to path (initial point replicated)",
    "h close subpath",
    "S stroke path",
    "s close and stroke path",
    "f fill path using nonzero winding number rule",
    "f* fill path using even-odd rule",
    "B fill and stroke path using nonzero winding number rule",
    "b close, fill, and stroke path using nonzero winding number rule",
    "n end path without filling or stroking",
    "W set clipping path using nonzero winding number rule",
    "W* set clipping path using even-odd rule",
    "sh paint area defined by shading pattern",
    "BDC begin marked-content sequence with property list",
    "EMC end marked-content sequence",
    "y curveto",
};

// Shown beside the block being edited. Changing an entry changes only the help, not what a command
// does.
const char* const kBlockHelp[] = {
    "Commands:",
    "<x:100> set the x coordinate",
    "<y:100> set the y coordinate",
    "<deltax:10> set the x coordinate in relation to the last one",
    "<deltay:10> set the y coordinate in relation to the last one",
    "<fon:/Arial> set the font name",
    "<siz:10> set the font size",
    "<col:0> set the text color",
    "<rot:90> set the rotation angle",
};

// Backslashes are doubled for C++, so the user sees \n where the entry has two, and two
// backslashes where it has four.
const char* const kSourceHelp[] = {
    "You can use these escapes in both texts:",
    "\\n character 10 (new line)",
    "\\r character 13 (return)",
    "\\\\ a backslash",
    "\\t tab (character 9)",
    "\\b character 8",
    "\\f character 12",
    "\\ddd the character with the octal code ddd (three octal digits)",
    "",
    "A line break is \\r, \\n or \\r\\n, depending on the file.",
    "\"Edit content...\" converts every line break into the Windows form (\\r\\n).",
};

// N is deduced from the table, so a new help line needs no count to be kept in step. Entries are
// read as Latin-1, which plain ASCII text satisfies.
template <size_t N>
QString Lines(const char* const (&lines)[N]) {
  QStringList out;
  for (const char* l : lines) out << QString::fromLatin1(l);
  return out.join(QLatin1Char('\n'));
}

// Enables button exactly while edit holds text.
void EnableWhileText(QLineEdit* edit, QPushButton* button) { button->setEnabled(!edit->text().isEmpty()); }

}  // namespace

namespace {

// A line of -1 means nothing was found; callers test that field before using the column.
struct TLineHit {
  int64_t line = -1;
  qsizetype at = -1;
};

// The first occurrence in line `first` starting after column `after`, else in a later line;
// occurrences are taken left to right without overlap from each line's start.
template <class LineAt>
TLineHit FindFromLine(int64_t count, const LineAt& lineat, const QString& text, int64_t first, int64_t after) {
  // An empty text matches without moving `from` forward, so the inner loop could stay at the same
  // column for ever.
  if (text.isEmpty()) return {};
  for (int64_t i = std::max<int64_t>(first, 0); i < count; ++i) {
    const QString line = lineat(i);
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = IndexIn(line, text, from);
      if (at < 0) break;
      // The column test is strict and applies only to the first line. For "aa" in "aaaa" with
      // `after` 0, the hit at 0 is passed over and the one at 2 is returned; column 1 is never
      // reported, since the next try starts behind the whole hit.
      if (i > first || at > after) return {i, at};
      from = at + text.size();
    }
  }
  return {};
}

}  // namespace

TSourceLines::TPos FindInSourceLines(const TSourceLines& lines, const QString& text, TSourceLines::TPos after) {
  // Each line is fetched and converted only when the search reaches it. Matching stays within one
  // line, so a text that spans a line break is not found.
  const TLineHit hit = FindFromLine(
      lines.Count(), [&lines](int64_t i) { return QString::fromStdU16String(lines.Line(i)); }, text, after.line,
      after.col);
  return {hit.line, hit.line < 0 ? -1 : hit.at};
}

TMemoFindForm::TMemoFindForm(QWidget* parent, const char* name, const QString& caption, const QString& help)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  resize(720, 480);
  auto* layout = new QVBoxLayout(this);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  // The help goes into the splitter first; PlaceMemo later puts the editable memo in front of it.
  Memo2 = new QPlainTextEdit(splitter_);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setReadOnly(true);
  Memo2->setPlainText(help);
  layout->addWidget(splitter_, 1);
  auto* find = new QHBoxLayout;
  find->addWidget(new QLabel(QStringLiteral("Search text:"), this));
  SearchTextEd = LineEdit(this, "SearchTextEd");
  find->addWidget(SearchTextEd, 1);
  FindBtn = Button(this, "FindBtn", QStringLiteral("Find"));
  find->addWidget(FindBtn);
  layout->addLayout(find);
  // An empty row that the derived forms fill with their own closing buttons, so the find row stays
  // the same in both.
  buttons = new QWidget(this);
  // Constructing the layout with `buttons` as parent installs it there, which is why
  // buttons->layout() works in the next line and in the derived constructors.
  new QHBoxLayout(buttons);
  buttons->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(buttons);
  // The click arrives after construction is complete, so FindBtnClick's call of FindDialog1Find
  // reaches the derived form. The same call made from this constructor would not.
  connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtnClick(); });
}

// Derived constructors call this once their memo exists.
void TMemoFindForm::PlaceMemo(QWidget* memo) {
  memo->setObjectName(QStringLiteral("Memo1"));
  // Inserting makes the splitter the memo's parent, and so its owner, whatever parent it was
  // created with. Index 0 puts it left of the help.
  splitter_->insertWidget(0, memo);
  // The help keeps its default stretch of 0, so extra width goes to the memo when the window
  // grows.
  splitter_->setStretchFactor(0, 3);
}

void TMemoFindForm::FindBtnClick() {
  // FindText is set here and read by FindInMemo, both for the search and for the length of the
  // selection, so the two agree. With an empty field the click does nothing and shows no message.
  FindText = SearchTextEd->text();
  if (!FindText.isEmpty()) FindDialog1Find();
}

void TMemoFindForm::FindInMemo(TSourceMemo* memo) {
  // Starting from the selection's start lets a repeated find move on without missing a hit
  // directly behind the last one. With "ab" in "abab", the first hit selects columns 0 to 2;
  // searching after 0 finds the hit at 2, while searching after 2 would pass it by.
  const TSourceLines::TPos found = FindInSourceLines(memo->Lines(), FindText, std::min(memo->Cursor(), memo->Anchor()));
  // When nothing is found the user's selection and the focus stay as they were.
  if (found.line < 0) {
    ShowErrorMessage(Text(71));
    return;
  }
  memo->setFocus();
  // Fold replaces one character by one, so a hit is exactly as long as the search text even where
  // the case differs.
  memo->Select(found, {found.line, found.col + FindText.size()});
}

// The base form starts the search through this call, and each derived form answers with its own
// memo.
void TEditBlockForm::FindDialog1Find() { FindInMemo(Memo1); }

void TEditContentForm::FindDialog1Find() { FindInMemo(Memo1); }

TEditContentForm::TEditContentForm(QWidget* parent)
    : TMemoFindForm(parent, "EditContentForm", QStringLiteral("Edit page content"), Lines(kContentHelp)) {
  Memo1 = new TSourceMemo(this);
  PlaceMemo(Memo1);
  // The order of addWidget decides how the buttons stand, not the order of creation: Change
  // content comes before Cancel.
  BreakBtn = Button(buttons, "BreakBtn", QStringLiteral("&Cancel"));
  ChangeBtn = Button(buttons, "ChangeBtn", QStringLiteral("Change content"));
  buttons->layout()->addWidget(ChangeBtn);
  buttons->layout()->addWidget(BreakBtn);
  connect(BreakBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Code 4 is neither Accepted (1) nor Rejected (0), so a caller of this form must compare the
  // result with 4; testing for Accepted would miss the change.
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { done(4); });
}

TEditBlockForm::TEditBlockForm(QWidget* parent)
    : TMemoFindForm(parent, "EditBlockForm", QStringLiteral("Edit text block"), Lines(kBlockHelp)) {
  Memo1 = new TSourceMemo(this);
  PlaceMemo(Memo1);
  OkBtn = Button(buttons, "OkBtn", QStringLiteral("OK"));
  BreakBtn = Button(buttons, "BreakBtn", QStringLiteral("&Cancel"));
  buttons->layout()->addWidget(OkBtn);
  buttons->layout()->addWidget(BreakBtn);
  // Unlike the content form, this one ends with the standard Accepted result.
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(BreakBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TSearchReplaceForm::TSearchReplaceForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SearchReplaceForm"));
  setWindowTitle(QStringLiteral("Search and Replace"));
  auto* layout = new QFormLayout(this);
  Edit1 = LineEdit(this, "Edit1");
  Edit2 = LineEdit(this, "Edit2");
  Label1 = new QLabel(QStringLiteral("Search text:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(QStringLiteral("Replace text:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  layout->addRow(Label1, Edit1);
  layout->addRow(Label2, Edit2);
  Label3 = new QLabel(QStringLiteral("You can use the ? character as wildcard character."), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  layout->addRow(Label3);
  Label4 = new QLabel(
      QStringLiteral("You can use the * character as wildcard character for a number of arbitrary characters."), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  layout->addRow(Label4);
  OnlySelectedObjectsCheck = new QCheckBox(QStringLiteral("Only selected objects"), this);
  OnlySelectedObjectsCheck->setObjectName(QStringLiteral("OnlySelectedObjectsCheck"));
  layout->addRow(OnlySelectedObjectsCheck);
  ReplaceAllBtn = Button(this, "ReplaceAllBtn", QStringLiteral("Replace all"));
  // Enter in either field starts the replacing. While the button is disabled, Enter does nothing.
  ReplaceAllBtn->setDefault(true);
  auto* cancel = Button(this, "CancelBtn", QStringLiteral("Cancel"));
  layout->addRow(ReplaceAllBtn, cancel);
  // The result is 12, not Accepted, so code that runs this dialog has to test for that number.
  connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] { done(12); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { EnableWhileText(Edit1, ReplaceAllBtn); });
  // textChanged is sent only when the text changes, so the button's state for the initial text has
  // to be set once by hand. Edit2 is not watched: an empty replacement is allowed and removes what
  // is found.
  EnableWhileText(Edit1, ReplaceAllBtn);
}

// This runs at each showing, so a dialog that is shown again starts in the search text, whichever
// widget had the focus last.
void TSearchReplaceForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

TSearchReplaceSourceForm::TSearchReplaceSourceForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SearchReplaceSourceForm"));
  setWindowTitle(QStringLiteral("Search and Replace"));
  auto* layout = new QFormLayout(this);
  Edit1 = LineEdit(this, "Edit1");
  Edit2 = LineEdit(this, "Edit2");
  layout->addRow(QStringLiteral("Search text:"), Edit1);
  layout->addRow(QStringLiteral("Replace text:"), Edit2);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // The escapes are only explained here; Edit1 and Edit2 keep them exactly as typed.
  Memo1->setPlainText(Lines(kSourceHelp));
  layout->addRow(Memo1);
  ReplaceAllBtn = Button(this, "ReplaceAllBtn", QStringLiteral("Replace all"));
  ReplaceAllBtn->setDefault(true);
  auto* cancel = Button(this, "CancelBtn", QStringLiteral("Cancel"));
  layout->addRow(ReplaceAllBtn, cancel);
  // Ends with the same code as TSearchReplaceForm, so both can be tested alike.
  connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] { done(12); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { EnableWhileText(Edit1, ReplaceAllBtn); });
  EnableWhileText(Edit1, ReplaceAllBtn);
}

void TSearchReplaceSourceForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

TBatchSearchForm::TBatchSearchForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BatchSearchForm"));
  setWindowTitle(QStringLiteral("Search and replace within all files in a given folder..."));
  auto* layout = new QFormLayout(this);
  DirectoryEdit1 = new TDirectoryEdit(this, "DirectoryEdit1");
  DirectoryEdit1->setToolTip(
      QStringLiteral("Click on the little button at the right side of the edit field to select the folder."));
  layout->addRow(QStringLiteral("Folder with PDF files:"), DirectoryEdit1);
  // Each row is a search field and its replace field. The numbering is crossed after the first
  // row: Edit4 is replaced by Edit3 and Edit6 by Edit5, so code reading the fields must not assume
  // that the lower number is the search text.
  QLineEdit** pairs[3][2] = {{&Edit1, &Edit2}, {&Edit4, &Edit3}, {&Edit6, &Edit5}};
  // The names must stand in the same order as the pointers above, or a widget would carry the
  // object name of another member.
  const char* names[3][2] = {{"Edit1", "Edit2"}, {"Edit4", "Edit3"}, {"Edit6", "Edit5"}};
  for (int i = 0; i < 3; ++i) {
    *pairs[i][0] = LineEdit(this, names[i][0]);
    *pairs[i][1] = LineEdit(this, names[i][1]);
    layout->addRow(QStringLiteral("Search text:"), *pairs[i][0]);
    layout->addRow(QStringLiteral("Replace text:"), *pairs[i][1]);
  }
  ReplaceAllBtn = Button(this, "ReplaceAllBtn", QStringLiteral("OK"));
  // The first search text is empty at the start. A text in the second or third pair alone leaves
  // the button disabled.
  ReplaceAllBtn->setEnabled(false);
  auto* cancel = Button(this, "CancelBtn", QStringLiteral("Cancel"));
  layout->addRow(ReplaceAllBtn, cancel);
  connect(ReplaceAllBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Every search text re-tests the first one.
  for (QLineEdit* e : {Edit1, Edit4, Edit6})
    connect(e, &QLineEdit::textChanged, this, [this] { EnableWhileText(Edit1, ReplaceAllBtn); });
  // A missing entry gives an empty string, so the field starts blank the first time. The key must
  // stay the same as the one in hideEvent.
  DirectoryEdit1->SetText(FormStore().value(QStringLiteral("BatchSearchForm/DirectoryEdit1")).toString());
}

void TBatchSearchForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

// Closing a dialog hides it, so the folder is stored after Cancel as well as after OK.
void TBatchSearchForm::hideEvent(QHideEvent* event) {
  FormStore().setValue(QStringLiteral("BatchSearchForm/DirectoryEdit1"), DirectoryEdit1->Text());
  QDialog::hideEvent(event);
}

TSearchAllFilesForm::TSearchAllFilesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SearchAllFilesForm"));
  setWindowTitle(QStringLiteral("Search in all files of a folder..."));
  auto* layout = new QFormLayout(this);
  DirectoryEdit1 = new TDirectoryEdit(this, "DirectoryEdit1");
  DirectoryEdit1->setToolTip(
      QStringLiteral("Click on the little button at the right side of the edit field to select the folder."));
  layout->addRow(QStringLiteral("Folder with PDF files:"), DirectoryEdit1);
  Edit1 = LineEdit(this, "Edit1");
  layout->addRow(QStringLiteral("Search text:"), Edit1);
  SearchBtn = Button(this, "SearchBtn", QStringLiteral("OK"));
  // Edit1 starts empty, so this matches what EnableWhileText would set; later changes go through
  // the connection below.
  SearchBtn->setEnabled(false);
  auto* cancel = Button(this, "CancelBtn", QStringLiteral("Cancel"));
  layout->addRow(SearchBtn, cancel);
  connect(SearchBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Edit1, &QLineEdit::textChanged, this, [this] { EnableWhileText(Edit1, SearchBtn); });
  // Kept under this form's own key, so its folder and the batch dialog's folder are remembered
  // separately.
  DirectoryEdit1->SetText(FormStore().value(QStringLiteral("SearchAllFilesForm/DirectoryEdit1")).toString());
}

void TSearchAllFilesForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

// Stores the folder whichever way the dialog ends; the next instance built reads it back in its
// constructor.
void TSearchAllFilesForm::hideEvent(QHideEvent* event) {
  FormStore().setValue(QStringLiteral("SearchAllFilesForm/DirectoryEdit1"), DirectoryEdit1->Text());
  QDialog::hideEvent(event);
}

// As a tool window that stays on top, the list remains visible while a found document is looked at
// in the main window.
TSearchResultForm::TSearchResultForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("SearchResultForm"));
  setWindowTitle(QStringLiteral("Search results"));
  resize(520, 320);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  // The first column's text is later used as the name of the file to open, so the user must not be
  // able to change it.
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Findspot")});
  layout->addWidget(ListView1, 1);
  auto* row = new QHBoxLayout;
  BitBtn2 = Button(this, "BitBtn2", QStringLiteral("Open selected pdf file..."));
  // Enter opens the selected file, as a double click on a row does.
  BitBtn2->setDefault(true);
  BitBtn1 = Button(this, "BitBtn1", QStringLiteral("Close"));
  row->addWidget(BitBtn2);
  row->addStretch();
  row->addWidget(BitBtn1);
  layout->addLayout(row);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // The signal's item and column are ignored: the double click has already made its row the
  // current one, which is what BitBtn2Click reads.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });
}

void TSearchResultForm::BitBtn1Click() {
  close();
  // Besides closing the list, the button sets the main window's escapepressed flag. The null test
  // lets the list close when there is no main window.
  if (MainForm) MainForm->escapepressed = true;
}

void TSearchResultForm::BitBtn2Click() {
  QTreeWidgetItem* item = ListView1->currentItem();
  // A row can be current without being selected, for example after its selection was removed with
  // Ctrl and a click, so both are tested. An empty list has no current item.
  if (!item || !item->isSelected() || !MainForm) return;
  // The open document is replaced: its changes are asked about first.
  if (!MainForm->FormCloseQuery()) return;
  // Column 0 must therefore hold the name in a form that can be opened, not a shortened one.
  // Nothing here closes the list, so another result can be opened next.
  MainForm->openthePDFnow(item->text(0).toStdU16String());
}

}  // namespace vellumor
