// Reading the annotation and field dictionaries of a page into the records that page loading
// made for its /Annots entries. Each key of a dictionary goes to its reader by the key table;
// every entry also goes into the record's two dictionary texts that the writer uses to write
// what no field holds (`dirwokids`: all but /V, /T and /Kids; `dirrest`: what no field takes).
#include <string_view>

#include "annotations/CommentKeys.h"
#include "document/Document.h"
#include "core/Limits.h"
#include "document/DictValues.h"
#include "document/PageUse.h"
#include "document/TokenText.h"

namespace vellumor {

namespace {

enum class TEntryTexts { neither, withoutkids, both };

struct TKeyRow {
  std::string_view key;
  TEntryTexts texts;
  void (TDocument::*read)();
};

constexpr TKeyRow kKeyTable[] = {
    {"/V", TEntryTexts::neither, nullptr},
    {"/T", TEntryTexts::neither, nullptr},
    {"/Kids", TEntryTexts::neither, nullptr},
    {"/DA", TEntryTexts::withoutkids, nullptr},
    {"/DR", TEntryTexts::withoutkids, nullptr},
    {"/MK", TEntryTexts::withoutkids, nullptr},
    {"/FT", TEntryTexts::withoutkids, nullptr},
    {"/Opt", TEntryTexts::withoutkids, nullptr},
    {"/OH", TEntryTexts::withoutkids, nullptr},
    {"/F", TEntryTexts::withoutkids, nullptr},
    {"/Q", TEntryTexts::withoutkids, nullptr},
    {"/Ff", TEntryTexts::withoutkids, nullptr},
    {"/Name", TEntryTexts::withoutkids, nullptr},
    {"/Subtype", TEntryTexts::withoutkids, nullptr},
    {"/CA", TEntryTexts::both, nullptr},
    {"/Open", TEntryTexts::withoutkids, nullptr},
    {"/Contents", TEntryTexts::withoutkids, nullptr},
    {"/Dest", TEntryTexts::withoutkids, nullptr},
    {"/AA", TEntryTexts::withoutkids, nullptr},
    {"/A", TEntryTexts::withoutkids, nullptr},
    {"/PA", TEntryTexts::withoutkids, nullptr},
    {"/AP", TEntryTexts::withoutkids, &TDocument::ReadAppearanceStates},
    {"/L", TEntryTexts::withoutkids, nullptr},
    {"/AS", TEntryTexts::withoutkids, nullptr},
    {"/InkList", TEntryTexts::withoutkids, nullptr},
    {"/Vertices", TEntryTexts::withoutkids, nullptr},
    {"/IT", TEntryTexts::withoutkids, nullptr},
    {"/LL", TEntryTexts::withoutkids, nullptr},
    {"/LLO", TEntryTexts::withoutkids, nullptr},
    {"/LLE", TEntryTexts::withoutkids, nullptr},
    {"/LE", TEntryTexts::withoutkids, nullptr},
    {"/BS", TEntryTexts::withoutkids, nullptr},
    {"/BE", TEntryTexts::withoutkids, nullptr},
    {"/Border", TEntryTexts::withoutkids, nullptr},
    {"/Popup", TEntryTexts::withoutkids, nullptr},
    {"/Parent", TEntryTexts::withoutkids, nullptr},
    {"/Rect", TEntryTexts::withoutkids, nullptr},
    {"/C", TEntryTexts::withoutkids, nullptr},
    {"/IC", TEntryTexts::withoutkids, nullptr},
    {"/M", TEntryTexts::withoutkids, nullptr},
    {"/QuadPoints", TEntryTexts::withoutkids, nullptr},
    {"/Type", TEntryTexts::withoutkids, nullptr},
};

const TKeyRow* FindKeyRow(std::string_view key) {
  for (const TKeyRow& row : kKeyTable)
    if (row.key == key) return &row;
  return nullptr;
}

// The index just past the value that starts at index i: a whole dictionary or array, or one token.
size_t SkipValue(const std::vector<std::string>& t, size_t i) {
  if (i >= t.size()) return i;
  if (!t[i].starts_with("<<") && t[i] != "[") return i + 1;
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (t[i].starts_with("<<") || t[i] == "[")
      ++depth;
    else if (t[i].starts_with(">>") || t[i] == "]")
      --depth;
    if (depth <= 0) return i + 1;
  }
  return i;
}

// The page top of annotation coordinates: the CropBox's upper y when it lies within the
// MediaBox, else the MediaBox's.
float PageTop(const TPageRec& page) {
  if (page.hascropbox && page.cropbox.y2 <= page.mediabox.y2) return page.cropbox.y2;
  return page.mediabox.y2;
}

// A field's widget takes what it does not say itself from its parents (ISO 32000-1 12.7.3.1:
// /FT, /Ff, /V, /DA, /Q and /Opt are inheritable). The chain is walked with a depth limit and a
// visited set.
void InheritFieldValues(TDocument& f, TComment& c) {
  if (!c.parentsetted) return;
  std::vector<std::pair<int32_t, int32_t>> visited{{c.comobj, c.comgen}};
  int32_t obj = c.parentobj, gen = c.parentgen;
  const bool hadtype = !c.formtype.empty(), hadflags = c.ffflags != 0, hadvalue = c.textsetted,
             hadda = !c.dastring.empty(), hadopts = c.opts && c.opts->Count() > 0;
  std::u16string fullname = c.caption;
  const int32_t saved = f.fpos;
  for (int32_t depth = 0; depth < limits::kMaxFieldParentDepth; ++depth) {
    if (std::find(visited.begin(), visited.end(), std::make_pair(obj, gen)) != visited.end()) break;
    visited.emplace_back(obj, gen);
    if (!f.findobjstart(obj, gen)) break;
    TComment parent;
    parent.opts = std::make_unique<TDynaArray<TOptEntry>>(&f.aopt);
    bool hasparent = false;
    {
      ForEachDictEntry(f, f.fpos, [&](const TDirEntry& e) {
        const std::vector<std::string> tokens = e.tokens;
        if (tokens.empty()) return;
        const std::string& key = tokens[0];
        if (key == "/FT" || key == "/Ff" || key == "/V" || key == "/DA" || key == "/Q" || key == "/Opt" ||
            key == "/T" || key == "/Parent")
          ReadCommentValue(f, parent, tokens, 0);
        if (key == "/Parent") hasparent = parent.parentsetted;
      });
    }
    if (!hadtype && c.formtype.empty()) c.formtype = parent.formtype;
    if (!hadflags && c.ffflags == 0) c.ffflags = parent.ffflags;
    if (!hadvalue && !c.textsetted && parent.textsetted) {
      c.text = parent.text;
      c.textsetted = true;
    }
    if (!hadda && c.dastring.empty()) c.dastring = parent.dastring;
    if (!hadopts && c.opts && c.opts->Count() == 0 && parent.opts->Count() > 0)
      for (uint32_t k = 0; k < parent.opts->Count(); ++k)
        if (TOptEntry* o = c.opts->Add()) *o = (*parent.opts)[k];
    if (parent.captionsetted) fullname = fullname.empty() ? parent.caption : parent.caption + u"." + fullname;
    if (!hasparent) break;
    obj = parent.parentobj;
    gen = parent.parentgen;
  }
  if (!c.captionsetted && !fullname.empty()) c.caption = fullname;
  f.fpos = saved;
}

}  // namespace

