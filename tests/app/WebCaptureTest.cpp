// "Insert web site as picture...": which addresses may be captured, a local page captured at its
// scroll size with its script kept off, the side cap, Escape, a missing browser and a page that
// does not exist. Local file pages only: the tests use no network.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "core/TempFolder.h"
#include "platform/ModalHook.h"
#include "platform/WebPageCapture.h"
#include "support/DocumentTestSupport.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Stands in for the user while a test runs. Message boxes are recorded in messages and answered
// with Ok, so a test can count them and read their text; the address dialog is filled from url.
// Each test declares it before its form, so it is destroyed after the form and still answers while
// the form closes.
struct WebCaptureResponder {
  std::vector<ModalRequest> messages;
  QString url;  // typed into the URL dialog; empty cancels it
  WebCaptureResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r);
        return QMessageBox::Ok;
      }
      // Any other dialog makes the cast null and is rejected, so an unexpected one ends as
      // cancelled instead of waiting for input.
      auto* form = dynamic_cast<TEnterURLForm*>(r.dialog);
      if (!form || url.isEmpty()) return QDialog::Rejected;
      form->Edit1->setText(url);
      return QDialog::Accepted;
    });
  }
  // The installed lambda holds this, so it has to be removed before the object is gone.
  ~WebCaptureResponder() { SetModalResponder({}); }
};

// The references rely on the order of the Add calls: catalog 1, page tree 2, content 3, page 4,
// font 5. An object added in between shifts the later numbers, and /Kids, /Contents and /F1 must
// follow.
std::string WebCapturePdf() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 20 20 Td (Hello) Tj ET\n"));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 3 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return d.Build();
}

// A red block on a green page, taller than the browser's window; its script would paint both
// blue if scripts ran.
QString RedOnGreenHtml(const fs::path& file, int height) {
  // With no margin the block starts at the top left corner and covers columns 0 to 299, so column
  // 10 is red and column 700 shows the green background. A block taller than the window sets the
  // scroll height by itself.
  testsupport::WriteBytes(file, "<html><body style=\"margin:0;background:#00ff00\">"
                                "<div style=\"width:300px;height:" + std::to_string(height) +
                                    "px;background:#ff0000\"></div>"
                                    "<script>document.body.style.background='#0000ff';"
                                    "document.querySelector('div').style.background='#0000ff';</script>"
                                    "</body></html>");
  return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
}

}  // namespace

TEST(WebCapture, OnlyHttpHttpsAndLocalFileAddresses) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {
      {"http://127.0.0.1:8080/page.html", true},
      {"https://example.org/", true},
      {"  https://example.org/a?b=c  ", true},
      {"file:///tmp/page.html", true},
      {"HTTP://EXAMPLE.ORG/", true},
      {"ftp://example.org/page.html", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"file://otherhost/share/page.html", false},
      {"chrome://settings", false},
      {"http://", false},
      {"www.example.org", false},
      {"/tmp/page.html", false},
      {"", false},
  };
  // A refused address comes back as an empty string. Blanks around the address and a scheme in
  // capitals are accepted, while a file address naming another host is not.
  for (const auto& c : cases)
    EXPECT_EQ(!CapturableWebAddress(QString::fromUtf8(c.typed)).isEmpty(), c.accepted) << c.typed;
}

TEST(WebCapture, PageArrivesAtItsScrollSizeWithScriptsOff) {
  WebCaptureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "p.pdf", WebCapturePdf());
  ASSERT_TRUE(form.openthePDFnow(dir / "p.pdf"));
  responder.url = RedOnGreenHtml(dir / "page.html", 1500);
  const uint32_t before = form.bilder.Count();
  form.InsertWebsiteExecute();
  // The streamed text is evaluated only when the check fails, and then messages[0] exists.
  ASSERT_TRUE(responder.messages.empty()) << responder.messages[0].text.toStdString();
  ASSERT_EQ(form.bilder.Count(), before + 1);
  // The new picture is expected at the end of the list.
  const TBild& b = form.bilder[form.bilder.Count() - 1];
  // The browser's window is 800 wide; the page scrolls to 1500 px.
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 1500);
  EXPECT_EQ(b.bpp, 24);
  EXPECT_EQ(testsupport::Colour(b.di, 10, 10), testsupport::Rgb(255, 0, 0));
  EXPECT_EQ(testsupport::Colour(b.di, 10, 1490), testsupport::Rgb(255, 0, 0));  // below the window too
  // Right of the 300 px block the page background shows; blue here would mean the script had run.
  EXPECT_EQ(testsupport::Colour(b.di, 700, 10), testsupport::Rgb(0, 255, 0));
  EXPECT_TRUE(form.modifieddocument);
  const std::string content = testsupport::PageContent(form.pages[0]);
  // The page content must paint the picture by its resource name, as in "name Do"; the next check
  // makes sure that the old text operators are still there.
  EXPECT_NE(content.find(std::string(b.toincludename.begin(), b.toincludename.end()) + " Do"), std::string::npos);
  EXPECT_NE(content.find("(Hello) Tj"), std::string::npos);
  const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "captured.pdf");
  const testsupport::CommandResult list = testsupport::Run({"pdfimages", "-list", saved.string()});
  // pdfimages lists width, height and colour space in padded columns, so the blanks in the
  // searched text matter.
  EXPECT_NE(list.out.find("  800  1500  rgb"), std::string::npos) << list.out;
  EXPECT_NE(testsupport::Run({"pdftotext", saved.string(), "-"}).out.find("Hello"), std::string::npos);
}

