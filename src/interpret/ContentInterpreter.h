// The content interpreter: one run over a decoded content stream (a page, a form, a pattern
// cell, an appearance, a Type3 glyph), turning its operators into page objects (ttext) in page
// units with the graphics state applied.
//
// The state of a run lives in one TContentInterpreter; the operator routines work on it. The
// run reads tokens through the file cursor of a TPdfFile pointed at the content buffer, keeps
// the last seven tokens as a window (operands are found by their place before the operator) and
// appends the objects it makes to the output list. It needs no Qt: what it asks of the document
// and the window (resources by name, text widths, messages, converters) comes in TOptions, and
// the caller merges the objects into its own list afterwards.
//
// The routines live in topic files: ContentInterpreter.cpp (run, dispatch, operands, messages),
// ContentGraphics.cpp (matrix, colours, graphics states, save and restore, marked content),
// ContentPaths.cpp (path construction and painting), ContentText.cpp (text state and showing).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DynaArray.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "interpret/ColorConversion.h"
#include "interpret/PageObject.h"
#include "interpret/ResourceIndex.h"

namespace vellumor {

struct TFontRec;
class TEncodingCMap;
struct TInlineImageDict;
struct dib;

// An L*a*b* colour (rounded components) as a TColor.
using TLabToRGBFunction = std::function<uint32_t(double L, double a, double b)>;

// The rotation angle in degrees of a matrix whose first row is a, b: 0 for a zero row, else the
// angle of (a, b) from the x axis, negative below it.
double RotationAngle(double a, double b);

class TContentInterpreter {
 public:
  struct TOptions {
    int32_t thepage = 0;  // written into every object; resources are looked up for it
    bool setinitmatrix = false;
    TMatrixx initmat = IdentityMatrix();  // the CTM at the start when setinitmatrix is set
    bool setcolorfortype3 = false;        // start with setcol1 (stroke) and setcol2 (fill)
    uint32_t setcol1 = 0, setcol2 = 0;
    TCMYKTORGB cmyktorgb = CmykToRgbPlain;
    TLabToRGBFunction labtorgb;  // without it a Lab colour leaves the colour as it was
    // The page's resources by name; without an index no name resolves.
    TRunResources* resources = nullptr;
    // The tint transform of a Separation or DeviceN space (index in `colors`) for n inputs (up
    // to limits::kMaxFunctionInputs): writes at most that many outputs and returns how many
    // there are, 0 when it cannot be evaluated.
    std::function<int32_t(int32_t colorspace, const double* in, int32_t n, double* out)> tint;
    // Whether content governed by a property (index in `properties`) is visible.
    std::function<bool(int32_t property)> propertyvisible;
    // Width in pixels of one character in the measuring font of that face and style at a
    // height of 1000 pixels: the widths of characters no font record measures.
    std::function<double(const std::u16string& face, bool bold, bool italic, char16_t ch)> textwidth;
    std::u16string defaultface = u"Arial";  // the measuring face without a font record
    // One line for the error-message window; without it the run writes no messages.
    std::function<void(const std::u16string& line)> message;
    const bool* breaking = nullptr;  // ends the run after the current token when it becomes true
    // "Do" (ContentXObjects.cpp): whether a picture's own /OC lets it show; without the function
    // every picture shows.
    std::function<bool(int32_t picture)> picturevisible;
    // Splitting forms into the content: the buffer being run, which a split replaces, and the
    // decision. splitform(picture) gives the form's prepared content, or none to keep the form a
    // picture object. Without both no form is split.
    std::vector<uint8_t>* content = nullptr;
    std::function<const std::vector<uint8_t>*(int32_t picture)> splitform;
    // The buffer being run when it is not *content (a page's content that other pages share: a
    // split leaves it alone and puts the joined content into *content).
    const std::vector<uint8_t>* running = nullptr;
    // Inline images (ContentInlineImages.cpp): a line for the opening window's status list (an
    // unsupported filter), and a decoder of the data left after the pre-filters in place of the
    // image decoders, which fills the bitmap and answers whether it has pixels.
    std::function<void(const std::u16string& line)> status;
    std::function<bool(const TInlineImageDict& d, std::vector<uint8_t>& data, dib& out)> decodeimage;
    // Takes the objects made so far whenever the list holds `objectbatch` of them, and the rest at
    // the end; the run empties the list after it: a page's objects pass through instead of piling
    // up. No object is touched again once its operator is done, so a batch is complete.
    std::function<void(TDynaArray<ttext>& objects)> objectsdone;
    uint32_t objectbatch = 256;
  };

