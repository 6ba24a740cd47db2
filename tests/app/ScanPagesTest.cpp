// The three scan commands on the scanner library's test backend (a private SANE_CONFIG_DIR whose
// dll.conf names only "test"): a scan inserted before the current page or appended, its pixels
// in the saved file equal to scanimage's; the device list asked when there are several; Cancel,
// Escape, a device error and no scanner at all.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <cstdlib>
#include <fstream>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ScanDialogs.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/SaneTestBackend.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

std::string ThreeTextPages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 1; i <= 3; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(6 + i) +
          " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
  for (int i = 1; i <= 3; ++i)
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 50 700 Td (Page " + std::to_string(i) + ") Tj ET\n"));
  return d.Build();
}

// Answers the scan dialogs: the device list takes row `device` (or is cancelled with -1), the
// settings take `mode` and `resolution` (or are cancelled).
struct ScanDialogResponder {
  std::vector<ModalRequest> messages;
  int device = 0;
  bool settingsok = true;
  QString mode = QStringLiteral("Color");
  double resolution = 75;
  int devicelists = 0;
  QStringList modes;
  ScanDialogResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r);
        return QMessageBox::Ok;
      }
      if (auto* list = dynamic_cast<TSelectScannerForm*>(r.dialog)) {
        ++devicelists;
        if (device < 0) return QDialog::Rejected;
        list->DeviceList->setCurrentRow(device);
        return QDialog::Accepted;
      }
      if (auto* settings = dynamic_cast<TScanSettingsForm*>(r.dialog)) {
        modes.clear();
        for (int i = 0; i < settings->ModeBox->count(); ++i) modes << settings->ModeBox->itemText(i);
        if (!settingsok) return QDialog::Rejected;
        settings->ModeBox->setCurrentText(mode);
        settings->ResolutionEd->SetValue(resolution);
        return QDialog::Accepted;
      }
      return QDialog::Rejected;
    });
  }
  ~ScanDialogResponder() { SetModalResponder({}); }
};

class ScanPages : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UseSaneTestBackend();
    form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);  // where empty.dat lies
    // A small, varied picture: 40 x 30 mm of the colour test pattern.
    form.scanoptions = {{"br-x", "40"}, {"br-y", "30"}, {"test-picture", "Color pattern"}};
  }
  void OpenThree() {
    testsupport::WriteBytes(dir / "three.pdf", ThreeTextPages());
    ASSERT_TRUE(form.openthePDFnow(dir / "three.pdf"));
  }
  std::string PageText(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    return testsupport::Run({"pdftotext", "-f", p, "-l", p, pdf.string(), "-"}).out;
  }
  testsupport::TempDir dir;
  ScanDialogResponder responder;
  TMainForm form;
};

}  // namespace

