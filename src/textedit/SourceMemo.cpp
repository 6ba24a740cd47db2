/*
 * A plain text editor drawn directly on a scroll area, with the text itself kept in lines_ and
 * addressed by line and UTF-16 column. The selection lies between anchor_ and cursor_; keys, mouse
 * and input methods either move these through SetCursor or change the text through
 * ReplaceSelection. ReplaceSelection records each change for undo and redo, which apply the
 * recorded steps to lines_ themselves. After a change the scroll ranges are updated first, then
 * the caret is scrolled into view and the viewport repainted. Drawing, hit testing and scrolling
 * share MeasuredLine, which decides whether a line is measured with the font or laid out at a
 * fixed pitch.
 */
#include "textedit/SourceMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace vellumor {

namespace {

// The margin a plain text box keeps around its text.
constexpr int kSourceMargin = 4;

// EndOf counts lines with this, so it has to agree with how lines_ splits text; otherwise undo
// would replace the wrong stretch.
bool SourceBreak(char16_t ch) { return ch == u'\n' || ch == u'\r' || ch == u'\u2028' || ch == u'\u2029'; }

// How far the text an input method sees reaches either side of the caret.
constexpr int64_t kSurrounding = 256;

// Longer lines are laid out at the fixed pitch only: measuring them on every paint would cost
// what the box saves.
constexpr int64_t kMeasuredLength = 4096;

// Characters taken to fill exactly one cell of the fixed pitch font. A tab or other control
// character is not among them, so a line containing one is measured.
bool OneCell(char16_t ch) { return (ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && ch <= 0xFF); }

bool SourceWordChar(char16_t ch) { return QChar(ch).isLetterOrNumber() || ch == u'_'; }

}  // namespace

TSourceMemo::TSourceMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  // pointSizeF is -1 for a font whose size was set in pixels; the default size is kept then.
  if (QApplication::font().pointSizeF() > 0) font.setPointSizeF(QApplication::font().pointSizeF());
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  // Toggles the caret while the box has focus: RestartCaret starts it, focusOutEvent stops it. The
  // box owns it as its parent.
  blink_ = new QTimer(this);
  connect(blink_, &QTimer::timeout, this, [this] {
    caretshown_ = !caretshown_;
    viewport()->update();
  });
  UpdateScrollBars();
}

void TSourceMemo::Load(std::vector<uint8_t> content, const std::vector<TSourceRange>& images, std::string linebreak) {
  lines_.Load(std::move(content), images, std::move(linebreak));
  Reset();
}

void TSourceMemo::setPlainText(const QString& text) {
  lines_.SetText(text.toStdU16String());
  Reset();
}

void TSourceMemo::Clear() {
  lines_.Clear();
  Reset();
}

// Needed after the whole text was exchanged, because the old positions and undo steps refer to
// text that is gone.
void TSourceMemo::Reset() {
  cursor_ = anchor_ = {};
  // Swapping with an empty vector also gives the memory back, which clear would keep.
  std::vector<TEdit>().swap(undo_);
  std::vector<TEdit>().swap(redo_);
  typing_ = false;
  wantedcol_ = -1;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

QString TSourceMemo::toPlainText() const { return QString::fromStdU16String(lines_.Text({}, lines_.End())); }

QString TSourceMemo::selectedText() const {
  return QString::fromStdU16String(lines_.Text(SelectionStart(), SelectionEnd()));
}

// Brings the position into the text and out of the middle of a surrogate pair. Without keepanchor
// the selection collapses to the caret. It also ends the running typing step, so text typed after
// a move is undone separately.
void TSourceMemo::SetCursor(TPos at, bool keepanchor) {
  cursor_ = lines_.Clamp(at);
  if (InsidePair(cursor_)) --cursor_.col;
  if (!keepanchor) anchor_ = cursor_;
  typing_ = false;
  EnsureVisible();
  RestartCaret();
  viewport()->update();
}

// The first call puts both ends at from, the second moves the caret alone; the view therefore ends
// up at to.
void TSourceMemo::Select(TPos from, TPos to) {
  SetCursor(from);
  SetCursor(to, true);
}

TSourceMemo::TPos TSourceMemo::EndOf(TPos from, std::u16string_view text) const {
  TPos end = from;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!SourceBreak(text[i])) {
      ++end.col;
      continue;
    }
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    ++end.line;
    end.col = 0;
  }
  return end;
}

