// The controls every dialog shares: the spin edit's limits and digits, inch and millimetre
// twins, edit and track bar pairs, browse edits and the values kept between runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "app/FormStorage.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"

using namespace vellumor;

// Builds the shared controls on throwaway parent widgets, changes one side and checks what the
// other side or the stored copy shows. The linked-pair tests count change signals as well as
// comparing values, so each edit has to move both controls exactly once. The browse test answers
// its dialogs through a modal responder that it installs and clears itself. The storage test
// writes from one window and reads into a second one built with the same object names.
TEST(RxSpinEditTest, LimitsDigitsAndValueType) {
  struct Case {
    const char* what;
    double min, max;
    int decimals;
    double typed, shown;
  };
  // The last two rows show the inch factor 25.39995 at work: one inch at two digits is 25.40, and
  // 10 mm is 10 / 25.39995 = 0.39370..., shown as 0.3937.
  const Case cases[] = {
      {"within limits", 1, 100, 0, 37, 37},
      {"above the maximum shows the maximum", 1, 100, 0, 250, 100},
      {"below the minimum shows the minimum", 25, 20000, 2, 3, 25},
      {"0 and 0 mean no limit", 0, 0, 2, -123456.5, -123456.5},
      {"no limit, large", 0, 0, 0, 9e9, 9e9},
      {"whole numbers round", 0, 0, 0, 2.6, 3},
      {"two digits", 0, 0, 2, 25.39995, 25.40},
      {"four digits", 0, 0, 4, 10 / 25.39995, 0.3937},
  };
  QWidget parent;
  for (const Case& c : cases) {
    TRxSpinEdit* edit = MakeSpinEdit(&parent, "Ed", c.min, c.max, 0, c.decimals, 1);
    edit->SetValue(c.typed);
    // The comparison allows only a few units in the last place, so the stored value itself must be
    // clamped and rounded, not just its display.
    EXPECT_DOUBLE_EQ(edit->Value(), c.shown) << c.what;
    EXPECT_EQ(edit->ValueType(),
              c.decimals > 0 ? TRxSpinEdit::TValueType::Float : TRxSpinEdit::TValueType::Integer)
        << c.what;
  }
  // Lifting the limits later, and the step of the arrows.
  TRxSpinEdit* edit = MakeSpinEdit(&parent, "Ed", 1, 10, 5, 1, 0.5);
  // Three steps of 0.5 from the starting value 5 give 6.5, still inside 1 to 10.
  edit->stepBy(3);
  EXPECT_DOUBLE_EQ(edit->Value(), 6.5);
  // With the old minimum of 1 still in force, -40 would come back as 1.
  edit->SetLimits(0, 0);
  edit->SetValue(-40);
  EXPECT_DOUBLE_EQ(edit->Value(), -40);
  EXPECT_EQ(edit->objectName(), QStringLiteral("Ed"));
}

TEST(RxSpinEditTest, TwinEditsConvertOnceAndNeverEcho) {
  // The crop dialog's pair: inches with four digits, millimetres with two.
  QWidget parent;
  // The link keeps watching this variable rather than a copy, as setting it by hand further down
  // shows, so it has to outlive the linked edits' use.
  bool inch = false;
  TRxSpinEdit* inchEd = MakeSpinEdit(&parent, "LeftInch", 0, 0, 0, 4, 0.1);
  TRxSpinEdit* mmEd = MakeSpinEdit(&parent, "Leftmm", 0, 0, 0, 2, 1);
  LinkTwinEdits(inchEd, mmEd, inch);
  int inchChanges = 0, mmChanges = 0;
  QObject::connect(inchEd, &QDoubleSpinBox::valueChanged, [&] { ++inchChanges; });
  QObject::connect(mmEd, &QDoubleSpinBox::valueChanged, [&] { ++mmChanges; });

  mmEd->setValue(10);
  EXPECT_DOUBLE_EQ(inchEd->value(), 0.3937);
  EXPECT_EQ(inchChanges, 1);
  EXPECT_EQ(mmChanges, 1);
  EXPECT_DOUBLE_EQ(mmEd->value(), 10) << "the partner's change must not echo back";

  // 1 * 25.39995 rounds to 25.40 at two digits, and the inch edit must still read exactly 1
  // afterwards.
  inchEd->setValue(1);
  EXPECT_DOUBLE_EQ(mmEd->value(), 25.40);
  EXPECT_EQ(inchChanges, 2);
  EXPECT_EQ(mmChanges, 2);
  EXPECT_DOUBLE_EQ(inchEd->value(), 1);
  // The guard has to be down again after a conversion, or the next edit would no longer reach its
  // partner.
  EXPECT_FALSE(inch);

  // While the guard is set neither edit writes its partner.
  inch = true;
  // Without the guard, 50 mm would have put 1.9685 into the inch edit.
  mmEd->setValue(50);
  EXPECT_DOUBLE_EQ(inchEd->value(), 1);
  inch = false;

  // A dialog shown again derives millimetres from the inch value it kept: 0.2 inch -> 5.08 mm,
  // whatever the millimetre edit held.
  inchEd->blockSignals(true);
  // Blocked signals keep the link from running, so the millimetre edit still holds 50 until
  // TwinFromInch converts 0.2 * 25.39995 to 5.08.
  inchEd->setValue(0.2);
  inchEd->blockSignals(false);
  TwinFromInch(inchEd, mmEd, inch);
  EXPECT_DOUBLE_EQ(mmEd->value(), 5.08);
}

