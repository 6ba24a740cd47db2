// File > "Import Word file...": the import window reads a Word file, names the PDF after it,
// "Convert" writes it and the main window opens it; cancelling opens nothing; favourite folders;
// the page view centres its pages on grey with margin guides.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "convert/WordToPDFForm.h"
#include "core/Random.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

struct WordImportRun {
  testsupport::TempDir dir;
  std::vector<QString> messages;
  std::function<int(TWordToPDFForm&)> script;
  int windows = 0;
  TMainForm form;
  WordImportRun() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r.text);
        return QMessageBox::Ok;
      }
      auto* window = dynamic_cast<TWordToPDFForm*>(r.dialog);
      if (!window || !script) return QDialog::Rejected;
      ++windows;
      return script(*window);
    });
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
  }
  ~WordImportRun() { SetModalResponder({}); }
  fs::path Copy(const std::string& fixture, const std::string& name) {
    const fs::path to = dir / name;
    fs::copy_file(testsupport::Fixture("word/" + fixture), to);
    return to;
  }
  void Import() { form.Act(QStringLiteral("FileImportWordfile1"))->trigger(); }
};

TEST(WordImportWindow, ConvertWritesThePdfAndTheMainWindowOpensIt) {
  WordImportRun run;
  ASSERT_TRUE(run.form.Act(QStringLiteral("FileImportWordfile1"))->isEnabled());
  const fs::path doc = run.Copy("paragraphs.doc", "Report.final.doc");
  QString destination;
  run.script = [&](TWordToPDFForm& w) {
    EXPECT_EQ(w.PageControl2->currentIndex(), 0);
    w.openfilenow(QString::fromStdString(doc.string()));
    EXPECT_EQ(w.PageControl2->currentIndex(), 1);
    destination = w.FilenameEdit2->text();
    SeedRandom(7);
    w.GoBtnClick();
    return w.result();
  };
  run.Import();
  EXPECT_EQ(run.windows, 1);
  // The import without a window, in the window's order, gives the same bytes.
  {
    TWordLayout m;
    m.OpenWordFile(doc);
    m.CompleteRefresh();
    m.RefreshTableWidths();
    m.needRefreshTableWidths = false;
    m.CompleteRefresh();
    SeedRandom(7);
    ASSERT_TRUE(m.SavePDFFile(run.dir / "headless.pdf"));
    EXPECT_EQ(testsupport::ReadBytes(run.dir / "headless.pdf"), testsupport::ReadBytes(run.dir / "Report.final.pdf"));
  }
  EXPECT_EQ(destination.toStdString(), (run.dir / "Report.final.pdf").string());
  ASSERT_TRUE(fs::exists(run.dir / "Report.final.pdf"));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (run.dir / "Report.final.pdf").string()}).status, 0);
  EXPECT_EQ(run.form.pages.Count(), 1);
  EXPECT_TRUE(run.messages.empty());
}

TEST(WordImportWindow, CancelNoDestinationAndFailuresOpenNothing) {
  WordImportRun run;
  const fs::path doc = run.Copy("lists.doc", "Plain");
  // Closed without "Convert".
  QString destination;
  run.script = [&](TWordToPDFForm& w) {
    w.openfilenow(QString::fromStdString(doc.string()));
    destination = w.FilenameEdit2->text();
    return int(QDialog::Rejected);
  };
  run.Import();
  EXPECT_EQ(destination.toStdString(), doc.string() + ".pdf");  // no extension: ".pdf" appended
  EXPECT_FALSE(fs::exists(doc.string() + ".pdf"));
  EXPECT_EQ(run.form.pages.Count(), 0);

  // No destination: message 138, the window stays open.
  run.script = [&](TWordToPDFForm& w) {
    w.openfilenow(QString::fromStdString(doc.string()));
    w.FilenameEdit2->clear();
    w.GoBtnClick();
    EXPECT_EQ(w.result(), 0);
    // A destination that cannot be made: message 5 with the name, no file, the window open.
    w.FilenameEdit2->setText(QString::fromStdString((run.dir / "no" / "out.pdf").string()));
    w.GoBtnClick();
    return w.result();
  };
  run.Import();
  ASSERT_EQ(run.messages.size(), 2u);
  EXPECT_EQ(run.messages[0], QStringLiteral("You have to choose a destination file first!"));
  EXPECT_TRUE(run.messages[1].startsWith(QStringLiteral("Error: can not create the following file: ")));
  EXPECT_TRUE(run.messages[1].endsWith(QStringLiteral("out.pdf")));
  EXPECT_EQ(run.form.pages.Count(), 0);

  // A second document replaces the first.
  const fs::path other = run.Copy("table.doc", "other.doc");
  run.script = [&](TWordToPDFForm& w) {
    w.openfilenow(QString::fromStdString(doc.string()));
    w.openfilenow(QString::fromStdString(other.string()));
    std::u16string text;
    for (const auto& line : w.felder[0].zeilen)
      for (const auto& c : line.zeichen) text += c.c;
    EXPECT_EQ(text.find(u"First item"), std::u16string::npos);
    EXPECT_NE(text.find(u"Alpha"), std::u16string::npos);
    return int(QDialog::Rejected);
  };
  run.Import();
}

