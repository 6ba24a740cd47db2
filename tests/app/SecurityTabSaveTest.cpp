// The security tab as an encrypted save reads it: a protected file is written with its own method
// and both of its passwords while the user leaves the tab alone; typed passwords replace the
// passwords, a click on "128 Bit Encryption" the method; the permission boxes reach /P. The
// save's temporary plain copy is stood in for by qpdf's.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

std::string SecuritySample() { return std::string(VELLUMOR_BINARY_DIR) + "/sample.pdf"; }

// Writes the plain file through the rewriting pass as an encrypted save does and returns qpdf's
// listing of the result's encryption, read with the password.
std::string SaveAndShow(const std::string& plain, const std::filesystem::path& out, const TRewriteWriteOptions& options,
                        const std::string& password) {
  TRewritePass pass;
  EXPECT_EQ(pass.DecryptPDFFile(plain), 1);
  EXPECT_EQ(pass.WritePDFFile(out, options), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--password=" + password, "--check", out.string()}).status, 0);
  return testsupport::Run({"qpdf", "--show-encryption", "--show-encryption-key", "--password=" + password, out.string()}).out;
}

bool Has(const std::string& listing, const std::string& line) {
  return ("\n" + listing).find("\n" + line + "\n") != std::string::npos;
}

size_t KeyBytes(const std::string& listing) {
  const std::string key = "Encryption key = ";
  const size_t at = listing.find(key);
  if (at == std::string::npos) return 0;
  return (listing.find('\n', at) - at - key.size()) / 2;
}

}  // namespace

TEST(SecurityTabSave, OpenedMethodIsKeptUntilTheUserChooses) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* R;
    const char* method;  // qpdf's stream method line, empty for revisions 2 and 3
    size_t keyBytes;
  };
  const Case cases[] = {
      {"rc4_128", {"128", "--use-aes=n"}, "R = 3", "", 16},
      {"aes_128", {"128", "--use-aes=y"}, "R = 4", "stream encryption method: AESv2", 16},
      {"aes_256", {"256"}, "R = 6", "stream encryption method: AESv3", 32},
  };
  TempDir dir;
  const std::string plain = (dir / "plain.pdf").string();
  ASSERT_EQ(testsupport::Run({"qpdf", SecuritySample(), plain}).status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir / (std::string(c.name) + ".pdf")).string();
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {"--print=none", "--", SecuritySample(), file});
    ASSERT_EQ(testsupport::Run(argv).status, 0);

    Responder responder;
    responder.passwords = {QStringLiteral("user")};
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    TRewriteWriteOptions options = form.SecurityTabWriteOptions();
    EXPECT_TRUE(options.encrypt);
    EXPECT_EQ(options.userPassword, u"user");
    EXPECT_FALSE(options.permissions.print);
    EXPECT_TRUE(options.permissions.copy);
    EXPECT_TRUE(options.bit128);
    ASSERT_TRUE(options.method.has_value());

    ASSERT_TRUE(options.keep.has_value());

    // Opened with the user password only, the file keeps its owner password too.
    std::string shown = SaveAndShow(plain, dir / "kept.pdf", options, "user");
    EXPECT_TRUE(Has(shown, c.R)) << shown;
    if (*c.method) {
      EXPECT_TRUE(Has(shown, c.method)) << shown;
    }
    EXPECT_EQ(KeyBytes(shown), c.keyBytes) << shown;
    EXPECT_TRUE(Has(shown, "print low resolution: not allowed")) << shown;
    EXPECT_TRUE(Has(shown, "Supplied password is user password")) << shown;
    EXPECT_TRUE(Has(testsupport::Run({"qpdf", "--show-encryption", "--password=owner", (dir / "kept.pdf").string()}).out,
                    "Supplied password is owner password"));

    // New passwords typed: the method stays, the passwords are the tab's.
    form.OPassED->clear();
    QTest::keyClicks(form.OPassED, QStringLiteral("boss"));
    options = form.SecurityTabWriteOptions();
    EXPECT_FALSE(options.keep.has_value());
    ASSERT_TRUE(options.method.has_value());
    shown = SaveAndShow(plain, dir / "typed.pdf", options, "user");
    EXPECT_TRUE(Has(shown, c.R)) << shown;
    EXPECT_EQ(KeyBytes(shown), c.keyBytes) << shown;
    EXPECT_TRUE(Has(testsupport::Run({"qpdf", "--show-encryption", "--password=boss", (dir / "typed.pdf").string()}).out,
                    "Supplied password is owner password"));

    // Filling the tab again from another opening is not a choice; a click is.
    form.bit128encCheck->click();
    options = form.SecurityTabWriteOptions();
    EXPECT_FALSE(options.method.has_value());
    EXPECT_FALSE(options.bit128);
    shown = SaveAndShow(plain, dir / "chosen.pdf", options, "user");
    EXPECT_TRUE(Has(shown, "R = 2")) << shown;
    EXPECT_EQ(KeyBytes(shown), 5u) << shown;
    EXPECT_FALSE(Has(shown, "stream encryption method: AESv2")) << shown;
  }
}

TEST(SecurityTabSave, PermissionBoxesAndPasswordsReachTheFile) {
  TempDir dir;
  const std::string plain = (dir / "plain.pdf").string();
  ASSERT_EQ(testsupport::Run({"qpdf", SecuritySample(), plain}).status, 0);
  struct Case {
    bool boxes[8];
    bool bit128;
    const char* P;
    const char* R;
  };
  const Case cases[] = {
      {{true, false, false, false, false, false, false, false}, false, "P = -3900", "R = 2"},
      {{true, true, true, true, true, true, true, true}, true, "P = -4", "R = 3"},
      {{false, true, true, true, true, true, true, false}, true, "P = -2056", "R = 3"},
      {{false, false, false, false, false, false, false, false}, true, "P = -3904", "R = 3"},
  };
  Responder responder;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(SecuritySample()));
  EXPECT_FALSE(form.SecurityTabWriteOptions().encrypt);  // "Don't encrypt PDF file" at start
  form.EncryptCheck->setChecked(true);
  form.UPassEd->setText(QStringLiteral("u"));
  form.OPassED->setText(QStringLiteral("o"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.P);
    for (int i = 0; i < 8; ++i) form.PermissionBox(i)->setChecked(c.boxes[i]);
    if (form.bit128encCheck->isChecked() != c.bit128) form.bit128encCheck->click();
    const TRewriteWriteOptions options = form.SecurityTabWriteOptions();
    EXPECT_FALSE(options.method.has_value());  // a plain file brings no method of its own
    EXPECT_EQ(options.ownerPassword, u"o");
    const std::string shown = SaveAndShow(plain, dir / "out.pdf", options, "u");
    EXPECT_TRUE(Has(shown, c.P)) << shown;
    EXPECT_TRUE(Has(shown, c.R)) << shown;
    EXPECT_TRUE(Has(testsupport::Run({"qpdf", "--show-encryption", "--password=o", (dir / "out.pdf").string()}).out,
                    "Supplied password is owner password"));
  }
}
