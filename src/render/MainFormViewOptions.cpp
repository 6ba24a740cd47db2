// The display options the object painter reads, as checkable actions of the View menu. Changing
// one drops every cached page rendering and repaints the view.
#include <QAction>
#include <QMenu>

#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

// A null action answers with fallback, so an option can be asked for before its menu entry exists.
bool TMainForm::Checked(const QAction* action, bool fallback) { return action ? action->isChecked() : fallback; }

void TMainForm::CreateViewOptions() {
  // vektorcheck is the first action made below, so a set pointer stands for the whole group and a
  // second call adds no duplicates.
  if (!ViewMenu || vektorcheck) return;  // the menu table made them
  ViewMenu->addSeparator();
  // The member pointer comes in by reference, so each call below fills in the form's own field.
  auto option = [this](QAction*& action, const char* name, const char* caption, bool checked) {
    action = ViewMenu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    // QAction emits triggered when the user activates the entry, not on setChecked, so setting a
    // state from code does not drop the cache.
    connect(action, &QAction::triggered, this, [this] { ViewOptionChanged(); });
  };
  option(vektorcheck, "vektorcheck", "Show vector graphics", true);
  option(LowVectorQualCheck, "LowVectorQualCheck", "Low vector graphics quality (faster)", false);
  option(colorscheck, "colorscheck", "Interpret colors", true);
  option(ViewShowpictures1, "ViewShowpictures1", "Show pictures", true);
  option(ShowTransparentCheck, "ShowTransparentCheck", "Show transparency", true);
  option(DonotUseGDIPlusCheck, "DonotUseGDIPlusCheck", "Do not use GDI plus to draw pictures", true);
  option(streifenbilder, "streifenbilder", "Show image stripes thicker (not for GDI plus)", false);
  option(ShowVertexesCheck, "ShowVertexesCheck", "Show vertex points for vector objects", true);
  option(DrawOnlyTextinEditModeCheck, "DrawOnlyTextinEditModeCheck", "Draw only text when edit text  (faster)",
         false);
}

void TMainForm::ViewOptionChanged() {
  // The cached renderings go first, because a repaint could otherwise show pages drawn with the
  // old options.
  DelAllPageBits();
  if (PaintBox1) PaintBox1->update();
}

}  // namespace vellumor
