// The content interpreter: one run over a decoded content stream, turning its operators into
// page objects (ttext) in page units with the graphics state applied.
//
// The state of a run lives in one TContentInterpreter; the operator routines work on it. The
// run reads tokens through the file cursor of a TPdfFile pointed at the content buffer, keeps
// the last seven tokens as a window (operands are found by their place before the operator) and
// appends the objects it makes to a working list. No Qt: the main window's InterPretPage sets it
// up and merges the objects into the caller's list.
//
// Made so far: path objects (construction, painting, line style, device colours) and the save
// and restore entries of "q" and "Q". Text, pictures, inline images, shadings, graphics-state
// resources, patterns and marked content make no objects yet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DynaArray.h"
#include "core/PdfFile.h"
#include "core/Limits.h"
#include "interpret/ColorConversion.h"
#include "interpret/PageObject.h"

namespace vellumor {

class TContentInterpreter {
 public:
  struct TOptions {
    int32_t thepage = 0;  // written into every object
    bool setinitmatrix = false;
    TMatrixx initmat = IdentityMatrix();  // the CTM at the start when setinitmatrix is set
    bool setcolorfortype3 = false;        // start with setcol1 (stroke) and setcol2 (fill)
    uint32_t setcol1 = 0, setcol2 = 0;
    TCMYKTORGB cmyktorgb = CmykToRgbPlain;
    // The index of the colour-space record the page knows by this name, -1 for none.
    std::function<int32_t(std::string_view name)> findcolorspace;
    const bool* breaking = nullptr;  // ends the run after the current token when it becomes true
  };

  TContentInterpreter(TPdfFile& file, TDynaArray<ttext>& ltexte, TOptions options);
  TContentInterpreter(const TContentInterpreter&) = delete;
  TContentInterpreter& operator=(const TContentInterpreter&) = delete;

  // Interprets len bytes at sbuf; the file's cursor is restored afterwards.
  void Run(const uint8_t* sbuf, int32_t len);

  // Reads the newest token and runs its operator.
  void DispatchOperator();

  void ConcatMatrixOperator();
  void RgbColorOperator();
  void StrokeColorSpaceOperator();
  void FillColorSpaceOperator();
  void SetColorOperator();
  void RectangleOperator();
  void MoveLineToOperator();
  void CurveToOperator();
  void CurveToVOperator();
  void CurveToYOperator();
  void CurveSegment(bool hasfirst, bool hassecond, int firstcode);
  void ClosePathOperator();
  void ClipOperator();
  void DashOperator();
  void PaintPathOperator();
  void SaveStateOperator();
  void RestoreStateOperator();
  void GrayColorOperator();
  void CmykColorOperator();
  uint32_t CmykOperands(int32_t firstcode);

 private:
  static constexpr int kWindow = 7;

  // What "q" saves and "Q" restores.
  struct TSavedState {
    TMatrixx ctm;
    uint32_t col1 = 0, col2 = 0;
    int32_t strokecs = -1, fillcs = -1;
    bool strokepattern = false, fillpattern = false;
  };
  struct TSavedPath {
    std::unique_ptr<TPathList> path;
    float linewidth = 1;
    uint8_t linecap = 0, linejoin = 0;
    int32_t dashphase = 0;
    std::vector<float> dash;
  };

  // The operand `back` places before the operator (1 = the last one); empty past the window.
  std::string_view Operand(int back) const;
  int32_t OperandOffset(int back) const;
  std::string_view OperatorToken() const { return window_[kWindow - 1]; }
  // The operand as a number; throws std::runtime_error when it is none.
  double Number(int back, int32_t location) const;

  TPathPoint* AddSegment();
  void SetStyle(TPathPoint& p) const;
  void AddPathPoint(TPathPoint& p) const;
  void RecordPathStart(int32_t offset);
  void AddClosingSegment();
  void SetColor(bool strokeside, uint32_t color);
  void Type3GlyphOperator(bool uncoloured);
  void SkipInlineImage();
  ttext* AddObject();

  TPdfFile& file_;
  TDynaArray<ttext>& ltexte_;
  TOptions options_;

  std::array<std::string, kWindow> window_;
  std::array<int32_t, kWindow> offsets_{};

  TMatrixx ctm_;
  uint32_t col1_ = 0, col2_ = 0;  // stroke and fill colour
  int32_t strokecs_ = -1, fillcs_ = -1;  // colour-space record, -1 a device space
  bool strokepattern_ = false, fillpattern_ = false;
  bool colorslocked_ = false;  // an uncoloured Type3 glyph ("d1") keeps the run's colours

  float linewidth_ = 1;
  uint8_t linecap_ = 0, linejoin_ = 0;
  std::vector<float> dash_;
  int32_t dashphase_ = 0;

  std::unique_ptr<TPathList> path_;
  float curx_ = 0, cury_ = 0;          // current point (user space)
  float prevx_ = 0, prevy_ = 0;        // current point when the subpath was last closed
  float startrawx_ = 0, startrawy_ = 0;  // subpath start (user space)
  float startx_ = 0, starty_ = 0;      // subpath start (page units), the end of a closing segment
  uint32_t substart_ = 0;              // index of the segment that began the subpath
  uint8_t pendingclip_ = 0;            // 0 none, 1 "W", 2 "W*"
  std::u16string clipprefix_;
  int32_t pathstart_ = -1;
  bool pathstartrecorded_ = false;

  std::vector<TSavedState> states_;
  std::vector<TSavedPath> savedpaths_;
  size_t savedsegments_ = 0;
  size_t unsavedq_ = 0;  // "q" beyond the limits whose "Q" is still to come
};

}  // namespace vellumor
