// Reading the annotation and field dictionaries of a page into the records that page loading
// made for its /Annots entries. Each key of a dictionary goes to its reader by the key table;
// every entry also goes into the record's two dictionary texts that the writer uses to write
// what no field holds (`dirwokids`: all but /V, /T and /Kids; `dirrest`: what no field takes).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "annotations/CommentKeys.h"
#include "annotations/CommentTexts.h"
#include "document/Document.h"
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

// Readers whose work depends on more than the entry, the file and the page top, or that change
// more than the record: a record with one of these keys is read on every page that lists it.
bool ReadsBeyondTheRecord(const TKeyRow& row) {
  return row.read == &TDocument::ReadFieldParent       // joins a parent to this page's list
         || row.read == &TDocument::ReadAppearanceStates  // lists the streams for removal
         || row.read == &TDocument::ReadAdditionalActions;  // may report a filter it cannot read
}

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
    {"/AA", TEntryTexts::withoutkids, &TDocument::ReadAdditionalActions},
    {"/A", TEntryTexts::withoutkids, &TDocument::ReadAction},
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
    {"/Parent", TEntryTexts::withoutkids, &TDocument::ReadFieldParent},
    {"/Rect", TEntryTexts::withoutkids, nullptr},
    {"/C", TEntryTexts::withoutkids, nullptr},
    {"/IC", TEntryTexts::withoutkids, nullptr},
    {"/M", TEntryTexts::withoutkids, nullptr},
    {"/QuadPoints", TEntryTexts::withoutkids, nullptr},
    {"/Type", TEntryTexts::withoutkids, nullptr},
};

// Every entry of every annotation is looked up: the rows by the byte after the slash, and the
// value reader of each row found once.
struct TKeyLookup {
  std::array<std::vector<uint8_t>, 256> rows;
  std::array<TCommentValueReader, std::size(kKeyTable)> readers{};
};

const TKeyLookup& KeyLookup() {
  static const TKeyLookup lookup = [] {
    TKeyLookup l;
    for (size_t i = 0; i < std::size(kKeyTable); ++i) {
      const std::string_view key = kKeyTable[i].key;
      if (key.size() >= 2) l.rows[static_cast<unsigned char>(key[1])].push_back(static_cast<uint8_t>(i));
      l.readers[i] = CommentValueReader(key);
    }
    return l;
  }();
  return lookup;
}

const TKeyRow* FindKeyRow(const TKeyLookup& keys, std::string_view key) {
  if (key.size() < 2) return nullptr;
  for (const uint8_t i : keys.rows[static_cast<unsigned char>(key[1])])
    if (kKeyTable[i].key == key) return &kKeyTable[i];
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

// Gives every text of a record read in full the room it holds, no more: the texts grow token by
// token while they are read, and a long file keeps tens of thousands of records (the entry
// texts are sized exactly already).
void FitCommentTexts(TComment& c) {
  for (auto member : kCommentStrings)
    (c.*member).shrink_to_fit();
}

// The page top of annotation coordinates: the CropBox's upper y when it lies within the
// MediaBox, else the MediaBox's.
float PageTop(const TPageRec& page) {
  if (page.hascropbox && page.cropbox.y2 <= page.mediabox.y2) return page.cropbox.y2;
  return page.mediabox.y2;
}

}  // namespace

// The bench file of 14,040 pages names 2,036 annotation objects from 61,080 /Annots places:
// parsing each dictionary and building its entry texts once, not per page, was a third of its
// opening, and running the readers on every copy of the entries most of the rest. Only
// dictionaries met a second time are kept, so a file whose annotations are all its own holds no
// copies.
struct TDocument::TAnnotDictCache {
  struct Entry {
    int32_t endpos = 0;  // the cursor after the dictionary
    std::vector<TDirEntry> entries;
    std::u16string withoutkids, rest;
  };
  // A record as its reading left it, for a dictionary whose readers all depend on nothing but
  // its entries, the file and the page top, and change nothing but the record.
  struct Record {
    float top = 0;
    int32_t endpos = 0;  // the cursor after the reading
    TComment record;     // its lists bound to nothing
    // The /M entries: a date that does not convert leaves the record's own.
    std::vector<std::vector<std::string>> dates;
  };
  const uint8_t* fi = nullptr;  // the buffer the positions refer to
  int32_t flen = 0;
  // The object table the kept records were read with: a scan of the whole file may move objects
  // that references lead to.
  bool scanned = false;
  int32_t objects = 0;
  std::unordered_set<int32_t> seen;  // read once
  std::unordered_map<int32_t, Entry> kept;
  std::unordered_map<int32_t, Record> records;
};

