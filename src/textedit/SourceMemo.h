// The page source editor's text box. A content of hundreds of thousands of lines would cost a
// text document block per line before the box could show; this box keeps the lines of
// TSourceLines and lays out only the ones on screen.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objectedit/PageSourceText.h"

class QTimer;

namespace vellumor {

class TSourceMemo : public QAbstractScrollArea {
 public:
  using TPos = TSourceLines::TPos;

  explicit TSourceMemo(QWidget* parent = nullptr);

  // Shows content in the escape notation; the caret at the start, nothing to undo.
  void Load(std::vector<uint8_t> content, const std::vector<TSourceRange>& images, std::string linebreak);
  void setPlainText(const QString& text);
  // Frees the text.
  void Clear();
  QString toPlainText() const;
  const TSourceLines& Lines() const { return lines_; }

  // The caret and the selection's other end, as line and column.
  TPos Cursor() const { return cursor_; }
  TPos Anchor() const { return anchor_; }
  void SetCursor(TPos at, bool keepanchor = false);
  void Select(TPos from, TPos to);
  QString selectedText() const;
  // The text put in at the caret, in place of the selection.
  void insertPlainText(const QString& text);
  void DeletePreviousChar();
  void selectAll();
  void copy() const;
  void cut();
  void paste();
  void undo();
  void redo();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct TEdit {
    TPos from;
    std::u16string removed, inserted;
  };
  // The caret at the start, nothing to undo, the view at the top left.
  void Reset();
  bool HasSelection() const { return cursor_ != anchor_; }
  TPos SelectionStart() const { return std::min(cursor_, anchor_); }
  TPos SelectionEnd() const { return std::max(cursor_, anchor_); }
  // Replaces the selection by text as one undo step (typing runs on into the step before).
  void ReplaceSelection(std::u16string_view text, bool typing = false);
  TPos EndOf(TPos from, std::u16string_view text) const;
  bool Move(QKeyEvent* event);
  TPos WordEdge(TPos p, int direction) const;
  int VisibleLines() const;
  // Columns are laid out at the fixed pitch of the box's typewriter font, so a long line is
  // measured and drawn only where it shows; a short line of other letters is measured whole.
  double CharWidth() const;
  // A line whose characters are not all one cell wide (wide or combined letters, surrogate
  // pairs) is measured in the font; returns its text then.
  std::optional<QString> MeasuredLine(int64_t line) const;
  // Where column col of a line starts, from the text's left edge, and the column nearest to x.
  double ColumnX(int64_t line, int64_t col) const;
  int64_t ColumnAt(int64_t line, double x) const;
  // Whether p stands between the two halves of a surrogate pair.
  bool InsidePair(TPos p) const;
  TPos HitTest(QPoint at) const;
  void UpdateScrollBars();
  void EnsureVisible();
  void RestartCaret();
  int64_t SurroundingStart() const;

  TSourceLines lines_;
  TPos cursor_, anchor_;
  int64_t wantedcol_ = -1;  // the caret's column kept over shorter lines when moving up and down
  std::vector<TEdit> undo_, redo_;
  bool typing_ = false;
  bool caretshown_ = true;
  QTimer* blink_ = nullptr;
  QString preedit_;
};

}  // namespace vellumor
