// New vector objects and page-number texts from the main window's controls, the end-point
// markers and snapping of the vector and measure tools, measuring, the print marks and the small
// tool switches. The operators come from the standalone writers (ShapeWriter, PageNumberText).
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/MeasureForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "core/CodePage1252.h"
#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/KeptPages.h"
#include "fonts/ToUnicode.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"
#include "textedit/TextBlockWriter.h"
#include "tools/MeasureCalc.h"
#include "tools/PageNumberText.h"
#include "tools/ShapeWriter.h"

namespace vellumor {

namespace {

// Turns the state of the window's controls and the collected points into PDF operators and splices
// them into the current page's content. The page always comes from the page box, so a batch must
// move that box before it calls the writers; inaddbatch then selects splicing without
// interpreting. Three coordinate systems meet here: view pixels, absolute page units, and for the
// measuring chain page units from the top-left corner. Each method converts at its edges, because
// the shape writer and the snapping expect absolute units. Bytes pass through this widening one to
// one, so no character conversion can alter an operator or an encoded string.
std::u16string WidenCreation(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

gdi::COLORREF ColorRefOf(const QColor& c) {
  return gdi::RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

bool ButtonDown(const QAbstractButton* b) { return b && b->isChecked(); }

// The ids are those of the ShapeButtons group. An id without a case, such as 9 or the 0 for no
// button, gives none.
TShape ShapeOfButton(int32_t id) {
  switch (id) {
    case 1: return TShape::circle;
    case 2: return TShape::ellipse;
    case 3: return TShape::square;
    case 4: return TShape::rectangle;
    case 5: return TShape::linehorizontal;
    case 6: return TShape::linevertical;
    case 7: return TShape::line;
    case 8: return TShape::brush;
    case 10: return TShape::bezier;
    case 11: return TShape::arrow;
    case 12: return TShape::polyline;
    case 13: return TShape::polygon;
    case 14: return TShape::table;
    case 15: return TShape::doubleline;
    default: return TShape::none;
  }
}

}  // namespace

// A button group reports -1 when nothing is checked; callers get 0 for that.
int32_t TMainForm::DownShapeButton() const {
  if (!ShapeButtons) return 0;
  const int id = ShapeButtons->checkedId();
  return id > 0 ? id : 0;
}

// Expects picleft, pictop, picright and picbottom, the start and the temporary point in absolute
// page units, so the visible box's corner must already be added. The shape comes from the checked
// button, which is why a caller that wants another shape checks another button first.
void TMainForm::AddNewGrafik() {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  TPageRec& page = *apage;
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  TShapeStyle st;
  // The controls hold percent and the graphics state takes fractions: 50 becomes 0.5.
  st.gstate = WideToByteString(AddGState(static_cast<float>(OpaCityForm->SOpaEd->value() / 100),
                                         static_cast<float>(OpaCityForm->FOpaEd->value() / 100)));
  // The images of the dash styles start at 23. Adding 5 after the first remainder keeps the result
  // within 0 to 4 even for a smaller index: 25 gives 2, and 22 gives -1 + 5 = 4. Join and cap work
  // the same way with 3 styles each.
  if (LineDashStyle) st.dash = ((ImageIndex(LineDashStyle) - 23) % 5 + 5) % 5;
  if (LineJoinStyle) st.join = ((ImageIndex(LineJoinStyle) - 19) % 3 + 3) % 3;
  if (LineCapStyle) st.cap = ((ImageIndex(LineCapStyle) - 16) % 3 + 3) % 3;
  st.width = LinieEd ? static_cast<float>(LinieEd->value()) : 1.0f;
  st.strokecolor = getColorCommand(ColorRefOf(Shape1 ? Shape1->Brush().Color : QColor(Qt::black)), true);
  st.fillcolor = getColorCommand(ColorRefOf(Shape2 ? Shape2->Brush().Color : QColor(Qt::yellow)), false);
  // Without a group or a checked button the id is -1, which falls through to 'b'.
  const int fill = FillModeButtons ? FillModeButtons->checkedId() : -1;
  st.paint = fill == 1 ? 'f' : fill == 0 ? 's' : 'b';

  TShapeInput in;
  in.shape = ShapeOfButton(DownShapeButton());
  QAction* dimension = Act(QStringLiteral("DimensionAction"));
  in.dimension = dimension && dimension->isChecked();
  in.picleft = picleft, in.pictop = pictop, in.picright = picright, in.picbottom = picbottom;
  in.pictempx = pictempx, in.pictempy = pictempy, in.picstartx = picstartx, in.picstarty = picstarty;
  in.rotate = page.rotate;
  in.columns = static_cast<int32_t>(std::lround(CreateTableForm->RxSpinEdit1->value()));
  in.rows = static_cast<int32_t>(std::lround(CreateTableForm->RxSpinEdit2->value()));
  const int32_t dpi = ViewDpi();
  const double zoom = zoomed ? zoomed->value() : 100;
  const float x0 = page.pagebox.x1, y0 = page.pagebox.y1;
  // Brush points are view pixels from the lower-left corner. A pixel of 200 at zoom 200 and 96 dpi
  // gives 200 * 100 / 200 * 72 / 96 = 75 units, then the box corner is added. The product is
  // formed in 64 bits so that it cannot overflow an int.
  for (const QPoint& b : brushcords)
    in.points.emplace_back(static_cast<float>(static_cast<double>(int64_t{b.x()} * 100) / zoom * 72 / dpi) + x0,
                           static_cast<float>(static_cast<double>(int64_t{b.y()} * 100) / zoom * 72 / dpi) + y0);

  const std::optional<std::vector<std::string>> body = ShapeBodyLines(st, in);
  // Taken back from the writer's input even when there is no body, because a chained line or curve
  // starts its next piece at picright and picbottom.
  picright = in.picright;
  picbottom = in.picbottom;
  if (!body) return;
  if (in.dimension && AddTextForm) {
    const double s = zoom / 100 * dpi / 72;
    // Sets only where the measure text will stand. The vector tool opens the dialog after this
    // method returns and reads the place from there.
    if (const auto place = DimensionTextPlace(in, s, x0, y0, page.pagebox.x2, page.pagebox.y2, glpaintbox1height)) {
      AddTextForm->theex = place->x;
      AddTextForm->theey = place->y;
      AddTextForm->WinkelEd->setValue(place->angle);
    }
  }
  const TSpliceParts parts = ShapeSplice(*body, ButtonDown(PasteinBackCheck));
  // Undo returns to the level before the newest one: a page never interpreted yet has no level
  // holding its content before the insertion.
  if (page.undolevels == 0) SaveForUndo(p);
  if (inaddbatch)
    AddToPageSourceCodeWithoutInterpret(WidenCreation(parts.front), WidenCreation(parts.back));
  else
    AddToPageSourceCode(WidenCreation(parts.front), WidenCreation(parts.back));
  // In a batch the caller resets the cached bitmap once for each page, after its last object.
  if (page.cachebit && !inaddbatch) page.cachebit->SetWidth(0);
}

// Takes its position in absolute page units and everything else from pagenumbertext. Each check
// that can refuse the text comes before SaveForUndo, so a refused text leaves no undo level
// behind.
void TMainForm::AddNewTextAUTO(float ppx, float ppy) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  TPageRec& page = *apage;
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }
  const TPageNumberSettings& set = pagenumbertext;
  // Without a font record there is no encoding, and an empty font operand is invalid content.
  if (fonts.Count() == 0 || set.fontbox.trimmed().isEmpty()) {
    ShowErrorMessage(Text(165) + QStringLiteral(" ") + set.fontbox);
    return;
  }
  const std::u16string fontbox = set.fontbox.toStdU16String();
  TPageNumberText t;
  t.ppx = ppx;
  t.ppy = ppy;
  // The page's own rotation is added, so that the text stands at the chosen angle on the page as
  // it is shown.
  t.angle = set.angle + page.rotate;
  t.size = set.size;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& f = fonts[i];
    if (f.resname != fontbox || !f.usepages) continue;
    bool onpage = false;
    // usepages counts pages from 0, while p counts from 1.
    for (uint32_t j = 0; j < f.usepages->Count(); ++j) onpage = onpage || (*f.usepages)[j] == p - 1;
    if (onpage && f.fonttype == 3 && f.hasfontmatrix) t.size = set.size * f.fontmatrix[0];
  }
  // Falls back to the first font record when no valid font is chosen; the check above guarantees
  // that there is one.
  const int32_t fontnr =
      ThefontToselect >= 0 && static_cast<uint32_t>(ThefontToselect) < fonts.Count() ? ThefontToselect : 0;
  const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  t.fillcolor = getColorCommand(ColorRefOf(set.color), false);
  t.fontname = WideToByteString(fontbox);
  t.inback = set.inback;
  for (const QString& line : set.lines) {
    const std::u16string text = line.toStdU16String();
    std::string show;
    // The font decides the encoding: a code page first, then hexadecimal two-byte codes for a font
    // with a descendant, and otherwise one-byte text in the Western code page. Literal strings are
    // escaped, since a bare parenthesis or backslash would break the operand.
    if (font.codepage != 0) {
      show = "(" + WideToByteString(EscapePdfLiteralAnsi(TextInCodePage(text, font.codepage))) + ")";
    } else if (font.hasdescendant) {
      const std::u16string hex = EncodePdfUtf16Hex(vellumor::ProcessFROMUnicode(font, text));
      if (!hex.empty()) show = "<" + WideToByteString(hex) + ">";
    } else {
      show = "(" + WideToByteString(EscapePdfLiteralAnsi(ToCp1252(vellumor::ProcessFROMUnicode(font, text)))) + ")";
    }
    // Pushed even when nothing could be encoded, so that the entries still match the lines one to
    // one.
    t.shows.push_back(std::move(show));
  }
  const TSpliceParts parts = BuildPageNumberText(t);
  // An empty front means there is nothing to write, and the page stays untouched.
  if (parts.front.empty()) return;
  if (page.undolevels == 0) SaveForUndo(p);
  if (inaddbatch)
    AddToPageSourceCodeWithoutInterpret(WidenCreation(parts.front), WidenCreation(parts.back));
  else
    AddToPageSourceCode(WidenCreation(parts.front), WidenCreation(parts.back));
  if (page.cachebit) page.cachebit->SetWidth(0);
}

