// The clip stacks of the object painter. The clip of the PDF graphics state lives outside the
// canvas while a list is painted: `clips` holds pixel-exact regions (the canvas clip each object
// is painted under, whatever canvas that is), `clipsgp` the antialiasing painter's clip paths
// saved by "q". An empty entry of `clips` means no clip. Entries own their regions: popping
// deletes.
#include "app/MainForm.h"

namespace vellumor {

void TMainForm::clipserstellen() {
  clipsgp = std::make_unique<TDynaArray<TClipPath>>(&aclipgp);
  clips = std::make_unique<TDynaArray<TClipRegion>>(&aclip);
  clips->Add();
}

void TMainForm::ClipsZerstoeren() {
  clips.reset();
  clipsgp.reset();
  aclip = nullptr;
  aclipgp = nullptr;
}

void TMainForm::ClipsLeeren() {
  if (clips) clips->Clear();
  if (clipsgp) clipsgp->Clear();
}

void TMainForm::SetActualClipPath(gdi::TCanvas& han) {
  if (!clips || clips->Count() == 0) return;
  const uint32_t top = clips->Count() - 1;
  han.SelectClipRgn((*clips)[top].get());
  clips->Delete(static_cast<int32_t>(top));
}

void TMainForm::ReStoreActualClipPath(gdi::TCanvas& han) {
  if (!clips) {
    clipsgp = std::make_unique<TDynaArray<TClipPath>>(&aclipgp);
    clips = std::make_unique<TDynaArray<TClipRegion>>(&aclip);
  }
  QRegion region;
  TClipRegion entry;
  if (han.GetClipRgn(region)) entry = std::make_unique<QRegion>(region);
  if (TClipRegion* added = clips->Add()) *added = std::move(entry);
  han.SelectClipRgn(nullptr);
}

}  // namespace vellumor
