// Picture decoding in the main window: DeviceN pictures compared with a render read through
// QImage, and "Load all pictures back..." with its folder dialog. Every file is built with MiniPdf
// and checked with qpdf first.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/BrowseEdit.h"
#include "app/SettingsDialogs.h"
#include "platform/ModalHook.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::Colour;
using testsupport::TempDir;
using testsupport::Image;
using testsupport::PicturesFile;
using testsupport::Rgb;

class PictureDecoding : public testsupport::PictureDocumentTest<TMainForm> {};

// Two rows of 2 x 2 RGB pixels: red, green / blue, white.
const std::string kRgb2x2("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

// DeviceN pictures of several colorants go through their tint transform, whatever the number of
// colorants, the depth and /Decode. Each picture fills a page of its own size, one point per
// sample, rendered at ten pixels a point and read at the middle of each sample: by pdftoppm, or
// mutool without colour management where the alternate space is CMYK (the plain formula, as
// ours).
TEST_F(PictureDecoding, DeviceNPicturesTakeTheirTintTransform) {
  struct Case {
    const char* name;
    int colorants, bpc, width, height;
    const char* alternate;
    const char* program;  // the tint transform, a calculator function
    const char* decode;
  };
  const Case cases[] = {
      {"five colorants onto RGB", 5, 8, 4, 3, "/DeviceRGB", "{ pop pop }", ""},
      {"six colorants onto CMYK", 6, 8, 3, 2, "/DeviceCMYK", "{ pop pop }", ""},
      {"two colorants of 4 bits reversed by /Decode", 2, 4, 5, 2, "/DeviceRGB", "{ exch 0.5 }",
       "/Decode [1 0 1 0]"},
      {"eight colorants of 1 bit onto grey", 8, 1, 6, 2, "/DeviceGray",
       "{ add add add add add add add 8 div }", ""},
      {"three colorants of 16 bits", 3, 16, 2, 2, "/DeviceRGB", "{ 1 exch sub }", ""},
      {"thirty-two colorants", 32, 8, 2, 1, "/DeviceRGB",
       "{ pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop "
       "pop pop pop }",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string colorants, domain;
    for (int i = 0; i < c.colorants; ++i) {
      colorants += " /C" + std::to_string(i);
      domain += " 0 1";
    }
    const int outputs = std::string(c.alternate) == "/DeviceCMYK" ? 4 : std::string(c.alternate) == "/DeviceGray" ? 1 : 3;
    std::string range;
    for (int i = 0; i < outputs; ++i) range += " 0 1";
    const int64_t rowbytes = (int64_t{c.width} * c.colorants * c.bpc + 7) / 8;
    std::string samples;
    std::srand(static_cast<unsigned>(c.colorants * 31 + c.bpc));
    for (int64_t i = 0; i < rowbytes * c.height; ++i) samples += static_cast<char>(std::rand() & 0xFF);

    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) +
          "] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>");
    d.Add(minipdf::Stream("", "q " + std::to_string(c.width) + " 0 0 " + std::to_string(c.height) + " 0 0 cm /Im Do Q"));
    d.Add(Image("/Width " + std::to_string(c.width) + " /Height " + std::to_string(c.height) + " /BitsPerComponent " +
                    std::to_string(c.bpc) + " /ColorSpace [/DeviceN [" + colorants + " ] " + c.alternate +
                    " 6 0 R] " + c.decode + " /Filter /FlateDecode",
                minipdf::Deflate(samples)));
    d.Add(minipdf::Stream("/FunctionType 4 /Domain [" + domain + " ] /Range [" + range + " ]", c.program));
    Open(d.Build());

    const auto rendered = dir_ / "rendered.png";
    const bool cmyk = outputs == 4;
    if (cmyk && !testsupport::HaveTool("mutool")) GTEST_SKIP() << "mutool not installed";
    const auto pdf = (dir_ / "pictures.pdf").string();
    const testsupport::CommandResult r =
        cmyk ? testsupport::Run({"mutool", "draw", "-N", "-c", "rgb", "-r", "720", "-o", rendered.string(), pdf, "1"})
             : testsupport::Run({"pdftoppm", "-r", "720", "-png", "-singlefile", pdf, (dir_ / "rendered").string()});
    ASSERT_EQ(r.status, 0) << r.out;
    const QImage page = QImage(QString::fromStdString(rendered.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.width(), 10 * c.width);
    ASSERT_EQ(page.height(), 10 * c.height);

    const TBild& b = Decoded(5);
    ASSERT_NE(b.di.poi, nullptr);
    ASSERT_EQ(DibBitCount(b.di), 24);
    EXPECT_FALSE(b.invertccitt);  // /Decode was used on the tint's inputs, never again by the painter
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t ours = Colour(b.di, x, y);
        const QRgb theirs = page.pixel(10 * x + 5, 10 * y + 5);
        EXPECT_NEAR(static_cast<int>(ours & 0xFF), qRed(theirs), 2) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(ours >> 8 & 0xFF), qGreen(theirs), 2) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(ours >> 16 & 0xFF), qBlue(theirs), 2) << x << "," << y;
      }
  }
}

}  // namespace

