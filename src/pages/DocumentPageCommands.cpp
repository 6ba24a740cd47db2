// Page commands on the document. The model cannot make pages, so adding and removing pages goes
// through files: the document is written into the private temporary folder, the file combiner
// joins that copy with the files to add, and the result is opened as the document. The open
// document is replaced only by a result that opened with exactly the expected pages; on any
// other outcome the document stays (or, once the model was emptied, comes back from its copy)
// and every temporary file is removed. Only Save ever writes the user's own file.
//
// Moving and turning pages changes the page records in place.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "core/TempFolder.h"
#include "document/Document.h"
#include "document/PageUse.h"
#include "render/PatternGeometry.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

// The appearances of a turned page's annotations turn with their rectangles, as other tools turn
// them: the rotation joins each stream's /Matrix, and the stream is written anew to carry it. A
// stream that was never decoded stays as the file holds it.
void TurnAppearances(TPageRec& page, double c, double s) {
  if (!page.annots) return;
  const TMatrixx turn{static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s), static_cast<float>(c), 0, 0};
  for (uint32_t i = 0; i < page.annots->Count(); ++i) {
    TComment& com = (*page.annots)[i];
    for (uint32_t k = 0; com.apps && k < com.apps->Count(); ++k) {
      TAppearanceEntry& e = (*com.apps)[k];
      if (!e.decoded && !e.built) continue;
      e.SetMatrix(ThenMatrix(e.Matrix(), turn));
      e.built = true;
      e.pending = false;
      if (e.objects) e.objects->Clear();
    }
  }
}

// Removes a temporary file whatever happens to the command; errors of the removal are ignored.
class TTempFile {
 public:
  TTempFile() = default;
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile() { Remove(); }
  // Takes a fresh name in the private folder; false when none could be made.
  bool Take() {
    try {
      path_ = UniqueTempFileName("decrpt", ".pdf");
    } catch (const std::exception&) {
      path_.clear();
    }
    return !path_.empty();
  }
  void Remove() {
    if (path_.empty() || kept_) return;
    std::error_code ec;
    fs::remove(path_, ec);
    path_.clear();
  }
  // The file outlives the command (the last copy of a document that could not be opened again).
  void Keep() { kept_ = true; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool kept_ = false;
};

// A fresh temporary name, or message 5 when the private folder takes no file.
bool TakeTempFile(TDocument& doc, TTempFile& file) {
  if (file.Take()) return true;
  std::u16string folder;
  try {
    folder = Utf8ToUtf16(PrivateTempFolder().string());
  } catch (const std::exception&) {
  }
  doc.DocumentError(TDocument::MessageText(5) + folder);
  return false;
}

uint32_t UnmarkedPages(const TDynaArray<TPageRec>& pages) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (!pages[i].deleted) ++n;
  return n;
}

}  // namespace

bool TDocument::WriteCopy(const fs::path& fn) {
  const int32_t savednotreal = notrealsave;
  const bool savedbackup = createbackupcopy;
  notrealsave = 1;  // name and modified mark stay the document's
  createbackupcopy = false;
  const int32_t result = SavePDFNEW(fn);
  notrealsave = savednotreal;
  createbackupcopy = savedbackup;
  return result == 1;
}

bool TDocument::WriteWholeCopy(const fs::path& fn) {
  std::vector<bool> marks(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    marks[i] = pages[i].deleted;
    pages[i].deleted = false;
  }
  const bool written = WriteCopy(fn);
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].deleted = marks[i];
  return written;
}

TDocument::TRebuild TDocument::OpenRebuilt(const fs::path& result, const fs::path& copy, uint32_t expected,
                                           uint32_t original, const fs::path& keptname) {
  const bool opened = openfilenow(result) == 0 && pages.Count() == expected;
  if (opened) {
    afilename = keptname;
    return TRebuild::done;
  }
  const bool restored = openfilenow(copy) == 0 && pages.Count() == original;
  afilename = keptname;
  if (restored) return TRebuild::notopened;
  // Nothing to save over the user's file: an empty model must not carry its name.
  afilename.clear();
  return TRebuild::lost;
}

