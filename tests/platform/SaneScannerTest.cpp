// Scanning through the scanner library's test backend (a private SANE_CONFIG_DIR whose dll.conf
// names only "test", so no hardware is probed): each mode, depth, three passes, an unknown
// length and padded lines give the pixels scanimage gives for the same options; device errors
// keep the library's text; Cancel and Escape are no errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/scan/SaneScanner.h"
#include "support/SaneTestBackend.h"
#include "support/TestSupport.h"

using namespace vellumor;
using namespace vellumor::scan;
namespace fs = std::filesystem;

namespace {

class SaneScanner : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::UseSaneTestBackend();
  }
  testsupport::TempDir dir;
};

using SaneOptions = std::vector<std::pair<std::string, std::string>>;

// A small scan of the test picture: 25 dpi, 40 x 30 mm.
SaneOptions SmallScan(SaneOptions more) {
  SaneOptions o{{"resolution", "25"}, {"br-x", "40"}, {"br-y", "30"}, {"test-picture", "Color pattern"}};
  o.insert(o.end(), more.begin(), more.end());
  return o;
}

struct ScanPnm {
  char kind = 0;
  int width = 0, height = 0, maxval = 1;
  std::string data;
  // Red, green, blue of a pixel as bytes (the high byte of 16-bit samples; P4: 1 is black).
  // scanimage writes each line as the scanner sent it, padding and all: a row's bytes are the
  // data's length by the height.
  uint32_t Rgb(int x, int y) const {
    const size_t row = data.size() / static_cast<size_t>(height);
    if (kind == '4') {
      const bool black = (static_cast<uint8_t>(data[row * static_cast<size_t>(y) + static_cast<size_t>(x / 8)]) >> (7 - x % 8)) & 1;
      return black ? 0 : 0xFFFFFF;
    }
    const int channels = kind == '6' ? 3 : 1, bytes = maxval > 255 ? 2 : 1;
    const size_t at = row * static_cast<size_t>(y) + static_cast<size_t>(x) * static_cast<size_t>(channels * bytes);
    uint32_t v[3];
    for (int c = 0; c < 3; ++c)
      v[c] = static_cast<uint8_t>(data[at + static_cast<size_t>((channels == 3 ? c : 0) * bytes)]);
    return v[0] | v[1] << 8 | v[2] << 16;
  }
};

ScanPnm ReadScanPnm(const std::string& bytes) {
  ScanPnm p;
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  p.kind = magic.size() == 2 ? magic[1] : 0;
  auto next = [&in] {
    std::string word;
    while (in >> word)
      if (word[0] == '#') std::getline(in, word);
      else return std::stoi(word);
    return 0;
  };
  p.width = next();
  p.height = next();
  if (p.kind != '4') p.maxval = next();
  in.get();
  p.data.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

uint32_t ScanDibRgb(const dib& d, int x, int y) {
  const uint32_t v = getpixel(d, x, y);
  if (DibBitCount(d) > 8) return v;
  const RGBQUAD& q = d.pmi->bmiColors[v];
  return q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
}

dib ScanWithTestBackend(const SaneOptions& options, std::string& error, bool& cancelled, const std::function<bool()>& abort = {}) {
  TSaneLibrary sane;
  EXPECT_TRUE(sane.Ok()) << sane.Error();
  TScanner scanner;
  if (!scanner.Open("test")) {
    error = scanner.Error();
    return {};
  }
  for (const auto& [k, v] : options)
    if (!scanner.SetOption(k, v)) {
      error = scanner.Error();
      return {};
    }
  dib d = scanner.Acquire(abort, {}, cancelled);
  error = scanner.Error();
  return d;
}

}  // namespace

TEST_F(SaneScanner, ListsOnlyTheConfiguredBackend) {
  TSaneLibrary sane;
  ASSERT_TRUE(sane.Ok()) << sane.Error();
  std::vector<TScanDevice> devices;
  ASSERT_TRUE(sane.Devices(devices)) << sane.Error();
  ASSERT_FALSE(devices.empty());
  for (const TScanDevice& d : devices) EXPECT_EQ(d.name.rfind("test:", 0), 0u) << d.name;
}

