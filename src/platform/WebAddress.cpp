// Web addresses of the program's help and home pages, opened through QDesktopServices.
#include "platform/WebAddress.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/ModalHook.h"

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

// One function object shared by both ways of opening; it is made at first use, and while empty
// Open falls back to QDesktopServices.
std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

bool Open(const QUrl& url) { return Opener() ? Opener()(url) : QDesktopServices::openUrl(url); }

QUrl ParseDocumentLink(const QString& address) {
  if (const QUrl web = ParseWebAddress(address); !web.isEmpty()) return web;
  QUrl url(address, QUrl::StrictMode);
  // The recipient is the path of a mailto address, so "mailto:?subject=x" is refused.
  if (!url.isValid() || url.scheme().toLower() != u"mailto" || url.path().trimmed().isEmpty()) return {};
  return url;
}

}  // namespace

void SetWebAddressOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

bool IsOpenableWebAddress(const QString& address) { return !ParseWebAddress(address).isEmpty(); }

bool OpenWebAddress(const std::u16string& address) {
  const QUrl url = ParseWebAddress(QString::fromStdU16String(address));
  if (url.isEmpty()) return false;
  return Open(url);
}

bool IsDocumentLinkAddress(const QString& address) { return !ParseDocumentLink(address).isEmpty(); }

bool OpenDocumentLink(const std::u16string& address) {
  const QString text = QString::fromStdU16String(address);
  const QUrl url = ParseDocumentLink(text);
  if (url.isEmpty()) {
    ShowInfoMessage(QStringLiteral("Only web and e-mail addresses are opened. This link is not followed:\n") + text);
    return false;
  }
  // No is the default, so ShowMessage answers No when no one is there and a batch run opens no
  // link from a document.
  if (ShowMessage(QStringLiteral("Open this address?\n") + text, QStringLiteral("Follow link"),
                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::No) != QMessageBox::Yes)
    return false;
  return Open(url);
}

}  // namespace vellumor
