// The script window: the ready-made scripts' text, editing that keeps every character, adding
// files (bounded) and the headless AddJavaScript, each change marking the document modified and
// reaching the saved file (read back with qpdf).
#include <gtest/gtest.h>

#include <QDate>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "pages/EmbeddedForm.h"
#include "pages/ScriptFile.h"
#include "pages/ScriptForms.h"
#include "pages/ScriptTexts.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Answers each dialog through a handler of its own; messages are recorded.
struct Answers {
  std::function<int(QDialog*)> dialog;
  std::vector<ModalRequest> messages;
  Answers() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) {
        messages.push_back(r);
        return QMessageBox::Ok;
      }
      return dialog ? dialog(r.dialog) : QDialog::Rejected;
    });
  }
  ~Answers() { SetModalResponder({}); }
};

std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

std::string Bytes(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// A one-page document with one script held as a string and one in a stream.
std::string ScriptedDocument() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript << /Names [(direct) 4 0 R (stream) 5 0 R] >> >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.Add("<< /S /JavaScript /JS (var s = \"\\344\";\\r\\napp.alert\\(s\\);) >>");
  d.Add("<< /S /JavaScript /JS 6 0 R >>");
  d.Add(minipdf::Stream("", "var t = 1;"));
  return d.Build();
}

}  // namespace

