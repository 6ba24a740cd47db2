// PDF/A-1b and the CMYK-picture save: writer switches held for one save and set back on every
// path. A PDF/A save is written into the private temporary folder first and checked there
// (PdfaCheck.h). The target receives that file when nothing is found; otherwise the same save
// is written again without the PDF/A identification, and the findings are listed. A file that
// claims PDF/A and is not would be worse than one that does not claim it.

#include <system_error>

#include "interpret/SrgbProfile.h"
#include "core/AtomicOutput.h"
#include "core/BackupCopies.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "platform/pixtrel3/DibCodecs.h"
#include "writer/FontPrograms.h"
#include "writer/ObjectText.h"
#include "writer/PdfWriter.h"
#include "writer/PdfaCheck.h"
#include "writer/SaveVariants.h"

namespace vellumor {

namespace fs = std::filesystem;

TVariantQualities::TVariantQualities()
    : jpeg_(pixtrel3::Settings().jpegQuality.load()), jpeg2000_(pixtrel3::Settings().jpeg2000Rate.load()) {}

TVariantQualities::~TVariantQualities() {
  SetJPEGQual(jpeg_);
  SetJPEG2000Qual(jpeg2000_);
}

void SetCmykPictureSwitches(TDocument& d) {
  d.shrinkbwlist = 0;
  d.shrinkpalettepics = 0;
  d.shrinktruecolorpics = 0;
  d.shrinkpdfnow = true;
  d.reducerate = 100;
  d.limitpicwidth = false;
  d.saveascmykpictures = true;
  SetJPEGQual(75);
  SetJPEG2000Qual(500);
}

namespace {

// The pages' contents as they were before the save: the regeneration for PDF/A rewrites them
// for the file only. Buffers are shared, not copied (a changed page copies its own on write).
class TPageSnapshot {
 public:
  explicit TPageSnapshot(TDocument& d) : d_(d) {
    pages_.resize(d.pages.Count());
    for (uint32_t p = 0; p < d.pages.Count(); ++p) {
      const TPageRec& page = d.pages[p];
      TPage& s = pages_[p];
      s.content.ShareWith(page.content);
      s.contentlen = page.contentlen;
      s.changed = page.changed;
      s.contentdecoded = page.contentdecoded;
      s.undolevels = page.undolevels;
    }
  }
  ~TPageSnapshot() {
    if (d_.pages.Count() != pages_.size()) return;
    for (uint32_t p = 0; p < d_.pages.Count(); ++p) {
      TPageRec& page = d_.pages[p];
      const TPage& s = pages_[p];
      page.undolevels = s.undolevels;
      if (page.content.data() == s.content.data() && page.contentlen == s.contentlen) continue;
      page.content.ShareWith(s.content);
      page.contentlen = s.contentlen;
      page.changed = s.changed;
      page.contentdecoded = s.contentdecoded;
      if (page.interpreted) d_.InterpretPageAgain(static_cast<int32_t>(p));
    }
  }
  TPageSnapshot(const TPageSnapshot&) = delete;
  TPageSnapshot& operator=(const TPageSnapshot&) = delete;

 private:
  struct TPage {
    TPageContent content;
    int32_t contentlen = 0;
    bool changed = false, contentdecoded = false;
    int32_t undolevels = 0;
  };
  TDocument& d_;
  std::vector<TPage> pages_;
};

// What a PDF/A save changes besides the writer switches, set back however it ends.
class TPdfaScope {
 public:
  TPdfaScope(TDocument& d, fs::path temp)
      : d_(d), temp_(std::move(temp)), version_(d.pdfversionindex), notrealsave_(d.notrealsave),
        nosaveundo_(d.nosaveundo) {}
  ~TPdfaScope() {
    d_.pdfversionindex = version_;
    d_.notrealsave = notrealsave_;
    d_.nosaveundo = nosaveundo_;
    d_.pdfawithoutclaim = false;
    d_.shrinkpdfnow = false;
    d_.createpdfa = false;
    std::error_code ec;
    fs::remove(temp_, ec);
  }
  TPdfaScope(const TPdfaScope&) = delete;
  TPdfaScope& operator=(const TPdfaScope&) = delete;
  int32_t notrealsave() const { return notrealsave_; }

