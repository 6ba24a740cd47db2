// The page fields of page numbers, headers, footers and watermarks: "<pageno>" and "<pagecount>"
// in a text, filled per page, and the buttons that insert them into a text box.
#pragma once

#include <QString>
#include <cstdint>

class QPlainTextEdit;

namespace vellumor {

inline const QString kPageNoField = QStringLiteral("<pageno>");
inline const QString kPageCountField = QStringLiteral("<pagecount>");

// Every "<pageno>" replaced by the page number and every "<pagecount>" by the page count, each
// removed where its number is 0 or less. Exact capitals only.
QString FillPageFields(QString text, int64_t pageno, int64_t pagecount);

// The field inserted at the caret of the memo (at the start of a selection, which stays), the
// caret behind it with nothing selected.
void InsertAtCaret(QPlainTextEdit* memo, const QString& field);

}  // namespace vellumor
