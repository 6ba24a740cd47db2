// The bitmap editor's window: one picture frame with the menus, the tool bars, the tool options,
// the colour panel, a progress bar and a status bar. The main window makes it once, hands it a
// copy of a picture, shows it modally and takes the frame's picture back when the user left with
// "use changes" (HandPictureToEditor). The image commands come from the command table of
// ImageCommands.h; this window gives them menu actions and their enabled states.
#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <string>

#include "bitmapeditor/PictureFrame.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace vellumor {

class TMDIChild;

// The clipboard's private types: the packed bitmap block (the main window's) and the selection
// mask that goes with it.
inline constexpr const char* kEditorDibMime = "application/x-vellumor-dib";
inline constexpr const char* kEditorSelectionMime = "application/x-vellumor-selection";

class TDIBMainForm : public QDialog, public TPictureFrameHost {
 public:
  explicit TDIBMainForm(QWidget* parent = nullptr);
  ~TDIBMainForm() override;

  TMDIChild* MDIChild1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QToolBar* SpeedPanel = nullptr;
  QToolBar* SpeedBar1 = nullptr;
  QWidget* RightSidePanel = nullptr;
  QWidget* Panel4 = nullptr;
  QProgressBar* ShowProzent = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel0 = nullptr;  // the current hint
  QLabel* StatusPanel1 = nullptr;  // picture information
  QTimer* AColTimer1 = nullptr;    // 3000 ms: clears the colour readout
  QFileDialog* OpenDialog = nullptr;
  QFileDialog* SaveDialog = nullptr;

  // Tool buttons, one of them down.
  QButtonGroup* ToolGroup = nullptr;
  std::map<TEditorTool, QToolButton*> ToolButtons;
  // Tool options.
  QComboBox *BrushTypBox = nullptr, *FormBox = nullptr, *TypBox = nullptr, *StilBox = nullptr, *CloneBox = nullptr,
            *RetouchBox = nullptr, *FillStyleBox = nullptr, *DirectBox = nullptr, *ZoomBox = nullptr;
  QSpinBox *SizeEdit = nullptr, *HardEdit = nullptr, *DensEdit = nullptr, *OpaCityEdit = nullptr, *BreitEdit = nullptr,
           *TolEdit = nullptr;
  QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar3 = nullptr, *TrackBar4 = nullptr;
  QPushButton* LoadPattBtn = nullptr;
  // Colour panel.
  QFrame *Shape1 = nullptr, *Shape2 = nullptr, *AColShape = nullptr;
  QToolButton* ColorChangeBtn = nullptr;
  QLabel *RedLabel = nullptr, *GreenLabel = nullptr, *BlueLabel = nullptr, *IndexLabel = nullptr;
  QScrollArea* PalScrollBox = nullptr;
  QWidget* PalPaintBox = nullptr;

  QString SelFormat;
  dib pattern;    // the fill sample of "Open sample"
  dib savesel;    // the mask of a copy or paste in progress
  bool AusTrans = false;
  QString ProgPath;
  dib pal24dib;   // the colour field of 24-bit pictures: hue down, lightness across
  bool overtake = false;
  bool Introshowed = false;

  // The action of a menu item or button by its object name (nullptr when none).
  QAction* Action(const QString& name) const;

  // Takes the picture into the frame; false (after the message) when its mask cannot be made,
  // and then the frame keeps the picture it had.
  bool NewWindow(dib picture, const std::u16string& name, bool setname);
  void FileExitItemClick();
  void FileExitdontbtnClick();
  void UpdateAllColors();
  void ProgressMessage(int32_t percent);
  // What every showing does first: no choice made yet; the first also sets the file filters.
  void BeginShowing();
  // Frees the frame's layers and undo store and gives it the blank 320 x 200 picture again.
  void ResetFrame();

  // File, clipboard and selection.
  bool AskSaveChanges();
  void FileNewItemClick();
  void FileOpenItemClick();
  bool OpenPictureFile(const QString& file);
  void FileSaveItemClick();
  void FileSaveAsItemClick();
  // Writes the picture in the given format; false after message 5.
  bool SavePictureAs(const QString& file, int32_t format);
  bool CopyItemClick();
  void CutItemClick();
  void Lschen1Click();
  void Zwischenablagelschen1Click();
  void AlsBild1Click();
  void AlsAuswahl1Click();
  void AlstransparenteAuswahl1Click();
  void PasteAlsAuswahl();
  void Allesauswhlen1Click();
  void Nichtauswhlen1Click();
  void Auswahlumkeheren1Click();

  // Colour panel, tools, zoom and options.
  void ZoomBtnClick();
  void ZoomBoxChange(int index);
  void BrushTypBoxChange(int index);
  void LoadPattBtnClick();
  void PalPaintBoxPaint();
  void PalPaintBoxMouseDown(Qt::MouseButton button, int x, int y);
  void PalPaintBoxMouseMove(int x, int y);
  void ShapeMouseDown(int which);
  void ShapeMouseMove(int which);
  void AColTimer1Timer();
  // The colour of the colour field at paint-box point (x, y); false outside it.
  static bool FieldColour(int x, int y, uint32_t& colour);

  // What the frame asks of its window.
  TEditorTool ToolDown() override;
  TToolOptions Options() override;
  const dib& Pattern() override { return pattern; }
  bool TextDialogAccepted() override;
  void SetCaption(const std::u16string& text) override;
  void SetStatus(int32_t panel, const std::u16string& text) override;
  void ShowColourReadout(uint32_t colour, const std::u16string& r, const std::u16string& g, const std::u16string& b,
                         const std::u16string& i) override;
  void SwatchChanged(int32_t which, uint32_t colour) override;
  void UpdateMenuItems() override;
  void SetZoom(int32_t zin, int32_t zout) override;
  void SetZoomBoxItem(int32_t item) override;
  void PaletteChanged() override { PalPaintBoxPaint(); }
  bool Progress(int32_t percent) override;
  void Message(const std::u16string& text, const std::u16string& caption_, TMessageIcon icon) override;

  // Closing by the title bar or Escape means "don't use changes".
  void reject() override;
  // The hidden "Toolbars..." item: which of the three bars show.
  void Toolbars1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBars();
  void BuildOptions();
  void BuildColourPanel();
  void MakeColourField();
  void SetEnabled(const char* name, bool on);
  QMenu* SubMenu(const QString& name) const;
  void ShowReadout(uint32_t colour, const QString& index);
  // The picture as it came from the clipboard's private block, or any image as 24 bits.
  dib ClipboardDib();
  void TakeOpenedPicture(dib picture);

  std::map<QString, QMenu*> subMenus_;
  bool escape_ = false;
  bool inProgress_ = false;
};

// The callers' hand-over: the editor takes `copy`, is shown modally, and its frame is reset for
// the next use. Returns the frame's picture when the user left with "use changes", else nothing
// (also when the picture was refused).
dib HandPictureToEditor(TDIBMainForm& editor, dib copy);

}  // namespace vellumor
