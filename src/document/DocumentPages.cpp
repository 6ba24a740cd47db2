// Page loading: the page-tree walk, one page record per leaf, the page dictionaries, and the
// driver that then runs the readers of resources, contents, pictures and fonts.
//
// The walk keeps its own stack instead of rescanning a node list, and nothing here reads a
// dictionary once per page that is the same for every page (the root is read once): opening a
// file of 10,000 pages stays linear in its size. A /Pages node is read once, so a /Kids entry
// that names an ancestor (or any /Pages node already read) adds nothing. /CropBox and /Rotate
// are inherited down the tree like /MediaBox and /Resources (ISO 32000-1, 7.7.3.4).
#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document/DeferredLoading.h"
#include "document/Document.h"
#include "core/Limits.h"
#include "document/DictValues.h"

namespace vellumor {

namespace {

// A token is compared by its length first: most keys of a page differ from the one sought in it.
inline bool PageKeyIs(const std::string& token, std::string_view key) { return std::string_view(token) == key; }

// 360 is subtracted while the value is above 360 and added while it is below 0: the result
// lies in 0..360, and 360 stays 360.
int32_t NormalizeRotation(int32_t r) {
  if (r > 360) r = (r - 1) % 360 + 1;
  if (r < 0) {
    r %= 360;
    if (r < 0) r += 360;
  }
  return r;
}

// The /MediaBox or /CropBox of the cursor's dictionary (numbers direct or through references).
// Result -1 when the entry is no array (it is then ignored), else the count of numbers read in
// order before the first that does not parse (at most 4).
int ReadBoxValues(TPdfFile& f, const std::vector<std::string>& t, float out[4]) {
  std::array<double, 4> v{};
  const int n = ResolvedArrayNumbers(f, t, v);
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(v[static_cast<size_t>(i)]);
  return n;
}

// A media box without area is taken as US Letter, as other readers do; a crop box without area
// counts as absent (the media box shows).
bool EmptyBox(const TPageBox& b) { return b.x1 == b.x2 || b.y1 == b.y2; }
constexpr TPageBox kLetterBox{0, 0, 612, 792};

void StoreBox(TPageBox& box, const float v[4], int n) {
  float* fields[4] = {&box.x1, &box.y1, &box.x2, &box.y2};
  for (int i = 0; i < n; ++i) *fields[i] = v[i];
}

// /Rotate of the cursor's dictionary, direct or through a reference; false when it is no integer.
bool ReadRotateValue(TPdfFile& f, const std::vector<std::string>& t, int32_t& r) {
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen)) return false;
    const int32_t saved = f.fpos;
    bool ok = f.findobjstart(obj, gen) && TPdfFile::ParseInteger(f.ReadToken(), r);
    f.fpos = saved;
    return ok;
  }
  return t.size() >= 2 && TPdfFile::ParseInteger(t[1], r);
}

// The page dictionaries the tree walk parsed, by object number, for ReadPageDicts to take
// instead of parsing each a second time: on a file of 14,000 pages the second parse was a
// seventh of the opening. Set only while LoadPages runs on this thread.
struct TLeafDict {
  int32_t gen = 0;
  int32_t pos = 0;     // where the parse started
  int32_t endpos = 0;  // and where it left the cursor
  std::vector<TDirEntry> entries;
};
using TLeafDicts = std::unordered_map<int32_t, TLeafDict>;
thread_local TLeafDicts* leafdicts = nullptr;

// The root's one parse serves the whole walk: a long book's root lists every page in /Kids,
// and parsing it again for the page-root check and for the pages' copied entries was as costly
// as the walk itself. Set only while LoadPages runs on this thread.
struct TRootParse {
  bool next = false;       // the next ReadPageTree reads the root
  bool checkpage = false;  // and sees first whether the catalog named a page instead
  bool ispage = false;     // it did, and that page names its /Parent:
  int32_t parentobj = 0, parentgen = 0, parentkeypos = 0;
  bool read = false;  // entries holds the root's entries but /MediaBox and /Kids
  std::vector<std::vector<std::string>> entries;
};
thread_local TRootParse* rootparse = nullptr;