// Replaces the selection, or inserts at the caret when there is none, and leaves the caret behind
// the new text. Empty text deletes the selection; with no selection either, nothing happens and no
// undo step is made.
void TSourceMemo::ReplaceSelection(std::u16string_view text, bool typing) {
  const TPos from = SelectionStart(), to = SelectionEnd();
  if (from == to && text.empty()) return;
  // Has to be read before the replace, since undo puts exactly this text back.
  std::u16string removed = from == to ? std::u16string() : lines_.Text(from, to);
  const TPos end = lines_.Replace(from, to, text);
  const bool onebreakless = std::none_of(text.begin(), text.end(), SourceBreak);
  // Typing runs on in one undo step, as in any text box.
  if (typing && typing_ && removed.empty() && onebreakless && !undo_.empty() &&
      EndOf(undo_.back().from, undo_.back().inserted) == from) {
    // Reached when the last change was typing too and its text ends where this one starts. After
    // "a" at column 0 the step ends at column 1, so a "b" typed there makes it "ab". Typing over a
    // selection starts a new step, which later letters extend.
    undo_.back().inserted += text;
  } else {
    undo_.push_back({from, std::move(removed), std::u16string(text)});
  }
  // The undone steps hold positions in the text as it was before this change and would no longer
  // fit.
  redo_.clear();
  cursor_ = anchor_ = end;
  typing_ = typing;
  wantedcol_ = -1;
  // A scroll bar limits its value to its range, so the range must know the new lines before
  // EnsureVisible sets a value.
  UpdateScrollBars();
  EnsureVisible();
  RestartCaret();
  viewport()->update();
}

void TSourceMemo::insertPlainText(const QString& text) { ReplaceSelection(text.toStdU16String()); }

// Without a selection, selects the character before the caret and deletes that. At column 0 it is
// the line break, taken by anchoring at the end of the previous line; a surrogate pair goes as a
// whole.
void TSourceMemo::DeletePreviousChar() {
  if (!HasSelection()) {
    if (cursor_ == TPos{}) return;
    anchor_ = cursor_.col > 0 ? TPos{cursor_.line, cursor_.col - 1} : TPos{cursor_.line - 1, lines_.LineLength(cursor_.line - 1)};
    if (InsidePair(anchor_)) --anchor_.col;
  }
  ReplaceSelection({});
}

void TSourceMemo::selectAll() { Select({}, lines_.End()); }

void TSourceMemo::copy() const {
  if (HasSelection()) QApplication::clipboard()->setText(selectedText());
}

void TSourceMemo::cut() {
  if (!HasSelection()) return;
  copy();
  ReplaceSelection({});
}

void TSourceMemo::paste() {
  const QString text = QApplication::clipboard()->text();
  // An empty text would make ReplaceSelection delete the selection, so nothing is done when the
  // clipboard holds no text.
  if (!text.isEmpty()) ReplaceSelection(text.toStdU16String());
}

// Exchanges the inserted stretch for the removed text and selects what came back. If "cat" at
// column 4 was replaced by "horse", columns 4 to 9 become "cat" again and 4 to 7 are selected.
void TSourceMemo::undo() {
  if (undo_.empty()) return;
  TEdit e = std::move(undo_.back());
  undo_.pop_back();
  const TPos back = lines_.Replace(e.from, EndOf(e.from, e.inserted), e.removed);
  anchor_ = e.from;
  cursor_ = back;
  redo_.push_back(std::move(e));
  typing_ = false;
  UpdateScrollBars();
  EnsureVisible();
  viewport()->update();
}

// The mirror of undo: the stretch covered by the removed text is exchanged for the inserted text.
// The caret goes behind it with nothing selected.
void TSourceMemo::redo() {
  if (redo_.empty()) return;
  TEdit e = std::move(redo_.back());
  redo_.pop_back();
  cursor_ = anchor_ = lines_.Replace(e.from, EndOf(e.from, e.removed), e.inserted);
  undo_.push_back(std::move(e));
  typing_ = false;
  UpdateScrollBars();
  EnsureVisible();
  viewport()->update();
}

