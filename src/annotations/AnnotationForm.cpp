// The controls of the annotation property window and of the option-list dialog. What the
// handlers write is in MainFormAnnotationWindowEdits.cpp.
#include "annotations/AnnotationForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ColorComboBox.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// Builds both dialogs in their constructors: create and name the controls, lay them out, then
// connect signals to handlers. The option-list dialog edits its rows directly in ListView1, and
// its add, delete and move handlers work on the tree's selection and leave everything else to the
// accept or reject result. The property window owns one such dialog as a child, made last so that
// its controls stay outside the window's Tab filter. After construction the property window is
// shaped by ShowControlsFor, which derives each control's visibility from the kind of record
// shown.
TAnnotationForm* AnnotationForm = nullptr;

namespace {

// Hands back the same pointer with its own type, so that a control can be created, named and
// assigned in a single expression. Ownership is untouched: the parent passed to the widget's
// constructor deletes it.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// IconBox is filled from this array in order, so a position here is the combo index: 0 to 6 are
// the icons, 7 ("Stamp: approved") to 20 ("Stamp: top secret") the stamps. Inserting or reordering
// entries shifts the index of those behind them.
constexpr const char* kIconItems[] = {
    "Icon: comment",         "Icon: insert",     "Icon: note",          "Icon: paragraph",
    "Icon: new paragraph",   "Icon: key",        "Icon: help",          "Stamp: approved",
    "Stamp: as is",          "Stamp: confidential", "Stamp: departmental", "Stamp: draft",
    "Stamp: experimental",   "Stamp: expired",   "Stamp: final",        "Stamp: for comment",
    "Stamp: for public release", "Stamp: not approved", "Stamp: not for public release", "Stamp: sold",
    "Stamp: top secret"};

}  // namespace

