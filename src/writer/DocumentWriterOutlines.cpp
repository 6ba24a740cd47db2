// The outline: written anew in every save from the bookmark tree, an Outlines dictionary and
// one item per bookmark, numbered breadth first: under the numbers of the file's own items while
// they last (so a second save gives the same numbers), then above the planned range. A bookmark leads to a
// page the save writes or to nothing: one to a deleted page (by its number, or by a destination
// kept from the file naming that page's object) loses its target instead of naming an object
// the save frees.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "writer/ObjectExtent.h"
#include "pages/CombinerText.h"
#include "writer/ObjectText.h"

namespace vellumor {

namespace {

// The first destination array in text ("/Dest [", or "/D [" of a go-to action): the object
// number of its page, when the page is given by reference.
std::optional<int32_t> DestinationPageObject(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  TPdfLexer lex(data, 0, static_cast<int32_t>(text.size()));
  std::string_view previous;
  for (;;) {
    const TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kEnd) return std::nullopt;
    if (t.kind == TPdfLexToken::kArrayOpen && (previous == "/Dest" || previous == "/D")) {
      const TPdfLexToken a = lex.Next();
      const TPdfLexToken b = lex.Next();
      const TPdfLexToken r = lex.Next();
      int32_t n = 0;
      if (a.kind == TPdfLexToken::kNumber && b.kind == TPdfLexToken::kNumber && r.kind == TPdfLexToken::kKeyword &&
          lex.Text(r) == "R" && TPdfFile::ParseInteger(lex.Text(a), n))
        return n;
      return std::nullopt;
    }
    previous = lex.Text(t);
  }
}

}  // namespace

std::vector<TBookmarkItem> TDocument::BookmarkTree() {
  std::vector<TBookmarkItem> items;
  items.reserve(outlineitems.size());
  for (const TOutlineItem& o : outlineitems) {
    TBookmarkItem b;
    b.title = o.title;
    b.data.a = o.action;
    b.data.dest = o.destination;
    b.data.se = o.structure;
    b.hasdata = true;
    b.parent = o.parent;
    b.open = o.open;
    items.push_back(std::move(b));
  }
  return items;
}

void TDocument::NumberOutlineRoot(TPdfWriter& w) {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.outlineobj = plan.outlinegen = 0;
  plan.newoutline = false;
  int32_t obj = 0, gen = 0;
  if (outsetted && RewritableNumber(w, outobj)) {
    plan.outlineobj = outobj;
    plan.outlinegen = outgen;
  } else if (pagessetted && SetAsideOutlineRoot(w, obj, gen)) {
    plan.outlineobj = obj;
    plan.outlinegen = gen;
  } else if (pagessetted && !BookmarkTree().empty()) {
    // No outline root where the source had none, unless there are bookmarks to hang on it.
    plan.outlineobj = ++w.lastobjnr;
    plan.newoutline = true;
  }
  plan.outlinesend = w.lastobjnr;
}

bool TDocument::SetAsideOutlineRoot(const TPdfWriter& w, int32_t& obj, int32_t& gen) {
  // The catalog's first /Outlines entry, as the reading takes it.
  obj = gen = 0;
  const int32_t saved = fpos;
  if (rootsetted && findobjstart(rootobj, rootgen)) {
    TDirsScope scope(*this);
    ReadDictToDirs();
    for (uint32_t k = 0; k < dirs->Count() && obj == 0; ++k) {
      const std::vector<std::string>& t = (*dirs)[k].tokens;
      if (t.empty() || t[0] != "/Outlines") continue;
      if (t.size() != 4 || t[3] != "R" || !ParseInteger(t[1], obj) || !ParseInteger(t[2], gen)) obj = -1;
    }
  }
  // Only an Outlines dictionary of its own, under the generation the table gives it.
  bool root = false;
  if (obj > 0 && RewritableNumber(w, obj) && objs[static_cast<size_t>(obj)].kind != 2 &&
      objs[static_cast<size_t>(obj)].gen == gen && findobjstart(obj, gen)) {
    const TObjEntry& e = objs[static_cast<size_t>(obj)];
    const TObjectExtent x = FindObjectExtent(fi, e.offset, flen, {});
    TPdfLexer lex(fi, x.bodystart, flen);
    if (x.found && !x.stream && lex.Next().kind == TPdfLexToken::kDictOpen) {
      TDirsScope scope(*this);
      ReadDictToDirs();
      for (uint32_t k = 0; k < dirs->Count() && !root; ++k) {
        const std::vector<std::string>& t = (*dirs)[k].tokens;
        root = t.size() == 2 && t[0] == "/Type" && t[1] == "/Outlines";
      }
    }
  }
  fpos = saved;
  return root;
}

