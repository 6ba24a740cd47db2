// The save: SavePDFNEW drives one pass over the output. Kept source objects are copied first
// (DocumentWriterCopy.cpp), then the objects this save writes anew (DocumentWriterPages.cpp and
// the steps of the other writers), then the cross-reference table and the trailer.
//
// Numbers are planned before the first byte is written, because kept objects name new ones.
// Everything goes through one TAtomicOutput: the target is replaced only by a complete file.
#include <array>
#include <cstring>
#include <unordered_map>

#include "core/BackupCopies.h"
#include "platform/crypto/Crypto.h"
#include "core/Random.h"
#include "core/TempFolder.h"
#include "document/Document.h"
#include "writer/FontProgramPlan.h"
#include "writer/ObjectExtent.h"
#include "writer/UnusedObjects.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeaders[6] = {"%PDF-1.2", "%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7"};
constexpr const char* kPdfaCalRgbResource =
    "/calrgb45643 [ /CalRGB << /WhitePoint [0.9505 1.0000 1.0890] /Gamma [1.8000 1.8000 1.8000] /Matrix [ 0.4497 "
    "0.2446 0.0252 0.3163 0.6720 0.1412 0.1845 0.0833 0.9227 ]>>]";
constexpr const char* kPageModes[6] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen", "/UseOC",
                                       "/UseAttachments"};

// The writer options hold for one save only: they are reset however the save ends.
class TOptionsReset {
 public:
  explicit TOptionsReset(TDocument& d) : d_(d) {}
  ~TOptionsReset() {
    d_.createpdfa = d_.embedallfonts = d_.shrinkpdfnow = d_.RewriteStreamLength = d_.removeopenaction = false;
    d_.scratchsave = false;
    d_.refnames.clear();
    d_.parsed = {};  // clear() would keep the bitmap's storage
  }
  TOptionsReset(const TOptionsReset&) = delete;
  TOptionsReset& operator=(const TOptionsReset&) = delete;

 private:
  TDocument& d_;
};

std::u16string WidenWriter(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Embedded files copied with their encrypted bytes keep the encryption dictionary and the
// identifier their key was made with.
bool KeptAttachmentEncryption(const TDocument& d, const TPdfWriter& w) {
  if (!d.lockedattachments.KeptOnSave()) return false;
  for (const auto& [obj, gen] : d.lockedattachments.streams)
    if (w.written.count(obj)) return true;
  return false;
}

}  // namespace

