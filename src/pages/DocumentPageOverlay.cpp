// One page's content painted onto another page: used to paste what another instance copied (it
// arrives as a page appended to the document) and to put letter paper behind every page. The
// source page's resources are registered under new names valid on every page, exactly as the
// content of a split form is, so the writer needs nothing of its own for them.
#include <string>
#include <vector>

#include "core/Limits.h"
#include "document/Document.h"
#include "interpret/ResourceRenaming.h"
#include "pages/PageOverlay.h"

namespace vellumor {

namespace {

// The registering owner of a page's resources: below every form or pattern index.
int32_t OverlayOwner(int32_t page) { return -2 - page; }

void OverlayAppend(std::vector<uint8_t>& out, const char* text) {
  for (const char* c = text; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
}

}  // namespace

int32_t OverlayPageContent(TDocument& d, int32_t from, int32_t to, bool toback) {
  const auto count = static_cast<int32_t>(d.pages.Count());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return -1;
  TPageRec& source = d.pages[static_cast<uint32_t>(from)];
  TPageRec& target = d.pages[static_cast<uint32_t>(to)];
  if (!source.contentdecoded || !target.contentdecoded) return -1;

  // Each category dictionary of the source page, in the order of TRessRename's kinds.
  const struct {
    bool has;
    int32_t pos;
  } categories[7] = {{source.hascolorspace, source.colorspacepos}, {source.hasxobject, source.xobjectpos},
                     {source.hasextgstate, source.extgstatepos},   {source.hasfont, source.fontpos},
                     {source.haspattern, source.patternpos},       {source.hasshading, source.shadingpos},
                     {source.hasproperties, source.propertiespos}};
  const int32_t owner = OverlayOwner(from);
  for (int k = 0; k < 7; ++k) {
    if (!categories[k].has || categories[k].pos <= 0) continue;
    // The cache is of the positions of the file read when it was filled: this one may be newer.
    d.resentrycache.erase(categories[k].pos);
    d.ParseKind(k + 1, categories[k].pos, owner, false);
  }
  d.MergeDuplicateRenames();

  const std::vector<uint8_t>& bytes = source.content.Bytes();
  const size_t length = std::min(bytes.size(), static_cast<size_t>(std::max(source.contentlen, 0)));
  std::vector<uint8_t> pasted;
  if (const std::optional<TOwnerRenames> renames = OwnerRenames(d, owner, false)) {
    TPdfFile scratch;
    pasted = RenameResourceNames(scratch, bytes.data(), length, renames->maps);
  } else {
    pasted.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }
  // A "q" the source leaves open must not reach into the content after it.
  auto pastedlen = static_cast<int32_t>(pasted.size());
  d.GleicheSaveundRestoreAus(pasted, pastedlen);
  pasted.resize(static_cast<size_t>(std::max(pastedlen, 0)));

  const std::vector<uint8_t>& old = target.content.Bytes();
  const size_t oldlen = std::min(old.size(), static_cast<size_t>(std::max(target.contentlen, 0)));
  if (static_cast<int64_t>(oldlen) + static_cast<int64_t>(pasted.size()) + 16 > limits::kMaxDecodedStreamBytes) return -1;
  std::vector<uint8_t> out;
  out.reserve(oldlen + pasted.size() + 16);
  auto wrapped = [&out](const uint8_t* data, size_t n) {
    OverlayAppend(out, "\rq\r\n");
    out.insert(out.end(), data, data + n);
    OverlayAppend(out, "\rQ\r\n");
  };
  int32_t start = 0;
  if (toback) {
    wrapped(pasted.data(), pasted.size());
    wrapped(old.data(), oldlen);
  } else {
    wrapped(old.data(), oldlen);
    start = static_cast<int32_t>(out.size());
    wrapped(pasted.data(), pasted.size());
  }
  d.ActivateRessourcenForSaveing(out.data(), static_cast<int32_t>(out.size()));
  target.contentlen = static_cast<int32_t>(out.size());
  target.content = std::move(out);
  target.changed = true;
  target.interpreted = false;
  target.repaintneeded = true;

  // Pictures the source page alone shows would go with it when it is removed; the target names
  // them now.
  for (uint32_t i = 0; i < d.bilder.Count(); ++i) {
    TBild& b = d.bilder[i];
    for (uint32_t u = 0; b.picpages && u < b.picpages->Count(); ++u)
      if ((*b.picpages)[u].page == from) b.donotdeletewhendeletepage = true;
  }
  return start;
}

}  // namespace vellumor
