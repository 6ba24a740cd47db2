// "Change graphics area" asked for the area tool, its values handed on as plain numbers.
#include "app/ChangeGraphicsAnswer.h"

#include "app/ChangeGraphicsForm.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {
// Packs red into the low byte, then green, then blue, and drops alpha: red 255, green 128, blue 0
// gives 0x000080FF.
uint32_t ChangeAnswerColorValue(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}
}  // namespace

bool AskChangeGraphics(TMainForm& f, TChangeGraphicsAnswer& answer) {
  TChangeGraphicsForm* dialog = f.ChangeGraphicsForm.get();
  // Any other result leaves answer untouched, so the caller's values stay.
  if (ShowModal(dialog) != QDialog::Accepted) return false;
  const TGraphicsChange v = dialog->Values();
  answer.zoom = static_cast<float>(v.zoom);
  answer.winkel = static_cast<float>(v.angle);
  // Width and colours are filled in even when their flags are false, so callers must test the flag
  // before using the value.
  answer.setwidth = v.setlinewidth;
  answer.width = static_cast<float>(v.linewidth);
  answer.setline = v.setlinecolor;
  answer.line = ChangeAnswerColorValue(v.linecolor);
  answer.setfill = v.setfillcolor;
  answer.fill = ChangeAnswerColorValue(v.fillcolor);
  return true;
}

}  // namespace vellumor
