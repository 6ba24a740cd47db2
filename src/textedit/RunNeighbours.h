// The run to the right of each run of the caret's page, found from one index of the page's runs
// instead of a walk over all of them per question: a search over flowing text asks it of every
// run.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vellumor {

class TMainForm;

class TRightNeighbours {
 public:
  // Indexes the runs of the caret's page (cursorpage) and the flow frame as they are now.
  explicit TRightNeighbours(TMainForm& form);
  // What form.GetObjectOntheright(obj) gives while the page's runs and the frame stay as indexed.
  int32_t Of(int32_t obj) const;

 private:
  TMainForm& form_;
  bool valid_ = false;
  int32_t frameright_ = 0;
  std::vector<std::pair<int32_t, uint32_t>> byleft_;  // (left edge, run), ascending
};

}  // namespace vellumor
