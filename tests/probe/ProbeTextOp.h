// pdfprobe --textop OPS --save OUT_DIR FILE...: text editing on page 1 of each file in the main
// window (96 dpi, zoom 100), then the document saved as OUT_DIR/<name>. OPS: steps separated by
// ";", words by blanks; R counts page 1's text runs from 0 ("long": the first run of four
// characters or more), C the characters of a run (-1: before the first):
//   caret R C            the typing caret into run R after character C
//   mark R C R2 C2       the marking from run R after C (the anchor) to run R2 after C2 (the caret)
//   selectall            Select all: the text around the caret
//   delete               the marked text deleted
//   copy                 the marking copied; the step gives the clipboard's plain text
//   paste TEXT           TEXT put on the clipboard and pasted at the caret
//   undo                 Undo
//   rewrite R TEXT       run R's strings rewritten to show TEXT
//   rewrite-all          "Edit text..." answered OK with nothing changed
//   position R A B C D E F  run R given the text matrix [A B C D E F]
//   add X Y SIZE TEXT [back]  TEXT added at page point (X, Y) in SIZE points, in the page's first
//                        font (as the Add text dialog does; "back": behind the page's objects)
//   block N [TAGGED]     the text-block editor on page 1's text block N (from 0) answered OK,
//                        unchanged or with the listing replaced by TAGGED ("|" a new line)
// One JSON line per file: "steps" (each with "op", "ok", "identical": page 1's content equal to
// the opened file's, and "text" for copy, "messages" the boxes shown), "saved" (the path
// written, empty when not saved).
#pragma once

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "textedit/SearchForms.h"
#include "textedit/SourceMemo.h"
#include "platform/gdi/GdiFonts.h"

