// Page painting on arbitrary content: the bytes after the first become the content stream of a
// one-page document whose resources hold a font, a picture, an image mask, a form that paints
// itself and two forms that paint each other. The first byte picks the view turn (low two bits)
// and the zoom. The page is painted through the picture destination and must come out at the
// page's pixel size in its turn.
#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/DibImage.h"
#include "render/PageGeometry.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

std::string Document(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Resources 5 0 R /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Font << /F1 6 0 R >> /XObject << /Im1 7 0 R /Im2 8 0 R /Fm1 9 0 R /Fm2 10 0 R >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12)));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true /Decode [1 0]",
                        std::string("\xA5\x5A", 2)));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 5 0 R",
                        "0 0 1 rg 0 0 10 10 re f /Fm1 Do"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 12 0 R", "/Fm3 Do"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 5 0 R",
                        "1 0 0 1 2 2 cm /Fm2 Do"));
  d.Add("<< /XObject << /Fm3 11 0 R >> >>");
  return d.Build();
}

struct World {
  testsupport::TempDir dir;
  std::filesystem::path file = dir / "fuzz.pdf";
  QApplication* app = nullptr;
  TMainForm* form = nullptr;

  World() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    static int argc = 1;
    static char name[] = "PagePaintingFuzzer";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    gdi::SetScreenLogPixels(96);
    // Boxes take their default answer, dialogs are cancelled, as in a batch run.
    SetModalResponder([](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) return 0;
      return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    });
    form = new TMainForm;
  }
  ~World() {
    delete form;
    SetModalResponder({});
    delete app;
  }
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "PagePaintingFuzzer: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 1) return 0;
  testsupport::WriteBytes(world.file, Document(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  TMainForm& form = *world.form;
  if (!form.openthePDFnow(world.file) || form.pages.Count() != 1) return 0;
  form.viewrotation = data[0] & 3;
  const float zoom = 10.0f + static_cast<float>(data[0] >> 2) * 5.0f;  // 10 % to 325 %
  gdi::TCanvas nowhere;
  bool again = true;
  for (int pass = 0; again && pass < 3; ++pass) form.PaintPage(nowhere, 1, zoom, false, 1, 0, 0, again, nullptr, false, true);
  if (form.surfacetoolarge) return 0;
  const QImage image = DibImage(form.theconvertdib);
  int32_t w = 0, h = 0;
  PagePixelSize(form.pages[0].pagebox, 96, zoom, w, h);
  const bool sideways = form.GlRotateBoxItemIndex == 1 || form.GlRotateBoxItemIndex == 2;
  Check(image.width() == (sideways ? h : w) && image.height() == (sideways ? w : h), "picture of the wrong size");
  return 0;
}
