// Pages as one RTF document for word processors: every page a section of its own paper size,
// paths and pictures as shapes behind the text, the text runs as paragraphs (one per line) with
// exact line spacing, indents, tab stops and every character a group of its own carrying colour,
// size, horizontal scaling, spacing and vertical shift.
//
// The body is written first (into a file of the caller's) and the header last, because the
// colour table lists the colours of every page written.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/TextExportPage.h"

namespace vellumor {

// Character widths and descent of the measuring face at an em of 1000 pixels.
class TRtfMeasure {
 public:
  virtual ~TRtfMeasure() = default;
  // Width in pixels; 0 or less when it cannot be measured.
  virtual double CharWidth(char16_t c, bool bold, bool italic) = 0;
  // Descent in pixels, positive below the baseline.
  virtual double Descent(bool bold, bool italic) = 0;
};

// The text in the file's code page (Windows-1252): "\", "{" and "}" escaped, a character above
// code 128 as "\u", its code and the character in the code page.
std::string RtfEscape(char16_t c);

// A number for the file: rounded to the nearest integer (halves to even), truncated toward zero.
int64_t RtfRound(double v);
int64_t RtfTrunc(double v);

// The output buffer: strings are appended whole; a buffer longer than 80 characters goes out as
// one line.
class TRtfOutput {
 public:
  using TLineSink = std::function<void(std::string_view line)>;
  explicit TRtfOutput(TLineSink sink) : sink_(std::move(sink)) {}
  void Put(std::string_view s);
  void Flush();
  std::string& Buffer() { return buf_; }

 private:
  TLineSink sink_;
  std::string buf_;
};

class TRtfWriter {
 public:
  // `body` receives the lines of the body (pages and the closing brace).
  TRtfWriter(TRtfMeasure& measure, TRtfOutput::TLineSink body);
  // Writes one page: `first` for the range's first page. The page's objects are reordered,
  // filtered and moved as the writing needs.
  void WritePage(TExportPage& page, bool first);
  // Ends the document ("}").
  void Finish();
  // The header lines ("{\rtf1\ansi" and the colour table), each followed by CR LF: they come
  // before the body in the file.
  std::string Header() const;
  // The colour table so far: black, white, then every colour in order of first use.
  const std::vector<uint32_t>& Colors() const { return colors_; }
  // The index of a colour in the table; 0 when it is not there.
  int32_t ColorIndex(uint32_t color) const;
  // The alignment passes' bounds.
  int32_t maxpasses = 21;
  std::chrono::milliseconds passtime{4000};

 private:
  void AddColor(uint32_t color);
  void PathShape(const TExportObject& o, const TExportPage& page);
  void PictureShape(const TExportObject& o, const TExportPage& page);
  void PictureBlock(const TExportPicture& pic, double width, double height);
  void TextFlow(TExportPage& page, double visx0, double visy1);

  TRtfMeasure& measure_;
  TRtfOutput out_;
  std::vector<uint32_t> colors_{0, 0xFFFFFF};
};

// The Windows metafile of a picture: the header, the window's origin and extent, one stretched
// device-independent bitmap (source copy) filling width x height pixels, the end record. Empty
// when it cannot be made.
std::vector<uint8_t> PictureMetafile(const TExportPicture& pic, int32_t width, int32_t height);

}  // namespace vellumor
