// The picture editor's small parameter dialogs: new picture, tool bars, posterize, solarize,
// resize, rotate, borders, canvas, shadow, push button, mosaic and noise. Each is made for one use
// by its command; the settings named in each class are kept between uses.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>

#include "app/SettingsDialogs.h"
#include "platform/widgets/RxSpinEdit.h"

class QCheckBox;
class QRadioButton;

namespace vellumor {

// "New picture".
class TNewForm : public TValueDialog {
 public:
  explicit TNewForm(QWidget* parent = nullptr);
  QComboBox* TiefeBox = nullptr;
  TRxSpinEdit* BreitEdit = nullptr;
  TRxSpinEdit* HochEdit = nullptr;
};

// "Toolbars": which of the three bars show.
class TConfigBars : public TValueDialog {
 public:
  explicit TConfigBars(QWidget* parent = nullptr);
  QListWidget* CheckList = nullptr;
};

class TPosterFaktor : public TValueDialog {
 public:
  explicit TPosterFaktor(QWidget* parent = nullptr);
  TRxSpinEdit* PosterEdit = nullptr;
};

class TSolarfaktor : public TValueDialog {
 public:
  explicit TSolarfaktor(QWidget* parent = nullptr);
  TRxSpinEdit* SolarEdit = nullptr;
};

// "Change size": with the aspect ratio kept, either edit sets the other once.
class TResizeForm : public TValueDialog {
 public:
  explicit TResizeForm(QWidget* parent = nullptr);
  TRxSpinEdit* BreitEdit = nullptr;
  TRxSpinEdit* HochEdit = nullptr;
  QCheckBox* SverhCheck = nullptr;
  QCheckBox* InterpolCheck = nullptr;
  bool init = false;
  int32_t oldxx = 1, oldyy = 1;
  void BreitEditChange();
  void HochEditChange();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

class TDIBRotateForm : public TValueDialog {
 public:
  explicit TDIBRotateForm(QWidget* parent = nullptr);
  QRadioButton* RotLeftCheck = nullptr;
  QRadioButton* RotRightCheck = nullptr;
  QRadioButton* Grad90Check = nullptr;
  QRadioButton* Grad180Check = nullptr;
  QRadioButton* Grad270Check = nullptr;
  QRadioButton* FreiGradCheck = nullptr;
  TRxSpinEdit* GradEdit = nullptr;
  QCheckBox* InterpolCheck = nullptr;

 protected:
  void done(int result) override;
};

// "Add border": with "Symmetrically" checked, an edit's change goes into the other three.
class TAddBForm : public TValueDialog {
 public:
  explicit TAddBForm(QWidget* parent = nullptr);
  QCheckBox* SymCheck = nullptr;
  TRxSpinEdit* TopEdit = nullptr;
  TRxSpinEdit* BottomEdit = nullptr;
  TRxSpinEdit* LeftEdit = nullptr;
  TRxSpinEdit* RightEdit = nullptr;
  void EditChange(TRxSpinEdit* changed);

 protected:
  void done(int result) override;

 private:
  bool copying = false;
};

// "Modify canvas size": a centred placement follows the new size.
class TCanvasSForm : public TValueDialog {
 public:
  explicit TCanvasSForm(QWidget* parent = nullptr);
  TRxSpinEdit* BreitEdit = nullptr;
  TRxSpinEdit* HochEdit = nullptr;
  QLabel* OldBreitLabel = nullptr;
  QLabel* OldHochLabel = nullptr;
  QCheckBox* ZentHCheck = nullptr;
  QCheckBox* ZentVCheck = nullptr;
  TRxSpinEdit* LeftEdit = nullptr;
  TRxSpinEdit* TopEdit = nullptr;
  void BreitEditChange();
  void HochEditChange();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

// The colour list of the shadow and button dialogs.
QComboBox* MakeColorBox(QWidget* parent);

class TShadowForm : public TValueDialog {
 public:
  explicit TShadowForm(QWidget* parent = nullptr);
  QComboBox* ColorBox = nullptr;
  TRxSpinEdit* TransEd = nullptr;
  TRxSpinEdit* BlurEd = nullptr;
  TRxSpinEdit* HorzEd = nullptr;
  TRxSpinEdit* VertEd = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TButtonForm : public TValueDialog {
 public:
  explicit TButtonForm(QWidget* parent = nullptr);
  QComboBox* ColorBox = nullptr;
  TRxSpinEdit* TransED = nullptr;
  QRadioButton* SolidCheck = nullptr;
  QRadioButton* TransCheck = nullptr;
  TRxSpinEdit* BreitEd = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

class TMosaikForm : public TValueDialog {
 public:
  explicit TMosaikForm(QWidget* parent = nullptr);
  TRxSpinEdit* BreitEd = nullptr;
  TRxSpinEdit* HochEd = nullptr;
};

class TNoiseForm : public TValueDialog {
 public:
  explicit TNoiseForm(QWidget* parent = nullptr);
  TRxSpinEdit* StarkEd = nullptr;
  TRxSpinEdit* WahrEd = nullptr;
};

class TDelNoiseForm : public TValueDialog {
 public:
  explicit TDelNoiseForm(QWidget* parent = nullptr);
  TRxSpinEdit* GrenzEd = nullptr;
};

}  // namespace vellumor
