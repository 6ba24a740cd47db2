// Recent files, preferred folders and backup copies: what each list holds and writes after the
// user's steps, and which numbered copies a backup leaves in "__history".
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <filesystem>
#include <functional>

#include "app/AppTestSupport.h"
#include "app/HistoryLists.h"
#include "app/MainForm.h"
#include "core/Limits.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with "" does not tell a
// missing file from an empty one.
std::string ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Makes the folder first, because the fixture's callers write list files before any window exists
// that could have created it. ASSERT_TRUE leaves only this function when it fails, not the calling
// test.
void WriteFile(const QString& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A window over a clean settings folder, with a scratch folder for files and backups.
struct Fixture {
  // Members are built in this order, so the responder is in place before the window is made and is
  // destroyed after it.
  testsupport::Responder responder;
  testsupport::TempDir dir;
  QString settings;
  // Held by pointer so that the window can be made late, after the list files are written, and
  // destroyed early, before they are removed.
  std::unique_ptr<TMainForm> form;

  // The order matters: old lists are removed, then `before` writes its own, and only then is the
  // window made, because its constructor already reads both lists. Anything written later would
  // not be seen at start.
  explicit Fixture(const std::function<void(const QString& settings, const fs::path& dir)>& before = {}) {
    // The path keeps its closing slash, since the file names are appended to it directly.
    settings = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                   .filePath(QStringLiteral("Quorvel/Vellumor 3/"));
    QFile::remove(settings + QStringLiteral("velfiles.dat"));
    QFile::remove(settings + QStringLiteral("velfolders.dat"));
    if (before) before(settings, dir.path());
    form = std::make_unique<TMainForm>();
  }
  // The window goes first, so that a list written while it closes would be removed too and could
  // not reach the next test.
  ~Fixture() {
    form.reset();
    QFile::remove(settings + QStringLiteral("velfiles.dat"));
    QFile::remove(settings + QStringLiteral("velfolders.dat"));
  }
  // Reads from disk each time, so the checks see what the window has really written and not only
  // what it holds in memory.
  std::string Files() const { return ReadFile(settings + QStringLiteral("velfiles.dat")); }
  std::string Folders() const { return ReadFile(settings + QStringLiteral("velfolders.dat")); }
  // The recent-file entries of the Reopen menu, after "Recently opened files...".
  QStringList ReopenEntries() const {
    QStringList entries;
    bool after = false;
    for (QAction* a : form->ReopenMenu->actions()) {
      // The entry is added before the marker is looked for, so the marker action itself stays out
      // of the result.
      if (after) entries.append(a->text());
      if (a == form->baselastfilesitem) after = true;
    }
    return entries;
  }
  fs::path History() const { return dir.path() / "__history"; }
};

// Writes a file, making its folder first.
void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  testsupport::WriteBytes(file, bytes);
}

// Gives the exact bytes expected in a list file: CR LF after each entry, the last one included,
// and an empty string for no entries.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

}  // namespace