// "Load all pictures back...": each picture that is no form takes the BMP file of its place in the
// list (out0001.bmp for the first record); a picture without a file, or that cannot be decoded,
// stays; a stencil mask given more than 2 bits becomes a picture.
TEST_F(PictureDecoding, PicturesAreReadBackFromTheirFiles) {
  const std::string mask("\xC0\x40", 2);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", kRgb2x2),
                     Image("/Width 2 /Height 2 /ImageMask true /BitsPerComponent 1", mask),
                     Image("/Width 2 /Height 2 /BitsPerComponent 1 /ImageMask true", mask),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode", "none"),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", kRgb2x2)}));
  // The places of the records in the list, by object.
  auto place = [&](int32_t obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
      if (form_.bilder[i].obj == obj && !form_.bilder[i].bildisasmask) return static_cast<int32_t>(i) + 1;
    return 0;
  };
  const TempDir folder;
  auto write = [&](int32_t obj, int bits, uint8_t r, uint8_t g, uint8_t b) {
    dib d;
    newdib(d, 3, 1, bits);
    ASSERT_NE(d.poi, nullptr);
    if (bits == 24) {
      for (int x = 0; x < 3; ++x) DibRow(d, 0)[3 * x] = b, DibRow(d, 0)[3 * x + 1] = g, DibRow(d, 0)[3 * x + 2] = r;
    } else {
      SetDibColor(d, 0, r, g, b);
      SetDibColor(d, 1, r, g, b);
    }
    char name[16];
    std::snprintf(name, sizeof name, "out%04d.bmp", place(obj));
    ASSERT_NE(SaveDib(d, folder / name, kDibSaveBmp), 0);
  };
  write(5, 24, 10, 20, 30);   // replaces the RGB picture
  write(6, 8, 40, 50, 60);    // an 8-bit picture ends the first mask
  write(7, 1, 70, 80, 90);    // a 1-bit one keeps the second
  write(8, 24, 1, 2, 3);      // a picture that cannot be decoded never reads its file
  // object 9 has no file

  testsupport::Responder responder;
  form_.SelectFolderForm->DirectoryEdit1->SetText({});
  vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      responder.messages.push_back(r);
      return QMessageBox::Ok;
    }
    return r.dialog == form_.SelectFolderForm ? QDialog::Accepted : QDialog::Rejected;
  });
  // An empty folder is refused.
  form_.Act(QStringLiteral("LoadAllPicturesBtn"))->trigger();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("You have to select a folder fist"));
  EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(DibWidth(Decoded(5).di), 2);

  form_.SelectFolderForm->DirectoryEdit1->SetText(QString::fromStdString(folder.path().string()));
  form_.Act(QStringLiteral("LoadAllPicturesBtn"))->trigger();
  const TBild& rgb = form_.bilder[static_cast<uint32_t>(place(5) - 1)];
  EXPECT_EQ(DibWidth(rgb.di), 3);
  EXPECT_EQ(Colour(rgb.di, 1, 0), Rgb(10, 20, 30));
  EXPECT_TRUE(rgb.changed);
  const TBild& first = form_.bilder[static_cast<uint32_t>(place(6) - 1)];
  EXPECT_EQ(DibBitCount(first.di), 8);
  EXPECT_FALSE(first.imagemask);
  const TBild& second = form_.bilder[static_cast<uint32_t>(place(7) - 1)];
  EXPECT_EQ(DibBitCount(second.di), 1);
  EXPECT_TRUE(second.imagemask);
  const TBild& broken = form_.bilder[static_cast<uint32_t>(place(8) - 1)];
  EXPECT_EQ(broken.di.poi, nullptr);
  EXPECT_FALSE(broken.changed);
  const TBild& kept = form_.bilder[static_cast<uint32_t>(place(9) - 1)];
  EXPECT_EQ(DibWidth(kept.di), 2);
  EXPECT_FALSE(kept.changed);
}

// "Save all pictures as...": a BMP file per picture of the list, named by its place, in a folder
// made for it; a picture that cannot be decoded gets no file.
TEST_F(PictureDecoding, PicturesAreSavedIntoAFolder) {
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", kRgb2x2),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode", "none")}));
  const TempDir dir;
  const std::filesystem::path folder = dir / "made" / "here";
  testsupport::Responder responder;
  vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      responder.messages.push_back(r);
      return QMessageBox::Ok;
    }
    return r.dialog == form_.SelectFolderForm ? QDialog::Accepted : QDialog::Rejected;
  });
  form_.SelectFolderForm->DirectoryEdit1->SetText(QString::fromStdString(folder.string()));
  form_.Act(QStringLiteral("SaveAllPicturesBtn"))->trigger();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  dib read = OpenDib(folder / names[0], 3);
  EXPECT_EQ(DibWidth(read), 2);
  EXPECT_EQ(DibHeight(read), 2);
  FreeDib(read);
  EXPECT_TRUE(responder.messages.empty());
}
