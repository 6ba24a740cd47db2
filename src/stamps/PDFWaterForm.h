// The watermark window: up to two texts and one picture put on every page of each file of a list,
// each result saved into a sub-folder beside its source. The window only fills the main window's
// add-text and add-picture settings and calls its writers; its whole setting goes to and comes
// from ".sgs" files.
#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "stamps/WatermarkSettings.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace vellumor {

class TColorComboBox;
class TFontDialog;
class TMainForm;
class TPicturePaintBox;
class TRxSpinEdit;

// The controls of one text watermark (the names of watermark 1; watermark 2's end in 2).
struct TWatermarkTextControls {
  QPlainTextEdit* Memo = nullptr;
  TRxSpinEdit* PosXEd = nullptr;
  TRxSpinEdit* PosXEdin = nullptr;
  TRxSpinEdit* PosYEd = nullptr;
  TRxSpinEdit* PosYEdin = nullptr;
  QCheckBox* Textrechts = nullptr;
  QCheckBox* Textoben = nullptr;
  TRxSpinEdit* WinkelEd = nullptr;
  TColorComboBox* Color = nullptr;
  TFontDialog* FontDialog = nullptr;
  QPushButton* FontBtn = nullptr;
  QCheckBox* PasteinBack = nullptr;
  QRadioButton* AddText = nullptr;
  QRadioButton* AddTextOnePage = nullptr;
  QRadioButton* AddNoText = nullptr;
  TRxSpinEdit* PageFrom = nullptr;
  TRxSpinEdit* PageTo = nullptr;
  TRxSpinEdit* StartEd = nullptr;
  QPushButton* PageNoBtn = nullptr;
  QPushButton* PageCountBtn = nullptr;
  int Mode() const;
  void SetMode(int mode);
};

// One result of a run: the source, the output and what happened.
struct TWatermarkResult {
  QString source, output;
  bool opened = false, saved = false;
};

class TPDFWaterForm : public QDialog {
 public:
  TPDFWaterForm(QWidget* parent, TMainForm* owner);
  ~TPDFWaterForm() override;
  QTabWidget* PageControl1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* AddBtn = nullptr;
  QPushButton* DelBtn = nullptr;
  TWatermarkTextControls t1, t2;
  TRxSpinEdit* FOpaEd = nullptr;
  QSlider* TrackBar2 = nullptr;
  TRxSpinEdit* PicPosxEd = nullptr;
  TRxSpinEdit* PicPosxEdin = nullptr;
  TRxSpinEdit* PicPosyEd = nullptr;
  TRxSpinEdit* PicPosyEdin = nullptr;
  TRxSpinEdit* PicwidEd = nullptr;
  TRxSpinEdit* PicwidEdin = nullptr;
  TRxSpinEdit* PicheiEd = nullptr;
  TRxSpinEdit* PicheiEdin = nullptr;
  QCheckBox* SverHCheck = nullptr;
  QCheckBox* BildrechtsCheck = nullptr;
  QCheckBox* PicPasteBackCheck = nullptr;
  QRadioButton* AddPicCheck = nullptr;
  QRadioButton* AddPicToOnePageCheck = nullptr;
  QRadioButton* NoPicChecked = nullptr;
  TRxSpinEdit* PicPageEd = nullptr;
  TRxSpinEdit* PicPageEd2 = nullptr;
  QCheckBox* AddTransCheck = nullptr;
  TColorComboBox* TransColorBox = nullptr;
  TRxSpinEdit* TolEd = nullptr;
  QPushButton* OpenPicBtn = nullptr;
  TPicturePaintBox* PaintBox2 = nullptr;
  QPushButton* AddPDFBtn = nullptr;
  QLineEdit* OutDirEd = nullptr;
  QCheckBox* ShowPDFCheck = nullptr;
  QPushButton* NewBtn = nullptr;
  QPushButton* OpenBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  // The dialogs' folders (PDF files, picture, settings open, settings save).
  std::array<QString, 4> folders;
  dib di;  // the picture watermark, 24 bits per pixel
  bool inch = false;
  // Opens a written file with its application (tests replace it).
  std::function<void(const QString&)> openresult;
  // Told of each file's result as the run goes on.
  std::function<void(const TWatermarkResult&)> onfiledone;

  TWatermarkSettings Settings() const;
  void SetSettings(const TWatermarkSettings& s);
  // Reads or writes a settings file; false (with a message) when it could not be.
  bool LoadSettingsFile(const QString& file);
  bool SaveSettingsFile(const QString& file);
  void OpenBtnClick();
  void SaveBtnClick();
  void OpenPicBtnClick();
  // "Select font..." of text n: the font dialog opens with the text's colour, which then takes
  // the dialog font's colour.
  void NewFontBtnClick(int n);
  // The run over the list; the results of the files it reached.
  std::vector<TWatermarkResult> AddPDFBtnClick();
  void AddWaterMarksText(int n);
  void AddWaterMarks();
  // The output file of a source: the sub-folder beside it, created with its parents.
  QString OutputName(const QString& source) const;
  // The values the window keeps between sessions: written when it closes, read when it is made.
  // A damaged store changes no control (false).
  void StoreFormValues() const;
  bool RestoreFormValues();
  void done(int r) override;

 private:
  std::vector<std::pair<QDoubleSpinBox*, QDoubleSpinBox*>> StoredUnitPairs() const;
  std::vector<QDoubleSpinBox*> StoredEdits() const;
  std::vector<QCheckBox*> StoredChecks() const;
  std::vector<std::array<QRadioButton*, 3>> StoredModes() const;
  TMainForm* form;
  void BuildTextTab(TWatermarkTextControls& c, int n);
  void Couple(TRxSpinEdit* mm, TRxSpinEdit* in);
  void PictureSizeChanged(bool width);
};

}  // namespace vellumor