// ---- end points

namespace {

// Visits segments in list order until the callback returns true, which ends the whole walk and not
// just the current path. Clipping paths and segments that are not drawn are left out, so markers
// and snapping see the same points.
template <typename F>
void ForEachDrawnSegment(TMainForm& form, int32_t page, F&& f) {
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.objtyp != kObjPath || o.saveclippath || o.restoreclippath || o.page != page || !o.path) continue;
    for (uint32_t k = 0; k < o.path->Count(); ++k) {
      const TPathPoint& seg = (*o.path)[k];
      if (!seg.drawn) continue;
      if (f(seg)) return;
    }
  }
}

}  // namespace

// Marks each end point near (xx, yy), which is in absolute page units. Control hides the markers,
// just as it turns snapping off.
void TMainForm::ShowEndpoints(gdi::TCanvas& canvas, int32_t height, float xx, float yy, Qt::KeyboardModifiers keys) {
  if (keys & Qt::ControlModifier) return;
  const double s = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100) / 100;
  // 15 pixels expressed in units, so the reach looks the same at every zoom: at 2 pixels per unit
  // it is 7.5 units. Both axes are tested separately, which makes the reach a square.
  const double r = 15 / s;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  const double x0 = apage->pagebox.x1, y0 = apage->pagebox.y1;
  auto mark = [&](double px, double py) {
    endpunkt(canvas, static_cast<int32_t>(std::lround((px - x0) * s)),
             height - static_cast<int32_t>(std::lround((py - y0) * s)));
  };
  ForEachDrawnSegment(*this, p, [&](const TPathPoint& seg) {
    if (std::fabs(seg.x2 - xx) <= r && std::fabs(seg.y2 - yy) <= r) mark(seg.x2, seg.y2);
    if (std::fabs(seg.x1 - xx) <= r && std::fabs(seg.y1 - yy) <= r) mark(seg.x1, seg.y1);
    // Never stops the walk, because every near point gets its marker.
    return false;
  });
}