class TLeafDictsScope {
 public:
  TLeafDictsScope() : saved_(leafdicts), savedroot_(rootparse) {
    leafdicts = &own_;
    rootparse = &root_;
  }
  ~TLeafDictsScope() {
    leafdicts = saved_;
    rootparse = savedroot_;
  }
  TLeafDictsScope(const TLeafDictsScope&) = delete;
  TLeafDictsScope& operator=(const TLeafDictsScope&) = delete;

 private:
  TLeafDicts own_;
  TLeafDicts* saved_;
  TRootParse root_;
  TRootParse* savedroot_;
};

// A dictionary with /Type /Page and a /Parent reference (the last one counts): the page a
// catalog named instead of the root of its page tree.
bool PageWithParent(const TDynaArray<TDirEntry>& list, TRootParse& root) {
  bool ispage = false;
  for (uint32_t k = 0; k < list.Count(); ++k) {
    const std::vector<std::string>& t = list[k].tokens;
    if (t.size() >= 2 && t[0] == "/Type" && t[1] == "/Page") ispage = true;
  }
  if (!ispage) return false;
  for (uint32_t k = 0; k < list.Count(); ++k) {
    const TDirEntry& e = list[k];
    const std::vector<std::string>& t = e.tokens;
    int32_t a = 0, b = 0;
    if (t.size() >= 4 && t[0] == "/Parent" && t[3] == "R" && TPdfFile::ParseInteger(t[1], a) &&
        TPdfFile::ParseInteger(t[2], b)) {
      root.ispage = true;
      root.parentobj = a;
      root.parentgen = b;
      root.parentkeypos = e.keypos;
    }
  }
  return root.ispage;
}

}  // namespace

void TDocument::InitPageRec(TPageRec& page) {
  // A page's lists hold a few records each: small growth steps keep a file of many pages from
  // taking a block of 100 records for every list of every page.
  page.resdirs = std::make_unique<TDynaArray<TPackedEntry>>();
  page.resdirs->SetBufferSize(16);
  page.cachebit = NewPageBitmap();
  page.annots = std::make_unique<TDynaArray<TComment>>(&acom);
  page.annots->SetBufferSize(8);
  page.contentrefs = std::make_unique<TDynaArray<TContentRef>>(&acon);
  page.contentrefs->SetBufferSize(4);
  // The undo levels' annotation copies are made when a level is saved: a file of many pages
  // would otherwise start with twenty empty lists a page.
}

std::vector<TPageTreeNode> TDocument::OrphanPageNodes() {
  std::vector<std::pair<int32_t, TPageTreeNode>> found;  // file offset, node
  std::vector<std::pair<int32_t, int32_t>> candidates;   // number, generation
  objs.ForEachStored([&](size_t n, const TObjEntry& e) {
    if (n >= 1 && e.inuse && e.kind != 2) candidates.emplace_back(static_cast<int32_t>(n), e.gen);
  });
  const bool erbefore = er;
  const int32_t saved = fpos;
  for (const auto& [n, gen] : candidates) {
    if (!findobjstart(n, gen)) continue;
    bool ispage = false, child = false;
    ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
      const auto& t = e.tokens;
      int32_t a = 0, b = 0;
      if (t.size() >= 2 && t[0] == "/Type" && t[1] == "/Page") ispage = true;
      if (t.size() >= 4 && t[0] == "/Parent" && t[3] == "R" && ParseInteger(t[1], a) && ParseInteger(t[2], b) &&
          a == pagesobj)
        child = true;
    });
    if (ispage && child) {
      TPageTreeNode node;
      node.obj = n;
      node.gen = gen;
      node.depth = 1;
      found.emplace_back(objs[static_cast<size_t>(n)].offset, std::move(node));
    }
  }
  er = erbefore;
  fpos = saved;
  std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<TPageTreeNode> nodes;
  for (auto& f : found) nodes.push_back(std::move(f.second));
  return nodes;
}

