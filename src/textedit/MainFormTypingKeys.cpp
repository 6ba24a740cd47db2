// The key hub of typing into page text: an application event filter that, while the page view
// has the focus and a caret exists, turns typed characters (key presses' text, committed input
// method text) and the editing keys into edits of the caret page's content and caret moves.
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollArea>
#include <QWidget>
#include <cmath>

#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// Hands the application's events to the form, where a true return keeps an event from its
// receiver. AppEvents1Message sends typed text to TypeCharacter and other keys to TypingKeyDown,
// which picks the handler for deleting, breaking lines or moving the caret. The handlers share the
// caret state: cursorpage counts from 1, cursorobj names the run, and cursorpos is the index of
// the character left of the caret, -1 being the place before the first. The key handlers call
// gotocursorobj before they use renderedcursorobj as an index into texte, and give up when it
// fails. Deleting keys and Enter leave an undo step pending or save it, then mark the other pages
// for repaint.
class TTypingHub : public QObject {
 public:
  TTypingHub(TMainForm& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return form_.AppEvents1Message(watched, event); }

 private:
  TMainForm& form_;
};

// The editing keys the hub takes from the view while a caret exists.
bool EditingKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A second call does nothing, so each key is handled once. The form is the hub's parent and
// destroys it, and Qt then drops the filter by itself.
void TMainForm::InstallTypingHub() {
  if (typinghub || !qApp) return;
  typinghub = new TTypingHub(*this, this);
  qApp->installEventFilter(typinghub);
}

bool TMainForm::TypingActive() const {
  // Page numbers run from 1 to Count(). Zero needs the test of its own: cast to unsigned, 0 > 3 is
  // false and would pass for a document of three pages.
  if (!ScrollBox1 || cursorobj == -1 || cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count())
    return false;
  const QWidget* focus = QApplication::focusWidget();
  // The focus may sit on the scroll area or on a widget inside it; both count as the page view.
  return focus && (focus == ScrollBox1 || ScrollBox1->isAncestorOf(focus));
}

void TMainForm::FlushTypingUndo() {
  // The flag makes repeated calls harmless: a stretch of typing is saved once, and a call with
  // nothing pending returns at once.
  if (!typingpendingundo) return;
  typingpendingundo = false;
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) SaveForUndo(cursorpage);
}

bool TMainForm::AppEvents1Message(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Typing becomes one undo step once something else is done: a click outside the page, Undo.
  if (typingpendingundo) {
    // Qt sends ShortcutOverride before it fires the shortcut's action, so the pending typing is
    // saved before Undo runs. This stands ahead of the focus tests below, so it works wherever the
    // focus is.
    if ((type == QEvent::MouseButtonPress && watched != PaintBox1) ||
        (type == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)))
      FlushTypingUndo();
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::InputMethod) return false;
  // Each event once: where it is delivered first, the focus widget.
  if (watched != QApplication::focusWidget()) return false;
  // Noted before the caret test, so Escape is recorded even when there is no caret, and the key
  // still goes on.
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escapepressed = true;
  if (!TypingActive()) return false;
  if (type == QEvent::InputMethod) {
    // Only committed text is typed. While a composition is still open the commit string is empty,
    // and the event goes on to the view. toUcs4 joins surrogate pairs, so a character outside the
    // basic plane makes one TypeCharacter call, not two.
    const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
    for (char32_t ch : text.toUcs4())
      if (ch >= 32) TypeCharacter(ch);
    return !text.isEmpty();
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers();
  const bool ctrl = mods & Qt::ControlModifier;
  const QString text = key->text();
  // The first UTF-16 unit decides: control codes and 127 are not text. Ctrl and Alt combinations
  // are left to commands and handlers, except that Ctrl does not bar text while inpastetext is
  // set.
  const bool printable = !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0) != QChar(127) &&
                         (!ctrl || inpastetext) && !(mods & Qt::AltModifier);
  if (type == QEvent::ShortcutOverride) {
    // The keys typing uses reach the view, not the commands they are shortcuts of.
    const bool clip = ctrl && !(mods & Qt::AltModifier) && (key->key() == Qt::Key_C || key->key() == Qt::Key_V);
    if (printable || clip || (EditingKey(key->key()) && !ctrl) ||
        (ctrl && EditingKey(key->key()) && key->key() != Qt::Key_Tab)) {
      // Accepting a ShortcutOverride makes Qt deliver the key as a normal KeyPress, which comes
      // back through this filter. So Ctrl+Left moves the caret by a word even if a command uses
      // it, while Ctrl+Tab and Ctrl+Z are not claimed and can still reach their shortcuts.
      event->accept();
      return true;
    }
    return false;
  }
  intypingkey = true;
  // The press's modifiers are kept in the form because CaretStepBack, CaretStepForward, KeyHome
  // and KeyEnd get none passed and ask TypingKeys() instead.
  typingkeys = mods;
  bool taken = false;
  if (printable && !EditingKey(key->key())) {
    // Typed text replaces the marking.
    if (!MarkingEmpty()) DeleteMarkierung();
    for (char32_t ch : text.toUcs4())
      if (ch >= 32) TypeCharacter(ch);
    CollapseMarking();
    taken = true;
  } else {
    taken = TypingKeyDown(key->key(), mods);
  }
  intypingkey = false;
  return taken;
}

