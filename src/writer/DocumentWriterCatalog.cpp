// How the document-level objects a save writes anew meet the kept copy: the source objects they
// replace are not copied, the ones they drop (deleted attachments and scripts, the old outline
// items, the old name-tree nodes) go unless a kept object still names them, and the catalog
// names the new ones. A catalog entry for an object that is written under a new number (none
// was there, or the old one was written in the catalog itself) is inserted, and an old entry of
// that key is disabled, so the catalog never holds a key twice.
#include "document/Document.h"
#include "writer/ObjectText.h"

namespace vellumor {

bool TDocument::RewritableNumber(const TPdfWriter& w, int32_t obj) const {
  if (obj <= 0 || static_cast<size_t>(obj) >= objs.size() || !objs[static_cast<size_t>(obj)].inuse) return false;
  if (obj == rootobj || (pagessetted && (obj == pagesobj || obj == w.pagesnodeobj)) || w.IsPageNumber(obj))
    return false;
  const TDocumentObjectsPlan& plan = w.docplan;
  for (int32_t taken : {plan.metadataobj, plan.namesobj, plan.embtree, plan.javatree, plan.outlineobj, plan.infoobj})
    if (taken == obj) return false;
  return true;
}

void TDocument::MarkDocumentObjectsNotToCopy(const TPdfWriter& w, std::unordered_set<int32_t>& donotcopy) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.writeinfo && plan.infoobj < aobs) donotcopy.insert(plan.infoobj);
  if (!plan.newmetadata && plan.metadataobj > 0) donotcopy.insert(plan.metadataobj);
  if (!plan.newnames && plan.namesobj > 0) donotcopy.insert(plan.namesobj);
  // Tree roots written over the file's own (a new number is above every number of the file).
  for (int32_t tree : {plan.embtree, plan.javatree})
    if (tree > 0 && tree < aobs) donotcopy.insert(tree);
  if (!plan.newoutline && plan.outlineobj > 0) donotcopy.insert(plan.outlineobj);
  // Streams that stay encrypted are copied only together with their encryption dictionary, never
  // as if they were data; decrypted ones are written anew under their numbers.
  if (!lockedattachments.KeptOnSave())
    for (const auto& [obj, gen] : lockedattachments.streams) donotcopy.insert(obj);
}

void TDocument::AddDocumentObjectCandidates(const TPdfWriter& w, std::unordered_set<int32_t>& candidates) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.namesobj > 0) {
    auto drop = [&](const TNamedStream& e) {
      if (e.added) return;
      if (e.dictobj > 0) candidates.insert(e.dictobj);
      if (e.streamknown && e.streamobj > 0) candidates.insert(e.streamobj);
    };
    for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i)
      if (EmbeddedFiles[i].deleted) drop(EmbeddedFiles[i]);
    for (int32_t i : plan.leftout) drop(EmbeddedFiles[static_cast<uint32_t>(i)]);
    for (uint32_t i = 0; i < java.Count(); ++i)
      if (java[i].deleted) drop(java[i]);
    // The old trees' nodes; the new trees list what stays.
    if (embsetted && embsettedknowobj)
      for (int32_t n : NameTreeNodes(embsettedobj, embsettedgen)) candidates.insert(n);
    if (javasetted && javasettedknowobj)
      for (int32_t n : NameTreeNodes(javasettedobj, javasettedgen)) candidates.insert(n);
    // A root the new tree is written over is replaced, not dropped: nothing may bring it back.
    candidates.erase(plan.embtree);
    candidates.erase(plan.javatree);
  }
  if (plan.outlineobj > 0)
    for (uint32_t i = 0; i < oldouts.Count(); ++i) candidates.insert(oldouts[i].obj);
}

std::vector<int32_t> TDocument::CatalogKeyPositions(std::string_view key) {
  std::vector<int32_t> found;
  const int32_t saved = fpos;
  if (rootsetted && findobjstart(rootobj, rootgen)) {
    TDirsScope scope(*this);
    ReadDictToDirs();
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const TDirEntry& e = (*dirs)[k];
      if (!e.tokens.empty() && e.tokens[0] == key) found.push_back(e.keypos);
    }
  }
  fpos = saved;
  return found;
}

void TDocument::CollectCatalogEntryPatches(TPdfWriter& w) {
  if (!pagessetted) return;
  const TDocumentObjectsPlan& plan = w.docplan;
  struct TNew {
    bool isnew;
    int32_t obj;
    const char* key;
  };
  // In the order the catalog receives them, in front of its /Pages entry.
  const TNew entries[] = {{plan.newnames, plan.namesobj, "/Names"},
                          {plan.newmetadata, plan.metadataobj, "/Metadata"},
                          {plan.newoutline, plan.outlineobj, "/Outlines"}};
  std::string text;
  for (const TNew& e : entries) {
    if (!e.isnew || e.obj <= 0) continue;
    text += std::string(e.key) + " " + std::to_string(e.obj) + " 0 R\r\n";
    for (int32_t pos : CatalogKeyPositions(e.key)) {
      TPatch disable;
      disable.pos = pos + 1;
      disable.kind = TPatch::kCatalogDisableKey;
      w.patches.push_back(disable);
    }
  }
  text += OutputIntentCatalogEntry();
  if (text.empty() || Namesinsertpos <= 0 || Namesinsertpos >= flen) return;
  TPatch insert;
  insert.pos = Namesinsertpos;
  insert.kind = TPatch::kInsertText;
  w.patches.push_back(insert);
  w.insertions[Namesinsertpos] += text;
}

}  // namespace vellumor