void TDocument::LoadPages() {
  std::vector<TPageTreeNode> nodes;
  TLeafDictsScope leafscope;
  // The window's start-up shows page 1 from the first leaf alone (DeferredLoading.h).
  const bool firstpage = OpeningFirstPageOnly(*this);
  TPageTreeKids kids;
  TPageTreeNode root;
  pagesrootmissing = !findobjstart(pagesobj, pagesgen);
  if (!pagesrootmissing) {
    rootparse->next = rootparse->checkpage = true;
    ReadPageTree(root, kids);
    if (rootparse->ispage) {
      // A catalog whose /Pages names a page instead of the root of the page tree: the page's
      // /Parent is the root.
      pagemodeinsertpos = acroforminsertpos = Namesinsertpos = metadatainsertpos = outlinesinsertpos =
          rootparse->parentkeypos;
      pagesobj = rootparse->parentobj;
      pagesgen = rootparse->parentgen;
      pagessetted = true;
      pagesrootmissing = !findobjstart(pagesobj, pagesgen);
      if (!pagesrootmissing) {
        rootparse->next = true;
        ReadPageTree(root, kids);
      }
    }
  }
  if (pagesrootmissing) {
    // The catalog's /Pages names no object (017-unreadable-meta-data.pdf lost its root in an
    // update); the page objects still name it as their /Parent, so they are the pages, in the
    // order the file holds them.
    nodes = OrphanPageNodes();
    if (firstpage && nodes.size() > 1) nodes.resize(1);
  } else {
    // Object numbers of the /Pages nodes read so far, the root first.
    std::unordered_set<int32_t> pagesread{pagesobj};
    // A node's kids wait as one entry, the next to visit at its top: a record is made for a kid
    // only when the walk reaches it, so page 1 of a long book costs no record per page.
    struct TWaitingKids {
      TPageTreeKids kids;
      size_t next = 0;
    };
    std::vector<TWaitingKids> stack;
    auto pushKids = [&] {
      if (!kids.refs.empty()) stack.push_back({std::move(kids), 0});
      kids = TPageTreeKids();
    };
    pushKids();
    // Depth first, kids in /Kids order: the nodes come out in pre-order, the leaves in page order.
    while (!stack.empty()) {
      TWaitingKids& top = stack.back();
      TPageTreeNode node = top.kids.inherited;
      std::tie(node.obj, node.gen) = top.kids.refs[top.next];
      if (++top.next == top.kids.refs.size()) stack.pop_back();
      if (node.depth > limits::kMaxPageTreeDepth) {
        limits::Tripped("MaxPageTreeDepth");
        er = true;
        continue;
      }
      if (pagesread.count(node.obj)) continue;
      node.visited = true;
      if (!findobjstart(node.obj, node.gen)) {
        er = true;  // it stays a page of its own, without content
        nodes.push_back(std::move(node));
        if (firstpage) break;
        continue;
      }
      node.haskids = ReadPageTree(node, kids);
      node.ispagesnode = cannotfindrealpageobject;
      if (node.haskids || node.ispagesnode) pagesread.insert(node.obj);
      const bool leaf = !node.haskids && !node.ispagesnode;
      nodes.push_back(std::move(node));
      if (leaf && firstpage) break;
      pushKids();
    }
  }

  ReadPageDicts(nodes);
  nodes.clear();
  nodes.shrink_to_fit();
  if (leafdicts) leafdicts->clear();

  ReadPageResources();
  LoadPageResources();

  for (int32_t round = 1;; ++round) {
    ReadInExtGState();
    ReadInProperties();
    ReadinPatterns();
    ReadinShadings();
    LoadAllPictures();
    if (round >= limits::kMaxSoftMaskRounds) {
      limits::Tripped("MaxSoftMaskRounds");
      break;
    }
    if (!SoftMaskPass()) break;
  }

  ReadInColors();
  ReadFonts();
  // Graphics states met late (those of patterns' and forms' resources) bring their soft-mask
  // groups as new picture records: those are read like the others, or the masks paint nothing.
  for (int32_t round = 0; round < limits::kMaxSoftMaskRounds; ++round) {
    const uint32_t known = bilder.Count();
    ReadInExtGState();
    if (bilder.Count() == known) break;
    LoadAllPictures();
  }
  ReadInProperties();
  ReadinPatterns();
  ReadinShadings();

  for (uint32_t i = 0; i < pages.Count(); ++i) {
    pages.GetObject(i);
    InterPretComAppearances();
  }
}

