// pdfprobe --gesture SCRIPT [--save OUT_DIR] FILE...: replays a script of tool choices and
// mouse events on the page view, through the window system so the keyboard state follows the
// events' keys, and prints what the page holds afterwards; with --save the document is saved
// to OUT_DIR under the file's name. Script lines (window pixels of the page view):
//   tool NAME | check NAME | uncheck NAME     trigger or set an action
//   command NAME                               trigger an enabled action (a menu command)
//   zoom Z | page N                            view zoom in percent, page shown
//   press X Y [right|middle] [shift] [ctrl] [alt]
//   move X Y
//   release X Y [right|middle] [shift] [ctrl] [alt]
//                                              X Y as "25% 40%": that share of the shown page's
//                                              width and height as painted (turned), from its
//                                              top-left corner
//   dragannot N DX DY                          press at the middle of annotation N (0-based in the
//                                              shown page's list), move by DX, DY page pixels of the
//                                              unturned page in four steps, release there
//   fit                                        grows the window until the shown page fits whole
//   bandpage [shift|ctrl]                      a rubber band from 3 pixels outside the page's
//                                              top-left corner to 3 outside its bottom-right one
//   dragselection DX DY [alt]                  press inside the selection frame's border band,
//                                              away from its handles, move by DX, DY page pixels
//                                              of the unturned page in four steps, release there
//   caret RUN CHAR                             the typing caret into text run RUN of the shown
//                                              page (0-based among its text runs) after
//                                              character CHAR (-1: before the first); RUN
//                                              "long": the first run of 4 characters or more,
//                                              CHAR "mid": its middle
//   key NAME [shift] [ctrl]                    a key to the focus: Enter, Backspace, Delete,
//                                              Home, End, Left, Right, Up, Down, Tab, Escape
//   type TEXT                                  the rest of the line typed, key by key
// Creation lines:
//   tool MeasureAction | AddPrintMarksCheck | Finishmeasure1 | Cancelmeasure1 | AddTextToAllPagesBtn
//        | CutPictureBtn                       run the command
//   measurescale PAPER UNIT REAL UNIT DIGITS   the measure window's scale (units: inch ft yd mi nm
//                                              mm cm m km)
//   measure                                    prints {"measure":[segment, perimeter, area]}
//   addtext X Y TEXT...                        "Add text" of the page view's menu opened at X Y, the
//                                              dialog answered with TEXT and OK
//   answer CLASS CONTROL=VALUE... ok|cancel   answers the next dialog: CLASS is its class (TRotateForm)
//                                              or its name; each named control takes the value (a
//                                              spin box a number, a check box or radio button 1 or 0,
//                                              a combo box an item index, an edit the text, a
//                                              memo the text with \s for a blank, \n a break), then OK
//                                              or Cancel. A dialog without a waiting answer is
//                                              cancelled; one of another class too (line reported).
//   select INDEX...                            selects these objects (0-based, content order of the
//                                              shown page's objects) as the selection of the page
//   popup INDEX ACTION                         the context menu opened on object INDEX, then its
//                                              item ACTION (the window's action name)
//   pick picture|block|path|form               selects the first such object of the shown page
//                                              whose box (a block: its runs) overlaps no other
//                                              painting object's box; the line fails when there
//                                              is none. The output then gives "box" (before) and
//                                              "after" (the selection's box at the end), page
//                                              units, and the shown box and turn of the page.
//   pickable                                   which kinds `pick` would find, given as "pickable"
//                                              (with the page's turn as "rotate"); selects nothing
//   commit picture|block|path INDEX OP ARGS    the commit a tool makes, with the fields it sets
//                                              (INDEX "picked": the picked object, kept selected):
//                                              picture drag DX DY [ZOOM] | rotate DEG | skew X Y |
//                                              mirror | flip | zoom F; block (INDEX: its BT marker
//                                              or an object inside) the same; path drag DX DY |
//                                              change ZOOM DEG [w=W] [stroke=RRGGBB] [fill=RRGGBB];
//                                              moves in view pixels, y downwards; a form
//                                              XObject is committed as a picture
// One JSON line per file: the page's object count, the selected ones, the modified mark.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "app/MeasureForm.h"
#include "interaction/HitTests.h"
#include "objectedit/ObjectCommits.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"

namespace probe::gesture {

namespace fs = std::filesystem;

inline std::vector<std::vector<std::string>> ReadScript(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::stringstream ss(line);
    std::vector<std::string> words;
    for (std::string w; ss >> w;) words.push_back(w);
    if (!words.empty() && words[0][0] != '#') lines.push_back(words);
  }
  return lines;
}

// The window point of page pixel (x, y) of the shown page, painted as its turn says.
inline QPoint WindowPointOfPagePixel(vellumor::TMainForm& form, int32_t x, int32_t y) {
  const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
  const int32_t W = page.pixwidth, H = page.pixheight;
  QPoint view(x, y);
  switch (form.PaintingState(page)) {
    case 1: view = QPoint(y, W - 1 - x); break;
    case 2: view = QPoint(H - 1 - y, x); break;
    case 3: view = QPoint(W - 1 - x, H - 1 - y); break;
    default: break;
  }
  return form.windowHandle()->mapFromGlobal(
      form.PaintBox1->mapToGlobal(view + QPoint(page.paintposx, page.paintposy)));
}