void TDocument::ReadAnnotations() {
  if (!ReadFormFieldsOption() || !apage || !apage->annots) return;
  TDynaArray<TComment>& list = *apage->annots;
  // Readers may append records (parent fields) to the list: those are read in the same walk.
  for (uint32_t i = 0; i < list.Count(); ++i) {
    TComment& c = *list.GetObject(i);
    c.kind = 0;
    c.ReadInWasActive = true;
    c.text.clear();
    c.openit = false;
    c.name = 2;

    int32_t pos = 0;
    if (c.comsetted && findobjstart(c.comobj, c.comgen))
      pos = fpos;
    else if (c.compossetted)
      pos = c.compos;
    else
      continue;
    SeekFile(pos);

    const float top = PageTop(*apage);
    std::u16string withoutkids, rest;
    {
    TDirsScope scope(*this);
    ReadDictToDirs();
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const TDirEntry* entry = dirs->GetObject(k);
      if (entry->tokens.empty()) continue;
      const TKeyRow* row = FindKeyRow(entry->tokens[0]);
      const TEntryTexts texts = row ? row->texts : TEntryTexts::both;
      if (texts != TEntryTexts::neither) {
        const std::u16string text = TokensAsLines(entry->tokens, u"\r\n");
        withoutkids += text;
        if (texts == TEntryTexts::both) rest += text;
      }
      if (row && row->read) {
        (this->*row->read)();
        adir = dirs->GetObject(k);
      } else if (row) {
        const std::vector<std::string> tokens = entry->tokens;
        ReadCommentValue(*this, *list.GetObject(i), tokens, top);
      }
      acom = list.GetObject(i);
    }
    }
    acom = list.GetObject(i);
    acom->dirwokids = std::move(withoutkids);
    acom->dirrest = std::move(rest);
    if (acom->kind == 7 || acom->kind == 0) InheritFieldValues(*this, *acom);
    acom = list.GetObject(i);
    const std::u16string& da = acom->dastring;
    if (!da.empty()) {
      std::string bytes;
      for (char16_t ch : da) bytes += static_cast<char>(ch < 256 ? ch : '?');
      acom->textcolor = ParseDAColor(bytes);
    }
    MakeCommentPointsRelative(*acom);
  }
}

