// The document outline: one record per outline item, under its parent, in chain order, each with
// the item's action, destination and structure-element texts; the window shows them as its
// bookmark tree. The walk goes level by level: every item with children queues its range (first,
// last), so a parent is listed before its children.
//
// An item is read once: a /Next or /First that leads to an item read before ends that chain, so
// looping chains and children naming an ancestor cannot hang the walk. Titles are decoded as
// text strings: UTF-16 with a byte-order mark, otherwise PDFDocEncoding.
#include <deque>
#include <unordered_set>

#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "document/OutlineReader.h"
#include "document/TokenText.h"
#include "fonts/GlyphTables.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

// A range of sibling items and the index of the item they go under (-1: the top level).
struct TOutlineRange {
  int32_t firstobj = 0, firstgen = 0, lastobj = 0, lastgen = 0;
  int32_t parent = -1;
};

// The bytes of a string token: hexadecimal digits decoded, or a literal string's escapes and
// line continuations resolved. A zero byte stays U+FFFF as the string decoders keep it.
std::u16string StringBytes(const std::string& token) {
  if (token.size() >= 2 && token[0] == '<' && token[1] != '<') {
    std::u16string bytes;
    int high = -1;
    for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
      const char c = token[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex) continue;
      const int v = TPdfFile::HexDigitValue(c);
      if (high < 0) {
        high = v;
      } else {
        const int b = high * 16 + v;
        bytes += b == 0 ? char16_t{0xFFFF} : static_cast<char16_t>(b);
        high = -1;
      }
    }
    if (high >= 0) bytes += static_cast<char16_t>(high * 16);  // an odd last digit is followed by 0
    return bytes;
  }
  if (!token.empty() && token[0] == '(') {
    std::u16string body = BytesToUnits(token.substr(1));
    if (!body.empty() && body.back() == u')') body.pop_back();
    return konvertSlash(body, true);
  }
  return konvertSlash(BytesToUnits(token));
}

bool Reference(const std::vector<std::string>& t, int32_t& obj, int32_t& gen) {
  return t.size() >= 4 && t[3] == "R" && TPdfFile::ParseInteger(t[1], obj) && TPdfFile::ParseInteger(t[2], gen);
}

// The title of an item: a string, or the first token of the object it refers to.
std::u16string ItemTitle(TPdfFile& f, const std::vector<std::string>& t) {
  std::string value = t[1];
  int32_t a = 0, b = 0;
  if (t.size() > 3 && t[3] == "R") {
    value.clear();
    const int32_t saved = f.fpos;
    if (Reference(t, a, b) && f.findobjstart(a, b)) value = f.ReadToken();
    f.fpos = saved;
  }
  // A title string of megabytes decodes to no more than the units kept.
  constexpr size_t kMaxTokenBytes = 8 * limits::kMaxOutlineTitleUnits;
  if (value.size() > kMaxTokenBytes) value.resize(kMaxTokenBytes);
  std::u16string title = DecodeTextString(value);
  if (title.size() > limits::kMaxOutlineTitleUnits) {
    limits::Tripped("MaxOutlineTitleUnits");
    title.resize(limits::kMaxOutlineTitleUnits);
  }
  return title;
}

// An action given by reference is read in place: "/A", "<<", its entries' tokens, ">>".
std::vector<std::string> ReferencedAction(TPdfFile& f, const std::vector<std::string>& t) {
  std::vector<std::string> action;
  int32_t a = 0, b = 0;
  const int32_t saved = f.fpos;
  if (Reference(t, a, b) && f.findobjstart(a, b)) {
    TDirsScope scope(f);  // the item's entries stay in the outer list
    f.ReadDictToDirs();
    action = {"/A", "<<"};
    for (uint32_t k = 0; k < f.dirs->Count(); ++k)
      for (const std::string& tok : (*f.dirs)[k].tokens) action.push_back(tok);
    action.push_back(">>");
  }
  f.fpos = saved;
  return action;
}

}  // namespace

std::u16string DecodeTextString(const std::string& token) {
  std::u16string bytes = StringBytes(token);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return konverttoWide(bytes);
  for (char16_t& u : bytes)
    if (u < 256) u = static_cast<char16_t>(RecodeCharCode(u, kPdfDocColumn, kUnicodeColumn));
  return bytes;
}