bool TDocument::ReadPageTree(TPageTreeNode& node, TPageTreeKids& kids) {
  TDirsScope scope(*this);
  const int32_t start = fpos;
  const bool erbefore = er;
  ReadDictToDirs();
  const int32_t end = fpos;
  TDynaArray<TDirEntry>& list = *dirs;
  if (rootparse && rootparse->next) {
    rootparse->next = false;
    const bool check = std::exchange(rootparse->checkpage, false);
    if (check && PageWithParent(list, *rootparse)) return false;
    rootparse->read = true;
    rootparse->entries.clear();
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const auto& t = list[i].tokens;
      if (!t.empty() && (PageKeyIs(t[0], "/MediaBox") || PageKeyIs(t[0], "/Kids"))) continue;
      rootparse->entries.push_back(t);
    }
  }

  cannotfindrealpageobject = false;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const auto& t = list[i].tokens;
    if (t.size() >= 2 && PageKeyIs(t[0], "/Type") && PageKeyIs(t[1], "/Pages")) cannotfindrealpageobject = true;
  }

  // A node's own /Resources tokens are copied only when kids inherit them or the node does not
  // find their dictionary: a page with its own resources reads them from its position.
  const std::vector<std::string>* ownres = nullptr;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const TDirEntry& e = list[i];
    const auto& t = e.tokens;
    if (t.empty()) continue;
    float v[4];
    if (PageKeyIs(t[0], "/Resources")) {
      ownres = &t;
      int32_t pos = 0;
      if (ResolveDictPosition(*this, e, pos)) {
        node.respos = pos;
        node.hasresources = true;
        node.ownresources = true;
      }
    } else if (PageKeyIs(t[0], "/MediaBox")) {
      int n = ReadBoxValues(*this, t, v);
      if (n < 0) continue;
      node.hasmediabox = true;
      StoreBox(node.mediabox, v, n);
      if (n == 4) NormalizeBox(node.mediabox);
      if (n == 4 && EmptyBox(node.mediabox)) node.mediabox = kLetterBox;
    } else if (PageKeyIs(t[0], "/CropBox")) {
      int n = ReadBoxValues(*this, t, v);
      if (n < 0) continue;
      StoreBox(node.cropbox, v, n);
      if (n == 4) {
        NormalizeBox(node.cropbox);
        node.hascropbox = !EmptyBox(node.cropbox);
      }
    } else if (PageKeyIs(t[0], "/Rotate")) {
      int32_t r = 0;
      if (ReadRotateValue(*this, t, r)) {
        node.rotate = NormalizeRotation(r);
        node.hasrotate = true;
      }
    }
  }

  if (ownres && !node.ownresources) node.restokens = std::make_shared<const std::vector<std::string>>(*ownres);

  bool inserted = false;
  auto addKid = [&](const std::string& obj, const std::string& gen) {
    if (!inserted) {
      TPageTreeNode& k = kids.inherited;
      k = TPageTreeNode();
      k.restokens = ownres && node.ownresources ? std::make_shared<const std::vector<std::string>>(*ownres)
                                                : node.restokens;
      k.respos = node.respos;
      k.hasresources = node.hasresources;
      k.hasmediabox = node.hasmediabox;
      k.mediabox = node.mediabox;
      k.hascropbox = node.hascropbox;
      k.cropbox = node.cropbox;
      k.hasrotate = node.hasrotate;
      k.rotate = node.rotate;
      k.depth = node.depth + 1;
    }
    auto& [o, g] = kids.refs.emplace_back(0, 0);
    if (ParseInteger(obj, o)) ParseInteger(gen, g);
    inserted = true;
  };
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const auto& t = list[i].tokens;
    if (t.size() <= 2 || !PageKeyIs(t[0], "/Kids")) continue;
    if (PageKeyIs(t[1], "[")) {
      const size_t n = (t.size() - 3) / 3;
      for (size_t j = 1; j <= n; ++j)
        if (PageKeyIs(t[3 * j + 1], "R")) addKid(t[3 * j - 1], t[3 * j]);
      continue;
    }
    int32_t obj = 0, gen = 0;
    if (!ParseInteger(t[1], obj) || !ParseInteger(t[2], gen)) continue;
    const int32_t saved = fpos;
    if (findobjstart(obj, gen) && ReadToken() == "[") {
      ReadReferenceArray(*this, addKid);
    }
    fpos = saved;
  }
  // A leaf read without fault keeps its entries for ReadPageDicts (the root has no object
  // number here and is no leaf).
  if (leafdicts && !inserted && !cannotfindrealpageobject && node.obj > 0 && (erbefore || !er)) {
    TLeafDict& d = (*leafdicts)[node.obj];
    d.gen = node.gen;
    d.pos = start;
    d.endpos = end;
    d.entries.clear();
    d.entries.reserve(list.Count());
    for (uint32_t i = 0; i < list.Count(); ++i) d.entries.push_back(std::move(list[i]));
  }
  return inserted;
}

