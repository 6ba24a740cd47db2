// The colour, width, fill, opacity and font controls acting on the selected objects: the window
// reads its swatches, fields and dialogs and hands plain values to the document, which rewrites
// the page; the page is interpreted once per command, so each is one step back.
#include <QAction>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/MeasureForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "bitmapeditor/RgbHsl.h"
#include "interaction/PointerMove.h"
#include "objectedit/EveryPageCommand.h"
#include "objectedit/PageObjectsHold.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// The font dialog's rows this command does not use: angle, colour, skew, spacing, scaling, the
// "%" label. Hidden while the dialog serves it, shown again after.
void ShowUnusedFontRows(TFontForm& form, bool show) {
  // Each field is hidden with its caption, and a field the form does not have is skipped.
  for (QWidget* field : std::initializer_list<QWidget*>{form.WinkelEd, form.FarloColorComboBox1, form.SWinkEd,
                                                        form.SWink2Ed, form.CharSpaceEd, form.WordSpaceEd, form.ScaleEd}) {
    if (!field) continue;
    field->setVisible(show);
    // The captions belong to the form layout that is the first item of the dialog's layout. Should
    // that item be something else, the cast gives null and just the field itself changes.
    if (auto* layout = qobject_cast<QFormLayout*>(form.layout() ? form.layout()->itemAt(0)->layout() : nullptr))
      if (QWidget* label = layout->labelForField(field)) label->setVisible(show);
  }
  // The percent sign is no row's caption, so labelForField cannot find it; it is looked up by its
  // text instead.
  for (QLabel* label : form.findChildren<QLabel*>())
    if (label->text() == QLatin1String("%")) label->setVisible(show);
}

// Runs with horizontal scaling 0, size 0 or a clipping render mode keep their style: nothing
// could bring the text position back after them, or their clip would apply early or be lost.
QString LeftAloneText(int32_t n) {
  return QStringLiteral("%1 text runs left as they were (no width, size or a clipping mode)").arg(n);
}

}  // namespace

// Gives the 1-based number of the page in the page box, or 0 when nothing is selected or the
// number is out of range. The restyling methods take 0 as "do nothing".
int32_t TMainForm::RestyleSelectionPage() {
  if (!globalselected) return 0;
  const int32_t nr = PageEdValue();
  return nr >= 1 && static_cast<uint32_t>(nr) <= pages.Count() ? nr : 0;
}

// The common end of the commands that restyle one page. It expects the page content already
// rewritten and a valid 1-based nr, from which it takes the 0-based index.
void TMainForm::FinishRestyle(int32_t nr, const TRestyleCount& count) {
  // Set before the page is interpreted again, because it has to be in force during that call.
  maintainselection = true;
  InterpretPageAgain(nr - 1);
  pages[static_cast<uint32_t>(nr - 1)].repaintneeded = true;
  RepaintView();
  SetStateToModified();
  restyleleftalone = count.leftalone;
  if (count.leftalone > 0 && StatusPanel1)
    StatusPanel1->setText(LeftAloneText(count.leftalone));
}

// Both colours are passed every time, and set1 and set2 decide which of them reaches the objects.
// A colour whose flag is false stays unset in the TRestyle.
void TMainForm::SetColor1(uint32_t color1, uint32_t color2, bool set1, bool set2) {
  // The value with all bits set is no colour of three bytes, so the line colour falls back to 0,
  // black.
  if (color1 == 0xFFFFFFFFu) color1 = 0;
  // Stands ahead of the selection test, so the measure dialog's swatch follows the line colour
  // even when no object is selected.
  if (MeasureForm.Made() && MeasureForm->Shape1) MeasureForm->Shape1->SetBrushColor(FromColorValue(color1));
  const int32_t nr = RestyleSelectionPage();
  if (nr == 0) return;
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  TRestyle r;
  if (set1) r.linecolor = color1;
  if (set2) r.fillcolor = color2;
  FinishRestyle(nr, RestyleSelectedObjects(nr, r));
}

void TMainForm::SetObjectsLineWidth(float linew) {
  const int32_t nr = RestyleSelectionPage();
  if (nr == 0) return;
  TRestyle r;
  // A width of 0 becomes 0.01. In PDF, 0 would mean the thinnest line the device can draw, whose
  // look changes from device to device.
  r.linewidth = std::clamp(linew, 0.01f, 10000.0f);
  FinishRestyle(nr, RestyleSelectedObjects(nr, r));
}

