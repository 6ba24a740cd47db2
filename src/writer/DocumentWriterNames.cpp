// The Names dictionary and the two name trees the program manages: embedded files and
// document-level scripts, each written as one flat node whose /Names array is sorted by key
// (ISO 32000-1, 7.9.6). Entries kept from the source keep their key and value as read (a file
// specification or action written in the tree stays written there); only what the user added
// gets new objects. An embedded file the source encrypted on its own is written decrypted under
// its stream's number, or, when its password is refused, left out of the save at the user's
// word: its encrypted bytes never go into the file as if they were its data.
#include <algorithm>

#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "pages/CombinerText.h"
#include "writer/ObjectExtent.h"
#include "writer/ObjectText.h"

namespace vellumor {

namespace {

struct TTreeEntry {
  std::string key;    // the key's bytes, for the order
  std::string token;  // the key as written
  std::string value;
};

// The key of an entry: as the source wrote it when that is a whole string, else its name as
// UTF-16 with a byte-order mark.
TTreeEntry EntryKey(const TNamedStream& e) {
  TTreeEntry t;
  if (!e.added && !e.keytoken.empty()) {
    if (IsStringToken(e.keytoken) && IsWholeValueText(e.keytoken)) {
      t.key = StringTokenBytes(e.keytoken);
      t.token = e.keytoken;
      return t;
    }
  }
  t.key = WideToByteString(EncodePdfUtf16Bytes(e.name));
  t.token = LiteralToken(t.key);
  return t;
}

// Whether object obj of the file is a dictionary of its own (no stream): a tree root the save can
// write over.
bool PlainDictionaryObject(const TDocument& d, int32_t obj) {
  const TObjEntry& e = d.objs[static_cast<size_t>(obj)];
  if (e.kind == 2 || e.offset <= 0 || e.offset >= d.flen) return false;
  const TObjectExtent x = FindObjectExtent(d.fi, e.offset, d.flen, {});
  if (!x.found || x.stream) return false;
  TPdfLexer lex(d.fi, x.bodystart, d.flen);
  return lex.Next().kind == TPdfLexToken::kDictOpen;
}

void WriteTree(TPdfWriter& w, int32_t obj, std::vector<TTreeEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TTreeEntry& a, const TTreeEntry& b) { return a.key < b.key; });
  w.StartObject(obj, 0);
  w.WritePDFLine("<<");
  std::string names = "/Names [";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) names += ' ';
    names += entries[i].token + " " + entries[i].value;
  }
  w.WritePDFLine(names);
  w.WritePDFLine("]");
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

// The value of a kept entry: its reference, or the dictionary written in the tree.
std::string KeptValue(const TNamedStream& e) {
  if (!e.directvalue.empty()) return IsWholeValueText(e.directvalue) ? e.directvalue : std::string();
  if (e.dictobj > 0) return std::to_string(e.dictobj) + " " + std::to_string(e.dictgen) + " R";
  return {};
}

const TNamedStreamPlan* PlanOf(const std::vector<TNamedStreamPlan>& plans, uint32_t entry) {
  for (const TNamedStreamPlan& p : plans)
    if (p.entry == static_cast<int32_t>(entry)) return &p;
  return nullptr;
}

bool Listed(const std::vector<int32_t>& list, uint32_t entry) {
  return std::find(list.begin(), list.end(), static_cast<int32_t>(entry)) != list.end();
}

// /F of a file specification: PDFDocEncoding; characters it lacks become "_" there and the
// whole name goes into /UF.
std::string FileSpecNames(const std::u16string& name) {
  const std::string pdfdoc = EncodePdfTextString(name);
  const bool fits = !(pdfdoc.size() >= 2 && static_cast<uint8_t>(pdfdoc[0]) == 0xFE &&
                      static_cast<uint8_t>(pdfdoc[1]) == 0xFF);
  if (fits) return "/F " + LiteralToken(pdfdoc);
  std::string plain;
  for (char16_t u : name) {
    const std::string one = EncodePdfTextString(std::u16string_view(&u, 1));
    plain += one.size() == 1 ? one : std::string("_");
  }
  return "/F " + LiteralToken(plain) + " /UF " + LiteralToken(WideToByteString(EncodePdfUtf16Bytes(name)));
}

