// Runs without anyone to answer (the offscreen platform, the probe): every kind of box writes to
// standard error and takes its default answer at once, dialogs are cancelled; names on the
// command line are relative to the folder the program was started in.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "MiniPdf.h"
#include "app/FormStorage.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

std::string PaintedPage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "0 0 1 rg 10 10 50 50 re f"));
  return d.Build();
}

// What the code under test writes to standard error while the object lives.
class StderrCapture {
 public:
  StderrCapture() : file_(dir_ / "stderr.txt") {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    return testsupport::ReadText(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  TempDir dir_;
  std::filesystem::path file_;
  int saved_ = -1;
};

// The working folder for the life of the object.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : saved_(QDir::currentPath()) {
    QDir::setCurrent(QString::fromStdString(folder.string()));
  }
  ~InFolder() { QDir::setCurrent(saved_); }

 private:
  QString saved_;
};

struct ProcessResult {
  bool finished = false;
  int status = -1;
  QString out, err;
};

// Runs a program of the build in `folder` on the offscreen platform, or as started from a shell
// without any display. The limit only keeps a hang from stalling the suite: a run that would wait
// on a box never finishes.
ProcessResult RunIn(const std::filesystem::path& folder, const QString& program, const QStringList& args,
                    bool offscreen = true) {
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(folder.string()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (offscreen) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  } else {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
  p.setProcessEnvironment(env);
  p.start(program, args);
  ProcessResult r;
  r.finished = p.waitForFinished(300000);
  if (!r.finished) {
    p.kill();
    p.waitForFinished();
  }
  r.status = p.exitCode();
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

QString Probe() { return QString::fromStdString(std::string(VELLUMOR_BINARY_DIR) + "/tests/pdfprobe"); }

}  // namespace

// A name without a folder, and one with a folder, from the start folder; the program folder
// holds no such file.
TEST(HeadlessRun, CommandLineNamesAreRelativeToTheStartFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "sub");
  testsupport::WriteBytes(dir / "report.pdf", PaintedPage());
  testsupport::WriteBytes(dir / "sub" / "inner.pdf", PaintedPage());
  InFolder in(dir.path());
  for (const char* name : {"report.pdf", "sub/inner.pdf", "./sub/../report.pdf"}) {
    StderrCapture err;
    TMainForm form(nullptr, {QStringLiteral("vellumor"), QString::fromLatin1(name)});
    form.show();
    EXPECT_EQ(form.pages.Count(), 1u) << name << ": " << err.Text();
    form.close();
  }
}

// The probe's start-up run, from the file's folder with a relative name: the original report.
TEST(HeadlessRun, ProbeStartupTakesRelativeNamesAndFailsAtOnceOnAMissingFile) {
  TempDir dir;
  testsupport::WriteBytes(dir / "report.pdf", PaintedPage());
  const ProcessResult found = RunIn(dir.path(), Probe(), {QStringLiteral("--startup"), QStringLiteral("report.pdf")});
  ASSERT_TRUE(found.finished);
  EXPECT_EQ(found.status, 0) << found.err.toStdString();
  EXPECT_TRUE(found.out.contains(QStringLiteral("\"pages\":1,\"painted\":true"))) << found.out.toStdString();

  const ProcessResult missing =
      RunIn(dir.path(), Probe(), {QStringLiteral("--startup"), QStringLiteral("missing.pdf")});
  ASSERT_TRUE(missing.finished) << "the probe waited on a message box";
  EXPECT_NE(missing.status, 0);
  // The message names the file in the start folder and went to standard error.
  const QString expected = QDir(QString::fromStdString(dir.path().string())).absoluteFilePath(QStringLiteral("missing.pdf"));
  EXPECT_TRUE(missing.err.contains(expected)) << missing.err.toStdString();
  EXPECT_TRUE(missing.out.contains(QStringLiteral("\"painted\":false"))) << missing.out.toStdString();
}

// Started from a shell without a display, the window could never be seen: the program says so and
// ends at once, while a batch verb still does its work.
TEST(HeadlessRun, WithoutADisplayOnlyBatchVerbsRun) {
  TempDir dir;
  testsupport::WriteBytes(dir / "report.pdf", PaintedPage());
  const QString program = QString::fromStdString(std::string(VELLUMOR_BINARY_DIR) + "/vellumor");
  const ProcessResult window = RunIn(dir.path(), program, {QStringLiteral("report.pdf")}, false);
  ASSERT_TRUE(window.finished) << "an invisible window waited for ever";
  EXPECT_EQ(window.status, 2);
  EXPECT_TRUE(window.err.contains(QStringLiteral("no display"))) << window.err.toStdString();

  const ProcessResult verb =
      RunIn(dir.path(), program, {QStringLiteral("ROTATE"), QStringLiteral("report.pdf")}, false);
  ASSERT_TRUE(verb.finished);
  EXPECT_EQ(verb.status, 0) << verb.err.toStdString();
  EXPECT_FALSE(verb.err.contains(QStringLiteral("no display"))) << verb.err.toStdString();
}

// One of each kind of box with nobody to answer: information, question, password. No responder
// is installed, as in a real run on the offscreen platform.
TEST(HeadlessRun, InformationBoxGoesToStandardErrorAndReturns) {
  ASSERT_TRUE(NoOneToAnswer());
  TMainForm form;
  StderrCapture err;
  ShowInfoMessage(Text(52));
  EXPECT_TRUE(QString::fromStdString(err.Text()).contains(Text(52)));
}