void TMainForm::SetObjectsFillMode(int32_t mode) {
  const int32_t nr = RestyleSelectionPage();
  if (nr == 0) return;
  TRestyle r;
  r.fillmode = mode;
  FinishRestyle(nr, RestyleSelectedObjects(nr, r));
}

void TMainForm::OddEvenActionExecute() {
  // Acts on the picked path in LineObj, not on the selection; a negative LineObj means that no
  // path is picked.
  if (LineObj >= 0) SetPathFillRule(static_cast<uint32_t>(LineObj), true);
}

void TMainForm::NonZeroWinActionExecute() {
  if (LineObj >= 0) SetPathFillRule(static_cast<uint32_t>(LineObj), false);
}

void TMainForm::SetOpaCity() {
  const int32_t nr = RestyleSelectionPage();
  if (nr == 0) return;
  TRestyle r;
  // The fields hold percent and the page wants fractions, so 50 becomes 0.5. Both values go in
  // together, even if the user altered just one.
  r.opacity = std::pair<float, float>{static_cast<float>(OpaCityForm->SOpaEd->Value() / 100),
                                      static_cast<float>(OpaCityForm->FOpaEd->Value() / 100)};
  FinishRestyle(nr, RestyleSelectedObjects(nr, r));
}

void TMainForm::OpaCityBtnClick() {
  TOpaCityForm* form = OpaCityForm.get();
  // The form outlives the dialog's run, so its values are kept here and put back on cancel. The
  // next opening then starts from the last confirmed values.
  const double s = form->SOpaEd->Value(), f = form->FOpaEd->Value();
  if (ShowModal(form) != QDialog::Accepted) {
    form->SOpaEd->SetValue(s);
    form->FOpaEd->SetValue(f);
    return;
  }
  // Reads the values from the same form's fields, which therefore have to stay as the user left
  // them.
  SetOpaCity();
}

void TMainForm::RemoveShadingActionExecute() {
  // Works on the whole page in the page box and needs no selection.
  const int32_t nr = PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  RemoveShadings(nr);
  PruefeObObjekteAusgewaehlt();
}

// ---- the palette and the swatches

bool TMainForm::PaletteColor(int32_t x, int32_t y, uint32_t& color) {
  // The picture starts at x = 2 and is 96 rows high, so this accepts columns 2 to 48 and rows 0 to
  // 95. Elsewhere color keeps its value.
  if (x < 2 || x > 48 || y < 0 || y > 95) return false;
  int32_t r = 0, g = 0, b = 0;
  // Rows give the hue and columns the lightness, both scaled towards 255 in whole numbers at full
  // saturation. Row 47 gives 47 * 255 / 95 = 126; column 25 gives 23 * 255 / 47 = 124. The last
  // column, 48, reaches 249, not 255.
  HslToRgb(y * 255 / 95, 255, (x - 2) * 255 / 47, r, g, b);
  // Red goes into the lowest byte, then green, then blue: 255, 128, 0 becomes 0x0080FF.
  // FromColorValue reads the same order.
  color = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
  return true;
}

// The offset of 2 must agree with the x - 2 in PaletteColor, or the colour picked would not be the
// one under the pointer.
void TMainForm::PalPaintBoxPaint(QPainter& canvas) { canvas.drawImage(QRect(2, 0, 50, 96), pal24dib); }

bool TMainForm::ColorForMarkedText() {
  // Marked text in the focused page view takes the colour as text, not the selected objects.
  const bool focused = ScrollBox1 && (ScrollBox1->hasFocus() || (ScrollBox1->viewport() && ScrollBox1->viewport()->hasFocus()));
  // The mark runs between two cursor places, each an object and a position in it. When both parts
  // agree, the mark is empty and the colour goes to the objects.
  return focused && (cursorobj != cursorobj2 || cursorpos != cursorpos2);
}

// The left button sets the line colour and the right one the fill colour. The swatch changes
// first, and the value for the objects is then read back from it.
void TMainForm::PalPaintBoxMouseDown(Qt::MouseButton button, int32_t x, int32_t y) {
  uint32_t color = 0;
  if (!PaletteColor(x, y, color)) return;
  if (button == Qt::LeftButton) {
    Shape1->SetBrushColor(FromColorValue(color));
    // Marked text takes the colour as text; otherwise the selected objects take it.
    if (ColorForMarkedText())
      SetSelTextColor(color);
    else
      SetColor1(ColorValue(Shape1->Brush().Color), ColorValue(Shape2->Brush().Color), true, false);
  } else if (button == Qt::RightButton) {
    Shape2->SetBrushColor(FromColorValue(color));
    // The line colour goes along but set1 is false, so the objects keep theirs.
    SetColor1(ColorValue(Shape1->Brush().Color), ColorValue(Shape2->Brush().Color), false, true);
  }
  if (PaintBox4) PaintBox4->update();
}

