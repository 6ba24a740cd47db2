// A web page drawn into one picture of its whole scroll size, by a headless browser
// (chromium-headless-shell) driven over its DevTools pipe. The address is what the user typed,
// so only http, https and file addresses are accepted, before the load and after it (a redirect
// must not end elsewhere); page scripts are off, the browser's profile lives in the private
// temporary folder, and the load has a time limit.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace vellumor {

// The typed address as a URL when it may be captured: http or https with a host, or a file
// address with a path. Anything else (ftp:, data:, javascript:, a bare word) gives an empty URL.
QUrl CapturableWebAddress(const QString& typed);

struct TWebCaptureResult {
  bool ok = false;
  bool cancelled = false;  // Escape: no message
  QString error;           // why it failed, for the user
  QByteArray png;          // the picture, width x height pixels
  int64_t scrollwidth = 0, scrollheight = 0;  // the page's own size in CSS pixels
  int32_t width = 0, height = 0;              // the captured part (each side capped)
};

class TWebPageCapture {
 public:
  // Polled while waiting; true stops the capture (Escape).
  std::function<bool()> abort;
  int32_t loadtimeoutms = 30000;
  int32_t maxside = 0;  // 0: limits::kMaxCaptureSide

  TWebCaptureResult Capture(const QUrl& url);

  // The browser program: chromium-headless-shell found on PATH, unless a test set another.
  static QString BrowserProgram();
  static void SetBrowserProgram(const QString& program);
};

}  // namespace vellumor