// The entries of a stream dictionary that describe the file, not its encoding.
std::string FileStreamEntries(TDocument& doc, int32_t obj, int32_t gen) {
  std::string kept;
  const int32_t saved = doc.fpos;
  if (doc.findobjstart(obj, gen)) {
    TDirsScope scope(doc);
    doc.ReadDictToDirs();
    for (uint32_t k = 0; k < doc.dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*doc.dirs)[k].tokens;
      if (t.empty()) continue;
      const std::string& key = t[0];
      if (key == "/Length" || key == "/Filter" || key == "/DecodeParms" || key == "/DL" || key == "/F" ||
          key == "/FFilter" || key == "/FDecodeParms")
        continue;
      std::string entry;
      for (const std::string& tok : t) {
        if (!entry.empty()) entry += ' ';
        entry += tok;
      }
      if (IsWholeValueText(entry)) kept += " " + entry;
    }
  }
  doc.fpos = saved;
  return kept;
}

}  // namespace

void TDocument::NumberNameTrees(TPdfWriter& w) {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.namesobj = plan.namesgen = plan.embtree = plan.javatree = 0;
  plan.newnames = false;
  plan.newfiles.clear();
  plan.newscripts.clear();
  plan.unlocked.clear();
  plan.leftout.clear();
  plan.namesend = w.lastobjnr;

  // Embedded files the source encrypted on their own: copied as they are with the encryption
  // dictionary, so they keep their protection; else decrypted now, after one prompt, or left
  // out when the user saves without them.
  // A file added since has no encrypted bytes to copy: then all are written decrypted.
  for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i)
    if (EmbeddedFiles[i].added && !EmbeddedFiles[i].deleted) lockedattachments.encryptdict.clear();
  std::vector<TNamedStream*> locked;
  for (uint32_t i = 0; !lockedattachments.KeptOnSave() && i < EmbeddedFiles.Count(); ++i) {
    TNamedStream& e = EmbeddedFiles[i];
    if (!e.deleted && e.locked && !e.datapresent) locked.push_back(&e);
  }
  if (!locked.empty() && !UnlockEmbeddedFiles(locked)) {
    if (!SaveWithoutLockedAttachments()) {
      FailSave(w, u"The embedded files could not be decrypted: the file was not saved.");
      return;
    }
  }
  for (uint32_t i = 0; !lockedattachments.KeptOnSave() && i < EmbeddedFiles.Count(); ++i) {
    const TNamedStream& e = EmbeddedFiles[i];
    if (e.added || !e.streamknown || !lockedattachments.Locked(e.streamobj) || e.deleted) continue;
    if (e.datapresent)
      plan.unlocked.push_back(static_cast<int32_t>(i));
    else
      plan.leftout.push_back(static_cast<int32_t>(i));
  }

  // A tree is written where the source had one or where it holds something: a file without
  // attachments or scripts gets no empty trees (nor a Names dictionary for them).
  auto holdsentries = [](const auto& list) {
    for (uint32_t i = 0; i < list.Count(); ++i)
      if (!list[i].deleted) return true;
    return false;
  };
  const bool files = embsetted || holdsentries(EmbeddedFiles);
  const bool scripts = javasetted || holdsentries(java);
  if (namessetted && !namesoverwritepossetted && RewritableNumber(w, namesobj)) {
    plan.namesobj = namesobj;
    plan.namesgen = namesgen;
  } else if (pagessetted && (namessetted || files || scripts)) {
    // No Names dictionary, or one written in the catalog: a new object the catalog names.
    plan.namesobj = ++w.lastobjnr;
    plan.newnames = true;
  } else {
    // Nothing could name the dictionary: the trees stay as the copy keeps them.
    return;
  }
  // A tree root the file has as an object of its own is written over it: a new number with
  // every save would make the numbers climb, save after save.
  auto treeNumber = [&](bool known, int32_t obj, int32_t gen) {
    if (known && gen == 0 && obj != plan.embtree && RewritableNumber(w, obj) && PlainDictionaryObject(*this, obj))
      return obj;
    return ++w.lastobjnr;
  };
  if (files) plan.embtree = treeNumber(embsetted && embsettedknowobj, embsettedobj, embsettedgen);
  for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i) {
    const TNamedStream& e = EmbeddedFiles[i];
    if (!e.added || e.deleted || !e.datapresent) continue;
    TNamedStreamPlan p;
    p.entry = static_cast<int32_t>(i);
    p.dictobj = ++w.lastobjnr;
    p.streamobj = ++w.lastobjnr;
    plan.newfiles.push_back(p);
  }
  if (scripts) plan.javatree = treeNumber(javasetted && javasettedknowobj, javasettedobj, javasettedgen);
  for (uint32_t i = 0; i < java.Count(); ++i) {
    const TNamedStream& e = java[i];
    if (!e.added || e.deleted) continue;
    TNamedStreamPlan p;
    p.entry = static_cast<int32_t>(i);
    p.dictobj = ++w.lastobjnr;
    p.streamobj = ++w.lastobjnr;
    plan.newscripts.push_back(p);
  }
  plan.namesend = w.lastobjnr;
}