// Returns true when the key is used up; the filter then swallows it. False lets it go on to the
// focus widget.
bool TMainForm::TypingKeyDown(int key, Qt::KeyboardModifiers keys) {
  if (cursorobj == -1 || cursorpage == -1) return false;
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count())
    apage = pages.GetObject(static_cast<uint32_t>(cursorpage - 1));
  const bool ctrl = keys & Qt::ControlModifier;
  // A copy that KeyDelete may change, since it takes the key by reference.
  int vk = key;
  bool taken = false;
  // Delete and Backspace take a marking away as one; Enter replaces it.
  if (!MarkingEmpty() && (vk == Qt::Key_Delete || vk == Qt::Key_Backspace || vk == Qt::Key_Return || vk == Qt::Key_Enter)) {
    DeleteMarkierung();
    // For Delete and Backspace the marking was the whole job. Enter goes on and breaks the line at
    // the place the marking left.
    if (vk == Qt::Key_Delete || vk == Qt::Key_Backspace) return true;
  }
  if (vk == Qt::Key_Return || vk == Qt::Key_Enter) {
    KeyEnter();
    taken = true;
  } else if (vk == Qt::Key_Delete) {
    // At the end of a line KeyDelete turns vk into Backspace. That is why the Backspace test below
    // is a separate if and not an else: it then joins the lines in the same key press.
    KeyDelete(vk);
    taken = true;
  }
  if (vk == Qt::Key_Backspace) {
    KeyBackspace();
    taken = true;
  }
  if (taken) CollapseMarking();
  // The navigation keys move the caret; with Shift the anchor stays and the marking shows.
  auto moved = [this] {
    DrawMarking();
    return true;
  };
  switch (vk) {
    case Qt::Key_Home: KeyHome(); return moved();
    case Qt::Key_End: KeyEnd(); return moved();
    case Qt::Key_Up:
      gotocursorobj();
      // 3 is the previous and 2 the next line in reading order, so in turned text Up and Down
      // follow the lines and not the screen.
      ReadingStep(3);
      return moved();
    case Qt::Key_Down:
      gotocursorobj();
      ReadingStep(2);
      return moved();
    case Qt::Key_Left: CaretStepBack(true); return moved();
    case Qt::Key_Right: CaretStepForward(true); return moved();
    case Qt::Key_Tab: return true;  // the view keeps the focus while a caret exists
    case Qt::Key_V:
      // The keys go through the object commands, which work on text while the caret is here:
      // they are enabled for it as the shortcuts would need them.
      if (ctrl && !inpastetext && !donotpastetext) {
        // Reached with Ctrl held and no paste running; a plain v was already typed as text by
        // AppEvents1Message. A paste during a paste, or during the split in KeyEnter, is refused
        // by the two flags.
        QAction* paste = Act(QStringLiteral("EditPaste1"));
        if (paste && !paste->isEnabled())
          for (const char* name : {"EditPaste1", "PasteinBackBtn", "PasteInPlaceBtn"})
            if (QAction* a = Act(QString::fromLatin1(name))) a->setEnabled(true);
        EditPaste1Click();
        return true;
      }
      return false;
    case Qt::Key_C:
      if (ctrl && !donotcopytextcontent) {
        QAction* copy = Act(QStringLiteral("EditCopy1"));
        // Remembers the state from before the commands are enabled below; a missing action counts
        // as not enabled.
        Editcopywasenabled = copy && copy->isEnabled();
        if (!Editcopywasenabled)
          for (const char* name : {"EditCopy1", "CopyTextAction", "CutBtn"})
            if (QAction* a = Act(QString::fromLatin1(name))) a->setEnabled(true);
        EditCopy1Click();
        return true;
      }
      return false;
    default: break;
  }
  return taken;
}