// Shows the colour under the pointer without touching swatches or objects. Leaving the palette
// clears nothing here; AColTimer1Timer does that later.
void TMainForm::PalPaintBoxMouseMove(int32_t x, int32_t y) {
  uint32_t color = 0;
  if (!PaletteColor(x, y, color)) return;
  const QColor c = FromColorValue(color);
  TPointerMoveState& st = EnsureColorReadout(*this);
  if (st.RedLabel) st.RedLabel->setText(Text(92) + QString::number(c.red()));
  if (st.GreenLabel) st.GreenLabel->setText(Text(93) + QString::number(c.green()));
  if (st.BlueLabel) st.BlueLabel->setText(Text(94) + QString::number(c.blue()));
  if (st.AColShape) {
    st.AColShape->SetBrushColor(c);
    st.AColShape->setVisible(true);
  }
  // A running timer is not started again: the readout clears 3 s after the first move.
  if (AColTimer1 && !AColTimer1->isActive()) AColTimer1->start();
}

void TMainForm::AColTimer1Timer() {
  TPointerMoveState& st = EnsureColorReadout(*this);
  if (st.RedLabel) st.RedLabel->setText(Text(92) + QStringLiteral("--"));
  if (st.GreenLabel) st.GreenLabel->setText(Text(93) + QStringLiteral("--"));
  if (st.BlueLabel) st.BlueLabel->setText(Text(94) + QStringLiteral("--"));
  if (st.AColShape) {
    st.AColShape->SetBrushColor(QColor(0x80, 0x80, 0x80));
    st.AColShape->setVisible(false);
  }
  // Stopping makes the timer run once per start. The next move over the palette finds it inactive
  // and can start it again.
  if (AColTimer1) AColTimer1->stop();
}

void TMainForm::Shape1MouseDown() {
  // Made on first use by whichever swatch is clicked first, then shared by both. The window is its
  // parent and deletes it.
  if (!ColorDialog1) {
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
  }
  // The dialog may still hold the other swatch's colour, so it is set to this one's before each
  // showing.
  ColorDialog1->setCurrentColor(Shape1->Brush().Color);
  if (ShowModal(ColorDialog1) != QDialog::Accepted) return;
  Shape1->SetBrushColor(ColorDialog1->currentColor());
  if (ColorForMarkedText())
    SetSelTextColor(ColorValue(Shape1->Brush().Color));
  else
    SetColor1(ColorValue(Shape1->Brush().Color), ColorValue(Shape2->Brush().Color), true, false);
  if (PaintBox4) PaintBox4->update();
}

void TMainForm::Shape2MouseDown() {
  if (!ColorDialog1) {
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
  }
  ColorDialog1->setCurrentColor(Shape2->Brush().Color);
  if (ShowModal(ColorDialog1) != QDialog::Accepted) return;
  Shape2->SetBrushColor(ColorDialog1->currentColor());
  // The fill colour goes to the selected objects even when text is marked; ColorForMarkedText is
  // asked for the line colour alone.
  SetColor1(ColorValue(Shape1->Brush().Color), ColorValue(Shape2->Brush().Color), false, true);
}

void TMainForm::ColorChangeBtnClick() {
  // Kept aside because the next line overwrites the first swatch.
  const QColor line = Shape1->Brush().Color;
  Shape1->SetBrushColor(Shape2->Brush().Color);
  Shape2->SetBrushColor(line);
  // Both flags are set, so the exchange reaches the selected objects in one rewriting of the page.
  SetColor1(ColorValue(Shape1->Brush().Color), ColorValue(Shape2->Brush().Color), true, true);
  if (PaintBox4) PaintBox4->update();
}

// ---- document-wide text commands

