#include "app/ProgramOptions.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vellumor {

namespace {

// First field of each group A..AR; a group runs up to the next one's first field.
constexpr std::array<int, 44> kGroupStarts{3,  4,  5,  6,  7,  8,  11, 16, 18, 19, 20, 21, 22, 23, 24,
                                           26, 38, 41, 43, 44, 45, 47, 53, 54, 56, 57, 58, 64, 65, 66,
                                           67, 68, 69, 70, 71, 72, 73, 74, 77, 78, 79, 80, 81, 82};

// What a control allows; values outside keep their default.
constexpr double kMinPrintValue = 1, kMaxPrintValue = 100000;
constexpr double kMinFieldSize = 0.01, kMaxFieldSize = 100000;
constexpr int32_t kMinPanelSize = 0, kMaxPanelSize = 10000;
constexpr int32_t kTextFillModes = 4;

bool InRange(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }


constexpr auto Any = [](auto) { return true; };
constexpr auto Finite = [](double v) { return std::isfinite(v); };

// Walks the fields in file order with one call per field, so that writing and reading share the
// layout. IO provides Int (Int32), Bool32 (Boolean as Int32), Byte, Bool (Boolean as one byte),
// Double, Float (a 32-bit float stored as Double) and WString; the last argument of a number says
// which values its control allows (the reader keeps the default for any other).
template <class IO>
void VisitFields(IO& io, TProgramOptions& o) {
  auto printValue = [](double v) { return InRange(v, kMinPrintValue, kMaxPrintValue); };
  auto fieldSize = [](double v) { return InRange(v, kMinFieldSize, kMaxFieldSize); };
  auto panelSize = [](int32_t v) { return v >= kMinPanelSize && v <= kMaxPanelSize; };
  io.Int(1, o.reserved, Any);
  io.Int(2, o.showpanel, Any);
  io.Int(3, o.language, Any);
  io.Bool32(4, o.showpdf);
  io.Int(5, o.textcolor, Any);
  io.Int(6, o.englishmm, Any);
  io.Bool32(7, o.addarial);
  io.Double(8, o.printdpi, printValue);
  io.Double(9, o.printzoom, printValue);
  io.Int(10, o.printscaletopage, Any);
  io.Double(11, o.printmovex, Finite);
  io.Double(12, o.printmovey, Finite);
  io.Double(13, o.printmarginx, Finite);
  io.Double(14, o.printmarginy, Finite);
  io.Bool(15, o.printusephysicalres);
  io.Bool(16, o.scanmultiple);
  io.Bool(17, o.divideforms);
  io.Bool(18, o.hinttodivide);
  io.Bool(19, o.scanusingwia);
  io.Bool(20, o.compressasjpeg);
  io.Bool(21, o.selectionsurround);
  io.Bool(22, o.showsplash);
  io.Bool(23, o.usecmyk);
  io.Int(24, o.shape1color, Any);
  io.Int(25, o.shape2color, Any);
  for (int i = 0; i < 12; ++i) io.Float(26 + i, o.predefsizes[static_cast<size_t>(i)], fieldSize);
  io.WString(38, o.subject);
  io.Bool(39, o.othersubject);
  io.WString(40, o.message);
  io.Bool(41, o.showerrormessages);
  io.Bool(42, o.rulers);
  io.Bool(43, o.shownetwork);
  io.Bool(44, o.donotfillonstartup);
  io.Bool(45, o.addtextembed);
  io.Bool(46, o.fontembed);
  io.Double(47, o.pagespreviewzoom, Finite);
  io.Double(48, o.bookmarkspreviewzoom, Finite);
  io.Bool(49, o.smallicons);
  io.Bool(50, o.showstatusbar);
  io.Bool(51, o.showtoolmenu);
  io.Bool(52, o.showtoolbar);
  io.Bool(53, o.showshading);
  io.Bool(54, o.addtextunicode);
  io.Bool(55, o.fontunicode);
  io.Bool(56, o.showpagesizedialog);
  io.Double(57, o.bwthreshold, Finite);
  for (int i = 0; i < 6; ++i) io.Int(58 + i, o.panelsizes[static_cast<size_t>(i)], panelSize);
  io.Byte(64, o.selectionfilter);
  io.Double(65, o.jpegcompression, Finite);
  io.Bool(66, o.saveundoeverychar);
  io.Bool(67, o.embedallnewfonts);
  io.Double(68, o.defaultzoom, Finite);
  io.Bool(69, o.donotusegdiplus);
  io.Double(70, o.linewidth, Finite);
  io.Bool(71, o.nevershowborder);
  io.Bool(72, o.noiconsinmainmenu);
  io.Bool(73, o.useformgrid);
  io.Int(74, o.addtextcolor2, Any);
  io.Double(75, o.addtextlinewidth, Finite);
  io.Int(76, o.addtextfillmode, [](int32_t v) { return v >= 0 && v < kTextFillModes; });
  io.Bool(77, o.addstamptoallpages);
  io.Bool(78, o.createbackupcopy);
  io.Bool(79, o.showvertexes);
  io.Double(80, o.style, Finite);
  io.Bool(81, o.showtransparent);
  io.Bool(82, o.streifenbilder);
}

class TWriter {
 public:
  std::string out;
  template <class Check>
  void Int(int, int32_t v, Check) { Put(static_cast<uint32_t>(v), 4); }
  void Bool32(int, bool v) { Put(v ? 1 : 0, 4); }
  void Byte(int, uint8_t v) { Put(v, 1); }
  void Bool(int, bool v) { Put(v ? 1 : 0, 1); }
  template <class Check>
  void Double(int, double v, Check) { Put(std::bit_cast<uint64_t>(v), 8); }
  template <class Check>
  void Float(int n, float v, Check check) { Double(n, static_cast<double>(v), check); }
  void WString(int, const std::u16string& s) {
    Put(static_cast<uint32_t>(s.size()), 4);
    for (char16_t c : s) Put(c, 2);
  }

