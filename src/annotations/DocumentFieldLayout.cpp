// Layout of the annotation records of one page: aligning, sizing, spreading, stacking and
// duplicating the selected records. Rectangles are inches, y growing downwards. Every change
// takes an undo level of its page and sets the modified mark, so closing asks and undo returns.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/Random.h"
#include "document/Document.h"

namespace vellumor {

namespace {

bool IsTextMarkup(const TComment& c) { return c.kind >= 4 && c.kind <= 6; }

// Moves a record so that its left and top edges are (left, top); its size stays.
void MoveRecordTo(TComment& c, float left, float top) {
  c.ox1 = c.x1;
  c.oy1 = c.y1;
  c.x1 = left;
  c.y1 = top;
  c.x2 += c.x1 - c.ox1;
  c.y2 += c.y1 - c.oy1;
}

// The smallest edge of the selected records; 1000000 when none is selected.
float SmallestSelected(const TDynaArray<TComment>& list, float TCommentValues::*edge) {
  float m = 1000000;
  for (uint32_t i = 0; i < list.Count(); ++i)
    if (list[i].selected) m = std::min(m, list[i].*edge);
  return m;
}

// Moves every selected record so that its edge lies at m; the far edge keeps the size.
void AlignEdges(TDynaArray<TComment>& list, float TCommentValues::*edge, float TCommentValues::*far, float m) {
  for (uint32_t i = 0; i < list.Count(); ++i) {
    TComment& c = list[i];
    if (!c.selected) continue;
    c.*far -= c.*edge - m;
    c.*edge = m;
  }
}

}  // namespace

TDynaArray<TComment>* TDocument::FieldLayoutList(int32_t pagenr) {
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return nullptr;
  return pages[static_cast<uint32_t>(pagenr - 1)].annots.get();
}

int32_t TDocument::GetBtnTypeOf(TComment& c) {
  acom = &c;
  return apage && apage->annots ? GetBtnType(*apage->annots) : 0;
}

void TDocument::BeginRecordChange(int32_t pagenr) {
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return;
  if (pages[static_cast<uint32_t>(pagenr - 1)].undolevels == 0) SaveForUndo(pagenr);
}

void TDocument::EndRecordChange(int32_t pagenr) {
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count()) return;
  SaveForUndo(pagenr);
  SetStateToModified();
}

