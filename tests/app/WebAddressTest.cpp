// Web addresses taken from the dictionary open only when they are plain http or https URLs.
#include <gtest/gtest.h>

#include "platform/WebAddress.h"

using namespace vellumor;

namespace {

TEST(WebAddressTest, OnlyHttpAndHttpsWithHostAreOpenable) {
  struct Case {
    const char* address;
    bool openable;
  };
  const Case cases[] = {
      {"https://www.quorvel.com/", true},
      {"https://www.quorvel.com/veltutorial.php", true},
      {"http://example.org/de/hilfe.html?x=1#top", true},
      {"HTTPS://WWW.QUORVEL.COM/", true},
      {"", false},
      {"www.quorvel.com", false},          // no scheme
      {"https://", false},                 // no host
      {"https:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:support@quorvel.com", false},
      {"ftp://example.org/", false},
      {"/usr/bin/xterm", false},
      {"https://exa mple.com/", false},    // not a host name
      {"smb://server/share", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableWebAddress(QString::fromUtf8(c.address)), c.openable) << c.address;
}

TEST(WebAddressTest, RefusedAddressesAreNotOpened) {
  for (const char16_t* address : {u"file:///etc/passwd", u"/usr/bin/xterm", u"javascript:alert(1)", u""})
    EXPECT_FALSE(OpenWebAddress(address));
}

}  // namespace
