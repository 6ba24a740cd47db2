// The small commands of the page list and the document: page selection, the page open actions,
// the appearances' rebuild, the options file's removal, the jump to the Pages tab and the tab
// change. Bound from TMainForm::BindPageCommands.
#pragma once

#include <QSet>
#include <QString>
#include <functional>

#include "document/Document.h"

namespace vellumor {

class TMainForm;

// finish is the window's end of a rebuild (messages, marks, the modified mark); true when done.
void BindPageSmallCommands(TMainForm& form, QSet<QString>& bound,
                           const std::function<bool(TDocument::TRebuild, bool)>& finish);

// A change of the main tabs: the annotation window goes; the bookmark tab's page box follows the
// page box.
void PageControl2Change(TMainForm& form, int index);

}  // namespace vellumor