TOutlineRead ReadOutlineRecords(TPdfFile& f, int32_t rootobj, int32_t rootgen) {
  TOutlineRead out;
  const int32_t saved = f.fpos;
  TDirsScope scope(f);
  if (!f.findobjstart(rootobj, rootgen)) {
    f.fpos = saved;
    return out;
  }
  out.rootfound = true;
  std::deque<TOutlineRange> queue;
  std::unordered_set<int32_t> read;  // object numbers of the items read, and the root
  {
    bool rootfirst = false, rootlast = false;
    TOutlineRange top;
    f.ClearDirs();
    f.ReadDictToDirs();
    for (uint32_t k = 0; k < f.dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*f.dirs)[k].tokens;
      int32_t a = 0, b = 0;
      if (t.size() >= 2 && t[0] == "/Type" && t[1] == "/Outlines") {
        out.isoutline = true;
      } else if (t[0] == "/First" && Reference(t, a, b)) {
        top.firstobj = a;
        top.firstgen = b;
        if (a != rootobj) rootfirst = out.isoutline = true;
      } else if (t[0] == "/Last" && Reference(t, a, b)) {
        top.lastobj = a;
        top.lastgen = b;
        if (a > 0) rootlast = out.isoutline = true;
      }
    }
    f.ClearDirs();
    read.insert(rootobj);
    if (rootfirst && rootlast) queue.push_back(top);
  }

  while (!queue.empty()) {
    const TOutlineRange range = queue.front();
    queue.pop_front();
    int32_t itemobj = range.firstobj, itemgen = range.firstgen;
    for (;;) {
      // An item already read ends the chain: the chain loops or leads back to an ancestor.
      if (read.count(itemobj) || !f.findobjstart(itemobj, itemgen)) break;
      read.insert(itemobj);
      TOutlineRecord item;
      item.obj = itemobj;
      item.gen = itemgen;
      item.parent = range.parent;
      int32_t nextobj = 0, nextgen = 0, firstobj = 0, firstgen = 0, lastobj = 0, lastgen = 0;
      bool hasnext = false, hasfirst = false, haslast = false;
      f.ClearDirs();
      f.ReadDictToDirs();
      for (uint32_t k = 0; k < f.dirs->Count(); ++k) {
        const std::vector<std::string>& t = (*f.dirs)[k].tokens;
        if (t.empty()) continue;
        const std::string& key = t[0];
        if (key == "/Title" && t.size() > 1) {
          item.title = ItemTitle(f, t);
        } else if (key == "/A") {
          if (t.size() > 3 && t[3] == "R") {
            item.action = ReferencedAction(f, t);
            item.actionbyreference = true;
          } else {
            item.action = t;
          }
        } else if (key == "/Dest") {
          item.dest = t;
        } else if (key == "/SE") {
          item.se = t;
        } else if (key == "/Next") {
          hasnext = Reference(t, nextobj, nextgen);
        } else if (key == "/First") {
          hasfirst = Reference(t, firstobj, firstgen);
        } else if (key == "/Last") {
          haslast = Reference(t, lastobj, lastgen);
        } else if (key == "/Count" && t.size() == 2) {
          int32_t count = 0;
          item.open = TPdfFile::ParseInteger(t[1], count) && count > 0;
        }
      }
      f.ClearDirs();
      const auto index = static_cast<int32_t>(out.items.size());
      out.items.push_back(std::move(item));
      if (hasfirst && haslast) queue.push_back({firstobj, firstgen, lastobj, lastgen, index});
      if (!hasnext || (itemobj == range.lastobj && itemgen == range.lastgen)) break;
      itemobj = nextobj;
      itemgen = nextgen;
    }
  }
  f.fpos = saved;
  return out;
}

void TDocument::ReadOutlines() {
  oldouts.Clear();
  outlineitems.clear();
  if (!outsetted) {
    ShowOutlines();
    return;
  }
  AddToStatusMemo(MessageText(25));
  TOutlineRead outline = ReadOutlineRecords(*this, outobj, outgen);
  if (outline.rootfound) outsetted = outline.isoutline;
  for (TOutlineRecord& r : outline.items) {
    if (TOldOut* o = oldouts.Add()) {
      o->obj = r.obj;
      o->gen = r.gen;
    }
    std::u16string action;
    if (r.actionbyreference && !r.action.empty()) {
      // The referenced dictionary's tokens, one per line, between the lines "/A <<" and ">>".
      action = u"/A <<\r";
      for (size_t k = 2; k + 1 < r.action.size(); ++k) {
        action += u'\r';
        action += BytesToUnits(r.action[k]);
      }
      action += u"\r>>\r";
    } else if (!r.action.empty()) {
      action = TokensAsLines(r.action, u"\r\n");
    }
    // The bookmark tree keeps 255 units of a title; a longer one is cut to 254.
    if (r.title.size() > 255) r.title.resize(254);
    outlineitems.push_back({std::move(r.title), std::move(action), r.dest.empty() ? u"" : TokensAsLines(r.dest, u"\r\n"),
                            r.se.empty() ? u"" : TokensAsLines(r.se, u"\r\n"), r.parent, r.open});
  }
  ShowOutlines();
  if (er) {
    er = false;
    outsetted = false;
  }
}

}  // namespace vellumor