TDocument::TRebuild TDocument::AppendFilesToDocument(const std::vector<fs::path>& files) {
  rebuildaddedpages = 0;
  const fs::path keptname = afilename;
  const uint32_t oldcount = pages.Count();
  std::vector<bool> marks(oldcount);
  for (uint32_t i = 0; i < oldcount; ++i) marks[i] = pages[i].deleted;

  if (files.empty()) return TRebuild::nothingadded;
  TTempFile t1, t2;
  std::vector<fs::path> inputs;
  if (oldcount > 0) {
    if (!TakeTempFile(*this, t1) || !WriteWholeCopy(t1.path())) return TRebuild::notwritten;
    inputs.push_back(t1.path());
  }
  inputs.insert(inputs.end(), files.begin(), files.end());
  if (!TakeTempFile(*this, t2)) return TRebuild::notwritten;
  if (AddPDFs2One(t2.path(), inputs) != 1) return TRebuild::notcombined;

  int64_t added = 0;
  for (size_t i = 0; i < combineresult.inputs.size(); ++i) {
    const TCombineInputReport& in = combineresult.inputs[i];
    if (in.state == TCombineInputState::cutshort || in.state == TCombineInputState::notreached)
      return TRebuild::stopped;
    const bool own = oldcount > 0 && i == 0;
    // A copy of the document that was skipped or came short would lose pages.
    if (own && (in.state != TCombineInputState::read || in.pages != static_cast<int32_t>(oldcount)))
      return TRebuild::wrongpages;
    if (!own && in.state == TCombineInputState::read) added += in.pages;
  }
  if (added == 0) return TRebuild::nothingadded;
  const int64_t expected = static_cast<int64_t>(oldcount) + added;
  if (combineresult.pages != expected || expected > INT32_MAX) return TRebuild::wrongpages;

  // A document without pages has no copy to fall back on; the empty model stays then.
  const TRebuild r = oldcount > 0 ? OpenRebuilt(t2.path(), t1.path(), static_cast<uint32_t>(expected), oldcount, keptname)
                     : (openfilenow(t2.path()) == 0 && pages.Count() == expected ? TRebuild::done : TRebuild::notopened);
  afilename = keptname;
  if (r == TRebuild::lost) t1.Keep();
  if (r == TRebuild::done) rebuildaddedpages = static_cast<int32_t>(added);
  // Marks are the user's: the old pages keep them through an append.
  if (r == TRebuild::done || r == TRebuild::notopened)
    for (uint32_t i = 0; i < oldcount && i < pages.Count(); ++i) pages[i].deleted = marks[i];
  return r;
}

TDocument::TRebuild TDocument::RemoveMarkedPages() {
  const fs::path keptname = afilename;
  const uint32_t expected = UnmarkedPages(pages);
  if (expected == 0) return TRebuild::nopages;
  TTempFile whole, result;
  // The page open actions are left out of the result only: the copy to fall back on is the
  // document as it was (the writer's option holds for one save).
  const bool noopenactions = removeopenaction;
  removeopenaction = false;
  // The whole document first: it comes back from there if the result does not open.
  if (!TakeTempFile(*this, whole) || !WriteWholeCopy(whole.path())) return TRebuild::notwritten;
  removeopenaction = noopenactions;
  if (!TakeTempFile(*this, result) || !WriteCopy(result.path())) return TRebuild::notwritten;
  const TRebuild r = OpenRebuilt(result.path(), whole.path(), expected, pages.Count(), keptname);
  if (r == TRebuild::lost) whole.Keep();
  return r;
}

std::u16string TDocument::RebuildFailureText(TRebuild r) {
  switch (r) {
    case TRebuild::nopages: return u"A document needs at least one page: the pages were not changed.";
    case TRebuild::nothingadded: return u"No page could be added: the document was not changed.";
    case TRebuild::stopped: return u"Cancelled: the document was not changed.";
    case TRebuild::wrongpages:
      return u"The combined file does not hold every page of the document: the document was not changed.";
    case TRebuild::notopened:
      return u"The combined file could not be opened: the document was opened again as it was.";
    case TRebuild::lost:
      return u"The document could not be opened again. Your file was not changed; unsaved changes are lost.";
    default: return {};
  }
}

