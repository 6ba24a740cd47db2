// Web addresses of the program's help and home pages, opened through QDesktopServices.
#include "platform/WebAddress.h"

#include <QDesktopServices>
#include <QUrl>

namespace vellumor {

namespace {

QUrl ParseWebAddress(const QString& address) {
  QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return {};
  if (url.host().isEmpty()) return {};
  return url;
}

}  // namespace

bool IsOpenableWebAddress(const QString& address) { return !ParseWebAddress(address).isEmpty(); }

bool OpenWebAddress(const std::u16string& address) {
  const QUrl url = ParseWebAddress(QString::fromStdU16String(address));
  if (url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace vellumor
