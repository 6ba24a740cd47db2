/*
 * Builds the small dialogs in which a command collects numbers, texts and choices. Each
 * constructor adds its rows with the helpers of TValueDialog, keeps the control pointers in
 * members for the caller to fill and read, and calls FinishLayout() once the rows are in. Helpers
 * that tie two controls together run after both controls exist. The showEvent() overrides call the
 * base first and then set what depends on the moment of showing, such as the focus or a value
 * derived from another control. The duplicate dialog also restores its inputs when made and stores
 * them when it ends.
 */
#include "app/ObjectValueDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QDoubleSpinBox>
#include <QSlider>

#include "app/ColorComboBox.h"
#include "app/FormStorage.h"
#include "app/SelectLocationForm.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

TRotateForm::TRotateForm(QWidget* parent) : TValueDialog(parent, "RotateForm", QStringLiteral("Rotate"), true) {
  WinkelEd = AddSpinRow(QStringLiteral("Angle (turn left):"), "WinkelEd", 0, 0, 0, 2, 1);
  FinishLayout();
}

// Both angles stop at 85 degrees either way, short of 90, where the tangent has no value; at 85 it
// is about 11.4.
TSkewForm::TSkewForm(QWidget* parent) : TValueDialog(parent, "SkewForm", QStringLiteral("Skew"), true) {
  WinkelEd = AddSpinRow(QStringLiteral("Skew X:"), "WinkelEd", -85, 85, 0, 2, 1);
  Winkel2Ed = AddSpinRow(QStringLiteral("Skew Y:"), "Winkel2Ed", -85, 85, 0, 2, 1);
  FinishLayout();
}

TScaleForm::TScaleForm(QWidget* parent) : TValueDialog(parent, "ScaleForm", QStringLiteral("Scale"), true) {
  ScaleEd = AddSpinRow(QStringLiteral("Scale:"), "ScaleEd", 1, 1000, 100, 2, 10, QStringLiteral("%"));
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Scale in percent"), true);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Set width"), false);
  WidthEd = AddSpinRow(QString(), "WidthEd", 0, 0, 0, 4, 10, QStringLiteral("mm"));
  // lastunit points to the unit label of the row just added, so it has to be copied before the
  // next row with a unit replaces it. Label4 is therefore the width's unit and Label3, taken after
  // HeightEd, the height's.
  Label4 = lastunit;
  RadioButton3 = AddRadio("RadioButton3", QStringLiteral("Set height"), false);
  HeightEd = AddSpinRow(QString(), "HeightEd", 0, 0, 0, 4, 10, QStringLiteral("mm"));
  Label3 = lastunit;
  ComboBox1 = AddCombo(QStringLiteral("Center:"), "ComboBox1",
                       {QStringLiteral("Middle "), QStringLiteral("Top left corner"), QStringLiteral("Top right corner"),
                        QStringLiteral("Bottom left corner"), QStringLiteral("Botton right corner")},
                       0);
  // The row's caption is not handed back by AddCombo, so it is looked up by its text among the
  // direct children. The text here must stay equal to the caption passed above: if only one of
  // them is changed or translated, Label2 stays null, the two checks below skip it and the caption
  // no longer follows its row.
  for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (label->text() == QStringLiteral("Center:")) Label2 = label;
  if (Label2) Label2->setObjectName(QStringLiteral("Label2"));
  // ScaleEd is left out on purpose of this list: it stays visible whichever way
  // ShowSelectionRows() is called. A control added to the selection part must be listed here too,
  // or it would show in the plain scale dialog.
  selectionrows = {RadioButton1, RadioButton2, RadioButton3, WidthEd, HeightEd, Label4, Label3, ComboBox1};
  if (Label2) selectionrows.append(Label2);
  // The selection part starts hidden. Qt keeps an explicitly hidden child hidden when its dialog
  // is shown, so a command that needs these rows has to call ShowSelectionRows(true).
  ShowSelectionRows(false);
  FinishLayout();
}

void TScaleForm::ShowSelectionRows(bool on) {
  for (QWidget* w : selectionrows) w->setVisible(on);
}

