/*
 * Inserts page-number and page-count placeholders into a text box and replaces them with numbers.
 */
#include "stamps/PageFields.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace vellumor {

QString FillPageFields(QString text, int64_t pageno, int64_t pagecount) {
  // Zero or less blanks the field.
  text.replace(kPageNoField, pageno > 0 ? QString::number(pageno) : QString());
  text.replace(kPageCountField, pagecount > 0 ? QString::number(pagecount) : QString());
  return text;
}

void InsertAtCaret(QPlainTextEdit* memo, const QString& field) {
  if (!memo) return;
  QTextCursor c = memo->textCursor();
  // Selected text survives: the field goes before it.
  const int at = c.selectionStart();
  c.clearSelection();
  c.setPosition(at);
  c.insertText(field);
  // textCursor() returned a copy, so hand it back.
  memo->setTextCursor(c);
}

}  // namespace vellumor