// Lines that fit in full, at least one, so that page keys still move in a very low box.
int TSourceMemo::VisibleLines() const {
  const int lh = fontMetrics().lineSpacing();
  return std::max(1, (viewport()->height() - kSourceMargin) / std::max(1, lh));
}

// At least 1, because columns are computed by dividing by it.
double TSourceMemo::CharWidth() const { return std::max(1.0, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))); }

// The text of a line that must be measured, or nothing when column times CharWidth is good enough:
// for a line out of range, a very long one, or one made of single cells. The length is checked
// first so that a huge line is not copied.
std::optional<QString> TSourceMemo::MeasuredLine(int64_t line) const {
  if (line < 0 || line >= lines_.Count() || lines_.LineLength(line) > kMeasuredLength) return std::nullopt;
  const std::u16string text = lines_.Line(line);
  if (std::all_of(text.begin(), text.end(), OneCell)) return std::nullopt;
  return QString::fromStdU16String(text);
}

// Distance from the start of the line in pixels, without margin or scroll offset; a measured line
// takes the width of the text before the column.
double TSourceMemo::ColumnX(int64_t line, int64_t col) const {
  if (const std::optional<QString> text = MeasuredLine(line))
    return QFontMetricsF(font()).horizontalAdvance(text->left(static_cast<qsizetype>(col)));
  return static_cast<double>(col) * CharWidth();
}

int64_t TSourceMemo::ColumnAt(int64_t line, double x) const {
  const int64_t n = lines_.LineLength(line);
  const std::optional<QString> text = MeasuredLine(line);
  // Rounds to the nearer column edge: with a pitch of 8, x = 19 gives column 2 and x = 20 gives
  // column 3.
  if (!text) return std::clamp<int64_t>(std::llround(x / CharWidth()), 0, n);
  // The last column starting at or before x, then the nearer of it and the next one.
  const QFontMetricsF fm(font());
  auto at = [&](int64_t col) { return fm.horizontalAdvance(text->left(static_cast<qsizetype>(col))); };
  int64_t lo = 0, hi = n;
  while (lo < hi) {
    // Rounded up, since with hi = lo + 1 a middle rounded down would stay at lo and the loop would
    // not end.
    const int64_t mid = (lo + hi + 1) / 2;
    if (at(mid) <= x) lo = mid;
    else hi = mid - 1;
  }
  int64_t col = lo;
  int64_t next = std::min(n, col + 1);
  // The next place for the caret is behind the whole surrogate pair, not between its halves.
  if (InsidePair({line, next})) next = std::min(n, next + 1);
  // With column edges at 8 and 24, x = 18 is 10 from the left one and 6 from the right one, so the
  // right one is taken.
  if (next > col && x - at(col) > at(next) - x) col = next;
  return InsidePair({line, col}) ? col - 1 : col;
}

// True when the column lies between the two halves of a surrogate pair. The start and the end of a
// line cannot, which also keeps the slice of two characters within the line.
bool TSourceMemo::InsidePair(TPos p) const {
  if (p.col <= 0 || p.col >= lines_.LineLength(p.line)) return false;
  const std::u16string two = lines_.LineSlice(p.line, p.col - 1, 2);
  return two.size() == 2 && QChar::isHighSurrogate(two[0]) && QChar::isLowSurrogate(two[1]);
}

TSourceMemo::TPos TSourceMemo::HitTest(QPoint at) const {
  const int lh = std::max(1, fontMetrics().lineSpacing());
  // floor rather than truncation: a point just above the first row gives row -1, so dragging out
  // at the top reaches the line above and scrolls to it.
  const int64_t row = static_cast<int64_t>(std::floor(double(at.y() - kSourceMargin) / lh));
  TPos p;
  // The clamp needs at least one line in lines_, otherwise its upper bound would be below the
  // lower one.
  p.line = std::clamp<int64_t>(verticalScrollBar()->value() + row, 0, lines_.Count() - 1);
  p.col = ColumnAt(p.line, at.x() - kSourceMargin + horizontalScrollBar()->value());
  return p;
}