TMoveForm::TMoveForm(QWidget* parent) : TValueDialog(parent, "MoveForm", QStringLiteral("Move"), true) {
  MoveXEd = AddSpinRow(QStringLiteral("X:"), "MoveXEd", 0, 0, 0, 2, 10, QStringLiteral("mm"));
  Label1 = lastunit;
  MoveYEd = AddSpinRow(QStringLiteral("Y:"), "MoveYEd", 0, 0, 0, 2, 10, QStringLiteral("mm"));
  Label3 = lastunit;
  FinishLayout();
}

TPositionForm::TPositionForm(QWidget* parent)
    : TValueDialog(parent, "PositionForm", QStringLiteral("Position"), true) {
  PosXEd = AddSpinRow(QStringLiteral("Position X:"), "PosXEd", 0, 0, 0, 4, 1, QStringLiteral("inch"));
  PosXEDmm = AddSpinRow(QString(), "PosXEDmm", 0, 0, 0, 4, 1, QStringLiteral("mm"));
  PosYEd = AddSpinRow(QStringLiteral("Position Y:"), "PosYEd", 0, 0, 0, 4, 1, QStringLiteral("inch"));
  PosYEdmm = AddSpinRow(QString(), "PosYEdmm", 0, 0, 0, 4, 1, QStringLiteral("mm"));
  // The zoom row is put together by hand, so that its caption, edit and unit each have a member
  // and ShowZoomRow() can switch all three.
  ZoomEd = MakeSpinEdit(this, "ZoomEd", 0, 0, 100, 2, 1);
  Label4 = new QLabel(QStringLiteral("Zoom:"), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label5 = new QLabel(QStringLiteral("%"), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  auto* zoomrow = new QHBoxLayout;
  zoomrow->addWidget(Label4);
  zoomrow->addWidget(ZoomEd);
  zoomrow->addWidget(Label5);
  AddRow(QString(), zoomrow);
  // Each inch edit is paired with its millimetre edit, and both pairs are given the same member
  // inch. The links come after all four edits exist, since they take the pointers as they are now.
  LinkTwinEdits(PosXEd, PosXEDmm, inch);
  LinkTwinEdits(PosYEd, PosYEdmm, inch);
  FinishLayout();
}

void TPositionForm::ShowZoomRow(bool on) {
  // The casts give the braced list one element type; from a TRxSpinEdit* and two QLabel* the
  // compiler could not deduce it.
  for (QWidget* w : {static_cast<QWidget*>(ZoomEd), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label5)})
    w->setVisible(on);
}

TFormFieldPositionForm::TFormFieldPositionForm(QWidget* parent)
    : TValueDialog(parent, "FormFieldPositionForm", QStringLiteral("Position"), true) {
  LeftEd = AddSpinRow(QStringLiteral("Left:"), "LeftEd", 0, 0, 0, 2, 1, QStringLiteral("mm"));
  Label1 = lastunit;
  TopEd = AddSpinRow(QStringLiteral("Top:"), "TopEd", 0, 0, 0, 2, 1, QStringLiteral("mm"));
  Label2 = lastunit;
  FinishLayout();
}

TDuplicateForm::TDuplicateForm(QWidget* parent)
    : TValueDialog(parent, "DuplicateForm", QStringLiteral("Duplicate fields"), false) {
  NumEd = AddSpinRow(QStringLiteral("Number of copies:"), "NumEd", 1, 100, 1, 0, 1);
  XabstEd = AddSpinRow(QStringLiteral("Horizontal space between copies in inch:"), "XabstEd", 0, 0, 0.2, 2, 0.1);
  YAbstEd = AddSpinRow(QStringLiteral("Vertical space between copies in inch:"), "YAbstEd", 0, 0, 0, 2, 0.1);
  RxSpinEdit1 = AddSpinRow(QStringLiteral("Horizontal space between copies in mm:"), "RxSpinEdit1", 0, 0, 0, 2, 1);
  RxSpinEdit2 = AddSpinRow(QStringLiteral("Vertical space between copies in mm:"), "RxSpinEdit2", 0, 0, 0, 2, 1);
  // Restoring comes after the rows are made, so it acts on existing edits over their starting
  // values, and before the links, so the pairs are not yet tied while it runs. The millimetre
  // edits are not in the list, because showEvent() derives them from the inch edits.
  RestoreControlValues(this, {NumEd, XabstEd, YAbstEd});
  LinkTwinEdits(XabstEd, RxSpinEdit1, inch);
  LinkTwinEdits(YAbstEd, RxSpinEdit2, inch);
  FinishLayout();
}

// Brings the millimetre edits in line with the inch edits at each showing, whether those were
// restored or set by the caller. With the starting value of 0.2 inch, the horizontal twin stands
// for 5.08 mm.
void TDuplicateForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  TwinFromInch(XabstEd, RxSpinEdit1, inch);
  TwinFromInch(YAbstEd, RxSpinEdit2, inch);
}

