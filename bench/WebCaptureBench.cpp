// Capturing a local page of 1,200 x 6,000 px whole (TWebPageCapture: the browser started, the
// page loaded, measured and drawn beyond its window) beside chromium-headless-shell's own
// --screenshot of the same page at that window size.
#include <unistd.h>

#include <QUrl>
#include <fstream>

#include "Bench.h"
#include "platform/WebPageCapture.h"

namespace {

bench::Register webcapture("pictures.webcapture", [] {
  using namespace vellumor;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vellumor-webcapture-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path page = dir / "page.html";
  {
    std::ofstream html(page);
    html << "<html><body style=\"margin:0;width:1200px\">";
    for (int i = 0; i < 60; ++i)
      html << "<div style=\"height:100px;background:#" << (i % 2 ? "c04020" : "2040c0") << "\">Row " << i << "</div>";
    html << "</body></html>";
  }
  bench::EnsureApplication();
  uint64_t bytes = 0;
  const double ours = bench::BestSeconds(3, [&] {
    TWebPageCapture capture;
    const TWebCaptureResult r = capture.Capture(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    bytes = r.ok ? static_cast<uint64_t>(r.width) * r.height * 3 : 0;
  });
  double theirs = 1e30;
  for (int i = 0; i < 3; ++i) {
    const bench::ChildRun r = bench::RunMeasured(
        {"chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--window-size=1200,6000",
         "--screenshot=" + (dir / "shot.png").string(), "file://" + page.string()});
    if (r.status == 0) theirs = std::min(theirs, r.seconds);
  }
  std::filesystem::remove_all(dir);
  bench::Report("pictures.web capture 1,200 x 6,000 px", ours, "s",
                std::to_string(ours / theirs).substr(0, 4) + "x chromium-headless-shell --screenshot");
  return bytes;
});

}  // namespace