void TMainForm::RepaintCaretPage(bool only) {
  // A paste paints the page once, at its end: meanwhile the runs are measured as a paint would.
  if (inpastetext && cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) {
    MeasureSearchRuns(cursorpage);
    pages[static_cast<uint32_t>(cursorpage - 1)].repaintneeded = true;
    return;
  }
  // repaint() paints before it returns, so these flags hold for this one paint only. With a
  // delayed update() they would be cleared before the painting began. indrawonlyvisible ends up
  // false even if the caller had set it.
  indrawonlyvisible = only;
  updatespecialpage = true;
  updatespecialpagenr = cursorpage;
  if (PaintBox1) PaintBox1->repaint();
  updatespecialpage = false;
  indrawonlyvisible = false;
}

void TMainForm::MarkAllPagesForRepaint() {
  // The caret page is left out because RepaintCaretPage takes care of it; i counts from 0 and
  // cursorpage from 1.
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (static_cast<int32_t>(i) + 1 != cursorpage) pages[i].repaintneeded = true;
}

// Translates a reading direction into the screen direction codes of NeighbourIn: 0 right, 1 left,
// 2 top, 3 bottom. For text turned by 90, forward is kTable[1][0] = 2, so the next run is looked
// for above, and the next line is 0, to the right. The angle is that of renderedcursorobj, so
// gotocursorobj has to come first.
int32_t TMainForm::ScreenDirection(int32_t reading) {
  // Rows: horizontal, 90, -90, 180; columns: forward, backward, next line, previous line.
  static constexpr int32_t kTable[4][4] = {{0, 1, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}, {1, 0, 2, 3}};
  const float a = TextAngle(renderedcursorobj);
  // The angles are compared exactly; one that matches none of them is treated as horizontal.
  const int row = a == 90 ? 1 : a == -90 ? 2 : (a == 180 || a == -180) ? 3 : 0;
  return kTable[row][std::clamp(reading, 0, 3)];
}

// A negative result means there is no run on that side; callers test for it before they index
// texte.
int32_t TMainForm::NeighbourIn(int32_t direction, int32_t obj) {
  switch (direction) {
    case 0: return GetObjectOntheright(obj);
    case 1: return GetObjectOntheleft(obj);
    case 2: return GetObjectOnthetop(obj, true);
    default: return GetObjectOntheBottom(obj);
  }
}

// Takes a screen direction, not a reading one, and puts the caret before the first character of
// the run found there.
bool TMainForm::CaretToObject(int32_t direction) {
  if (!gotocursorobj()) return false;
  const int32_t n = NeighbourIn(direction, renderedcursorobj);
  if (n < 0) return false;
  // Neighbour lookups give indices into texte, while cursorobj uses its own numbering;
  // TellMeCursorObjNr converts between them.
  SetCursorobj(TellMeCursorObjNr(n), false);
  SetCursorpos(-1, true);
  int32_t x = 0, y = 0, h = 0;
  // If no caret point can be worked out, the caret has still changed runs, but nothing is drawn or
  // scrolled.
  if (CalcNewCursorPos(x, y, h)) {
    SetNewCursorPos(false, x, y, h);
    ScrollCursorinView(y, h);
  }
  return true;
}

bool TMainForm::CaretObjectToLeft() {
  if (!gotocursorobj()) return false;
  const int32_t n = GetObjectOntheleft(renderedcursorobj);
  if (n < 0) return false;
  SetCursorobj(TellMeCursorObjNr(n), false);
  SetCursorpos(-1, true);
  return true;
}

bool TMainForm::CaretObjectToRight() {
  if (!gotocursorobj()) return false;
  const int32_t n = GetObjectOntheright(renderedcursorobj);
  if (n < 0) return false;
  SetCursorobj(TellMeCursorObjNr(n), false);
  SetCursorpos(-1, true);
  return true;
}

// Acts only when the caret is in a run without text: it steps to a neighbour and back, or tries
// the other side first if there is none on the left. Each step looks up the run anew, so the
// second starts from where the first ended. With no neighbour on either side the caret stays.
void TMainForm::EmptyObjectSteps() {
  if (!gotocursorobj()) return;
  const ttext& o = texte[static_cast<uint32_t>(renderedcursorobj)];
  if (!o.textobj || !o.textobj->ntext.empty()) return;
  if (CaretObjectToLeft())
    CaretObjectToRight();
  else if (CaretObjectToRight())
    CaretObjectToLeft();
}