bool TDocument::OutputPageNumber(const TPdfWriter& w, uint32_t index) const {
  if (index >= pages.Count()) return false;
  const TPageRec& page = pages[index];
  if (page.deleted || page.obj <= 0) return false;
  // The page writer gives a page another number when its own is taken (by the Pages node, an
  // earlier page, an object written already); a bookmark then has no sure target.
  if (pagessetted && page.obj == w.pagesnodeobj) return false;
  if (w.written.count(page.obj)) return false;
  for (uint32_t p = 0; p < index; ++p)
    if (!pages[p].deleted && pages[p].obj == page.obj) return false;
  return true;
}

bool TDocument::KeptDestinationLeadsToLivePage(const TPdfWriter& w, const std::string& text) const {
  const std::optional<int32_t> obj = DestinationPageObject(text);
  if (!obj) return true;  // a named destination, or one not naming a page of this file
  bool page = false;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (pages[p].obj != *obj) continue;
    page = true;
    if (!pages[p].deleted) return OutputPageNumber(w, p);
  }
  return !page;
}

void TDocument::WriteOutlines(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.outlineobj <= 0 || w.aborted) {
    w.lastobjnr = std::max(w.lastobjnr, plan.outlinesend);
    return;
  }
  const std::vector<TBookmarkItem> tree = BookmarkTree();
  // Children of each node (index + 1; 0 holds the top level), in their order.
  std::vector<std::vector<int32_t>> children(tree.size() + 1);
  for (size_t i = 0; i < tree.size(); ++i) {
    const int32_t parent = tree[i].parent;
    const bool valid = parent >= 0 && static_cast<size_t>(parent) < i;
    children[valid ? static_cast<size_t>(parent) + 1 : 0].push_back(static_cast<int32_t>(i));
  }
  // Items shown below each node when it is open (ISO 32000-1 12.3.3): its children and what its
  // open children show; an item's /Count is that number, negative while the item is closed.
  std::vector<int32_t> shown(tree.size() + 1, 0);
  for (size_t i = tree.size(); i-- > 0;) {
    for (const int32_t kid : children[i + 1]) {
      const size_t k = static_cast<size_t>(kid);
      shown[i + 1] += 1 + (tree[k].open ? shown[k + 1] : 0);
    }
  }
  for (const int32_t kid : children[0]) {
    const size_t k = static_cast<size_t>(kid);
    shown[0] += 1 + (tree[k].open ? shown[k + 1] : 0);
  }
  // The file's own item numbers that nothing of this save writes: the items take them first.
  std::vector<int32_t> reuse;
  std::unordered_set<int32_t> seen;
  for (uint32_t i = 0; i < oldouts.Count() && reuse.size() < tree.size(); ++i) {
    const int32_t n = oldouts[i].obj;
    if (n <= 0 || n >= aobs || w.written.count(n) || w.IsPageNumber(n) || n == w.pagesnodeobj ||
        n == plan.infoobj || !seen.insert(n).second)
      continue;
    reuse.push_back(n);
  }
  const int32_t base = w.extraobjnr;
  // The number of the item written ordinal-th (from 1).
  auto number = [&](int32_t ordinal) {
    const auto r = static_cast<int32_t>(reuse.size());
    return ordinal <= r ? reuse[static_cast<size_t>(ordinal - 1)] : base + ordinal - r;
  };
  const std::string root = std::to_string(plan.outlineobj) + " " + std::to_string(plan.outlinegen) + " R";
  w.objpos = w.out.Position();
  w.StartObject(plan.outlineobj, plan.outlinegen);
  w.WritePDFLine("<<");
  w.WritePDFLine("/Type /Outlines");
  w.WritePDFLine("/Count " + std::to_string(shown[0]));
  const auto top = static_cast<int32_t>(children[0].size());
  if (top > 0) {
    w.WritePDFLine("/First " + std::to_string(number(1)) + " 0 R");
    w.WritePDFLine("/Last " + std::to_string(number(top)) + " 0 R");
  }
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");

  // Runs of siblings in queue order: every item is written under the number its parent's
  // /First and /Last and its siblings' /Prev and /Next name.
  struct TRun {
    int32_t parent;  // node index, -1 for the top level
    int32_t parentobj;
  };
  std::deque<TRun> queue;
  if (top > 0) queue.push_back({-1, plan.outlineobj});
  int32_t lastitem = top;
  int32_t next = 0;
  while (!queue.empty()) {
    const TRun run = queue.front();
    queue.pop_front();
    const std::vector<int32_t>& run_items = children[static_cast<size_t>(run.parent + 1)];
    const auto n = static_cast<int32_t>(run_items.size());
    for (int32_t i = 0; i < n; ++i) {
      const TBookmarkItem& item = tree[static_cast<size_t>(run_items[static_cast<size_t>(i)])];
      const int32_t k = ++next;
      w.StartObject(number(k), 0);
      w.WritePDFLine("<<");
      w.WritePDFLine("/Title " + TextStringLiteral(item.title));
      w.WritePDFLine("/Parent " + (run.parent < 0 ? root : std::to_string(run.parentobj) + " 0 R"));
      if (i > 0) w.WritePDFLine("/Prev " + std::to_string(number(k - 1)) + " 0 R");
      if (i < n - 1) w.WritePDFLine("/Next " + std::to_string(number(k + 1)) + " 0 R");
      if (item.hasdata) {
        const TBookData& d = item.data;
        if (d.gotopage) {
          const int32_t index = d.pagenr - 1;
          if (d.pagenr >= 1 && OutputPageNumber(w, static_cast<uint32_t>(index))) {
            const TPageRec& page = pages[static_cast<uint32_t>(index)];
            w.WritePDFLine("/Dest [ " + std::to_string(page.obj) + " " + std::to_string(page.gen) + " R /XYZ " +
                           CommaToPoint(FloatToPlainText(d.xp)) + " " +
                           CommaToPoint(FloatToPlainText(page.pagebox.y2 - d.yp)) + " null ]");
          }
        } else {
          for (const std::u16string* text : {&d.a, &d.dest, &d.se}) {
            if (text->empty()) continue;
            const std::string bytes = WideToByteString(*text);
            if (IsWholeValueText(bytes) && KeptDestinationLeadsToLivePage(w, bytes)) w.WritePDFLine(bytes);
          }
        }
      }
      const std::vector<int32_t>& kids = children[static_cast<size_t>(run_items[static_cast<size_t>(i)]) + 1];
      const auto c = static_cast<int32_t>(kids.size());
      if (c > 0) {
        const int32_t count = shown[static_cast<size_t>(run_items[static_cast<size_t>(i)]) + 1];
        w.WritePDFLine("/Count " + std::to_string(item.open ? count : -count));
        w.WritePDFLine("/First " + std::to_string(number(lastitem + 1)) + " 0 R");
        w.WritePDFLine("/Last " + std::to_string(number(lastitem + c)) + " 0 R");
        queue.push_back({run_items[static_cast<size_t>(i)], number(k)});
        lastitem += c;
      }
      w.WritePDFLine(">>");
      w.WritePDFLine("endobj");
    }
  }
  if (next > 0) w.extraobjnr = std::max(w.extraobjnr, number(next));
  w.lastobjnr = std::max(w.lastobjnr, plan.outlinesend);
}

}  // namespace vellumor
