// The field tree: a field's kind, value and name through its parent, radio siblings, pop-ups and
// new link numbers. Parents live in the list of their first kid's page, so a parent is looked for
// on every page, first match in page and list order. These routines only read the lists: no
// cursor moves, so a caller inside a First/WhileNext loop over a list goes on undisturbed.
//
// A damaged file can give parent links that loop (a field that is its own parent, A -> B -> A) or
// chains of any length: every climb keeps the records it met and stops at kMaxFieldParentDepth.
//
// While the pages' annotations are read, an index by object number answers the parent lookups
// (ReadFieldParent, GetCommentText for the checked state): the lists only grow then, so the first
// record the index holds for an object is the one the walk would find.
#include <unordered_map>
#include <unordered_set>

#include "annotations/CommentKeys.h"
#include "core/Limits.h"
#include "core/Random.h"
#include "document/Document.h"

namespace vellumor {

struct TDocument::TFieldIndex {
  // Made at the first lookup: a file of links and notes without fields never needs it.
  bool built = false;
  // Page index and list index of the first record that stands for an object.
  std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> first;
  static uint64_t Key(int32_t obj, int32_t gen) { return uint64_t{uint32_t(obj)} << 32 | uint32_t(gen); }
  void Add(const TComment& c, uint32_t page, uint32_t index) {
    if (c.comsetted) first.try_emplace(Key(c.comobj, c.comgen), page, index);
  }
};

namespace {

bool StandsFor(const TComment& r, int32_t obj, int32_t gen) { return r.comsetted && r.comobj == obj && r.comgen == gen; }

// The kid test: the record the kid entry describes.
bool IsKid(const TComment& r, const TKidRef& e) { return e.byflex ? r.flex == e.flex : StandsFor(r, e.obj, e.gen); }

// The pop-up test: p is a's pop-up.
bool IsPopupOf(const TComment& p, const TComment& a) {
  if (!a.popupsetted) return false;
  return a.popupflex ? p.flex == a.popflex : StandsFor(p, a.popupobj, a.popupgen);
}

template <typename T>
int32_t IndexIn(const TDynaArray<T>& list, const T* c) {
  if (!c || list.Count() == 0 || c < list.Data() || c >= list.Data() + list.Count()) return -1;
  return static_cast<int32_t>(c - list.Data());
}

// Puts a list's current element and cursor back as saved: after GetObject the cursor is the
// element's index, inside a First/WhileNext loop one more.
template <typename T>
void RestorePlace(TDynaArray<T>& list, int32_t index, int32_t cursor) {
  if (index < 0 || static_cast<uint32_t>(index) >= list.Count()) return;
  list.GetObject(static_cast<uint32_t>(index));
  if (cursor == index + 1) list.WhileNext();
}

// A record's own text, or its parent's when it has none of its own (a kid of a field).
template <typename ParentOf>
std::u16string OwnOrParentText(const TComment* c, std::u16string TComment::*text, bool TComment::*own,
                               ParentOf&& parentof) {
  if (!c) return {};
  if (c->*own || !c->parentsetted) return NormalizeLineBreaks(c->*text);
  const TComment* parent = parentof(*c);
  return parent ? NormalizeLineBreaks(parent->*text) : std::u16string();
}

}  // namespace

void TDocument::StartFieldIndex() {
  EndFieldIndex();
  fieldindex = new TFieldIndex;
}

void TDocument::EndFieldIndex() {
  delete fieldindex;
  fieldindex = nullptr;
}

void TDocument::IndexNewRecord(uint32_t page, uint32_t index) {
  if (fieldindex && fieldindex->built && page < pages.Count() && pages[page].annots && index < pages[page].annots->Count())
    fieldindex->Add((*pages[page].annots)[index], page, index);
}

TComment* TDocument::RecordOfObject(int32_t obj, int32_t gen, int32_t* page, int32_t* index) {
  auto hit = [&](uint32_t p, uint32_t i) {
    if (page) *page = static_cast<int32_t>(p);
    if (index) *index = static_cast<int32_t>(i);
    return &(*pages[p].annots)[i];
  };
  if (fieldindex && !fieldindex->built) {
    fieldindex->built = true;
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      const TDynaArray<TComment>* list = pages[p].annots.get();
      for (uint32_t i = 0; list && i < list->Count(); ++i) fieldindex->Add((*list)[i], p, i);
    }
  }
  if (fieldindex) {
    auto it = fieldindex->first.find(TFieldIndex::Key(obj, gen));
    if (it == fieldindex->first.end()) return nullptr;
    const auto [p, i] = it->second;
    if (p < pages.Count() && pages[p].annots && i < pages[p].annots->Count() &&
        StandsFor((*pages[p].annots)[i], obj, gen))
      return hit(p, i);
  }
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    const TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i)
      if (StandsFor((*list)[i], obj, gen)) return hit(p, i);
  }
  return nullptr;
}