inline bool DragAnnotation(vellumor::TMainForm& form, uint32_t n, int32_t dx, int32_t dy) {
  const int32_t nr = form.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > form.pages.Count()) return false;
  const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(nr - 1)];
  if (!page.annots || n >= page.annots->Count()) return false;
  const double f = form.ViewDpi() * form.zoomed->value() / 100.0;
  const vellumor::TScreenRect r = vellumor::AnnotationPixelRect((*page.annots)[n], f, page.pagebox.x1);
  const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  QWindow* window = form.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, WindowPointOfPagePixel(form, from.x(), from.y()));
  for (int i = 1; i <= 4; ++i) {
    const QPoint p = from + QPoint(dx, dy) * i / 4;
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, WindowPointOfPagePixel(form, p.x(), p.y()));
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, WindowPointOfPagePixel(form, from.x() + dx, from.y() + dy));
  return true;
}

inline Qt::KeyboardModifiers KeysOf(const std::vector<std::string>& w, size_t from) {
  Qt::KeyboardModifiers keys;
  for (size_t i = from; i < w.size(); ++i) {
    if (w[i] == "shift") keys |= Qt::ShiftModifier;
    if (w[i] == "ctrl") keys |= Qt::ControlModifier;
    if (w[i] == "alt") keys |= Qt::AltModifier;
  }
  return keys;
}

// A press at page pixel `from`, four moves to from + (dx, dy) and the release there.
inline void DragPagePixels(vellumor::TMainForm& form, QPoint from, int32_t dx, int32_t dy, Qt::KeyboardModifiers keys) {
  QWindow* window = form.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, keys, WindowPointOfPagePixel(form, from.x(), from.y()));
  for (int i = 1; i <= 4; ++i) {
    const QPoint p = from + QPoint(dx, dy) * i / 4;
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, keys, WindowPointOfPagePixel(form, p.x(), p.y()));
  }
  QTest::mouseRelease(window, Qt::LeftButton, keys, WindowPointOfPagePixel(form, from.x() + dx, from.y() + dy));
}

// Grows the window until the shown page and a margin fit in the view.
inline bool FitWindowToPage(vellumor::TMainForm& form) {
  const int32_t nr = form.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > form.pages.Count()) return false;
  for (int pass = 0; pass < 3; ++pass) {
    const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(nr - 1)];
    const bool sideways = form.PaintingState(page) == 1 || form.PaintingState(page) == 2;
    const int32_t w = sideways ? page.pixheight : page.pixwidth, h = sideways ? page.pixwidth : page.pixheight;
    const QSize view = form.ScrollBox1 ? form.ScrollBox1->viewport()->size() : form.PaintBox1->size();
    const int32_t growx = std::max(0, w + 80 - view.width()), growy = std::max(0, h + 80 - view.height());
    if (growx == 0 && growy == 0) return true;
    form.resize(form.width() + growx, form.height() + growy);
    QApplication::processEvents();
    form.SetScrollposToPage();
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
  return true;
}

// A point that takes the selection and no handle: a quarter along the left edge of the frame's
// border band (11 pixels inside its edges), else along its top edge, else for a small frame the
// middle of a selected object (10 pixels or more inside the frame).
inline bool SelectionGrabPoint(const vellumor::TMainForm& form, QPoint& at) {
  if (!form.globalselected) return false;
  const vellumor::TScreenRect& g = form.globalrre;
  if (g.bottom - g.top >= 40) {
    at = QPoint(g.left + 4, g.top + (g.bottom - g.top) / 4);
    return true;
  }
  if (g.right - g.left >= 40) {
    at = QPoint(g.left + (g.right - g.left) / 4, g.top + 4);
    return true;
  }
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const vellumor::ttext& o = form.texte[i];
    if (!o.selected || o.page != form.globalrrepage) continue;
    int32_t x1, y1, x2, y2;
    vellumor::calcMinMaxTextMark(x1, y1, x2, y2, o.selectedhhrect);
    at = QPoint(x1 + (x2 - x1) / 2, y1 + (y2 - y1) / 2);
    return true;
  }
  return false;
}

// The typing caret into text run `run` (0-based among the shown page's text runs) after
// character `pos`, as a click of "Edit text directly in the document..." leaves it.
inline bool PlaceTypingCaret(vellumor::TMainForm& form, const std::string& runword, const std::string& posword) {
  const int32_t nr = form.PageEdValue();
  const bool longrun = runword == "long";
  const int run = longrun ? 0 : std::stoi(runword);
  int found = -1, count = 0;
  for (uint32_t i = 0; i < form.texte.Count() && found < 0; ++i) {
    const vellumor::ttext& o = form.texte[i];
    if (o.page != nr || o.objtyp != vellumor::kObjText) continue;
    if (longrun ? (o.textobj && o.textobj->text.size() >= 4 && o.textobj->text.size() == o.textobj->ntext.size())
                : count++ == run)
      found = static_cast<int>(i);
  }
  if (found < 0) return false;
  const auto& t = form.texte[static_cast<uint32_t>(found)].textobj;
  const int pos = posword == "mid" ? (t ? static_cast<int>(t->text.size()) / 2 - 1 : 0) : std::stoi(posword);
  form.SetCursorpage(nr);
  form.SetCursorobj(form.TellMeCursorObjNr(found), false);
  form.SetCursorpos(pos, false);
  form.FindMaxx(false, found, false, 0, 0, 0, 0);
  form.ScrollBox1->setFocus(Qt::OtherFocusReason);
  form.CalcAndSetNewCursorPos(false);
  form.SaveForUndo(nr);
  return true;
}

