// The adding tools: a picture placed in the rectangle of two presses, and a line, shape, table,
// curve or dimension line from two or three presses. The tools collect the corners relative to
// the page bitmap's lower-left corner and add the visible box's corner just before the writer.
#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cmath>

#include "app/AddPicForm.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

void TMainForm::AddPictureToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc)) return;
  if (addpicmode == 0) {
    picleft = tools::UnitsX(pc);
    pictop = tools::UnitsY(pc);
    addpicmode = 1;
    return;
  }
  if (addpicmode != 1) return;
  picright = tools::UnitsX(pc);
  picbottom = tools::UnitsY(pc);
  addpicmode = 0;
  RepaintView();
  TAddPicForm* dialog = AddPicForm;
  const int remembered = std::max(0, dialog->ComboBox1->currentIndex());
  FillPictureList();
  dialog->ComboBox1->setCurrentIndex(remembered < dialog->ComboBox1->count() ? remembered : 0);
  dialog->PicOpaCityEd->setValue(OpaCityForm->FOpaEd->value());
  const bool empty = IsOn(*this, "AddNewPicBtn");
  if (!empty && ShowModal(dialog) != QDialog::Accepted) return;
  OpaCityForm->FOpaEd->setValue(dialog->PicOpaCityEd->value());
  if (empty) {
    // A rectangle without width or height gives no proportion to make a picture of.
    if (picright == picleft || picbottom == pictop) return;
    dialog->AddNewEmptyPicNow(std::fabs(picright - picleft) / std::fabs(picbottom - pictop));
    dialog->AddToAllPagesCheck->setChecked(false);
  }
  if (picleft > picright) std::swap(picleft, picright);
  if (picbottom > pictop) std::swap(picbottom, pictop);
  const bool original = !empty && dialog->AddinOriginalsizeCheck->isChecked();
  if (dialog->SverHCheck->isChecked() || original) {
    const std::vector<TPictureEntry> list = PicturesOfPage(pc.pagenr - 1);
    const int row = dialog->ComboBox1->currentIndex();
    if (row >= 0 && static_cast<size_t>(row) < list.size()) {
      const TBild& b = bilder[list[static_cast<size_t>(row)].index];
      const double w = b.width, h = b.height;
      if (w != 0 && h != 0) {
        if (original) {
          const double dpi = dialog->ResEd->value() > 0 ? dialog->ResEd->value() : 72;
          picright = static_cast<float>(picleft + w / dpi * 72);
          picbottom = static_cast<float>(pictop - h / dpi * 72);
        } else {
          const double fit = (static_cast<double>(picright) - picleft) * h / w;
          if (fit > static_cast<double>(pictop) - picbottom)
            picright = static_cast<float>(picleft + (static_cast<double>(pictop) - picbottom) * w / h);
          else
            picbottom = static_cast<float>(pictop - fit);
        }
      }
    }
  }
  const float x1 = apage->pagebox.x1, y1 = apage->pagebox.y1;
  picleft += x1, picright += x1, pictop += y1, picbottom += y1;
  AddNewPic();
}

void TMainForm::AddVectorToolClick(TPressContext& pc) {
  if (!ToolPageFromBox(pc)) return;
  const Qt::KeyboardModifiers keys = pc.shift | KeyState();
  const float x1 = apage->pagebox.x1, y1 = apage->pagebox.y1;
  // The press in units, moved onto a near path end point (in page units, then back).
  const auto snapped = [&](float& x, float& y) {
    x = tools::UnitsX(pc) + x1;
    y = tools::UnitsY(pc) + y1;
    SnapToEndpoints(x, y, keys);
    x -= x1;
    y -= y1;
  };
  const int32_t shape = DownShapeButton();
  const bool dimension = IsOn(*this, "DimensionAction");
  const bool chain = shape == 7 || shape == 15;
  if (addpicmode == 0) {
    snapped(picleft, pictop);
    picstartx = picleft;
    picstarty = pictop;
    addpicmode = 1;
  } else if (addpicmode == 1) {
    snapped(picright, picbottom);
    if (shape == 10 || shape == 2 || dimension) {
      addpicmode = 2;
      return;
    }
    addpicmode = 0;
    RepaintView();
    // Lines, arrows, circles and squares keep the direction of the drag.
    if (!(shape == 10 || chain || shape == 11 || shape == 1 || shape == 3)) {
      if (picleft > picright) std::swap(picleft, picright);
      if (picbottom > pictop) std::swap(picbottom, pictop);
    }
    picleft += x1, picright += x1, pictop += y1, picbottom += y1;
    picstartx += x1, picstarty += y1;
    if (shape == 14) {
      if (ShowModal(CreateTableForm.get()) == QDialog::Accepted) AddNewGrafik();
      return;
    }
    if (chain) {
      if (keys & Qt::ControlModifier)
        picbottom = pictop;
      else if (keys & Qt::AltModifier)
        picright = picleft;
    }
    AddNewGrafik();
    if (chain) {
      // The next press adds the next segment from this end point.
      addpicmode = 1;
      picleft = picright - x1;
      pictop = picbottom - y1;
      picstartx = picleft;
      picstarty = pictop;
    }
  } else if (addpicmode == 2) {
    pictempx = tools::UnitsX(pc);
    pictempy = tools::UnitsY(pc);
    RepaintView();
    picleft += x1, picright += x1, pictop += y1, picbottom += y1;
    pictempx += x1, pictempy += y1, picstartx += x1, picstarty += y1;
    if (dimension) {
      if (keys & Qt::ControlModifier)
        picbottom = pictop;
      else if (keys & Qt::AltModifier)
        picright = picleft;
    }
    AddNewGrafik();
    if (shape == 10 && !dimension) {
      // The next curve starts here, the third point its first control point.
      addpicmode = 1;
      picleft = picright - x1;
      pictop = picbottom - y1;
      picstartx = pictempx - x1;
      picstarty = pictempy - y1;
    } else {
      addpicmode = 0;
    }
    if (!dimension || !AddTextForm) return;
    TAddTextForm& dialog = *AddTextForm;
    if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
    coloroncesetted = true;
    FillAddTextFontList(true);
    dialog.Memo1->setPlainText(GetMeasureText(picleft, pictop, picright, picbottom));
    dialog.Memo1->selectAll();
    dialog.theeshift = static_cast<int32_t>(pc.shift);
    dialog.textpreviewed = false;
    dialog.theeglpaintbox1height = pc.H;
    for (QRadioButton* b : {dialog.LeftJustifyCheck, dialog.CenterJustifyCheck, dialog.RightJustifyCheck})
      if (b) b->setVisible(false);
    const int result = ShowModal(&dialog);
    for (QRadioButton* b : {dialog.LeftJustifyCheck, dialog.CenterJustifyCheck, dialog.RightJustifyCheck})
      if (b) b->setVisible(true);
    // The preview is not the text: it goes whichever way the dialog ended.
    if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
    dialog.textpreviewed = false;
    if (result != QDialog::Accepted) return;
    AddTextNow(dialog.theex, dialog.theey, dialog.theeglpaintbox1height, static_cast<int32_t>(pc.shift), 2,
               static_cast<float>(dialog.LineSpaceEd->value()));
  }
}

}  // namespace vellumor