// QDialog sends both accept() and reject() through done(), so the inputs are stored after a cancel
// as well as after OK. This happens before the base class ends the dialog. The list must match the
// one restored in the constructor.
void TDuplicateForm::done(int result) {
  StoreControlValues(this, {NumEd, XabstEd, YAbstEd});
  TValueDialog::done(result);
}

TOpaCityForm::TOpaCityForm(QWidget* parent) : TValueDialog(parent, "OpaCityForm", QStringLiteral("Opacity"), false) {
  SOpaEd = AddSpinRow(QStringLiteral("Opacity for stroke color (1-100):"), "SOpaEd", 1, 100, 100, 0, 1);
  TrackBar1 = MakeTrackBar(this, "TrackBar1", 1, 100, 100);
  AddRow(QString(), TrackBar1);
  FOpaEd = AddSpinRow(QStringLiteral("Opacity for fill color (1-100):"), "FOpaEd", 1, 100, 100, 0, 1);
  TrackBar2 = MakeTrackBar(this, "TrackBar2", 1, 100, 100);
  AddRow(QString(), TrackBar2);
  // Each edit is tied to the bar below it, with the same range of 1 to 100 and the same start of
  // 100. The stroke and fill pairs are independent of each other.
  LinkTrackBar(SOpaEd, TrackBar1);
  LinkTrackBar(FOpaEd, TrackBar2);
  FinishLayout();
}

TAddPicToBackForm::TAddPicToBackForm(QWidget* parent)
    : TValueDialog(parent, "AddPicToBackForm", QStringLiteral("Add picture to the background..."), false) {
  AddPicCheck = AddRadio("AddPicCheck", QStringLiteral("Add picture (all pages)"), true);
  AddPicToOnePageCheck = AddRadio("AddPicToOnePageCheck", QStringLiteral("Add picture on pages"), false);
  PicPageEd = MakeSpinEdit(this, "PicPageEd", 1, 10000000, 1, 0, 1);
  PicPageEd2 = MakeSpinEdit(this, "PicPageEd2", 1, 10000000, 1, 0, 1);
  auto* pagesrow = new QHBoxLayout;
  pagesrow->addWidget(PicPageEd);
  pagesrow->addWidget(new QLabel(QStringLiteral("to"), this));
  pagesrow->addWidget(PicPageEd2);
  AddRow(QString(), pagesrow);
  FOpaEd = AddSpinRow(QStringLiteral("Opacity for picture (1-100):"), "FOpaEd", 1, 100, 30, 0, 1);
  // The bar repeats the edit's range and start of 30, so the two agree from the beginning; change
  // them together.
  TrackBar2 = MakeTrackBar(this, "TrackBar2", 1, 100, 30);
  AddRow(QString(), TrackBar2);
  LinkTrackBar(FOpaEd, TrackBar2);
  PasteinBackCheck = AddCheck("PasteinBackCheck", QStringLiteral("Insert in back of all other objects"), false);
  SverHCheck = AddCheck("SverHCheck", QStringLiteral("Maintain aspect ratio"), false);
  AddNote(QStringLiteral("If you add the transparent picture to the foreground and not to the background (in back of "
                         "all other objects), then you will get a better look. But the underlying objects are harder to "
                         "select afterwards."));
  FinishLayout();
}

