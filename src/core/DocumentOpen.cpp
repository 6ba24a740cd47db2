// Opening a file on the direct road: the model emptied, the file into memory, its classic
// cross-reference data (TPdfFile), then LoadDocument reads the catalog, the information
// dictionary, the name trees, the form, the pages and the outline; at the end the page list is
// filled and page 1 shown.
//
// openfilenow answers 1 for every file it did not open: files with cross-reference streams
// (hybrid files too) or encryption, files whose classic data could not be read, and files found
// invalid (message 26, already shown). openthePDFnow sends the first kinds to the rewriting road.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/DeferredLoading.h"
#include "document/Document.h"
#include "document/TokenText.h"

namespace vellumor {

namespace {
// The information texts belong to one file: a file without /Info must not show or save them.
void ForgetDocInfo(TDocument& d) {
  d.infodir.reset();
  d.infotexts = {};
  d.infocreated = d.infochanged = {};
}

int64_t TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The header's version when it is one of 1.0 to 1.7 or 2.0, else empty.
std::string KnownVersion(const std::string& version) {
  if (version.size() == 3 && version[1] == '.' &&
      ((version[0] == '1' && version[2] >= '0' && version[2] <= '7') || version == "2.0"))
    return version;
  return {};
}

// The version in the first kilobyte's "%PDF-x.y" of a file, as KnownVersion takes it.
std::string SourceHeaderVersion(const std::filesystem::path& fn) {
  std::ifstream in(fn, std::ios::binary);
  char head[1024] = {};
  in.read(head, sizeof head);
  const std::string_view text(head, static_cast<size_t>(in.gcount()));
  const size_t at = text.find("%PDF-");
  return at == std::string_view::npos || at + 8 > text.size() ? std::string() : KnownVersion(std::string(text.substr(at + 5, 3)));
}

}  // namespace

void TDocument::PrepareOpening() {
  inopenfile = true;
  BreakingNow = false;
  calcorders.Clear();
  ClearAll();
  // Every face of the previous document goes with the old library.
  StartFreeType();

  ClearDestNames();
  ForgetDocInfo(*this);
  outlineitems.clear();

  // The object table, the trailer fields (root, info, encryption), the failed-catalog record and
  // the version of the previous file.
  ResetForOpening();
  pdfversion.clear();
  // Every catalog field, so nothing of the previous file survives into this one.
  static_cast<TCatalogFields&>(*this) = TCatalogFields{};
  ClearEmbeddedFiles();
  ClearJava();
}

void TDocument::FinishOpening(int32_t result, const std::filesystem::path& fn) {
  ClearDirs();

  // The calculation order of the form: each /CO entry numbers, in page order, every annotation
  // it names.
  if (calcorders.Count() > 0) {
    std::unordered_map<uint64_t, std::vector<TComment*>> byobject;
    auto key = [](int32_t obj, int32_t gen) { return uint64_t{uint32_t(obj)} << 32 | uint32_t(gen); };
    for (uint32_t p = 0; p < pages.Count(); ++p) {
      TDynaArray<TComment>* annots = pages[p].annots.get();
      for (uint32_t a = 0; annots && a < annots->Count(); ++a)
        byobject[key((*annots)[a].comobj, (*annots)[a].comgen)].push_back(&(*annots)[a]);
    }
    int32_t counter = 1;
    for (uint32_t c = 0; c < calcorders.Count(); ++c) {
      auto it = byobject.find(key(calcorders[c].obj, calcorders[c].gen));
      if (it == byobject.end()) continue;
      for (TComment* com : it->second) com->calcorder = counter++;
    }
  }
  calcorders.Clear();
}

int32_t TDocument::openfilenow(const std::filesystem::path& fn) {
  if (inopenfile) return 0;
  PrepareOpening();
  invalidfilefound = false;

  int32_t result = 0;
  time1 = TickCount();
  if (!LoadFileBytes(fn)) {
    result = 1;
  } else {
    pdfversion = KnownVersion(HeaderVersion());
    result = ReadCrossReference();
    LoadDocument();
    if (encryptsetted) result = 1;
    // Files the direct road leaves to the rewriting reader by design (cross-reference streams,
    // encryption, cross-reference data it could not read) are not invalid; any other file that
    // ends without a page is.
    if (er && pages.Count() == 0 && result == 0 && !xrefstreamfound && !encryptsetted) {
      invalidfilefound = true;
      DocumentError(MessageText(26));
      result = 1;
    }
  }
  FinishOpening(result, fn);
  // The window's FinishOpening has ended the opening already, where its panels want it.
  inopenfile = false;
  afilename = fn;
  return result;
}

void TDocument::LoadDocument() {
  // The catalog named by the trailer, else the repair pass over all trailers and objects.
  FindCatalog();
  if (encryptsetted) er = true;
  ClearDirs();

  if (infosetted && !er && findobjstart(infoobj, infogen)) ReadDocInfo();

  if (!rootsetted || er || !findobjstart(rootobj, rootgen)) {
    er = true;
    return;
  }
  ReadCatalog();
  // Showing page 1 needs none of the name trees or the outline; the whole opening reads them.
  const bool wholefile = !OpeningFirstPageOnly(*this);
  if (destsetted && wholefile) ReadDestsNameTree();
  if (embsetted && wholefile) ReadEmbeddedFilesNameTree();
  if (javasetted && wholefile) ReadJavaScriptNameTree();

  // The destination text of every name that refers to a dictionary with /D.
  for (uint32_t i = 0; i < DestNames.Count(); ++i) {
    TDestName& d = DestNames[i];
    const int32_t saved = fpos;
    if (d.obj > 0 && findobjstart(d.obj, d.gen)) {
      // A name usually refers to the destination array itself, which is no dictionary: that is
      // no damage of the file.
      const bool erbefore = er;
      ClearDirs();
      ReadDictToDirs();
      if (!erbefore) er = false;
      for (uint32_t k = 0; k < dirs->Count(); ++k) {
        const std::vector<std::string>& t = (*dirs)[k].tokens;
        if (t.empty() || t[0] != "/D") continue;
        d.dest = TokensAsLines(t, u"\r\n");
      }
      ClearDirs();
    }
    fpos = saved;
  }
  CompleteDestNames();

  ReadAcroForm();

  if (!pagessetted) {
    er = true;
  } else {
    // LoadPages follows a /Pages that names a page to the page's /Parent.
    LoadPages();
    if (pages.Count() == 0 && pagesrootmissing) er = true;
    SetProStatus(0);
  }

  ClearDirs();
  if (wholefile) ReadOutlines();
}

bool TDocument::openthePDFnow(const std::filesystem::path& fn) {
  // A Cancel is spent with the opening it stopped (or came too late for); left set, it would stop
  // the interpretation of every page painted next.
  struct TSpendCancel {
    bool& breaking;
    ~TSpendCancel() { breaking = false; }
  } spend{BreakingNow};
  lockedattachments = {};
  // The question about splitting forms may come once for a document, not again when a command
  // reads it back from its own copy.
  if (!reopeningcopy) firsthint = true;
  const int32_t result = openfilenow(fn);
  directroadresult = result;
  if (result != 1) {
    DocumentOpened(fn);
    return true;
  }
  if (!invalidfilefound) {
    // The direct road could not read the file: the model is emptied for the rewriting road.
    ClearAll();
    filedata.clear();
    fi = nullptr;
    flen = 0;
    fpos = 0;
    // The rewriting road reports its own failures (message 26, a cancelled password).
    if (TryRewritingRoad(fn)) {
      DocumentOpened(fn);
      return true;
    }
  }
  // No document: nothing read from this file or an earlier one stays behind.
  NoDocumentOpened();
  ClearDestNames();
  ClearEmbeddedFiles();
  ClearJava();
  ForgetDocInfo(*this);
  afilename.clear();
  SetStateToNotModified();
  return false;
}

bool TDocument::TryRewritingRoad(const std::filesystem::path& fn) {
  openedwithowner = false;
  SecurityOfOpenedFile(TRewriteSecurity{});
  passwordrefused = false;
  // A password that was not given, or not right, is said by whoever asked for it: the file is
  // not damaged.
  rewritepass.callbacks.error = [this](const std::u16string& text) {
    if (!passwordrefused) DocumentError(text);
  };
  rewritepass.callbacks.memo = [this](const std::u16string& line) { AddToStatusMemo(line); };
  rewritepass.callbacks.status = [this](const std::u16string& text) { SetOpenStatusLabel(text); };
  rewritepass.callbacks.progress = [this](int bar, int percent) {
    if (bar == 2)
      SetOpenProgress(std::clamp(percent, 0, 100));
    else
      SetProStatus(percent);
    KeepResponsive();
  };
  rewritepass.callbacks.aborted = [this] { return BreakingNow; };
  rewritepass.deferAttachmentPassword = true;
  const auto ask = [this](bool wrongBefore) {
    std::optional<std::u16string> password = AskForPassword(wrongBefore);
    passwordrefused = !password;
    return password;
  };
  if (rewritepass.DecryptPDFFile(fn, ask) != 1) {
    NoDocumentOpened();
    return false;
  }

  // The security settings of the file, so that a later save can protect it again. Passwords
  // reach only the password edits, never a log or the options.
  const TRewriteSecurity& security = rewritepass.securityValues();
  openedwithowner = security.encrypted && !security.ownerPassword.empty();
  SecurityOfOpenedFile(security);

  // The plain copy lives only in the private temporary folder, and only until it is read.
  const std::filesystem::path copy = UniqueTempFileName("decrpt", ".pdf");
  if (copy.empty()) return false;
  TRewriteWriteOptions plain;
  if (rewritepass.WritePDFFile(copy, plain) != 1) {
    NoDocumentOpened();
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    return false;
  }
  lockedattachments = rewritepass.lockedAttachments();
  const int32_t result = openfilenow(copy);
  // The version is the source's, not the plain copy's: a save claims at least that.
  pdfversion = SourceHeaderVersion(fn);
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  if (result != 0) {
    if (!invalidfilefound) DocumentError(MessageText(27) + Utf8ToUtf16(fn.string()) + u".");
    // No name may point at the deleted copy.
    afilename.clear();
    SetStateToNotModified();
    return false;
  }
  afilename = fn;
  SetStateToNotModified();
  return true;
}

}  // namespace vellumor
