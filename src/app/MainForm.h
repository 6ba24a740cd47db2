// The main window: the one owner of the open document, which is its Qt-free base TDocument
// (document/Document.h). The window's own fields and methods are declared in one class-body
// fragment per subsystem folder and defined in that folder's MainForm*.cpp files.
#pragma once

// Widgets and dialogs are members by pointer only: they are declared below, and each .cpp file
// includes the headers of the ones it uses, so a change to a dialog's header rebuilds its users
// rather than every file of the window.
#include <QHash>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/OnDemand.h"
#include "app/ProgramOptions.h"
#include "core/TimeZone.h"
#include "document/Document.h"
#include "export/TextExportLines.h"
#include "fonts/TextRunPaint.h"
#include "render/BitmapPart.h"
#include "stamps/Stamp.h"

// These declarations must stay outside the vellumor namespace: inside it they would name new,
// unrelated types and the pointers would no longer match Qt's classes. A declared type is enough
// to hold or pass a pointer. Calling a method, converting to a base class or deleting needs the
// full header in the .cpp file, since deleting through an incomplete type can skip the destructor.
class QAction;
class QStatusBar;
class QPainter;
class QActionGroup;
class QButtonGroup;
class QDoubleSpinBox;
class QMenuBar;
class QToolBar;
class QToolButton;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QRadioButton;
class QLabel;
class QListWidget;
class QMenu;

class QProgressBar;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;
class QScrollArea;
class QTabWidget;
class QWidget;
class QBoxLayout;
class QCursor;
class QDateEdit;
class QFileSystemModel;
class QFont;
class QIcon;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollBar;
class QTimeEdit;
class QTimer;
class QTreeView;
class QTreeWidget;
class QUrl;

