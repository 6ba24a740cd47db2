// Commands that hand the document to other programs (e-mail, the print system) and the
// security tab's handlers. Fake "xdg-email" and "lp" first on PATH record their arguments; a
// fixture file stands in for the written copy.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Puts a program `name` first on PATH that writes its arguments, one per line, to `log`.
struct FakeProgram {
  TempDir bin;
  std::string oldpath;
  std::filesystem::path log;
  explicit FakeProgram(const std::string& name) {
    log = bin / (name + ".log");
    const auto script = bin / name;
    testsupport::WriteBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                        log.string() + ".part\"\nmv \"" + log.string() + ".part\" \"" +
                                        log.string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + oldpath).c_str(), 1);
  }
  ~FakeProgram() { setenv("PATH", oldpath.c_str(), 1); }
  // The recorded arguments, once the program has run (waits up to five seconds).
  std::vector<std::string> Arguments() {
    for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

struct Shell {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  int copies = 0;
  Shell() {
    // The writer's stand-in: a fixture file is the written copy.
    form.WriteDocumentCopy = [this](const std::filesystem::path& file) {
      ++copies;
      std::filesystem::copy_file(dir / "doc.pdf", file, std::filesystem::copy_options::overwrite_existing);
      return 1;
    };
    form.UpdateCopyCommands();
  }
  bool Open(const std::string& name, int pages = 1) {
    const auto p = dir / name;
    testsupport::WriteBytes(p, minipdf::Pages(pages).Build());
    testsupport::WriteBytes(dir / "doc.pdf", minipdf::Pages(1).Build());
    return form.openthePDFnow(p);
  }
};

}  // namespace

TEST(ShellCommandsTest, EmailHandsTheCopyWithSubjectAndTextAsSingleArguments) {
  struct Case {
    const char* file;  // empty: a document never saved
    bool other;
    QString subject;
    std::string stem;
  };
  const Case cases[] = {
      {"report.final.pdf", false, {}, "report.final0.pdf"},
      {"", true, QStringLiteral("Offer \"A\"; see 'B' -x"), "email0.pdf"},
      {"x.pdf", true, QString(), "x0.pdf"},
  };
  for (const Case& c : cases) {
    FakeProgram mail("xdg-email");
    Shell t;
    ASSERT_TRUE(t.Open(*c.file ? c.file : "unnamed.pdf"));
    if (!*c.file) t.form.afilename.clear();
    t.form.PDFSubjectLineForm->RadioButton2->setChecked(c.other);
    t.form.PDFSubjectLineForm->RadioButton1->setChecked(!c.other);
    t.form.PDFSubjectLineForm->Edit1->setText(c.subject);
    t.form.SetStateToNotModified();
    ASSERT_TRUE(t.form.Act(QStringLiteral("FileSendasemailattachment1"))->isEnabled());
    t.form.FileSendasemailattachment1Click();
    const std::vector<std::string> args = mail.Arguments();
    ASSERT_EQ(args.size(), 7u) << c.stem;
    EXPECT_EQ(args[0], "--utf8");
    EXPECT_EQ(args[1], "--subject");
    EXPECT_EQ(args[2], c.other ? c.subject.toStdString() : std::string("PDF file"));
    EXPECT_EQ(args[3], "--body");
    EXPECT_EQ(args[4], "I send you this pdf file");
    EXPECT_EQ(args[5], "--attach");
    const std::filesystem::path attached = args[6];
    EXPECT_EQ(attached.filename().string(), c.stem);
    // The copy stays until the program ends: the mail program reads it later.
    EXPECT_TRUE(std::filesystem::exists(attached));
    EXPECT_TRUE(t.form.tempfiles.contains(QString::fromStdString(attached.string())));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", attached.string()}).status, 0);
    EXPECT_FALSE(t.form.modifieddocument);
  }
}

TEST(ShellCommandsTest, NoPagesNoWriterNoCall) {
  FakeProgram mail("xdg-email");
  FakeProgram lp("lp");
  Shell t;
  t.form.FileSendasemailattachment1Click();
  t.form.FilePrintAcrobat1Click();
  EXPECT_EQ(t.copies, 0);
  // Without the writer both commands are disabled and do nothing.
  ASSERT_TRUE(t.Open("doc2.pdf"));
  t.form.WriteDocumentCopy = nullptr;
  t.form.UpdateCopyCommands();
  EXPECT_FALSE(t.form.Act(QStringLiteral("FilePrintAcrobat1"))->isEnabled());
  EXPECT_FALSE(t.form.Act(QStringLiteral("FileSendasemailattachment1"))->isEnabled());
  t.form.FileSendasemailattachment1Click();
  t.form.FilePrintAcrobat1Click();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(mail.log));
  EXPECT_FALSE(std::filesystem::exists(lp.log));
}

TEST(ShellCommandsTest, PrintThroughThePrintSystem) {
  FakeProgram lp("lp");
  Shell t;
  ASSERT_TRUE(t.Open("doc3.pdf", 2));
  t.form.FilePrintAcrobat1Click();
  const std::vector<std::string> args = lp.Arguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "-t");
  EXPECT_EQ(args[1], "Vellumor");
  EXPECT_EQ(args[2], "--");
  EXPECT_EQ(std::filesystem::path(args[3]).filename().string().rfind("decrpt", 0), 0u);
  EXPECT_TRUE(t.form.tempfiles.contains(QString::fromStdString(args[3])));
}

TEST(ShellCommandsTest, SecurityTabStartsLockedAndEveryChangeMarksModified) {
  testsupport::Responder responder;
  TMainForm form;
  EXPECT_TRUE(form.NoEncryptCheck->isChecked());
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(form.PermissionBox(i)->isChecked()) << i;
    EXPECT_FALSE(form.PermissionBox(i)->isEnabled()) << i;
  }
  EXPECT_FALSE(form.OPassED->isEnabled());
  EXPECT_FALSE(form.bit128encCheck->isChecked());
  form.SetStateToNotModified();
  form.EncryptCheck->click();
  EXPECT_TRUE(form.modifieddocument);
  for (QWidget* w : std::initializer_list<QWidget*>{form.OPassED, form.UPassEd, form.bit128encCheck})
    EXPECT_TRUE(w->isEnabled());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(form.PermissionBox(i)->isEnabled());

  // Every keystroke, and clearing, marks the document modified.
  for (const QString& text : {QStringLiteral("s"), QString()}) {
    form.SetStateToNotModified();
    form.UPassEd->setText(text);
    EXPECT_TRUE(form.modifieddocument);
  }
  form.SetStateToNotModified();
  form.CheckBox4->click();
  EXPECT_TRUE(form.modifieddocument);
  // Back to no encryption: the choices are disabled and keep their marks.
  form.NoEncryptCheck->click();
  EXPECT_FALSE(form.CheckBox4->isEnabled());
  EXPECT_FALSE(form.CheckBox4->isChecked());
  EXPECT_TRUE(form.CheckBox5->isChecked());
}