// Draws a white square inside a black one, so that one of them stands out on a light as well as a
// dark page. The caller's pen is put back at the end, as the same canvas goes on to draw the
// measuring chain.
void TMainForm::endpunkt(gdi::TCanvas& canvas, int32_t x, int32_t y) {
  const gdi::COLORREF color = canvas.PenColor();
  const int32_t width = canvas.PenWidth();
  auto square = [&](gdi::COLORREF c, int32_t h) {
    canvas.SetPen(c, 1);
    canvas.MoveTo(x - h, y - h);
    canvas.LineTo(x + h, y - h);
    canvas.LineTo(x + h, y + h);
    canvas.LineTo(x - h, y + h);
    canvas.LineTo(x - h, y - h);
  };
  square(gdi::RGB(255, 255, 255), 5);
  square(gdi::RGB(0, 0, 0), 6);
  canvas.SetPen(color, width);
}

// Moves the point onto the first match within 5 pixels and leaves it alone if there is none. Path
// end points come before the collected points, and the first hit in list order wins, not the
// nearest. The reach is smaller than that of the markers, so a marker appears before the point
// snaps.
void TMainForm::SnapToEndpoints(float& xx, float& yy, Qt::KeyboardModifiers keys) {
  if (keys & Qt::ControlModifier) return;
  const auto s = static_cast<float>(ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100) / 100);
  const float r = 5 / s;
  const int32_t p = PageEdValue();
  const bool onpage = p >= 1 && static_cast<uint32_t>(p) <= pages.Count();
  if (onpage && ShowVertexesCheck && ShowVertexesCheck->isChecked()) {
    bool found = false;
    ForEachDrawnSegment(*this, p, [&](const TPathPoint& seg) {
      if (std::fabs(seg.x2 - xx) <= r && std::fabs(seg.y2 - yy) <= r) {
        xx = seg.x2, yy = seg.y2;
        // The walk has to end here: xx and yy now hold the found point, and further comparisons
        // would start from it and could drift along a row of close points.
        return found = true;
      }
      if (std::fabs(seg.x1 - xx) <= r && std::fabs(seg.y1 - yy) <= r) {
        xx = seg.x1, yy = seg.y1;
        return found = true;
      }
      return false;
    });
    if (found) return;
  }
  // Collected points are view pixels from the page's lower-left corner: in absolute units, as
  // the path points and the pressed point are, the visible box's corner is added.
  const float x0 = onpage ? pages[static_cast<uint32_t>(p - 1)].pagebox.x1 : 0;
  const float y0 = onpage ? pages[static_cast<uint32_t>(p - 1)].pagebox.y1 : 0;
  for (const QPoint& b : brushcords) {
    const float bx = static_cast<float>(b.x()) / s + x0, by = static_cast<float>(b.y()) / s + y0;
    if (std::fabs(bx - xx) <= r && std::fabs(by - yy) <= r) {
      xx = bx, yy = by;
      return;
    }
  }
}

