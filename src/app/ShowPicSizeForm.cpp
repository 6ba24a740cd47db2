/*
 * Shows the pictures of a document and sets how the selected one is to be compressed. The owner
 * supplies the picture list and the refill and edit callbacks; the dialog itself fills neither the
 * rows nor the totals. A button turns the selected row into a list index, marks that record with
 * its new mode and calls refill so that the rows show it. No picture data is compressed here.
 */
#include "app/ShowPicSizeForm.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/FontDialog.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

TShowPicSizeForm::TShowPicSizeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShowPicSizeForm"));
  setWindowTitle(QStringLiteral("Set compression method for pictures..."));
  resize(760, 480);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  auto readOnly = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
  };
  Edit1 = readOnly("Edit1");
  Edit2 = readOnly("Edit2");
  Edit3 = readOnly("Edit3");
  top->addRow(QStringLiteral("Total size:"), Edit1);
  top->addRow(QStringLiteral("Uncompressed size:"), Edit2);
  top->addRow(QStringLiteral("Compression ratio:"), Edit3);
  Jpeg2000ED = MakeSpinEdit(this, "Jpeg2000ED", 1, 1000, 50, 0, 1);
  top->addRow(QStringLiteral("JPEG 2000 compression (file size one-tenth of a percent of uncompressed size):"), Jpeg2000ED);
  top->addRow(QString(), new QLabel(QStringLiteral("1-1000"), this));
  JpegEd = MakeSpinEdit(this, "JpegEd", 1, 100, 75, 0, 1);
  top->addRow(QStringLiteral("JPEG compression (100=best quality; 1=best compression):"), JpegEd);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("You need to save the file in order for the new compression to become active."), this));
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so without this Enter in a spin edit would press
    // one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  BitBtn2 = button("BitBtn2", "Edit picture...");
  BitBtn3 = button("BitBtn3", "Set compression to JPEG 2000...");
  BitBtn4 = button("BitBtn4", "Set compression to JPEG...");
  BitBtn5 = button("BitBtn5", "Set compression to JBIG2...");
  buttons->addStretch();
  OkBtn = button("OkBtn", "OK");
  layout->addLayout(buttons);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Compressed size"), QStringLiteral("Uncompressed size"),
                              QStringLiteral("Ratio"), QStringLiteral("Width"), QStringLiteral("Height"),
                              QStringLiteral("Bits per pixel"), QStringLiteral("Compression")});
  layout->addWidget(ListView1, 1);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  // A double click does the same as the edit button, working on the selected row.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });
}

int32_t TShowPicSizeForm::SelectedPictureIndex() {
  QTreeWidgetItem* item = ListView1->currentItem();
  // The current item can exist without being selected, for instance after a Ctrl click clears it;
  // that counts as no selection.
  int row = item && item->isSelected() ? ListView1->indexOfTopLevelItem(item) : -1;
  if (row >= 0 && bilder) {
    // Form XObjects have no row.
    for (uint32_t i = 0; i < bilder->Count(); ++i) {
      if ((*bilder)[i].isform) continue;
      // Counts the row down over the pictures that have one. With a picture, a form and a picture,
      // row 1 passes index 0, skips index 1 and returns 2.
      if (row-- == 0) return static_cast<int32_t>(i);
    }
  }
  // Also reached when no list is set or the row lies beyond its pictures.
  ShowErrorMessage(Text(190));
  return -1;
}

TBild* TShowPicSizeForm::SelectedPicture() {
  const int32_t i = SelectedPictureIndex();
  // Points into the list itself, so changes made through it reach the record that will be saved.
  return i < 0 ? nullptr : &(*bilder)[static_cast<uint32_t>(i)];
}

void TShowPicSizeForm::BitBtn2Click() {
  const int32_t i = SelectedPictureIndex();
  if (i >= 0 && edit) edit(static_cast<uint32_t>(i));
}

void TShowPicSizeForm::SetCompression(int32_t mode) {
  TBild* picture = SelectedPicture();
  if (!picture) return;
  picture->changed = true;
  // The edit counts tenths of a percent and the library call gets ten times that: 50, or 5 % of
  // the uncompressed size, is passed as 500. Mode 3 has no quality to set.
  if (mode == 2) SetJPEG2000Qual(static_cast<int32_t>(std::trunc(Jpeg2000ED->value())) * 10);
  if (mode == 1) SetJPEGQual(static_cast<int32_t>(std::trunc(JpegEd->value())));
  picture->compressmode = mode;
  // Called last, so that the rows are rebuilt from the new mode.
  if (refill) refill();
}

void TShowPicSizeForm::BitBtn3Click() { SetCompression(2); }

void TShowPicSizeForm::BitBtn4Click() { SetCompression(1); }

void TShowPicSizeForm::BitBtn5Click() { SetCompression(3); }

}  // namespace vellumor