 private:
  TDocument& d_;
  fs::path temp_;
  int32_t version_;
  int32_t notrealsave_;
  bool nosaveundo_;
};

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

int32_t TDocument::FirstUnembeddableFont() const {
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& f = fonts[i];
    if (f.embedded || f.istype3 || f.fonttype == 3) continue;
    if (f.fonttype != 1 && f.program && !f.program->empty() && IsTrueTypeOutlineFont(*f.program)) continue;
    return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TDocument::SaveAsPdfA(const fs::path& fn) {
  pdfafindings.clear();
  if (pages.Count() == 0 || !fi) return 0;
  if (EncryptOnSave()) {
    saveerror = u"A PDF/A-1b file cannot be encrypted: save it without encryption.";
    DocumentError(saveerror);
    return 0;
  }
  shrinkbwlist = 0;
  shrinkpalettepics = 0;
  shrinktruecolorpics = 1;
  fs::path temp;
  try {
    temp = UniqueTempFileName("decrpt", ".pdf");
  } catch (const std::exception&) {
    saveerror = MessageText(5) + u"decrpt.pdf";
    DocumentError(saveerror);
    return 0;
  }
  const TVariantQualities qualities;
  TPdfaScope scope(*this, temp);
  const TPageSnapshot snapshot(*this);
  nosaveundo = true;
  // Every page written anew with its colours in the calibrated RGB space the writer defines
  // under createpdfa: DeviceCMYK and the other device colours of content are converted, not
  // reported. The snapshot gives the pages back their own contents afterwards.
  tocalrgb = true;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    if (AbortRequested()) {
      tocalrgb = false;
      return 0;
    }
    const bool held = PageObjectsHeld(*this, p);
    if (!pages[p].deleted) DeInterPretPage(static_cast<int32_t>(p));
    if (!held) GiveBackPageObjects(*this, p);
    KeepResponsive();
  }
  tocalrgb = false;

  // Switches for one save each: SavePDFNEW clears them whatever its outcome.
  auto arm = [this] {
    createpdfa = true;
    shrinkpdfnow = true;
    reducerate = 100;
    limitpicwidth = false;
    RewriteStreamLength = true;
    pdfversionindex = 2;
    SetJPEGQual(75);
    SetJPEG2000Qual(500);
  };
  arm();
  notrealsave = 1;
  if (SavePDFNEW(temp) != 1) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(temp, bytes)) {
    saveerror = MessageText(5) + temp.u16string();
    DocumentError(saveerror);
    return 0;
  }
  const std::vector<std::string> found = FindPdfaBreaches(bytes);
  notrealsave = scope.notrealsave();

  if (found.empty()) {
    std::error_code ec;
    if (createbackupcopy && fs::exists(fn, ec)) MakeBackupCopyFile(fn);
    TAtomicOutput out;
    if (!out.Open(fn) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
      saveerror = MessageText(5) + fn.u16string() + u" " + Widen(out.error());
      DocumentError(saveerror);
      return 0;
    }
    if (notrealsave == 0) {
      afilename = fn;
      SetStateToNotModified();
    }
    return 1;
  }

  for (const std::string& f : found) pdfafindings.push_back(Widen(f));
  pdfawithoutclaim = true;
  arm();
  if (SavePDFNEW(fn) != 1) return 0;
  std::u16string list;
  for (const std::u16string& f : pdfafindings) list += (list.empty() ? u"" : u"; ") + f;
  DocumentError(u"The file was saved without the PDF/A-1b identification, because it holds: " + list + u".");
  return 2;
}

int32_t TDocument::SaveWithCmykPictures(const fs::path& fn) {
  const TVariantQualities qualities;
  SetCmykPictureSwitches(*this);
  const int32_t result = SaveDocumentTo(fn, true);
  saveascmykpictures = false;
  shrinkpdfnow = false;
  return result;
}

void TDocument::NumberOutputIntent(TPdfWriter& w) {
  outputintentobj = 0;
  // A file with intents of its own keeps them; the check judges them.
  if (!createpdfa || !rootsetted || !pagessetted || !CatalogKeyPositions("/OutputIntents").empty()) return;
  outputintentobj = w.TakeExtraNumber();
  w.TakeExtraNumber();
}

std::string TDocument::OutputIntentCatalogEntry() const {
  if (outputintentobj <= 0) return {};
  return "/OutputIntents [" + std::to_string(outputintentobj) + " 0 R]\r\n";
}

void TDocument::WriteOutputIntent(TPdfWriter& w) {
  if (outputintentobj <= 0 || w.aborted) return;
  const std::vector<uint8_t> icc = SrgbProfileVersion2();
  const int32_t profileobj = outputintentobj + 1;
  w.StartObject(outputintentobj, 0);
  w.WritePDFLine("<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)");
  w.WritePDFLine("/RegistryName (http://www.color.org) /Info (sRGB IEC61966-2.1) /DestOutputProfile " +
                 std::to_string(profileobj) + " 0 R >>");
  w.WritePDFLine("endobj");
  if (icc.empty() || !WriteFlateStreamObject(w, profileobj, 0, " /N 3", icc.data(), icc.size())) {
    w.aborted = true;
    w.abortmessage = u"The sRGB profile of the PDF/A output intent could not be made.";
  }
}

}  // namespace vellumor
