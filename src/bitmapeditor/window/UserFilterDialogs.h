// The user's own 5 x 5 filters: the list dialog that keeps "UserFilt.dat" and the editor of one
// filter, whose 25 edits stand in five columns as the kernel lies on the picture.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <vector>

#include "app/SettingsDialogs.h"
#include "bitmapeditor/ConvolutionFilter.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

class TFilterEditForm : public TValueDialog {
 public:
  explicit TFilterEditForm(QWidget* parent = nullptr);
  QLineEdit* NameEdit = nullptr;
  TRxSpinEdit* DivEdit = nullptr;
  TRxSpinEdit* BiasEdit = nullptr;
  std::array<TRxSpinEdit*, 25> RxSpinEdit{};
  void SetFilter(const filtertype& f);
  // The edits' values over f's divisor, bias, weights and name.
  void ReadFilter(filtertype& f) const;
  void OkBtnClick();
};

class TUserFilterForm : public QDialog {
 public:
  explicit TUserFilterForm(QWidget* parent = nullptr);
  // Read when the dialog opens: SaveName when that file exists, else FileName (the program's
  // default). Written to SaveName when the dialog closes, only if the list changed or no file
  // existed.
  QString FileName;
  QString SaveName;
  int32_t filtanz = 0;
  std::vector<filtertype> filters;
  filtertype choosedf;
  QListWidget* ListBox1 = nullptr;
  QPushButton* ApplyBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* NewBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QPushButton* DelBtn = nullptr;

  void FormShow();
  void NewBtnClick();
  void EditBtnClick();
  void DelBtnClick();
  void ApplyBtnClick();
  // Takes the chosen filter and writes the list; once, whether the dialog ended through a button
  // or its caller ended the modal showing.
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FillList();
  bool loaded = false, closed = false, listChanged = false, fileFound = false;
};

}  // namespace vellumor
