// Form fields: widget annotations, the field nodes above them, the partial names kept unique over
// the save, the values, and the interactive form dictionary with its /Fields and /CO.
//
// The value of a check box or radio field lives in its field node, where other readers look for
// it: the node gets the on state of the widget that is on. A value the model keeps as read (several
// list-box values, a signature) goes back as read while the record's value is still the one read.
#include <algorithm>

#include "annotations/CommentKeys.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "writer/AnnotEntries.h"
#include "writer/ObjectExtent.h"

namespace vellumor {

namespace {

std::string Bytes(const std::u16string& text) { return WideToByteString(text); }

void WriteKept(TPdfWriter& w, const std::u16string& text) {
  if (!text.empty()) w.WritePDFLine(Bytes(text));
}

std::string Ref(int32_t obj, int32_t gen) { return std::to_string(obj) + " " + std::to_string(gen) + " R"; }

bool IsCheckOrRadio(int32_t btn) { return btn == 1 || btn == 3 || btn == 4; }

bool IsFieldWidget(const TComment& c) { return c.kind == 7 || (c.kind == 0 && c.annotsentry); }

// The entries of the source's /MK that the record does not hold (an icon, rollover and down
// captions, the icon fit), kept as read; /BC and /BG as read when the record has none.
std::string KeptMKEntries(const TComment& c) {
  if (!c.ReadInWasActive) return {};
  const std::string mk = KeptEntryValue(Bytes(c.dirwokids), "/MK");
  if (mk.size() < 4 || !mk.starts_with("<<") || !mk.ends_with(">>")) return {};
  const std::string_view inner = std::string_view(mk).substr(2, mk.size() - 4);
  std::string kept;
  for (const TKeptEntry& e : KeptEntries(inner)) {
    if (e.key == "/CA" || e.key == "/R" || (e.key == "/BC" && c.bccolorsetted) || (e.key == "/BG" && c.bgcolorsetted))
      continue;
    kept += std::string(inner.substr(e.start, e.end - e.start)) + " ";
  }
  return kept;
}

}  // namespace

void TDocument::WriteWidgetAnnotation(TPdfWriter& w, TComment& c) {
  w.WritePDFLine("/Subtype /Widget");
  BuildLinkDest(w, c);
  WriteKept(w, c.dest);
  acom = &c;
  const int32_t btn = GetBtnType(*apage->annots);

  std::string& mk = w.line;
  mk = "/MK << ";
  if (!c.ca.empty())
    mk += "/CA" + CaptionToken(c.ca);
  else if (IsCheckOrRadio(btn))
    mk += CheckBoxCrossOption() ? "/CA(5)" : "/CA(4)";
  mk += "/R " + std::to_string(c.rotate) + " ";
  if (c.bccolorsetted) mk += " /BC [ " + ColorComponents(c.bccolor) + " ] ";
  if (c.bgcolorsetted) mk += " /BG [ " + ColorComponents(c.bgcolor) + " ] ";
  mk += KeptMKEntries(c) + ">>";
  w.WritePDFLine(mk);

  WriteKept(w, c.dastring);
  WriteKept(w, c.drstring);
  if (c.icolorpresent) w.WritePDFLine("/IC [ " + ColorComponents(c.icolor) + " ]");
  if (c.bspresent) {
    std::string bs = "/BS<</W " + PlainNumber(c.lw) + " ";
    if (!c.style.empty()) bs += "/S " + Bytes(c.style) + " ";
    if (c.dcount > 0) {
      bs += "/D[ ";
      for (int32_t i = 0; i < c.dcount && i < 10; ++i) bs += PlainNumber(c.d[i]) + " ";
      bs += "]";
    }
    w.WritePDFLine(bs + ">>");
  }
  WriteRectOf(w, c);
  WriteFieldName(w, c);
  WriteAppearanceEntry(w, c, false);
  if (c.oh != 0) w.WritePDFLine("/OH " + std::to_string(c.oh));
  if (c.quadding != 0) w.WritePDFLine("/Q " + std::to_string(c.quadding));
  WriteKept(w, c.action);
  WriteKept(w, c.aactions);
  WriteKept(w, c.border);
  WriteKept(w, c.le);
  WriteKept(w, c.it);
  if (c.ll != 0) w.WritePDFLine("/LL " + PlainNumber(c.ll));
  if (c.llo != 0) w.WritePDFLine("/LLO " + PlainNumber(c.llo));
  if (c.lle != 0) w.WritePDFLine("/LLE " + PlainNumber(c.lle));
  WriteKept(w, c.paction);
  WriteKept(w, c.dirrest);
  // A widget's /Contents (its description) as read: the record's text is the field's value.
  if (c.ReadInWasActive) {
    const std::string contents = KeptEntryValue(Bytes(c.dirwokids), "/Contents");
    if (!contents.empty()) w.WritePDFLine("/Contents " + contents);
  }
  if (!c.formtype.empty()) w.WritePDFLine("/FT " + Bytes(c.formtype));
  if (IsCheckOrRadio(btn)) {
    const std::string state = !c.ischecked ? "/Off" : c.checkedstate.empty() ? "/Yes" : Bytes(c.checkedstate);
    w.WritePDFLine("/AS " + state);
    // The value is the field's: a widget below a field without a name of its own is no field,
    // and a /V there would hide the field's value from other readers.
    if (!c.parentsetted || c.captionsetted) w.WritePDFLine("/V " + state);
  } else {
    WriteKept(w, c.appearstate);
    WriteFieldValue(w, c, (c.ffflags & 0x1000) != 0);
  }
  // A widget without flags of its own inherits its field's: /Ff 0 would hide them (a radio
  // button would read as a check box).
  const bool ownflags = c.ReadInWasActive ? !KeptEntryValue(Bytes(c.dirwokids), "/Ff").empty()
                                          : !c.parentsetted || !c.formtype.empty();
  if (c.ffflags != 0 || ownflags)
    w.WritePDFLine("/Ff " + std::to_string(c.ffflags));
  if (c.formtype == u"/Ch") {
    std::string& opt = w.line;
    opt = "/Opt [";
    for (uint32_t i = 0; c.opts && i < c.opts->Count(); ++i) {
      const TOptItem& o = (*c.opts)[i];
      // An option given as one text stays one text: a pair is another kind of option to readers.
      if (o.exportvalue == o.displaytext)
        opt += "(" + Bytes(EncodePdfUtf16OctalW(o.displaytext)) + ")";
      else
        opt += "[(" + Bytes(EncodePdfUtf16OctalW(o.exportvalue)) + ")(" + Bytes(EncodePdfUtf16OctalW(o.displaytext)) +
               ")]";
    }
    w.WritePDFLine(opt + "]");
  }
  if (c.parentsetted && c.parentobj > 0) w.WritePDFLine("/Parent " + Ref(c.parentobj, c.parentgen));
  WriteFieldKids(w, c, " ]");
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

void TDocument::WriteFieldParent(TPdfWriter& w, TComment& c) {
  w.StartObject(c.comobj, c.comgen);
  w.WritePDFLine("<<");
  WriteFieldName(w, c);
  if (c.formtype == u"/Btn" && !(c.ffflags & 0x10000)) {
    // The on state of the kid that is on, where readers look for the field's value.
    const auto kids = w.annots.children.find(&c);
    if (kids != w.annots.children.end() && !kids->second.empty()) {
      std::string value = "/Off";
      for (TComment* kid : kids->second) {
        acom = kid;
        if (IsCheckOrRadio(GetBtnType(*apage->annots)) && kid->ischecked) {
          value = kid->checkedstate.empty() ? "/Yes" : Bytes(kid->checkedstate);
          break;
        }
      }
      acom = &c;
      w.WritePDFLine("/V " + value);
    } else if (c.textsetted && !c.text.empty()) {
      const std::string read = Bytes(c.text);
      w.WritePDFLine(read.starts_with("/") ? "/V " + read : "/V (" + Bytes(EncodePdfUtf16OctalW(c.text)) + ")");
    }
  } else {
    WriteFieldValue(w, c, true);
  }
  if (c.ReadInWasActive) {
    WriteKept(w, c.dirwokids);
  } else {
    // Made in the program: type, flags and parent from the record, the rest as it was given.
    if (!c.formtype.empty()) w.WritePDFLine("/FT " + Bytes(c.formtype));
    w.WritePDFLine("/Ff " + std::to_string(c.ffflags));
    if (c.parentsetted && c.parentobj > 0) w.WritePDFLine("/Parent " + Ref(c.parentobj, c.parentgen));
    std::vector<std::string_view> written{"/FT", "/Ff", "/V", "/Kids", "/Parent"};
    if (c.captionsetted) written.push_back("/T");
    const std::string rest = KeptEntriesExcept(Bytes(c.dirwokids), written);
    if (rest.find_first_not_of(" \r\n\t") != std::string::npos) w.WritePDFLine(rest);
  }
  WriteFieldKids(w, c, "]");
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

void TDocument::WriteFieldKids(TPdfWriter& w, const TComment& c, const char* close) {
  const auto extra = w.annots.extrakids.find(&c);
  std::string list;
  for (uint32_t k = 0; c.ckids && k < c.ckids->Count(); ++k) {
    const TKidRef& e = (*c.ckids)[k];
    bool present = e.obj > 0;
    if (present && !e.byflex) {
      // A kid that went with its page or was deleted is not named; one never read stays.
      int32_t page = 0;
      const TComment* r = RecordOfObject(e.obj, e.gen, &page);
      if (r)
        present = w.annots.detachedset.count(r) ||
                  (!pages[static_cast<uint32_t>(page)].deleted && AnnotWriteOf(w, *r) != TAnnotWrite::omitted);
      else
        present = !w.annots.deleted.count(e.obj);
    }
    if (present) list += Ref(e.obj, e.gen) + " ";
  }
  if (extra != w.annots.extrakids.end())
    for (const TComment* kid : extra->second)
      if (kid->comobj > 0) list += Ref(kid->comobj, kid->comgen) + " ";
  if (!list.empty()) w.WritePDFLine("/Kids [ " + list + close);
}

void TDocument::WriteFieldName(TPdfWriter& w, TComment& c) {
  acom = &c;
  const int32_t btn = GetBtnType(*apage->annots);
  if (!c.captionsetted) return;
  std::u16string partial = c.caption;
  std::u16string complete = getCompleteCommentCaption(false);
  std::unordered_set<std::u16string>& names = w.annots.writtenfieldnames;
  if (btn == 3 || btn == 4) {
    names.insert(std::u16string());
    return;
  }
  if (partial.empty()) partial = u"Formfield";
  if (complete.empty()) complete = u"Formfield";
  const std::u16string p0 = partial, c0 = complete;
  for (int32_t k = 1; names.count(complete); ++k) {
    const std::u16string n = NumberText(k);
    partial = p0 + n;
    complete = c0 + n;
  }
  w.WritePDFLine("/T (" + Bytes(EncodePdfUtf16OctalW(partial)) + ")");
  names.insert(complete);
}

void TDocument::WriteFieldValue(TPdfWriter& w, TComment& c, bool alllines) {
  if (!c.textsetted) return;
  // The value as read, while the record still holds the text the reader took from it.
  if (!c.ventry.empty() && c.text == FirstKeptValue(c.ventry)) {
    WriteKept(w, c.ventry);
    return;
  }
  // A widget read without /V holds its /Contents (a tooltip) in the same text: that is no value.
  if (c.ventry.empty() && c.ReadInWasActive) {
    const std::string contents = KeptEntryValue(Bytes(c.dirwokids), "/Contents");
    if (!contents.empty() && c.text == FieldTextString(contents)) return;
  }
  // The record's own text (textsetted): not the shown text, whose line breaks are normalized.
  std::u16string value = c.text;
  // A value typed anew keeps the line ends it was typed with; a single-line field keeps its
  // first line.
  if (!alllines) {
    const size_t end = value.find_first_of(u"\r\n");
    if (end != std::u16string::npos) value.resize(end);
  }
  if (c.formtype == u"/Btn" && !(c.ffflags & (0x10000 | 0x20000))) return;
  w.WritePDFLine("/V (" + Bytes(EncodePdfUtf16OctalW(value)) + ")");
}

std::u16string TDocument::FirstKeptValue(const std::u16string& ventry) {
  const std::string kept = KeptEntryValue(Bytes(ventry), "/V");
  std::vector<std::string> t;
  TPdfLexer lex(reinterpret_cast<const uint8_t*>(kept.data()), 0, static_cast<int32_t>(kept.size()));
  for (int i = 0; i < 3; ++i) {
    const TPdfLexToken token = lex.Next();
    if (token.kind == TPdfLexToken::kEnd) break;
    t.emplace_back(lex.Text(token));
  }
  if (t.size() == 3 && t[2] == "R") {
    int32_t obj = 0, gen = 0;
    const bool numbers = ParseInteger(t[0], obj) && ParseInteger(t[1], gen);
    t.clear();
    const int32_t saved = fpos;
    if (numbers && findobjstart(obj, gen)) {
      t.push_back(ReadToken());
      if (t[0] == "[") t.push_back(ReadToken());
    }
    fpos = saved;
  }
  // As the reader takes it: the array's first element when that is a single token.
  if (t.size() >= 2 && t[0] == "[" && t[1] != "]" && t[1] != "[" && !t[1].starts_with("<<"))
    return FieldTextString(t[1]);
  // A single string or name: as the reader takes it.
  if (!t.empty() && t[0] != "[" && !t[0].starts_with("<<")) return FieldTextString(t[0]);
  return {};
}

void TDocument::WriteAcroForm(TPdfWriter& w) {
  TAnnotSaveState& s = w.annots;
  w.lastobjnr = std::max(w.lastobjnr, s.plannedlast);
  if (!s.writeform) return;
  w.StartObject(s.formobj, s.formgen);
  w.WritePDFLine("<<");

  // The fields: the topmost ancestor of every widget written, once, in page and list order.
  struct TFieldRef {
    int32_t order, obj, gen;
  };
  std::vector<TFieldRef> fields, co;
  std::unordered_set<uint64_t> held, inco;
  auto key = [](int32_t obj, int32_t gen) { return uint64_t{uint32_t(obj)} << 32 | uint32_t(gen); };
  bool stale = false;
  bool withoutlook = false;  // a widget written without any appearance
  auto calc = [&](const TComment& c) {
    if (c.calcorder >= 1 && c.comobj > 0 && inco.insert(key(c.comobj, c.comgen)).second)
      co.push_back({c.calcorder, c.comobj, c.comgen});
  };
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].deleted) continue;
    TDynaArray<TComment>* list = pages[p].annots.get();
    for (uint32_t a = 0; list && a < list->Count(); ++a) {
      TComment& c = (*list)[a];
      if (AnnotWriteOf(w, c) != TAnnotWrite::rewritten) continue;
      calc(c);
      if (!IsFieldWidget(c)) continue;
      stale = stale || (AppearanceOutOfDate(c) && !HasBuiltAppearance(c));
      withoutlook = withoutlook || !c.apps || c.apps->Count() == 0;
      // A text or choice field showing the look it was read with, in a form that asked readers
      // to draw its fields: that look may be empty or old, so the request stays.
      if (s.needappearances && !HasBuiltAppearance(c)) {
        acom = &c;
        apage = &pages[p];
        withoutlook = withoutlook || GetBtnType(*list) == 0;
      }
      const TComment* top = &c;
      std::unordered_set<const TComment*> met{top};
      while (top->parentsetted && met.size() < static_cast<size_t>(limits::kMaxFieldParentDepth)) {
        const TComment* parent = ParentRecordOf(*top);
        if (!parent || !met.insert(parent).second) break;
        top = parent;
      }
      if (top->comobj > 0 && AnnotWriteOf(w, *top) != TAnnotWrite::omitted && held.insert(key(top->comobj, top->comgen)).second)
        fields.push_back({top->calcorder, top->comobj, top->comgen});
    }
  }
  for (const TComment* c : s.detached) calc(*c);