inline bool KeyOf(const std::string& name, Qt::Key& key) {
  static const std::pair<const char*, Qt::Key> kKeys[] = {
      {"Enter", Qt::Key_Return}, {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
      {"Home", Qt::Key_Home},    {"End", Qt::Key_End},             {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},  {"Up", Qt::Key_Up},               {"Down", Qt::Key_Down},
      {"Tab", Qt::Key_Tab},      {"Escape", Qt::Key_Escape}};
  for (const auto& [n, k] : kKeys)
    if (name == n) return (key = k), true;
  return false;
}

inline QWidget* KeyTarget(vellumor::TMainForm& form) {
  QWidget* w = QApplication::focusWidget();
  return w ? w : form.ScrollBox1;
}

// ---- creation tools: measuring, print marks, "Add text" of the page view's menu
inline bool JsonLabels(vellumor::TMainForm& form, const std::function<std::string(const std::string&)>& json) {
  vellumor::TMeasureForm& m = *form.MeasureForm;
  std::printf("{\"measure\":[%s,%s,%s]}\n", json(m.Label1->text().toStdString()).c_str(),
              json(m.Label4->text().toStdString()).c_str(), json(m.Label5->text().toStdString()).c_str());
  std::fflush(stdout);
  return true;
}

// Runs a creation line; false when the line is not one of them.
inline bool CreationStep(vellumor::TMainForm& form, const std::vector<std::string>& w, bool& known) {
  const std::string& verb = w[0];
  known = true;
  static const char* const commands[] = {"MeasureAction",  "AddPrintMarksCheck",   "Finishmeasure1",
                                         "Cancelmeasure1", "AddTextToAllPagesBtn", "CutPictureBtn"};
  if (verb == "tool" && w.size() == 2) {
    for (const char* name : commands)
      if (w[1] == name) {
        QAction* a = form.Act(QString::fromLatin1(name));
        if (!a) return known = false;
        a->trigger();
        return true;
      }
    return false;
  }
  if (verb == "measurescale" && w.size() == 6) {
    vellumor::TMeasureForm& m = *form.MeasureForm;
    const int paper = m.ComboBox1->findText(QString::fromStdString(w[2]));
    const int real = m.ComboBox2->findText(QString::fromStdString(w[4]));
    if (paper < 0 || real < 0) return known = false, true;
    m.RxSpinEdit1->setValue(std::stod(w[1]));
    m.ComboBox1->setCurrentIndex(paper);
    m.RxSpinEdit2->setValue(std::stod(w[3]));
    m.ComboBox2->setCurrentIndex(real);
    m.DigitsEd->setValue(std::stod(w[5]));
    return true;
  }
  if (verb == "addtext" && w.size() >= 4) {
    std::string text;
    for (size_t i = 3; i < w.size(); ++i) text += (i > 3 ? " " : "") + w[i];
    QMenu* menu = nullptr;
    vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
      if (r.kind == vellumor::ModalRequest::Menu) menu = r.menu;
      auto* dialog = r.kind == vellumor::ModalRequest::Dialog ? dynamic_cast<vellumor::TAddTextForm*>(r.dialog) : nullptr;
      if (!dialog) return r.kind == vellumor::ModalRequest::Dialog ? static_cast<int>(QDialog::Rejected)
                                                                   : static_cast<int>(QMessageBox::Ok);
      dialog->Memo1->setPlainText(QString::fromStdString(text));
      return QDialog::Accepted;
    });
    QWindow* window = form.windowHandle();
    const QPoint at = window->mapFromGlobal(form.PaintBox1->mapToGlobal(QPoint(std::stoi(w[1]), std::stoi(w[2]))));
    QTest::mousePress(window, Qt::RightButton, {}, at);
    QTest::mouseRelease(window, Qt::RightButton, {}, at);
    QApplication::processEvents();
    QAction* add = nullptr;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (a->objectName() == QLatin1String("AddTextinPlaceAction") && a->isEnabled()) add = a;
    if (add) add->trigger();
    vellumor::SetModalResponder({});
    known = add != nullptr;
    return true;
  }
  return false;
}

// A scripted answer to the next dialog.
struct TAnswer {
  std::string cls;
  std::vector<std::pair<std::string, std::string>> values;
  bool ok = false;
};

inline std::deque<TAnswer>& Answers() {
  static std::deque<TAnswer> answers;
  return answers;
}

// Dialogs whose answer did not fit (class, control or value): named in the output.
inline std::string& AnswerFault() {
  static std::string fault;
  return fault;
}

