// The opening window: shown inside the main window while a file is opened, with the loading
// steps' status lines, two progress bars and a button (or Escape) that asks the opening to stop.
#pragma once

#include <QFrame>
#include <QString>
#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace vellumor {

// The shortest time between two immediate paintings of a growing progress bar (the opening
// window's bars and the status bar's): loops report every step, and painting each costs more than
// a short step's work.
inline constexpr int64_t kProgressPaintMs = 20;

class TOpenPDFForm : public QFrame {
 public:
  explicit TOpenPDFForm(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;             // status text, emptied at each opening
  QProgressBar* ProgressBar1 = nullptr;  // share of the file read
  QProgressBar* ProgressBar2 = nullptr;  // share of an object table processed
  QPlainTextEdit* StatusMemo = nullptr;  // lines the loading steps add
  QStatusBar* StatusBar1 = nullptr;
  QPushButton* BreakBtn = nullptr;

  // What the cancel button does: the main window sets its BreakingNow.
  std::function<void()> onBreak;
  void BreakBtnClick();

  // Shown over the main window's centre, status emptied; nothing here blocks.
  void ShowForOpening(QWidget* mainwindow);
  void AddLine(const QString& line);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vellumor
