// Our own CCITT group 4 (ITU-T T.6) encoder, in place of the fax encoding library the inline-image
// writer calls. Rows go in whole (or as runs of one colour, in the library's calling order);
// the result holds nothing but the coded image and its EOFB, which a reader decodes with
// /K -1, /Columns width, /Rows height and /BlackIs1 false back into the same pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace vellumor {

class CcittG4Encoder {
 public:
  // The file closeccittfile writes the coded image to; false when it cannot be created.
  bool openccittfile(const std::filesystem::path& file);
  // Starts an image of width pixels per row; earlier output is dropped.
  void g4j_initialize(int32_t width, int32_t height);
  // A run of white or black pixels on the current row.
  void g4j_encode_white(int32_t run);
  void g4j_encode_black(int32_t run);
  // Ends the current row: pixels past the width are dropped, missing ones are white.
  void g4j_encode_new_row();
  // One whole row: width pixels packed 8 per byte, the leftmost in the most significant bit; a 1
  // bit is black when setIsBlack, else white.
  void g4j_encode_row(const uint8_t* row, bool setIsBlack);
  // The end-of-facsimile-block code (two EOLs), then zero bits to the byte boundary.
  void g4j_encode_EOFB();
  // Writes the coded image into the file of openccittfile; false when that fails.
  bool closeccittfile();

  const std::vector<uint8_t>& data() const { return out_; }
  std::vector<uint8_t> TakeData() { return std::move(out_); }

 private:
  void PutBits(uint32_t bits, int length);
  void PutRun(bool black, int64_t run);
  void EncodeRow();  // the changes in cur_ against ref_, then cur_ becomes ref_

  int32_t width_ = 0;
  std::vector<int32_t> cur_, ref_;  // positions where the colour changes, white before the first
  int64_t x_ = 0;                   // pixels given for the current row so far
  bool black_ = false;              // colour of the last of them
  std::vector<uint8_t> out_;
  uint64_t acc_ = 0;
  int nacc_ = 0;
  std::ofstream file_;
};

// A whole picture coded at once: height rows of width pixels, the top row at topRow and each next
// row stride bytes on (negative for bottom-up storage), then EOFB. setIsBlack as for
// g4j_encode_row.
std::vector<uint8_t> CcittG4EncodeImage(const uint8_t* topRow, int64_t stride, int32_t width, int32_t height,
                                        bool setIsBlack);

}  // namespace vellumor
