// Emptying the document model: before every opening and by the "Close..." command. The records
// release what they own when their lists are emptied; this file decides what is emptied when.
//
// The named destinations, embedded files, scripts, the information dictionary and the catalog
// fields are not touched here: the opening resets them itself, and "Close..." leaves them.
#include <QDoubleSpinBox>
#include <QListWidget>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::FreeOrder(Torder& node) {
  node.name.clear();
  for (uint32_t i = 0; i < node.elements.Count(); ++i)
    if (node.elements[i].kind == 1 && node.elements[i].sub) FreeOrder(*node.elements[i].sub);
  node.elements.Clear();
}

void TMainForm::ClearAll() {
  // Pictures, fonts, colour spaces, graphics states, optional-content properties, patterns and
  // shadings with what each record owns.
  ReleaseResources();

  // Optional content of the catalog.
  ocgs.Clear();
  ocddir.son.Clear();
  ocddir.soff.Clear();
  FreeOrder(ocddir.order);
  ocddir.name.clear();
  ocddir.creator.clear();
  ocddir.listmode = 0;
  ocddir.basestate = 0;

  // Every page with its content, annotations and undo levels, and the undo order.
  ReleasePages();
}

void TMainForm::CloseBtnExecute() {
  if (modifieddocument) {
    switch (ShowMessage(Text(157), Text(156), QMessageBox::Information,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
      case QMessageBox::Yes:
        // The Save command sets SaveWasSuccessful; until the writer exists nothing is saved, so
        // the document stays open.
        SaveWasSuccessful = false;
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
}

}  // namespace vellumor
