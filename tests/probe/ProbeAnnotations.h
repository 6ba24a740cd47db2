// The probe's view of annotation and field records (--annotations): per page, each record in
// list order (the page's /Annots entries first, then the parent fields read with them) with its
// kind, subtype, rectangle in PDF units, flags, and the field as the program sees it through its
// parents: full name, type, flags, value, button kind and checked state; links, actions, scripts
// and appearance entries present; the choices of a choice field as [export value, display text].
#pragma once

#include <string>

#include "ProbeObjects.h"
#include "annotations/CommentKeys.h"
#include "document/Document.h"

namespace probe {

// The name of a "/AS" entry text ("/AS\r\n/On\r\n"), empty without one.
inline std::u16string EntryValue(const std::u16string& entry) {
  const size_t start = entry.find(u"\r\n");
  if (start == std::u16string::npos) return {};
  const size_t end = entry.find(u"\r\n", start + 2);
  return entry.substr(start + 2, end == std::u16string::npos ? std::u16string::npos : end - start - 2);
}

inline std::string Ref(bool set, int32_t obj, int32_t gen) {
  return set ? "[" + std::to_string(obj) + "," + std::to_string(gen) + "]" : "null";
}

inline std::string Bool(bool b) { return b ? "true" : "false"; }

inline std::string RecordJson(vellumor::TDocument& form, uint32_t page, uint32_t index) {
  using namespace vellumor;
  TPageRec& p = form.pages[page];
  TComment& c = (*p.annots)[index];
  form.pages.GetObject(page);
  form.acom = p.annots->GetObject(index);
  const float top = p.hascropbox && p.cropbox.y2 <= p.mediabox.y2 ? p.cropbox.y2 : p.mediabox.y2;
  const TComment& field = form.GetFieldTypeRecord();
  std::string s = "{\"kind\":" + std::to_string(c.kind) + ",\"subtype\":" + Str(c.subtype);
  s += ",\"obj\":" + Ref(c.comsetted, c.comobj, c.comgen);
  s += ",\"rect\":[" + Num(c.x1 * 72.0) + "," + Num(top - c.y2 * 72.0) + "," + Num(c.x2 * 72.0) + "," +
       Num(top - c.y1 * 72.0) + "]";
  s += ",\"F\":" + std::to_string(c.flags);
  s += ",\"fullname\":" + Str(form.getCompleteCommentCaption(false));
  s += ",\"ft\":" + Str(field.formtype) + ",\"ff\":" + std::to_string(field.ffflags);
  s += ",\"value\":" + Str(form.GetCommentText(false));
  s += ",\"btn\":" + std::to_string(form.GetBtnType(*p.annots));
  s += ",\"checked\":" + Bool(c.ischecked);
  s += ",\"checkedstate\":" + Str(c.checkedstate) + ",\"as\":" + Str(EntryValue(c.appearstate));
  s += ",\"parent\":" + Ref(c.parentsetted && !c.parentflex, c.parentobj, c.parentgen);
  s += ",\"kids\":" + std::to_string(c.ckids ? c.ckids->Count() : 0);
  s += ",\"popup\":" + Ref(c.popupsetted && !c.popupflex, c.popupobj, c.popupgen);
  s += ",\"action\":" + Bool(!c.action.empty()) + ",\"aactions\":" + Bool(!c.aactions.empty()) +
       ",\"dest\":" + Bool(!c.dest.empty());
  s += ",\"scripts\":\"" + std::string(c.cscript.empty() ? "" : "C") + (c.kscript.empty() ? "" : "K") +
       (c.fscript.empty() ? "" : "F") + "\"";
  s += ",\"points\":" + std::to_string(c.ink ? c.ink->Count() : 0) + ",\"strokes\":" + std::to_string(c.inkstarts.size());
  s += ",\"quads\":" + std::to_string(c.quads ? c.quads->Count() : 0);
  s += ",\"choices\":[";
  for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i)
    s += std::string(i ? "," : "") + "[" + Str((*field.opts)[i].exportvalue) + "," + Str((*field.opts)[i].displaytext) + "]";
  s += "],\"appearances\":[";
  for (uint32_t i = 0; c.apps && i < c.apps->Count(); ++i) {
    const TAppearanceEntry& e = (*c.apps)[i];
    s += std::string(i ? "," : "") + "{\"mode\":" + std::to_string(e.mode) + ",\"state\":" + Str(e.statename) +
         ",\"decoded\":" + Bool(e.decoded) + ",\"objects\":" + std::to_string(e.objects ? e.objects->Count() : 0) + "}";
  }
  return s + "]}";
}

// "annotations": one array per page of its records.
inline std::string AnnotationsJson(vellumor::TDocument& form) {
  vellumor::TPageRec* const page = form.apage;
  vellumor::TComment* const com = form.acom;
  std::string s = "[";
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    s += p ? ",[" : "[";
    const vellumor::TDynaArray<vellumor::TComment>* list = form.pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i) s += (i ? "," : "") + RecordJson(form, p, i);
    s += "]";
  }
  form.apage = page;
  form.acom = com;
  return s + "]";
}

}  // namespace probe