namespace {

// Whether the record is as page loading made it and no reading has touched it: then all that
// tells it from another such record of the same dictionary is what making it gave it.
bool MadeAndUnread(const TComment& c) {
  return !c.ReadInWasActive && c.quads && c.ckids && c.opts && c.apps && c.ink && c.quads->Count() == 0 &&
         c.ckids->Count() == 0 && c.opts->Count() == 0 && c.apps->Count() == 0 && c.ink->Count() == 0;
}

template <typename T>
void AppendRecords(const TDynaArray<T>& source, TDynaArray<T>& dest) {
  for (uint32_t i = 0; i < source.Count(); ++i)
    if (T* e = dest.Add()) *e = source[i];
}

// Gives a made, unread record what reading the kept record's dictionary gave that one: every
// value the readers set, and its own identity (object, place, whether /Annots lists it) and
// date, which no reader but the one of /M sets.
void TakeReadRecord(TPdfFile& f, const TComment& from, const std::vector<std::vector<std::string>>& dates, float top,
                    TComment& c) {
  const bool annotsentry = c.annotsentry;
  static_cast<TCommentValues&>(c) = from;
  c.annotsentry = annotsentry;
  c.ReadInWasActive = from.ReadInWasActive;
  c.openit = from.openit;
  c.kind = from.kind;
  c.name = from.name;
  CopyCommentTexts(from, c);
  AppendRecords(*from.quads, *c.quads);
  AppendRecords(*from.ckids, *c.ckids);
  AppendRecords(*from.opts, *c.opts);
  AppendRecords(*from.ink, *c.ink);
  for (const std::vector<std::string>& tokens : dates) ReadCommentValue(f, c, tokens, top);
}

}  // namespace

void TDocument::StartAnnotationDictCache() {
  EndAnnotationDictCache();
  annotdictcache = new TAnnotDictCache;
  annotdictcache->fi = fi;
  annotdictcache->flen = flen;
}

void TDocument::EndAnnotationDictCache() {
  delete annotdictcache;
  annotdictcache = nullptr;
}