TEST_F(SaneScanner, PixelsEqualScanimageInEveryMode) {
  const struct {
    const char* name;
    SaneOptions options;
    int bits;
  } cases[] = {
      {"grey 8", SmallScan({{"mode", "Gray"}, {"depth", "8"}}), 8},
      {"grey 16", SmallScan({{"mode", "Gray"}, {"depth", "16"}}), 8},
      {"grey 1", SmallScan({{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Grid"}}), 1},
      {"colour 8", SmallScan({{"mode", "Color"}, {"depth", "8"}}), 24},
      {"colour 16", SmallScan({{"mode", "Color"}, {"depth", "16"}}), 24},
      {"three passes", SmallScan({{"mode", "Color"}, {"three-pass", "yes"}, {"three-pass-order", "GBR"}}), 24},
      {"hand scanner", SmallScan({{"mode", "Gray"}, {"hand-scanner", "yes"}}), 8},
      {"padded lines", SmallScan({{"mode", "Color"}, {"ppl-loss", "7"}}), 24},
      {"small reads", SmallScan({{"mode", "Color"}, {"read-limit", "yes"}, {"read-limit-size", "37"}}), 24},
  };
  for (const auto& c : cases) {
    std::string error;
    bool cancelled = false;
    dib d = ScanWithTestBackend(c.options, error, cancelled);
    ASSERT_TRUE(d.poi) << c.name << ": " << error;
    EXPECT_EQ(DibBitCount(d), c.bits) << c.name;
    std::vector<std::string> argv{"scanimage", "-d", "test", "--format=pnm"};
    for (const auto& [k, v] : c.options) {
      if (k == "br-x" || k == "br-y") argv.insert(argv.end(), {k == "br-x" ? "-x" : "-y", v});
      else argv.push_back("--" + k + "=" + v);
    }
    const testsupport::CommandResult oracle = testsupport::Run(argv);
    ASSERT_EQ(oracle.status, 0) << c.name;
    const ScanPnm pnm = ReadScanPnm(oracle.out);
    ASSERT_EQ(DibWidth(d), pnm.width) << c.name;
    ASSERT_EQ(DibHeight(d), pnm.height) << c.name;
    int wrong = 0;
    for (int y = 0; y < pnm.height; ++y)
      for (int x = 0; x < pnm.width; ++x) wrong += ScanDibRgb(d, x, y) != pnm.Rgb(x, y);
    EXPECT_EQ(wrong, 0) << c.name;
    FreeDib(d);
  }
}

TEST_F(SaneScanner, DeviceErrorsCancelAndEscape) {
  std::string error;
  bool cancelled = false;
  // A jam: the library's own words.
  dib d = ScanWithTestBackend(SmallScan({{"read-return-value", "SANE_STATUS_JAMMED"}}), error, cancelled);
  EXPECT_FALSE(d.poi);
  EXPECT_FALSE(cancelled);
  EXPECT_NE(error.find("jammed"), std::string::npos) << error;
  // Cancelled by the device: no error.
  d = ScanWithTestBackend(SmallScan({{"read-return-value", "SANE_STATUS_CANCELLED"}}), error, cancelled);
  EXPECT_FALSE(d.poi);
  EXPECT_TRUE(cancelled);
  // Escape between two reads.
  int polls = 0;
  d = ScanWithTestBackend(SmallScan({{"read-limit", "yes"}, {"read-limit-size", "16"}}), error, cancelled, [&polls] { return ++polls == 3; });
  EXPECT_FALSE(d.poi);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(polls, 3);
  // SaneOptions: unknown names and values refused with the reason, the scan not started.
  d = ScanWithTestBackend({{"no-such-option", "1"}}, error, cancelled);
  EXPECT_FALSE(d.poi);
  EXPECT_NE(error.find("no option no-such-option"), std::string::npos) << error;
  d = ScanWithTestBackend({{"resolution", "lots"}}, error, cancelled);
  EXPECT_NE(error.find("takes a number"), std::string::npos) << error;
  d = ScanWithTestBackend({{"mode", "Red"}}, error, cancelled);
  EXPECT_NE(error.find("mode: "), std::string::npos) << error;
  // A device that is not there.
  TSaneLibrary sane;
  TScanner scanner;
  EXPECT_FALSE(scanner.Open("nosuchbackend:0"));
  EXPECT_FALSE(scanner.Error().empty());
}

TEST_F(SaneScanner, ChoicesForTheScanDialog) {
  TSaneLibrary sane;
  TScanner scanner;
  ASSERT_TRUE(scanner.Open("test"));
  const TScanChoice mode = scanner.Choice("mode");
  ASSERT_TRUE(mode.present);
  EXPECT_EQ(mode.values, (std::vector<std::string>{"Gray", "Color"}));
  EXPECT_EQ(mode.current, "Gray");
  const TScanChoice resolution = scanner.Choice("resolution");
  ASSERT_TRUE(resolution.present);
  EXPECT_TRUE(resolution.values.empty());
  EXPECT_EQ(resolution.min, 1);
  EXPECT_EQ(resolution.max, 1200);
  EXPECT_FALSE(scanner.Choice("three-pass").present);  // inactive in grey
  EXPECT_FALSE(scanner.Choice("nothing").present);
}
