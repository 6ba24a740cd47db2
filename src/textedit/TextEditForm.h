// The "Change text" dialogs: one line of a text run's text, a preview of it in the run's own font
// and a table of the font's glyphs, a click on one inserting its character. TTextEditForm serves
// fonts of one-byte codes, TTextEditUNIForm composite fonts, whose table shows every glyph of the
// face and types glyph numbers. The dialogs edit a private copy of the run, never the document.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "interpret/PageObject.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QWidget;

namespace vellumor {

class TMainForm;

class TTextEditForm : public QDialog {
 public:
  explicit TTextEditForm(TMainForm* owner) : TTextEditForm(owner, false) {}

  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QWidget* Panel3 = nullptr;
  QPushButton* BitBtn3 = nullptr;  // "Remove separation characters..."
  QLineEdit* Edit1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* PaintBox1 = nullptr;  // the preview
  QSplitter* Splitter1 = nullptr;
  QScrollArea* ScrollBox2 = nullptr;
  QWidget* PaintBox2 = nullptr;  // the glyph table
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;    // OK
  QPushButton* BitBtn2 = nullptr;    // "&Cancel"
  QPushButton* BitBtnXP1 = nullptr;  // "Missing characters?"
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;

  // The copy of the edited run that the preview and the table paint; the caller fills it and
  // keeps it. theoldatext is the run itself; oldatext holds the window's atext while a handler
  // makes the copy current.
  ttext theatext;
  ttext* theoldatext = nullptr;
  ttext* oldatext = nullptr;
  bool inpaint = false;
  bool dontdraw = false;
  // Vertical correction of the preview, pixels: the top of the text stays at the top edge.
  int32_t yverschieb = 0;
  // Asked on OK with the edited text: a non-empty answer (characters the font cannot show) is
  // shown and the dialog stays open.
  std::function<QString(const QString&)> checktext;

  // Characters in front of Edit1's caret: where the preview draws its marker.
  int32_t getselstart() const;
  // Inserts the character of code w at the caret.
  void AddNewChar(uint16_t w);

  void FormShow();
  void Edit1Change();
  void Edit1KeyDown();
  void Timer1Timer();
  void Timer2Timer();
  void PaintBox1Paint();
  // Paints the rows of the table that show into `table` (the visible part of PaintBox2).
  void PaintBox2Paint();
  void PaintBox2MouseDown(int32_t x, int32_t y);
  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtnXP1Click();

  // What the boxes show: the preview at the scroll position, the table's visible rows from
  // tabletop down.
  QImage preview;
  QImage table;
  int32_t tabletop = 0;

 protected:
  TTextEditForm(TMainForm* owner, bool composite);
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMainForm* main_;
  bool composite_;
};

class TTextEditUNIForm : public TTextEditForm {
 public:
  explicit TTextEditUNIForm(TMainForm* owner) : TTextEditForm(owner, true) {}
};

}  // namespace vellumor
