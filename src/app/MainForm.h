// The main window: the one owner of the open document. Its fields and methods are declared in
// one class-body fragment per subsystem folder and defined in that folder's files.
#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QBoxLayout>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AddTextForm.h"
#include "app/EnterPassForm.h"
#include "app/ErrorMessagesForm.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/MissingForm.h"
#include "app/SelectFontForm.h"
#include "app/FontListForm.h"
#include "app/LayerForm.h"
#include "app/SplitObjectsForm.h"
#include "app/FileBrowser.h"
#include "app/OpenPDFForm.h"
#include "app/TranslateForm.h"
#include "core/PdfFile.h"
#include "core/RewritePass.h"
#include "document/Catalog.h"
#include "document/NameTrees.h"
#include "annotations/Comment.h"
#include "document/PageRec.h"
#include "fonts/FaceLibraries.h"
#include "fonts/FontObjects.h"
#include "fonts/FontRec.h"
#include "fonts/GlyphCache.h"
#include "fonts/TextRunPaint.h"
#include "fonts/Type3Nesting.h"
#include "images/PictureRec.h"
#include "interpret/GraphicsResources.h"

class QAction;
class QCheckBox;
class QRadioButton;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QTabWidget;
class QWidget;

namespace vellumor {

class TPaintBox;

class TMainForm : public QMainWindow, public TPdfFile {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

#include "app/MainFormApp.inc"
#include "app/MainFormErrorMessages.inc"
#include "core/MainFormCore.inc"
#include "document/MainFormDocument.inc"
#include "render/MainFormRender.inc"
#include "render/MainFormPaintObjects.inc"
#include "interpret/MainFormInterpret.inc"
#include "images/MainFormImages.inc"
#include "annotations/MainFormAnnotations.inc"
#include "fonts/MainFormFonts.inc"
#include "interaction/MainFormInteraction.inc"
#include "textedit/MainFormTextEdit.inc"
#include "tools/MainFormTools.inc"
};

// The one main window of the process (nullptr before it exists and after it is gone).
extern TMainForm* MainForm;

}  // namespace vellumor