int32_t TDocument::SavePDFNEW(const fs::path& fn) {
  TOptionsReset reset(*this);
  saveerror.clear();
  // Empty: a step that stopped the save has said why already (FailSave).
  auto fail = [&](const std::u16string& message) {
    if (message.empty()) return 0;
    saveerror = message;
    DocumentError(message);
    return 0;
  };
  // Messages name the cause: "can not create" only when the file itself cannot be made.
  const std::u16string notsaved = u"The file was not saved: " + fn.u16string();
  if (!fi || flen <= 0 || pages.Count() == 0) return fail(notsaved + u" (the document has no pages to save)");

  // 1. The backup of the file about to be replaced.
  std::error_code ec;
  if (createbackupcopy && fs::exists(fn, ec)) MakeBackupCopyFile(fn);

  // 2. The new file, beside the target.
  TPdfWriter w;
  if (!w.out.Open(fn))
    return fail(MessageText(5) + fn.u16string() + u" (" + WidenWriter(w.out.error()) + u"). " + MessageText(56));
  if (scratchsave) w.out.SkipSync();
  // The file was made; writing it or putting it in place failed (a full disk, a lost mount).
  auto outputError = [&] {
    w.out.Abort();
    return fail(notsaved + u" (" + WidenWriter(w.out.error()) + u")");
  };

  // 3., 4. Header and binary comment.
  // At least the chosen version, the source's, and that of the newest picture coding written.
  int32_t version = pdfversionindex >= 0 && pdfversionindex <= 5 ? pdfversionindex : 1;
  if (pdfversion.size() == 3 && pdfversion[0] == '1') version = std::max(version, pdfversion[2] - '2');
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    const auto& b = bilder[i];
    if (!b.changed && !b.toinclude) continue;
    if (b.compressmode == 2) version = std::max(version, 3);  // JPEG 2000: 1.5
    if (b.compressmode == 3 || b.smask > 0) version = std::max(version, 2);  // JBIG2, soft masks: 1.4
  }
  w.WritePDFLine(pdfversion == "2.0" ? "%PDF-2.0" : kHeaders[std::clamp(version, 0, 5)]);
  w.WritePDFLine("%\xE2\xE3\xCF\xD3");

  // 6. The page mode the catalog receives.
  if (pagemodeindex >= 0 && pagemodeindex <= 5)
    pagemode = kPageModes[pagemodeindex];
  else if (pagemodeindex == 6)
    pagemode = oldpagemode;

  // 7. Planning.
  const int32_t highest = aobs > 0 ? aobs - 1 : 0;
  w.lastobjnr = highest;
  for (auto& t : w.restexts) t.clear();
  w.pagenumbers.assign(objs.size(), false);
  for (uint32_t p = 0; p < pages.Count(); ++p)
    if (pages[p].obj > 0 && static_cast<size_t>(pages[p].obj) < objs.size())
      w.pagenumbers[static_cast<size_t>(pages[p].obj)] = true;
  NumberExtGStates(w);
  NumberFonts(w);
  // Field appearances name the form fonts just numbered; what they hold decides what is copied.
  RenderAppearances(w.docplan.helvob, w.docplan.zapob);
  ReleaseUnnamedFormFonts(w);
  NumberPictures(w);
  CollectKeptResources(w);
  NumberMetadata(w);
  NumberAcroForm(w);
  CountNewAnnotations(w);
  NumberNameTrees(w);
  NumberOutlineRoot(w);
  NumberAnnotsArrays(w);
  NumberSharedContents(w);
  w.extraobjnr = w.lastobjnr;
  NumberOutputIntent(w);
  const std::vector<TFontProgramPlan> programs = NumberFontPrograms(*this, w);
  // The Pages node keeps the catalog's number unless another kept object has it.
  w.pagesnodeobj = pagesobj;
  w.pagesnodegen = pagesgen;
  if (pagessetted && !PagesNumberFree()) {
    w.pagesnodeobj = w.TakeExtraNumber();
    w.pagesnodegen = 0;
  }

  // 9. The kept source objects.
  std::unordered_set<int32_t> donotcopy;
  MarkObjectsNotToCopy(w, donotcopy);
  CollectPatchPositions(w);
  AddFontProgramPatches(*this, w, programs);
  CopyKeptObjects(w, donotcopy);
  SetProStatus(0);
  w.patches.clear();
  if (w.aborted) {
    w.out.Abort();
    return fail({});
  }
  if (w.out.Failed()) return outputError();

  // 10. The writing pass.
  w.lastobjnr = highest;
  WriteExtGStates(w);
  WriteFormDefaultFonts(w);
  WriteFonts(w);
  WriteImages(w);
  WriteXMPMetadata(w);
  WriteOutputIntent(w);
  WriteAcroForm(w);
  WriteNamesDictionary(w);
  WriteEmbeddedFiles(w);
  WriteDocumentScripts(w);
  ResolveAnnotationLinks(w);
  WriteOutlines(w);
  // The programs the copy named in the descriptors.
  for (const TFontProgramPlan& p : programs) {
    if (w.aborted) break;
    WriteFontProgram(w, fonts[p.font], p.obj);
  }
  WriteInfoDictionary(w);
  WritePages(w);
  if (w.aborted) {
    w.out.Abort();
    return fail(w.abortmessage);
  }
  // The encryption dictionary, under the number after all others (the trailer names it).
  if (KeptAttachmentEncryption(*this, w)) {
    int32_t n = std::max(w.extraobjnr, w.lastobjnr);
    for (const TXrefEntry& e : w.xrefentries) n = std::max(n, e.obj);
    w.extraobjnr = ++n;
    w.StartObject(n, 0);
    w.WritePDFLine(lockedattachments.encryptdict);
    w.WritePDFLine("endobj");
  }
  if (!rootsetted || !w.written.count(rootobj)) {
    w.out.Abort();
    return fail(notsaved + u" (the document catalog could not be written)");
  }
  if (!w.WriteXrefTable()) {
    w.out.Abort();
    return fail(notsaved + u" (two objects were given one number)");
  }
  // 11. Trailer.
  WriteTrailer(w);
  if (w.out.Failed()) return outputError();
  if (!w.out.Commit()) return fail(notsaved + u" (" + WidenWriter(w.out.error()) + u")");

  // 13.
  if (notrealsave == 0) {
    afilename = fn;
    SetStateToNotModified();
  }
  return 1;
}

