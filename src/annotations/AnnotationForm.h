// The annotation property window: the properties of the one annotation or form field selected on
// a page, each control writing back into that record, and the dialog that edits a choice field's
// option list. The window lives for the whole run and is shown and hidden as the selection
// changes; the main window's side (AnnotationWindow.h) fills it, shows it and commits its text.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vellumor {

class TColorComboBox;
class TMainForm;
class TRxSpinEdit;
struct TComment;

// "Edit list entries": one row per option, the display string in the first column and the text
// value in the second, both edited in place.
class TEditListForm : public QDialog {
 public:
  explicit TEditListForm(QWidget* parent = nullptr);

  QTreeWidget* ListView1 = nullptr;
  QPushButton* BitBtnXP1 = nullptr;  // "Add new entry"
  QPushButton* BitBtnXP2 = nullptr;  // "Delete entries"
  QToolButton* SpeedButton1 = nullptr;  // up
  QToolButton* SpeedButton2 = nullptr;  // down
  QPushButton* BitBtnXP3 = nullptr;  // OK
  QPushButton* BitBtnXP4 = nullptr;  // Cancel

  void BitBtnXP1Click();
  void BitBtnXP2Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
};

class TAnnotationForm : public QDialog {
 public:
  explicit TAnnotationForm(QWidget* parent = nullptr);

  // The main window whose records the controls write (the process's main window without one).
  TMainForm* owner = nullptr;

  // Page (from 1) of the record the window shows; -1 after a deletion.
  int32_t lastatvicecommentpage = 0;
  // Set while the window is being filled: the change handlers then do nothing.
  bool dontchangenow = false;
  // The next deferred commit takes no undo level.
  bool nexttimer1withnosaveundo = false;
  // The height edit changed since the last deferred commit.
  bool fontsizehasbeenmodified = false;
  // The field scripts run after the next deferred commit.
  bool needtocalcformfields = false;
  // The window was placed once; afterwards it stays where the user puts it.
  bool donotsetannotformpos = false;

  QLabel* Label15 = nullptr;
  QLineEdit* CaptionEd = nullptr;
  QLineEdit* ButtonCaptionEd = nullptr;
  TColorComboBox* CommentColorBox = nullptr;
  TColorComboBox* CommentIntColorBox = nullptr;
  TRxSpinEdit* LineWidEd = nullptr;
  QPushButton* DontFillBtn = nullptr;
  QLabel* Label14 = nullptr;
  QComboBox* IconBox = nullptr;
  QLabel* FontSizeLabel = nullptr;
  TRxSpinEdit* FontSizeEd = nullptr;
  QComboBox* AlignBox = nullptr;
  QPushButton* ComFontBtn = nullptr;
  TColorComboBox* FontColorBox = nullptr;
  QCheckBox* MultilineCheck = nullptr;
  QListWidget* AnnotListBox = nullptr;
  QPushButton* EditListBtn = nullptr;
  QPushButton* DuplicateBtn = nullptr;
  QPlainTextEdit* KommentarMemo = nullptr;
  QCheckBox* OpenUpCheck = nullptr;
  QLabel* Label17 = nullptr;
  QPushButton* FollowLink = nullptr;
  QPushButton* DelComBtn = nullptr;
  TEditListForm* EditListForm = nullptr;

  // Shows only the controls that fit a record of kind k, button type b, choice field or not.
  void ShowControlsFor(int32_t k, int32_t b, bool ch);

  // Change handlers (they do nothing while the window is being filled).
  void CaptionEdChange();
  void CommentColorBoxChange();
  void CommentIntColorBoxChange();
  void LineWidEdChange();
  void DontFillBtnClick();
  void IconBoxChange();
  void FontSizeEdChange();
  void AlignBoxChange();
  void ComFontBtnClick();
  void FontColorBoxChange();
  void MultilineCheckClick();
  void AnnotListBoxClick();
  void EditListBtnClick();
  void KommentarMemoChange();
  void OpenUpCheckClick();
  void FollowLinkClick();
  // Deletes every selected record of the shown page, with pop-ups and emptied parents.
  void DelComBtnClick();
  // Copies the selected fields of the shown page once.
  void DuplicateBtnClick();
  // Selects the next record of the shown page that has no kids.
  void TabisPressed();

 protected:
  // Key preview: Tab reaches the window before any control and walks the fields.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TMainForm* Main() const;
  // The shown record made current (apage, acom); false when it cannot be located.
  bool Locate() const;
  // The two ways a handler commits: at once with an undo level, or through Timer1.
  void CommitNow();
  void CommitLater(bool repaint);
  // A handler that writes the shown record (when it is found) and commits at once or later.
  using TWrite = std::function<void(TMainForm&, TComment&)>;
  void EditNow(const TWrite& write);
  void EditLater(const TWrite& write);
};

// The one property window (nullptr until it is made at start-up).
extern TAnnotationForm* AnnotationForm;

}  // namespace vellumor
