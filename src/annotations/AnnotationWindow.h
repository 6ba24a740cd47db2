// What the property window's fill, commit and handlers share.
#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

class TMainForm;
struct TComment;

// Makes the property window with its option-list dialog, and binds Timer1 to the commit.
void CreateAnnotationWindow(TMainForm& form);
// Shows and configures the window for the selected record of the current page, or hides it;
// marks the document modified.
void commentchanged(TMainForm& form);
// The deferred commit: the window's value, caption and button caption into the shown record,
// one undo level, then the field scripts.
void Timer1Timer(TMainForm& form);
// Clears the annotation selection of every page but thepage (from 1); true when one was found.
bool DeHighlightCommentsOtherThanThisPage(TMainForm& form, int32_t thepage);
// Fills the window's controls from acom; fromfieldtree shows a kid's value and name through its
// parent.
void FillAnnotationWindow(TMainForm& form, bool fromfieldtree);
// Selects record xx of the current page again as it was (after Undo): no button toggles and the
// field-order option moves nothing.
void ReselectField(TMainForm& form, int32_t xx);

// A record's colour (red in the low byte) and back.
QColor RecordQColor(uint32_t c);
uint32_t QColorRecord(const QColor& c);

// Makes the record the window shows current (apage and acom): the selected record of page
// lastatvicecommentpage. False, and nothing current changed, when there is none.
bool LocateShownComment(TMainForm& form);

// True when the current record is a choice field (by the node that carries its field type).
bool IsChoiceField(TMainForm& form);

// A push button's caption as the user reads it (escapes resolved, text string decoded) and as the
// record keeps it: the body of a literal string, so that no typed parenthesis or backslash can end
// the string early when it is written.
std::u16string CaptionShown(const std::u16string& ca);
std::u16string CaptionStored(const std::u16string& shown);

// True when the type (/S) of an action text is /URI; the last /S counts, as ParseAction reads it.
bool IsUriAction(std::u16string_view action);

// A number for a field's chosen font resource that no record of the document uses yet.
int32_t NewFontNumber(TMainForm& form);

// Gives record `parent` (index in the current page's list) a new open pop-up beside it; the
// list may move, so the record is named by its index.
void CreatePopupFor(TMainForm& form, uint32_t parent);

}  // namespace vellumor