namespace probe::textop {

namespace fs = std::filesystem;
using Json = std::function<std::string(const std::string&)>;

inline std::vector<std::string>& TextOpMessages() {
  static std::vector<std::string> messages;
  return messages;
}

// The text the next text-block editor is answered with (empty: as it stands).
inline QString& TextOpBlockAnswer() {
  static QString answer;
  return answer;
}

// Index in texte of page 1's text run `run` (0-based among its text runs; "long": the first of
// four characters or more, one a code); -1 when none.
inline int32_t TextOpRun(vellumor::TMainForm& form, const std::string& run) {
  const bool longrun = run == "long";
  const int wanted = longrun ? 0 : std::atoi(run.c_str());
  int count = 0;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const vellumor::ttext& o = form.texte[i];
    if (o.page != 1 || o.objtyp != vellumor::kObjText) continue;
    if (longrun ? (o.textobj && o.textobj->text.size() >= 4 && o.textobj->text.size() == o.textobj->ntext.size())
                : count++ == wanted)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// The caret into run index `obj` after character `pos`, as a click of the text tool leaves it.
inline bool TextOpCaret(vellumor::TMainForm& form, int32_t obj, int32_t pos, bool keepanchor) {
  const vellumor::ttext& o = form.texte[static_cast<uint32_t>(obj)];
  const int32_t len = o.textobj ? static_cast<int32_t>(o.textobj->text.size()) : 0;
  if (pos < -1 || pos >= len) return false;
  const int32_t anchorobj = form.cursorobj2, anchorpos = form.cursorpos2;
  if (!keepanchor) form.SetCursorpage(1);
  form.SetCursorobj(form.TellMeCursorObjNr(obj), false);
  form.SetCursorpos(pos, false);
  if (keepanchor) form.cursorobj2 = anchorobj, form.cursorpos2 = anchorpos;
  form.FindMaxx(false, obj, false, 0, 0, 0, 0);
  form.ScrollBox1->setFocus(Qt::OtherFocusReason);
  form.CalcAndSetNewCursorPos(false);
  if (!keepanchor) form.SaveForUndo(1);
  return form.cursorobj != -1;
}

inline bool TextOpNumber(const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end && *end == 0 && !word.empty() && std::isfinite(value);
}

// Runs one step; its error ("" when it worked) and, for copy, the copied text.
inline std::string TextOpStep(vellumor::TMainForm& form, const std::string& step, std::string& text) {
  std::istringstream in(step);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return "empty step";
  const auto rest = [&](size_t from) {
    const size_t at = step.find(w[from - 1]) + w[from - 1].size();
    return at < step.size() ? step.substr(at + 1) : std::string();
  };
  const auto runof = [&](const std::string& word, int32_t& obj) {
    obj = TextOpRun(form, word);
    return obj >= 0;
  };
  const std::string& verb = w[0];
  int32_t obj = -1, obj2 = -1;
  if (verb == "caret" && w.size() == 3) {
    if (!runof(w[1], obj) || !TextOpCaret(form, obj, std::atoi(w[2].c_str()), false)) return "no such run or character";
  } else if (verb == "mark" && w.size() == 5) {
    if (!runof(w[1], obj) || !runof(w[3], obj2)) return "no such run";
    if (!TextOpCaret(form, obj, std::atoi(w[2].c_str()), false)) return "no such character";
    form.cursorobj2 = form.cursorobj, form.cursorpos2 = form.cursorpos;
    if (!TextOpCaret(form, obj2, std::atoi(w[4].c_str()), true)) return "no such character";
    form.DrawMarking();
  } else if (verb == "selectall" && w.size() == 1) {
    if (form.cursorobj == -1) return "no caret";
    form.SelectAllText();
  } else if (verb == "delete" && w.size() == 1) {
    if (form.MarkingEmpty()) return "nothing marked";
    form.DeleteMarkierung();
  } else if (verb == "copy" && w.size() == 1) {
    form.CopyText();
    text = QApplication::clipboard()->text().toStdString();
  } else if (verb == "paste" && w.size() >= 2) {
    if (!form.TypingActive()) return "no caret";
    QApplication::clipboard()->setText(QString::fromStdString(rest(1)));
    form.PasteText();
  } else if (verb == "undo" && w.size() == 1) {
    form.FlushTypingUndo();
    QAction* undo = form.Act(QStringLiteral("EditUndogobacktothesavedstate1"));
    if (!undo || !undo->isEnabled()) return "nothing to undo";
    undo->trigger();
  } else if (verb == "rewrite" && w.size() >= 3) {
    if (!runof(w[1], obj)) return "no such run";
    const QString now = QString::fromStdString(rest(2));
    form.searchandreplace = [now](const QString&) { return now; };
    const bool written = form.RewriteWholeRun(obj, false, true);
    form.searchandreplace = nullptr;
    if (!written) return "not written";
  } else if (verb == "rewrite-all" && w.size() == 1) {
    form.EditTextsBtnClick();
  } else if (verb == "position" && w.size() == 8) {
    if (!runof(w[1], obj)) return "no such run";
    double m[6];
    for (int i = 0; i < 6; ++i)
      if (!TextOpNumber(w[static_cast<size_t>(2 + i)], m[i])) return "not a finite number: " + w[static_cast<size_t>(2 + i)];
    vellumor::ttext& o = form.texte[static_cast<uint32_t>(obj)];
    form.atext = &o;
    const vellumor::TMatrixx matrix{static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]),
                                    static_cast<float>(m[3]), static_cast<float>(m[4]), static_cast<float>(m[5])};
    form.EditTextPosition(o.streampos, o.streamend, form.pages[0].contentlen - 1, matrix, false, true, false, 0, false);
    form.atext = nullptr;
  } else if (verb == "add" && w.size() >= 5) {
    double x = 0, y = 0, size = 0;
    if (!TextOpNumber(w[1], x) || !TextOpNumber(w[2], y) || !TextOpNumber(w[3], size) || size <= 0)
      return "not a finite position or size";
    const bool back = w.size() >= 6 && w.back() == "back";
    std::string line = rest(4);
    if (back) line.erase(line.rfind("back"));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    vellumor::TAddTextForm* d = form.AddTextForm;
    if (!d) return "no dialog";
    form.FillAddTextFontList(false);
    if (d->ComboBox1->count() == 0) return "no font on the page";
    d->ComboBox1->setCurrentIndex(0);
    form.ThefontToselect = d->ComboBox1->itemData(0).toInt();
    d->Memo1->setPlainText(QString::fromStdString(line));
    d->FontSizeEd->setValue(size);
    d->WinkelEd->setValue(0);
    d->PasteinBackCheck->setChecked(back);
    const int32_t before = form.pages[0].contentlen;
    form.AddNewText(static_cast<float>(x), static_cast<float>(y), 0, 1.0f);
    if (form.pages[0].contentlen == before) return "not added";
    form.pages[0].repaintneeded = true;
    form.PaintBox1->repaint();
  } else if (verb == "block" && w.size() >= 2) {
    const int wanted = std::atoi(w[1].c_str());
    int count = 0;
    int32_t bt = -1, et = -1;
    for (uint32_t i = 0; i < form.texte.Count() && et < 0; ++i) {
      const vellumor::ttext& o = form.texte[i];
      if (o.page != 1) continue;
      if (o.objtyp == vellumor::kObjBT) bt = static_cast<int32_t>(i);
      else if (o.objtyp == vellumor::kObjET && bt >= 0 && count++ == wanted) et = static_cast<int32_t>(i);
    }
    if (et < 0) return "no such block";
    const int32_t from = form.texte[static_cast<uint32_t>(bt)].streampos;
    const int32_t too = form.texte[static_cast<uint32_t>(et)].streamend;
    TextOpBlockAnswer() = w.size() > 2 ? QString::fromStdString(rest(2)).replace(QLatin1Char('|'), QLatin1Char('\n'))
                                       : QString();
    form.EditTextBlock(from, too, bt + 1, et + 1);
    TextOpBlockAnswer().clear();
  } else {
    return "unknown step";
  }
  QApplication::processEvents();
  return "";
}

