// "Split into separate files by bookmark level...": a part file per chapter, a chapter starting
// at every page a bookmark of the chosen depth leads to.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace vellumor {

class TMainForm;

// The parts (first and last page, 1-based) of count pages when chapters start at starts: each
// part runs to the page before the next start, and holds at least one page.
std::vector<std::pair<int32_t, int32_t>> ChapterParts(int32_t count, const std::vector<int32_t>& starts);

// The pages (1-based, in the document) that bookmarks at depth level (1 the top) lead to.
std::vector<int32_t> BookmarkLevelPages(TMainForm& form, int32_t level);

// Writes every chapter as base with its number; the part's outline is the bookmark tree without
// the bookmarks that lead only outside it. Marks and the tree stay as they were. Returns the
// parts written.
std::vector<std::filesystem::path> SplitByBookmarkLevel(TMainForm& form, const std::filesystem::path& base,
                                                        int32_t level);

// Offered after the split: on Yes each part written is opened and its unused objects removed
// under its own name; the last part that opened stays open as the document. A part that does
// not open, or that was written encrypted, is not rewritten.
void ReduceSplitParts(TMainForm& form, const std::vector<std::filesystem::path>& parts);

// The command: the level dialog, then the save dialog (askname; empty when cancelled).
void SplitFavBtnExecute(TMainForm& form, const std::function<QString()>& askname);

}  // namespace vellumor
