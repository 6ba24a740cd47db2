// The document outline: one record per outline item, under its parent, in chain order, each with
// the item's action, destination and structure-element texts; the window shows them as its
// bookmark tree. The walk goes level by level: every item with children queues its range (first,
// last), so a parent is listed before its children.
//
// An item is read once: oldouts lists the items read so far, and a /Next or /First that leads
// to one of them ends that chain, so looping chains and children naming an ancestor cannot hang
// the walk. Titles are decoded as text strings: UTF-16 with a byte-order mark, otherwise
// PDFDocEncoding.
#include <deque>
#include <unordered_set>

#include "core/PdfStrings.h"
#include "document/Document.h"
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

// A text string: UTF-16BE after the byte-order mark FE FF, else PDFDocEncoding.
std::u16string DecodeTextString(const std::string& token) {
  std::u16string bytes = StringBytes(token);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return konverttoWide(bytes);
  for (char16_t& u : bytes)
    if (u < 256) u = static_cast<char16_t>(RecodeCharCode(u, kPdfDocColumn, kUnicodeColumn));
  return bytes;
}

}  // namespace

// Working state of one ReadOutlines.
struct TDocument::TOutlineWalk {
  std::deque<TOutlineRange> queue;
  std::unordered_set<int32_t> read;  // object numbers of the items read
  TOutlineRange range;               // the chain being read
  int32_t itemobj = 0, itemgen = 0;
  int32_t nextobj = 0, nextgen = 0;
  bool hasnext = false;
  int32_t firstobj = 0, firstgen = 0, lastobj = 0, lastgen = 0;
  bool hasfirst = false, haslast = false;
  std::u16string title, action, destination, structure;
  const TDirEntry* entry = nullptr;  // the entry a helper reads
};

void TDocument::ReadOutlines() {
  oldouts.Clear();
  outlineitems.clear();
  if (!outsetted) {
    ShowOutlines();
    return;
  }
  TOutlineWalk walk;
  AddToStatusMemo(MessageText(25));

  const int32_t saved = fpos;
  if (findobjstart(outobj, outgen)) {
    bool rootfirst = false, rootlast = false;
    TOutlineRange top;
    ClearDirs();
    ReadDictToDirs();
    outsetted = false;
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*dirs)[k].tokens;
      const size_t n = t.size();
      int32_t a = 0, b = 0;
      if (n >= 2 && t[0] == "/Type" && t[1] == "/Outlines") {
        outsetted = true;
      } else if (t[0] == "/First" && n >= 4 && t[3] == "R" && ParseInteger(t[1], a) && ParseInteger(t[2], b)) {
        top.firstobj = a;
        top.firstgen = b;
        if (a != outobj) {
          rootfirst = true;
          outsetted = true;
        }
      } else if (t[0] == "/Last" && n >= 4 && t[3] == "R" && ParseInteger(t[1], a) && ParseInteger(t[2], b)) {
        top.lastobj = a;
        top.lastgen = b;
        if (a > 0) {
          rootlast = true;
          outsetted = true;
        }
      }
    }
    ClearDirs();
    // The root is no item, but no chain may lead back to it.
    walk.read.insert(outobj);
    if (rootfirst && rootlast) walk.queue.push_back(top);

    while (!walk.queue.empty()) {
      walk.range = walk.queue.front();
      walk.queue.pop_front();
      ClearDirs();
      walk.itemobj = walk.range.firstobj;
      walk.itemgen = walk.range.firstgen;
      walk.hasnext = false;
      do {
        ReadOutlineItems(walk);
      } while (walk.hasnext && !(walk.itemobj == walk.range.lastobj && walk.itemgen == walk.range.lastgen));
    }
  }
  fpos = saved;
  ShowOutlines();
  if (er) {
    er = false;
    outsetted = false;
  }
}