TEST(WebCapture, RefusedAddressesStartNoBrowser) {
  WebCaptureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "p.pdf", WebCapturePdf());
  ASSERT_TRUE(form.openthePDFnow(dir / "p.pdf"));
  // A browser that would fail loudly if it were started.
  TWebPageCapture::SetBrowserProgram(QStringLiteral("/bin/false"));
  for (const char* typed : {"ftp://127.0.0.1/a.html", "data:text/html,<p>x</p>", "javascript:alert(1)"}) {
    // Emptied for each address, so that the count of one below belongs to this address alone.
    responder.messages.clear();
    EXPECT_FALSE(form.InsertWebsiteNow(QString::fromUtf8(typed)));
    ASSERT_EQ(responder.messages.size(), 1u) << typed;
    EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("Only http, https and file addresses"))) << typed;
  }
  // The program path is set on the class, not on one capture, so it would otherwise carry over
  // into later tests.
  TWebPageCapture::SetBrowserProgram({});
  EXPECT_FALSE(form.modifieddocument);
  // Cancel in the address dialog does nothing.
  responder.messages.clear();
  // An empty url makes the responder reject the dialog.
  responder.url.clear();
  form.InsertWebsiteExecute();
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_FALSE(form.modifieddocument);
}

TEST(WebCapture, FailuresAreReportedOnceAndEscapeIsSilent) {
  WebCaptureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "p.pdf", WebCapturePdf());
  ASSERT_TRUE(form.openthePDFnow(dir / "p.pdf"));
  // Compared after both failures below, to show that neither left a picture behind.
  const uint32_t before = form.bilder.Count();
  // No browser installed.
  TWebPageCapture::SetBrowserProgram(QString::fromStdString((dir / "no-such-browser").string()));
  // The page itself exists here, so the missing browser is the only reason to fail.
  EXPECT_FALSE(form.InsertWebsiteNow(RedOnGreenHtml(dir / "page.html", 100)));
  // The next case needs the usual browser again, or it would fail for the same reason as this one.
  TWebPageCapture::SetBrowserProgram({});
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_NE(responder.messages[0].text.indexOf(QStringLiteral("chromium-headless-shell")), -1);
  // A page that is not there.
  responder.messages.clear();
  EXPECT_FALSE(form.InsertWebsiteNow(QUrl::fromLocalFile(QString::fromStdString((dir / "missing.html").string())).toString()));
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("The web page could not be loaded: ")))
      << responder.messages[0].text.toStdString();
  EXPECT_EQ(form.bilder.Count(), before);
  EXPECT_FALSE(form.modifieddocument);
  // Escape: nothing placed, nothing said.
  TWebPageCapture capture;
  // Answers true from the first time it is asked, so the capture stops at its earliest check.
  capture.abort = [] { return true; };
  const TWebCaptureResult stopped = capture.Capture(QUrl(RedOnGreenHtml(dir / "page.html", 100)));
  EXPECT_FALSE(stopped.ok);
  // A stop by the user has its own flag and leaves error empty, which tells it apart from a
  // failure that must be reported.
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.error.isEmpty());
  // The browser's profile went with it.
  for (const auto& entry : fs::directory_iterator(PrivateTempFolder()))
    EXPECT_EQ(entry.path().filename().string().rfind("webcapture", 0), std::string::npos) << entry.path();
}

TEST(WebCapture, LongPageIsCutAtTheSideLimit) {
  testsupport::TempDir dir;
  TWebPageCapture capture;
  capture.maxside = 2000;  // limits::kMaxCaptureSide in the program; smaller here to stay quick
  // Calls the capture directly, without a form. The page is 100000 px tall and the cap 2000:
  // scrollheight keeps the full size, height is cut to 2000, and the width of 800 is below the cap
  // and stays.
  const TWebCaptureResult shot = capture.Capture(QUrl(RedOnGreenHtml(dir / "long.html", 100000)));
  ASSERT_TRUE(shot.ok) << shot.error.toStdString();
  EXPECT_EQ(shot.scrollheight, 100000);
  EXPECT_EQ(shot.width, 800);
  EXPECT_EQ(shot.height, 2000);
  const QImage image = QImage::fromData(shot.png, "PNG");
  EXPECT_EQ(image.size(), QSize(800, 2000));
  // The mask drops the alpha byte. Row 1990 lies just above the cut and must still show the red
  // block.
  EXPECT_EQ(image.pixel(10, 1990) & 0xFFFFFF, 0xFF0000u);
}