// The vertical bar counts lines, the horizontal one pixels. With 100 lines and 30 visible the
// vertical range is 0 to 70, so the last page is filled.
void TSourceMemo::UpdateScrollBars() {
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, static_cast<int>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(0, lines_.Count() - visible))));
  v->setPageStep(visible);
  v->setSingleStep(1);
  const double charw = CharWidth();
  double widest = static_cast<double>(lines_.MaxLength()) * charw;
  // Lines of wide letters are as wide as they measure: those in view widen the range.
  const QFontMetricsF fm(font());
  // Read after setRange, which may have lowered the value. Measuring just the lines in view keeps
  // the cost independent of the text's length; scrollContentsBy calls again when other lines come
  // into view.
  const int64_t top = v->value();
  for (int64_t i = top; i < std::min<int64_t>(lines_.Count(), top + visible + 1); ++i)
    if (const std::optional<QString> text = MeasuredLine(i)) widest = std::max(widest, fm.horizontalAdvance(*text));
  const double width = widest + 2 * kSourceMargin + 1;
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, static_cast<int>(std::min<double>(INT32_MAX, std::max(0.0, std::ceil(width - viewport()->width())))));
  h->setPageStep(viewport()->width());
  h->setSingleStep(std::max(1, static_cast<int>(charw * 2)));
}

void TSourceMemo::EnsureVisible() {
  QScrollBar* v = verticalScrollBar();
  const int visible = VisibleLines();
  if (cursor_.line < v->value()) v->setValue(static_cast<int>(cursor_.line));
  else if (cursor_.line >= v->value() + visible) v->setValue(static_cast<int>(cursor_.line - visible + 1));
  QScrollBar* h = horizontalScrollBar();
  const double x = ColumnX(cursor_.line, cursor_.col);
  const int room = viewport()->width() - 2 * kSourceMargin - 2;
  if (x < h->value()) h->setValue(static_cast<int>(std::floor(x)));
  else if (x > h->value() + room) h->setValue(static_cast<int>(std::ceil(x - room)));
}

// Shows the caret at once after a move and starts the blink interval anew. The flash time covers a
// full on and off cycle, hence the half; with a time of 0 or less the caret is not made to blink.
void TSourceMemo::RestartCaret() {
  caretshown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) blink_->start(flash / 2);
}

void TSourceMemo::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const QFontMetricsF fm(font());
  const double cw = CharWidth();
  const int lh = std::max(1, fontMetrics().lineSpacing());
  const double x0 = kSourceMargin - horizontalScrollBar()->value();
  // The columns in view, one more on either side for glyphs that reach beyond their cell.
  const int64_t c0 = std::max<int64_t>(0, static_cast<int64_t>(horizontalScrollBar()->value() / cw) - 1);
  const int64_t columns = static_cast<int64_t>(viewport()->width() / cw) + 3;
  const int64_t top = verticalScrollBar()->value();
  // Goes beyond the lines that fit in full, so a line cut off at the bottom edge is drawn too.
  const int64_t last = std::min<int64_t>(lines_.Count(), top + viewport()->height() / lh + 2);
  const TPos s = SelectionStart(), e = SelectionEnd();
  const QPalette& pal = palette();
  for (int64_t i = top; i < last; ++i) {
    const double y = kSourceMargin + static_cast<double>(i - top) * lh;
    // A measured line is drawn whole; another only where it shows.
    const std::optional<QString> measured = MeasuredLine(i);
    // Same rule as ColumnX, but with the text fetched once for the line instead of on each call.
    auto x = [&](int64_t col) {
      return x0 + (measured ? fm.horizontalAdvance(measured->left(static_cast<qsizetype>(col)))
                            : static_cast<double>(col) * cw);
    };
    // The column at which the drawn text begins; base has to be placed there, or a scrolled line
    // would be shifted against its caret and selection.
    const int64_t from = measured ? 0 : c0;
    const QString shown = measured ? *measured : QString::fromStdU16String(lines_.LineSlice(i, c0, columns));
    const QPointF base(x(from), y + fm.ascent());
    p.setPen(pal.color(QPalette::Text));
    p.drawText(base, shown);
    if (HasSelection() && i >= s.line && i <= e.line) {
      const int64_t a = i == s.line ? s.col : 0, b = i == e.line ? e.col : lines_.LineLength(i);
      // A selected line break shows as one column.
      const QRectF band(x(a), y, x(b) - x(a) + (i < e.line ? cw : 0), lh);
      // The band covers the normal text drawn before; the same text is then drawn again in the
      // highlight colour, clipped to the band. Both use the same base, so the letters do not move
      // when selected.
      p.fillRect(band, pal.brush(QPalette::Highlight));
      p.save();
      p.setClipRect(band);
      p.setPen(pal.color(QPalette::HighlightedText));
      p.drawText(base, shown);
      p.restore();
    }
    // What follows is about the caret and concerns its line alone.
    if (i != cursor_.line) continue;
    double caret = x(cursor_.col);
    if (!preedit_.isEmpty()) {
      // The text being composed stands over the line at the caret, underlined.
      const QRectF over(caret, y, fm.horizontalAdvance(preedit_), lh);
      p.fillRect(over, pal.brush(QPalette::Base));
      p.drawText(QPointF(caret, y + fm.ascent()), preedit_);
      p.drawLine(QPointF(over.left(), y + fm.ascent() + 1), QPointF(over.right(), y + fm.ascent() + 1));
      // The caret stands behind the composed text, which is not part of lines_ until it is
      // committed.
      caret = over.right();
    }
    if (hasFocus() && caretshown_) p.fillRect(QRectF(caret, y, 1, lh), pal.brush(QPalette::Text));
  }
}

void TSourceMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TSourceMemo::scrollContentsBy(int, int dy) {
  // Moving up or down brings other lines into view, whose measured widths may change the
  // horizontal range; moving sideways does not.
  if (dy != 0) UpdateScrollBars();
  viewport()->update();
}

// Forward goes to the start of the next word, backward to the start of the current or previous
// one. In "foo  bar" column 1 leads forward to 5, and 5 leads back to 0. From the end or start of
// a line it crosses to the neighbouring line, and at the ends of the text it stays.
TSourceMemo::TPos TSourceMemo::WordEdge(TPos p, int direction) const {
  const std::u16string line = lines_.Line(p.line);
  const int64_t n = static_cast<int64_t>(line.size());
  if (direction > 0) {
    if (p.col >= n) return p.line + 1 < lines_.Count() ? TPos{p.line + 1, 0} : p;
    while (p.col < n && SourceWordChar(line[static_cast<size_t>(p.col)])) ++p.col;
    while (p.col < n && !SourceWordChar(line[static_cast<size_t>(p.col)])) ++p.col;
    return p;
  }
  if (p.col == 0) return p.line > 0 ? TPos{p.line - 1, lines_.LineLength(p.line - 1)} : p;
  while (p.col > 0 && !SourceWordChar(line[static_cast<size_t>(p.col - 1)])) --p.col;
  while (p.col > 0 && SourceWordChar(line[static_cast<size_t>(p.col - 1)])) --p.col;
  return p;
}

