// Picture tests of both programs (with or without a window): a one-page file drawing the images
// given, opened after qpdf has checked it, and a picture record decoded as the painter's first
// drawing decodes it; pixels read as red + green x 256 + blue x 65536.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "images/PictureRec.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

namespace testsupport {

// A one-page file drawing every image given (objects from 5 on, in order), then the extra objects.
inline std::string PicturesFile(const std::vector<std::string>& pictures, const std::vector<std::string>& extra = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string names, draws;
  for (size_t i = 0; i < pictures.size(); ++i) {
    names += " /Im" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    draws += "q 10 0 0 10 0 0 cm /Im" + std::to_string(i) + " Do Q\n";
  }
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject <<" + names +
        " >> >> >>");
  d.Add(minipdf::Stream("", draws));
  for (const std::string& p : pictures) d.Add(p);
  for (const std::string& e : extra) d.Add(e);
  return d.Build();
}

// Palette entry i of a decoded picture, read as the pixels are.
inline uint32_t PaletteColour(const vellumor::dib& d, int i) {
  const vellumor::RGBQUAD& q = d.pmi->bmiColors[i];
  return q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
}

inline std::string Image(const std::string& dict, const std::string& data) {
  return minipdf::Stream("/Type /XObject /Subtype /Image " + dict, data);
}

// Colour of a pixel (x from the left, y from the top).
inline uint32_t Colour(const vellumor::dib& d, int32_t x, int32_t y) {
  const uint32_t v = vellumor::getpixel(d, x, y);
  if (vellumor::DibBitCount(d) > 8) return v;
  const vellumor::RGBQUAD& q = d.pmi->bmiColors[v];
  return q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
}

inline uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

// Opens picture files into a document of type Doc (the document alone or the main window).
template <class Doc>
class PictureDocumentTest : public ::testing::Test {
 protected:
  void Open(const std::string& pdf) {
    const auto file = dir_ / "pictures.pdf";
    WriteBytes(file, pdf);
    const CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
    ASSERT_EQ(check.status, 0) << check.out;
    ASSERT_TRUE(form_.openthePDFnow(file));
  }

  // The record of object obj, decoded.
  vellumor::TBild& Decoded(int32_t obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i) {
      if (form_.bilder[i].obj != obj || form_.bilder[i].bildisasmask) continue;
      form_.bilder.GetObject(i);
      form_.LoadOnePicture();
      return form_.bilder[i];
    }
    ADD_FAILURE() << "no record of object " << obj;
    static vellumor::TBild none;
    return none;
  }

  Doc form_;
  TempDir dir_;
};

}  // namespace testsupport