// Each case runs in the same order: `before` prepares the disk, the window starts, the recent
// files are listed, `act` plays the user and `check` looks at the window and the disk. `before`
// and `act` may be left empty; `check` is called without a test and must be set.
TEST(HistoryLists, ListsAndBackups) {
  struct Case {
    const char* what;
    std::function<void(const QString&, const fs::path&)> before;
    std::function<void(Fixture&)> act;
    std::function<void(Fixture&)> check;
  };
  const Case cases[] = {
      {"a 26th file drops the oldest from the list, the file and the menu", {},
       [](Fixture& f) {
         // The list holds 25, newest first: after 26 additions file26 stands at the top, file2 at
         // the end and file1 is gone.
         for (int i = 1; i <= 26; ++i) f.form->AddToLastOpenedFiles(QStringLiteral("/docs/file%1.pdf").arg(i));
       },
       [](Fixture& f) {
         ASSERT_EQ(f.form->lastopen.size(), 25);
         EXPECT_EQ(f.form->lastopen.first(), QStringLiteral("/docs/file26.pdf"));
         EXPECT_EQ(f.form->lastopen.last(), QStringLiteral("/docs/file2.pdf"));
         // Searching for "file1.pdf" does not hit file10 to file19, as their next character after
         // the 1 is another digit.
         EXPECT_EQ(f.Files().find("file1.pdf"), std::string::npos);
         // 18 bytes are the 16 of "/docs/file26.pdf" and its CR LF.
         EXPECT_EQ(f.Files().substr(0, 18), "/docs/file26.pdf\r\n");
         EXPECT_EQ(f.ReopenEntries(), f.form->lastopen);
       }},
      {"a repeat moves to the top and stays once", {},
       [](Fixture& f) {
         for (const char* p : {"/a.pdf", "/b.pdf", "/a.pdf"}) f.form->AddToLastOpenedFiles(QString::fromLatin1(p));
       },
       [](Fixture& f) {
         EXPECT_EQ(f.Files(), Lines({"/a.pdf", "/b.pdf"}));
         EXPECT_EQ(f.ReopenEntries(), QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")}));
       }},
      {"/Docs/ and /docs/ are two folders", {},
       [](Fixture& f) {
         // The comparison respects case, so the second call adds an entry instead of moving the
         // first, and the newer one comes out on top.
         f.form->AddToPrefFolders(QStringLiteral("/Docs/"));
         f.form->AddToPrefFolders(QStringLiteral("/docs/"));
       },
       [](Fixture& f) { EXPECT_EQ(f.Folders(), Lines({"/docs/", "/Docs/"})); }},
      {"Clear list without a selection keeps the list",
       [](const QString& settings, const fs::path&) {
         // Both folders exist, so the cleaning at start leaves them alone and the list can only
         // change through the click.
         WriteFile(settings + QStringLiteral("velfolders.dat"), Lines({"/", "/tmp/"}));
       },
       [](Fixture& f) { f.form->ClearFavoriteListClick(); },
       [](Fixture& f) { EXPECT_EQ(f.form->PrefFolders(), QStringList({QStringLiteral("/"), QStringLiteral("/tmp/")})); }},
      {"vanished preferred folders leave the list at start; the first existing one opens",
       [](const QString& settings, const fs::path& dir) {
         // Only missing folders ahead of the first existing one are dropped. Folders 1 and 2 go,
         // the scratch folder stops the search, and folder 3 behind it stays although it does not
         // exist either.
         WriteFile(settings + QStringLiteral("velfolders.dat"),
                   Lines({"/no/such/folder/1/", "/no/such/folder/2/", dir.c_str(), "/no/such/folder/3/"}));
       },
       {},
       [](Fixture& f) {
         const QString dir = QString::fromStdString(f.dir.path().string());
         EXPECT_EQ(f.form->PrefFolders(), QStringList({dir, QStringLiteral("/no/such/folder/3/")}));
         EXPECT_EQ(f.form->foldertoselect, dir);
         // The shortened list is also written back at start, without any action by the user.
         EXPECT_EQ(f.Folders(), Lines({f.dir.path().c_str(), "/no/such/folder/3/"}));
       }},
      {"no preferred folder left: the program folder opens",
       [](const QString& settings, const fs::path&) {
         WriteFile(settings + QStringLiteral("velfolders.dat"), Lines({"/no/such/folder/"}));
       },
       {},
       [](Fixture& f) {
         EXPECT_TRUE(f.form->PrefFolders().isEmpty());
         EXPECT_EQ(f.form->foldertoselect, f.form->progpath);
         EXPECT_EQ(f.Folders(), "");
       }},
      {"copies ~9~ and ~12~ make ~13~; ~3~ goes, ~old~ does not count",
       [](const QString&, const fs::path& dir) {
         // Numbers count as numbers, not text: 12 is the highest although "~9~" sorts after
         // "~12~", so the new copy is 13. The copy ten below it, 13 - 10 = 3, is deleted, while
         // ~2~ is not looked for.
         for (const char* n : {"~9~", "~12~", "~3~", "~old~", "~2~"})
           Put(dir / "__history" / (std::string("report.pdf.") + n), "old");
         Put(dir / "report.pdf", "the current file");
       },
       [](Fixture& f) { f.form->MakeBackupCopy(QString::fromStdString((f.dir.path() / "report.pdf").string())); },
       [](Fixture& f) {
         // With an error code, opening a missing folder gives an empty listing instead of
         // throwing.
         std::error_code ec;
         for (const auto& e : fs::directory_iterator(f.dir.path(), ec)) fprintf(stderr, "DBG %s\n", e.path().c_str());
         for (const auto& e : fs::directory_iterator(f.History(), ec)) fprintf(stderr, "DBG %s\n", e.path().c_str());
         EXPECT_EQ(testsupport::ReadText(f.History() / "report.pdf.~13~"), "the current file");
         EXPECT_FALSE(fs::exists(f.History() / "report.pdf.~3~"));
         // Below N - 10: left from a gap, not deleted.
         EXPECT_TRUE(fs::exists(f.History() / "report.pdf.~2~"));
         EXPECT_TRUE(fs::exists(f.History() / "report.pdf.~old~"));
         EXPECT_TRUE(fs::exists(f.History() / "report.pdf.~9~"));
       }},
      {"only ~old~: the first copy is ~1~",
       [](const QString&, const fs::path& dir) {
         // A name without a number between the tildes gives no highest number, so counting starts
         // at 1.
         Put(dir / "__history" / "report.pdf.~old~", "old");
         Put(dir / "report.pdf", "new");
       },
       [](Fixture& f) { f.form->MakeBackupCopy(QString::fromStdString((f.dir.path() / "report.pdf").string())); },
       [](Fixture& f) { EXPECT_EQ(testsupport::ReadText(f.History() / "report.pdf.~1~"), "new"); }},
      {"a copy that cannot be made leaves the copies as they were",
       [](const QString&, const fs::path& dir) {
         // A successful backup would write ~11~ and delete ~1~, as 11 - 10 = 1. That ~1~ survives
         // shows that the old copy is deleted only once the new one has been made.
         for (int n = 1; n <= 10; ++n)
           Put(dir / "__history" / ("report.pdf.~" + std::to_string(n) + "~"), "old");
         fs::create_directories(dir / "report.pdf");  // a folder: reading it fails
       },
       [](Fixture& f) { f.form->MakeBackupCopy(QString::fromStdString((f.dir.path() / "report.pdf").string())); },
       [](Fixture& f) {
         EXPECT_TRUE(fs::exists(f.History() / "report.pdf.~1~"));
         EXPECT_FALSE(fs::exists(f.History() / "report.pdf.~11~"));
         // Counting the entries also catches a leftover under a name the test does not know.
         size_t entries = 0;
         for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.History())) ++entries;
         EXPECT_EQ(entries, 10u);  // no half-written copy either
       }},
      {"the list files: long lines skipped, CR LF and LF both end a line",
       [](const QString& settings, const fs::path&) {
         // The second line is one byte over the limit and is dropped whole. The blank line gives
         // no entry, and the last path counts although no line end follows it.
         WriteFile(settings + QStringLiteral("velfiles.dat"),
                   "/one.pdf\r\n" + std::string(limits::kMaxListLineBytes + 1, 'x') + "\n/two.pdf\n\r\n/drei/Ärger.pdf");
       },
       {},
       [](Fixture& f) {
         EXPECT_EQ(f.form->lastopen,
                   QStringList({QStringLiteral("/one.pdf"), QStringLiteral("/two.pdf"), QStringLiteral("/drei/Ärger.pdf")}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.before);
    f.form->ListLastOpenedFiles();
    if (c.act) c.act(f);
    c.check(f);
    // None of the cases may show a message, not even the backup that fails.
    EXPECT_TRUE(f.responder.messages.empty());
  }
}

TEST(HistoryLists, AListFileIsReadUpToItsCapAndTheCutLineDropped) {
  testsupport::TempDir dir;
  std::string bytes;
  while (bytes.size() < limits::kMaxListFileBytes - 10) bytes += "/a/path.pdf\r\n";
  // A filler line is 13 bytes, so the loop stops between 10 bytes below the cap and 2 above it. At
  // most 10 bytes are then left, too few for this 17-byte path, so it cannot be read whole and
  // must not come back shortened.
  bytes += "/the/cut/line.pdf\r\n/after.pdf\r\n";
  testsupport::WriteBytes(dir / "velfiles.dat", bytes);
  const std::vector<std::string> lines = ReadListFile(dir / "velfiles.dat");
  // Must stop the test when it fails, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "/a/path.pdf");
}

TEST(HistoryLists, NoConfigStartsWithEmptyListsAndTheProgramFolder) {
  // The ordinary window comes first as a control: it shows that both list files are readable, so
  // empty lists further down come from the switch.
  Fixture f([](const QString& settings, const fs::path&) {
    WriteFile(settings + QStringLiteral("velfolders.dat"), Lines({"/"}));
    WriteFile(settings + QStringLiteral("velfiles.dat"), Lines({"/x.pdf"}));
  });
  EXPECT_EQ(f.form->lastopen, QStringList({QStringLiteral("/x.pdf")}));
  EXPECT_EQ(f.form->foldertoselect, QStringLiteral("/"));
  const struct {
    // The switch is matched with its case. "-NOCONFIG" is therefore no switch and the lists load;
    // running second, it also shows that the "-noconfig" window left the files on disk.
    const char* word;
    bool lists;
  } cases[] = {{"-noconfig", false}, {"-NOCONFIG", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    TMainForm form(nullptr, {QStringLiteral("vellumor"), QString::fromLatin1(c.word)});
    EXPECT_EQ(form.lastopen.isEmpty(), !c.lists);
    EXPECT_EQ(form.PrefFolders().isEmpty(), !c.lists);
    EXPECT_EQ(form.foldertoselect, c.lists ? QStringLiteral("/") : form.progpath);
  }
}
