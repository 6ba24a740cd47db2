// The picture editor's dialogs that preview on the picture itself: brightness and contrast,
// colorize, red/green/blue, highlight/midtone/shadow, gamma, perspective and bulge. The command
// hands each a copy of the picture (HKdi); every preview starts from that copy, so previews never
// add up, and Cancel gives the copy back to the frame.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVector>

#include "bitmapeditor/PictureFrame.h"
#include "platform/widgets/RxSpinEdit.h"

class QFormLayout;

namespace vellumor {

class TPreviewForm : public QDialog {
 public:
  dib HKdi;
  TPictureFrame* child = nullptr;
  QPushButton* VschauBitBtn4 = nullptr;
  QPushButton* BacksetBitBtnXP3 = nullptr;
  QPushButton* OkBitBtn1 = nullptr;
  QPushButton* CancelBitBtn2 = nullptr;

  void RestoreOld();
  void VschauBitBtn4Click();
  virtual void BacksetBitBtnXP3Click() = 0;
  void OkBitBtn1Click();
  // The remembered control values over the ones the command set.
  virtual void RestoreSettings() = 0;

 protected:
  TPreviewForm(QWidget* parent, const char* name, const QString& caption);
  // The dialog's operation on the frame's picture with the current values; false: stopped.
  virtual bool Apply() = 0;
  virtual void StoreSettings() = 0;
  void done(int result) override;
  QFormLayout* form = nullptr;
  QSlider* AddTrackBar(const QString& label, const char* name, int min, int max, int position);
  QRadioButton* AddRadio(const char* name, const QString& caption, bool checked);
  void FinishButtons();
  void StoreBars(std::initializer_list<QSlider*> bars);
  void RestoreBars(std::initializer_list<QSlider*> bars);
};

class THKForm : public TPreviewForm {
 public:
  explicit THKForm(QWidget* parent = nullptr);
  QSlider* TrackBar1 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QSlider* TrackBar3 = nullptr;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

class TColizeForm : public TPreviewForm {
 public:
  explicit TColizeForm(QWidget* parent = nullptr);
  QSlider* TrackBar1 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QFrame* Shape1 = nullptr;
  // The colour sample: hue TrackBar1, saturation TrackBar2, lightness 128 (0x00BBGGRR).
  uint32_t ShapeColour() const;
  void TrackBarChange();
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
  void showEvent(QShowEvent* event) override;
};

class TRGBForm : public TPreviewForm {
 public:
  explicit TRGBForm(QWidget* parent = nullptr);
  QSlider* TrackBar1 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QSlider* TrackBar3 = nullptr;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

class TLightForm : public TPreviewForm {
 public:
  explicit TLightForm(QWidget* parent = nullptr);
  QSlider* TrackBar1 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QSlider* TrackBar3 = nullptr;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

class TGammaForm : public TPreviewForm {
 public:
  explicit TGammaForm(QWidget* parent = nullptr);
  TRxSpinEdit* GammaEdit = nullptr;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

// The outline a perspective or skew of strength s gives a box of w x h, in drawing order.
QVector<QPoint> PerspectiveSketch(int32_t w, int32_t h, int32_t s, bool persp, bool horz);

class TPerspForm : public TPreviewForm {
 public:
  explicit TPerspForm(QWidget* parent = nullptr);
  QRadioButton* PerspCheck = nullptr;
  QRadioButton* SkewCheck = nullptr;
  QSlider* StarkED1 = nullptr;
  TRxSpinEdit* StarkEd2 = nullptr;
  QRadioButton* HorzCheck = nullptr;
  QRadioButton* VertCheck = nullptr;
  QWidget* PaintBox1 = nullptr;
  QVector<QPoint> Sketch() const;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

class TWoelbenForm : public TPreviewForm {
 public:
  explicit TWoelbenForm(QWidget* parent = nullptr);
  QRadioButton* BothCheck = nullptr;
  QRadioButton* HorzCheck = nullptr;
  QRadioButton* VertCheck = nullptr;
  TRxSpinEdit* StarkED2 = nullptr;
  dib& HKDi = HKdi;
  TPictureFrame*& Child = child;
  void BacksetBitBtnXP3Click() override;
  void RestoreSettings() override;

 protected:
  bool Apply() override;
  void StoreSettings() override;
};

}  // namespace vellumor
