// The window's clean-up commands of the whole document, bound to their menu actions by
// BindCleanupCommands. Each works on the open document; the removals of unused resources and
// objects also save it.
#pragma once

#include <QSet>
#include <QString>

#include <filesystem>

namespace vellumor {

class TMainForm;

void BindCleanupCommands(TMainForm& form, QSet<QString>& bound);

// "Remove unused ressources and objects...": the resource names the pages do not use, then the
// objects nothing refers to. With donotaskinshrink the document's own file is written, else the
// save dialog names the file before any work; unless donotshowstat, the count of removed objects
// is shown. A cancelled dialog, Escape or a failed step leave the document as it was.
void FileReducefilesize1Click(TMainForm& form, bool donotaskinshrink = false, bool donotshowstat = false);
// "Remove all unused objects and save pdf file as...": the second half alone.
void RemoveUnusedObjects(TMainForm& form, bool donotaskinshrink = false, bool donotshowstat = false);

// "Extract pages..."'s optional size reduction of the file just written: asked unless an
// option decides; on Yes the file becomes the document, reduced under its own name.
void ReduceExtractedFile(TMainForm& form, const std::filesystem::path& target);

}  // namespace vellumor