// ---- measuring

void TMainForm::MeasureActionExecute() {
  // The result is kept, since the repaint it calls for should come after the tool has been
  // switched.
  const bool cleared = DeHighlightAll();
  QAction* act = Act(QStringLiteral("MeasureAction"));
  UnCheckAllTools(act);
  if (act) act->setChecked(true);
  if (Shape1) MeasureForm->Shape1->SetBrushColor(Shape1->Brush().Color);
  MeasureForm->show();
  GrafikBtnchecked = true;
  setcursor_(-3);
  if (cleared && PaintBox1) PaintBox1->update();
}

namespace {

TMeasureScale ScaleOf(const TMeasureForm& f) {
  TMeasureScale scale;
  scale.paper = f.RxSpinEdit1->value();
  scale.paperunit = f.ComboBox1->currentIndex();
  scale.real = f.RxSpinEdit2->value();
  scale.unit = f.ComboBox2->currentText().toStdString();
  scale.digits = f.DigitsEd->value();
  return scale;
}

}  // namespace

// Also records the end point in lastendx and lastendy, so a call changes state even if its text is
// not used.
QString TMainForm::GetMeasureText(float anfx, float anfy, float endx, float endy) {
  lastendx = endx;
  lastendy = endy;
  return QString::fromUtf8(MeasureLengthText(anfx, anfy, endx, endy, ScaleOf(*MeasureForm)));
}

