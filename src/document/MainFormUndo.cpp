// The Undo command: the page goes back to its snapshot before the newest, is interpreted again
// and shown.
#include <QAction>
#include <QTabWidget>
#include <zlib.h>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Filters.h"
#include "document/UndoPacking.h"
#include "platform/ModalHook.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

// Undo walks two stacks: undopages, whose last entry names the page to step back, and that page's
// own levels, whose newest one is the state on screen. The click handler checks the entry without
// removing it, then ReStoreFromUndo removes it and puts back the level below the newest. The
// handler then interprets the restored content, repaints and marks the document modified. A page
// needs at least two levels to go back.
QAction* TMainForm::CreateUndoAction() {
  auto* action = new QAction(QStringLiteral("Undo"), this);
  action->setObjectName(QStringLiteral("EditUndogobacktothesavedstate1"));
  action->setToolTip(QStringLiteral("Undo"));
  action->setShortcut(QKeySequence::Undo);
  action->setEnabled(false);
  connect(action, &QAction::triggered, this, [this] { RckgngigmachenbiszumgespeichertenZustand1Click(); });
  return action;
}

void TMainForm::ReStoreFromUndo() {
  if (undopages.Count() == 0) return;
  const int32_t p = undopages[undopages.Count() - 1];
  undopages.Delete(static_cast<int32_t>(undopages.Count() - 1));
  if (p < 0 || static_cast<uint32_t>(p) >= pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p));
  // A worker may still be packing the newest level, so its bytes are settled before the levels are
  // read or emptied.
  SettleUndoSnapshot(page);

  // Level 0 has nothing below it and stays. With undolevels 3, k is 2: the count drops to 2, slot
  // 1 is restored and slot 2 emptied.
  if (page.undolevels > 1) {
    const int32_t k = page.undolevels - 1;
    page.undolevels = k;
    const auto slot = static_cast<size_t>(k);  // 1 .. kUndoLevels - 1

    std::vector<uint8_t> restored;
    const auto& packed = page.undodata[slot - 1];
    try {
      InflateBuffer(packed.data(), packed.size(), static_cast<size_t>(page.contentlen) + 64, restored);
    } catch (const std::exception&) {
      restored.clear();
    }
    page.content = std::move(restored);
    // Taken from the inflated bytes, so a failed inflate leaves an empty content with length 0.
    page.contentlen = static_cast<int32_t>(page.content.size());

    const int32_t s = page.undoselcomment[slot - 1];
    FreeAcomList(*page.annots);
    const TCommentBindings bindings = CommentBindings();
    // The annotations are copied, not moved, because slot - 1 is now the newest level and must
    // keep its own.
    if (const TDynaArray<TComment>* saved = page.undoannots[slot - 1].get())
      for (uint32_t i = 0; i < saved->Count(); ++i)
        if (TComment* copy = page.annots->Add()) CopyComment((*saved)[i], *copy, false, bindings);
    InterPretComAppearances();

    page.mediabox = page.undoboxes[slot - 1].mediabox;
    page.cropbox = page.undoboxes[slot - 1].cropbox;
    page.hascropbox = page.undoboxes[slot - 1].hascropbox;

    page.undodata[slot] = {};
    page.undolen[slot] = 0;
    if (page.undoannots[slot]) FreeAcomList(*page.undoannots[slot]);

    // The old annotations were freed above, so no selection may outlast them.
    page.selcomment = 0;
    acom = nullptr;
    // Shown again as it was: no button toggles, the field order stays.
    if (s >= 1 && static_cast<uint32_t>(s) <= page.annots->Count())
      ReselectField(*this, s - 1);
    else if (AnnotationForm)
      AnnotationForm->setVisible(false);
  }

  // The button follows the page the next undo would take, which may be another one.
  if (undopages.Count() > 0) {
    const int32_t last = undopages[undopages.Count() - 1];
    EditUndogobacktothesavedstate1->setEnabled(last >= 0 && static_cast<uint32_t>(last) < pages.Count() &&
                                               pages[static_cast<uint32_t>(last)].undolevels > 1);
    pages.GetObject(static_cast<uint32_t>(p));
  } else {
    EditUndogobacktothesavedstate1->setEnabled(false);
  }
}

void TMainForm::RckgngigmachenbiszumgespeichertenZustand1Click() {
  if (undopages.Count() == 0) return;
  // Read before ReStoreFromUndo removes the entry; p is still needed afterwards.
  const int32_t p = undopages[undopages.Count() - 1];
  if (p < 0 || static_cast<uint32_t>(p) >= pages.Count()) return;
  if (pages[static_cast<uint32_t>(p)].undolevels <= 1) return;
  // Refusing here leaves the entry and the levels untouched.
  if (!pages[static_cast<uint32_t>(p)].contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }

  ReStoreFromUndo();
  // The keyboard focus goes back to the view (the key-input control comes with the shell).
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p));
  page.changed = true;
  // Set only around this interpretation, which takes the page number from 1: index 4 is passed as
  // 5.
  nosaveundo = true;
  InterPretPage(page.content, page.contentlen, p + 1, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
  nosaveundo = false;
  page.cachebit->SetWidth(0);
  // The page view repaints here; the previews of the page-list and bookmark tabs come with the
  // shell and the bookmark tab.
  if (PageControl2 && PageControl2->currentIndex() == 1 && PaintBox1) PaintBox1->update();
  SetStateToModified();
}

}  // namespace vellumor