TEST(DocumentScripts, ReadyMadeScriptsEscapeTheMessageAsAJavaScriptString) {
  struct Case {
    std::u16string message;
    const char* script;
  } cases[] = {
      {u"Hello\nWorld", "this.app.alert(\"Hello\\nWorld\",3,0);"},
      {u"one\r\ntwo\rthree", "this.app.alert(\"one\\ntwo\\nthree\",3,0);"},
      {u"say \"hi\"", "this.app.alert(\"say \\\"hi\\\"\",3,0);"},
      // A backslash left alone would escape the closing quote.
      {u"C:\\temp\\", "this.app.alert(\"C:\\\\temp\\\\\",3,0);"},
      // Windows-1252 characters stay, others become \uXXXX, and so do control characters.
      {u"\u00e4\u20ac\u0416\t\u2603", "this.app.alert(\"\u00e4\u20ac\\u0416\\u0009\\u2603\",3,0);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Utf8(MessageScript(c.message)), c.script);
  }
  EXPECT_EQ(Utf8(ExpirationScript(u"Gone", 2016, 3, 5)),
            "if (new Date()>new Date(\"March 5, 2016\")) {\r\nthis.app.alert(\"Gone\",3,0);\r\nthis.closeDoc();\r\n}");
  EXPECT_EQ(Utf8(EnglishMonthName(12)), "December");
  EXPECT_TRUE(EnglishMonthName(13).empty());
}

TEST(DocumentScripts, EditingDecodesTheWholeScriptAndStoresItWithoutLoss) {
  // A string script: UTF-16 units with a zero unit inside (the old editor stopped there).
  TNamedStream direct;
  for (char16_t c : std::u16string(u"a\0\u0416b\0", 5)) {
    direct.data.push_back(static_cast<uint8_t>(c & 0xFF));
    direct.data.push_back(static_cast<uint8_t>(c >> 8));
  }
  direct.datapresent = true;
  EXPECT_EQ(ScriptEditText(direct), std::u16string(u"a\0\u0416b", 4));
  // A stream script in PDFDocEncoding (0xA0 is the euro sign there) and one in UTF-16BE.
  TNamedStream pdfdoc;
  pdfdoc.streamknown = true;
  pdfdoc.data = {'x', 0xA0};
  EXPECT_EQ(ScriptEditText(pdfdoc), u"x\u20ac");
  TNamedStream utf16 = pdfdoc;
  utf16.data = {0xFE, 0xFF, 0x04, 0x16, 0x00, 0x41};
  EXPECT_EQ(ScriptEditText(utf16), u"\u0416A");
  // Stored back, every character comes again.
  for (const std::u16string& text : {std::u16string(u"plain"), std::u16string(u"\u20ac \u0416 \u2603")}) {
    TNamedStream e;
    e.added = true;
    e.data = ScriptBytes(text);
    EXPECT_EQ(ScriptEditText(e), text);
  }
}

TEST(DocumentScripts, WindowCommandsMarkModifiedAndReachTheSavedFile) {
  Answers answers;
  testsupport::TempDir dir;
  TMainForm form;
  form.ShowPDFCheck->setChecked(false);
  form.CreateBackupCopyCheck->setChecked(false);
  testsupport::WriteBytes(dir / "doc.pdf", ScriptedDocument());
  ASSERT_TRUE(form.openthePDFnow(dir / "doc.pdf"));
  ASSERT_FALSE(form.modifieddocument);
  TJavaScriptForm* w = form.JavaScriptForm;
  answers.dialog = [](QDialog*) { return QDialog::Accepted; };
  form.JavaScriptActionExecute();
  // The string script has no stream of its own and no row (it is kept as read).
  ASSERT_EQ(w->ListView1->topLevelItemCount(), 1);

  // Editing shows the script; a confirmed unchanged text changes nothing.
  w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
  w->BitBtn7Click();
  EXPECT_EQ(w->EditJavaForm->RichEdit1->toPlainText(), QStringLiteral("var t = 1;"));
  EXPECT_FALSE(form.modifieddocument);
  answers.dialog = [&](QDialog* d) {
    if (d == w->EditJavaForm) w->EditJavaForm->RichEdit1->setPlainText(QStringLiteral("var s = \"\u0416\";\nok();"));
    return QDialog::Accepted;
  };
  w->BitBtn7Click();
  EXPECT_TRUE(form.modifieddocument);

  // An empty name: message 188 and nothing added.
  answers.dialog = [](QDialog*) { return QDialog::Accepted; };
  w->BitBtn6Click();
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0].text, QStringLiteral("The name of the JavaScript must not be empty."));
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 1);

  // A message script, then marked deleted: left out of the save.
  answers.dialog = [&](QDialog* d) {
    if (d == w->JavaNameForm) w->JavaNameForm->Edit1->setText(QStringLiteral("hello"));
    if (d == w->MessageForm) w->MessageForm->Memo1->setPlainText(QStringLiteral("Hello"));
    return static_cast<int>(QDialog::Accepted);
  };
  w->BitBtn8Click();
  ASSERT_EQ(w->ListView1->topLevelItemCount(), 2);
  w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
  w->BitBtn3Click();
  EXPECT_EQ(w->ListView1->topLevelItem(1)->text(2), QStringLiteral("Deleted"));

  // The expiration script with its date; Cancel in the date dialog adds nothing.
  answers.dialog = [&](QDialog* d) {
    if (d == w->JavaNameForm) w->JavaNameForm->Edit1->setText(QStringLiteral("expires"));
    if (d == w->MessageForm) w->MessageForm->Memo1->setPlainText(QStringLiteral("Too late"));
    if (d == w->ExpirationForm) return static_cast<int>(QDialog::Rejected);
    return static_cast<int>(QDialog::Accepted);
  };
  w->BitBtn9Click();
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);
  answers.dialog = [&](QDialog* d) {
    if (d == w->JavaNameForm) w->JavaNameForm->Edit1->setText(QStringLiteral("expires"));
    if (d == w->MessageForm) w->MessageForm->Memo1->setPlainText(QStringLiteral("Too late"));
    if (d == w->ExpirationForm) w->ExpirationForm->DateTimePicker1->setDate(QDate(2016, 3, 5));
    return static_cast<int>(QDialog::Accepted);
  };
  w->BitBtn9Click();
  ASSERT_EQ(w->ListView1->topLevelItemCount(), 3);
  EXPECT_EQ(w->ListView1->topLevelItem(2)->text(0), QStringLiteral("expires"));

  const fs::path out = dir / "saved.pdf";
  form.notrealsave = 1;
  ASSERT_EQ(form.SavePDFNEW(out), 1);
  form.notrealsave = 0;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  // Re-opened: the string script as it was, the edited script whole (no character lost), the
  // expiration script; neither the old text nor the deleted message.
  TMainForm again;
  ASSERT_TRUE(again.openthePDFnow(out));
  std::vector<std::string> scripts;
  for (uint32_t i = 0; i < again.java.Count(); ++i) scripts.push_back(Utf8(ScriptEditText(again.java[i])));
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], "var s = \"\u00e4\";\r\napp.alert(s);");
  // The tree lists them by name: direct, expires, stream.
  EXPECT_EQ(scripts[1], Utf8(ExpirationScript(u"Too late", 2016, 3, 5)));
  EXPECT_EQ(scripts[2], "var s = \"\u0416\";\r\nok();");
}

TEST(DocumentScripts, AddingAScriptFileIsBoundedAndSaysWhyItFailed) {
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  testsupport::WriteBytes(dir / "empty.js", "");
  testsupport::WriteBytes(dir / "a.js", "app.alert(1);");
  ASSERT_TRUE(doc.AddJavaScript(dir / "empty.js"));
  ASSERT_TRUE(doc.AddJavaScript(dir / "a.js"));
  ASSERT_EQ(doc.java.Count(), 2u);
  EXPECT_EQ(doc.java[0].datalen, 0);
  EXPECT_EQ(Utf8(doc.java[1].name), "a.js");
  EXPECT_EQ(Bytes(doc.java[1].data), "app.alert(1);");
  EXPECT_TRUE(doc.java[1].added);

  EXPECT_FALSE(doc.AddJavaScript(dir / "missing.js"));
  EXPECT_FALSE(doc.AddJavaScript(dir.path()));  // a folder
  {
    std::ofstream big(dir / "big.js", std::ios::binary);
    big.seekp(kMaxScriptFileBytes);
    big.put('x');
  }
  EXPECT_FALSE(doc.AddJavaScript(dir / "big.js"));
  EXPECT_EQ(doc.java.Count(), 2u);
  EXPECT_EQ(doc.errors.size(), 3u);
}