namespace {
// Counts the characters in text, whereas KeyHome and KeyEnd measure ntext. A run without a text
// object counts as empty.
int32_t ShownLength(const ttext& o) { return o.textobj ? static_cast<int32_t>(o.textobj->text.size()) : 0; }
}  // namespace

// Returns whether the first step succeeded; the word walk after it does not change the result.
bool TMainForm::CaretStepBack(bool wordwalk) {
  if (!gotocursorobj()) return false;
  bool moved = false;
  auto stepback = [&]() -> bool {
    if (cursorpos < 0) {
      const int32_t n = NeighbourIn(ScreenDirection(1), renderedcursorobj);
      if (n < 0) return false;
      SetCursorobj(TellMeCursorObjNr(n), false);
      // The place after the last character of the run before is taken as the same spot as the
      // start of this one, so the step goes one further. In a run of 5 characters the caret lands
      // on 3, before the last one; a run of 1 gives -1, its start.
      SetCursorpos(ShownLength(texte[static_cast<uint32_t>(n)]) - 2, true);
    } else {
      SetCursorpos(cursorpos - 1, true);
    }
    CalcAndSetNewCursorPos(false);
    return true;
  };
  moved = stepback();
  if (wordwalk && (TypingKeys() & Qt::ControlModifier)) {
    bool seen = false;
    // Passes over spaces until another character is seen, then stops at the next space, which is
    // the start of a word. The guard ends the walk should neighbour lookups ever lead round in a
    // circle.
    for (int guard = 0; guard < 100000; ++guard) {
      gotocursorobj();
      const int32_t c = GetZeichen(renderedcursorobj, cursorpos - 1);
      if (c != 32) seen = true;
      if (c == 32 && seen) break;
      // No character further left in this run: one more step leads on, and the walk ends there.
      if (c < 0 && cursorpos >= 0) {
        stepback();
        break;
      }
      if (!stepback()) break;
    }
    if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) pages[static_cast<uint32_t>(cursorpage - 1)].changed = true;
    SetStateToModified();
  }
  EmptyObjectSteps();
  return moved;
}

bool TMainForm::CaretStepForward(bool wordwalk) {
  if (!gotocursorobj()) return false;
  auto stepforward = [&]() -> bool {
    gotocursorobj();
    // The last place in a run is its length - 1. In a run of 5 the caret goes from 3 to 4; the
    // next step enters the following run at 0, after its first character, because its start is the
    // spot just left.
    if (cursorpos < ShownLength(texte[static_cast<uint32_t>(renderedcursorobj)]) - 1) {
      SetCursorpos(cursorpos + 1, true);
    } else {
      const int32_t n = NeighbourIn(ScreenDirection(0), renderedcursorobj);
      if (n < 0) return false;
      SetCursorobj(TellMeCursorObjNr(n), false);
      SetCursorpos(0, true);
    }
    CalcAndSetNewCursorPos(false);
    return true;
  };
  const bool moved = stepforward();
  if (wordwalk && (TypingKeys() & Qt::ControlModifier)) {
    bool seen = false;
    // The mirror of the walk in CaretStepBack: it crosses the rest of the word and the spaces
    // after it, and stops at the first character that is no space.
    for (int guard = 0; guard < 100000; ++guard) {
      gotocursorobj();
      const int32_t c = GetZeichen(renderedcursorobj, cursorpos);
      if (c == 32) {
        seen = true;
      } else if (seen) {
        break;
      }
      if (!stepforward()) break;
    }
    if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) pages[static_cast<uint32_t>(cursorpage - 1)].changed = true;
    SetStateToModified();
  }
  EmptyObjectSteps();
  return moved;
}

void TMainForm::KeyHome() {
  if (!gotocursorobj()) return;
  // With Ctrl, or while everything is being selected, the caret first climbs line by line until
  // ReadingStep finds no more; the loop below then goes to the start of that line.
  if ((TypingKeys() & Qt::ControlModifier) || inselectall)
    for (int guard = 0; guard < 100000 && ReadingStep(3); ++guard) {
    }
  for (int guard = 0; guard < 100000; ++guard) {
    gotocursorobj();
    const int32_t n = NeighbourIn(ScreenDirection(1), renderedcursorobj);
    if (n < 0) break;
    SetCursorobj(TellMeCursorObjNr(n), false);
    // A passing position only: the caret is set to -1 once no run comes before.
    SetCursorpos(static_cast<int32_t>(texte[static_cast<uint32_t>(n)].textobj->ntext.size()) - 2, false);
  }
  SetCursorpos(-1, true);
  CalcAndSetNewCursorPos(false);
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) pages[static_cast<uint32_t>(cursorpage - 1)].changed = true;
  SetStateToModified();
}

