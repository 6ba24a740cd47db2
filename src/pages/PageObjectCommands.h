// Commands that work on the objects of pages rather than on whole pages: keeping only the
// selected objects of a page, and centring what pages show. They select, delete and move objects
// through the selection and the content rewriters, so each change is one undo step of its page.
#pragma once

#include <QSet>
#include <QString>

namespace vellumor {

class TMainForm;

// Replaces the current page's content by its selected objects; with nothing selected the page
// is left empty. A page whose content was not decoded stays as it is, with a message.
void Remainonlyselection(TMainForm& form);
// "Delete all objects except selected objects".
void DeleteallexceptSelectedExecute(TMainForm& form);

// "Center content of all pages...": page rotation removed, the pages regenerated, then all
// objects of each page moved by one translation so that their frame sits in the middle of the
// visible box.
void CenterAllActionExecute(TMainForm& form);
// "Center scanned pictures": the first decoded picture of each page moved so that its dark part
// lies in the middle of the page.
void CenterScannedBtnExecute(TMainForm& form);

void BindPageObjectCommands(TMainForm& form, QSet<QString>& bound);

}  // namespace vellumor
