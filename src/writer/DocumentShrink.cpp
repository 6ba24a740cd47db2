// Shrinking: two saves into one temporary file, each reopened at once. The first makes every
// picture a kept picture of a freshly written file; the second writes each one anew with the
// shrink settings. The document then is that copy under its own name, marked modified; the file
// on disk is untouched until the user saves.
//
// The temporary file goes on every path, a failed save's too, and the imaging library's
// qualities are set back however the command ends.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Helpers.h"
#include "document/Document.h"

namespace vellumor {

namespace {

// Sets back what the command changed, on every path.
class TShrinkScope {
 public:
  TShrinkScope(TDocument& d, std::filesystem::path temp, int32_t normalquality)
      : d_(d), temp_(std::move(temp)), name_(d.afilename), notrealsave_(d.notrealsave), quality_(normalquality) {}
  ~TShrinkScope() {
    SetJPEGQual(quality_);
    SetJPEG2000Qual(100);
    d_.shrinkpdfnow = false;
    d_.notrealsave = notrealsave_;
    d_.reopeningcopy = false;
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    d_.afilename = name_;
    if (d_.pages.Count() > 0) d_.SetStateToModified();
  }
  TShrinkScope(const TShrinkScope&) = delete;
  TShrinkScope& operator=(const TShrinkScope&) = delete;

 private:
  TDocument& d_;
  std::filesystem::path temp_;
  std::filesystem::path name_;
  int32_t notrealsave_;
  int32_t quality_;
};

}  // namespace

int32_t TDocument::ShrinkPictures(const TShrinkRequest& r) {
  if (pages.Count() == 0 || !fi) return 0;
  const int64_t before = flen;
  shrinkgain = 0;
  std::filesystem::path temp;
  try {
    temp = UniqueTempFileName("decrpt", ".pdf");
  } catch (const std::exception&) {
    DocumentError(MessageText(5) + u"decrpt.pdf");
    return 0;
  }
  TShrinkScope scope(*this, temp, NormalJpegQuality());
  // The copies are written and read as copies: the document keeps its name.
  notrealsave = 1;
  reopeningcopy = true;
  shrinkpdfnow = false;
  if (SavePDFNEW(temp) != 1) return 0;
  if (!openthePDFnow(temp) || pages.Count() == 0) {
    DocumentError(MessageText(5) + temp.u16string());
    return 0;
  }

  // Set after the reopening: the settings steer the second save only.
  shrinkbwlist = r.bwlist;
  shrinkpalettepics = r.palettepics;
  shrinktruecolorpics = r.truecolorpics;
  shrinkpdfnow = true;
  reducerate = std::clamp(r.reducerate, 1, 100);
  limitpicwidth = r.limit;
  maxpicwidth = std::max(r.maxpixels, 1);
  SetJPEGQual(std::clamp(r.jpeg, 1, 100));
  SetJPEG2000Qual(10 * std::clamp(r.jpeg2000, 1, 1000));
  if (SavePDFNEW(temp) != 1) return 0;
  shrinkpdfnow = false;
  std::error_code ec;
  const auto after = std::filesystem::file_size(temp, ec);
  if (!ec) shrinkgain = before - static_cast<int64_t>(after);
  if (!openthePDFnow(temp) || pages.Count() == 0) {
    DocumentError(MessageText(5) + temp.u16string());
    return 0;
  }
  return 1;
}

}  // namespace vellumor