TEditListForm::TEditListForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditListForm"));
  setWindowTitle(QStringLiteral("Edit list entries"));
  resize(503, 310);
  ListView1 = Named(new QTreeWidget(this), "ListView1");
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("Display string"), QStringLiteral("Text value")});
  ListView1->setColumnWidth(0, 300);
  ListView1->setColumnWidth(1, 150);
  ListView1->setRootIsDecorated(false);
  // Several rows can be selected at once; the delete and move handlers loop over all rows for that
  // reason.
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
  BitBtnXP1 = Named(new QPushButton(QStringLiteral("Add new entry"), this), "BitBtnXP1");
  // Enter pressed in the list, outside an open cell editor, adds another entry instead of closing
  // the dialog with OK.
  BitBtnXP1->setDefault(true);
  BitBtnXP2 = Named(new QPushButton(QStringLiteral("Delete entries"), this), "BitBtnXP2");
  SpeedButton1 = Named(new QToolButton(this), "SpeedButton1");
  SpeedButton1->setArrowType(Qt::UpArrow);
  SpeedButton2 = Named(new QToolButton(this), "SpeedButton2");
  SpeedButton2->setArrowType(Qt::DownArrow);
  BitBtnXP3 = Named(new QPushButton(QStringLiteral("OK"), this), "BitBtnXP3");
  BitBtnXP4 = Named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtnXP4");

  auto* layout = new QGridLayout(this);
  layout->addWidget(ListView1, 0, 0, 3, 1);
  layout->addWidget(SpeedButton1, 0, 1);
  layout->addWidget(SpeedButton2, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtnXP1);
  buttons->addWidget(BitBtnXP2);
  buttons->addStretch();
  buttons->addWidget(BitBtnXP3);
  buttons->addWidget(BitBtnXP4);
  // The tree spans grid rows 0 to 2 beside the arrows, so the button bar goes into row 3 and
  // across both columns.
  layout->addLayout(buttons, 3, 0, 1, 2);

  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
  connect(BitBtnXP2, &QPushButton::clicked, this, [this] { BitBtnXP2Click(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  // OK and Cancel only set the dialog's result. Edits made in place remain in ListView1 even after
  // Cancel, so the result is what tells a caller whether to take the rows over.
  connect(BitBtnXP3, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnXP4, &QPushButton::clicked, this, &QDialog::reject);
}

// Appends an empty row at the end, makes it current and opens the editor on its display string at
// once.
void TEditListForm::BitBtnXP1Click() {
  // A new entry has no text value: it takes its display string as value.
  auto* item = new QTreeWidgetItem(ListView1);
  // Tree items are not editable by default; without this flag neither editItem below nor the edit
  // triggers would open an editor on the row.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  ListView1->setCurrentItem(item);
  ListView1->editItem(item, 0);
}

void TEditListForm::BitBtnXP2Click() {
  // Counts down from the last row, so a removal shifts only rows already visited. takeTopLevelItem
  // passes ownership of the item to the caller, hence the delete. An empty list never enters the
  // loop.
  for (int i = ListView1->topLevelItemCount(); i-- > 0;)
    if (ListView1->topLevelItem(i)->isSelected()) delete ListView1->takeTopLevelItem(i);
}

namespace {

// Moves row from to row to; the row keeps its selection mark and stays in view.
void MoveRow(QTreeWidget* list, int from, int to) {
  // The item is taken out first, so the target index counts in the shortened list: moving B from 1
  // to 2 in A B C gives A C, then A C B. Taking an item out also drops its selection, which is why
  // it is set again below; the next click on an arrow goes by it.
  QTreeWidgetItem* item = list->takeTopLevelItem(from);
  list->insertTopLevelItem(to, item);
  item->setSelected(true);
  list->scrollToItem(item);
}

}  // namespace

// Goes downwards from row 1, as row 0 has nothing above it. With B and C selected in A B C D, B
// moves first (B A C D), then C (B C A D). In the opposite order C would be met again at its new
// row and carried up twice.
void TEditListForm::SpeedButton1Click() {
  for (int i = 1; i < ListView1->topLevelItemCount(); ++i)
    if (ListView1->topLevelItem(i)->isSelected()) MoveRow(ListView1, i, i - 1);
}

// Mirror of the upward move: the condition decrements before the body runs, so with four rows i
// goes 2, 1, 0 and the last row is not moved down. With B and C selected in A B C D, C goes first
// (A B D C), then B (A D B C). An empty list starts at -1 and ends at once.
void TEditListForm::SpeedButton2Click() {
  for (int i = ListView1->topLevelItemCount() - 1; i-- > 0;)
    if (ListView1->topLevelItem(i)->isSelected()) MoveRow(ListView1, i, i + 1);
}

TAnnotationForm::TAnnotationForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AnnotationForm"));
  setWindowTitle(QStringLiteral("Annotation"));
  // Changing window flags hides a window that is already visible, so they are set here, before the
  // first show.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  resize(738, 158);

  Label15 = Named(new QLabel(QStringLiteral("Caption:"), this), "Label15");
  CaptionEd = Named(new QLineEdit(this), "CaptionEd");
  ButtonCaptionEd = Named(new QLineEdit(this), "ButtonCaptionEd");
  CommentColorBox = Named(new TColorComboBox(this), "CommentColorBox");
  CommentColorBox->setToolTip(QStringLiteral("Line color"));
  CommentIntColorBox = Named(new TColorComboBox(this), "CommentIntColorBox");
  CommentIntColorBox->setToolTip(QStringLiteral("Background color"));
  LineWidEd = MakeSpinEdit(this, "LineWidEd", 0, 100, 1, 0);
  LineWidEd->setToolTip(QStringLiteral("Line width"));
  DontFillBtn = Named(new QPushButton(QStringLiteral("Don't fill"), this), "DontFillBtn");
  Label14 = Named(new QLabel(QStringLiteral("Comment icon/stamp"), this), "Label14");
  IconBox = Named(new QComboBox(this), "IconBox");
  for (const char* item : kIconItems) IconBox->addItem(QString::fromLatin1(item));
  FontSizeLabel = Named(new QLabel(QStringLiteral("Height/Font size:"), this), "FontSizeLabel");
  FontSizeEd = MakeSpinEdit(this, "FontSizeEd", 0, 0, 0, 2);
  FontSizeEd->setAlignment(Qt::AlignRight);
  AlignBox = Named(new QComboBox(this), "AlignBox");
  AlignBox->addItems({QStringLiteral("Left align"), QStringLiteral("Center"), QStringLiteral("Right align")});
  ComFontBtn = Named(new QPushButton(QStringLiteral("Font..."), this), "ComFontBtn");
  FontColorBox = Named(new TColorComboBox(this), "FontColorBox");
  FontColorBox->setToolTip(QStringLiteral("Font color"));
  MultilineCheck = Named(new QCheckBox(QStringLiteral("Multi line field"), this), "MultilineCheck");
  AnnotListBox = Named(new QListWidget(this), "AnnotListBox");
  EditListBtn = Named(new QPushButton(QStringLiteral("Edit list..."), this), "EditListBtn");
  DuplicateBtn = Named(new QPushButton(QStringLiteral("Duplicate selected fields"), this), "DuplicateBtn");
  KommentarMemo = Named(new QPlainTextEdit(this), "KommentarMemo");
  KommentarMemo->setToolTip(QStringLiteral("Filled"));
  // ShowControlsFor changes the memo's visibility but not its enabled state, so making it visible
  // does not make it editable.
  KommentarMemo->setEnabled(false);
  OpenUpCheck =
      Named(new QCheckBox(QStringLiteral("Pop up the comment when opening the pdf file"), this), "OpenUpCheck");
  // ShowControlsFor leaves this box alone, so it stays hidden when the kind of record changes.
  OpenUpCheck->setVisible(false);
  Label17 = Named(new QLabel(QStringLiteral("This is a link annotation (add the text for the link with \"Text/Add "
                                            "text\"!)"),
                             this),
                  "Label17");
  FollowLink = Named(new QPushButton(QStringLiteral("Following this link"), this), "FollowLink");
  DelComBtn = Named(new QPushButton(QStringLiteral("Delete"), this), "DelComBtn");

  auto* layout = new QVBoxLayout(this);
  auto* row1 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{Label15, CaptionEd, ButtonCaptionEd, CommentColorBox,
                                                   CommentIntColorBox, LineWidEd, DontFillBtn, Label14, IconBox})
    row1->addWidget(w);
  auto* row2 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{FontSizeLabel, FontSizeEd, AlignBox, ComFontBtn, FontColorBox,
                                                   MultilineCheck, EditListBtn, DuplicateBtn, OpenUpCheck, Label17,
                                                   FollowLink, DelComBtn})
    row2->addWidget(w);
  // Hidden controls take no room in a box layout; the stretch keeps whichever remain visible
  // packed to the left.
  row2->addStretch();
  layout->addLayout(row1);
  layout->addLayout(row2);
  layout->addWidget(AnnotListBox);
  layout->addWidget(KommentarMemo);

  // Connected only after the combo boxes are filled, since adding the first item already changes
  // the current index and would call a handler during construction. Later, setting values from
  // code emits these change signals just as user input does; dontchangenow exists for that. Both
  // caption edits share one handler.
  connect(CaptionEd, &QLineEdit::textChanged, this, [this] { CaptionEdChange(); });
  connect(ButtonCaptionEd, &QLineEdit::textChanged, this, [this] { CaptionEdChange(); });
  connect(CommentColorBox, &QComboBox::currentIndexChanged, this, [this] { CommentColorBoxChange(); });
  connect(CommentIntColorBox, &QComboBox::currentIndexChanged, this, [this] { CommentIntColorBoxChange(); });
  connect(LineWidEd, &QDoubleSpinBox::valueChanged, this, [this] { LineWidEdChange(); });
  connect(DontFillBtn, &QPushButton::clicked, this, [this] { DontFillBtnClick(); });
  connect(IconBox, &QComboBox::currentIndexChanged, this, [this] { IconBoxChange(); });
  connect(FontSizeEd, &QDoubleSpinBox::valueChanged, this, [this] { FontSizeEdChange(); });
  connect(AlignBox, &QComboBox::currentIndexChanged, this, [this] { AlignBoxChange(); });
  connect(ComFontBtn, &QPushButton::clicked, this, [this] { ComFontBtnClick(); });
  connect(FontColorBox, &QComboBox::currentIndexChanged, this, [this] { FontColorBoxChange(); });
  connect(MultilineCheck, &QCheckBox::toggled, this, [this] { MultilineCheckClick(); });
  // Follows the current row rather than mouse clicks, so arrow keys and changes made from code
  // reach the handler too.
  connect(AnnotListBox, &QListWidget::currentRowChanged, this, [this] { AnnotListBoxClick(); });
  connect(EditListBtn, &QPushButton::clicked, this, [this] { EditListBtnClick(); });
  connect(KommentarMemo, &QPlainTextEdit::textChanged, this, [this] { KommentarMemoChange(); });
  connect(OpenUpCheck, &QCheckBox::toggled, this, [this] { OpenUpCheckClick(); });
  connect(FollowLink, &QPushButton::clicked, this, [this] { FollowLinkClick(); });
  connect(DelComBtn, &QPushButton::clicked, this, [this] { DelComBtnClick(); });
  connect(DuplicateBtn, &QPushButton::clicked, this, [this] { DuplicateBtnClick(); });

  // Key preview: every control's keys pass the window first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // Made after the filter loop on purpose: findChildren is recursive and would otherwise include
  // this dialog's controls, and Tab in the option list would then walk the fields of the page.
  EditListForm = new TEditListForm(this);
}