  std::string& line = w.line;
  line = "/Fields [ ";
  for (const auto& [obj, gen] : s.keptfields) line += " " + Ref(obj, gen);
  line += " ";
  for (const TFieldRef& f : fields) line += Ref(f.obj, f.gen) + " ";
  w.WritePDFLine(line + " ]");
  // The calculation order: the fields that have a place in it, by that place.
  std::stable_sort(co.begin(), co.end(), [](const TFieldRef& a, const TFieldRef& b) { return a.order < b.order; });
  line = "/CO [ ";
  for (const auto& [obj, gen] : s.keptco) line += " " + Ref(obj, gen);
  line += " ";
  for (const TFieldRef& f : co) line += Ref(f.obj, f.gen) + " ";
  w.WritePDFLine(line + " ]");
  WriteKept(w, FormResourcesToWrite(w));
  WriteKept(w, globalda);
  // Readers build appearances of their own only when asked: fields made or changed here without
  // a new appearance ask for it; the file's request stays while a widget has no appearance. Once
  // every widget has one, readers show those (they would rebuild them with their own fonts).
  if ((s.needappearances && withoutlook) || stale) w.WritePDFLine("/NeedAppearances true");
  for (const std::string& setting : s.formsettings) w.WritePDFLine(setting);
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

}  // namespace vellumor