 private:
  void Put(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
};

// Reads while the bytes last. Before the first field of a group it stops, without failing, when
// the file has ended; a field cut short, or a string count that is negative or larger than what
// is left, fails the reading. A field read whole is stored only when its control allows it.
class TReader {
 public:
  TReader(std::string_view bytes, TOptionsReadResult& result) : bytes_(bytes), r_(result) {}

  template <class Check>
  void Int(int n, int32_t& v, Check ok) {
    uint64_t raw;
    if (Take(n, 4, raw)) Store(n, v, static_cast<int32_t>(static_cast<uint32_t>(raw)), ok);
  }
  void Bool32(int n, bool& v) {
    uint64_t raw;
    if (Take(n, 4, raw)) Store(n, v, raw != 0, Any);
  }
  void Byte(int n, uint8_t& v) {
    uint64_t raw;
    if (Take(n, 1, raw)) Store(n, v, static_cast<uint8_t>(raw), Any);
  }
  void Bool(int n, bool& v) {
    uint64_t raw;
    if (Take(n, 1, raw)) Store(n, v, raw != 0, Any);
  }
  template <class Check>
  void Double(int n, double& v, Check ok) {
    uint64_t raw;
    if (Take(n, 8, raw)) Store(n, v, std::bit_cast<double>(raw), ok);
  }
  // The value is checked as read, then narrowed to the 32-bit float the program holds.
  template <class Check>
  void Float(int n, float& v, Check ok) {
    uint64_t raw;
    if (!Take(n, 8, raw)) return;
    const double d = std::bit_cast<double>(raw);
    const bool usable = ok(d);
    if (usable) v = static_cast<float>(d);
    Done(n, usable);
  }
  void WString(int n, std::u16string& s) {
    uint64_t raw;
    if (!Take(n, 4, raw)) return;
    const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(raw));
    if (count < 0 || static_cast<uint64_t>(count) * 2 > bytes_.size() - pos_) {
      Fail();
      return;
    }
    std::u16string text(static_cast<size_t>(count), u'\0');
    for (char16_t& c : text) {
      c = static_cast<char16_t>(static_cast<uint8_t>(bytes_[pos_]) | (static_cast<uint8_t>(bytes_[pos_ + 1]) << 8));
      pos_ += 2;
    }
    s = std::move(text);
    Done(n, true);
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool stopped_ = false;
  TOptionsReadResult& r_;

  bool Take(int n, size_t size, uint64_t& raw) {
    if (stopped_) return false;
    if (n > 2 && OptionFieldGroup(n) != OptionFieldGroup(n - 1) && pos_ >= bytes_.size()) {
      stopped_ = true;  // the file ends before this group: it and all after it keep defaults
      return false;
    }
    if (bytes_.size() - pos_ < size) {
      // Fields 1 and 2 are always attempted; a file too short for them is no damage.
      if (n <= 2)
        stopped_ = true;
      else
        Fail();
      return false;
    }
    raw = 0;
    for (size_t i = 0; i < size; ++i) raw |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += size;
    return true;
  }
  template <class T, class Check>
  void Store(int n, T& field, T value, Check ok) {
    const bool usable = ok(value);
    if (usable) field = value;
    Done(n, usable);
  }
  void Done(int n, bool usable) {
    r_.fieldsread = n;
    r_.usable[static_cast<size_t>(n - 1)] = usable;
  }
  void Fail() {
    stopped_ = true;
    r_.failed = true;
  }
};

}  // namespace

int OptionFieldGroup(int field) {
  int group = 0;
  for (size_t g = 0; g < kGroupStarts.size(); ++g)
    if (field >= kGroupStarts[g]) group = static_cast<int>(g) + 1;
  return group;
}

std::string WriteProgramOptions(const TProgramOptions& options) {
  TWriter writer;
  TProgramOptions copy = options;
  VisitFields(writer, copy);
  return std::move(writer.out);
}

TOptionsReadResult ReadProgramOptions(std::string_view bytes, TProgramOptions& options) {
  TOptionsReadResult result;
  TReader reader(bytes, result);
  VisitFields(reader, options);
  return result;
}

}  // namespace vellumor
