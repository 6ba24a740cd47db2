// "Set compression method for pictures...": the document's pictures with their sizes and
// compression. The compression chosen here is the one a picture is written with at the next
// save; the JPEG and JPEG 2000 qualities are settings of the imaging library for the whole
// program, so the last value set applies to every picture written afterwards.
#pragma once

#include <QDialog>
#include <functional>

#include "core/DynaArray.h"
#include "images/PictureRec.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vellumor {

class TShowPicSizeForm : public QDialog {
 public:
  explicit TShowPicSizeForm(QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;  // "Total size:"
  QLineEdit* Edit2 = nullptr;  // "Uncompressed size:"
  QLineEdit* Edit3 = nullptr;  // "Compression ratio:"
  QDoubleSpinBox* Jpeg2000ED = nullptr;  // 1 to 1000 tenths of a percent
  QDoubleSpinBox* JpegEd = nullptr;      // 1 to 100
  QPushButton* OkBtn = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Edit picture..."
  QPushButton* BitBtn3 = nullptr;  // "Set compression to JPEG 2000..."
  QPushButton* BitBtn4 = nullptr;  // "Set compression to JPEG..."
  QPushButton* BitBtn5 = nullptr;  // "Set compression to JBIG2..."
  // "Name", "Compressed size", "Uncompressed size", "Ratio", "Width", "Height", "Bits per
  // pixel", "Compression": row k is the k-th picture of the list that is not a form.
  QTreeWidget* ListView1 = nullptr;

  // The picture list the rows stand for, and what fills the rows again after a change.
  TDynaArray<TBild>* bilder = nullptr;
  std::function<void()> refill;
  // What "Edit picture..." and a double click do with the selected row's picture record.
  std::function<void(uint32_t)> edit;

  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn2Click();

  // The picture of the selected row; nullptr (after message 190) when no row is selected.
  TBild* SelectedPicture();
  // Its index in the list; -1 (after message 190) when no row is selected.
  int32_t SelectedPictureIndex();

 private:
  void SetCompression(int32_t mode);
};

}  // namespace vellumor
