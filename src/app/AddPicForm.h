// "Add picture": the pictures the current page can draw, new pictures from files (with a colour
// key) or from bitmaps, and the placement choices (aspect, back or front, angle, opacity, a
// series of pages, the original size). Made once; its settings stay for the whole run and are
// shared by every command that places pictures, shown or not.
#pragma once

#include <QFileDialog>
#include <QStringList>

#include "app/SettingsDialogs.h"
#include "platform/pixtrel3/Pixtrel3.h"

class QScrollArea;

namespace vellumor {

class TColorComboBox;
class TMainForm;
class TPicturePaintBox;
class TRxSpinEdit;

// Qt name filters of a filter text of description|patterns pairs.
QStringList DibDialogFilters(const char* filter);

class TAddPicForm : public TValueDialog {
 public:
  TAddPicForm(QWidget* parent, TMainForm* owner);
  QComboBox* ComboBox1 = nullptr;
  QPushButton* NewPicBtn = nullptr;
  QPushButton* AddTransPicBtn = nullptr;
  TColorComboBox* TransColorBox = nullptr;
  TRxSpinEdit* TolEd = nullptr;
  QCheckBox* SverHCheck = nullptr;
  QCheckBox* PasteinBackCheck = nullptr;
  TRxSpinEdit* WinkelEd = nullptr;
  TRxSpinEdit* PicOpaCityEd = nullptr;
  QCheckBox* AddToAllPagesCheck = nullptr;
  TRxSpinEdit* StartPageEd = nullptr;
  TRxSpinEdit* EveryxPageEd = nullptr;
  QCheckBox* AddinOriginalsizeCheck = nullptr;
  TRxSpinEdit* ResEd = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TPicturePaintBox* PaintBox1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  // What OpenDialog1 last returned (empty before its first use).
  QString OpenDialog1FileName;

  // OK is enabled exactly when the list has a selected entry.
  void FormShow();
  void ComboBox1Change();
  // A new picture from a file chosen in OpenDialog1; the second with the colour key of
  // TransColorBox and TolEd. Both repaint the preview.
  void NewPicBtnClick();
  void AddTransPicBtnClick();
  // A new picture holding a copy of di (the caller keeps its own); transcol as red + green x 256
  // + blue x 65536 with tolerance tolval.
  void AddNewDIBPicNow(const dib& di, bool istrans, uint32_t transcol, uint32_t tolval);
  // A new white picture of width-to-height ratio d (d x 1024 by 1024 pixels). A ratio that is not
  // finite, gives no pixel or passes the picture limit adds nothing.
  void AddNewEmptyPicNow(double d);
  void PaintBox1Paint(QPainter& p);
  // Raises a picture to 24 or 8 bits keeping its colours.
  static void DepthUpTo(dib& di, int32_t nbpp);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The common end of the four: a record for the picture (its name listed and selected); false
  // when the page is not valid (message 69) or the picture has no pixels (message 70).
  bool AddPicture(dib picture, bool istrans, uint32_t key, int64_t tolerance, int32_t transmaskvalues);
  void AddFromFile(bool transparent);
  TMainForm* form;
};

}  // namespace vellumor