TEST_F(ScanPages, InsertedBeforeTheCurrentPageWithScanimagesPixels) {
  OpenThree();
  // Flate for new pictures, so the saved pixels are the scanned ones.
  form.CompressAsJPEGCheck->setChecked(false);
  form.pageed->setValue(2);
  form.ScanandInsertExecute();
  ASSERT_TRUE(responder.messages.empty()) << responder.messages[0].text.toStdString();
  // Two test devices: the list was asked.
  EXPECT_EQ(responder.devicelists, 1);
  EXPECT_EQ(responder.modes, (QStringList{QStringLiteral("Gray"), QStringLiteral("Color")}));
  ASSERT_EQ(form.pages.Count(), 4u);
  EXPECT_EQ(form.pageed->value(), 2);
  const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "scanned.pdf");
  EXPECT_NE(PageText(saved, 1).find("Page 1"), std::string::npos);
  EXPECT_EQ(PageText(saved, 2).find("Page"), std::string::npos);
  EXPECT_NE(PageText(saved, 3).find("Page 2"), std::string::npos);
  EXPECT_NE(PageText(saved, 4).find("Page 3"), std::string::npos);
  // One picture, on page 2.
  const std::string list = testsupport::Run({"pdfimages", "-list", saved.string()}).out;
  int pictures = 0;
  for (size_t at = list.find("-----"); (at = list.find('\n', at)) != std::string::npos && ++at < list.size();)
    ++pictures;
  EXPECT_EQ(pictures, 1) << list;
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
  EXPECT_NE(list.find("\n   2     0 image"), std::string::npos) << list;
  // Its pixels are the scanner's: the same scan through scanimage.
  ASSERT_EQ(testsupport::Run({"pdfimages", "-png", "-f", "2", "-l", "2", saved.string(), (dir / "img").string()}).status, 0);
  const QImage ours(QString::fromStdString((dir / "img-000.png").string()));
  const testsupport::CommandResult oracle =
      testsupport::Run({"scanimage", "-d", "test:0", "--format=pnm", "--mode", "Color", "--resolution", "75", "-x", "40",
                        "-y", "30", "--test-picture", "Color pattern"});
  ASSERT_EQ(oracle.status, 0);
  QImage theirs;
  ASSERT_TRUE(theirs.loadFromData(QByteArray::fromStdString(oracle.out), "PPM"));
  ASSERT_EQ(ours.size(), theirs.size());
  int wrong = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) wrong += ours.pixel(x, y) != theirs.pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(ScanPages, AppendedAtTheEndAndIntoANewDocument) {
  OpenThree();
  form.pageed->setValue(2);
  responder.device = 1;
  responder.mode = QStringLiteral("Gray");
  form.PageScannewpage1Click();
  ASSERT_TRUE(responder.messages.empty()) << responder.messages[0].text.toStdString();
  ASSERT_EQ(form.pages.Count(), 4u);
  EXPECT_EQ(form.pageed->value(), 4);
  EXPECT_NE(testsupport::PageContent(form.pages[3]).find(" Do"), std::string::npos);
  EXPECT_EQ(form.bilder[form.bilder.Count() - 1].bpp, 8);
  // Without a document the scan makes one; a preset device asks no list.
  ScanDialogResponder again;
  TMainForm empty;
  empty.progpath = form.progpath;
  empty.scandevice = "test";
  empty.scanoptions = form.scanoptions;
  empty.ScanandInsertExecute();
  ASSERT_TRUE(again.messages.empty()) << again.messages[0].text.toStdString();
  EXPECT_EQ(again.devicelists, 0);
  ASSERT_EQ(empty.pages.Count(), 1u);
  EXPECT_NE(testsupport::PageContent(empty.pages[0]).find(" Do"), std::string::npos);
}

TEST_F(ScanPages, CancelEscapeAndErrorsAddNoPage) {
  OpenThree();
  form.scandevice = "test";
  // Cancel in the device list and in the settings: silent.
  form.scandevice.clear();
  responder.device = -1;
  form.PageScannewpage1Click();
  form.scandevice = "test";
  responder.settingsok = false;
  form.PageScannewpage1Click();
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(form.pages.Count(), 3u);
  // Escape during the reads: silent, nothing added.
  responder.settingsok = true;
  form.scanoptions.push_back({"read-limit", "yes"});
  form.scanoptions.push_back({"read-limit-size", "64"});
  QCoreApplication::postEvent(form.PaintBox1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  form.PageScannewpage1Click();
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(form.pages.Count(), 3u);
  // A jammed feeder: the library's words.
  form.scanoptions.push_back({"read-return-value", "SANE_STATUS_JAMMED"});
  form.PageScannewpage1Click();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("Scanning failed: Document feeder jammed"));
  EXPECT_EQ(form.pages.Count(), 3u);
  // An option the device refuses.
  responder.messages.clear();
  form.scanoptions = {{"mode", "Red"}};
  form.PageScannewpage1Click();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("Scanning failed: mode: "))) << responder.messages[0].text.toStdString();
  EXPECT_EQ(form.pages.Count(), 3u);
  EXPECT_FALSE(form.modifieddocument);
}

TEST_F(ScanPages, NoScannerSaysSo) {
  testsupport::UseSaneTestBackend(false);
  OpenThree();
  form.PageScannewpage1Click();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("No scanner was found."));
  responder.messages.clear();
  form.PageSelectScanner1Click();
  EXPECT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(form.pages.Count(), 3u);
}
