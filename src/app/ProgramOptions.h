// The persisted option set of "veloptions.dat": 82 values one after another, little-endian, no
// header, no version and no checksum. Versions of the program differ only in how many values they
// append, so a reader takes the values group by group while the file has not ended, and a group
// the file does not reach keeps its default.
//
// This unit only turns the values into bytes and back; the main window gathers them from its
// actions and controls (SaveOptions) and applies them (LoadOptions).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

// The program's millimetre-to-inch divisor, a 32-bit float (not exactly 25.4).
inline constexpr float kMmPerInch = 25.39995f;

inline constexpr int kOptionFieldCount = 82;

struct TProgramOptions {
  int32_t reserved = 0;              // 1
  int32_t showpanel = 0;             // 2: 1 = the maker's panel is shown
  int32_t language = 0;              // 3: interface language 0..19
  bool showpdf = true;               // 4: "Show PDF file after saving" (written as Int32)
  int32_t textcolor = 0;             // 5: colour value 0x00BBGGRR of new text
  int32_t englishmm = 0;             // 6: 1 = "English (mm)"
  bool addarial = true;              // 7 (written as Int32)
  double printdpi = 150;             // 8
  double printzoom = 100;            // 9
  int32_t printscaletopage = 0;      // 10
  double printmovex = 0, printmovey = 0, printmarginx = 0, printmarginy = 0;  // 11..14
  bool printusephysicalres = false;  // 15
  bool scanmultiple = true;          // 16
  bool divideforms = false;          // 17
  bool hinttodivide = true;          // 18
  bool scanusingwia = true;          // 19
  bool compressasjpeg = true;        // 20
  bool selectionsurround = false;    // 21
  bool showsplash = true;            // 22
  bool usecmyk = false;              // 23
  int32_t shape1color = 0x000000;    // 24: line colour
  int32_t shape2color = 0x00FFFF;    // 25: fill colour (yellow)
  // 26..37: predefined sizes of new fields and stamps in inches, held as 32-bit floats.
  std::array<float, 12> predefsizes{2.0f, 6 / kMmPerInch, 6 / kMmPerInch, 6 / kMmPerInch, 2.0f, 6 / kMmPerInch,
                                    2.0f, 1.0f, 3.0f, 1.0f, 1.0f, 1.0f};
  std::u16string subject = u"PDF file";                  // 38
  bool othersubject = false;                             // 39: "Use other subject line:"
  std::u16string message = u"I send you this pdf file";  // 40
  bool showerrormessages = false;                        // 41
  bool rulers = false;                                   // 42
  bool shownetwork = true;                               // 43
  bool donotfillonstartup = false;                       // 44
  bool addtextembed = false, fontembed = false;          // 45, 46
  double pagespreviewzoom = 60, bookmarkspreviewzoom = 60;  // 47, 48
  bool smallicons = false;                               // 49
  bool showstatusbar = true, showtoolmenu = true, showtoolbar = true;  // 50..52
  bool showshading = true;                               // 53
  bool addtextunicode = false, fontunicode = false;      // 54, 55
  bool showpagesizedialog = false;                       // 56
  double bwthreshold = 50;                               // 57
  // 58..63: file tree width, preferred-folder panel height, page list width, bookmark tree
  // width, and the add-pages window's file tree width and preferred-folder list height.
  std::array<int32_t, 6> panelsizes{241, 97, 263, 241, 241, 97};
  uint8_t selectionfilter = 0;                           // 64: 0..7
  double jpegcompression = 15;                           // 65
  bool saveundoeverychar = false;                        // 66
  bool embedallnewfonts = false;                         // 67
  double defaultzoom = 100;                              // 68: written as a whole number
  bool donotusegdiplus = true;                           // 69
  double linewidth = 1;                                  // 70
  bool nevershowborder = false;                          // 71
  bool noiconsinmainmenu = false;                        // 72
  bool useformgrid = false;                              // 73
  int32_t addtextcolor2 = 0;                             // 74
  double addtextlinewidth = 0.3;                         // 75
  int32_t addtextfillmode = 0;                           // 76
  bool addstamptoallpages = false;                       // 77
  bool createbackupcopy = true;                          // 78
  bool showvertexes = true;                              // 79
  double style = 0;                                      // 80: style number 0..21
  bool showtransparent = true;                           // 81
  bool streifenbilder = false;                           // 82
};

// What a reading yielded: how many fields (from field 1, in file order) were read whole, which of
// those are usable, and whether a group broke off inside (a damaged file, which the caller reports).
struct TOptionsReadResult {
  int fieldsread = 0;
  bool failed = false;
  // usable[n - 1] for field n: read, and finite and inside what its control allows. A value that
  // is not keeps its default.
  std::array<bool, kOptionFieldCount> usable{};
  bool Has(int field) const { return field >= 1 && field <= fieldsread && usable[static_cast<size_t>(field - 1)]; }
};

// The file's bytes in table order; the same options always give the same bytes.
std::string WriteProgramOptions(const TProgramOptions& options);
// Reads the fields of `bytes` into `options`; fields not read, and fields that fail their range
// check, keep what `options` held.
TOptionsReadResult ReadProgramOptions(std::string_view bytes, TProgramOptions& options);

// The group (1 = "A" .. 44 = "AR") of a field; fields 1 and 2 belong to none (0).
int OptionFieldGroup(int field);

}  // namespace vellumor