// Sets the bar from the edit at each showing, so it starts at the value the caller left there. The
// cast drops a fraction, but the edit is made with no decimals: 30 gives 30.
void TAddPicToBackForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  TrackBar2->setValue(static_cast<int>(FOpaEd->Value()));
}

TPreDefFormSizeForm::TPreDefFormSizeForm(QWidget* parent)
    : TValueDialog(parent, "PreDefFormSizeForm", QStringLiteral("Predefined size of form fields..."), true) {
  const char* labels[12] = {"Width of text fields:",
                            "Height of text fields:",
                            "Width of checkbox/radio button fields:",
                            "Height of checkbox/radio button fields:",
                            "Width of Combobox/Link annotation",
                            "Height of Combobox/Link annotation",
                            "Width of listbox:",
                            "Height of listbox:",
                            "Width of stamp:",
                            "Height of stamp:",
                            "Width of other fields:",
                            "Height of other fields:"};
  for (int i = 0; i < 12; ++i) {
    // The first edit has a name of its own and the others are numbered by row, so i = 5 gives
    // RxSpinEdit5. The array is a named local so that the pointer from constData() stays valid
    // during the call below.
    const QByteArray name = i == 0 ? QByteArray("WidthinInch") : "RxSpinEdit" + QByteArray::number(i);
    Edits[i] = AddSpinRow(QString::fromLatin1(labels[i]), name.constData(), 0.01, 100000, 0.24, 4, 0.1,
                          QStringLiteral("inch"));
    Units[i] = lastunit;
    // Unit labels get the even numbers: i = 0 gives Label2, i = 5 gives Label12 and i = 11 gives
    // Label24. Inserting a row would shift the names of those after it.
    Units[i]->setObjectName(QStringLiteral("Label%1").arg(2 * (i + 1)));
  }
  FinishLayout();
}

TCreateTableForm::TCreateTableForm(QWidget* parent)
    : TValueDialog(parent, "CreateTableForm", QStringLiteral("Create table"), true) {
  // Whole numbers from 1 to 1000 for both edits, so there is at least one cell and at most 1000 x
  // 1000, a million.
  RxSpinEdit1 = AddSpinRow(QStringLiteral("Columns:"), "RxSpinEdit1", 1, 1000, 3, 0, 1);
  RxSpinEdit2 = AddSpinRow(QStringLiteral("Rows:"), "RxSpinEdit2", 1, 1000, 3, 0, 1);
  FinishLayout();
}

TAddVectorTextForm::TAddVectorTextForm(QWidget* parent)
    : TValueDialog(parent, "AddVectorTextForm", QStringLiteral("Add vector text (full unicode support)"), true) {
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AddRow(QStringLiteral("Text:"), Memo1);
  FontComboBox1 = new QFontComboBox(this);
  FontComboBox1->setObjectName(QStringLiteral("FontComboBox1"));
  FontComboBox1->setFontFilters(QFontComboBox::ScalableFonts);
  AddRow(QStringLiteral("Font:"), FontComboBox1);
  FontSizeEd = AddSpinRow(QStringLiteral("Font size:"), "FontSizeEd", 1, 1000, 12, 0, 1);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  FarloColorComboBox1->SetSelected(Qt::black);
  AddRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  WinkelEd = AddSpinRow(QStringLiteral("Angle (turn left):"), "WinkelEd", -180, 180, 0, 2, 1);
  PasteinBackCheck = AddCheck("PasteinBackCheck", QStringLiteral("Insert in back of all other objects"), false);
  BoldCheck = AddCheck("BoldCheck", QStringLiteral("Bold"), false);
  ItalicCheck = AddCheck("ItalicCheck", QStringLiteral("Italic"), false);
  UnderlinedCheck = AddCheck("UnderlinedCheck", QStringLiteral("Underlined"), false);
  // Connected after Memo1 exists, which the handler uses, and after the font filter is set, so a
  // font change caused by the set-up does not reach the handler.
  connect(FontComboBox1, &QFontComboBox::currentFontChanged, this, [this] { FontComboBox1Change(); });
  FinishLayout();
}

