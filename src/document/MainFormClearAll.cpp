// "Close...": asks about a changed document, empties it and the view.
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::CloseBtnExecute() {
  if (modifieddocument) {
    switch (ShowMessage(Text(157), Text(156), QMessageBox::Information,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes:
        // The document goes only when the save wrote it.
        SaveWasSuccessful = false;
        SaveActionExecute();
        if (!SaveWasSuccessful) return;
        break;
      case QMessageBox::No:
        break;
      default:
        return;
    }
  }
  ClearAll();
  filedata.clear();
  fi = nullptr;
  flen = 0;
  fpos = 0;
  ShowPageNumber();
  ListView1->clear();
  // Its change handler limits the number to the (now zero) page count and rewrites the display.
  pageed->setValue(1);
  PaintBox1->update();
  SetStateToNotModified();
  ShowDocumentCommands();
}

}  // namespace vellumor
