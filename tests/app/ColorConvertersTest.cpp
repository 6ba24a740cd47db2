// The main window chooses its colour converters when it is made: colour-managed with the CMYK
// profile in the settings folder, the plain formulas without it; the transforms go with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainForm.h"
#include "app/Texts.h"

using namespace vellumor;
namespace fs = std::filesystem;

TEST(MainWindowColorConverters, ProfileInTheSettingsFolder) {
  const fs::path profile = fs::path(SettingsFolder().toStdU16String()) / kCmykProfileName;
  fs::remove(profile);
  {
    TMainForm form;
    EXPECT_FALSE(form.uselcms);
    EXPECT_EQ(form.CMYKTORGB, &CmykToRgbPlain);
    EXPECT_EQ(form.RGBTOCMYK, &RgbToCmykPlain);
  }
  fs::create_directories(profile.parent_path());
  // A CMYK profile from a Debian package under the name the program looks for.
  fs::copy_file("/usr/share/color/icc/ghostscript/default_cmyk.icc", profile, fs::copy_options::overwrite_existing);
  {
    TMainForm form;
    EXPECT_TRUE(form.uselcms);
    EXPECT_EQ(form.CMYKTORGB, &CmykToRgbLcms);
    EXPECT_EQ(form.RGBTOCMYK, &RgbToCmykLcms);
    uint8_t r = 0, g = 0, b = 0;
    form.CMYKTORGB(100, 50, 0, 128, r, g, b);
    EXPECT_NE((std::array<int, 3>{r, g, b}), (std::array<int, 3>{27, 77, 127}));  // not the plain formula
  }
  fs::remove(profile);
  // The window is gone and with it the transforms: the converter computes the plain formula.
  uint8_t r = 0, g = 0, b = 0;
  CmykToRgbLcms(100, 50, 0, 128, r, g, b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{27, 77, 127}));
}
