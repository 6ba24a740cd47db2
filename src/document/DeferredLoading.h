// Opening a file's first page alone, for the window's start-up on a long file.
#pragma once

#include <filesystem>

namespace vellumor {

class TDocument;

// Opens fn reading only what page 1 needs to be shown: the catalog, the information dictionary,
// the form, the page tree walked to its first leaf and that page's resources, fonts, pictures
// and annotations; no name trees, no outline. True when exactly that page was read without a
// fault or a message; the file must then be opened whole (openthePDFnow) before anything but the
// page view uses the document. False when the file needs the whole opening at once (cross-
// reference streams, encryption, damage, a message): nothing was said to the user, and the
// caller opens the file with openthePDFnow, which says it.
bool OpenFirstPageOnly(TDocument& doc, const std::filesystem::path& fn);

// Whether doc is being opened by OpenFirstPageOnly on this thread: the readers leave out what
// page 1 does not need.
bool OpeningFirstPageOnly(const TDocument& doc);

// A message the first-page opening of doc would have shown: that opening is not used. The
// window's and the headless DocumentError call it.
void FirstPageOpeningSpoke(const TDocument& doc);

}  // namespace vellumor
