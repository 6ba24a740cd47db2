// Commands that work on the objects of pages rather than on whole pages: keeping only the
// selected objects of a page, and centring what pages show. They select, delete and move objects
// through the selection and the content rewriters, so each change is one undo step of its page.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>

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

// Renders page p (from 1) at the view's zoom after making it current, which interprets it and
// gives its size in view pixels; false when nothing was rendered.
bool RenderPageAtViewZoom(TMainForm& form, int32_t p);

// ---- objects between running instances: a one-page file on the clipboard
// "Copy to other pdf file": the selected objects of the current page as a one-page file on the
// clipboard; the document keeps its content, marks, name and modified mark.
void CopytoOtherFileExecute(TMainForm& form);
// "Paste from other pdf file": the copied objects onto the current page, selected.
void PasteFromOtherFileExecute(TMainForm& form);
// Removes the current page by writing the document without it and opening the result.
void ReallyDeleteCurrentPage(TMainForm& form);
// "Add pdf file to the background as letter paper...": the pages of a file behind every page,
// letter page ((i - 1) mod m) + 1 behind page i.
void AddLetterPaperBtnExecute(TMainForm& form);
// Whether clipboard data can be a file another instance copied: a PDF header at its start, an
// end-of-file marker near its end, and no more bytes than a file the program opens. The data
// comes from outside the program.
bool SelectionPayloadLooksValid(const QByteArray& data);

void BindPageObjectCommands(TMainForm& form, QSet<QString>& bound);

}  // namespace vellumor