inline bool SetControl(QDialog& dialog, const std::string& name, const std::string& value) {
  QWidget* w = dialog.findChild<QWidget*>(QString::fromStdString(name));
  if (!w) return false;
  try {
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
      spin->setValue(std::stod(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->setChecked(value == "1" || value == "true");
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      combo->setCurrentIndex(std::stoi(value));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->setText(QString::fromStdString(value));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      // A script line splits at blanks: \s stands for a blank and \n for a line break.
      memo->setPlainText(QString::fromStdString(value).replace(QStringLiteral("\\s"), QStringLiteral(" ")).replace(
          QStringLiteral("\\n"), QStringLiteral("\n")));
    } else {
      return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Answers dialogs from the queue; message boxes take their default answer, as in a batch run.
inline int Respond(const vellumor::ModalRequest& r) {
  if (r.kind == vellumor::ModalRequest::Menu) return 0;
  if (r.kind == vellumor::ModalRequest::Message) {
    std::fprintf(stderr, "%s\n", r.text.toUtf8().constData());
    if (r.defaultButton != QMessageBox::NoButton) return r.defaultButton;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (r.buttons & b) return b;
    return QMessageBox::Ok;
  }
  if (!r.dialog || Answers().empty()) return QDialog::Rejected;
  const TAnswer a = Answers().front();
  Answers().pop_front();
  const std::string name = r.dialog->objectName().toStdString();
  if (a.cls != name && a.cls != "T" + name) {
    if (AnswerFault().empty()) AnswerFault() = "answer " + a.cls + " came to " + name;
    return QDialog::Rejected;
  }
  for (const auto& [control, value] : a.values)
    if (!SetControl(*r.dialog, control, value) && AnswerFault().empty()) AnswerFault() = "answer " + a.cls + " " + control;
  return a.ok ? QDialog::Accepted : QDialog::Rejected;
}

// The index in texte of the shown page's object n (content order), or -1.
inline int32_t PageObject(const vellumor::TMainForm& form, int64_t n) {
  const int32_t page = const_cast<vellumor::TMainForm&>(form).PageEdValue();
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].page == page && n-- == 0) return static_cast<int32_t>(i);
  return -1;
}

inline vellumor::TViewScale ShownView(vellumor::TMainForm& form, int32_t page) {
  const vellumor::TPageRec& p = form.pages[static_cast<uint32_t>(page - 1)];
  vellumor::TViewScale v;
  v.dpi = form.ViewDpi();
  v.zoom = form.zoomed->value();
  v.height = p.pixheight;
  v.x0 = p.pagebox.x1;
  v.y0 = p.pagebox.y1;
  return v;
}

// The frame of the objects first..last (view pixels) as a rectangle and as edges whose y are
// heights above the page's foot.
inline void FrameFields(const vellumor::TMainForm& form, uint32_t first, uint32_t last, vellumor::TCommitFields& c) {
  bool any = false;
  vellumor::TScreenRect r{};
  for (uint32_t i = first; i <= last && i < form.texte.Count(); ++i) {
    const vellumor::TScreenRect f = vellumor::ObjectFrame(form.texte[i]);
    if (f.left == f.right && f.top == f.bottom) continue;
    if (!any) r = f;
    r.left = std::min(r.left, f.left), r.top = std::min(r.top, f.top);
    r.right = std::max(r.right, f.right), r.bottom = std::max(r.bottom, f.bottom);
    any = true;
  }
  c.dragtextrre = r;
  c.dragtextstartx = r.left, c.dragtextendx = r.right;
  c.dragtextstarty = c.view.height - r.bottom - 1, c.dragtextendy = c.view.height - r.top - 1;
}

// The object `pick` chose (index in texte; a block's BT marker), its box before the script went on.
struct TPicked {
  int32_t index = -1;
  std::array<double, 4> box{};
};
inline TPicked& Picked() {
  static TPicked picked;
  return picked;
}

// A box in page units: x1, y1, x2, y2; empty when x1 > x2.
using TBox = std::array<double, 4>;
inline TBox NoBox() { return {1, 1, 0, 0}; }
inline void Grow(TBox& b, double x, double y) {
  if (b[0] > b[2]) b = {x, y, x, y};
  b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
}
inline void Grow(TBox& b, const TBox& o) {
  if (o[0] > o[2]) return;
  Grow(b, o[0], o[1]);
  Grow(b, o[2], o[3]);
}

// Whether the object paints, and its box: a picture's unit square, a path's points (half its
// line width around), a run's outline from the last paint. A shading paints wherever its clip
// lets it: its box is the whole page.
inline bool PaintingBox(vellumor::TMainForm& form, const vellumor::ttext& o, TBox& box) {
  using namespace vellumor;
  box = NoBox();
  if (o.objtyp == kObjPicture) {
    const TMatrixx& m = o.matrix0;
    const TBild* f = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < form.bilder.Count()
                         ? &form.bilder[static_cast<uint32_t>(o.bildnr)]
                         : nullptr;
    if (f && f->isform) {
      // A form paints inside its /BBox, placed by its /Matrix and then the matrix where it is drawn.
      const TMatrixx& g = f->matrix;
      for (const double u : {f->bbox[0], f->bbox[2]})
        for (const double v : {f->bbox[1], f->bbox[3]}) {
          const double x = g.a * u + g.c * v + g.e, y = g.b * u + g.d * v + g.f;
          Grow(box, m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f);
        }
      return true;
    }
    for (auto [u, v] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
      Grow(box, m.a * u + m.c * v + m.e, m.b * u + m.d * v + m.f);
    return true;
  }
  if (o.objtyp == kObjText) {
    const TViewScale v = ShownView(form, o.page);
    const TScreenRect r = ObjectFrame(o);
    if (r.right > r.left || r.bottom > r.top) {
      Grow(box, v.PageX(r.left), v.PageY(r.bottom));
      Grow(box, v.PageX(r.right), v.PageY(r.top));
      // The outline runs from the baseline to the size: descenders and accents reach past it.
      const double h = box[3] - box[1];
      box = {box[0] - 0.1 * h, box[1] - 0.4 * h, box[2] + 0.1 * h, box[3] + 0.4 * h};
    }
    return true;
  }
  if (o.objtyp != kObjPath || o.saveclippath || o.restoreclippath || o.setclip != 0) return false;
  if (o.issh) {
    const TPageBox& p = form.pages[static_cast<uint32_t>(o.page - 1)].pagebox;
    box = {p.x1, p.y1, p.x2, p.y2};
    return true;
  }
  if (!o.candeleteasvector || !o.path || o.path->Count() == 0) return false;
  double half = 0;
  for (uint32_t i = 0; i < o.path->Count(); ++i) {
    const TPathPoint& q = (*o.path)[i];
    Grow(box, q.x2, q.y2);
    if (q.iscurve) {
      Grow(box, q.cx1, q.cy1);
      Grow(box, q.cx2, q.cy2);
    }
    if (o.stroke) half = std::max(half, double(q.slw) / 2);
  }
  box = {box[0] - half, box[1] - half, box[2] + half, box[3] + half};
  return true;
}

inline bool Overlap(const TBox& a, const TBox& b) {
  return a[0] <= a[2] && b[0] <= b[2] && a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// The box of the selected objects of the shown page.
inline TBox SelectionBox(vellumor::TMainForm& form) {
  TBox all = NoBox();
  const int32_t page = form.PageEdValue();
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const vellumor::ttext& o = form.texte[i];
    TBox b;
    if (o.page == page && o.selected && PaintingBox(form, o, b)) Grow(all, b);
  }
  return all;
}

// The kinds `pickable` found, once it ran.
inline std::optional<std::vector<std::string>>& Pickable() {
  static std::optional<std::vector<std::string>> kinds;
  return kinds;
}

inline bool Pick(vellumor::TMainForm& form, const std::string& kind, bool onlylook = false) {
  using namespace vellumor;
  const int32_t page = form.PageEdValue();
  if (page < 1 || static_cast<uint32_t>(page) > form.pages.Count()) return false;
  const uint32_t n = form.texte.Count();
  // Each painting object's box, and the group it belongs to (a block's runs are one).
  std::vector<TBox> boxes(n, NoBox());
  std::vector<int32_t> group(n, -1);
  int32_t block = -1;
  // A shading paints within the clip in force: the box of the last clip path (the page's box
  // before any), as the q and Q entries keep it.
  const TPageBox& pb = form.pages[static_cast<uint32_t>(page - 1)].pagebox;
  std::vector<TBox> clips{{pb.x1, pb.y1, pb.x2, pb.y2}};
  for (uint32_t i = 0; i < n; ++i) {
    const ttext& o = form.texte[i];
    if (o.page != page) continue;
    if (o.objtyp == kObjBT) block = static_cast<int32_t>(i);
    if (o.objtyp == kObjET) block = -1;
    if (o.objtyp == kObjPath && o.saveclippath) clips.push_back(clips.back());
    if (o.objtyp == kObjPath && o.restoreclippath && clips.size() > 1) clips.pop_back();
    if (o.objtyp == kObjPath && o.setclip != 0 && o.path && o.path->Count() > 0) {
      TBox c = NoBox();
      for (uint32_t k = 0; k < o.path->Count(); ++k) Grow(c, (*o.path)[k].x2, (*o.path)[k].y2);
      clips.back() = c;
    }
    if (!PaintingBox(form, o, boxes[i])) continue;
    if (o.issh) boxes[i] = clips.back();
    group[i] = o.objtyp == kObjText && block >= 0 ? block : static_cast<int32_t>(i);
  }
  const bool wantform = kind == "form";
  const uint8_t want = kind == "picture" || wantform ? kObjPicture
                       : kind == "block"             ? kObjBT
                       : kind == "path"              ? kObjPath
                                                     : 255;
  if (want == 255) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const ttext& o = form.texte[i];
    if (o.page != page || o.objtyp != want || (want == kObjPath && (group[i] < 0 || o.issh))) continue;
    // A block is committed between its BT and its ET: one without an ET is none.
    TCommitFields closed;
    if (want == kObjBT && !SetTextBlockFields(form, i, closed)) continue;
    // An inline image has no picture record.
    if (want == kObjPicture) {
      const bool known = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < form.bilder.Count();
      if (known ? form.bilder[static_cast<uint32_t>(o.bildnr)].isform != wantform : (wantform || o.bildnr >= 0))
        continue;
    }
    TBox box = NoBox();
    for (uint32_t j = 0; j < n; ++j)
      if (group[j] == static_cast<int32_t>(i)) Grow(box, boxes[j]);
    if (box[0] > box[2] || box[2] - box[0] < 2 || box[3] - box[1] < 2) continue;
    bool alone = true;
    for (uint32_t j = 0; j < n && alone; ++j)
      if (group[j] >= 0 && group[j] != static_cast<int32_t>(i) && Overlap(box, boxes[j])) alone = false;
    if (!alone) continue;
    if (onlylook) return true;
    for (uint32_t j = 0; j < n; ++j) form.texte[j].selected = group[j] == static_cast<int32_t>(i);
    form.globalrrepage = page;
    form.globalselected = true;
    form.ReselectAfterRun();  // the frames a selection gets
    form.PruefeObObjekteAusgewaehlt();
    Picked() = TPicked{static_cast<int32_t>(i), box};
    return true;
  }
  return false;
}

inline bool Commit(vellumor::TMainForm& form, const std::vector<std::string>& w) {
  using namespace vellumor;
  if (w.size() < 4) return false;
  const int32_t page = form.PageEdValue();
  if (page < 1 || static_cast<uint32_t>(page) > form.pages.Count()) return false;
  const bool picked = w[2] == "picked";
  const int32_t at = picked ? Picked().index : PageObject(form, std::stoll(w[2]));
  if (at < 0 || static_cast<uint32_t>(at) >= form.texte.Count()) return false;
  // The picked object stays selected through the interpretation, so its box can be read after.
  form.maintainselection = picked;
  const std::string& kind = w[1];
  const std::string& op = w[3];
  auto num = [&](size_t i, double fallback) { return i < w.size() ? std::stod(w[i]) : fallback; };
  TCommitFields c;
  c.view = ShownView(form, page);
  const int32_t apag = page - 1;
  auto f = [](double v) { return static_cast<float>(v); };
  if (kind == "picture") {
    SetPictureFields(form, static_cast<uint32_t>(at), c);
    if (op == "drag") {
      c.dragpicstartx = static_cast<int32_t>(num(4, 0)), c.dragpicstarty = static_cast<int32_t>(num(5, 0));
      c.dragpiczoom = f(num(6, 1));
      return SetPicBlockDragNow(form, apag, c, true);
    }
    if (op == "rotate") return SetPictureRotation(form, apag, c, f(num(4, 0)), true);
    if (op == "skew") return SetPictureSkew(form, apag, c, f(num(4, 0)), f(num(5, 0)));
    if (op == "mirror" || op == "flip") return SetPictureMirror(form, apag, c, op == "mirror" ? 0 : 1);
    if (op == "zoom") return ZoomPicture(form, apag, c, f(num(4, 1)), true);
    return false;
  }
  if (kind == "block") {
    int32_t bt = at;
    while (bt >= 0 && form.texte[static_cast<uint32_t>(bt)].objtyp != kObjBT) --bt;
    if (bt < 0 || !SetTextBlockFields(form, static_cast<uint32_t>(bt), c)) return false;
    uint32_t et = static_cast<uint32_t>(bt);
    while (et < form.texte.Count() && form.texte[et].objtyp != kObjET) ++et;
    FrameFields(form, static_cast<uint32_t>(bt), et, c);
    if (op == "drag") {
      c.dragtextstartx = c.dragtextendx = c.dragtextstarty = c.dragtextendy = 0;
      c.dragtextmovex = static_cast<int32_t>(num(4, 0)), c.dragtextmovey = static_cast<int32_t>(num(5, 0));
      c.dragpiczoom = f(num(6, 1));
      return SetTextBlockDragNow(form, apag, c);
    }
    if (op == "zoom") return ZoomTextBlock(form, apag, c, f(num(4, 1)));
    if (op == "rotate") return SetTextBlockRotation(form, apag, c, f(num(4, 0)));
    if (op == "skew") return SetTextBlockSkew(form, apag, c, f(num(4, 0)), f(num(5, 0)));
    if (op == "mirror" || op == "flip") return SetTextBlockMirror(form, apag, c, op == "mirror" ? 0 : 1);
    return false;
  }
  if (kind == "path") {
    SetPathFields(form, static_cast<uint32_t>(at), c);
    if (op == "drag") {
      c.dragtextstartx = static_cast<int32_t>(num(4, 0)), c.dragtextstarty = static_cast<int32_t>(num(5, 0));
      return SetGraphicsDragNow(form, apag, c, true);
    }
    if (op == "change") {
      // The area a tool drags around the path: the box of its points.
      const ttext& o = form.texte[static_cast<uint32_t>(at)];
      if (!o.path || o.path->Count() == 0) return false;
      double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
      for (uint32_t i = 0; i < o.path->Count(); ++i) {
        const TPathPoint& q = (*o.path)[i];
        minx = std::min(minx, double(q.x2)), maxx = std::max(maxx, double(q.x2));
        miny = std::min(miny, double(q.y2)), maxy = std::max(maxy, double(q.y2));
      }
      const double k = c.view.k();
      c.dragtextstartx = static_cast<int32_t>(std::lround((minx - c.view.x0) / k));
      c.dragtextendx = static_cast<int32_t>(std::lround((maxx - c.view.x0) / k));
      c.dragtextstarty = static_cast<int32_t>(std::lround((miny - c.view.y0) / k));
      c.dragtextendy = static_cast<int32_t>(std::lround((maxy - c.view.y0) / k));
      TGraphicsChange g{f(num(4, 100)), f(num(5, 0)), {}, {}, {}};
      for (size_t i = 6; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos) return false;
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        if (key == "w") {
          g.linewidth = f(std::stod(value));
        } else {
          const uint32_t rgb = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
          const uint32_t bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
          if (key == "stroke") g.linecolor = bgr;
          else if (key == "fill") g.fillcolor = bgr;
          else return false;
        }
      }
      return SetGraphicsChangeNow(form, apag, c, g, true);
    }
  }
  return false;
}

// Replays one script line; false for a line it does not know.
inline bool Step(vellumor::TMainForm& form, const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  bool known = true;
  if (CreationStep(form, w, known)) {
    form.PaintBox1->repaint();
    QApplication::processEvents();
    return known;
  }
  if ((verb == "tool" || verb == "check" || verb == "uncheck") && w.size() == 2) {
    QAction* a = form.Act(QString::fromStdString(w[1]));
    if (!a && form.ShapeButtons) {
      // The shape buttons of the vector tool: "tool" chooses one as a click does.
      for (QAbstractButton* b : form.ShapeButtons->buttons())
        if (b->objectName() == QString::fromStdString(w[1]) && b->isEnabled()) {
          if (verb == "tool")
            form.ShapeButtonClick(form.ShapeButtons->id(b));
          else
            b->setChecked(verb == "check");
          return true;
        }
    }
    if (!a) return false;
    if (verb == "tool")
      form.ToolCommand(a);
    else
      a->setChecked(verb == "check");
    return true;
  }
  if (verb == "command" && w.size() == 2) {
    QAction* a = form.Act(QString::fromStdString(w[1]));
    if (!a || !a->isEnabled()) return false;
    a->trigger();
  } else if (verb == "zoom" && w.size() == 2) {
    form.zoomed->setValue(std::stod(w[1]));
  } else if (verb == "page" && w.size() == 2) {
    form.pageed->setValue(std::stoi(w[1]));
    form.SetScrollposToPage();
  } else if (verb == "caret" && w.size() == 3) {
    if (!PlaceTypingCaret(form, w[1], w[2])) return false;
  } else if (verb == "key" && w.size() >= 2) {
    Qt::Key key;
    if (!KeyOf(w[1], key)) return false;
    QTest::keyClick(KeyTarget(form), key, KeysOf(w, 2));
  } else if (verb == "type" && w.size() >= 2) {
    std::string text = w[1];
    for (size_t i = 2; i < w.size(); ++i) text += " " + w[i];
    for (char32_t ch : QString::fromStdString(text).toUcs4()) {
      const QString one = QString::fromUcs4(&ch, 1);
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
      QApplication::sendEvent(KeyTarget(form), &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
      QApplication::sendEvent(KeyTarget(form), &release);
    }
  } else if (verb == "fit" && w.size() == 1) {
    if (!FitWindowToPage(form)) return false;
  } else if (verb == "bandpage") {
    const int32_t nr = form.PageEdValue();
    if (nr < 1 || static_cast<uint32_t>(nr) > form.pages.Count()) return false;
    const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(nr - 1)];
    DragPagePixels(form, QPoint(-3, -3), page.pixwidth + 5, page.pixheight + 5, KeysOf(w, 1));
  } else if (verb == "dragselection" && w.size() >= 3) {
    QPoint at;
    if (!SelectionGrabPoint(form, at)) return false;
    DragPagePixels(form, at, std::stoi(w[1]), std::stoi(w[2]), KeysOf(w, 3));
  } else if (verb == "answer" && w.size() >= 3) {
    TAnswer a;
    a.cls = w[1];
    if (w.back() != "ok" && w.back() != "cancel") return false;
    a.ok = w.back() == "ok";
    for (size_t i = 2; i + 1 < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos) return false;
      a.values.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
    }
    Answers().push_back(a);
    return true;
  } else if (verb == "select") {
    const int32_t page = form.PageEdValue();
    for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
    for (size_t i = 1; i < w.size(); ++i) {
      const int32_t at = PageObject(form, std::stoll(w[i]));
      if (at < 0) return false;
      form.texte[static_cast<uint32_t>(at)].selected = true;
    }
    form.globalrrepage = page;
    form.globalselected = w.size() > 1;
    form.ReselectAfterRun();
    form.PruefeObObjekteAusgewaehlt();
  } else if (verb == "popup" && w.size() == 3) {
    const int32_t at = PageObject(form, std::stoll(w[1]));
    QAction* a = form.Act(QString::fromStdString(w[2]));
    if (at < 0 || !a || !a->isEnabled()) return false;
    form.popupobjnr = at;
    a->trigger();
  } else if (verb == "pickable" && w.size() == 1) {
    Pickable() = std::vector<std::string>{};
    for (const char* kind : {"picture", "block", "path", "form"})
      if (Pick(form, kind, true)) Pickable()->push_back(kind);
  } else if (verb == "pick" && w.size() == 2) {
    if (!Pick(form, w[1])) return false;
  } else if (verb == "commit" && w.size() >= 4) {
    if (!Commit(form, w)) return false;
  } else if (verb == "dragannot" && w.size() == 4) {
    if (!DragAnnotation(form, static_cast<uint32_t>(std::stoul(w[1])), std::stoi(w[2]), std::stoi(w[3]))) return false;
  } else if ((verb == "press" || verb == "move" || verb == "release") && w.size() >= 3) {
    Qt::MouseButton button = Qt::LeftButton;
    const Qt::KeyboardModifiers keys = KeysOf(w, 3);
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i] == "right") button = Qt::RightButton;
      if (w[i] == "middle") button = Qt::MiddleButton;
    }
    QWindow* window = form.windowHandle();
    QPoint view(std::stoi(w[1]), std::stoi(w[2]));
    if (w[1].ends_with('%') && w[2].ends_with('%')) {
      const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
      const bool turned = form.PaintingState(page) == 1 || form.PaintingState(page) == 2;
      const int32_t vw = turned ? page.pixheight : page.pixwidth, vh = turned ? page.pixwidth : page.pixheight;
      view = QPoint(page.paintposx + static_cast<int>(std::lround(std::stod(w[1]) / 100 * vw)),
                    page.paintposy + static_cast<int>(std::lround(std::stod(w[2]) / 100 * vh)));
    }
    const QPoint at = window->mapFromGlobal(form.PaintBox1->mapToGlobal(view));
    if (verb == "press")
      QTest::mousePress(window, button, keys, at);
    else if (verb == "move")
      QTest::mouseMove(window, at);
    else
      QTest::mouseRelease(window, button, keys, at);
  } else {
    return false;
  }
  form.PaintBox1->repaint();
  QApplication::processEvents();
  return true;
}