  TContentInterpreter(TPdfFile& file, TDynaArray<ttext>& ltexte, TOptions options);
  TContentInterpreter(const TContentInterpreter&) = delete;
  TContentInterpreter& operator=(const TContentInterpreter&) = delete;

  // Interprets len bytes at sbuf; the file's cursor is restored afterwards.
  void Run(const uint8_t* sbuf, int32_t len);

  // The font record the run left current (afont), nullptr for none; and the 0-based picture a
  // graphics state's soft mask made current, -1 for none.
  const TFontRec* CurrentFont() const { return afont_; }
  int32_t CurrentPicture() const { return currentpicture_; }
  // Forms split into the content by this run; options.content then holds the new buffer.
  int32_t Splits() const { return splits_; }

  // Reads the newest token and runs its operator.
  void DispatchOperator();

  // Text objects and text state.
  void BeginTextOperator();
  void EndTextOperator();
  void TextStateOperator();
  void TextMatrixOperator();
  // Graphics state and colours.
  void ConcatMatrixOperator();
  void ExtGStateOperator();
  void RgbColorOperator();
  void StrokeColorSpaceOperator();
  void FillColorSpaceOperator();
  void SetColorOperator();
  void StrokePatternOperator();
  void FillPatternOperator();
  void RectangleOperator();
  // Marked content.
  void BeginMarkedContentOperator();
  void BeginMarkedContentPropsOperator();
  void EndMarkedContentOperator();
  // Paths.
  void MoveLineToOperator();
  void CurveToOperator();
  void CurveToVOperator();
  void CurveToYOperator();
  void ClosePathOperator();
  void ClipOperator();
  void DashOperator();
  void PaintPathOperator();
  // Text showing.
  void ShowTextOperator();
  void SelectCurrentFont();
  // Save, restore and device colours.
  void SaveStateOperator();
  void RestoreStateOperator();
  void GrayColorOperator();
  void CmykColorOperator();
  // XObjects and inline images (ContentXObjects.cpp, ContentInlineImages.cpp).
  void XObjectOperator();
  void InlineImageOperator();

 private:
  // The window the messages show is the last seven tokens; operands reach further back, as far
  // as a DeviceN colour of the most colorants needs (ISO 32000-1, 8.6.6.5). The tokens lie in a
  // ring, so a new token moves none of them.
  static constexpr int kWindow = 7;
  static constexpr int kOperandReach = limits::kMaxFunctionInputs;
  static constexpr int kRing = 64;
  static_assert(kRing > kOperandReach && kRing >= kWindow && (kRing & (kRing - 1)) == 0);
  static constexpr uint32_t Slot(uint32_t i) { return i & (kRing - 1); }

  // What "q" saves and "Q" restores besides the path.
  struct TSavedState {
    bool fillpattern = false, strokepattern = false;
    int32_t pat0comp = 0, pat1comp = 0;
    TMatrixx gscm, ctm;
    uint32_t col1 = 0, col2 = 0;
    int32_t gstatenr = 0;
    float tc = 0, tw = 0, tz = 100, tr = 0, ts = 0, tl = 0, tfs = 1;
    std::u16string gstatename;
    std::string fontname;
    int32_t fillcs = -1, strokecs = -1;
    uint32_t pat0col = 0, pat1col = 0;
    int32_t pat0 = 0, pat1 = 0;
  };
  struct TSavedPath {
    std::unique_ptr<TPathList> path;
    float linewidth = 1;
    uint8_t linecap = 0, linejoin = 0;
    int32_t dashphase = 0;
    std::vector<float> dash;
  };
  // The font record's values the width computation reads, kept from the last font found.
  struct TFontSnapshot {
    int32_t fontnr = -1;
    int32_t firstchar = 0;
    std::array<float, 256> widths{};
    std::array<bool, 256> haswidth{};
    float missingwidth = 0;
    bool hasmissingwidth = false;
  };
  // The working state of one text-showing operator.
  struct TShowState;