TEST(HeadlessRun, QuestionTakesItsDefaultAnswer) {
  // The box's own default, else the first of Ok, Yes, No, Cancel it offers.
  struct Case {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton expected;
  };
  const Case cases[] = {
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, QMessageBox::Yes},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No},
      {QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::No},
      {QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::Cancel},
  };
  for (const Case& c : cases) {
    StderrCapture err;
    EXPECT_EQ(ShowMessage(QStringLiteral("Replace it?"), QString(), QMessageBox::Question, c.buttons, c.defaultButton),
              c.expected);
    EXPECT_EQ(err.Text(), "Replace it?\n");
  }
  // The program's own question: closing a changed document asks whether to save it; the
  // default answer (save) cannot save yet, so the window stays open, and nothing waited.
  TMainForm form;
  form.modifieddocument = true;
  StderrCapture err;
  EXPECT_FALSE(form.FormCloseQuery());
  EXPECT_FALSE(err.Text().empty());
}

TEST(HeadlessRun, PasswordDialogIsCancelled) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  testsupport::WriteBytes(dir / "plain.pdf", PaintedPage());
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", (dir / "plain.pdf").string(),
                              (dir / "locked.pdf").string()})
                .status,
            0);
  TMainForm form;
  StderrCapture err;
  EXPECT_FALSE(form.openthePDFnow(dir / "locked.pdf"));
  EXPECT_EQ(form.pages.Count(), 0u);
  const QString text = QString::fromStdString(err.Text());
  EXPECT_TRUE(text.contains(QStringLiteral("cancelled, no one to answer it"))) << text.toStdString();
}

// A first start fills four fifths of the screen's free area, centred; a later start takes the
// last run's place back, moved onto the screens present.
TEST(HeadlessRun, FirstWindowFitsTheScreenAndLaterStartsRestoreIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  FormStore().remove(QStringLiteral("MainForm"));
  QRect placed;
  {
    TMainForm form;
    form.show();
    // Four fifths, or the window's own minimum where that is larger (a small screen).
    const QSize least = form.minimumSize();
    const QRect g = form.geometry();
    EXPECT_NEAR(g.width(), std::max(area.width() * 4 / 5, least.width()), 2);
    EXPECT_NEAR(g.height(), std::max(area.height() * 4 / 5, least.height()), 2);
    if (least.width() <= area.width() * 4 / 5) {
      EXPECT_NEAR(g.center().x(), area.center().x(), 2);
    }
    if (least.height() <= area.height() * 4 / 5) {
      EXPECT_NEAR(g.center().y(), area.center().y(), 2);
    }
    form.setGeometry(area.x() + 20, area.y() + 30, area.width() / 2, area.height() / 2);
    placed = form.geometry();
    EXPECT_TRUE(form.close());
  }
  {
    TMainForm form;
    form.show();
    // The place as it was left, moved only as far as the screen needs (a window wider than a
    // small screen shows its left edge).
    QRect expected = placed;
    expected.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    expected.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    EXPECT_EQ(form.geometry(), expected);
    // A place on a screen that is gone, as the last run left it.
    form.setGeometry(area.right() + 3000, area.bottom() + 2000, area.width() / 2, area.height() / 2);
    EXPECT_TRUE(form.close());
  }
  {
    TMainForm form;
    form.show();
    EXPECT_TRUE(area.intersects(form.geometry())) << form.geometry().x() << "," << form.geometry().y();
    form.showMaximized();
    EXPECT_TRUE(form.close());
  }
  {
    TMainForm form;
    form.show();
    EXPECT_TRUE(form.isMaximized());
    form.close();
  }
}

// A batch verb's window ends the program from its first show: it never reaches a screen and
// makes no pictures nor reads the disk for its folder tree, yet holds the same commands in the
// same states as a window a user sees (the verbs drive them).
TEST(HeadlessRun, ABatchRunsWindowIsNeverPutOnAScreenButHasTheSameCommands) {
  auto commands = [](const TMainForm& form) {
    QStringList lines;
    for (QAction* action : form.FileMenu->actions())
      lines << action->objectName() + QLatin1Char('|') + action->text() + QLatin1Char('|') +
                   action->shortcut().toString() + QLatin1Char('|') + QString::number(action->isEnabled());
    for (const QString& name : form.actionsbyname.keys()) {
      const QAction* action = form.Act(name);
      lines << name + QLatin1Char('|') + action->text() + QLatin1Char('|') + QString::number(action->isEnabled()) +
                   QString::number(action->isChecked()) + QString::number(action->isVisible());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  QStringList seen;
  {
    TMainForm form(nullptr, {QStringLiteral("vellumor"), QStringLiteral("report.pdf")});
    EXPECT_FALSE(form.testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_FALSE(form.Act(QStringLiteral("FileOpen1"))->icon().isNull());
    EXPECT_FALSE(form.PageControl2->tabIcon(0).isNull());
    EXPECT_EQ(form.shelltreemodel->rootPath(), QDir::rootPath());
    seen = commands(form);
  }
  for (const char* verb : {"DECRYPT", "rotate", "SHRINK"}) {
    TMainForm form(nullptr, {QStringLiteral("vellumor"), QString::fromLatin1(verb), QStringLiteral("report.pdf")});
    EXPECT_TRUE(form.testAttribute(Qt::WA_DontShowOnScreen)) << verb;
    EXPECT_TRUE(form.Act(QStringLiteral("FileOpen1"))->icon().isNull()) << verb;
    EXPECT_NE(form.shelltreemodel->rootPath(), QDir::rootPath()) << verb;
    EXPECT_EQ(commands(form), seen) << verb;
  }
}