void TDocument::ReadAppearanceStates() {
  if (!adir || !acom || adir->tokens.empty()) return;
  TDirEntry* const entry = adir;
  TComment* const com = acom;
  const std::vector<std::string> tokens = entry->tokens;
  com->appear = TokensAsLines(tokens, u"\r\n");

  // The appearance dictionary as one token list from its "<<" to its ">>", whether it stands
  // here or in an object of its own.
  std::vector<std::string> ap;
  if (IsReference(tokens)) {
    int32_t obj = 0, gen = 0;
    const int32_t saved = fpos;
    if (ReferenceNumbers(tokens, obj, gen) && findobjstart(obj, gen)) {
      ap.push_back("<<");
      ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
        const std::vector<std::string>& t = e.tokens;
        ap.insert(ap.end(), t.begin(), t.end());
      });
      ap.push_back(">>");
    }
    fpos = saved;
    adir = entry;
  } else {
    ap.assign(tokens.begin() + 1, tokens.end());
  }

  auto addStream = [&](const std::string& state, const std::string& number, const std::string& generation,
                       int32_t mode) {
    if (!com->apps) return;
    int32_t obj = 0, gen = 0;
    if (!ParseInteger(number, obj) || !ParseInteger(generation, gen)) obj = gen = 0;
    TAppearanceEntry* e = com->apps->Add();
    if (!e) return;
    e->objects = std::make_unique<TDynaArray<ttext>>(&atext);
    e->matrix = IdentityMatrix();
    e->statename = WidenBytes(state);
    e->mode = mode;
    e->pending = true;
    e->obj = e->srcobj = obj;
    e->gen = gen;
    if (TDelRef* d = dels.Add()) {
      d->obj = obj;
      d->gen = gen;
    }
  };

  for (size_t i = 0; i < ap.size(); ++i) {
    const std::string& key = ap[i];
    int32_t mode = 0;
    if (key == "/N")
      mode = 0;
    else if (key == "/R")
      mode = 1;
    else if (key == "/D")
      mode = 2;
    else
      continue;
    if (i + 1 >= ap.size()) break;
    if (ap[i + 1].starts_with("<<")) {
      // A dictionary of states, each a name and a reference to its stream.
      size_t j = i + 2;
      while (j + 3 < ap.size() && !ap[j].starts_with(">>")) {
        if (ap[j + 3] == "R") {
          addStream(ap[j], ap[j + 1], ap[j + 2], mode);
          j += 4;
        } else {
          j = SkipValue(ap, j + 1);  // no stream: streams are never written in place
        }
      }
      i = j;
    } else if (i + 3 < ap.size() && ap[i + 3] == "R") {
      addStream({}, ap[i + 1], ap[i + 2], mode);
      i += 3;
    }
  }

  // The on state: the last key of a state dictionary that is not /Off.
  int depth = 0;
  std::string on;
  for (const std::string& t : ap) {
    if (t.starts_with("<<"))
      ++depth;
    else if (t.starts_with(">>"))
      --depth;
    else if (depth == 2 && t.starts_with("/") && t != "/Off")
      on = t;
  }
  com->checkedstate = on.empty() ? std::u16string(u"/Yes") : WidenBytes(on);
}

}  // namespace vellumor