void TMainForm::KeyEnd() {
  if (!gotocursorobj()) return;
  if ((TypingKeys() & Qt::ControlModifier) || inselectall)
    for (int guard = 0; guard < 100000 && ReadingStep(2); ++guard) {
    }
  for (int guard = 0; guard < 100000; ++guard) {
    gotocursorobj();
    const int32_t n = NeighbourIn(ScreenDirection(0), renderedcursorobj);
    if (n < 0) break;
    SetCursorobj(TellMeCursorObjNr(n), false);
    SetCursorpos(0, false);
  }
  gotocursorobj();
  // The place after the last character: 4 in a run of 5, and -1 in an empty one, the same as its
  // start.
  SetCursorpos(static_cast<int32_t>(texte[static_cast<uint32_t>(renderedcursorobj)].textobj->ntext.size()) - 1, true);
  CalcAndSetNewCursorPos(false);
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) pages[static_cast<uint32_t>(cursorpage - 1)].changed = true;
  SetStateToModified();
}

// Takes the caret out of a run whose last character is gone by one step away and one back. If the
// run before has 5 characters, the step back lands on 3 and the step forward on 4, so the caret
// ends after that run's last character. Passing false keeps a held Ctrl from turning this into a
// word walk.
void TMainForm::LeaveEmptiedRun() {
  if (!gotocursorobj()) return;
  const ttext& o = texte[static_cast<uint32_t>(renderedcursorobj)];
  if (!o.textobj || !o.textobj->ntext.empty()) return;
  if (CaretStepBack(false))
    CaretStepForward(false);
  else if (CaretStepForward(false))
    CaretStepBack(false);
}

void TMainForm::ReflowAfterCaretMove(int32_t oldx, int32_t oldy, int32_t caretx, int32_t carety, int32_t,
                                     const TScreenRect& R) {
  // Caret points are taken on the unturned page, where the page's own turn is already undone.
  const float a = TextAngle(renderedcursorobj);
  const int32_t obj = renderedcursorobj;
  // The two differences have opposite senses: dx is positive to the right, dy is positive upwards
  // although screen y grows downwards. A caret going from x 100 to 92 gives dx = -8, and the runs
  // further on are shifted by that to close the gap.
  const float dx = static_cast<float>(caretx - oldx), dy = static_cast<float>(oldy - carety);
  if (a == 90)
    CorrectObjsOnTheTop(obj, 0, dy, R);
  else if (a == -90)
    CorrectObjsOnTheBottom(obj, 0, dy, R);
  else if (a == 180 || a == -180)
    CorrectObjsOnTheLeft(obj, dx, 0, R);
  else
    CorrectObjsOnTheRight(obj, dx, 0, R);
}

