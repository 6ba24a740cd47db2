// The flip-pages site's arithmetic: picture counts, the template's placeholder, the shading of
// spine and edges and the turned-up corner, and copies that keep their times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "export/FlipPagesSite.h"
#include "support/TestSupport.h"

using namespace vellumor;

// The picture count is the number of pages rounded up to an even one, so pages 1 to 3 need 4 and a
// single page 2. The template receives pictures / 2 + 1, which is 3 for 4 pictures and 6 for 10,
// at each place of the placeholder.
TEST(FlipPages, CountsAndPlaceholder) {
  const struct {
    int32_t first, last, pictures;
    const char* spreads;
  } cases[] = {{1, 3, 4, "3"}, {1, 2, 2, "2"}, {5, 5, 2, "2"}, {1, 1, 2, "2"}, {1, 10, 10, "6"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FlipPictureCount(c.first, c.last), c.pictures) << c.first << "-" << c.last;
    EXPECT_EQ(FlipCatalog("a %%ANZPAGES%% b %%ANZPAGES%%", c.pictures),
              std::string("a ") + c.spreads + " b " + c.spreads);
  }
  EXPECT_EQ(FlipPictureName(0, false), "catalogpage0.jpg");
  EXPECT_EQ(FlipPictureName(5, true), "catalogpageflip5.jpg");
}

namespace {

// A white picture of 100 by 100 pixels with 400 bytes per row. The rows point into the vector
// declared before them, so that order must stay and a copy would still refer to the old pixels.
struct TWhitePicture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(100 * 100 * 4, 255);
  TFlipRows rows{pixels.data(), 400, 100, 100, 4};
  int At(int x, int y) const {
    const uint8_t* p = &pixels[static_cast<size_t>(y * 400 + x * 4)];
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    return p[0];
  }
};

}  // namespace

TEST(FlipPages, SpineEdgesAndCorner) {
  const struct {
    int32_t n;
    int x, y, shaded;
  } spine[] = {
      {1, 0, 50, 192},  {1, 50, 50, 255}, {1, 99, 50, 192}, {1, 50, 0, 192}, {1, 50, 5, 223},  {1, 50, 99, 192},
      {2, 99, 50, 192}, {2, 0, 50, 192},  {2, 50, 50, 254}, {2, 95, 50, 197},
  };
  for (const auto& c : spine) {
    // The shading changes the pixels in place, so each probe starts from a new white picture.
    TWhitePicture p;
    ShadeFlipPage(p.rows, c.n);
    EXPECT_EQ(p.At(c.x, c.y), c.shaded) << c.n << " at " << c.x << "," << c.y;
  }
  // The turned corner is mirrored between odd and even pictures: 236 appears at 40,40 in picture 1
  // and at 60,40 in picture 2.
  const struct {
    int32_t n;
    int x, y, grey;
  } corner[] = {
      {1, 99, 99, 255}, {1, 60, 60, 255}, {1, 40, 40, 236}, {1, 20, 20, 255}, {1, 40, 10, 255},
      {2, 60, 40, 236}, {2, 0, 99, 255},  {2, 81, 40, 255},
  };
  for (const auto& c : corner) {
    TWhitePicture p;
    TurnFlipCorner(p.rows, c.n);
    EXPECT_EQ(p.At(c.x, c.y), c.grey) << c.n << " at " << c.x << "," << c.y;
  }
}

TEST(FlipPages, CopyKeepsTheTimes) {
  testsupport::TempDir dir;
  std::string bytes(5000, 'x');
  // A different last byte lets the comparison notice a copy that is cut short.
  bytes[4999] = 'y';
  testsupport::WriteBytes(dir / "a.gif", bytes);
  // The two entries are access and modification time, set far enough back that a newly written
  // file cannot have them by chance.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.gif").c_str(), old, 0), 0);
  ASSERT_TRUE(CopyFileKeepTimes(dir / "a.gif", dir / "b.gif"));
  EXPECT_EQ(testsupport::ReadText(dir / "b.gif"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "b.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_FALSE(CopyFileKeepTimes(dir / "missing.gif", dir / "c.gif"));
  // A source that cannot be read must not leave an empty target behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "c.gif"));
  EXPECT_FALSE(CopyFileKeepTimes(dir / "a.gif", dir / "no" / "d.gif"));
}