TEST(RxSpinEditTest, TrackBarPairFollowsWithoutRinging) {
  QWidget parent;
  TRxSpinEdit* edit = MakeSpinEdit(&parent, "SOpaEd", 1, 100, 100, 0, 1);
  QSlider* bar = MakeTrackBar(&parent, "TrackBar1", 1, 100, 100);
  LinkTrackBar(edit, bar);
  int editChanges = 0, barChanges = 0;
  QObject::connect(edit, &QDoubleSpinBox::valueChanged, [&] { ++editChanges; });
  QObject::connect(bar, &QSlider::valueChanged, [&] { ++barChanges; });
  // Both controls start at 100, so 37 and then 64 are real changes: two from the bar, two from the
  // edit, and two signals counted on each side.
  bar->setValue(37);
  EXPECT_DOUBLE_EQ(edit->value(), 37);
  edit->setValue(64);
  EXPECT_EQ(bar->value(), 64);
  EXPECT_EQ(editChanges, 2);
  EXPECT_EQ(barChanges, 2);
  // A float edit's value reaches the bar rounded, halves to even.
  TRxSpinEdit* fine = MakeSpinEdit(&parent, "FOpaEd", 1, 100, 30, 1, 1);
  QSlider* bar2 = MakeTrackBar(&parent, "TrackBar2", 1, 100, 30);
  LinkTrackBar(fine, bar2);
  // Rounding halves up would give 43 here; 43.5 gives 44 under either rule, so it takes both
  // values to pin the rule down.
  fine->setValue(42.5);
  EXPECT_EQ(bar2->value(), 42);
  fine->setValue(43.5);
  EXPECT_EQ(bar2->value(), 44);
}

TEST(BrowseEditTest, BrowseGoesThroughTheModalHookAndKeepsTextOnCancel) {
  QWidget parent;
  TDirectoryEdit folder(&parent, "DirectoryEdit1");
  TFilenameEdit file(&parent, "FilenameEdit1");
  file.Filter = QStringLiteral("All files (*.*)|*.*|Pictures|*.png;*.jpg");
  // A description that already carries its pattern is left alone, while "Pictures" gets its
  // patterns appended, with the semicolons turned into spaces.
  EXPECT_EQ(QtFileFilter(file.Filter), QStringLiteral("All files (*.*);;Pictures (*.png *.jpg)"));
  QString answer;
  QFileDialog::FileMode mode{};
  int shown = 0;
  // The lambda reads answer by reference at each call: empty means Cancel, and a path set later
  // means that file is chosen and accepted.
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* dialog = qobject_cast<QFileDialog*>(r.dialog);
    if (!dialog) return QDialog::Rejected;
    ++shown;
    mode = dialog->fileMode();
    if (answer.isEmpty()) return QDialog::Rejected;
    dialog->selectFile(answer);
    return QDialog::Accepted;
  });
  folder.SetText(QStringLiteral("/kept"));
  folder.Button->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(mode, QFileDialog::Directory);
  // The cancelled dialog leaves the earlier folder in place instead of clearing it.
  EXPECT_EQ(folder.Text(), QStringLiteral("/kept"));
  answer = QStringLiteral("/tmp/picture.png");
  file.Button->click();
  EXPECT_EQ(mode, QFileDialog::AnyFile);
  EXPECT_TRUE(file.Text().endsWith(QStringLiteral("picture.png")));
  // The responder holds references to this test's locals, so it must be removed before they go out
  // of scope.
  SetModalResponder({});
}

TEST(FormStorageTest, ListedControlValuesSurviveANewWindow) {
  auto makeWindow = [](QDialog& w) {
    w.setObjectName(QStringLiteral("StorageTestForm"));
    auto* spin = MakeSpinEdit(&w, "BookEd", 1, 1000, 1, 0, 1);
    auto* check = new QCheckBox(&w);
    check->setObjectName(QStringLiteral("LimitCheck"));
    auto* edit = new QLineEdit(&w);
    edit->setObjectName(QStringLiteral("Edit1"));
    auto* combo = new QComboBox(&w);
    combo->setObjectName(QStringLiteral("ComboBox1"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* folder = new TDirectoryEdit(&w, "DirectoryEdit1");
    return std::tuple{spin, check, edit, combo, folder};
  };
  {
    // The inner scope destroys the first window before the second is built, so the values can only
    // come back through the storage.
    QDialog w;
    auto [spin, check, edit, combo, folder] = makeWindow(w);
    spin->SetValue(17);
    check->setChecked(true);
    // Semicolon, space and quotes would expose a stored form that splits or unquotes text wrongly.
    edit->setText(QStringLiteral("x;y \"z\""));
    combo->setCurrentIndex(1);
    folder->SetText(QStringLiteral("/data/in"));
    StoreControlValues(&w, {spin, check, edit, combo, folder});
  }
  QDialog w;
  auto [spin, check, edit, combo, folder] = makeWindow(w);
  RestoreControlValues(&w, {spin, check, edit, combo, folder});
  EXPECT_DOUBLE_EQ(spin->Value(), 17);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(edit->text(), QStringLiteral("x;y \"z\""));
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(folder->Text(), QStringLiteral("/data/in"));
  // A window never stored keeps its own values.
  QDialog other;
  auto [spin2, check2, edit2, combo2, folder2] = makeWindow(other);
  // The renamed window holds the same control names as the stored one, so this also proves that 17
  // and the tick are kept per window and do not leak into another.
  other.setObjectName(QStringLiteral("NeverStoredForm"));
  RestoreControlValues(&other, {spin2, check2});
  EXPECT_DOUBLE_EQ(spin2->Value(), 1);
  EXPECT_FALSE(check2->isChecked());
}