bool TMainForm::RestyleAllText(const TRestyle& r, int32_t fontnr2) {
  // Runs page by page through ChangeEveryPage, whose callback reports whether its page changed.
  // The totals restyleleftalone and restylemissing are added to, not reset, so callers clear them
  // first.
  const TEveryPageRun run = ChangeEveryPage(*this, [&](uint32_t i) {
    const int32_t nr = static_cast<int32_t>(i) + 1;
    // The restyling methods work on selected objects, so the selection serves as the argument
    // here: the text runs of this page and nothing else. Whatever the user had selected is lost.
    for (uint32_t k = 0; k < texte.Count(); ++k) texte[k].selected = texte[k].page == nr && texte[k].objtyp == kObjText;
    TRestyle onpage = r;
    if (fontnr2 >= 0) onpage.newfont = RunFontName(fontnr2, static_cast<int32_t>(i));
    char32_t lacking = 0;
    const TRestyleCount done =
        fontnr2 >= 0 ? RefontSelectedRuns(nr, fontnr2, r.fontfactor, lacking) : RestyleSelectedObjects(nr, onpage);
    // The first missing character found in the document is kept, as the message names a single
    // one; later pages do not replace it.
    if (lacking != 0 && restylemissing == 0) restylemissing = lacking;
    restyleleftalone += done.leftalone;
    // Cleared again so that no run of this page is still selected when the next page is handled.
    for (uint32_t k = 0; k < texte.Count(); ++k) texte[k].selected = false;
    return done.changed != 0;
  });
  SetProStatus(0);
  if (restyleleftalone > 0 && StatusPanel1)
    StatusPanel1->setText(LeftAloneText(restyleleftalone));
  // No run is selected after the walk, so the window's flag has to say the same.
  globalselected = false;
  RepaintView();
  if (run.changed) SetStateToModified();
  return !run.stopped;
}

void TMainForm::SetForeGroundBtnExecute() {
  if (pages.Count() == 0) return;
  if (QAction* text = Act(QStringLiteral("SelectTextCheck"))) text->setChecked(true);
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  restyleleftalone = 0;
  TRestyle r;
  // Text takes its colour from the line colour swatch; fill colour, width and the rest stay unset
  // and unchanged.
  r.linecolor = ColorValue(Shape1->Brush().Color);
  RestyleAllText(r);
  if (QAction* all = Act(QStringLiteral("selectallcheck"))) all->setChecked(true);
  PruefeObObjekteAusgewaehlt();
}

void TMainForm::SetPageBackgroundExecute() {
  // A page given in globalrrepage goes before the one in the page box.
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  // setValue sends its change signal before it returns, so the flag must be up around the call and
  // can come down right after it.
  setnoscrollpos = true;
  pageed->setValue(nr);
  setnoscrollpos = false;
  apage = pages.GetObject(static_cast<uint32_t>(nr - 1));
  // The user's setting is remembered because the command switches the option on for its own
  // rectangle, and the last line puts it back.
  const bool back = PasteinBackCheck && PasteinBackCheck->isChecked();
  ShapeButtonClick(4);  // the rectangle
  // The page's whole box, its corner included, in absolute page units.
  const TPageBox& box = apage->pagebox;
  picleft = box.x1;
  pictop = box.y1;
  picright = box.x2;
  picbottom = box.y2;
  if (PasteinBackCheck) PasteinBackCheck->setChecked(true);
  if (FillModeButtons && FillModeButtons->button(1)) FillModeButtons->button(1)->setChecked(true);
  AddNewGrafik();
  if (PasteinBackCheck) PasteinBackCheck->setChecked(back);
}

// ---- fonts

std::vector<std::pair<QString, int32_t>> TMainForm::FontItemsForObjects(int32_t page, bool allpages) const {
  // Each item pairs the text shown, such as "F1 (Helvetica)", with the font's index in fonts. page
  // counts from 1 and is ignored when allpages is set.
  std::vector<std::pair<QString, int32_t>> items;
  const int32_t pagecount = static_cast<int32_t>(pages.Count());
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    auto item = [&](const std::u16string& name) {
      items.emplace_back(QString::fromStdU16String(name) + QStringLiteral(" (") +
                             QString::fromStdU16String(font.basefont) + QStringLiteral(")"),
                         static_cast<int32_t>(i));
    };
    if (font.notfornewtext) continue;
    // A font the program added serves every page under its own name.
    if (font.allpages) {
      item(font.resname);
      continue;
    }
    if (!font.usepages) continue;
    if (!allpages) {
      // usepages counts pages from 0, hence page - 1. The loop does not stop at a match: a font
      // the page lists twice, as F1 and F3, gives two items. Where resnames has no entry or an
      // empty one, font.resname stands in.
      for (uint32_t j = 0; j < font.usepages->Count(); ++j)
        if ((*font.usepages)[j] == page - 1)
          item(font.resnames && j < font.resnames->Count() && !(*font.resnames)[j].empty() ? (*font.resnames)[j]
                                                                                           : font.resname);
      continue;
    }
    // For the whole document a font qualifies when usepages holds every page: with 3 pages, 0, 1
    // and 2 must all be there. One missing page ends the search.
    bool everypage = pagecount > 0;
    for (int32_t p = 0; p < pagecount && everypage; ++p) {
      bool listed = false;
      for (uint32_t j = 0; j < font.usepages->Count() && !listed; ++j) listed = (*font.usepages)[j] == p;
      everypage = listed;
    }
    // The name can differ from page to page, so the item shows the one used on the last page.
    // RestyleAllText asks for the name again on each page.
    if (everypage) item(RunFontName(static_cast<int32_t>(i), pagecount - 1));
  }
  return items;
}