void TDocument::ReadPageDicts(const std::vector<TPageTreeNode>& nodes) {
  uint32_t leaves = 0;
  for (const auto& node : nodes)
    if (!node.haskids && !node.ispagesnode) ++leaves;
  // One block for all pages instead of a move of every record at each growth step.
  const uint32_t step = pages.BufferSize();
  pages.SetBufferSize((pages.Count() + leaves + step - 1) / step * step);

  for (const auto& node : nodes) {
    if (node.haskids || node.ispagesnode) continue;
    TPageRec* page = pages.Add();
    if (!page) break;
    InitPageRec(*page);
    page->pagebox = page->mediabox = TPageBox{0, 0, 594, 842};
    if (node.hasmediabox) page->pagebox = page->mediabox = node.mediabox;
    if (node.hascropbox) {
      page->cropbox = node.cropbox;
      page->hascropbox = true;
    }
    if (node.hasrotate) page->rotate = node.rotate;
    page->obj = node.obj;
    page->gen = node.gen;
    if (!node.ownresources) {
      static const std::vector<std::string> none;
      if (TPackedEntry* e = page->resdirs->Add()) e->Assign(node.restokens ? *node.restokens : none);
      page->respos = node.respos;
      page->hasresources = node.hasresources;
    }
  }
  pages.SetBufferSize(step);

  AddToStatusMemo(MessageText(6) + NumberText(pages.Count()));

  // The root's entries go into every page's copied entries: read them once. Its /Kids is left
  // out: it belongs to no page, and copying it into each would grow with the square of the
  // page count.
  std::vector<std::vector<std::string>> rootentries;
  bool rootfound = false;
  if (rootparse && rootparse->read) {
    rootentries = std::move(rootparse->entries);
    rootfound = true;
  } else {
    const int32_t saved = fpos;
    if (findobjstart(pagesobj, pagesgen)) {
      rootfound = true;
      ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
        const auto& t = e.tokens;
        if (!t.empty() && (PageKeyIs(t[0], "/MediaBox") || PageKeyIs(t[0], "/Kids"))) return;
        rootentries.push_back(t);
      });
    }
    fpos = saved;
  }

  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TPageRec& page = *pages.GetObject(p);
    if (!findobjstart(page.obj, page.gen)) {
      er = true;
      continue;
    }
    {
      TDirsScope scope(*this);
      // The walk's parse of the same object at the same place, else a parse of it now; a page
      // named twice in the tree finds its entries taken and parses again.
      auto leaf = leafdicts ? leafdicts->find(page.obj) : TLeafDicts::iterator{};
      if (leafdicts && leaf != leafdicts->end() && leaf->second.gen == page.gen && leaf->second.pos == fpos) {
        for (TDirEntry& e : leaf->second.entries) {
          TDirEntry* d = dirs->Add();
          if (!d) {
            er = true;  // as the parse does when the table cannot grow
            break;
          }
          *d = std::move(e);
        }
        fpos = leaf->second.endpos;
        leafdicts->erase(leaf);
      } else {
        ReadDictToDirs();
      }
      TDynaArray<TDirEntry>& list = *dirs;
      for (uint32_t i = 0; i < list.Count(); ++i) {
        const TDirEntry& e = list[i];
        const auto& t = e.tokens;
        if (t.empty()) continue;
        if (PageKeyIs(t[0], "/MediaBox")) {
          ReadMediaBox(e);
        } else if (PageKeyIs(t[0], "/CropBox")) {
          ReadCropBox(e);
        } else if (PageKeyIs(t[0], "/Resources")) {
          int32_t pos = 0;
          if (ResolveDictPosition(*this, e, pos)) {
            page.respos = pos;
            page.hasresources = true;
            page.ownresources = true;
          }
        } else if (PageKeyIs(t[0], "/Rotate")) {
          int32_t r = page.rotate;
          ReadRotateValue(*this, t, r);
          page.rotate = NormalizeRotation(r);
        } else if (PageKeyIs(t[0], "/Contents") && t.size() >= 4) {
          ReadContentsRefs(e);
        } else if (PageKeyIs(t[0], "/Annots") && t.size() >= 4) {
          ReadPageAnnots(e);
        }
      }
      for (uint32_t i = 0; i < list.Count(); ++i)
        if (TPackedEntry* copy = page.resdirs->Add()) copy->Assign(list[i].tokens);
    }
    if (!rootfound) {
      if (!pagesrootmissing) er = true;
      continue;
    }
    for (const auto& t : rootentries) {
      if (TPackedEntry* copy = page.resdirs->Add()) copy->Assign(t);
    }
  }
}