TComment* TDocument::ParentRecordOf(const TComment& k, int32_t* page, int32_t* index) {
  if (!k.parentsetted) return nullptr;
  if (!k.parentflex) return RecordOfObject(k.parentobj, k.parentgen, page, index);
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i) {
      if ((*list)[i].flex != k.linkflex) continue;
      if (page) *page = static_cast<int32_t>(p);
      if (index) *index = static_cast<int32_t>(i);
      return &(*list)[i];
    }
  }
  return nullptr;
}

TComment* TDocument::AncestorWhere(const TComment& c, const std::function<bool(const TComment&)>& wanted) {
  std::unordered_set<const TComment*> met{&c};
  const TComment* cur = &c;
  for (int32_t depth = 0; depth < limits::kMaxFieldParentDepth; ++depth) {
    TComment* parent = ParentRecordOf(*cur);
    if (!parent || !met.insert(parent).second) return nullptr;
    if (wanted(*parent)) return parent;
    cur = parent;
  }
  limits::Tripped("MaxFieldParentDepth");
  return nullptr;
}

TComment* TDocument::TypedAncestor(const TComment& c) {
  return AncestorWhere(c, [](const TComment& p) { return !p.formtype.empty(); });
}

TComment& TDocument::GetFieldTypeRecord() {
  TComment& c = *acom;
  // A kid without a name of its own is a widget of its parent, the field (ISO 32000-1 12.7.1):
  // the field's type and flags count, even where the widget repeats /FT.
  TComment* field = &c;
  if (!c.captionsetted && c.parentsetted)
    if (TComment* parent = ParentRecordOf(c)) field = parent;
  if (!field->formtype.empty()) return *field;
  if (TComment* typed = TypedAncestor(*field)) return *typed;
  return c;
}

int32_t TDocument::GetBtnType(TDynaArray<TComment>& /*coms: the parent may be on any page*/) {
  const TComment* c = acom;
  if (!c) return 0;
  int32_t kind = 0;
  // The field node that says what the widget is; ISO 32000-1 12.7.3.1 lets /FT and /Ff inherit.
  if (c->parentsetted)
    if (const TComment* field = TypedAncestor(*c)) kind = ButtonTypeOf(field->formtype, field->ffflags);
  // On its own a record is never a radio button: radio buttons are the kids of their group.
  if (kind == 0 && c->formtype == u"/Btn") kind = (c->ffflags & 0x10000) ? 2 : 1;
  return kind;
}

void TDocument::ForEachKidOf(const TComment& parent, const TComment& except,
                             const std::function<void(TComment&)>& each) {
  if (!parent.ckids) return;
  for (uint32_t k = 0; k < parent.ckids->Count(); ++k) {
    const TKidRef e = (*parent.ckids)[k];
    // The starting record itself is known by its object; one made in the program only by flex.
    if (!e.byflex && e.obj == except.comobj && e.gen == except.comgen) continue;
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      TDynaArray<TComment>* list = pages[p].annots.get();
      for (uint32_t i = 0; list && i < list->Count(); ++i)
        if (IsKid((*list)[i], e)) each((*list)[i]);
    }
  }
}

void TDocument::UncheckOptionssiblings(TDynaArray<TComment>& /*coms: the group may span pages*/) {
  const TComment* c = acom;
  if (!c || !c->parentsetted) return;
  const TComment* group = TypedAncestor(*c);
  if (!group || group->formtype != u"/Btn" || !(group->ffflags & 0x8000)) return;
  ForEachKidOf(*group, *c, [](TComment& kid) { kid.ischecked = false; });
}

void TDocument::ComChangeAllSiblings(TDynaArray<TComment>& /*coms: the field may span pages*/) {
  TComment* c = acom;
  if (!c) return;
  c->comchanged = true;
  if (const TComment* parent = ParentRecordOf(*c)) ForEachKidOf(*parent, *c, [](TComment& kid) { kid.comchanged = true; });
}