void TMainForm::MeasurePress(int32_t X, int32_t Y, int32_t H, bool start, Qt::KeyboardModifiers keys) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  const double dpi = ViewDpi(), zoom = zoomed ? zoomed->value() : 100;
  const auto unit = [&](int64_t v) { return static_cast<float>(static_cast<double>(v * 100) / zoom * 72 / dpi); };
  // Snapping compares absolute page units; the chain keeps page units from the top-left corner.
  const float x0 = page.pagebox.x1, y0 = page.pagebox.y1;
  // The height of the top pixel row, used to turn heights into distances from the top. At 72 dpi,
  // zoom 100 and H = 801 it is 800; a press at Y = 100 has the height 700 and is stored as 800 -
  // 700 = 100.
  const float top = unit(int64_t{H} - 1);
  // A start always begins a new chain. Otherwise the first press after a finished one clears it,
  // and any other press extends it.
  if (start) {
    inmeasure = true;
    ClearMeasure();
  } else if (measurefinished) {
    ClearMeasure();
    measurefinished = false;
  }
  float px = unit(X), py = unit(int64_t{H} - Y - 1);
  // Control keeps the segment horizontal and Alt vertical, measured from the last point. The
  // stored y counts from the top, hence the subtraction. Control also turns snapping off, so its
  // line stays level; with Alt a near end point can still move the press.
  if (!start && !measure.empty()) {
    if (keys & Qt::ControlModifier)
      py = top - static_cast<float>(measure.back().y());
    else if (keys & Qt::AltModifier)
      px = static_cast<float>(measure.back().x());
  }
  float ax = px + x0, ay = py + y0;
  SnapToEndpoints(ax, ay, keys);
  px = ax - x0, py = ay - y0;
  measure.emplace_back(px, top - py);
}

void TMainForm::MeasureMove(int32_t x, int32_t y, int32_t H, Qt::KeyboardModifiers keys) {
  setcursor_(-3);
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  const double s = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100) / 100;
  if (inmeasure && !measure.empty()) {
    // The same constraint as for the press, but in pixels, so that the band shows where the next
    // point will go.
    if (keys & Qt::ControlModifier)
      y = static_cast<int32_t>(std::lround(measure.back().y() * s));
    else if (keys & Qt::AltModifier)
      x = static_cast<int32_t>(std::lround(measure.back().x() * s));
  }
  std::unique_ptr<TBitmapPart> tbit;
  PrepareTBit(tbit);
  if (tbit) {
    gdi::TCanvas& canvas = tbit->Canvas();
    // The markers need absolute units counted from the foot, so y is flipped and the box corner
    // added; x and y themselves remain view pixels for the band below.
    ShowEndpoints(canvas, H, static_cast<float>(x / s + apage->pagebox.x1),
                  static_cast<float>((H - y - 1) / s + apage->pagebox.y1), keys);
    if (inmeasure && !measure.empty()) {
      // The chain so far and, unless finished, the band to the pointer.
      canvas.SetPen(ColorRefOf(MeasureForm->Shape1->Brush().Color), 1);
      const QPointF& first = measure.front();
      // The chain is already measured from the top-left corner with y downward, so multiplying by
      // s gives pixels without a flip.
      canvas.MoveTo(static_cast<int32_t>(std::lround(first.x() * s)), static_cast<int32_t>(std::lround(first.y() * s)));
      for (size_t i = 1; i < measure.size(); ++i)
        canvas.LineTo(static_cast<int32_t>(std::lround(measure[i].x() * s)),
                      static_cast<int32_t>(std::lround(measure[i].y() * s)));
      if (!measurefinished) canvas.LineTo(x, y);
    }
  }
  ReleaseTBit(tbit);
  // Gets the pointer after the constraint, in the chain's own units, whether or not there was a
  // bitmap to draw on.
  if (inmeasure) CalcMeasure(static_cast<float>(x / s), static_cast<float>(y / s));
}

// ---- print marks

