// Splitting the document into part files, doubling pages into their halves and mixing in the
// pages of another file. Parts are written by marking every other page deleted for one write;
// the marks always come back. Doubling and mixing rebuild through the append frame and reorder
// by one permutation, only once the rebuild brought every expected page.
#include <algorithm>

#include "core/Helpers.h"
#include "document/Document.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

bool SamePath(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Halves one box across x or y: the lower or the upper half.
void Halve(TPageBox& b, bool acrossy, bool lowhalf) {
  float& lo = acrossy ? b.y1 : b.x1;
  float& hi = acrossy ? b.y2 : b.x2;
  const float h = (hi - lo) / 2;
  if (lowhalf)
    hi -= h;
  else
    lo += h;
}

}  // namespace

fs::path TDocument::SplitPartName(const fs::path& chosen, int32_t n) {
  fs::path part = chosen;
  part.replace_filename(chosen.stem().string() + std::to_string(n) + chosen.extension().string());
  return part;
}

TDocument::TPartWrite TDocument::WritePagePart(const fs::path& part, const std::vector<bool>& keep) {
  if (!afilename.empty() && SamePath(part, afilename)) return TPartWrite::ownfile;
  if (keep.size() != pages.Count() || std::find(keep.begin(), keep.end(), true) == keep.end())
    return TPartWrite::nopages;
  std::vector<bool> marks(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    marks[i] = pages[i].deleted;
    pages[i].deleted = !keep[i];
  }
  const fs::path keptname = afilename;
  const int32_t savednotreal = notrealsave;
  notrealsave = 1;
  // Encrypted as a save would be: a part never leaves the program less protected.
  const int32_t written = SaveDocumentTo(part, false);
  notrealsave = savednotreal;
  afilename = keptname;
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].deleted = marks[i];
  return written == 1 ? TPartWrite::written : TPartWrite::notwritten;
}

void TDocument::HalveDoublePage(TPageRec& page, bool shownleft) {
  const int32_t r = ((page.rotate % 360) + 360) % 360;
  // The halves are taken across the width as shown: a page turned by 90 or 270 degrees shows its
  // height across, and a turned page shows its upper or right half on the left.
  const bool acrossy = r == 90 || r == 270;
  const bool lowhalf = (r == 0 || r == 90) ? shownleft : !shownleft;
  Halve(page.pagebox, acrossy, lowhalf);
  Halve(page.cropbox, acrossy, lowhalf);
  Halve(page.mediabox, acrossy, lowhalf);
  page.repaintneeded = true;
}

TDocument::TRebuild TDocument::SplitDoublePages(std::vector<int32_t>* order) {
  const uint32_t n = pages.Count();
  if (n == 0) return TRebuild::nopages;
  std::vector<bool> marks(n);
  for (uint32_t i = 0; i < n; ++i) marks[i] = pages[i].deleted;
  fs::path copy;
  try {
    copy = UniqueTempFileName("decrpt", ".pdf");
  } catch (const std::exception&) {
    DocumentError(MessageText(5));
    return TRebuild::notwritten;
  }
  struct TRemove {
    fs::path p;
    ~TRemove() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remove{copy};
  if (!WriteWholeCopy(copy)) return TRebuild::notwritten;
  const TRebuild r = AppendFilesToDocument({copy});
  // Reordered and halved only with every page twice: a short result would halve the wrong pages.
  if (r != TRebuild::done) return r;
  if (pages.Count() != 2 * n) return TRebuild::wrongpages;
  std::vector<int32_t> pairs(2 * static_cast<size_t>(n));
  for (uint32_t k = 0; k < n; ++k) {
    pairs[2 * k] = static_cast<int32_t>(k);
    pairs[2 * k + 1] = static_cast<int32_t>(n + k);
  }
  PermutePages(pairs);
  for (uint32_t j = 0; j < pages.Count(); ++j) {
    HalveDoublePage(pages[j], j % 2 == 0);
    pages[j].deleted = marks[j / 2];
  }
  if (order) *order = pairs;
  return r;
}

std::vector<int32_t> TDocument::MixedOrder(int32_t a, int32_t b) {
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(a + b));
  for (int32_t c = 0; c < std::max(a, b); ++c) {
    if (c < a) order.push_back(c);
    if (c < b) order.push_back(a + c);
  }
  return order;
}

TDocument::TRebuild TDocument::MixPagesWith(const fs::path& other, std::vector<int32_t>* order) {
  const auto a = static_cast<int32_t>(pages.Count());
  if (a == 0) return TRebuild::nopages;
  const TRebuild r = AppendFilesToDocument({other});
  if (r != TRebuild::done) return r;
  const std::vector<int32_t> mixed = MixedOrder(a, static_cast<int32_t>(pages.Count()) - a);
  PermutePages(mixed);
  if (order) *order = mixed;
  return r;
}

}  // namespace vellumor
