// The browser is started with --remote-debugging-pipe: it reads commands from its descriptor 3
// and writes replies and events to descriptor 4, each a JSON text ended by a NUL byte. Socket
// pairs stand in for the two pipes so a browser that died cannot raise SIGPIPE in the program.
#include "platform/WebPageCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "core/Limits.h"
#include "core/TempFolder.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

// Holds the program set by SetBrowserProgram; empty means the browser is looked up in the search
// path.
QString& BrowserOverride() {
  static QString program;
  return program;
}

// The browser's profile: a folder of its own in the private temporary folder, made exclusively,
// removed with everything in it on every path.
class TCaptureProfile {
 public:
  // Tries webcapture0 to webcapture999. When no folder can be made, folder_ stays empty, which
  // Capture checks before it starts anything.
  TCaptureProfile() {
    std::error_code ec;
    fs::path base;
    try {
      base = PrivateTempFolder();
    } catch (const fs::filesystem_error&) {
      return;
    }
    for (int i = 0; i < 1000 && folder_.empty(); ++i) {
      const fs::path candidate = base / ("webcapture" + std::to_string(i));
      // create_directory returns false for a folder that already exists, so one belonging to
      // another capture is passed over.
      if (fs::create_directory(candidate, ec) && !ec) folder_ = candidate;
    }
    if (!folder_.empty()) fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  ~TCaptureProfile() {
    // A helper of the browser killed a moment ago may still finish a write into it.
    for (int attempt = 0; attempt < 50 && !folder_.empty(); ++attempt) {
      std::error_code ec;
      // The error_code forms keep the destructor from throwing. With 50 tries 10 ms apart it gives
      // up after about half a second of waiting.
      fs::remove_all(folder_, ec);
      if (!fs::exists(folder_, ec)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  TCaptureProfile(const TCaptureProfile&) = delete;
  TCaptureProfile& operator=(const TCaptureProfile&) = delete;
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

// The browser runs in a process group of its own: its helpers (renderer, zygote) go with it
// when the capture ends, before its profile folder is removed.
class TBrowserGroup {
 public:
  ~TBrowserGroup() {
    // A negative number signals the whole group. The test matters: kill with 0 would hit the
    // program's own group. It relies on the child having made itself leader, so that group and
    // process number are equal.
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
  }
  void Started(qint64 pid) { pid_ = static_cast<pid_t>(pid); }

 private:
  pid_t pid_ = 0;
};

// Both ends are close-on-exec, so the browser inherits them only through the copies made at 3 and
// 4. The destructor closes what is still open.
class TSocketPair {
 public:
  TSocketPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) != 0) fd[0] = fd[1] = -1;
  }
  ~TSocketPair() {
    CloseChildEnd();
    if (fd[0] >= 0) close(fd[0]);
  }
  TSocketPair(const TSocketPair&) = delete;
  TSocketPair& operator=(const TSocketPair&) = delete;
  bool ok() const { return fd[0] >= 0 && fd[1] >= 0; }
  void CloseChildEnd() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  int fd[2] = {-1, -1};  // [0] ours, [1] the browser's
};

using Clock = std::chrono::steady_clock;

// A blocking client for one browser: Call numbers a command and sends it, WaitFor reads until the
// matching message comes. When either returns nothing, cancelled or error tells why. Neither is
// reset by a later call, so a failed conversation is to be ended rather than continued.
class TDevTools {
 public:
  TDevTools(int commands, int replies, const std::function<bool()>& abort) : out_(commands), in_(replies), abort_(abort) {}

  bool cancelled = false;
  QString error;

  // Sends a command and waits for its reply; nothing on failure (error or cancelled set).
  std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params, const QString& session,
                                  Clock::time_point deadline) {
    const int id = ++lastid_;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    // Commands to the browser itself carry no session; those to the page name the one Capture
    // attached to.
    if (!session.isEmpty()) message.insert("sessionId", session);
    QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    text.append('\0');
    // send may take only part of the text, so the loop goes on from the first unsent byte.
    for (qsizetype sent = 0; sent < text.size();) {
      const ssize_t n = send(out_, text.constData() + sent, static_cast<size_t>(text.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        error = QStringLiteral("The browser ended unexpectedly.");
        return std::nullopt;
      }
      sent += n;
    }
    std::optional<QJsonObject> reply = WaitFor([id](const QJsonObject& m) { return m.value("id").toInt(-1) == id; },
                                               deadline);
    if (!reply) return std::nullopt;
    // A refused command still has a reply with its number, so this case is told apart from a
    // timeout.
    if (reply->contains("error")) {
      error = QStringLiteral("The browser refused %1: %2")
                  .arg(method, reply->value("error").toObject().value("message").toString());
      return std::nullopt;
    }
    return reply->value("result").toObject();
  }

  // Reads messages until one matches; nothing after the deadline, Escape or the browser's end.
  std::optional<QJsonObject> WaitFor(const std::function<bool(const QJsonObject&)>& match, Clock::time_point deadline) {
    for (;;) {
      // Complete messages are taken from the buffer before the abort, deadline and socket checks,
      // so a reply already received counts even when time is up.
      for (size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(buffer_.data(), static_cast<qsizetype>(end)));
        // The message is removed before its result is known: one that does not match is dropped
        // and no later WaitFor sees it.
        buffer_.erase(0, end + 1);
        if (doc.isObject() && match(doc.object())) return doc.object();
      }
      if (abort_ && abort_()) {
        cancelled = true;
        return std::nullopt;
      }
      if (Clock::now() >= deadline) {
        error = QStringLiteral("The web page did not answer in time.");
        return std::nullopt;
      }
      pollfd p{in_, POLLIN, 0};
      // Waits at most 50 ms at a time, so that Escape and the deadline are looked at about twenty
      // times a second while the browser is silent.
      const int ready = poll(&p, 1, 50);
      if (ready < 0 && errno != EINTR) {
        error = QStringLiteral("The browser ended unexpectedly.");
        return std::nullopt;
      }
      if (ready <= 0) continue;
      char chunk[65536];
      const ssize_t n = recv(in_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means the browser closed its end. That shows only because Capture closed the
      // program's copy of that end after the start.
      if (n <= 0) {
        error = QStringLiteral("The browser ended unexpectedly.");
        return std::nullopt;
      }
      // All complete messages are gone from the buffer here, so the limit bounds a single
      // unfinished one, before its new bytes are added.
      if (static_cast<int64_t>(buffer_.size()) + n > limits::kMaxCaptureMessageBytes) {
        error = QStringLiteral("The browser's answer is too large.");
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int out_, in_;
  std::function<bool()> abort_;
  std::string buffer_;
  int lastid_ = 0;
};

// Rounds up so that a partly filled last row or column is kept: 1200.2 gives 1201. Values from 1e9
// are capped before the cast, which is undefined for a double outside the int32_t range; NaN,
// infinity and negatives give 0.
int32_t PixelsOf(double css) {
  if (!std::isfinite(css) || css <= 0) return 0;
  return css >= 1e9 ? 1000000000 : static_cast<int32_t>(std::ceil(css));
}

}  // namespace

QUrl CapturableWebAddress(const QString& typed) {
  const QUrl url(typed.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return {};
  const QString scheme = url.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) return url;
  if (scheme == QLatin1String("file") && !url.path().isEmpty() && url.host().isEmpty()) return url;
  return {};
}

QString TWebPageCapture::BrowserProgram() {
  if (!BrowserOverride().isEmpty()) return BrowserOverride();
  return QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
}

void TWebPageCapture::SetBrowserProgram(const QString& program) { BrowserOverride() = program; }

// Starts a browser for this one picture, opens a blank page, loads the address in it, measures the
// content and takes a PNG of it. Each step needs what the one before returned, and a failing step
// leaves through fail with the reason in the result.
TWebCaptureResult TWebPageCapture::Capture(const QUrl& url) {
  TWebCaptureResult result;
  // Checked again here, since the caller may pass a QUrl that did not come from
  // CapturableWebAddress.
  if (CapturableWebAddress(url.toString()).isEmpty()) {
    result.error = QStringLiteral("Only http, https and file addresses can be captured.");
    return result;
  }
  const QString program = BrowserProgram();
  if (program.isEmpty() || !QFileInfo::exists(program)) {
    result.error = QStringLiteral("Web pages are captured with chromium-headless-shell, which is not installed.");
    return result;
  }
  // Declared before the process and its group, so it is destroyed after them: the folder is
  // removed once the browser is gone.
  TCaptureProfile profile;
  TSocketPair commands, replies;
  if (profile.folder().empty() || !commands.ok() || !replies.ok()) {
    result.error = QStringLiteral("The browser could not be prepared.");
    return result;
  }
  QStringList args{QStringLiteral("--remote-debugging-pipe"),
                   QStringLiteral("--user-data-dir=") + QString::fromStdString(profile.folder().string()),
                   QStringLiteral("--no-first-run"),
                   QStringLiteral("--no-default-browser-check"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"),
                   QStringLiteral("--disable-sync"),
                   QStringLiteral("--disable-extensions"),
                   QStringLiteral("--disable-default-apps"),
                   QStringLiteral("--disable-gpu"),
                   QStringLiteral("--hide-scrollbars"),
                   QStringLiteral("--mute-audio")};
  // The browser's sandbox refuses to start as root (CI containers); elsewhere it stays on.
  if (geteuid() == 0) args << QStringLiteral("--no-sandbox");
  // Starting on a blank page leaves time to switch scripts off before the address is loaded.
  args << QStringLiteral("about:blank");

  QProcess browser;
  browser.setProgram(program);
  browser.setArguments(args);
  browser.setStandardInputFile(QProcess::nullDevice());
  browser.setStandardOutputFile(QProcess::nullDevice());
  browser.setStandardErrorFile(QProcess::nullDevice());
  // Plain numbers are copied into the lambda, which runs in the child between fork and exec, where
  // only simple system calls are allowed.
  const int childin = commands.fd[1], childout = replies.fd[1];
  browser.setChildProcessModifier([childin, childout] {
    // Makes the child leader of a new group whose number is its process number, as TBrowserGroup
    // expects.
    setpgid(0, 0);
    // Moved above 4 first, so neither lands on the other's target before it is placed.
    const int in = fcntl(childin, F_DUPFD, 10), out = fcntl(childout, F_DUPFD, 10);
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
  });
  // Declared after the process: its group is killed before the process is waited for.
  TBrowserGroup group;
  browser.start();
  if (!browser.waitForStarted(10000)) {
    result.error = QStringLiteral("The browser could not be started: ") + browser.errorString();
    return result;
  }
  // Set only after a successful start; until then the group's destructor does nothing.
  group.Started(browser.processId());
  // With the browser's ends closed here, its death shows as end of stream in WaitFor instead of a
  // wait until the deadline.
  commands.CloseChildEnd();
  replies.CloseChildEnd();

  // After a success the browser is asked to close and gets five seconds for it; after a cancel it
  // is killed at once, so Escape does not seem to hang.
  const auto finish = [&browser](TDevTools* tools) {
    if (tools && !tools->cancelled && tools->error.isEmpty())
      tools->Call(QStringLiteral("Browser.close"), {}, {}, Clock::now() + std::chrono::seconds(5));
    if (!browser.waitForFinished(tools && !tools->cancelled ? 5000 : 0)) {
      browser.kill();
      browser.waitForFinished(5000);
    }
  };

  TDevTools tools(commands.fd[0], replies.fd[0], abort);
  // Computes a new deadline at each use, so every command gets its own 30 seconds.
  const auto step = [] { return Clock::now() + std::chrono::seconds(30); };
  // Steps that find a fault of their own set tools.error first, so all failures end alike. A
  // cancel is reported with an empty error text.
  const auto fail = [&]() -> TWebCaptureResult& {
    result.cancelled = tools.cancelled;
    result.error = tools.cancelled ? QString() : tools.error;
    finish(&tools);
    return result;
  };

  // The new target's id is exchanged for a session id; with flatten, page commands travel over the
  // same connection marked with that session.
  std::optional<QJsonObject> r = tools.Call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}}, {}, step());
  if (!r) return fail();
  r = tools.Call(QStringLiteral("Target.attachToTarget"), {{"targetId", r->value("targetId")}, {"flatten", true}}, {},
                 step());
  if (!r) return fail();
  const QString session = r->value("sessionId").toString();
  // Page events, among them the load event waited for below, are sent only after this.
  if (!tools.Call(QStringLiteral("Page.enable"), {}, session, step())) return fail();
  // Must come before the navigation, so that the page's own scripts do not run.
  if (!tools.Call(QStringLiteral("Emulation.setScriptExecutionDisabled"), {{"value", true}}, session, step()))
    return fail();
  r = tools.Call(QStringLiteral("Page.navigate"), {{"url", url.toString(QUrl::FullyEncoded)}}, session, step());
  if (!r) return fail();
  // A failed load, such as an unknown host, still gets a normal reply and is told only by
  // errorText.
  if (!r->value("errorText").toString().isEmpty()) {
    tools.error = QStringLiteral("The web page could not be loaded: ") + r->value("errorText").toString();
    return fail();
  }
  const auto loaded = [&session](const QJsonObject& m) {
    return m.value("method").toString() == QLatin1String("Page.loadEventFired") &&
           m.value("sessionId").toString() == session;
  };
  if (!tools.WaitFor(loaded, Clock::now() + std::chrono::milliseconds(loadtimeoutms))) {
    // Compares with WaitFor's exact text to replace it by one naming the limit; the two strings
    // must stay the same. A loadtimeoutms of 20000 reads as 20 seconds.
    if (tools.error == QLatin1String("The web page did not answer in time."))
      tools.error = QStringLiteral("The web page did not load within %1 seconds.").arg(loadtimeoutms / 1000);
    return fail();
  }
  // Where the load ended: a redirect to another kind of address is refused as the typed one was.
  r = tools.Call(QStringLiteral("Page.getFrameTree"), {}, session, step());
  if (!r) return fail();
  const QString final = r->value("frameTree").toObject().value("frame").toObject().value("url").toString();
  if (CapturableWebAddress(final).isEmpty()) {
    tools.error = QStringLiteral("The web page led to an address that is not captured: ") + final;
    return fail();
  }
  r = tools.Call(QStringLiteral("Page.getLayoutMetrics"), {}, session, step());
  if (!r) return fail();
  QJsonObject size = r->value("cssContentSize").toObject();
  // contentSize serves when the reply has no cssContentSize.
  if (size.isEmpty()) size = r->value("contentSize").toObject();
  result.scrollwidth = PixelsOf(size.value("width").toDouble());
  result.scrollheight = PixelsOf(size.value("height").toDouble());
  // A maxside of 0 or less means the general limit. The page is cut, not scaled: with a side of
  // 5000, a page of 1201 by 20000 gives a picture of 1201 by 5000, while scrollheight still says
  // 20000.
  const int32_t side = maxside > 0 ? maxside : limits::kMaxCaptureSide;
  result.width = static_cast<int32_t>(std::min<int64_t>(result.scrollwidth, side));
  result.height = static_cast<int32_t>(std::min<int64_t>(result.scrollheight, side));
  if (result.width < 1 || result.height < 1) {
    tools.error = QStringLiteral("The web page is empty.");
    return fail();
  }
  const QJsonObject clip{{"x", 0}, {"y", 0}, {"width", result.width}, {"height", result.height}, {"scale", 1}};
  // captureBeyondViewport takes in what lies outside the browser's window; a long page takes time
  // to draw and encode, hence the longer deadline.
  r = tools.Call(QStringLiteral("Page.captureScreenshot"),
                 {{"format", "png"}, {"captureBeyondViewport", true}, {"fromSurface", true}, {"clip", clip}}, session,
                 Clock::now() + std::chrono::seconds(120));
  if (!r) return fail();
  result.png = QByteArray::fromBase64(r->value("data").toString().toLatin1());
  // Catches a reply without data as well, which decodes to nothing.
  if (result.png.isEmpty()) {
    tools.error = QStringLiteral("The browser gave no picture.");
    return fail();
  }
  // Set before finish, so trouble while closing the browser does not cost the finished picture.
  result.ok = true;
  finish(&tools);
  return result;
}

}  // namespace vellumor