namespace vellumor {

// The program's own types, declared inside the namespace so that the class-body fragments below
// can name them. A type that a fragment holds by value needs its full definition through an
// include above instead. Keep struct or class the same as in the definition: the language accepts
// a mismatch, but the Microsoft compiler encodes the keyword in symbol names, so the linker may
// then fail to match them.
struct TPrintSettings;
class TSpellDictionary;
struct TSearchRule;
class TAddTextForm;
class TColorShape;
class TEmbeddedForm;
class TEnterPassForm;
class TFontDialog;
class TFontForm;
class TFontListForm;
class TJavaScriptForm;
class TLayerForm;
class TMissingForm;
class TTextEditForm;
class TOpenPDFForm;
class TSelectFontForm;
class TShellList;
class TSplitObjectsForm;
class TTranslateForm;
class TPaintBox;
class TPageSetupForm;
class TRotateForm;
class TSkewForm;
class TScaleForm;
class TMoveForm;
class TPositionForm;
class TFormFieldPositionForm;
class TDuplicateForm;
class TOpaCityForm;
class TAddPicToBackForm;
class TPreDefFormSizeForm;
class TCreateTableForm;
class TAddVectorTextForm;
class THilightContentForm;
class TAccountingRecordForm;
class TAddLinkForm;
class TEnterURLForm;
class TReplacePricesForm;
class TCropForm;
class TNumberofPagesForm;
class TMovePageXTimesForm;
class TBookLevelForm;
class TExtractToWordForm;
class TBitmapResolution;
class TOutputResForm;
class TShrinkPDFForm;
class TDXFExportForm;
class TRegLinesForm;
class TCenterScannedForm;
class TDifferenceModeForm;
class TScannedForm;
class TSelectFolderForm;
class TBatchReplacePicturesForm;
class TAddOnlySomeForm;
class TEditTextsForm;
class TAddPagesForm;
class TBlackWhiteTresholdForm;
class TDefaultZoomForm;
class TUpDown;
class TErrorMessagesForm;
class TGridWidthForm;
class TPDFSubjectLineForm;
class TSetJPEGQualForm;
class TStartUpForm;
class TStartupFolderForm;
class TEditContentForm;
class TEditBlockForm;
class TSearchReplaceForm;
class TSearchReplaceSourceForm;
class TBatchSearchForm;
class TSearchAllFilesForm;
class TSearchResultForm;
class TAddWordForm;
class TSelectLocationForm;
class TMeasureForm;
class TCropPictureForm;
class TViewPicForm;
class TMagnifyForm;
class TShowPicSizeForm;
class TEditStampsForm;
class TDeleteStampForm;
class TAddNewStampForm;
class TAddNewTextStampForm;
class TPageNumbersForm;
class TAddPicForm;
class TChangeGraphicsForm;

// One object is both the Qt window and the document, so document code can work on its TDocument
// base while the window's methods reach the document's fields without a pointer between them. The
// fragments are pasted into this one class body in the order listed. That order is also the order
// in which the fields are constructed, and they are destroyed in reverse, so moving a fragment can
// change which fields exist when another is initialised. An access specifier in one fragment stays
// in force in those after it. Helpers such as the event filters use the window's members directly
// and rely on public access.
class TMainForm : public QMainWindow, public TDocument {
 public:
  // arguments: the program's arguments (argument 0 the program); empty: the application's.
  explicit TMainForm(QWidget* parent = nullptr, const QStringList& arguments = {});
  // Overrides Qt's virtual destructor, so deleting the window through a QWidget or QObject pointer
  // still destroys the document part. After the destructor's body the fields go first, then
  // TDocument, and QMainWindow last. Child widgets still owned by the window are deleted in that
  // last step, so their destructors must not rely on the window's fields or on the document.
  ~TMainForm() override;

#include "app/MainFormApp.inc"
#include "app/MainFormErrorMessages.inc"
#include "app/MainFormDialogWindows.inc"
#include "app/MainFormPages.inc"
#include "core/MainFormCore.inc"
#include "document/MainFormDocument.inc"
#include "render/MainFormRender.inc"
#include "render/MainFormPaintObjects.inc"
#include "interpret/MainFormInterpret.inc"
#include "images/MainFormImages.inc"
#include "fonts/MainFormFonts.inc"
#include "interaction/MainFormInteraction.inc"
#include "textedit/MainFormTextEdit.inc"
#include "tools/MainFormTools.inc"
#include "pages/MainFormEmbedded.inc"
#include "writer/MainFormWriter.inc"
#include "pages/MainFormBookmarks.inc"
#include "pages/MainFormPageCommands.inc"
#include "app/MainFormVerbs.inc"
#include "annotations/MainFormAnnotationWindow.inc"
#include "annotations/MainFormFieldLayout.inc"
#include "writer/MainFormSaveVariants.inc"
#include "objectedit/MainFormObjectEdit.inc"
#include "interaction/MainFormPointerRelease.inc"
#include "interaction/MainFormPointerMove.inc"
#include "textedit/MainFormTyping.inc"
#include "objectedit/MainFormTransformCommands.inc"
#include "images/MainFormPictureCommands.inc"
#include "export/MainFormExportText.inc"
#include "export/MainFormExportDrawing.inc"
#include "convert/MainFormTextImport.inc"
#include "textedit/MainFormMarking.inc"
#include "objectedit/MainFormArrange.inc"
#include "objectedit/MainFormRestyle.inc"
#include "textedit/MainFormTextDialogs.inc"
#include "textedit/MainFormJustify.inc"
#include "objectedit/MainFormOutlines.inc"
#include "objectedit/MainFormRedaction.inc"
#include "images/MainFormPictureEditor.inc"
#include "convert/MainFormScanned.inc"
#include "textedit/MainFormFlowReplace.inc"
#include "tools/MainFormCreationTools.inc"
#include "stamps/MainFormStamps.inc"
#include "textedit/MainFormSearch.inc"
#include "convert/MainFormWordImport.inc"
#include "textedit/MainFormTextCommands.inc"
#include "objectedit/MainFormPointPosition.inc"
#include "images/MainFormWebCapture.inc"
#include "convert/MainFormScanning.inc"
};

// The one main window of the process (nullptr before it exists and after it is gone).
extern TMainForm* MainForm;

}  // namespace vellumor
