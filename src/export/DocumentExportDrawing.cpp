// The drawing exports' side of the document: which objects of which page reach the DXF and SVG
// writers, and the files they go to.
#include <cmath>
#include <string>

#include "core/AtomicOutput.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "export/SvgWriter.h"
#include "fonts/FontTextEncoding.h"

namespace vellumor {

namespace {

// Feeds the interpreted objects in texte to the DXF and SVG writers and puts each finished drawing
// in place through a TAtomicOutput. All the exports read the one shared list and pick objects by
// page number, so a page has to be interpreted before it can be drawn. DXFExportPage and
// ExportAsSVGFile call InterpretForExport for this, while SVGExportPage draws what texte already
// holds. Failures are reported through DocumentError with message 5 and the path.
std::u16string PathText(const std::filesystem::path& p) { return Utf8ToUtf16(p.string()); }

}  // namespace

// Takes a one-based page number. A page that is out of range, already interpreted or not yet
// decoded is left alone, so repeated exports interpret a page only once. An undecoded page is not
// marked, so a later call can still do it.
void TDocument::InterpretForExport(int32_t p) {
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  if (page.interpreted || !page.contentdecoded) return;
  // The earlier value is put back rather than false, so a caller that had set the flag itself
  // keeps it.
  const bool noundo = donotsaveundointerpret;
  donotsaveundointerpret = true;
  InterPretPage(page.content, page.contentlen, p, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
  donotsaveundointerpret = noundo;
  page.interpreted = true;
}

bool TDocument::DXFExportPage(const std::filesystem::path& fname, int32_t page, const TDxfOptions& options,
                              bool allpages) {
  // The page number is checked even when allpages is set and it is otherwise unused.
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return false;
  TAtomicOutput file;
  if (!file.Open(fname)) {
    DocumentError(MessageText(5) + PathText(fname));
    return false;
  }
  TDxfWriter w;
  // Layers 0 to 255 match the range of AciNumber, whose result names the layer of each text and
  // path.
  w.Header(256);
  TDxfPageWriter writer(w, options);
  const int32_t first = allpages ? 1 : page, last = allpages ? static_cast<int32_t>(pages.Count()) : page;
  // Pages are stacked downwards, since the writer subtracts yshift from y. With pages 842 high the
  // second gets 878, so its top edge lands at -36, one gap of 36 below the foot of the first.
  float shift = 0;
  for (int32_t p = first; p <= last; ++p) {
    InterpretForExport(p);
    writer.yshift = shift;
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      const ttext& o = texte[i];
      if (o.page != p) continue;
      if (o.objtyp == kObjText) {
        if (!options.convertText) continue;
        const std::u16string codes = o.textobj ? o.textobj->ntext : std::u16string();
        writer.Text(o, vellumor::MakeUpStr2tt2W(codes, FontForNumber(fonts, o.fontnr)));
      } else if (o.objtyp == kObjPath) {
        writer.Path(o);
      }
    }
    const TPageBox& box = pages[static_cast<uint32_t>(p - 1)].mediabox;
    // The absolute value allows for a box whose corners are swapped. A height that is not finite
    // adds nothing, otherwise every later page would get an unusable shift.
    const float height = std::fabs(box.y2 - box.y1);
    if (std::isfinite(height)) shift += height + 36;
  }
  w.Trailer();
  DxfPathCount = writer.DxfPathCount;
  if (!file.Write(w.out) || !file.Commit()) {
    DocumentError(MessageText(5) + PathText(fname) + u"\n" + Utf8ToUtf16(file.error()));
    return false;
  }
  return true;
}

bool TDocument::SVGExportPage(const std::filesystem::path& fname, int32_t page, bool converttext) {
  TSyncBatch batch;
  if (!SVGExportPage(fname, page, converttext, batch)) return false;
  if (batch.Finish()) return true;
  // The overload with a batch has already reported its own errors, so only a failure to sync is
  // left to report here.
  DocumentError(MessageText(5) + PathText(fname) + u"\n" + Utf8ToUtf16(batch.failures().back().error));
  return false;
}

bool TDocument::SVGExportPage(const std::filesystem::path& fname, int32_t page, bool converttext, TSyncBatch& batch) {
  TSvgWriter w;
  const TPageBox box = page >= 1 && static_cast<uint32_t>(page) <= pages.Count()
                           ? pages[static_cast<uint32_t>(page - 1)].mediabox
                           : TPageBox{};
  w.Begin(box.x2, box.y2);
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page != page) continue;
    if (o.objtyp == kObjText) {
      if (!converttext) continue;
      // Verdana stands in only when the object's font number has no record.
      std::u16string family = u"Verdana";
      const TFontRec* font = FontForNumber(fonts, o.fontnr);
      if (font) family = font->facename;
      const std::u16string codes = o.textobj ? o.textobj->ntext : std::u16string();
      w.Text(o, vellumor::MakeUpStr2tt2W(codes, font), family);
    } else if (o.objtyp == kObjPath) {
      w.Path(o);
    }
  }
  w.End();
  // Each page's file stands alone: one that fails leaves the others.
  TAtomicOutput file;
  if (!file.Open(fname) || !file.Write(w.out) || !file.Commit(batch)) {
    DocumentError(MessageText(5) + PathText(fname) + u"\n" + Utf8ToUtf16(file.error()));
    return false;
  }
  return true;
}

// Returns how many pages ended up as files in place. The progress callback is asked before each
// page; when it returns false the loop ends, and pages already drawn are still finished and
// counted.
int32_t TDocument::ExportAsSVGFile(const std::filesystem::path& fname, bool converttext,
                                   const std::function<bool(int32_t page, int32_t count)>& progress) {
  const std::string base = (fname.parent_path() / fname.stem()).string();
  const std::string extension = fname.extension().string();
  const int32_t count = static_cast<int32_t>(pages.Count());
  int32_t written = 0;
  // The disk catches up on a worker while the next pages are drawn; a page counts as written
  // only once its file is synced and in place.
  TSyncBatch batch;
  for (int32_t i = 1; i <= count; ++i) {
    if (progress && !progress(i, count)) break;
    InterpretForExport(i);
    // The bool result adds 1 for a page handed to the batch and 0 for one that failed.
    written += SVGExportPage(SvgPageFileName(base, i, extension), i, converttext, batch);
  }
  // The failure list is complete only after Finish. Each entry takes back one page counted above:
  // of 10 pages, one that cannot be written and one that cannot be synced leave 8.
  batch.Finish();
  for (const TSyncBatch::Failure& f : batch.failures()) {
    DocumentError(MessageText(5) + PathText(f.target) + u"\n" + Utf8ToUtf16(f.error));
    --written;
  }
  return written;
}

}  // namespace vellumor