// Deletes the character at cursorpos and moves the caret, the painted area and, if wanted, the
// runs behind it. It does nothing at -1, so KeyBackspace and KeyDelete first put the caret after
// the character to remove.
void TMainForm::DeleteCharBeforeCaret() {
  if (cursorpos < 0 || !gotocursorobj()) return;
  const int32_t obj = renderedcursorobj;
  const TScreenRect R = texte[static_cast<uint32_t>(obj)].screenrre;
  const float a = TextAngle(obj);
  const bool turned = a == 180 || a == -180;
  // Both neighbours are looked up before the delete, while the run still has its old extent. At
  // 180 degrees the run that reads before lies on the right.
  const int32_t beforen = turned ? GetObjectOntheright(obj) : GetObjectOntheleft(obj);
  const int32_t aftern = turned ? GetObjectOntheleft(obj) : GetObjectOntheright(obj);
  // Pixels per point: a point is 1/72 inch, so 96 dpi at 150 % zoom gives 96 / 72 * 1.5 = 2.
  // Without a zoom field 100 % is used.
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const float width = static_cast<float>(Zeichenbreite(obj, cursorpos) * k);
  int32_t oldx = 0, oldy = 0, oldh = 0;
  const bool hadold = CalcNewCursorPos(oldx, oldy, oldh);
  // The caret is changed only after the delete has succeeded, so a refusal leaves it as it was.
  if (!DelOneCharacter(obj, cursorpos, false)) return;
  SetCursorpos(cursorpos - 1, false);
  int32_t caretx = oldx, carety = oldy, carethei = oldh;
  bool placed = CalcNewCursorPos(caretx, carety, carethei);
  const ttext& o = texte[static_cast<uint32_t>(obj)];
  if (o.textobj && o.textobj->ntext.empty()) {
    // The run shows nothing any more: the caret goes on in a neighbour.
    if (beforen < 0) {
      // No run before to take the caret: its point is worked out from the old one less the removed
      // character's width, and the position is the start of the run after, if there is one.
      caretx = oldx - static_cast<int32_t>(std::lround(width)), carety = oldy, carethei = lastcarethei;
      if (aftern >= 0) SetCursorobj(TellMeCursorObjNr(aftern), false);
      SetCursorpos(-1, false);
    } else {
      SetCursorobj(TellMeCursorObjNr(beforen), false);
      SetCursorpos(ShownLength(texte[static_cast<uint32_t>(beforen)]) - 1, false);
      placed = CalcNewCursorPos(caretx, carety, carethei);
    }
  }
  ttext& r = *texte.GetObject(static_cast<uint32_t>(obj));
  // The stored box still has the old width and has to be measured again, even when the caret has
  // already gone to a neighbour.
  r.screenrre = MeasureRun(obj);
  // R is the box from before the delete, so the spot of the removed character is painted over too.
  UpdateIndrawOnlyVisible(R, 0, 0, false);
  // The shift is the difference of two caret points, so both must have been found.
  if (FreeTextEditOneObject && FreeTextEditOneObject->isChecked() && hadold && placed)
    ReflowAfterCaretMove(oldx, oldy, caretx, carety, carethei, R);
  RepaintCaretPage(true);
  if (placed) SetNewCursorPos(false, caretx, carety, carethei);
}