void TDocument::RenumberPageUses(const std::vector<int32_t>& newindex) {
  const auto n = static_cast<int32_t>(newindex.size());
  auto map0 = [&](int32_t& v) {
    if (v >= 0 && v < n) v = newindex[static_cast<size_t>(v)];
  };
  for (uint32_t b = 0; b < bilder.Count(); ++b) {
    TDynaArray<TPageUse>* uses = bilder[b].picpages.get();
    for (uint32_t k = 0; uses && k < uses->Count(); ++k) map0((*uses)[k].page);
  }
  for (uint32_t f = 0; f < fonts.Count(); ++f) {
    TDynaArray<int32_t>* uses = fonts[f].usepages.get();
    for (uint32_t k = 0; uses && k < uses->Count(); ++k) map0((*uses)[k]);
  }
  // Patterns and shadings are looked up by the page they were read for.
  for (uint32_t k = 0; k < patterns.Count(); ++k) map0(patterns[k].page);
  for (uint32_t k = 0; k < shadings.Count(); ++k) map0(shadings[k].page);
  // Page objects count pages from 1.
  for (uint32_t k = 0; k < texte.Count(); ++k) {
    int32_t& p = texte[k].page;
    if (p >= 1 && p <= n) p = newindex[static_cast<size_t>(p - 1)] + 1;
  }
}

void TDocument::SwapPageRecords(int32_t i1, int32_t i2) {
  const auto n = static_cast<int32_t>(pages.Count());
  if (i1 < 0 || i2 < 0 || i1 >= n || i2 >= n || i1 == i2) return;
  pages.Change(i1, i2);
  std::vector<int32_t> newindex(static_cast<size_t>(n));
  std::iota(newindex.begin(), newindex.end(), 0);
  std::swap(newindex[static_cast<size_t>(i1)], newindex[static_cast<size_t>(i2)]);
  RenumberPageUses(newindex);
}

void TDocument::PermutePages(const std::vector<int32_t>& order) {
  const size_t n = pages.Count();
  if (order.size() != n) return;
  std::vector<int32_t> newindex(n, -1);
  for (size_t k = 0; k < n; ++k) {
    const int32_t old = order[k];
    if (old < 0 || static_cast<size_t>(old) >= n || newindex[static_cast<size_t>(old)] >= 0) return;
    newindex[static_cast<size_t>(old)] = static_cast<int32_t>(k);
  }
  std::vector<TPageRec> moved(n);
  TPageRec* data = pages.Data();
  for (size_t k = 0; k < n; ++k) moved[k] = std::move(data[order[k]]);
  for (size_t k = 0; k < n; ++k) data[k] = std::move(moved[k]);
  RenumberPageUses(newindex);
  if (pages.Count() > 0) pages.GetObject(0);
}

void TDocument::MovePageBlock(int32_t first, int32_t num, int32_t to) {
  const auto n = static_cast<int32_t>(pages.Count());
  if (first < 0 || num <= 0 || first + num > n) return;
  to = std::clamp(to, 0, n - num);
  if (to == first) return;
  std::vector<int32_t> order(static_cast<size_t>(n));  // order[new] = old
  std::iota(order.begin(), order.end(), 0);
  if (to < first)
    std::rotate(order.begin() + to, order.begin() + first, order.begin() + first + num);
  else
    std::rotate(order.begin() + first, order.begin() + first + num, order.begin() + to + num);
  PermutePages(order);
}

std::vector<int32_t> TDocument::ShiftedOrder(const std::vector<bool>& selected, int32_t delta) {
  const auto n = static_cast<int32_t>(selected.size());
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  int32_t firstsel = -1, lastsel = -1;
  for (int32_t i = 0; i < n; ++i)
    if (selected[static_cast<size_t>(i)]) {
      if (firstsel < 0) firstsel = i;
      lastsel = i;
    }
  if (firstsel < 0) return order;
  // A step that cannot move the first (last) selected page moves none.
  delta = delta < 0 ? std::max(delta, -firstsel) : std::min(delta, n - 1 - lastsel);
  if (delta == 0) return order;
  std::vector<int32_t> placed(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i)
    if (selected[static_cast<size_t>(i)]) placed[static_cast<size_t>(i + delta)] = i;
  int32_t next = 0;  // the unselected pages fill the free places in their order
  for (int32_t k = 0; k < n; ++k) {
    if (placed[static_cast<size_t>(k)] >= 0) continue;
    while (selected[static_cast<size_t>(next)]) ++next;
    placed[static_cast<size_t>(k)] = next++;
  }
  return placed;
}