// Handles --textop OPS --save OUT_DIR FILE...; false when the arguments are not such a run.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const Json& json) {
  if (args.size() < 6 || args[1] != "--textop" || args[3] != "--save") return false;
  startapplication();
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetBatchMode(true);
  // Dialogs are answered OK as they stand; messages are recorded and answered with their first button.
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Menu) return 0;
    if (r.kind == vellumor::ModalRequest::Dialog) {
      auto* block = dynamic_cast<vellumor::TEditBlockForm*>(r.dialog);
      if (!block || TextOpBlockAnswer().isEmpty()) return QDialog::Accepted;
      // A listing the editor refuses is shown again: the second showing gives up.
      if (block->Memo1->toPlainText() == TextOpBlockAnswer()) return QDialog::Rejected;
      block->Memo1->setPlainText(TextOpBlockAnswer());
      return QDialog::Accepted;
    }
    TextOpMessages().push_back(r.text.toStdString());
    return QMessageBox::Ok;
  });
  result = 0;
  const fs::path savedir = args[4];
  std::vector<std::string> steps;
  {
    std::istringstream in(args[2]);
    for (std::string s; std::getline(in, s, ';');) steps.push_back(s);
  }
  for (size_t i = 5; i < args.size(); ++i) {
    const fs::path file = args[i];
    vellumor::TMainForm form;
    form.resize(1200, 1000);
    form.show();
    bool ok = form.openthePDFnow(file) && form.pages.Count() > 0;
    std::string out = "{\"file\":" + json(file.string()) + ",\"ok\":" + (ok ? "true" : "false") + ",\"steps\":[";
    std::string saved;
    if (ok) {
      if (form.zoomed) form.zoomed->setValue(100);
      if (form.PageEdValue() != 1) form.pageed->setValue(1);
      form.PaintBox1->repaint();
      QApplication::processEvents();
      const std::vector<uint8_t> opened = form.pages[0].content.Bytes();
      for (size_t s = 0; s < steps.size(); ++s) {
        TextOpMessages().clear();
        std::string text;
        const std::string error = TextOpStep(form, steps[s], text);
        if (!error.empty()) ok = false;
        out += std::string(s ? "," : "") + "{\"op\":" + json(steps[s]) + ",\"ok\":" + (error.empty() ? "true" : "false");
        if (!error.empty()) out += ",\"error\":" + json(error);
        out += std::string(",\"identical\":") + (form.pages[0].content.Bytes() == opened ? "true" : "false");
        if (steps[s].rfind("copy", 0) == 0) out += ",\"text\":" + json(text);
        if (!TextOpMessages().empty()) {
          out += ",\"messages\":[";
          for (size_t m = 0; m < TextOpMessages().size(); ++m) out += (m ? "," : "") + json(TextOpMessages()[m]);
          out += "]";
        }
        out += "}";
      }
      std::error_code ec;
      fs::create_directories(savedir, ec);
      const fs::path target = savedir / file.filename();
      form.notrealsave = 1;
      if (form.SaveDocumentTo(target, false) == 1) saved = target.string();
      form.notrealsave = 0;
    }
    if (!ok || saved.empty()) result = 1;
    std::printf("%s],\"saved\":%s}\n", out.c_str(), json(saved).c_str());
    std::fflush(stdout);
  }
  vellumor::SetModalResponder({});
  return true;
}

}  // namespace probe::textop
