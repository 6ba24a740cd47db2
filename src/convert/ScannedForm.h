// The scanned-page editor window: a page picture is separated into a background and movable
// objects (first tab), the objects are selected, moved, copied, deleted, reordered and added to
// (second tab), the work is kept as a project file, and "Return to Vellumor" hands the composed
// page back to the caller, which reads it with GetResultAsDIB.
//
// The model and every algorithm are the Qt-free TScannedPage; this window holds the controls,
// turns mouse and keys into its edits and paints the part of the view that is exposed.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>

#include "convert/ScannedPage.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QFontComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;

namespace vellumor {

class TColorComboBox;
class TPicturePaintBox;
class TRxSpinEdit;

class TScannedForm : public QDialog {
 public:
  explicit TScannedForm(QWidget* parent = nullptr);

  TScannedPage page;
  QString afilename;               // project file; empty for a new project
  std::filesystem::path progpath;  // program folder: default "scaoptions.dat"
  std::filesystem::path settingspath;  // settings folder: "scaoptions.dat" written here
  bool canreturnnow = false;
  bool thefirst = false;
  bool escapepressed = false;
  bool working = false;

  // Tool state.
  int32_t zeigx = 0, zeigy = 0;
  bool inzeiger = false;
  bool moveselected = false;
  int32_t movex = 0, movey = 0;  // current point of a drag or rubber band
  bool ziehen = false;
  int32_t ziehx = 0, ziehy = 0;
  bool bildeinf = false;
  int32_t bildeinfmode = 0;
  int32_t bildx = 0, bildy = 0;  // current corner of a picture rectangle
  int32_t popupx = 0, popupy = 0;
  bool textinsertmode = false;
  QString thetext;

  // Controls.
  QMenuBar* MainMenu1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  TRxSpinEdit* ZoomEd = nullptr;
  TRxSpinEdit* FontSizeEd = nullptr;
  QFontComboBox* FontComboBox1 = nullptr;
  QCheckBox* FettCheck = nullptr;
  QCheckBox* UnderLineCheck = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QPushButton* OpenBtn = nullptr;
  TRxSpinEdit* SchwellEd = nullptr;
  TRxSpinEdit* SchwellWert2Ed = nullptr;
  QPushButton* RenderBlackWhiteBtn = nullptr;
  QPushButton* EditBtn = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QScrollArea* ScrollBox2 = nullptr;
  QScrollArea* ScrollBox3 = nullptr;
  TPicturePaintBox* PaintBox1 = nullptr;
  TPicturePaintBox* PaintBox2 = nullptr;
  TPicturePaintBox* PaintBox3 = nullptr;
  QWidget* keyedit = nullptr;  // takes the editing keys on the "Edit" tab
  QProgressBar* ProgressBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;  // pictures
  QFileDialog* OpenDialog2 = nullptr;  // projects
  QFileDialog* SaveDialog1 = nullptr;  // pictures
  QFileDialog* SaveDialog2 = nullptr;  // projects

  QAction* Act(const char* name) const;

  // Hand-over.
  void OpenFromdib(dib di2);
  dib GetResultAsDIB();

  // Separation and files.
  bool RenderAll();
  bool OpenPic(const QString& s);
  bool SaveTheFile();
  bool SaveFile();
  bool OpenFile();
  bool OpenProjectFile(const QString& file);
  void SaveOptions();
  void LoadOptions();
  void SetChanged();
  void SetChanged(bool on);  // the mark and the caption
  void SetUnChanged();
  // Message 130; true when the work may go on (saved or not wanted).
  bool AskToSave();

  // View.
  double Zoom() const;
  void PaintBox3Paint(QPainter& p, const QRect& exposed);
  void SizeView();
  void RepaintViews();
  void ZoomStep(double f, int32_t X, int32_t Y);
  void DeSelectAll();

  // Gestures, in view pixels of PaintBox3.
  void PaintBox3MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t X, int32_t Y);
  void PaintBox3MouseMove(int32_t X, int32_t Y);
  void PaintBox3MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t X, int32_t Y);
  bool keyeditKeyDown(int key, Qt::KeyboardModifiers shift);

  // Commands.
  void ChooseTool(const char* name);
  void EditPaste1Click();
  void Einfgen1Click();
  void RotateExecute(bool left);
  void RenderBlackWhiteBtnClick();
  void OpenBtnClick();
  void DateiOpen1Click();
  void DateiSaveas1Click();
  void ExportPicture(bool blackwhite);
  void ReturntoVellumor1Click();

  // Adding text and pictures.
  void StartText(int32_t X, int32_t Y);
  void TypeText(const QString& typed);
  void AddTheText();
  // The files chosen in OpenDialog1 into the rectangle of view corners.
  void InsertPic(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormCloseQuery();
  bool Progress(int32_t percent);
  // Runs a separation step with progress; reports a lack of memory.
  bool RunSeparation(const std::function<TScanResult(const TScanProgress&)>& step);
  QFont TextFont(int32_t height) const;
  void DrawTypedText(QPainter& p, double z) const;
  QImage layer1, layer2;
};

}  // namespace vellumor
