// Files the direct road cannot read open through the rewriting pass and a plain copy that
// lives only in the private temporary folder; protected files ask for their password.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/TempFolder.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::Run;
using testsupport::TempDir;

namespace {

std::string Sample() { return std::string(VELLUMOR_BINARY_DIR) + "/sample.pdf"; }

// rfind with position 0 tests only the start of the name. The whole folder is counted, so a copy
// left by an earlier test would also show up here.
int DecryptCopiesLeft() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(PrivateTempFolder()))
    if (e.path().filename().string().rfind("decrpt", 0) == 0) ++n;
  return n;
}

// A copy of the sample made by qpdf with the given options.
std::string MadeByQpdf(const TempDir& dir, const std::string& name, std::vector<std::string> options) {
  // The order is the one qpdf expects: options, then input, then output. A failed run is reported,
  // but the path is returned all the same.
  std::vector<std::string> args = {"qpdf"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(Sample());
  args.push_back((dir / name).string());
  EXPECT_EQ(Run(args).status, 0) << name;
  return (dir / name).string();
}

}  // namespace

TEST(RewritingRoad, ObjectStreamsOpenUnderTheRequestedName) {
  TempDir dir;
  const std::string file = MadeByQpdf(dir, "objstm.pdf", {"--object-streams=generate"});
  Responder responder;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(form.directroadresult, 1);
  EXPECT_EQ(form.pages.Count(), 2u);
  // The window must keep the name that was asked for, not that of the plain copy it read from.
  EXPECT_EQ(form.afilename.string(), file);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0 - [objstm.pdf]"));
  EXPECT_TRUE(form.NoEncryptCheck->isChecked());
  // Checked while the form still has the document open, so the copy must be gone by the end of
  // opening and not just at closing.
  EXPECT_EQ(DecryptCopiesLeft(), 0);
}

TEST(RewritingRoad, ProtectedFilesAskUntilThePasswordIsRight) {
  TempDir dir;
  // After --encrypt come the user password, the owner password, the key length and the
  // restrictions, closed by --. qpdf refuses to write RC4 without --allow-weak-crypto.
  const std::string file = MadeByQpdf(dir, "rc4.pdf", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--print=none", "--"});
  // Answers are given in order, one per question. Wrong then user opens after one message; a list
  // that runs out first ends the attempt, and an empty list ends it with no message at all.
  struct Case {
    std::vector<QString> answers;
    bool opens;
    bool owner;
    int wrongMessages;
  } cases[] = {
      {{"user"}, true, false, 0},
      {{"wrong", "user"}, true, false, 1},
      {{"owner"}, true, true, 0},
      {{"wrong"}, false, false, 1},
      {{}, false, false, 0},
  };
  for (const Case& c : cases) {
    Responder responder;
    responder.passwords.assign(c.answers.begin(), c.answers.end());
    TMainForm form;
    EXPECT_EQ(form.openthePDFnow(file), c.opens);
    int wrong = 0;
    // The comparison adds 1 for each message that carries the wrong-password text.
    for (const auto& m : responder.messages) wrong += m.text == Text(80);
    EXPECT_EQ(wrong, c.wrongMessages);
    EXPECT_EQ(DecryptCopiesLeft(), 0);
    if (!c.opens) {
      // A refused file must leave the form as empty as before, with neither a name nor pages.
      EXPECT_TRUE(form.afilename.empty());
      EXPECT_EQ(form.pages.Count(), 0u);
      continue;
    }
    EXPECT_EQ(form.pages.Count(), 2u);
    // Both passwords open the file, so this flag is what tells them apart.
    EXPECT_EQ(form.openedwithowner, c.owner);
    // The security tab carries the file's settings for a later save.
    EXPECT_TRUE(form.EncryptCheck->isChecked());
    EXPECT_EQ(form.UPassEd->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.CheckBox2->isChecked());  // printing was not allowed
    EXPECT_TRUE(form.CheckBox4->isChecked());   // copying was
    EXPECT_TRUE(form.bit128encCheck->isChecked());
  }
}

TEST(RewritingRoad, AutoDecryptKeepsTheDocumentUnprotected) {
  TempDir dir;
  const std::string file = MadeByQpdf(dir, "aes.pdf", {"--encrypt", "", "owner", "256", "--"});
  Responder responder;
  TMainForm form;
  form.AutoDecryptCheck->setChecked(true);
  // The text stands in the field beforehand to show that opening with automatic decryption does
  // not overwrite it.
  form.UPassEd->setText(QStringLiteral("kept"));
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_EQ(responder.passwordDialogs, 0);  // the empty user password opens it
  EXPECT_TRUE(form.NoEncryptCheck->isChecked());
  EXPECT_EQ(form.UPassEd->text(), QStringLiteral("kept"));
}