// Looks the key up among the platform's standard movement keys and moves the caret, extending the
// selection for the select variant. False means that the key is no movement. Lines are not
// wrapped, so start and end of block act like start and end of line.
bool TSourceMemo::Move(QKeyEvent* event) {
  enum Op { Right, Left, NextWord, PreviousWord, Down, Up, PageDown, PageUp, Home, End, Start, Finish };
  struct Binding {
    QKeySequence::StandardKey move, select;
    Op op;
  } static const bindings[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Right},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Left},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, NextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, PreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Down},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Up},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, PageDown},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, PageUp},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Home},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, End},
      {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Home},
      {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, End},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Start},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Finish},
  };
  for (const Binding& b : bindings) {
    const bool select = event->matches(b.select);
    if (!select && !event->matches(b.move)) continue;
    TPos p = cursor_;
    // Stays -1 for a sideways move, which makes the next vertical move start from the caret's own
    // column.
    int64_t wanted = -1;
    auto vertical = [&](int64_t lines) {
      // Remembers the column across shorter lines: from column 10 through a line of 3 characters
      // the caret stands at 3, then returns to 10 on a longer line.
      wanted = wantedcol_ >= 0 ? wantedcol_ : p.col;
      p.line = std::clamp<int64_t>(p.line + lines, 0, lines_.Count() - 1);
      p.col = std::min(wanted, lines_.LineLength(p.line));
    };
    switch (b.op) {
      case Right:
        // Without Shift a selection is just closed at the side of the arrow; the caret does not
        // step further.
        if (!select && HasSelection()) p = SelectionEnd();
        else if (p.col < lines_.LineLength(p.line)) p.col += InsidePair({p.line, p.col + 1}) ? 2 : 1;
        else if (p.line + 1 < lines_.Count()) p = {p.line + 1, 0};
        break;
      case Left:
        if (!select && HasSelection()) p = SelectionStart();
        else if (p.col > 0) p.col -= InsidePair({p.line, p.col - 1}) ? 2 : 1;
        else if (p.line > 0) p = {p.line - 1, lines_.LineLength(p.line - 1)};
        break;
      case NextWord: p = WordEdge(p, 1); break;
      case PreviousWord: p = WordEdge(p, -1); break;
      case Down: vertical(1); break;
      case Up: vertical(-1); break;
      case PageDown:
        // View and caret move by the same number of lines, so the caret keeps its row in the box
        // except near the ends of the text.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleLines());
        vertical(VisibleLines());
        break;
      case PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleLines());
        vertical(-VisibleLines());
        break;
      case Home: p.col = 0; break;
      case End: p.col = lines_.LineLength(p.line); break;
      case Start: p = {}; break;
      case Finish: p = lines_.End(); break;
    }
    SetCursor(p, select);
    wantedcol_ = wanted;
    return true;
  }
  return false;
}

// Movement is tried first, then the editing commands, then text input. The delete commands select
// what is to go and let ReplaceSelection remove it, so undo needs nothing special for them.
void TSourceMemo::keyPressEvent(QKeyEvent* event) {
  if (Move(event)) return;
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::Delete)) {
    // The next character, or the line break; nothing at the very end.
    if (!HasSelection() && cursor_ != lines_.End())
      SetCursor(cursor_.col < lines_.LineLength(cursor_.line)
                    ? TPos{cursor_.line, cursor_.col + (InsidePair({cursor_.line, cursor_.col + 1}) ? 2 : 1)}
                    : TPos{cursor_.line + 1, 0},
                true);
    // At the very end of the text nothing is selected, and the call has no effect.
    ReplaceSelection({});
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    if (!HasSelection()) SetCursor(WordEdge(cursor_, 1), true);
    ReplaceSelection({});
  } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
    if (!HasSelection()) SetCursor(WordEdge(cursor_, -1), true);
    ReplaceSelection({});
  } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    DeletePreviousChar();
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    // Not passed as typing, so a line break is an undo step of its own and the text typed after it
    // begins another.
    ReplaceSelection(u"\n");
  } else {
    const QString text = event->text();
    // Ctrl together with Alt is let through, because AltGr is reported that way on Windows and
    // produces ordinary characters.
    const bool control = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
    if (text.isEmpty() || control || !(text.at(0).isPrint() || text.at(0) == u'\t')) {
      // An ignored key goes on to the parent widget, so the dialog can still react to keys such as
      // Escape.
      event->ignore();
      return;
    }
    ReplaceSelection(text.toStdU16String(), true);
  }
  event->accept();
}