TPageBox TDocument::TurnBox(const TPageRec& page) {
  if (!page.hascropbox) return page.mediabox;
  TPageBox b = page.cropbox;
  const TPageBox& m = page.mediabox;
  b.x1 = std::max(b.x1, m.x1);
  b.y1 = std::max(b.y1, m.y1);
  b.x2 = std::min(b.x2, m.x2);
  b.y2 = std::min(b.y2, m.y2);
  return b;
}

std::string TDocument::PageMatrixNumber(double v) {
  if (!std::isfinite(v)) v = 0;
  if (v == 0) v = 0;  // no "-0"
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 17);
  return std::string(buf, r.ptr);
}

bool TDocument::PageRotatePhysical(int32_t apag, float degrees, bool dointerpret) {
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return true;
  TPageRec& page = pages[static_cast<uint32_t>(apag - 1)];
  // A page whose content is not decoded keeps its boxes too: a new box around the old content
  // would show it displaced.
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  // The angle in double, its cosine and sine kept as floats: a quarter turn then has a cosine of
  // 6e-17, not the -4e-8 of a float angle, and the box stays exact.
  const double rad = static_cast<double>(degrees) * M_PI / 180;
  const auto c = static_cast<double>(static_cast<float>(std::cos(rad)));
  const auto s = static_cast<double>(static_cast<float>(std::sin(rad)));
  const TPageBox box = TurnBox(page);
  const double w = static_cast<double>(box.x2) - box.x1, h = static_cast<double>(box.y2) - box.y1;
  double bx = 0, by = 0;
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) {
      const double x = sx * w / 2, y = sy * h / 2;
      bx = std::max(bx, std::abs(c * x - s * y));
      by = std::max(by, std::abs(c * y + s * x));
    }
  const float oldtop = AnnotationTop(page);
  page.mediabox = TPageBox{};
  page.mediabox.x2 = static_cast<float>(2 * bx);
  page.mediabox.y2 = static_cast<float>(2 * by);
  page.hascropbox = false;

  const std::string prefix = "1 0 0 1 " + PageMatrixNumber(bx) + " " + PageMatrixNumber(by) + " cm\r\n" +
                             PageMatrixNumber(c) + " " + PageMatrixNumber(s) + " " + PageMatrixNumber(-s) + " " +
                             PageMatrixNumber(c) + " 0 0 cm\r\n" + "1 0 0 1 " +
                             PageMatrixNumber(-w / 2 - box.x1) + " " + PageMatrixNumber(-h / 2 - box.y1) + " cm\r\n";
  std::vector<uint8_t>& bytes = page.content.Mutable();
  bytes.resize(static_cast<size_t>(std::clamp<int32_t>(page.contentlen, 0, static_cast<int32_t>(bytes.size()))));
  bytes.insert(bytes.begin(), prefix.begin(), prefix.end());
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.changed = true;
  page.repaintneeded = true;
  // The annotations turn with the content: the prefix's three matrices as one map.
  const double tx = -w / 2 - box.x1, ty = -h / 2 - box.y1;
  TPageMap m;
  m.a = c;
  m.b = s;
  m.c = -s;
  m.d = c;
  m.e = c * tx - s * ty + bx;
  m.f = s * tx + c * ty + by;
  MapPageAnnotations(page, oldtop, m);
  TurnAppearances(page, c, s);
  if (dointerpret) {
    page.interpreted = false;
    InterpretPageAgain(apag - 1);
  }
  return true;
}

int32_t TDocument::RemoveLogicalRotation() {
  int32_t kept = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    if (page.rotate == 0) continue;
    if (!page.contentdecoded) {
      ++kept;
      continue;
    }
    PageRotatePhysical(static_cast<int32_t>(i + 1), static_cast<float>(-page.rotate), false);
    page.rotate = 0;
    page.interpreted = false;
  }
  if (kept > 0) DocumentError(MessageText(53));
  deinterpretall();
  return kept;
}

int32_t TDocument::TurnedRotate(int32_t rotate, int step) {
  if (step < 0) {
    rotate -= 90;
    while (rotate < 0) rotate += 360;
  } else {
    rotate += 90;
    while (rotate > 360) rotate -= 360;
  }
  return rotate;
}

}  // namespace vellumor