bool TDocument::FindParent(bool onlyone) {
  const TComment* cur = acom;
  if (!cur || !apage || !apage->annots) return false;
  oapage = apage;
  oapagenr = std::max(0, IndexIn(pages, apage));
  oapagecursor = pages.CurrentIndex();
  ob = cur->comobj;
  ge = cur->comgen;
  calcit = cur->calcorder;
  anr = IndexIn(*apage->annots, cur);
  bool found = false;
  std::unordered_set<const TComment*> met{cur};
  for (int32_t depth = 0; cur->parentsetted; ++depth) {
    if (depth == limits::kMaxFieldParentDepth) {
      limits::Tripped("MaxFieldParentDepth");
      break;
    }
    int32_t page = 0, index = 0;
    const TComment* parent = ParentRecordOf(*cur, &page, &index);
    if (!parent) break;
    ob = parent->comobj;
    ge = parent->comgen;
    calcit = parent->calcorder;
    anr = index;
    anrpage = page;
    found = true;
    if (onlyone || !met.insert(parent).second) break;
    cur = parent;
  }
  return found;
}

void TDocument::ReturnToPreFindParentPage() {
  const int32_t page = IndexIn(pages, oapage);
  if (page < 0) return;
  RestorePlace(pages, page, oapagecursor);
}

bool TDocument::FindPopup() {
  const TComment* c = acom;
  if (!c || !c->popupsetted || !apage || !apage->annots) return false;
  const TDynaArray<TComment>& list = *apage->annots;
  ob = c->comobj;
  ge = c->comgen;
  anr = IndexIn(list, c);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (!IsPopupOf(list[i], *c)) continue;
    ob = list[i].comobj;
    ge = list[i].comgen;
    anr = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

int32_t TDocument::getnewflex() {
  const TDynaArray<TComment>* list = apage ? apage->annots.get() : nullptr;
  // Never 0: that is the link number of every record read from the file.
  for (;;) {
    const int32_t n = static_cast<int32_t>(RandomBelow(999999)) + 1;
    bool taken = false;
    for (uint32_t i = 0; list && i < list->Count() && !taken; ++i) taken = (*list)[i].flex == n;
    if (!taken) return n;
  }
}

std::u16string TDocument::GetCommentText(bool /*iswhile: no cursor moves*/) {
  return OwnOrParentText(acom, &TComment::text, &TComment::textsetted, [this](const TComment& k) { return ParentRecordOf(k); });
}

std::u16string TDocument::GetCommentCaption(bool /*iswhile: no cursor moves*/) {
  return OwnOrParentText(acom, &TComment::caption, &TComment::captionsetted,
                         [this](const TComment& k) { return ParentRecordOf(k); });
}

std::u16string TDocument::getCompleteCommentCaption(bool /*iswhile: no cursor moves*/) {
  std::u16string name;
  const TComment* cur = acom;
  std::unordered_set<const TComment*> met;
  for (int32_t depth = 0; cur && met.insert(cur).second; ++depth) {
    if (depth == limits::kMaxFieldParentDepth) {
      limits::Tripped("MaxFieldParentDepth");
      break;
    }
    if (cur->captionsetted) name = NormalizeLineBreaks(cur->caption) + (name.empty() ? u"" : u"." + name);
    cur = ParentRecordOf(*cur);
  }
  return name;
}

std::u16string TDocument::SetCommentText(bool /*iswhile: no cursor moves*/, const std::u16string& thetext) {
  TComment* c = acom;
  if (!c) return {};
  c->text = thetext;
  TComment* parent = (c->textsetted || !c->parentsetted) ? nullptr : ParentRecordOf(*c);
  // A widget without a name of its own is no field: its value is its parent's, even while the
  // parent has none yet. Stored in the widget, it would leave the field empty for every reader
  // and the other widgets of the field.
  if (parent && parent != c && (parent->textsetted || !c->captionsetted)) {
    parent->text = thetext;
    parent->textsetted = true;
  } else {
    c->textsetted = true;
  }
  return {};
}

std::u16string TDocument::SetCommentCaption(bool /*iswhile: no cursor moves*/, const std::u16string& thetext) {
  TComment* c = acom;
  if (!c) return {};
  c->caption = thetext;
  if (c->captionsetted || !c->parentsetted) return {};
  if (TComment* parent = ParentRecordOf(*c)) parent->caption = thetext;
  return {};
}

}  // namespace vellumor