  // --- operands (ContentInterpreter.cpp) ---
  // The operand `back` places before the operator (1 = the last one); empty past the reach.
  std::string_view Operand(int back) const;
  int32_t OperandOffset(int back) const;
  std::string_view OperatorToken() const { return window_[newest_]; }
  int32_t OperatorOffset() const { return offsets_[newest_]; }
  // The operand as a number; throws std::runtime_error (StrToFloatChecked's) when it is none.
  double Number(int back, int32_t location) const;
  // The operand as a number without an exception: false, and the error line listing the
  // operands from `first` back to `last`, when it is none.
  bool Read(int back, int32_t location, double& value, int first, int last);
  // A broken matrix operand read again without its last characters; 0 when nothing is a number.
  double ShortenedNumber(std::string_view text, int32_t location, bool listoperands);

  // --- messages ---
  bool Messages() const { return static_cast<bool>(options_.message); }
  void Message(const std::u16string& line);
  // An operand error line: "Exception", the failure text, 0, then the operands from `first`
  // back to `last` places before the operator (none when first is 0).
  void OperandError(const std::exception& e, int first = 0, int last = 0);

  // --- objects and common state ---
  ttext* AddObject(uint8_t kind);
  // The graphics-state and pattern references every object but "q"/"Q" markers carries.
  void SetReferences(ttext& o) const;
  void SetColor(bool strokeside, uint32_t color);
  void SetDeviceSpace(bool strokeside);
  uint32_t CmykColor(double c, double m, double y, double k) const;
  uint32_t LabColor(double L, double a, double b, uint32_t otherwise) const;
  void PatternColour(int32_t components, uint32_t& colour) const;
  void Type3GlyphOperator(bool uncoloured);
  void SkipInlineImage();

  // --- XObjects (ContentXObjects.cpp) ---
  // A picture object for the unit square under P, with the references of the state.
  ttext* AddPictureObject(const TMatrixx& p);
  // Replaces the "Do" just read by the form's content; false when the form stays a picture.
  bool SplitForm(int32_t picture, int32_t nameoffset);

  // Hands the batch of objects on and empties the list (objectsdone).
  void HandOnObjects();

  // --- paths (ContentPaths.cpp) ---
  // An empty segment list: one a handed-on batch gave back, else a new one.
  std::unique_ptr<TPathList> NewPathList();
  TPathPoint* AddSegment();
  void SetStyle(TPathPoint& p) const;
  void AddPathPoint(TPathPoint& p) const;
  void RecordPathStart(int32_t offset);
  void AddClosingSegment();
  void CurveSegment(bool hasfirst, bool hassecond, int firstcode);

  // --- text (ContentText.cpp) ---
  void TextObjectMarker(uint8_t kind);
  void MoveToNextLine();
  // Copy one string element of the operand from its bracket at pos through its closing one;
  // true when that was found before the operand ended.
  static bool ReadLiteralElement(std::string_view op, size_t& pos, std::string& element);
  static void ReadHexElement(std::string_view op, size_t& pos, std::string& element);
  void DecodeLiteralElement(TShowState& s, const std::string& element, bool closed);
  void DecodeHexElement(TShowState& s, const std::string& element);
  // The font and size an ExtGState's /Font entry sets (ISO 32000-1, 8.4.5).
  void ExtGStateFont(int32_t gstate);
  // Makes the font record `index` (or none) the current font.
  void UseFontRecord(int32_t index);
  // The bytes of a string element split into codes by the font's embedded encoding CMap.
  void DecodeCMapCodes(TShowState& s, const std::string& bytes, const TEncodingCMap& cmap);
  void ApplyTJNumbers(TShowState& s, const std::string& element);
  void MakeTextRun(TShowState& s);
  void SetMeasuringFont(const TFontRec* font);
  double MeasuredWidth(char16_t ch);