void TMainForm::AddPrintMarksCheckExecute() {
  const uint32_t n = pages.Count();
  // Without pages there would be no last page to return to at the end.
  if (n == 0) return;
  escapepressed = false;
  TKeptPages kept;
  const auto undo = UndoMark();
  const bool wasmodified = modifieddocument;
  const int32_t startpage = PageEdValue();
  // The marks are lines: the dimension tool's block must not take their place.
  QAction* dimension = Act(QStringLiteral("DimensionAction"));
  const bool dimensionwas = dimension && dimension->isChecked();
  if (dimension) dimension->setChecked(false);
  const int32_t shapewas = DownShapeButton();
  // Checking the button is the only way to pass a shape on, because AddNewGrafik reads it from the
  // group.
  auto shape = [&](int32_t id) {
    if (QAbstractButton* b = ShapeButtons ? ShapeButtons->button(id) : nullptr) b->setChecked(true);
  };
  bool cancelled = false;
  // The page box follows the run without showing each page: the view goes to the last one at
  // the end, and every page is interpreted and painted once, when it is shown.
  auto quiet = std::make_unique<QSignalBlocker>(pageed);
  // The earlier value is kept and put back, so a batch already under way is not ended by this run.
  const bool batch = inaddbatch;
  inaddbatch = true;
  for (uint32_t i = 1; i <= n; ++i) {
    SetProStatus(static_cast<int32_t>(i * 100 / n));
    QCoreApplication::processEvents();
    if (escapepressed) {
      cancelled = true;
      break;
    }
    if (PageEdValue() != static_cast<int32_t>(i)) deinterpretall();
    // Has to precede the marks: AddNewGrafik writes to the page the box shows, whatever apage was
    // set to.
    if (pageed) pageed->setValue(i);
    TPageRec& page = *pages.GetObject(i - 1);
    apage = &page;
    // Kept before the first of the eight marks, so a cancelled run finds the page without any of
    // them.
    kept.Keep(i - 1, page);
    const float x0 = page.pagebox.x1, y0 = page.pagebox.y1, x1 = page.pagebox.x2, y1 = page.pagebox.y2;
    // Bottom-left, bottom-right, top-left, top-right: a horizontal and a vertical mark each.
    const std::pair<bool, bool> corners[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [right, top] : corners) {
      const float cx = right ? x1 : x0, cy = top ? y1 : y0;
      shape(5);
      // Marks lie outside the visible box, from 4.5 to 36 units away. For a box from 0 to 595 the
      // left one runs from -36 to -4.5 and the right one from 599.5 to 631.
      picleft = right ? x1 + 4.5f : x0 - 36;
      picright = right ? x1 + 36 : x0 - 4.5f;
      pictop = cy;
      picbottom = cy;
      // "Line horizontal" runs along the page's x axis whatever its /Rotate.
      const bool turned = page.rotate == 90 || page.rotate == 270;
      if (turned) shape(6);
      AddNewGrafik();
      // The two line shapes change places on a page turned by 90 or 270, so this mark takes
      // whichever the first did not.
      shape(turned ? 5 : 6);
      picleft = cx;
      picright = cx;
      // pictop is the upper end in both cases: with y0 = 0 the lower mark runs from -4.5 down to
      // -36, and with y1 = 842 the upper one from 878 down to 846.5.
      pictop = top ? y1 + 36 : y0 - 4.5f;
      picbottom = top ? y1 + 4.5f : y0 - 36;
      AddNewGrafik();
    }
    if (page.cachebit) page.cachebit->SetWidth(0);
  }
  inaddbatch = batch;
  // Released before the page box is set back below, so that this change is signalled again.
  quiet.reset();
  if (cancelled) {
    // Every page marked so far gets its content back, not through undo.
    kept.PutBack(pages, [](uint32_t, TPageRec& page) {
      if (page.cachebit) page.cachebit->SetWidth(0);
    });
    // The levels belong to contents that were just replaced, so keeping them would let undo return
    // to a state from within the cancelled run.
    DropUndoLevelsSince(undo);
    deinterpretall();
    modifieddocument = wasmodified;
    if (pageed && startpage >= 1) pageed->setValue(startpage);
    SetScrollposToPage();
    if (shapewas > 0) shape(shapewas);
    InterpretPageAgain(PageEdValue() - 1);
  } else {
    shape(6);
    // The view goes to the page the box shows: its change was held back during the run.
    SetScrollposToPage();
    // The box stopped at page n during the run, and the index here counts from 0.
    InterpretPageAgain(static_cast<int32_t>(n) - 1);
  }
  // Put back after both endings and only when no more marks are written, since AddNewGrafik looks
  // at this action on each call.
  if (dimension) dimension->setChecked(dimensionwas);
  SetProStatus(0);
  RepaintView();
}

// ---- tool switches

void TMainForm::AddTextToAllPagesBtnExecute() {
  QAction* act = Act(QStringLiteral("AddTextToAllPagesBtn"));
  UnCheckAllTools(act);
  if (act) act->setChecked(true);
  TextAddBtnchecked = true;
  // DeHighlightAll stands first in the condition because it must run even when there is no paint
  // box to update.
  if (DeHighlightAll() && PaintBox1) PaintBox1->update();
}

