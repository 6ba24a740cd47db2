// Opening in two steps for the window's start-up: page 1 first, read as the whole opening would
// read it but alone, so the window can show it at once; then, once it is shown, the file opened
// whole by openthePDFnow. The second step starts from an empty model, so the document it leaves
// is the one an eager opening makes; the first step's records are only ever painted.
//
// Only a file the direct road opens without a fault or a message takes the first step: anything
// else (cross-reference streams, encryption, damage) is opened whole at once, and its messages
// and questions come once, from that opening. The step's state lives on this thread for the
// call's length, as the page-tree walk's parsed dictionaries do.
#include "document/DeferredLoading.h"

#include "document/Document.h"

namespace vellumor {

namespace {

struct TFirstPageOpening {
  const TDocument* doc = nullptr;
  bool spoke = false;
};
thread_local TFirstPageOpening* firstpageopening = nullptr;

}  // namespace

bool OpeningFirstPageOnly(const TDocument& doc) { return firstpageopening && firstpageopening->doc == &doc; }

void FirstPageOpeningSpoke(const TDocument& doc) {
  if (OpeningFirstPageOnly(doc)) firstpageopening->spoke = true;
}

bool OpenFirstPageOnly(TDocument& doc, const std::filesystem::path& fn) {
  if (doc.inopenfile || firstpageopening) return false;
  TFirstPageOpening step{&doc};
  firstpageopening = &step;
  doc.lockedattachments = {};
  // Appearances take pseudo pages counting down across openings: the whole opening counts on
  // from where this step started, as it would have without it (page 1's records keep theirs).
  const int32_t pseudopage = doc.apppagenr;
  const int32_t result = doc.openfilenow(fn);
  doc.apppagenr = pseudopage;
  firstpageopening = nullptr;
  return result == 0 && !doc.er && !step.spoke && !doc.invalidfilefound && doc.pages.Count() == 1;
}

}  // namespace vellumor