  TPdfFile& file_;
  TDynaArray<ttext>& ltexte_;
  TOptions options_;

  std::array<std::string, kRing> window_;
  std::array<int32_t, kRing> offsets_{};
  uint32_t newest_ = 0;  // slot of the newest token (the operator)

  // Transformation and graphics state.
  TMatrixx ctm_;
  TMatrixx gscm_ = IdentityMatrix();
  double ctmangle_ = 0;
  int32_t gstatenr_ = 0;
  std::u16string gstatename_;
  int32_t currentpicture_ = -1;

  // Colours.
  uint32_t col1_ = 0, col2_ = 0;  // stroke and fill colour
  int32_t strokecs_ = -1, fillcs_ = -1;  // colour-space record, -1 a device space
  bool strokepattern_ = false, fillpattern_ = false;
  int32_t pat0_ = 0, pat1_ = 0;  // fill and stroke pattern numbers
  int32_t pat0comp_ = 0, pat1comp_ = 0;
  uint32_t pat0col_ = 0, pat1col_ = 0;
  bool colorslocked_ = false;  // an uncoloured Type3 glyph ("d1") keeps the run's colours

  // Text.
  TMatrixx tlm_ = IdentityMatrix();
  double tlmangle_ = 0;
  double tx_ = 0, ty_ = 0;
  float tc_ = 0, tw_ = 0, tz_ = 100, tl_ = 0, ts_ = 0, tr_ = 0, tfs_ = 1;
  std::string fontname_ = "/R1";
  const TFontRec* afont_ = nullptr;
  TFontSnapshot snapshot_;
  // The measuring font of the last run made, and the widths measured in it so far.
  std::u16string measureface_;
  bool measurebold_ = false, measureitalic_ = false;
  std::unordered_map<char16_t, double> measured_;

  // Line style and path.
  float linewidth_ = 1;
  uint8_t linecap_ = 0, linejoin_ = 0;
  std::vector<float> dash_;
  int32_t dashphase_ = 0;
  std::unique_ptr<TPathList> path_;
  // Segment lists of handed-on objects, emptied with their blocks kept: a page of many thousand
  // paths passing through in batches took two blocks from the heap and gave them back per path.
  std::vector<std::unique_ptr<TPathList>> sparepaths_;
  float curx_ = 0, cury_ = 0;          // current point (user space)
  float prevx_ = 0, prevy_ = 0;        // current point when the subpath was last closed
  float startrawx_ = 0, startrawy_ = 0;  // subpath start (user space)
  float startx_ = 0, starty_ = 0;      // subpath start (page units), the end of a closing segment
  uint32_t substart_ = 0;              // index of the segment that began the subpath
  uint8_t pendingclip_ = 0;            // 0 none, 1 "W", 2 "W*"
  std::u16string clipprefix_;
  int32_t pathstart_ = -1;
  bool pathstartrecorded_ = false;

  // Optional content.
  bool visible_ = true;
  std::vector<uint8_t> markedcontent_;
  size_t unsavedmarks_ = 0;  // levels beyond the bound whose "EMC" is still to come

  // Forms split into the content: which form fills the bytes up to `end`, innermost last.
  struct TInsertedForm {
    int32_t picture;
    int64_t end;
  };
  std::vector<TInsertedForm> inserted_;
  int32_t splits_ = 0;

  // Save and restore.
  std::vector<TSavedState> states_;
  std::vector<TSavedPath> savedpaths_;
  size_t savedsegments_ = 0;
  size_t unsavedq_ = 0;  // "q" beyond the limits whose "Q" is still to come
};

}  // namespace vellumor
