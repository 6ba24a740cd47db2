// The vector-text tool (text written as glyph outlines at a press, caught by the text already on
// the line) and the text tool's conversion of the runs under a press.
#include <QCheckBox>
#include <QFontComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>

#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "interaction/HitTests.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "tools/ToolPress.h"

namespace vellumor {

void TMainForm::AddVectorTextToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc)) return;
  TAddVectorTextForm* form = AddVectorTextForm.get();
  form->Memo1->clear();
  form->FontComboBox1Change();
  if (ShowModal(form) != QDialog::Accepted) return;
  const Qt::KeyboardModifiers keys = pc.shift | KeyState();
  const float x1 = apage->pagebox.x1, y1 = apage->pagebox.y1;
  const double s = pc.s();
  // The nearest text edge and baseline within 100 pixels, unless Shift is held.
  double dx = 100, dy = 100, sx = 0, sy = 0;
  if (!(keys & Qt::ShiftModifier)) {
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      const ttext& o = texte[i];
      if (o.objtyp != kObjText || o.page != pc.pagenr) continue;
      const double tx = (double(o.xp) - x1) * s;
      const double ty = pc.H - (double(o.yp) - o.hoch - y1) * s;
      if (std::fabs(pc.Y - ty) < dy) {
        dy = std::fabs(pc.Y - ty);
        sy = double(o.yp) - o.hoch - y1;
      }
      if (std::fabs(pc.X - tx) < dx && std::fabs(ty - pc.Y) < 0.1 * pc.H) {
        dx = std::fabs(pc.X - tx);
        sx = double(o.xp) - x1;
      }
    }
  }
  float xpos = tools::UnitsX(pc) + x1, ypos = tools::UnitsY(pc) + y1;
  if (!(keys & (Qt::AltModifier | Qt::ShiftModifier))) {
    // The capture distance: 7 pixels at 100 %, growing with the zoom.
    const double capture = pc.zoom * 7 / 100;
    if (capture > dx) xpos = static_cast<float>(sx + x1);
    if (capture > dy) ypos = static_cast<float>(sy + y1);
  }
  // Upright on a turned page: the page's /Rotate turns the text with it.
  const float rotation = static_cast<float>(form->WinkelEd->value() + apage->rotate);
  AddVektorText(form->FontComboBox1->currentFont().family().toStdU16String(), xpos, ypos,
                static_cast<float>(form->FontSizeEd->value()), rotation,
                ColorValue(form->FarloColorComboBox1->Selected()), form->BoldCheck->isChecked(),
                form->ItalicCheck->isChecked(), form->UnderlinedCheck->isChecked());
}

void TMainForm::ConvertRunsAtPress(TPressContext& pc) {
  std::vector<uint32_t> runs;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.objtyp != kObjText || o.page != pc.pagenr || !tools::RectIsSet(o.screenrre)) continue;
    const TScreenRect& r = o.screenrre;
    if (PointInRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom)) runs.push_back(i);
  }
  if (runs.empty()) return;
  const TOutlineCount done = ConvertRunsToOutlines(pc.pagenr, runs);
  outlineskept = done.kept;
  if (done.kept > 0 && StatusPanel1)
    StatusPanel1->setText(
        QStringLiteral("%1 text runs kept as text (no outlines: Type3 font, clipping mode or no font program)")
            .arg(done.kept));
  if (done.converted == 0) return;
  InterpretPageAgain(pc.pagenr - 1);
  apage->repaintneeded = true;
  RepaintView();
  SetStateToModified();
}

}  // namespace vellumor