// Shows the typed text in the chosen family. Starting from the box's own font keeps its size and
// style, so the size, bold, italic and underline controls do not alter this display.
void TAddVectorTextForm::FontComboBox1Change() {
  QFont font = Memo1->font();
  font.setFamily(FontComboBox1->currentFont().family());
  Memo1->setFont(font);
}

void TAddVectorTextForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  Memo1->setFocus();
}

THilightContentForm::THilightContentForm(QWidget* parent)
    : TValueDialog(parent, "HilightContentForm", QStringLiteral("Highlight keywords"), true) {
  const char* colours[10] = {"#FFFF00", "#00FF00", "#FF0000", "#F0CAA6", "#C0DCC0",
                             "#F0FBFF", "#C0C0C0", "#008080", "#FFFFE1", "#3399FF"};
  // The three arrays run in parallel: index i holds the keyword, colour and kind of one row.
  // Object names count from 1, so Edit[0] is named Edit1 and Edit[9] is Edit10.
  for (int i = 0; i < 10; ++i) {
    auto* row = new QHBoxLayout;
    Edit[i] = new QLineEdit(this);
    Edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    FarloColorComboBox[i] = new TColorComboBox(this);
    FarloColorComboBox[i]->setObjectName(QStringLiteral("FarloColorComboBox%1").arg(i + 1));
    FarloColorComboBox[i]->SetSelected(QColor(QString::fromLatin1(colours[i])));
    ComboBox[i] = new QComboBox(this);
    ComboBox[i]->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
    ComboBox[i]->addItems({QStringLiteral("Highlight"), QStringLiteral("Underline"), QStringLiteral("Strikeout")});
    // The stretch factors 2, 1 and 1 favour the keyword, which gets about half of the row's spare
    // width.
    row->addWidget(Edit[i], 2);
    row->addWidget(FarloColorComboBox[i], 1);
    row->addWidget(ComboBox[i], 1);
    AddRow(i == 0 ? QStringLiteral("Keyword") : QString(), row);
  }
  // Has to follow the loop, because FormCreate() uses every entry of ComboBox and they are null
  // until then.
  FormCreate();
  FinishLayout();
}

// Sets all ten kinds back to the first entry, "Highlight"; keywords and colours are left as they
// are.
void THilightContentForm::FormCreate() {
  for (QComboBox* box : ComboBox) box->setCurrentIndex(0);
}

TAccountingRecordForm::TAccountingRecordForm(QWidget* parent)
    : TValueDialog(parent, "AccountingRecordForm", QStringLiteral("Accounting record stamp"), true) {
  DocumentNumberEd = AddEdit(QStringLiteral("Document number:"), "DocumentNumberEd", QString());
  // Four lines, each with amount, side and account at the same index in three arrays. Amounts and
  // accounts are plain text, so the code that reads them has to parse them; KindBox gives 0 for
  // Credit and 1 for Debit.
  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    AmountEd[i] = new QLineEdit(this);
    AmountEd[i]->setObjectName(QStringLiteral("Amount%1Ed").arg(i + 1));
    KindBox[i] = new QComboBox(this);
    KindBox[i]->setObjectName(QStringLiteral("KindBox%1").arg(i + 1));
    KindBox[i]->addItems({QStringLiteral("Credit"), QStringLiteral("Debit")});
    AccountEd[i] = new QLineEdit(this);
    AccountEd[i]->setObjectName(QStringLiteral("Account%1Ed").arg(i + 1));
    row->addWidget(new QLabel(QStringLiteral("Amount:"), this));
    row->addWidget(AmountEd[i]);
    row->addWidget(new QLabel(QStringLiteral("Credit/Debit:"), this));
    row->addWidget(KindBox[i]);
    row->addWidget(new QLabel(QStringLiteral("Account:"), this));
    row->addWidget(AccountEd[i]);
    AddRow(QString(), row);
  }
  // The font list starts empty with no choice (-1); the caller has to fill it before an entry can
  // be picked.
  ComboBox1 = AddCombo(QStringLiteral("Font:"), "ComboBox1", {}, -1);
  FontSizeEd = AddSpinRow(QStringLiteral("Font size:"), "FontSizeEd", 1, 1000, 12, 0, 1);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  FarloColorComboBox1->SetSelected(Qt::black);
  AddRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  // The object name differs from the member's name, so a search by name must ask for BitBtnXP1. No
  // click handler is connected in this constructor.
  MissingBtn = AddButton("BitBtnXP1", QStringLiteral("Missing characters?"));
  FinishLayout();
}

void TAccountingRecordForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  DocumentNumberEd->setFocus();
}

TAddLinkForm::TAddLinkForm(QWidget* parent)
    : TValueDialog(parent, "AddLinkForm", QStringLiteral("Add link annotation"), false) {
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Link to page nr:"), true);
  PageEd = AddSpinRow(QString(), "PageEd", 1, 99999, 1, 0, 1);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Link to Website:"), false);
  LinkDestEd = AddEdit(QString(), "LinkDestEd", QString());
  RadioButton3 = AddRadio("RadioButton3", QStringLiteral("Launch application or document:"), false);
  LaunchEd = new TFilenameEdit(this, "LaunchEd");
  LaunchEd->Filter = QStringLiteral("All files (*.*)|*.*");
  AddRow(QString(), LaunchEd);
  ClickIntoBtn = AddButton("ClickIntoBtn", QStringLiteral("Let me click into the document"));
  FinishLayout();
  connect(ClickIntoBtn, &QPushButton::clicked, this, [this] { ClickIntoBtnClick(); });
}

// Lets the user find the target page in another window and copies it into PageEd. Only the page is
// written; the choice among the three radio buttons stays as it was.
void TAddLinkForm::ClickIntoBtnClick() {
  // The function is tested first because calling an empty std::function throws. It may also return
  // null, and in both cases the button does nothing.
  TSelectLocationForm* picker = LocationPicker ? LocationPicker() : nullptr;
  if (!picker) return;
  ShowModal(picker);
  // Read after ShowModal() has returned, when the user is done choosing. The result of ShowModal()
  // is not looked at, so the page is taken however the picker was closed.
  PageEd->setValue(picker->PageED3->value());
}

TEnterURLForm::TEnterURLForm(QWidget* parent)
    : TValueDialog(parent, "EnterURLForm", QStringLiteral("Enter web site url"), false) {
  Edit1 = AddEdit(QStringLiteral("URL:"), "Edit1", QString());
  FinishLayout();
}

// Places the dialog at each showing, when its size is known, and leaves it where it is if it has
// no parent. Subtracting its own middle turns the wanted centre into a top left corner: an owner
// of 800 x 600 at (100, 100) has its centre at (499, 399), a dialog of 400 x 200 has (199, 99), so
// it moves to (300, 300).
void TEnterURLForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  // Centred on the main window.
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  Edit1->setFocus();
}

TReplacePricesForm::TReplacePricesForm(QWidget* parent)
    : TValueDialog(parent, "ReplacePricesForm", QStringLiteral("Replace prices"), true) {
  AddNote(QStringLiteral("Every price needs to be in a separate text object and it needs two decimals after the decimal "
                         "separator. For example: 19.00 or 19,00"));
  // The factor starts at 1, which changes nothing, and moves in steps of 0.1 between 0.01 and 100.
  // The lower limit rules out zero and negative factors.
  PriceMultEd = AddSpinRow(QStringLiteral("Price multiplicator:"), "PriceMultEd", 0.01, 100, 1, 2, 0.1);
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("use point as decimal separator"), true);
  UseComma = AddRadio("UseComma", QStringLiteral("use comma as decimal separator"), false);
  OnlySelectedObjectsCheck = AddCheck("OnlySelectedObjectsCheck", QStringLiteral("Only selected objects"), false);
  FinishLayout();
}

}  // namespace vellumor