bool TDocument::AlignSelectedFieldsLeft(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  const float m = list ? SmallestSelected(*list, &TCommentValues::x1) : 1000000;
  if (m == 1000000) return false;
  BeginRecordChange(pagenr);
  AlignEdges(*list, &TCommentValues::x1, &TCommentValues::x2, m);
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::AlignSelectedFieldsTop(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  const float m = list ? SmallestSelected(*list, &TCommentValues::y1) : 1000000;
  if (m == 1000000) return false;
  BeginRecordChange(pagenr);
  AlignEdges(*list, &TCommentValues::y1, &TCommentValues::y2, m);
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::MakeSelectedFieldsSameHeight(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  float h = 0;
  for (uint32_t i = 0; i < list->Count(); ++i)
    if ((*list)[i].selected) h = std::max(h, (*list)[i].y2 - (*list)[i].y1);
  if (h == 0) return false;
  BeginRecordChange(pagenr);
  for (uint32_t i = 0; i < list->Count(); ++i)
    if ((*list)[i].selected) (*list)[i].y2 = (*list)[i].y1 + h;
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::MakeSelectedFieldsSameSpacing(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  float xmin = 1000000, xmax = 0, ymin = 1000000, ymax = 0;
  std::vector<std::pair<float, uint32_t>> xs, ys;
  for (uint32_t i = 0; i < list->Count(); ++i) {
    const TComment& c = (*list)[i];
    if (!c.selected || IsTextMarkup(c)) continue;
    xmin = std::min(xmin, c.x1);
    xmax = std::max(xmax, c.x1);
    ymin = std::min(ymin, c.y1);
    ymax = std::max(ymax, c.y1);
    xs.emplace_back(c.x1, i);
    ys.emplace_back(c.y1, i);
  }
  const auto n = static_cast<uint32_t>(xs.size());
  if (n <= 2 || xmin == 1000000) return false;
  // A stable order for equal values: the records keep their list order among themselves.
  auto byvalue = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(xs.begin(), xs.end(), byvalue);
  std::stable_sort(ys.begin(), ys.end(), byvalue);
  BeginRecordChange(pagenr);
  for (uint32_t k = 0; k < n; ++k) {
    TComment& c = (*list)[xs[k].second];
    c.ox1 = c.x1;
    c.x1 = xmin + (xmax - xmin) * static_cast<float>(k) / static_cast<float>(n - 1);
    c.x2 += c.x1 - c.ox1;
  }
  for (uint32_t k = 0; k < n; ++k) {
    TComment& c = (*list)[ys[k].second];
    c.oy1 = c.y1;
    c.y1 = ymin + (ymax - ymin) * static_cast<float>(k) / static_cast<float>(n - 1);
    c.y2 += c.y1 - c.oy1;
  }
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::SelectAllFieldsOfPage(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list || list->Count() == 0) return false;
  for (uint32_t i = 0; i < list->Count(); ++i) (*list)[i].selected = true;
  pages[static_cast<uint32_t>(pagenr - 1)].selcomment = 1;
  return true;
}

bool TDocument::RotateSelectedFields(int32_t pagenr, bool toleft) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  bool any = false;
  for (uint32_t i = 0; i < list->Count() && !any; ++i) any = (*list)[i].selected;
  if (!any) return false;
  BeginRecordChange(pagenr);
  for (uint32_t i = 0; i < list->Count(); ++i) {
    TComment& c = (*list)[i];
    if (!c.selected) continue;
    switch (c.rotate) {
      case 0: c.rotate = toleft ? 90 : 270; break;
      case 90: c.rotate = toleft ? 180 : 0; break;
      case 180: c.rotate = toleft ? 270 : 90; break;
      case 270: c.rotate = toleft ? 0 : 180; break;
      default: break;
    }
    c.comchanged = true;
  }
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::BringFieldToTheBack(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  const int32_t sel = page.selcomment;
  if (sel < 1 || static_cast<uint32_t>(sel) > list->Count()) return false;
  BeginRecordChange(pagenr);
  for (int32_t i = sel - 1; i > 0; --i) list->Change(i, i - 1);
  page.selcomment = 0;
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::BringFieldToTheTop(int32_t pagenr) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  const int32_t sel = page.selcomment;
  const auto count = static_cast<int32_t>(list->Count());
  if (sel < 1 || sel > count) return false;
  BeginRecordChange(pagenr);
  for (int32_t i = sel - 1; i + 1 < count; ++i) list->Change(i, i + 1);
  page.selcomment = count;
  EndRecordChange(pagenr);
  return true;
}

bool TDocument::SetFieldPosition(int32_t pagenr, float left, float top) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list) return false;
  const int32_t sel = pages[static_cast<uint32_t>(pagenr - 1)].selcomment;
  if (sel < 1 || static_cast<uint32_t>(sel) > list->Count()) return false;
  BeginRecordChange(pagenr);
  MoveRecordTo((*list)[static_cast<uint32_t>(sel - 1)], left, top);
  EndRecordChange(pagenr);
  return true;
}

void TDocument::RenameCopiedStates(TComment& copy, const TComment& source, std::vector<std::u16string>& madehere) {
  if (!copy.apps) return;
  // Taken: a state of the source, of any other button of its group, or of an earlier copy of
  // this command; two buttons with one state turn on together.
  auto taken = [&](const std::u16string& name) {
    for (uint32_t k = 0; source.apps && k < source.apps->Count(); ++k)
      if ((*source.apps)[k].statename == name) return true;
    if (source.checkedstate == name) return true;
    if (std::find(madehere.begin(), madehere.end(), name) != madehere.end()) return true;
    return RadioStateTaken(source, name);
  };
  std::map<std::u16string, std::u16string> renamed;
  for (uint32_t k = 0; k < copy.apps->Count(); ++k) {
    TAppearanceEntry& e = (*copy.apps)[k];
    if (e.statename.empty() || e.statename == u"/Off") continue;
    auto known = renamed.find(e.statename);
    if (known == renamed.end()) {
      std::u16string name = u"/";
      name += static_cast<char16_t>(u'a' + RandomBelow(26));
      while (taken(name)) name += static_cast<char16_t>(u'a' + RandomBelow(26));
      madehere.push_back(name);
      known = renamed.emplace(e.statename, name).first;
    }
    e.statename = known->second;
  }
  // The copy's on state follows its appearances, else it would still name the source's.
  if (const auto on = renamed.find(copy.checkedstate); on != renamed.end()) copy.checkedstate = on->second;
}

int32_t TDocument::CopySelectedAnnotations(int32_t pagenr, int32_t nr, float dx, float dy) {
  TDynaArray<TComment>* list = FieldLayoutList(pagenr);
  if (!list || nr <= 0) return 0;
  TPageRec* const keptpage = apage;
  TComment* const keptcom = acom;
  apage = &pages[static_cast<uint32_t>(pagenr - 1)];
  const uint32_t n = list->Count();
  const TCommentBindings bindings = CommentBindings();
  int32_t made = 0;
  std::vector<std::u16string> madehere;
  for (uint32_t i = 0; i < n; ++i) {
    {
      const TComment& s = (*list)[i];
      if (!s.selected || IsTextMarkup(s) || s.kind == 0) continue;
    }
    if (made == 0) BeginRecordChange(pagenr);
    for (int32_t c = 1; c <= nr; ++c) {
      const int32_t flex = getnewflex();
      TComment* copy = list->Add();
      if (!copy) break;
      TComment& source = (*list)[i];  // after Add: the list may have moved
      CopyComment(source, *copy, true, bindings);
      copy->quads->Clear();
      copy->ckids->Clear();
      for (uint32_t k = 0; k < copy->apps->Count(); ++k) {
        // Written as a stream of its own (its state name may change); one not read yet stays a
        // reference to the source file's stream.
        TAppearanceEntry& e = (*copy->apps)[k];
        if (e.decoded || !e.pending) {
          e.built = true;
          e.pending = false;
        }
      }
      // A radio copy starts off: two buttons of a group are never on together.
      if (GetBtnTypeOf(source) >= 3) copy->ischecked = false;
      RenameCopiedStates(*copy, (*list)[i], madehere);
      copy->x1 += static_cast<float>(c) * dx;
      copy->x2 += static_cast<float>(c) * dx;
      copy->y1 += static_cast<float>(c) * dy;
      copy->y2 += static_cast<float>(c) * dy;
      copy->readed = false;
      copy->comsetted = copy->compossetted = false;
      copy->compos = copy->appobj = copy->comobj = copy->comgen = 0;
      // A pop-up belongs to one annotation: the copy starts without one.
      copy->popupsetted = copy->popupflex = false;
      copy->popupobj = copy->popupgen = copy->popflex = 0;
      copy->flex = flex;
      ++made;
      if (copy->parentsetted) {
        // One more widget of the same field: a copied radio button joins its group.
        TComment* parent = ParentRecordOf(*copy);
        if (parent && parent->ckids) {
          if (TKidRef* kid = parent->ckids->Add()) {
            kid->byflex = true;
            kid->flex = flex;
          }
        }
      }
      TComment& src = (*list)[i];
      src.selected = false;
      apage->selcomment = 0;
    }
  }
  apage = keptpage;
  acom = keptcom;
  if (made > 0) EndRecordChange(pagenr);
  return made;
}

bool TDocument::ResetCheckBoxAppearances() {
  bool any = false;
  TPageRec* const keptpage = apage;
  TComment* const keptcom = acom;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TDynaArray<TComment>* list = pages[p].annots.get();
    apage = &pages[p];
    for (uint32_t i = 0; list && i < list->Count(); ++i) {
      TComment& c = (*list)[i];
      if (c.kind != 7 || GetBtnTypeOf(c) != 1) continue;
      if (c.apps) c.apps->Clear();
      c.checkedstate.clear();
      c.text.clear();
      c.ca.clear();
      DropReplacedAppearanceObject(c);
      c.appear.clear();  // its streams went with the appearances
      c.comchanged = true;
      any = true;
    }
  }
  apage = keptpage;
  acom = keptcom;
  return any;
}

}  // namespace vellumor