bool TDocument::PagesNumberFree() {
  if (pagesobj <= 0) return false;
  if (pagesobj == rootobj || (infosetted && pagesobj == infoobj)) return false;
  if (static_cast<size_t>(pagesobj) >= objs.size() || !objs[static_cast<size_t>(pagesobj)].inuse) return true;
  // The source's object under that number: a page-tree node (replaced), or a page (which then
  // takes another number), or anything else, which keeps its number.
  for (uint32_t p = 0; p < pages.Count(); ++p)
    if (pages[p].obj == pagesobj) return true;
  const int32_t saved = fpos;
  bool node = false;
  if (findobjstart(pagesobj, pagesgen)) {
    TDirsScope scope(*this);
    ReadDictToDirs();
    for (uint32_t k = 0; k < dirs->Count(); ++k) {
      const auto& t = (*dirs)[k].tokens;
      if (t.size() >= 2 && (t[0] == "/Kids" || (t[0] == "/Type" && t[1] == "/Pages"))) node = true;
    }
  }
  fpos = saved;
  return node;
}

void TDocument::WriteTrailer(TPdfWriter& w) {
  w.WritePDFLine("trailer");
  w.WritePDFLine("<<");
  const int32_t size = std::max(w.extraobjnr, w.highestinuse) + 1;
  w.WritePDFLine("/Size " + std::to_string(size));
  // /Info names the dictionary only when this save wrote it.
  if (w.docplan.infoobj > 0 && w.written.count(w.docplan.infoobj))
    w.WritePDFLine("/Info " + std::to_string(w.docplan.infoobj) + " " + std::to_string(w.docplan.infogen) + " R");
  w.WritePDFLine("/Root " + std::to_string(rootobj) + " " + std::to_string(rootgen) + " R");
  // The first identifier is the document's for good (ISO 32000-1 14.4): the source's is kept
  // (the embedded files' key depends on it), the second is new with every save; 16 bytes each.
  std::string id, second;
  static const char hex[] = "0123456789ABCDEF";
  auto hexOf = [&](uint8_t b, std::string& into) {
    into += hex[b >> 4];
    into += hex[b & 15];
  };
  if (KeptAttachmentEncryption(*this, w)) {
    w.WritePDFLine("/Encrypt " + std::to_string(w.extraobjnr) + " 0 R");
    for (const uint8_t b : lockedattachments.params.id) hexOf(b, id);
  } else {
    for (const char b : firstid) hexOf(static_cast<uint8_t>(b), id);
  }
  if (id.empty())
    for (int i = 0; i < 16; ++i) hexOf(static_cast<uint8_t>(RandomBelow(256)), id);
  for (int i = 0; i < 16; ++i) hexOf(static_cast<uint8_t>(RandomBelow(256)), second);
  w.WritePDFLine("/ID [ <" + id + "><" + second + "> ]");
  w.WritePDFLine(">>");
  w.WritePDFLine("startxref");
  w.WritePDFLine(std::to_string(w.xrefpos));
  w.WritePDFLine("%%EOF");
}

void TDocument::CollectKeptResources(TPdfWriter& w) {
  for (uint32_t i = 0; i < ress.Count(); ++i) {
    const TRessRename& r = ress[i];
    if (!r.used || r.duplicate || r.kind < kResColorSpace || r.kind > kResProperties) continue;
    std::string entry;
    for (char16_t c : r.newname) entry += static_cast<char>(c & 0xFF);
    if (r.obj == TRessRename::kDirectResource) {
      // The dictionary as the source writes it, from its "<<" to the matching ">>".
      const int32_t start = r.gen;
      if (start < 0 || start >= flen) continue;
      const int32_t stop = DictionaryEnd(fi, start, flen);
      if (stop < 0) continue;
      entry += " ";
      entry.append(reinterpret_cast<const char*>(fi) + start, static_cast<size_t>(stop - start));
    } else {
      entry += " " + std::to_string(r.obj) + " " + std::to_string(r.gen) + " R";
    }
    std::string& text = w.restexts[r.kind];
    if (!text.empty()) text += ' ';
    text += entry;
  }
  // The colour space regenerated PDF/A content selects for its colours.
  if (createpdfa) {
    std::string& text = w.restexts[kResColorSpace];
    if (!text.empty()) text += ' ';
    text += kPdfaCalRgbResource;
  }
}