// Three cases: a character in this run, the last character of the run before on the same line, or,
// with neither, the line is moved up to the one before.
void TMainForm::KeyBackspace() {
  if (!gotocursorobj()) return;
  const int32_t obj = renderedcursorobj;
  indrawonlyvisible = true;
  UpdateIndrawOnlyVisible(texte[static_cast<uint32_t>(obj)].screenrre, 0, 0, true);
  if (cursorpos >= 0) {
    DeleteCharBeforeCaret();
  } else {
    const int32_t n = NeighbourIn(ScreenDirection(1), obj);
    if (n >= 0) {
      SetCursorobj(TellMeCursorObjNr(n), false);
      // Length - 1 and not - 2 as in CaretStepBack: the caret must stand after the last character,
      // because that is the one deleted.
      SetCursorpos(ShownLength(texte[static_cast<uint32_t>(n)]) - 1, false);
      DeleteCharBeforeCaret();
    } else {
      // The start of a line: the line joins the one before.
      const TScreenRect R = texte[static_cast<uint32_t>(obj)].screenrre;
      const float a = TextAngle(obj);
      const bool upright = !(a == 90 || a == -90);
      const bool horizontal = upright && !(a == 180 || a == -180);
      // The line before: for horizontal text any run above, however far.
      const int32_t dir = ScreenDirection(3);
      // dir is 2 only for horizontal text, so the lookup gets false here where NeighbourIn would
      // pass true.
      const int32_t prev = dir == 2 ? GetObjectOnthetop(obj, !horizontal) : NeighbourIn(dir, obj);
      const double s = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
      float e = 0, f = 0;
      if (prev >= 0) {
        const TScreenRect P = texte[static_cast<uint32_t>(prev)].screenrre;
        const int32_t h = upright ? R.bottom : R.right;
        // The distance between the lines, taken at the bottom edges, or at the right edges for
        // text turned by 90 or -90. Bottoms at 140 and 120 give f = 20; e is the shift along the
        // line that brings the run to the end of the one before.
        f = static_cast<float>(h - (upright ? P.bottom : P.right));
        // This run's horizontal extent at the height of the line before, from where the end of
        // that line is sought. Q and PP are copies, so P and R keep their values.
        TScreenRect Q{R.left, P.top, R.right, P.bottom};
        TScreenRect PP = P;
        if (a == 90)
          e = -MoveObjToTheOuterTop(prev, PP) - static_cast<float>(P.bottom - P.top);
        else if (a == -90)
          e = MoveObjToTheOuterBottom(prev, PP) + static_cast<float>(P.bottom - P.top);
        else if (a == 180 || a == -180)
          e = MoveObjToTheOuterLeft(prev, Q) + static_cast<float>(Q.right - Q.left);
        else
          e = MoveObjToTheOuterRight(prev, Q);
      } else if (a == 180 || a == -180) {
        // Text on its head moves down instead, hence the negative f, and stops at the lower bound:
        // R.bottom 480 with a bound of 500 and a height of 20 gives -20, not -30.
        f = -1.5f * static_cast<float>(std::abs(R.bottom - R.top));
        const double bound = maxflowy * s;
        if (R.bottom - f > bound) f = R.bottom <= bound ? static_cast<float>(R.bottom - bound) : 0;
      } else if (upright) {
        // No line before: the line goes up by one and a half of its height, but not past the upper
        // bound. Top 100 and height 20 give 30; with a bound of 90 only 10 remain, and a line
        // already above the bound stays.
        f = 1.5f * static_cast<float>(std::abs(R.bottom - R.top));
        const double bound = maxflowy2 * s;
        if (R.top - f < bound) f = R.top - bound >= 0 ? static_cast<float>(R.top - bound) : 0;
      } else {
        f = 1.5f * static_cast<float>(std::abs(R.right - R.left));
      }
      if (a == 90)
        CorrectObjsOnTheRightAndOnTheTop(obj, -f, -e, R, true);
      else if (a == -90)
        CorrectObjsOnTheLeftAndOnTheBottom(obj, -f, -e, R, true);
      else if (a == 180 || a == -180)
        CorrectObjsOnTheTopAndOnTheLeft(obj, -e, f, R, true);
      else
        CorrectObjsOnTheBottomAndOnTheRight(obj, e, f, R, true);
      // Painted without the restriction to the registered area, and before the caret is worked out
      // from the runs' new places.
      RepaintCaretPage(false);
      CalcAndSetNewCursorPos(false);
    }
  }
  indrawonlyvisible = false;
  LeaveEmptiedRun();
  RepaintCaretPage(true);
  MarkAllPagesForRepaint();
  if (SaveUndoAfterEveryCharCheck && SaveUndoAfterEveryCharCheck->isChecked())
    SaveForUndo(cursorpage);
  else
    typingpendingundo = true;
}

// Deletes forward by putting the caret behind the next character and deleting backwards. May
// change key to Backspace, which TypingKeyDown then carries out.
void TMainForm::KeyDelete(int& key) {
  if (!gotocursorobj()) return;
  indrawonlyvisible = true;
  UpdateIndrawOnlyVisible(texte[static_cast<uint32_t>(renderedcursorobj)].screenrre, 0, 0, true);
  const int32_t obj = renderedcursorobj;
  if (cursorpos < ShownLength(texte[static_cast<uint32_t>(obj)]) - 1) {
    // With the caret at 1, it moves to 2, character 2 is deleted and the caret returns to 1.
    SetCursorpos(cursorpos + 1, false);
    DeleteCharBeforeCaret();
  } else if (const int32_t n = NeighbourIn(ScreenDirection(0), obj); n >= 0) {
    SetCursorobj(TellMeCursorObjNr(n), false);
    SetCursorpos(0, false);
    DeleteCharBeforeCaret();
  } else {
    // The end of a line: the next line joins it through Backspace at its start.
    const int32_t keptobj = cursorobj, keptpos = cursorpos;
    bool joined = ReadingStep(2);
    if (!joined) {
      // No line was found from here, so the caret goes back to the start of its line and the step
      // down is tried once more from there.
      for (int guard = 0; guard < 100000 && CaretStepBack(false); ++guard) {
        if (cursorpos < 0 && NeighbourIn(ScreenDirection(1), renderedcursorobj) < 0) break;
      }
      joined = ReadingStep(2);
    }
    if (joined) {
      for (int guard = 0; guard < 100000; ++guard) {
        gotocursorobj();
        if (cursorpos < 0 && NeighbourIn(ScreenDirection(1), renderedcursorobj) < 0) break;
        if (!CaretStepBack(false)) break;
      }
      // The caret now stands at the start of the next line, where KeyBackspace joins it to this
      // one.
      key = Qt::Key_Backspace;
    } else {
      SetCursorobj(keptobj, false);
      SetCursorpos(keptpos, false);
      // The second pair is set to the same place, so the search for a next line leaves no marking
      // behind.
      cursorobj2 = keptobj, cursorpos2 = keptpos;
      CalcAndSetNewCursorPos(false);
    }
  }
  indrawonlyvisible = false;
  // After a change to Backspace, KeyBackspace does the repaint and the undo step itself; doing
  // them here as well would record the joining twice.
  if (key != Qt::Key_Backspace) {
    LeaveEmptiedRun();
    RepaintCaretPage(true);
    if (SaveUndoAfterEveryCharCheck && SaveUndoAfterEveryCharCheck->isChecked())
      SaveForUndo(cursorpage);
    else
      typingpendingundo = true;
  }
  MarkAllPagesForRepaint();
}

