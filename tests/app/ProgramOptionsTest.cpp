// The options file "veloptions.dat": a first run writes the golden file byte for byte, and
// reading applies what a file holds group by group, keeping defaults for what it lacks or what
// its controls do not allow.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ProgramOptions.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// The expected bytes come from the fixtures directory that the build names in VELLUMOR_FIXTURES.
// Both the window and the record's defaults are compared with them, so a changed layout or default
// needs a matching change in that file.
std::string Golden() {
  return testsupport::ReadText(std::string(VELLUMOR_FIXTURES) + "/options/default_options.dat");
}

// The file name is appended without a separator, so the directory must already end in one for the
// file to lie inside it.
QString OptionsPath(TMainForm& form) { return form.GetProgramDir(false) + QStringLiteral("veloptions.dat"); }

// A file that cannot be opened reads as an empty string, so a missing options file shows up as a
// mismatch with the 388 golden bytes.
std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// Truncating matters when a shorter case replaces a longer file: leftover bytes would otherwise
// count as fields. ASSERT_TRUE needs a void function, and its failure leaves only this helper, not
// the calling test.
void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Overwrites sizeof(T) bytes in place and never grows the string, so offset + sizeof(T) must not
// exceed its size. Callers spell out T to fix the width: int32_t replaces 4 bytes, double 8.
template <class T>
void Patch(std::string& bytes, size_t offset, T value) {
  // Copying bytes avoids an unaligned access; field 25, for example, starts at offset 93.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

TEST(ProgramOptions, FirstRunWritesTheGoldenFileTwiceInARow) {
  const std::string golden = Golden();
  // The fixed offsets used by the reading test hold only for a file of this length.
  ASSERT_EQ(golden.size(), 388u);
  // The layout alone, from the defaults of the record.
  EXPECT_EQ(WriteProgramOptions(TProgramOptions{}), golden);

  // The window gathers the same values from its actions and controls as they start.
  testsupport::Responder responder;
  TMainForm form;
  const QString path = OptionsPath(form);
  // Without this, a file left from earlier could satisfy the comparison even if SaveOptions wrote
  // nothing.
  QFile::remove(path);
  form.SaveOptions();
  EXPECT_EQ(ReadBytes(path), golden);
  // The second save meets an existing file and must replace it, neither appending to it nor
  // changing a value.
  form.SaveOptions();
  EXPECT_EQ(ReadBytes(path), golden);
  QFile::remove(path);
}

TEST(ProgramOptions, ReadingAppliesWhatTheFileHolds) {
  const std::string golden = Golden();
  // Offsets of the fields named in the cases (the strings have 8 and 24 characters).
  constexpr size_t kField2 = 4, kField3 = 8, kField4 = 12, kField6 = 20, kField8 = 28, kField25 = 93, kField38 = 193;
  // Characters take two bytes, so the two strings fill 16 and 48 bytes. That puts kE at 266 and
  // field 80 at 378, where its double ends at 386, inside the 388 bytes.
  constexpr size_t kE = 202 + 16 + 48, kField80 = kE + 112;
  // Each case builds its file contents, names the program arguments and checks the window after
  // loading. The contents are built only when the loop calls bytes, from a golden string that the
  // lambdas capture by reference.
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    QStringList arguments;
    std::function<void(TMainForm&)> check;
    bool message = false;  // message 27: a damaged file
  };
  const Case cases[] = {
      {"empty: the panel stays hidden, nothing changes", [] { return std::string(); }, {},
       [](TMainForm& f) {
         EXPECT_FALSE(f.ShowQuorvelPanel->isChecked());
         EXPECT_TRUE(f.ShowPDFCheck->isChecked());
         EXPECT_EQ(f.printDPI, 150.0f);
       }},
      {"eight bytes with field 2 = 1 show the panel",
       [&] {
         // Eight bytes hold just fields 1 and 2. Ending there is no damage, so no message is
         // expected.
         std::string b = golden.substr(0, 8);
         Patch<int32_t>(b, kField2, 1);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_TRUE(f.ShowQuorvelPanel->isChecked());
         EXPECT_FALSE(f.Panel7->isHidden());
         EXPECT_EQ(f.languagesetto, 0);
       }},
      {"28 bytes: fields 1-7 read, the print settings keep their defaults",
       [&] {
         // Seven fields of 4 bytes make 28, so the file stops right before the print resolution.
         std::string b = golden.substr(0, 28);
         Patch<int32_t>(b, kField4, 0);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_FALSE(f.ShowPDFCheck->isChecked());
         EXPECT_EQ(f.printDPI, 150.0f);
         EXPECT_EQ(f.printzoom, 100.0f);
       }},
      {"field 3 = 25 checks no language",
       [&] {
         std::string b = golden;
         Patch<int32_t>(b, kField3, 25);
         return b;
       },
       {},
       [](TMainForm& f) {
         // The number is kept as read although no language action matches it, and the English
         // action stays checked from the start.
         EXPECT_EQ(f.languagesetto, 25);
         EXPECT_TRUE(f.LanguageEnglish1->isChecked());
         EXPECT_EQ(f.LanguageGroup->checkedAction(), f.LanguageEnglish1);
       }},
      {"field 6 = 1 with German is no English (mm)",
       [&] {
         std::string b = golden;
         Patch<int32_t>(b, kField3, 1);
         Patch<int32_t>(b, kField6, 1);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_TRUE(f.Act(QStringLiteral("LanguageDeutsch1"))->isChecked());
         EXPECT_FALSE(f.LanguageEnglish2->isChecked());
         EXPECT_EQ(f.languagesetto, 1);
       }},
      {"field 6 = 1 with English checks English (mm)",
       [&] {
         std::string b = golden;
         Patch<int32_t>(b, kField6, 1);
         return b;
       },
       {},
       [](TMainForm& f) { EXPECT_TRUE(f.LanguageEnglish2->isChecked()); }},
      {"field 80 = 3.0 checks Aqua Graphite",
       [&] {
         std::string b = golden;
         Patch<double>(b, kField80, 3.0);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_TRUE(f.Act(QStringLiteral("AquaGraphite1"))->isChecked());
         EXPECT_EQ(f.CheckedStyle(), 3);
       }},
      {"field 80 = 2.5 checks no style",
       [&] {
         std::string b = golden;
         Patch<double>(b, kField80, 2.5);
         return b;
       },
       {},
       [](TMainForm& f) { EXPECT_EQ(f.CheckedStyle(), 0); }},
      {"a negative string count is a damaged file; what came before stays",
       [&] {
         std::string b = golden;
         // Field 25 lies before the broken count at offset 193, so its new colour must survive the
         // failure.
         Patch<int32_t>(b, kField25, 0x0000FF);
         Patch<int32_t>(b, kField38, -1);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_EQ(f.shape2colorsetto, 0x0000FFu);
         EXPECT_TRUE(f.ShowNetWorkCheck->isChecked());
       },
       true},
      {"a string count beyond the file's end is a damaged file",
       [&] {
         std::string b = golden;
         // 1000 characters would need 2000 bytes, far more than the file has, so the subject line
         // keeps its default text.
         Patch<int32_t>(b, kField38, 1000);
         return b;
       },
       {},
       [](TMainForm& f) { EXPECT_EQ(f.PDFSubjectLineForm->Edit1->text(), QStringLiteral("PDF file")); },
       true},
      {"a print resolution that is not a number keeps 150; the rest is read",
       [&] {
         std::string b = golden;
         // NaN compares false with every bound. Rejecting it costs only this field: no message
         // appears.
         Patch<double>(b, kField8, std::numeric_limits<double>::quiet_NaN());
         Patch<int32_t>(b, kField4, 0);
         return b;
       },
       {},
       [](TMainForm& f) {
         EXPECT_EQ(f.printDPI, 150.0f);
         EXPECT_FALSE(f.ShowPDFCheck->isChecked());
       }},
      {"-noconfig reads nothing",
       [&] {
         std::string b = golden;
         // Field 4 = 0 would clear ShowPDFCheck, so the box staying checked proves that the file
         // was not applied.
         Patch<int32_t>(b, kField4, 0);
         return b;
       },
       {QStringLiteral("vellumor"), QStringLiteral("-noconfig")},
       [](TMainForm& f) { EXPECT_TRUE(f.ShowPDFCheck->isChecked()); }},
      {"-NOCONFIG is no switch",
       [&] {
         std::string b = golden;
         // The same bytes take effect here, which shows that the switch is matched with regard to
         // case.
         Patch<int32_t>(b, kField4, 0);
         return b;
       },
       {QStringLiteral("vellumor"), QStringLiteral("-NOCONFIG")},
       [](TMainForm& f) { EXPECT_FALSE(f.ShowPDFCheck->isChecked()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Responder responder;
    // A new window for each case keeps settings loaded by one case out of the next.
    TMainForm form;
    // The arguments must be set before LoadOptions, which depends on them for -noconfig.
    form.programarguments = c.arguments;
    const QString path = OptionsPath(form);
    QDir().mkpath(form.GetProgramDir(false));
    WriteBytes(path, c.bytes());
    form.LoadOptions();
    c.check(form);
    // Stopping here on a wrong count also protects the access to messages[0] below.
    ASSERT_EQ(responder.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_TRUE(responder.messages[0].text.startsWith(Text(27)));
    }
    QFile::remove(path);
  }
}

TEST(ProgramOptions, ValuesOutsideTheirControlsKeepTheirDefaults) {
  TProgramOptions options;
  TProgramOptions written;
  written.printzoom = 0;                 // below 1 percent
  written.predefsizes[0] = 200000.0f;    // beyond 100000 inches
  written.predefsizes[1] = 0.005f;       // below 0.01
  written.panelsizes[2] = -5;            // a negative width
  written.linewidth = std::numeric_limits<double>::infinity();
  // Valid entries are 0 to 3.
  written.addtextfillmode = 7;           // the box has four entries
  written.printdpi = 300;                // allowed: read
  const TOptionsReadResult r = ReadProgramOptions(WriteProgramOptions(written), options);
  EXPECT_FALSE(r.failed);
  // Rejected values still count as read: they are consumed, so the fields after them stay aligned.
  EXPECT_EQ(r.fieldsread, kOptionFieldCount);
  EXPECT_EQ(options.printdpi, 300);
  EXPECT_EQ(options.printzoom, 100);
  EXPECT_EQ(options.predefsizes[0], 2.0f);
  EXPECT_EQ(options.predefsizes[1], TProgramOptions{}.predefsizes[1]);
  EXPECT_EQ(options.panelsizes[2], 263);
  EXPECT_EQ(options.linewidth, 1);
  EXPECT_EQ(options.addtextfillmode, 0);
}

TEST(ProgramOptions, AFileEndingInsideAGroupFailsAfterTheFieldsBeforeIt) {
  TProgramOptions written;
  written.printdpi = 300;
  written.printzoom = 50;
  std::string bytes = WriteProgramOptions(written);
  // Fields 1 to 7 take 28 bytes and field 8 takes 8, which leaves 4 of the 8 bytes of field 9.
  bytes.resize(28 + 8 + 4);  // fields 1..8 and half of field 9
  TProgramOptions options;
  const TOptionsReadResult r = ReadProgramOptions(bytes, options);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.fieldsread, 8);
  EXPECT_EQ(options.printdpi, 300);
  // The written 50 is cut in half, so the default stays instead of a value made from partial
  // bytes.
  EXPECT_EQ(options.printzoom, 100);
}
