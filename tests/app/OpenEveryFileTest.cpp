// Documents that encrypt only their embedded files open without a password; the window asks for
// it when an attachment is wanted, and the protection settings stay off.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include <map>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::PdfinfoPages;
using testsupport::Run;
using testsupport::TempDir;

TEST(OpenEveryFile, EncryptedAttachmentsOpenWithoutPasswordAndAskWhenSaved) {
  const std::string file = std::string(VELLUMOR_CORPUS) + "/qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf";
  TempDir dir;
  // What qpdf gives for each attachment with the password.
  std::map<std::u16string, std::string> expected;
  for (const char* name : {"attachment1.txt", "attachment2.png"}) {
    const auto r = testsupport::Run({"qpdf", "--password=attachment", "--show-attachment=" + std::string(name), file});
    ASSERT_EQ(r.status, 0);
    expected[QString::fromLatin1(name).toStdU16String()] = r.out;
  }
  const struct {
    std::vector<QString> answers;
    bool unlocks;
    int wrongMessages;
  } cases[] = {{{"attachment"}, true, 0}, {{"wrong"}, false, 1}, {{}, false, 0}};
  for (const auto& c : cases) {
    Responder responder;
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    EXPECT_EQ(responder.passwordDialogs, 0);
    EXPECT_TRUE(responder.messages.empty());
    EXPECT_EQ(static_cast<int>(form.pages.Count()), PdfinfoPages(file));
    EXPECT_FALSE(form.EncryptCheck->isChecked());
    ASSERT_EQ(form.EmbeddedFiles.Count(), 2u);
    for (uint32_t i = 0; i < form.EmbeddedFiles.Count(); ++i) {
      TNamedStream& s = form.EmbeddedFiles[i];
      EXPECT_TRUE(s.locked);
      EXPECT_FALSE(s.datapresent);
    }
    // One password for one attachment: the dialog asks once.
    responder.passwords.assign(c.answers.begin(), c.answers.end());
    TNamedStream& first = form.EmbeddedFiles[0];
    EXPECT_EQ(form.UnlockEmbeddedFile(first), c.unlocks);
    EXPECT_EQ(responder.passwordDialogs, 1);
    int wrong = 0;
    for (const auto& m : responder.messages) wrong += m.text == Text(80);
    EXPECT_EQ(wrong, c.wrongMessages);
    if (c.unlocks) {
      ASSERT_TRUE(expected.count(first.name));
      EXPECT_EQ(std::string(first.data.begin(), first.data.end()), expected[first.name]);
    } else {
      EXPECT_TRUE(first.locked);
      EXPECT_TRUE(first.data.empty());  // never the encrypted bytes as if they were the file
    }
  }
}
