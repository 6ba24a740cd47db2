// Per-page undo. Each page keeps up to 20 snapshots of its state (content compressed with zlib,
// annotation copies, boxes, selected annotation); `undopages` records the order of the undoable
// snapshots across pages. A snapshot holds a state, not a change: the interpreter takes one at
// the start of every interpretation, so the newest level is the current state and Undo returns
// to the level before it.
#include <QAction>
#include <QTabWidget>
#include <zlib.h>

#include <algorithm>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Filters.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// Every interpretation takes a snapshot, painting included, so the fastest level: the content
// of a page of text shrinks nearly as well, in a fraction of the time.
void Compress(const std::vector<uint8_t>& content, int32_t length, std::vector<uint8_t>& out) {
  const uLong n = static_cast<uLong>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(content.size())));
  uLongf size = compressBound(n);
  out.assign(size, 0);
  if (compress2(out.data(), &size, content.data(), n, Z_BEST_SPEED) != Z_OK) size = 0;
  out.resize(size);
  out.shrink_to_fit();  // the room for the worst case is as large as the content itself
}

void ReleaseAnnots(TDynaArray<TComment>& list) {
  for (uint32_t i = 0; i < list.Count(); ++i) FreeAcom(list[i]);
  list.Clear();
}

}  // namespace

QAction* TMainForm::CreateUndoAction() {
  auto* action = new QAction(QStringLiteral("Undo"), this);
  action->setObjectName(QStringLiteral("EditUndogobacktothesavedstate1"));
  action->setToolTip(QStringLiteral("Undo"));
  action->setShortcut(QKeySequence::Undo);
  action->setEnabled(false);
  connect(action, &QAction::triggered, this, [this] { RckgngigmachenbiszumgespeichertenZustand1Click(); });
  return action;
}

void TMainForm::SaveForUndo(int32_t thepage) {
  if (nosaveundo) return;
  if (thepage < 1 || static_cast<uint32_t>(thepage) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(thepage - 1));

  if (page.undolevels >= 1) {
    if (int32_t* entry = undopages.Add()) *entry = thepage - 1;
  }
  if (page.undolevels >= kUndoLevels) {
    // Drop the oldest level; the others move down by one.
    page.undodata[0] = {};
    ReleaseAnnots(*page.undoannots[0]);
    page.undoannots[0].reset();
    std::rotate(page.undodata.begin(), page.undodata.begin() + 1, page.undodata.end());
    std::rotate(page.undolen.begin(), page.undolen.begin() + 1, page.undolen.end());
    std::rotate(page.undoannots.begin(), page.undoannots.begin() + 1, page.undoannots.end());
    std::rotate(page.undoselcomment.begin(), page.undoselcomment.begin() + 1, page.undoselcomment.end());
    std::rotate(page.undoboxes.begin(), page.undoboxes.begin() + 1, page.undoboxes.end());
    page.undolevels = kUndoLevels - 1;
    page.undoannots[kUndoLevels - 1] = std::make_unique<TDynaArray<TComment>>(&acom);
  }

  const int32_t level = page.undolevels;
  TDynaArray<TComment>& copies = *page.undoannots[level];
  ReleaseAnnots(copies);
  // The copies take a block of their number: a page's twenty levels of a hundred records each
  // would hold megabytes for a few links.
  copies.SetBufferSize(std::max<uint32_t>(page.annots->Count(), 1));
  const TCommentBindings bindings = CommentBindings();
  for (uint32_t i = 0; i < page.annots->Count(); ++i) {
    const TComment& source = (*page.annots)[i];
    if (TComment* copy = copies.Add()) CopyComment(source, *copy, false, bindings);
  }
  page.undoselcomment[level] = page.selcomment;
  Compress(page.content.Bytes(), page.contentlen, page.undodata[level]);
  page.undolen[level] = static_cast<int32_t>(page.undodata[level].size());
  page.undoboxes[level] = TUndoBoxes{page.mediabox, page.cropbox, page.hascropbox};
  page.undolevels = level + 1;
  EditUndogobacktothesavedstate1->setEnabled(true);
}

void TMainForm::ReStoreFromUndo() {
  if (undopages.Count() == 0) return;
  const int32_t p = undopages[undopages.Count() - 1];
  undopages.Delete(static_cast<int32_t>(undopages.Count() - 1));
  if (p < 0 || static_cast<uint32_t>(p) >= pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p));

  if (page.undolevels > 1) {
    const int32_t k = page.undolevels - 1;
    page.undolevels = k;

    std::vector<uint8_t> restored;
    const auto& packed = page.undodata[k - 1];
    try {
      InflateBuffer(packed.data(), packed.size(), static_cast<size_t>(page.contentlen) + 64, restored);
    } catch (const std::exception&) {
      restored.clear();
    }
    page.content = std::move(restored);
    page.contentlen = static_cast<int32_t>(page.content.size());

    const int32_t s = page.undoselcomment[k - 1];
    ReleaseAnnots(*page.annots);
    const TCommentBindings bindings = CommentBindings();
    const TDynaArray<TComment>& saved = *page.undoannots[k - 1];
    for (uint32_t i = 0; i < saved.Count(); ++i)
      if (TComment* copy = page.annots->Add()) CopyComment(saved[i], *copy, false, bindings);
    InterPretComAppearances();

    page.mediabox = page.undoboxes[k - 1].mediabox;
    page.cropbox = page.undoboxes[k - 1].cropbox;
    page.hascropbox = page.undoboxes[k - 1].hascropbox;

    page.undodata[k] = {};
    page.undolen[k] = 0;
    ReleaseAnnots(*page.undoannots[k]);

    page.selcomment = 0;
    acom = nullptr;
    if (s >= 1 && static_cast<uint32_t>(s) <= page.annots->Count())
      SelectFieldnr(s - 1, false);
    else if (AnnotationForm)
      AnnotationForm->setVisible(false);
  }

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
  const int32_t p = undopages[undopages.Count() - 1];
  if (p < 0 || static_cast<uint32_t>(p) >= pages.Count()) return;
  if (pages[static_cast<uint32_t>(p)].undolevels <= 1) return;
  if (!pages[static_cast<uint32_t>(p)].contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }

  ReStoreFromUndo();
  // The keyboard focus goes back to the view (the key-input control comes with the shell).
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p));
  page.changed = true;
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