bool TAnnotationForm::eventFilter(QObject* watched, QEvent* event) {
  // The type test must come first, because the cast to QKeyEvent is valid only for key events.
  // Shift+Tab arrives as Key_Backtab, so it passes through and keeps Qt's usual focus handling.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
    // The memo never receives a tab: Tab walks the fields.
    TabisPressed();
    // Returning true consumes the key, so Qt does not move the focus to another control as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Sets visibility alone, never values. For k 7 with b 2 and no choice field, both caption edits,
// the colors, line width and font size appear, while the memo, font button, alignment and
// multi-line box are hidden. For k 8 with b 0 and no choice field, just Label17 and FollowLink
// remain of the controls handled here. DelComBtn is not touched and stays available for every
// kind.
void TAnnotationForm::ShowControlsFor(int32_t k, int32_t b, bool ch) {
  const bool button = b >= 1 && b <= 4;
  const bool radio = b == 3 || b == 4;
  DontFillBtn->setVisible(k == 2 || k == 7 || k == 10 || k == 11 || k == 12);
  LineWidEd->setVisible(k == 7 || (k >= 9 && k <= 13) || k == 16);
  CommentIntColorBox->setVisible(k == 7 || (k >= 10 && k <= 12));
  FontColorBox->setVisible(k == 7);
  FontSizeLabel->setVisible(k == 7);
  FontSizeEd->setVisible(k == 7);
  // Depends on ch alone, as DuplicateBtn depends on b alone; the caller must pass values that fit
  // k, or these appear for other kinds too.
  AnnotListBox->setVisible(ch);
  KommentarMemo->setVisible(k != 8 && !button && !ch);
  ComFontBtn->setVisible(k == 7 && !button && !ch);
  // There is no lower bound here, so k 0 still shows the caption, whereas CommentColorBox below
  // starts at 1.
  Label15->setVisible(k < 8 && !radio);
  CaptionEd->setVisible(k < 8 && !radio);
  EditListBtn->setVisible(k == 7 && ch);
  ButtonCaptionEd->setVisible(k == 7 && b == 2);
  MultilineCheck->setVisible(k == 7 && !button && !ch);
  AlignBox->setVisible(k == 7 && !button && !ch);
  IconBox->setVisible(k == 1 || k == 3);
  Label14->setVisible(k == 1 || k == 3);
  DuplicateBtn->setVisible(radio);
  Label17->setVisible(k == 8);
  FollowLink->setVisible(k == 8);
  CommentColorBox->setVisible((k >= 1 && k <= 7) || (k >= 9 && k <= 13) || k == 16);
}

}  // namespace vellumor