void TMainForm::CutPictureBtnExecute() {
  QAction* act = Act(QStringLiteral("CutPictureBtn"));
  UnCheckAllTools(act);
  if (act) act->setChecked(true);
  NewPicBtnchecked = true;
  if (DeHighlightAll() && PaintBox1) PaintBox1->update();
}

// The action only carries the chosen tool's picture in the tool bar.
void TMainForm::CurrentToolActionExecute() {}

void TMainForm::AddTextClick() {
  const int32_t p = PageEdValue();
  const int32_t dpi = ViewDpi();
  // Besides the missing dialog and page this refuses a dpi of 0, by which the positions below are
  // divided.
  if (!AddTextForm || dpi <= 0 || p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TAddTextForm& dialog = *AddTextForm;
  // The stored colour is applied once only, and the flag is shared with the dimension tool, so a
  // colour chosen later in the dialog is kept.
  if (!coloroncesetted) dialog.FarloColorComboBox1->SetSelected(FromColorValue(colorsetto));
  coloroncesetted = true;
  QComboBox* list = dialog.ComboBox1;
  // Read before the list is filled again, which can lose the current entry.
  const int32_t i = std::max(0, static_cast<int32_t>(list->currentIndex()));
  FillAddTextFontList(true);
  // The first use selects the last entry and later ones the remembered index. If that index no
  // longer exists, the line after next falls back to the first entry.
  list->setCurrentIndex(firsttimeaddtext ? i : list->count() - 1);
  firsttimeaddtext = true;
  if (list->currentIndex() < 0 && list->count() > 0) list->setCurrentIndex(0);
  dialog.Memo1->clear();
  dialog.theex = popupx;
  dialog.theey = popupy;
  dialog.theeshift = 0;
  dialog.textpreviewed = false;
  dialog.theeglpaintbox1height = popuppaintbox1height;
  const int result = ShowModal(&dialog);
  // The preview is not the text: it goes whichever way the dialog ended.
  if (dialog.textpreviewed) RckgngigmachenbiszumgespeichertenZustand1Click();
  dialog.textpreviewed = false;
  if (result != QDialog::Accepted) return;
  // The choice is carried by index across another filling of the list, and AddTextSelectedFont is
  // asked only once the list and its index are in place.
  const int32_t j = list->currentIndex();
  FillAddTextFontList(false);
  list->setCurrentIndex(j);
  const int32_t font = AddTextSelectedFont();
  // A negative result leaves the earlier font chosen.
  if (font >= 0) ThefontToselect = font;
  const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  const double zoom = zoomed ? zoomed->value() : 100;
  const float ppx = static_cast<float>(static_cast<double>(int64_t{popupx} * 100) / zoom * 72 / dpi) + page.pagebox.x1;
  // The click is counted from the top, so the height is popuppaintbox1height - popupy - 1 pixels:
  // 800 and 99 give 700, which at 72 dpi and zoom 100 is 700 units above the box's lower edge.
  const float ppy =
      static_cast<float>(static_cast<double>((int64_t{popuppaintbox1height} - popupy - 1) * 100) / zoom * 72 / dpi) +
      page.pagebox.y1;
  AddNewText(ppx, ppy, 0, static_cast<float>(dialog.LineSpaceEd->value()));
}

void TMainForm::BindCreationCommands(QSet<QString>& bound) {
  // Tools of their own handlers, in the one group of tools.
  for (const char* name : {"MeasureAction", "AddTextToAllPagesBtn", "CutPictureBtn"})
    if (QAction* act = Act(QString::fromLatin1(name)); act && ToolGroup) {
      // Only these three stay down as tools. The print marks run once and return, so their action
      // is bound below without joining the group.
      act->setCheckable(true);
      ToolGroup->addAction(act);
    }
  BindAction(bound, "MeasureAction", [this] { MeasureActionExecute(); });
  BindAction(bound, "AddTextToAllPagesBtn", [this] { AddTextToAllPagesBtnExecute(); });
  BindAction(bound, "CutPictureBtn", [this] { CutPictureBtnExecute(); });
  BindAction(bound, "AddPrintMarksCheck", [this] { AddPrintMarksCheckExecute(); });
  BindAction(bound, "CurrentToolAction", [this] { CurrentToolActionExecute(); });
}

}  // namespace vellumor