std::vector<int32_t> TDocument::NameTreeNodes(int32_t rootobj, int32_t rootgen) {
  std::vector<int32_t> nodes;
  std::unordered_set<int32_t> seen;
  struct TNode {
    int32_t obj, gen, depth;
  };
  std::vector<TNode> work{{rootobj, rootgen, 0}};
  const int32_t saved = fpos;
  while (!work.empty()) {
    const TNode node = work.back();
    work.pop_back();
    if (node.obj <= 0 || !seen.insert(node.obj).second) continue;
    nodes.push_back(node.obj);
    if (node.depth >= limits::kMaxNestingDepth || !findobjstart(node.obj, node.gen)) continue;
    TDirsScope scope(*this);
    ReadDictToDirs();
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const std::vector<std::string>& t = (*dirs)[k].tokens;
      if (t.size() < 4 || t[0] != "/Kids" || t[1] != "[") continue;
      for (size_t j = 4; j < t.size(); ++j) {
        int32_t a = 0, b = 0;
        if (t[j] == "R" && ParseInteger(t[j - 2], a) && ParseInteger(t[j - 1], b))
          work.push_back({a, b, node.depth + 1});
      }
    }
  }
  fpos = saved;
  return nodes;
}

void TDocument::WriteNamesDictionary(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.namesobj <= 0 || w.aborted) return;
  w.objpos = w.out.Position();
  w.StartObject(plan.namesobj, plan.namesgen);
  w.WritePDFLine("<<");
  // PDF/A forbids the /EmbeddedFiles key itself: a PDF/A save names only trees that hold entries.
  auto holdsentries = [](const auto& list) {
    for (uint32_t i = 0; i < list.Count(); ++i)
      if (!list[i].deleted) return true;
    return false;
  };
  if (plan.embtree > 0 && (!createpdfa || holdsentries(EmbeddedFiles)))
    w.WritePDFLine("/EmbeddedFiles " + std::to_string(plan.embtree) + " 0 R ");
  if (plan.javatree > 0 && (!createpdfa || holdsentries(java)))
    w.WritePDFLine("/JavaScript " + std::to_string(plan.javatree) + " 0 R ");
  // The dictionary's other entries (named destinations, templates ...) as read.
  if (IsWholeValueText(namesdircont)) w.WritePDFLine(namesdircont);
  w.WritePDFLine(">>");
  w.WritePDFLine("endobj");
}

