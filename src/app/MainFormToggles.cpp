// Options that are check marks of main-window actions. The painters, readers and save commands
// read the check mark when they need the option; flipping one only refreshes what depends on it
// at once. Also the small commands that forward to other parts or open a window.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QStatusBar>
#include <QTabWidget>

#include "app/AddTextForm.h"
#include "app/ErrorMessagesForm.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// What a toggle does at once, after its check mark has flipped.
enum TToggleEffect {
  kOnlyMark,         // read where it matters
  kRedrawAll,        // drop the page bitmaps, repaint the view of the shown tab
  kRepaintView,      // repaint the page view
  kBitmapsAndView,   // drop the page bitmaps, repaint the page view
  kInvisibleText,    // showinvisibletext follows; redraw all
  kNetwork,          // the file browser shows network shares or not
  kFillOnStartUp,    // the file browser fills itself at start-up or not
  kNoShrink,         // unchecks the automatic shrink
  kAlwaysShrink,     // unchecks "Do not shrink"
  kEmbedAll,         // checked: the text and font dialogs embed new fonts
  kCanSelectClip,    // CanSelectClipCheckchecked follows
  kSpellErrors,      // hint when switched on, then redraw all
  kErrorWindow,      // the error-message window shows exactly while checked
  kStatusBar,        // the status bar shows exactly while checked
  kToolBar,          // the tool bar row
  kToolMenu,         // the tool menu row
};

struct TToggle {
  const char* name;
  bool checked;  // at start
  TToggleEffect effect;
};

constexpr TToggle kToggles[] = {
    {"vektorcheck", true, kRedrawAll},
    {"colorscheck", true, kRedrawAll},
    {"EmbFontCheck", true, kRedrawAll},
    {"LowVectorQualCheck", false, kRedrawAll},
    {"ShowInvisibleTextCheck", false, kInvisibleText},
    {"NeverShowBorderCheck", false, kBitmapsAndView},
    {"AlwaysShowBorderCheck", false, kBitmapsAndView},
    {"DonotUseGDIPlusCheck", true, kRepaintView},
    {"ShowNetWorkCheck", true, kNetwork},
    {"DonotFillonStartUp", false, kFillOnStartUp},
    {"DonotShrinkWhenExtractChecked", false, kNoShrink},
    {"AlwaysShrinkWhenExtract", false, kAlwaysShrink},
    {"EmbedallnewfontsCheck", false, kEmbedAll},
    {"CanSelectClipCheck", false, kCanSelectClip},
    {"AddArialCheck", true, kOnlyMark},
    {"OptionsSelectvectorobjectsonborderlines1", false, kOnlyMark},
    {"ShowPagePreviewinPages", true, kOnlyMark},
    {"CompressAsJPEGCheck", true, kOnlyMark},
    {"UseCMYK", false, kOnlyMark},
    {"UseFormGridCheck", false, kOnlyMark},
    {"FixFormFieldPosition", false, kOnlyMark},
    {"CalcFormCheck", true, kOnlyMark},
    {"OptionsAddauthornametocommentfields1", true, kOnlyMark},
    {"AddStampToAllPagesCheck", false, kOnlyMark},
    {"SaveUndoAfterEveryCharCheck", false, kOnlyMark},
    {"FreeTextEditOneObject", true, kOnlyMark},
    {"TextBlockmode1", false, kOnlyMark},
    {"OnlyHoldOneCopyCheck", false, kOnlyMark},
    {"ShowPageSizeDialogCheck", false, kOnlyMark},
    {"ScanMultipleAtOnceCheck", true, kOnlyMark},
    {"ScanUsingWIAChecked", true, kOnlyMark},
    {"CreateBackupCopyCheck", true, kOnlyMark},
    {"SelectiontypeSelectionneedstosurroundobject1", false, kOnlyMark},
    {"DrawOnlyTextinEditModeCheck", false, kOnlyMark},
    // View options of the painters and windows.
    {"ShowErrorMessagesCheck", false, kErrorWindow},
    {"ShowShadingCheck", true, kRedrawAll},
    {"ShowTransparentCheck", true, kRedrawAll},
    {"ShowSpellErrorsCheck", false, kSpellErrors},
    {"ShowVertexesCheck", true, kRepaintView},
    {"ShowStatusBarCheck", true, kStatusBar},
    {"ShowToolBar", true, kToolBar},
    {"ShowtoolMenuCheck", true, kToolMenu},
    {"ShowSplash", true, kOnlyMark},
    {"HintToDivideFormXobjects", true, kOnlyMark},
};