inline int Run(const fs::path& script, const fs::path& savedir, const std::vector<fs::path>& files,
               const std::function<std::string(const std::string&)>& json) {
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  vellumor::SetModalResponder(Respond);
  const auto lines = ReadScript(script);
  int status = 0;
  for (const fs::path& f : files) {
    vellumor::TMainForm form;
    form.resize(1200, 1000);
    form.show();
    Answers().clear();
    AnswerFault().clear();
    Picked() = TPicked{};
    Pickable().reset();
    const bool ok = form.openthePDFnow(f);
    std::string bad;
    if (ok) {
      form.PaintBox1->repaint();
      QApplication::processEvents();
      for (const auto& line : lines)
        if (line[0] == "measure" && line.size() == 1)
          JsonLabels(form, json);
        else if (!Step(form, line) && bad.empty())
          bad = line[0];
    }
    const int32_t page = ok ? form.PageEdValue() : 0;
    int objects = 0, selected = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      if (form.texte[i].page != page) continue;
      ++objects;
      selected += form.texte[i].selected;
    }
    const bool modified = form.modifieddocument;
    std::string boxes;
    if (ok && Pickable()) {
      boxes += ",\"pickable\":[";
      for (size_t i = 0; i < Pickable()->size(); ++i) boxes += (i ? ",\"" : "\"") + (*Pickable())[i] + "\"";
      boxes += "],\"rotate\":" + std::to_string(form.pages[static_cast<uint32_t>(page - 1)].rotate);
    }
    if (ok && Picked().index >= 0) {
      auto text = [](const TBox& b) {
        char t[160];
        std::snprintf(t, sizeof t, "[%.3f,%.3f,%.3f,%.3f]", b[0], b[1], b[2], b[3]);
        return std::string(t);
      };
      const vellumor::TPageRec& p = form.pages[static_cast<uint32_t>(page - 1)];
      boxes = ",\"box\":" + text(Picked().box) + ",\"after\":" + text(SelectionBox(form)) + ",\"pagebox\":" +
              text({p.pagebox.x1, p.pagebox.y1, p.pagebox.x2, p.pagebox.y2}) + ",\"rotate\":" + std::to_string(p.rotate);
    }
    std::string saved;
    if (ok && !savedir.empty()) {
      const fs::path out = savedir / f.filename();
      form.notrealsave = 1;
      if (form.SaveDocumentTo(out, false) == 1) saved = out.string();
      form.notrealsave = 0;
    }
    if (bad.empty() && !AnswerFault().empty()) bad = AnswerFault();
    if (!ok || !bad.empty()) status = 1;
    std::printf("{\"file\":%s,\"ok\":%s,\"page\":%d,\"objects\":%d,\"selected\":%d,\"modified\":%s,\"saved\":%s%s%s}\n",
                json(f.string()).c_str(), ok ? "true" : "false", page, objects, selected,
                modified ? "true" : "false", json(saved).c_str(), boxes.c_str(),
                bad.empty() ? "" : (",\"unknown\":" + json(bad)).c_str());
    std::fflush(stdout);
  }
  vellumor::SetModalResponder({});
  return status;
}

}  // namespace probe::gesture