bool TSourceMemo::event(QEvent* event) {
  // Keys the box handles itself are not taken by the dialog's or the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag do not turn a character key into a shortcut, so they are left out
    // of the test.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    static const QKeySequence::StandardKey own[] = {
        QKeySequence::Copy,      QKeySequence::Cut,        QKeySequence::Paste,           QKeySequence::Undo,
        QKeySequence::Redo,      QKeySequence::SelectAll,  QKeySequence::Delete,          QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument};
    // Qt numbers the keys without a character from Key_Escape upwards; the ones below are
    // character keys.
    bool mine = mods == Qt::NoModifier && key->key() < Qt::Key_Escape;
    for (QKeySequence::StandardKey k : own) mine = mine || key->matches(k);
    if (mine) {
      // Accepting the override makes Qt send the key as a normal key press, which then arrives in
      // keyPressEvent.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TSourceMemo::mousePressEvent(QMouseEvent* event) {
  // Other buttons leave caret and selection alone, so the context menu still finds the selection
  // it is to work on.
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  SetCursor(HitTest(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TSourceMemo::mouseMoveEvent(QMouseEvent* event) {
  // The anchor stays where the press put it, so dragging extends the selection from there.
  if (event->buttons() & Qt::LeftButton) SetCursor(HitTest(event->position().toPoint()), true);
}

// Spreads from the hit column over word characters on both sides: column 5 in "foo bar" selects
// columns 4 to 7. Where neither neighbour is a word character the selection is empty.
void TSourceMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TPos at = HitTest(event->position().toPoint());
  const std::u16string line = lines_.Line(at.line);
  TPos from = at, to = at;
  while (from.col > 0 && SourceWordChar(line[static_cast<size_t>(from.col - 1)])) --from.col;
  while (to.col < static_cast<int64_t>(line.size()) && SourceWordChar(line[static_cast<size_t>(to.col)])) ++to.col;
  Select(from, to);
}

void TSourceMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartCaret();
  viewport()->update();
}

void TSourceMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_->stop();
  viewport()->update();
}

// exec returns after the menu has closed, so the menu can live on the stack. Which entries are
// enabled is settled once, when it opens.
void TSourceMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("&Undo"), this, [this] { undo(); })->setEnabled(!undo_.empty());
  menu.addAction(tr("&Redo"), this, [this] { redo(); })->setEnabled(!redo_.empty());
  menu.addSeparator();
  menu.addAction(tr("Cu&t"), this, [this] { cut(); })->setEnabled(HasSelection());
  menu.addAction(tr("&Copy"), this, [this] { copy(); })->setEnabled(HasSelection());
  menu.addAction(tr("&Paste"), this, [this] { paste(); })->setEnabled(!QApplication::clipboard()->text().isEmpty());
  menu.addAction(tr("Delete"), this, [this] { ReplaceSelection({}); })->setEnabled(HasSelection());
  menu.addSeparator();
  menu.addAction(tr("Select All"), this, [this] { selectAll(); });
  menu.exec(event->globalPos());
}

void TSourceMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Committed text counts as typing, so it joins the running undo step. It is inserted before the
  // new composition is stored, which then appears behind it.
  if (!event->commitString().isEmpty()) ReplaceSelection(event->commitString().toStdU16String(), true);
  preedit_ = event->preeditString();
  viewport()->update();
  event->accept();
}

// The column from which positions reported to the input method are counted. With the caret at
// column 1000 it is 744: the caret is reported as 256, within a text of up to 512 characters.
// Cursor, anchor and text must share this origin.
int64_t TSourceMemo::SurroundingStart() const { return std::max<int64_t>(0, cursor_.col - kSurrounding); }

QVariant TSourceMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImFont: return font();
    // Around the caret only: a line may be very long.
    case Qt::ImCursorPosition: return static_cast<int>(cursor_.col - SurroundingStart());
    case Qt::ImAnchorPosition:
      // An anchor on another line has no position in the reported text; the caret's own is given,
      // as if nothing were selected.
      return static_cast<int>((anchor_.line == cursor_.line ? anchor_.col : cursor_.col) - SurroundingStart());
    case Qt::ImSurroundingText:
      return QString::fromStdU16String(lines_.LineSlice(cursor_.line, SurroundingStart(), 2 * kSurrounding));
    case Qt::ImCurrentSelection: return selectedText();
    case Qt::ImCursorRectangle: {
      const int lh = fontMetrics().lineSpacing();
      const double x = kSourceMargin - horizontalScrollBar()->value() + ColumnX(cursor_.line, cursor_.col);
      const double y = kSourceMargin + static_cast<double>(cursor_.line - verticalScrollBar()->value()) * lh;
      // The position is computed within the viewport, while the input method expects it relative
      // to the whole widget.
      return QRectF(x, y, 1, lh).translated(viewport()->pos()).toRect();
    }
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace vellumor
