// The window's side of redaction: the text area tool's two corners, the cover's colour and place
// from the shape tools, and the page view brought up to date.
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QToolButton>

#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "render/PaintBox.h"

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
  BindPathEditingCommands(bound);
}

void TMainForm::Closepath2Click() {
  // The measured polyline closes on its first point and the measurement ends there.
  if (!measure.empty()) measure.push_back(measure.front());
  measurefinished = true;
  if (!measure.empty()) CalcMeasure(static_cast<float>(measure.back().x()), static_cast<float>(measure.back().y()));
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::BindPathEditingCommands(QSet<QString>& bound) {
  using C = TDocument::TPointCommand;
  // The point menu's and the vector menu's items stand beside the window's actions under their names.
  const std::pair<const char*, const char*> own[] = {
      {"InKurveAction", "Spline"},           {"StraightLineAction", "Line"},
      {"ClosePathAction", "Close path"},     {"OpenPathAction", "Open path"},
      {"BreakPathAction", "Break path"},     {"DeletePointAction", "Delete point"},
      {"InsertpointAction", "Insert point"}, {"UngroupAction", "Ungroup vector objects"},
      {"SplitIntoLinesAction", "Split into lines"}, {"UngroupOneVektorObject", "Ungroup vector object"},
      {"Closepath2", "Close path..."},       {"Pointposition1", "Point position..."}};
  for (const auto& [name, caption] : own) {
    const QString key = QString::fromLatin1(name);
    if (actionsbyname.contains(key)) continue;
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(key);
    actionsbyname.insert(key, action);
  }
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  // The point menu: the path whose point was picked (LineObj, its linenr).
  const std::pair<const char*, C> points[] = {
      {"InKurveAction", C::spline},        {"StraightLineAction", C::line},    {"ClosePathAction", C::closepath},
      {"OpenPathAction", C::openpath},     {"BreakPathAction", C::breakpath},  {"DeletePointAction", C::deletepoint},
      {"InsertpointAction", C::insertpoint}};
  for (const auto& [name, command] : points)
    bind(name, [this, command = command] {
      if (LineObj < 0 || static_cast<uint32_t>(LineObj) >= texte.Count()) return;
      PathPointCommand(static_cast<uint32_t>(LineObj), texte[static_cast<uint32_t>(LineObj)].linenr, command);
    });
  auto selected = [this](bool split) {
    bool any = false;
    for (uint32_t i = 0; i < texte.Count() && !any; ++i) any = texte[i].selected;
    if (any) UngroupPathsOnPage(PageEdValue(), false, split, {});
  };
  bind("UngroupAction", [selected] { selected(false); });
  bind("SplitIntoLinesAction", [selected] { selected(true); });
  bind("UngroupOneVektorObject", [this] {
    if (popupobjnr < 0 || static_cast<uint32_t>(popupobjnr) >= texte.Count()) return;
    PathPointCommand(static_cast<uint32_t>(popupobjnr), texte[static_cast<uint32_t>(popupobjnr)].linenr, C::ungroup);
  });
  bind("Closepath2", [this] { Closepath2Click(); });
  bind("Pointposition1", [this] { Pointposition1Click(); });
  // A checked option the interpreter reads when it splits a form that is a group.
  if (QAction* split = Act(QStringLiteral("SplitGroupedXObjects"))) bound.insert(split->objectName());
  bind("UngroupAllAction", [this] {
    // Progress by path; Escape puts the page back as it was.
    escapepressed = false;
    UngroupPathsOnPage(PageEdValue(), true, false, [this](int32_t done, int32_t total) {
      SetProStatus(total > 0 ? done * 100 / total : 0);
      QCoreApplication::processEvents();
      return !escapepressed;
    });
    SetProStatus(0);
  });
}

}  // namespace vellumor