void TDocument::WriteEmbeddedFiles(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.embtree <= 0 || w.aborted) return;
  std::vector<TTreeEntry> entries;
  for (uint32_t i = 0; i < EmbeddedFiles.Count(); ++i) {
    const TNamedStream& e = EmbeddedFiles[i];
    if (e.deleted || Listed(plan.leftout, i)) continue;
    TTreeEntry t = EntryKey(e);
    if (e.added) {
      const TNamedStreamPlan* p = PlanOf(plan.newfiles, i);
      if (!p) continue;
      t.value = std::to_string(p->dictobj) + " 0 R";
    } else {
      t.value = KeptValue(e);
    }
    if (!t.value.empty()) entries.push_back(std::move(t));
  }
  WriteTree(w, plan.embtree, entries);

  for (const TNamedStreamPlan& p : plan.newfiles) {
    const TNamedStream& e = EmbeddedFiles[static_cast<uint32_t>(p.entry)];
    w.StartObject(p.dictobj, 0);
    w.WritePDFLine("<<");
    w.WritePDFLine("/EF <</F " + std::to_string(p.streamobj) + " 0 R >>");
    w.WritePDFLine(FileSpecNames(ListedName(e)));
    w.WritePDFLine("/Type /Filespec");
    w.WritePDFLine(">>");
    w.WritePDFLine("endobj");
    if (!WriteFlateStreamObject(w, p.streamobj, 0, " /Type /EmbeddedFile", e.data.data(), e.data.size())) {
      FailSave(w, u"The embedded file " + ListedName(e) + u" could not be written.");
      return;
    }
  }
  // Decrypted files under their own stream's number; their file specifications are kept.
  for (int32_t index : plan.unlocked) {
    const TNamedStream& e = EmbeddedFiles[static_cast<uint32_t>(index)];
    const std::string described = FileStreamEntries(*this, e.streamobj, e.streamgen);
    if (!WriteFlateStreamObject(w, e.streamobj, e.streamgen, described, e.data.data(), e.data.size())) {
      FailSave(w, u"The embedded file " + ListedName(e) + u" could not be written.");
      return;
    }
  }
}

void TDocument::WriteDocumentScripts(TPdfWriter& w) {
  const TDocumentObjectsPlan& plan = w.docplan;
  if (plan.javatree > 0 && !w.aborted) {
    std::vector<TTreeEntry> entries;
    for (uint32_t i = 0; i < java.Count(); ++i) {
      const TNamedStream& e = java[i];
      if (e.deleted) continue;
      TTreeEntry t = EntryKey(e);
      if (e.added) {
        const TNamedStreamPlan* p = PlanOf(plan.newscripts, i);
        if (!p) continue;
        t.value = std::to_string(p->dictobj) + " 0 R";
      } else {
        // A kept script stays as read, action and stream: its text, however it was stored.
        t.value = KeptValue(e);
      }
      if (!t.value.empty()) entries.push_back(std::move(t));
    }
    WriteTree(w, plan.javatree, entries);
    for (const TNamedStreamPlan& p : plan.newscripts) {
      const TNamedStream& e = java[static_cast<uint32_t>(p.entry)];
      w.StartObject(p.dictobj, 0);
      w.WritePDFLine("<<");
      w.WritePDFLine("/JS " + std::to_string(p.streamobj) + " 0 R");
      w.WritePDFLine("/S /JavaScript");
      w.WritePDFLine(">>");
      w.WritePDFLine("endobj");
      if (!WriteFlateStreamObject(w, p.streamobj, 0, "", e.data.data(), e.data.size())) {
        FailSave(w, u"The script " + ListedName(e) + u" could not be written.");
        return;
      }
    }
  }
  w.lastobjnr = std::max(w.lastobjnr, plan.namesend);
}

}  // namespace vellumor