void TDocument::ReadMediaBox(const TDirEntry& entry) {
  if (!apage) return;
  float v[4];
  int n = ReadBoxValues(*this, entry.tokens, v);
  if (n < 0) return;
  StoreBox(apage->pagebox, v, n);
  StoreBox(apage->mediabox, v, n);
  if (n == 4) {
    NormalizeBox(apage->mediabox);
    NormalizeBox(apage->pagebox);
    if (EmptyBox(apage->mediabox)) apage->pagebox = apage->mediabox = kLetterBox;
  }
}

void TDocument::ReadCropBox(const TDirEntry& entry) {
  if (!apage) return;
  float v[4];
  int n = ReadBoxValues(*this, entry.tokens, v);
  if (n < 0) return;
  StoreBox(apage->cropbox, v, n);
  if (n == 4) {
    NormalizeBox(apage->cropbox);
    apage->hascropbox = !EmptyBox(apage->cropbox);
  }
}

bool TDocument::SoftMaskPass() {
  bool added = false;
  for (int64_t i = static_cast<int64_t>(bilder.Count()) - 1; i >= 0; --i) {
    TBild& b = bilder[static_cast<uint32_t>(i)];
    if (b.smaskinterpreted) continue;
    b.smaskinterpreted = true;
    if (!b.smasksetted) continue;
    const int32_t pos = b.smaskpos, obj = b.smaskobj, gen = b.smaskgen;
    TBild* mask = NewPictureRecord(pos, obj, gen);  // moves the records: b is not used below
    if (!mask) break;
    mask->bildisasmask = true;
    bilder[static_cast<uint32_t>(i)].smask = static_cast<int32_t>(bilder.Count());
    added = true;
  }
  return added;
}

void TDocument::ReleasePages() {
  // The interpreted objects and the undo order refer to pages: they go with them.
  texte.Clear();
  Ltexte.Clear();
  undopages.Clear();
  pages.Clear();
  // The current elements of the lists the pages owned point nowhere now.
  acon = nullptr;
  acom = nullptr;
  atextmark = nullptr;
  ackid = nullptr;
  aopt = nullptr;
  aapp = nullptr;
  aink = nullptr;
  if (!dirs || dirs->Count() == 0) adir = nullptr;
}

void TDocument::ReleaseResources() {
  for (uint32_t i = 0; i < bilder.Count(); ++i) DestBild(bilder[i]);
  bilder.Clear();
  fonts.Clear();
  fonts.SetBufferSize(100);  // the step grew with the last document's fonts
  colors.Clear();
  GStates.Clear();
  gscombined.clear();
  properties.Clear();
  patterns.Clear();
  shadings.Clear();
  ress.Clear();
  ares = nullptr;
  ressbyowner.clear();
  ressindexed = 0;
  resentrycache.clear();
  rescategorycache.clear();
  ressapp.Clear();
  aressapp = nullptr;
  dels.Clear();
  adels = nullptr;
  // The current elements of the lists the records owned point nowhere now.
  apicpage = nullptr;
  arre = nullptr;
  aname = nullptr;
  afpage = nullptr;
  achar = nullptr;
  aunicode = nullptr;
  aocgs = nullptr;
}

}  // namespace vellumor