void TMainForm::ChangeFontforObjectsExecute() { FontCommand(false); }
void TMainForm::ChangeFontOfAllObjectsExecute() { FontCommand(true); }

// With allpages false it restyles the selected runs of one page and needs a selection; with true
// it walks the document and needs just one page to exist.
void TMainForm::FontCommand(bool allpages) {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (!allpages && (nr < 1 || static_cast<uint32_t>(nr) > pages.Count() || !globalselected)) return;
  if (allpages && pages.Count() == 0) return;
  if (globalrrepage > 0) {
    setnoscrollpos = true;
    pageed->setValue(globalrrepage);
    setnoscrollpos = false;
  }
  TFontForm* form = FontForm;
  // The size field is a percentage here, so 100 leaves the sizes as they are and 150 gives a
  // factor of 1.5.
  form->FontSizeEd->setValue(100);
  ShowUnusedFontRows(*form, false);
  std::vector<std::pair<QString, int32_t>> items = FontItemsForObjects(nr, allpages);
  form->ComboBox1->clear();
  for (const auto& [text, index] : items) form->ComboBox1->addItem(text, index);
  // Qt selects the first item when a combo box is filled from empty. Without this line, confirming
  // at once would change every run to that font.
  form->ComboBox1->setCurrentIndex(-1);
  // No font chosen keeps each run's own font and changes only the size.
  form->OkBtn->setEnabled(true);
  // Taken before the dialog runs, so that fonts added in it can be told by their index.
  const uint32_t fontsbefore = fonts.Count();
  const int result = ShowModal(form);
  // Comes before the answer is tested, as the form has other uses and needs its rows back after a
  // cancel too.
  ShowUnusedFontRows(*form, true);
  if (result != QDialog::Accepted) return;
  // "Add new font..." appended each font it added to the list, in the order they were added.
  for (uint32_t i = fontsbefore; i < fonts.Count(); ++i)
    items.emplace_back(QString::fromStdU16String(fonts[i].resname), static_cast<int32_t>(i));
  const double factor = form->FontSizeEd->value() / 100;
  const int chosen = form->ComboBox1->currentIndex();
  // -1 stands for "no font chosen" and selects the branches that change the size alone.
  const int32_t fontnr2 =
      chosen >= 0 && static_cast<size_t>(chosen) < items.size() ? items[static_cast<size_t>(chosen)].second : -1;
  usecmykcolors = UseCMYK && UseCMYK->isChecked();
  restyleleftalone = 0;
  TRestyle r;
  r.font = true;
  r.fontfactor = factor;
  // Must be 0 before the run, since RestyleAllText records a missing character only while it is 0.
  restylemissing = 0;
  if (!allpages) {
    // A chosen font has each run's strings written anew in its codes.
    FinishRestyle(nr, fontnr2 >= 0 ? RefontSelectedRuns(nr, fontnr2, factor, restylemissing)
                                   : RestyleSelectedObjects(nr, r));
  } else {
    // Each page names the chosen font as that page lists it.
    RestyleAllText(r, fontnr2);
  }
  // Reported once, after the pages are done, so the message does not interrupt the walk.
  if (restylemissing != 0) ShowErrorMessage(MissingCharacterText(restylemissing, fontnr2));
}

void TMainForm::BindRestyleCommands(QSet<QString>& bound) {
  // The path-point menu's fill items are the menu's own (MenuOwnCommand).
  BindAction(bound, "RemoveShadingAction", [this] { RemoveShadingActionExecute(); });
  BindAction(bound, "SetForeGroundBtn", [this] { SetForeGroundBtnExecute(); });
  BindAction(bound, "SetPageBackground", [this] { SetPageBackgroundExecute(); });
  // This command and the next share FontCommand and differ just in the flag they pass.
  BindAction(bound, "ChangeFontforObjects", [this] { ChangeFontforObjectsExecute(); });
  BindAction(bound, "ChangeFontOfAllObjects", [this] { ChangeFontOfAllObjectsExecute(); });
}

}  // namespace vellumor