// Radio group of the selection filters, in the order of their numbers in the options file.
constexpr const char* kSelectionFilters[] = {
    "selectallcheck",        "SelectTextCheck",       "SelectGraphicsCheck",       "SelectPicturesCheck",
    "SelectTextandGraphics", "SelectTextandPictures", "SelectGraphicsandPictures", "SelectKommentsAction"};

}  // namespace

void TMainForm::RedrawAllViews() {
  DelAllPageBits();
  if (PageControl2 && PageControl2->currentIndex() == 1 && PaintBox1) PaintBox1->update();
  // The previews of the "Pages" and "Bookmarks" tabs repaint with their panels.
}

void TMainForm::RunToggle(QAction* action) {
  const QString name = action->objectName();
  const bool on = action->isChecked();
  for (const TToggle& toggle : kToggles) {
    if (name != QLatin1String(toggle.name)) continue;
    switch (toggle.effect) {
      case kOnlyMark: break;
      case kRedrawAll: RedrawAllViews(); break;
      case kRepaintView: PaintBox1->update(); break;
      case kBitmapsAndView:
        DelAllPageBits();
        PaintBox1->update();
        break;
      case kInvisibleText:
        showinvisibletext = on;
        RedrawAllViews();
        break;
      case kNetwork: OpenTabShowHide(); break;
      case kFillOnStartUp: donotfillbrowser = on; break;
      case kNoShrink:
        if (on && AlwaysShrinkWhenExtract) AlwaysShrinkWhenExtract->setChecked(false);
        break;
      case kAlwaysShrink:
        if (on) Act(QStringLiteral("DonotShrinkWhenExtractChecked"))->setChecked(false);
        break;
      case kEmbedAll:
        // The dialogs follow through the toggled signal the font part connects.
        break;
      case kCanSelectClip: CanSelectClipCheckchecked = on; break;
      case kSpellErrors:
        if (on) ShowMessage(Text(196), Text(195), QMessageBox::Information);
        RedrawAllViews();
        break;
      case kErrorWindow:
        if (ErrorMessagesForm) ErrorMessagesForm->setVisible(on);
        break;
      case kStatusBar: statusBar()->setVisible(on); break;
      case kToolBar:
        if (Panel23) Panel23->setVisible(on);
        break;
      case kToolMenu:
        if (Panel1) Panel1->setVisible(on);
        break;
    }
    return;
  }
}

void TMainForm::BindToggleCommands(QSet<QString>& bound) {
  for (const TToggle& toggle : kToggles) {
    QAction* action = Act(QString::fromLatin1(toggle.name));
    if (!action) continue;
    action->setCheckable(true);
    action->setChecked(toggle.checked);
    connect(action, &QAction::triggered, this, [this, action] { RunToggle(action); });
    bound.insert(action->objectName());
  }
  SelectionFilterGroup = new QActionGroup(this);
  SelectionFilterGroup->setObjectName(QStringLiteral("SelectionFilterGroup"));
  for (const char* name : kSelectionFilters) {
    QAction* action = Act(QString::fromLatin1(name));
    action->setCheckable(true);
    SelectionFilterGroup->addAction(action);
    SelectionFilters.append(action);
    bound.insert(action->objectName());
  }
  SelectionFilters.first()->setChecked(true);
  // Checkable options whose commands come with their parts: they keep a check mark meanwhile.
  for (const char* name : {"Rulers1", "AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1",
                           "AnnotationsFormsClickchangesorderofthefields1", "SplitGroupedXObjects",
                           "AddPrintMarksCheck"})
    if (QAction* action = Act(QString::fromLatin1(name))) action->setCheckable(true);
  if (QAction* panel = ShowQuorvelPanel) panel->setCheckable(true);
  if (ViewShowpictures1) ViewShowpictures1->setCheckable(true);
  if (SaveSpaceCheck) SaveSpaceCheck->setCheckable(true);
  if (NoIconsInMainMenu) NoIconsInMainMenu->setCheckable(true);
}

}  // namespace vellumor