TEST(WordImportWindow, FavouriteFolders) {
  WordImportRun run;
  const QString settings = run.form.GetProgramDir(true);
  const fs::path a = run.dir / "a", b = run.dir / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  const std::string missing = (run.dir / "gone").string() + "/";
  const std::string listed = missing + "\r\n" + a.string() + "/\r\n" + b.string() + "/\r\n";
  const fs::path file = fs::path(settings.toStdString()) / "folders.dat";
  testsupport::WriteBytes(file, listed);
  run.script = [&](TWordToPDFForm& w) {
    w.FormShow();
    // The missing folder at the top is dropped from the list, not from the file.
    EXPECT_EQ(w.PrefListBox->count(), 2);
    EXPECT_EQ(w.PrefListBox->item(0)->text().toStdString(), a.string() + "/");
    EXPECT_EQ(testsupport::ReadText(file), listed);
    // Choosing a file in a listed folder moves that folder to the top of the list and the file.
    w.AddToPrefFolders(QString::fromStdString(b.string() + "/"));
    EXPECT_EQ(w.PrefListBox->item(0)->text().toStdString(), b.string() + "/");
    EXPECT_EQ(testsupport::ReadText(file), b.string() + "/\r\n" + a.string() + "/\r\n");
    return int(QDialog::Rejected);
  };
  run.Import();
  EXPECT_EQ(run.windows, 1);
}

TEST(WordImportWindow, PagesCentredOnGreyWithMarginGuides) {
  WordImportRun run;
  const fs::path doc = run.Copy("paragraphs.doc", "p.doc");
  run.script = [&](TWordToPDFForm& w) {
    w.resize(1400, 900);
    w.show();
    w.zoom = 50;  // a page narrower than the view, whatever the screen lets the window be
    w.openfilenow(QString::fromStdString(doc.string()));
    QApplication::processEvents();
    w.ScrollBox1->viewport()->grab();  // the first painting converts table widths only
    const QImage shot = w.ScrollBox1->viewport()->grab().toImage();
    int32_t L = 0, T = 0, PW = 0, PH = 0;
    int64_t width = 0, height = 0;
    w.ColumnGeometry(L, T, PW, PH, width, height);
    const int vieww = w.ScrollBox1->viewport()->width();
    EXPECT_GT(vieww, PW + 40);
    // Grey left of the frame and right of the shadow, equal within a pixel.
    const int y = T + 200;
    EXPECT_EQ(shot.pixel(L - 1, y) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shot.pixel(L, y) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.pixel(L + PW + 4, y) & 0xFFFFFF, 0x808080u);
    EXPECT_LE(std::abs((vieww - (L + PW + 4)) - L), 2);
    // The body's left margin guide in silver: 20 mm in from the paper (the fixture's margin).
    const int guide = L + 1 + static_cast<int>(std::lround(w.felder[0].marginleft / (kImportMmPerInch / 96 * 2)));
    EXPECT_EQ(shot.pixel(guide, T + PH * 4 / 5) & 0xFFFFFF, 0xC0C0C0u);
    w.hide();
    return int(QDialog::Rejected);
  };
  run.Import();
  EXPECT_EQ(run.windows, 1);
}

TEST(WordImportWindow, PaintingAsksForABoundedNumberOfLayouts) {
  WordImportRun run;
  const fs::path doc = run.Copy("lists.doc", "l.doc");
  run.script = [&](TWordToPDFForm& w) {
    w.openfilenow(QString::fromStdString(doc.string()));
    QImage target(900, 700, QImage::Format_RGB32);
    {
      QPainter p(&target);
      w.DrawPages(p);  // the table-width pass and a layout
    }
    // Each painting finds a character pushed aside that no frame explains: it asks for a layout,
    // until a change has had its rounds.
    std::vector<bool> asked;
    for (int i = 0; i < kImportMaxRelayoutRounds + 3; ++i) {
      w.felder[0].zeilen[0].zeichen[0].preaddcx = 1;
      w.Timer2->stop();
      QPainter p(&target);
      w.DrawPages(p);
      asked.push_back(w.Timer2->isActive());
    }
    for (int i = 0; i < kImportMaxRelayoutRounds + 3; ++i) EXPECT_EQ(asked[static_cast<size_t>(i)], i < kImportMaxRelayoutRounds) << i;
    // A painting that changes nothing starts the count again.
    w.Timer2->stop();
    {
      QPainter p(&target);
      w.DrawPages(p);
    }
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(w.relayoutrounds, 0);
    return int(QDialog::Rejected);
  };
  run.Import();
  EXPECT_EQ(run.windows, 1);
}

}  // namespace