void TDocument::ReadAnnotations() {
  if (!ReadFormFieldsOption() || !apage || !apage->annots) return;
  TPageRec* const page = apage;
  const float top = PageTop(*page);
  TAnnotDictCache* const cache =
      annotdictcache && annotdictcache->fi == fi && annotdictcache->flen == flen ? annotdictcache : nullptr;
  const TKeyLookup& keys = KeyLookup();
  // Records appended during the walk (parents met through /Parent) are read in the same walk.
  // Readers may make the list grow, so a record is always taken again by its index.
  TDynaArray<TComment>& list = *page->annots;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    bool unread = false;
    {
      TComment& c = *list.GetObject(i);
      unread = MadeAndUnread(c);
      c.kind = 0;
      c.ReadInWasActive = true;
      c.text.clear();
      c.openit = false;
      c.name = 2;
    }
    int32_t pos = 0;
    if (acom->comsetted && findobjstart(acom->comobj, acom->comgen))
      pos = fpos;
    else if (acom->compossetted)
      pos = acom->compos;
    else
      continue;
    SeekFile(pos);

    if (cache && (cache->scanned != alreadyscanned || cache->objects != aobs)) {
      cache->records.clear();
      cache->scanned = alreadyscanned;
      cache->objects = aobs;
    }
    if (cache && unread) {
      const auto found = cache->records.find(pos);
      // The same bytes, object table and page top give the same record.
      if (found != cache->records.end() && found->second.top == top) {
        TakeReadRecord(*this, found->second.record, found->second.dates, top, *list.GetObject(i));
        fpos = found->second.endpos;
        adir = nullptr;  // as the end of a reading leaves it
        continue;
      }
    }

    const bool erbefore = er;
    bool alone = true;  // every reader of the dictionary works on the record alone
    bool second = false;
    std::vector<std::vector<std::string>> dates;
    std::u16string withoutkids, rest;
    {
      TDirsScope scope(*this);
      // The same bytes give the same entries, cursor and texts: a kept copy stands for the parse.
      const auto found = cache ? cache->kept.find(pos) : decltype(cache->kept)::iterator{};
      const TAnnotDictCache::Entry* const copy = cache && found != cache->kept.end() ? &found->second : nullptr;
      TAnnotDictCache::Entry keep;
      bool keeping = false;
      if (copy) {
        for (const TDirEntry& e : copy->entries) {
          TDirEntry* d = dirs->Add();
          if (!d) {
            er = true;  // as the parse does when the list cannot grow
            break;
          }
          *d = e;
        }
        fpos = copy->endpos;
        withoutkids = copy->withoutkids;
        rest = copy->rest;
      } else {
        ReadDictToDirs();
        // The entry text takes every token but those of /V, /T and /Kids: room for all of them
        // at once, not a reallocation per entry.
        size_t room = 0;
        for (uint32_t k = 0; k < dirs->Count(); ++k)
          for (const std::string& t : (*dirs)[k].tokens) room += t.size() + 2;
        withoutkids.reserve(room);
        second = cache && !cache->seen.insert(pos).second;
        // A parse that set the error flag is done again each time, so it sets the flag again.
        keeping = second && !erbefore && !er;
        if (keeping) {
          keep.endpos = fpos;
          keep.entries.assign(dirs->Data(), dirs->Data() + dirs->Count());
        }
      }
      for (uint32_t k = 0; k < dirs->Count(); ++k) {
        adir = dirs->GetObject(k);
        acom = list.GetObject(i);
        const std::vector<std::string>& tokens = adir->tokens;
        if (tokens.empty()) continue;
        const TKeyRow* row = FindKeyRow(keys, tokens[0]);
        const TEntryTexts texts = row ? row->texts : TEntryTexts::both;
        if (texts != TEntryTexts::neither && !copy) {
          const size_t from = withoutkids.size();
          AppendTokensAsLines(withoutkids, tokens, u"\r\n");
          if (texts == TEntryTexts::both) rest.append(withoutkids, from);
        }
        if (!row) continue;
        if (ReadsBeyondTheRecord(*row)) alone = false;
        if (second && alone && tokens[0] == "/M") dates.push_back(tokens);
        if (row->read)
          (this->*row->read)();
        else if (const TCommentValueReader reader = keys.readers[static_cast<size_t>(row - kKeyTable)])
          reader(*this, *acom, tokens, top);
      }
      if (keeping) {
        keep.withoutkids = withoutkids;
        keep.rest = rest;
        cache->kept.emplace(pos, std::move(keep));
      }
    }
    TComment& c = *list.GetObject(i);
    c.dirwokids = std::move(withoutkids);
    c.dirrest = std::move(rest);
    MakeCommentPointsRelative(c);
    FitCommentTexts(c);
    // A reading that set the error flag is done again each time, so it sets the flag again.
    if (second && alone && unread && !erbefore && !er && c.apps->Count() == 0) {
      TAnnotDictCache::Record& kept = cache->records[pos];
      kept.top = top;
      kept.endpos = fpos;
      CopyComment(c, kept.record, false, TCommentBindings{});
      kept.dates = std::move(dates);
    }
  }

  // The text colour of the default appearance in force: a kid without /DA takes its field's
  // (ISO 32000-1 12.7.3.3 lets /DA inherit), then the form's. The parents are read by now: the
  // walk above read those it appended, and those of earlier pages were read with their page.
  for (uint32_t i = 0; i < list.Count(); ++i) {
    TComment& c = list[i];
    std::u16string_view da = c.dastring;
    // Only a record with a parent has ancestors to ask.
    if (da.empty() && c.parentsetted)
      if (const TComment* p = AncestorWhere(c, [](const TComment& a) { return !a.dastring.empty(); })) da = p->dastring;
    if (da.empty()) da = globalda;
    if (da.empty()) continue;
    std::string bytes;
    for (char16_t ch : da) bytes += static_cast<char>(ch < 256 ? ch : '?');
    c.textcolor = ParseDAColor(bytes, CMYKTORGB);
  }
}

void TDocument::ReadFieldParent() {
  if (!adir || !acom || !apage || !apage->annots) return;
  const std::vector<std::string>& t = adir->tokens;
  TComment* c = acom;
  if (c->parentsetted || t.size() <= 3 || t[3] != "R") return;
  if (!ParseInteger(t[1], c->parentobj)) return;
  // A field does not hang under the page tree (files that point /Parent of a widget at it exist).
  if (c->parentobj == pagesobj) return;
  if (!ParseInteger(t[2], c->parentgen)) return;
  c->parentsetted = true;
  if (RecordOfObject(c->parentobj, c->parentgen)) return;
  const int32_t obj = c->parentobj, gen = c->parentgen;
  TDynaArray<TComment>& list = *apage->annots;
  const int32_t reading = list.CurrentIndex();
  if (TComment* parent = list.Add()) {
    CreateCommentLists(*parent, CommentBindings());
    parent->date = LocalNow();
    parent->readed = true;
    parent->comobj = obj;
    parent->comgen = gen;
    parent->comsetted = true;
    const int32_t page = static_cast<int32_t>(apage - pages.Data());
    IndexNewRecord(static_cast<uint32_t>(page), list.Count() - 1);
  }
  // The list may have moved: the record being read is current again.
  if (reading >= 0) acom = list.GetObject(static_cast<uint32_t>(reading));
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
    e->SetMatrix(IdentityMatrix());
    e->statename = WidenBytes(state);
    e->mode = static_cast<uint8_t>(mode);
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
