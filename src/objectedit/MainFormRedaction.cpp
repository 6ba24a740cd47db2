// The window's side of redaction: the text area tool's two corners, the cover's colour and place
// from the shape tools, and the page view brought up to date.
#include <QAction>
#include <QGuiApplication>
#include <QToolButton>

#include "app/ColorShape.h"
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::RedactContent(int32_t selectx, int32_t selecty, int32_t zeigerselectstartx,
                              int32_t zeigerselectstarty, float clickx, float clicky, float clickx2, float clicky2) {
  (void)selectx, (void)selecty, (void)zeigerselectstartx, (void)zeigerselectstarty;
  const int32_t nr = PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  if (!(keys & (Qt::ShiftModifier | Qt::ControlModifier))) DeHighlightAll();
  // The cover takes the line colour.
  const uint32_t color = Shape1 ? ColorValue(Shape1->Brush().Color) : 0;
  const bool behind = PasteinBackCheck && PasteinBackCheck->isChecked();
  inmoveselectedrotate = false;
  TDocument::RedactContent(nr, clickx, clicky, clickx2, clicky2, color, behind, CanSelectClipCheckchecked);
  if (QAction* act = Act(QStringLiteral("Redaction"))) act->setChecked(true);
  RepaintView();
  PruefeObObjekteAusgewaehlt();
}

void TMainForm::BindRedactionCommands(QSet<QString>& bound) {
  QAction* act = Act(QStringLiteral("Redaction"));
  if (!act) return;
  // The tool table chooses the tool; the area is given on the page as the view shows it.
  connect(act, &QAction::triggered, this, [this] {
    const int32_t nr = PageEdValue();
    if (nr >= 1 && static_cast<uint32_t>(nr) <= pages.Count() && pages[static_cast<uint32_t>(nr - 1)].rotate != 0)
      RemovePageRotationExecute();
  });
  bound.insert(act->objectName());
}

}  // namespace vellumor