void TDocument::NumberSharedContents(TPdfWriter& w) {
  // How many live pages show each content stream.
  std::unordered_map<int32_t, int32_t> shown;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TPageRec& page = pages[p];
    page.sharedcontentobj = 0;
    if (page.deleted || !page.contentrefs) continue;
    std::unordered_set<int32_t> once;
    for (uint32_t c = 0; c < page.contentrefs->Count(); ++c) {
      const TContentRef& ref = (*page.contentrefs)[c];
      if (ref.valid && once.insert(ref.obj).second) ++shown[ref.obj];
    }
  }
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    TPageRec& page = pages[p];
    if (!page.changed || page.deleted || !page.contentrefs || page.contentrefs->Count() == 0) continue;
    const TContentRef& first = (*page.contentrefs)[0];
    if (!first.valid) continue;
    if (shown[first.obj] > 1) page.sharedcontentobj = ++w.lastobjnr;
  }
}

bool TDocument::EncryptOnSave() { return directroadresult != 0 && rewritepass.securityValues().encrypted; }

TRewriteWriteOptions TDocument::EncryptedSaveOptions() {
  const TRewriteSecurity& s = rewritepass.securityValues();
  TRewriteWriteOptions o;
  o.encrypt = true;
  o.userPassword = s.userPassword;
  o.ownerPassword = s.ownerPassword;
  // Never weaker than the file: opened with its owner password, the user password is not known,
  // and the empty one did not open it, so the owner password opens the copy too; an owner
  // password that is not known becomes one nobody knows, so the restrictions stay.
  if (o.userPassword.empty() && !o.ownerPassword.empty()) o.userPassword = o.ownerPassword;
  if (o.ownerPassword.empty()) {
    std::array<uint8_t, 16> bytes{};
    if (crypto::RandomBytes(bytes)) {
      static const char16_t hex[] = u"0123456789abcdef";
      for (uint8_t b : bytes) {
        o.ownerPassword += hex[b >> 4];
        o.ownerPassword += hex[b & 15];
      }
    }
  }
  o.permissions = s.permissions;
  o.bit128 = s.bit128;
  // Headless, the file keeps its own protection: its method and both passwords.
  o.method = s.method;
  o.keep = s.kept;
  o.pdfVersionIndex = pdfversionindex;
  return o;
}

int32_t TDocument::SaveDocumentTo(const fs::path& fn, bool backuptarget) {
  if (!EncryptOnSave()) {
    const bool backup = createbackupcopy;
    if (!backuptarget) createbackupcopy = false;
    const int32_t r = SavePDFNEW(fn);
    createbackupcopy = backup;
    return r;
  }
  // The plain file goes to the private temporary folder; a pass of its own (the opening's pass
  // keeps its store) encrypts it into the target.
  const std::filesystem::path before = afilename;
  fs::path temp;
  try {
    const fs::path folder = PrivateTempFolder();
    std::error_code ec;
    for (int i = 0;; ++i) {
      temp = folder / ("decrpt" + std::to_string(i) + ".pdf");
      if (!fs::exists(temp, ec)) break;
    }
  } catch (const fs::filesystem_error&) {
    return 0;
  }
  const TRewriteWriteOptions options = EncryptedSaveOptions();
  const int32_t saved = notrealsave;
  const bool backup = createbackupcopy;
  notrealsave = 1;
  createbackupcopy = false;
  int32_t result = SavePDFNEW(temp);
  notrealsave = saved;
  createbackupcopy = backup;
  if (result == 1) {
    TRewritePass pass;
    pass.callbacks.error = [this](const std::u16string& m) { DocumentError(m); };
    result = 0;
    if (pass.DecryptPDFFile(temp) == 1) {
      // The protected copy writes every /Length as a number: the objects that held lengths, and
      // whatever else the plain copy carried without a reference, are not written.
      DropUnreachedRows(pass, true, aobs);
      std::error_code ec;
      if (backuptarget && createbackupcopy && fs::exists(fn, ec)) MakeBackupCopyFile(fn);
      try {
        result = pass.WritePDFFile(fn, options) == 1 ? 1 : 0;
      } catch (const std::exception& e) {
        DocumentError(u"The file was not saved: " + fn.u16string() + u" (the protected copy could not be written: " +
                      WidenWriter(e.what()) + u")");
        result = 0;
      }
    }
    std::error_code ec;
    fs::remove(temp, ec);
  }
  if (result == 1 && notrealsave == 0) {
    afilename = fn;
    SetStateToNotModified();
  } else if (result != 1) {
    afilename = before;
  }
  return result;
}

}  // namespace vellumor
