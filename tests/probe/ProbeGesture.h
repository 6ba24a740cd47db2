// pdfprobe --gesture SCRIPT [--save OUT_DIR] FILE...: replays a script of tool choices and
// mouse events on the page view, through the window system so the keyboard state follows the
// events' keys, and prints what the page holds afterwards; with --save the document is saved
// to OUT_DIR under the file's name. Script lines (window pixels of the page view):
//   tool NAME | check NAME | uncheck NAME     trigger or set an action
//   zoom Z | page N                            view zoom in percent, page shown
//   press X Y [right|middle] [shift] [ctrl] [alt]
//   move X Y
//   release X Y [right|middle] [shift] [ctrl] [alt]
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
// One JSON line per file: the page's object count, the selected ones, the modified mark.
#pragma once

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "app/MeasureForm.h"
#include "interaction/HitTests.h"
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
    if (!a) return false;
    if (verb == "tool")
      form.ToolCommand(a);
    else
      a->setChecked(verb == "check");
    return true;
  }
  if (verb == "zoom" && w.size() == 2) {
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
    const QPoint at = window->mapFromGlobal(form.PaintBox1->mapToGlobal(QPoint(std::stoi(w[1]), std::stoi(w[2]))));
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
  const auto lines = ReadScript(script);
  int status = 0;
  for (const fs::path& f : files) {
    vellumor::TMainForm form;
    form.resize(1200, 1000);
    form.show();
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
    std::string saved;
    if (ok && !savedir.empty()) {
      const fs::path out = savedir / f.filename();
      form.notrealsave = 1;
      if (form.SaveDocumentTo(out, false) == 1) saved = out.string();
      form.notrealsave = 0;
    }
    if (!ok || !bad.empty()) status = 1;
    std::printf("{\"file\":%s,\"ok\":%s,\"page\":%d,\"objects\":%d,\"selected\":%d,\"modified\":%s,\"saved\":%s%s}\n",
                json(f.string()).c_str(), ok ? "true" : "false", page, objects, selected,
                modified ? "true" : "false", json(saved).c_str(),
                bad.empty() ? "" : (",\"unknown\":" + json(bad)).c_str());
    std::fflush(stdout);
  }
  return status;
}

}  // namespace probe::gesture
