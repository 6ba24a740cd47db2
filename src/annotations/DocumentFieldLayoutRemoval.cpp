// Adding and removing annotation records in bulk: keyword highlights, the removal of highlights
// and of every record. Each page that changes gets an undo level and the document the modified
// mark; a removed highlight takes its pop-up along, which would otherwise float alone.
#include <algorithm>
#include <vector>

#include "document/Document.h"

namespace vellumor {

namespace {

constexpr int32_t kPopupKind = 17;

// Whether p is the pop-up of a: a's link names it, or p names a as its parent.
bool IsPopupRecordOf(const TComment& p, const TComment& a) {
  if (a.popupsetted) {
    if (a.popupflex ? p.flex == a.popflex : (p.comsetted && p.comobj == a.popupobj && p.comgen == a.popupgen))
      return true;
  }
  if (p.kind != kPopupKind || !p.parentsetted) return false;
  return p.parentflex ? a.flex != 0 && p.linkflex == a.flex
                      : a.comsetted && a.comobj == p.parentobj && a.comgen == p.parentgen;
}

}  // namespace

void TDocument::ReleaseRecordAt(TDynaArray<TComment>& list, uint32_t index) {
  if (index >= list.Count()) return;
  FreeAcom(list[index]);
  list.Delete(static_cast<int32_t>(index));
}

int32_t TDocument::DeleteNewHighlightAnnotations() {
  int32_t removed = 0;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    if (!list) continue;
    const auto pagenr = static_cast<int32_t>(p) + 1;
    // Which records go: the highlights and their pop-ups, marked first so that indexes hold.
    std::vector<bool> gone(list->Count(), false);
    bool any = false;
    for (uint32_t i = 0; i < list->Count(); ++i) {
      const TComment& c = (*list)[i];
      if (!(c.kind == 5 || c.kind == 6 || (c.kind == 4 && !c.readed))) continue;
      gone[i] = any = true;
      for (uint32_t j = 0; j < list->Count(); ++j)
        if (j != i && IsPopupRecordOf((*list)[j], c)) gone[j] = true;
    }
    if (!any) continue;
    BeginRecordChange(pagenr);
    for (uint32_t i = list->Count(); i-- > 0;) {
      if (!gone[i]) continue;
      ReleaseRecordAt(*list, i);
      ++removed;
    }
    pages[p].selcomment = 0;
    EndRecordChange(pagenr);
  }
  return removed;
}

int32_t TDocument::RemoveAllAnnotations() {
  int32_t removed = 0;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    if (!list || list->Count() == 0) continue;
    const auto pagenr = static_cast<int32_t>(p) + 1;
    BeginRecordChange(pagenr);
    for (uint32_t i = list->Count(); i-- > 0;) {
      const TComment& c = (*list)[i];
      if (c.readed) {
        if (TDelRef* d = dels.Add()) {
          d->obj = c.comobj;
          d->gen = c.comgen;
        }
      }
      ReleaseRecordAt(*list, i);
      ++removed;
    }
    pages[p].selcomment = 0;
    EndRecordChange(pagenr);
  }
  return removed;
}

void TDocument::AddKeywordHighlight(int32_t pagenr, float left, float top, float right, float bottom, int32_t kind,
                                    uint32_t color, const std::u16string& author) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return;
  const TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  const float m = page.mediabox.x1 / 72;
  float xl = left, xr = right, yt = top, yb = bottom;
  if (xl > xr) std::swap(xl, xr);
  if (yt > yb) std::swap(yt, yb);
  TComment* c = list->Add();
  if (!c) return;
  CreateCommentLists(*c, CommentBindings());
  c->flags = 4;
  c->date = LocalNow();
  if (TTextMark* q = c->quads->Add()) *q = TTextMark{xl + m, yt, xr + m, yt, xl + m, yb, xr + m, yb};
  c->text.clear();
  c->textsetted = true;
  c->caption = author;
  c->captionsetted = true;
  c->name = 2;
  c->kind = kind;
  c->color = color;
  c->colorpresent = true;
  c->openit = true;
  // The rectangle reaches one inch beyond the text's right and bottom edges.
  c->x1 = left + m;
  c->y1 = top;
  c->x2 = right + m + 1.0f;
  c->y2 = bottom + 1.0f;
}

}  // namespace vellumor