// Moves the text from the caret on to a new line: the split-off half of the run, or the whole run
// when the caret is before its first character.
void TMainForm::KeyEnter() {
  if (!gotocursorobj()) return;
  const int32_t obj = renderedcursorobj;
  const TScreenRect R = texte[static_cast<uint32_t>(obj)].screenrre;
  const float a = TextAngle(obj);
  const double s = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  // A working copy, as R is needed unchanged below for the line distance and the painted area.
  TScreenRect RR = R;
  float c = 0;
  if (a == 90)
    c = -MoveObjToTheOuterBottom(obj, RR);
  else if (a == -90)
    c = MoveObjToTheOuterTop(obj, RR);
  else if (a == 180 || a == -180)
    c = MoveObjToTheOuterRight(obj, RR) - static_cast<float>(R.right - R.left);
  else
    c = MoveObjToTheOuterLeft(obj, RR);
  float themove = 0, themovey = 0;
  int32_t moved = obj;
  const int32_t page = cursorpage;
  if (cursorpos != -1) {
    // Split after the character left of the caret; the second half goes to the next line.
    donotpastetext = true;
    int32_t second = -1;
    const int32_t keeppage = PageEdValue();
    // The page field is set to the caret's page before the split if it shows another one.
    if (pageed && keeppage != page) pageed->setValue(page);
    const bool split = SplitTextObject(page, obj, cursorpos, false, themove, themovey, &second, false);
    donotpastetext = false;
    // Without a second half nothing has been moved yet, so Enter ends here.
    if (!split || second < 0) return;
    moved = second;
    // The page was read again: its runs are measured, not painted, and the kept bitmap is patched
    // once below where runs changed.
    MeasureSearchRuns(page);
  }
  const float m = static_cast<float>(((a == 90 || a == -90) ? std::fabs(themovey) : std::fabs(themove)) * s);
  // Two ways add up to the start of the line: m from the second half back to the start of the
  // split run, zero without a split, and c from that run to the line's outer start. With m = 40
  // and c = 25, d is -65.
  const float d = -m - c;
  const TScreenRect& orre = R;
  // The moved runs register where they were and go to: only that is painted again.
  UpdateIndrawOnlyVisible(R, 0, 0, true);
  // The new line lies one and a half run heights further on, so a run 20 pixels high moves by 30.
  // For text turned by 90 or -90 the width of the box is its height.
  if (a == 90)
    CorrectObjsOnTheRightAndOnTheTop(moved, 1.5f * static_cast<float>(std::abs(R.right - R.left)), -d, orre, true);
  else if (a == -90)
    CorrectObjsOnTheLeftAndOnTheBottom(moved, -1.5f * static_cast<float>(std::abs(R.right - R.left)), -d, orre, true);
  else if (a == 180 || a == -180)
    CorrectObjsOnTheTopAndOnTheLeft(moved, -d, 1.5f * static_cast<float>(std::abs(R.bottom - R.top)), orre, true);
  else
    CorrectObjsOnTheBottomAndOnTheRight(moved, d, -1.5f * static_cast<float>(std::abs(R.bottom - R.top)), orre, true);
  RepaintCaretPage(true);
  // The caret goes before the first character of the moved text, so typing goes on at the start of
  // the new line.
  SetCursorobj(TellMeCursorObjNr(moved), false);
  SetCursorpos(-1, false);
  // TypingActive needs the focus inside the view, or the next key would not be taken as typing.
  if (ScrollBox1) ScrollBox1->setFocus(Qt::OtherFocusReason);
  CalcAndSetNewCursorPos(false);
  MarkAllPagesForRepaint();
  typingpendingundo = true;
}

}  // namespace vellumor