void TDocument::ReadOutlineItems(TOutlineWalk& walk) {
  if (walk.hasnext) {
    walk.itemobj = walk.nextobj;
    walk.itemgen = walk.nextgen;
  }
  walk.hasnext = walk.hasfirst = walk.haslast = false;
  // An item already read ends the chain: the chain loops or leads back to an ancestor.
  if (walk.read.count(walk.itemobj)) return;
  if (!findobjstart(walk.itemobj, walk.itemgen)) return;
  walk.read.insert(walk.itemobj);
  if (TOldOut* o = oldouts.Add()) {
    o->obj = walk.itemobj;
    o->gen = walk.itemgen;
  }
  ClearDirs();
  ReadDictToDirs();
  walk.title.clear();
  walk.action.clear();
  walk.destination.clear();
  walk.structure.clear();
  for (uint32_t k = 0; k < dirs->Count(); ++k) {
    const TDirEntry& e = (*dirs)[k];
    const std::vector<std::string>& t = e.tokens;
    const size_t n = t.size();
    if (n == 0) continue;
    walk.entry = &e;
    int32_t a = 0, b = 0;
    auto reference = [&]() { return n >= 4 && t[3] == "R" && ParseInteger(t[1], a) && ParseInteger(t[2], b); };
    if (t[0] == "/Title" && n > 1) {
      ReadOutlineTitle(walk);
    } else if (t[0] == "/A") {
      ReadOutlineAction(walk);
    } else if (t[0] == "/Dest") {
      walk.destination = TokensAsLines(t, u"\r\n");
    } else if (t[0] == "/SE") {
      walk.structure = TokensAsLines(t, u"\r\n");
    } else if (t[0] == "/Next") {
      if (reference()) {
        walk.nextobj = a;
        walk.nextgen = b;
        walk.hasnext = true;
      }
    } else if (t[0] == "/First") {
      if (reference()) {
        walk.firstobj = a;
        walk.firstgen = b;
        walk.hasfirst = true;
      }
    } else if (t[0] == "/Last") {
      if (reference()) {
        walk.lastobj = a;
        walk.lastgen = b;
        walk.haslast = true;
      }
    }
  }
  walk.entry = nullptr;

  if (walk.title.size() > 255) walk.title.resize(254);
  const auto index = static_cast<int32_t>(outlineitems.size());
  outlineitems.push_back({std::move(walk.title), std::move(walk.action), std::move(walk.destination),
                          std::move(walk.structure), walk.range.parent});
  if (walk.hasfirst && walk.haslast)
    walk.queue.push_back({walk.firstobj, walk.firstgen, walk.lastobj, walk.lastgen, index});
  ClearDirs();
}

void TDocument::ReadOutlineTitle(TOutlineWalk& walk) {
  const std::vector<std::string>& t = walk.entry->tokens;
  std::string value = t[1];
  int32_t a = 0, b = 0;
  if (t.size() > 3 && t[3] == "R") {
    value.clear();
    const int32_t saved = fpos;
    if (ParseInteger(t[1], a) && ParseInteger(t[2], b) && findobjstart(a, b)) value = ReadToken();
    fpos = saved;
  }
  walk.title = DecodeTextString(value);
}

void TDocument::ReadOutlineAction(TOutlineWalk& walk) {
  const std::vector<std::string>& t = walk.entry->tokens;
  int32_t a = 0, b = 0;
  if (t.size() > 3 && t[3] == "R") {
    walk.action.clear();
    const int32_t saved = fpos;
    if (ParseInteger(t[1], a) && ParseInteger(t[2], b) && findobjstart(a, b)) {
      TDirsScope scope(*this);  // the item's entries stay in the outer list
      ReadDictToDirs();
      std::u16string text = u"/A <<\r";
      for (uint32_t k = 0; k < dirs->Count(); ++k)
        for (const std::string& tok : (*dirs)[k].tokens) {
          text += u'\r';
          text += BytesToUnits(tok);
        }
      text += u"\r>>\r";
      walk.action = std::move(text);
    }
    fpos = saved;
  } else {
    walk.action = TokensAsLines(t, u"\r\n");
  }
}

}  // namespace vellumor
