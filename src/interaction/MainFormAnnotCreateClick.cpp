// Annotations and form fields placed by a click of the annotation tools: a note with its pop-up,
// free text, stamp, ellipse and rectangle (also dragged open), link, and the form fields, a radio
// button with its group. One click places one record; the Pointer tool takes over.
#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "annotations/AnnotationWindow.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "core/PdfStrings.h"
#include "core/Random.h"
#include "interaction/AnnotCreate.h"
#include "interaction/PointerCommon.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// With none and no gesture tool checked, a click still places a record: it takes the default
// branches below, kind 1 with the predefined size for other annotations and no pop-up.
enum class TClickTool { note, freetext, stamp, ellipse, rectangle, link, textfield, checkbox, radio, listbox, combobox,
                        pushbutton, none };

// The table order decides when several actions are checked: the first match wins. The names are
// the object names of the window's actions, so renaming an action there without changing it here
// makes its click fall to none.
TClickTool CheckedClickTool(TMainForm& f) {
  static constexpr std::pair<const char*, TClickTool> kClickTools[] = {
      {"Notiz1", TClickTool::note},
      {"FreierText1", TClickTool::freetext},
      {"Stempel1", TClickTool::stamp},
      {"AnnotationsFormsEllipse1", TClickTool::ellipse},
      {"AnnotationsFormsRectangle1", TClickTool::rectangle},
      {"CommentAddlinkannotation2", TClickTool::link},
      {"AnnotationsFormsAddformfield1", TClickTool::textfield},
      {"AnnotationsFormsAddcheckbox1", TClickTool::checkbox},
      {"AddRadioButton", TClickTool::radio},
      {"AnnotationsFormsAddlistbox1", TClickTool::listbox},
      {"AnnotationsFormsAddcombobox1", TClickTool::combobox},
      {"AddPushButton", TClickTool::pushbutton},
  };
  for (const auto& [name, tool] : kClickTools)
    if (pointer::IsChecked(f.Act(QString::fromLatin1(name)))) return tool;
  return TClickTool::none;
}

// The predefined width and height of a tool's new record, inches.
std::pair<float, float> PredefinedSize(const TMainForm& f, TClickTool t) {
  // A note never asks for its size here, since the caller gives it a fixed one. The default serves
  // free text, and an ellipse or rectangle that was clicked and not dragged.
  switch (t) {
    case TClickTool::checkbox:
    case TClickTool::radio: return {f.predefwidthcheck, f.predefheightcheck};
    case TClickTool::textfield:
    case TClickTool::pushbutton: return {f.predefwidthform, f.predefheightform};
    case TClickTool::stamp: return {f.predefwidthstamp, f.predefheightstamp};
    case TClickTool::listbox: return {f.predefwidthlist, f.predefheightlist};
    case TClickTool::link:
    case TClickTool::combobox: return {f.predefwidthcombo, f.predefheightcombo};
    default: return {f.predefwidthother, f.predefheightother};
  }
}

// A link number that no record of the page has and none of the numbers already taken here.
int32_t FreshFlex(TMainForm& f, std::initializer_list<int32_t> taken) {
  // The extra list is needed because a number drawn earlier in the same click may not be stored in
  // a record yet, so getnewflex could hand it out again.
  for (;;) {
    const int32_t n = f.getnewflex();
    if (std::find(taken.begin(), taken.end(), n) == taken.end()) return n;
  }
}

// "Formfieldnr" + n with n from the page's record count, moved on while a field of any page has
// that name: two fields of one name would be one field.
std::u16string NewFieldCaption(TMainForm& f, uint32_t n) {
  // The search covers all pages, and pages without an annotation list are skipped. With n = 3 and
  // Formfieldnr3 already on another page, the loop starts over with Formfieldnr4 and checks that
  // against every page too.
  for (;; ++n) {
    const std::u16string name = u"Formfieldnr" + QString::number(n).toStdU16String();
    bool taken = false;
    for (uint32_t p = 0; p < f.pages.Count() && !taken; ++p) {
      const TDynaArray<TComment>* list = f.pages[p].annots.get();
      for (uint32_t i = 0; list && i < list->Count() && !taken; ++i) taken = (*list)[i].caption == name;
    }
    if (!taken) return name;
  }
}

// The tools of the group that make their record from a drag or a point list: a release that
// none of their gestures started (the press was elsewhere) places nothing.
bool GestureToolChecked(TMainForm& f) {
  for (const char* name : {"MarkerHilightAction", "AnnotationsFormsPencil1", "AnnotationsFormsLine1", "ArrowAction",
                           "AnnotationsFormsFreehighlight1", "RectFreeHiLight", "PolygonAction", "PolyLineAction",
                           "Revisioncloud"})
    if (pointer::IsChecked(f.Act(QString::fromLatin1(name)))) return true;
  return false;
}

}  // namespace

// Turns a rectangle that starts at the click point so that it suits a rotated page. Example with r
// = 90, swap on and a 2 by 1 box at (3, 4): the swap makes it 1 wide and 2 high, then it moves up
// by 2, giving x 3 to 4 and y 2 to 4. The click point is now the lower left corner.
void FitRectToPageRotation(TComment& c, int32_t rotate, bool swap) {
  // Brings negative and large angles into 0 to 359, so -90 counts as 270. An angle that is no
  // multiple of 90 leaves the rectangle as it was.
  const int32_t r = ((rotate % 360) + 360) % 360;
  if (swap && (r == 90 || r == 270)) {
    const float w = c.x2 - c.x1, h = c.y2 - c.y1;
    c.x2 = c.x1 + h;
    c.y2 = c.y1 + w;
  }
  // Width and height are read again because the swap may have exchanged them; the shifts below
  // must use the new ones.
  const float w = c.x2 - c.x1, h = c.y2 - c.y1;
  if (r == 180) c.x1 -= w, c.x2 -= w, c.y1 -= h, c.y2 -= h;
  if (r == 270) c.x1 -= w, c.x2 -= w;
  if (r == 90) c.y1 -= h, c.y2 -= h;
}

// Works on the UTF-8 bytes, so one character can become several escapes: a space gives %20 and é
// gives %C3%A9. A percent sign passes unchanged, so an address that is already encoded is not
// encoded twice.
std::u16string PercentEncodeUrl(std::u16string_view url) {
  const std::string utf8 = QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size())).toStdString();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  for (const char ch : utf8) {
    // A plain char may be signed; without the cast a byte above 127 could be negative and index
    // outside kHex.
    const auto b = static_cast<unsigned char>(ch);
    if (b > 32 && b < 127) {
      out += static_cast<char16_t>(b);
    } else {
      out += u'%';
      out += static_cast<char16_t>(kHex[b >> 4]);
      out += static_cast<char16_t>(kHex[b & 15]);
    }
  }
  return out;
}

// Writes into f.acom, which must already be the new record when this is called. The dialog was
// shown earlier, before the record existed, and its controls still hold the choice. With no radio
// button checked the record keeps its values.
void ApplyLinkDialog(TMainForm& f) {
  TAddLinkForm* d = f.AddLinkForm;
  TComment& c = *f.acom;
  if (!d) return;
  if (d->RadioButton1->isChecked()) {
    c.linkmode = 1;
    c.linkpage = static_cast<int32_t>(d->PageEd->value());
    // The position is zeroed before the dialog opens, so a page link without a chosen point gets
    // 0, 0 and not the point of an earlier link.
    c.linkxp = f.globalxp;
    c.linkyp = f.globalyp;
  } else if (d->RadioButton2->isChecked()) {
    c.linkmode = 2;
    // Both encodings are needed, in this order: parentheses and backslashes pass through the
    // percent encoding unchanged and would otherwise break the PDF string. The file name below is
    // no URL and gets only the string escaping.
    c.action = u"/A << /S /URI /URI (" + EscapePdfLiteral(PercentEncodeUrl(d->LinkDestEd->text().toStdU16String())) +
               u")>>";
  } else if (d->RadioButton3->isChecked()) {
    c.linkmode = 2;
    c.action = u"/A << /S /Launch/F <</Type /Filespec /F (" + EscapePdfLiteral(d->LaunchEd->Text().toStdU16String()) +
               u")>>>>";
  }
}

void PlaceAnnotationByClick(TMainForm& f, const TMainForm::TPressContext& pc) {
  if (!f.KommentarBtnchecked || pc.button != Qt::LeftButton) return;
  const TClickTool tool = CheckedClickTool(f);
  if (tool == TClickTool::none && GestureToolChecked(f)) return;
  // Held until the record is complete, so the whole click becomes one undo level. Every early
  // return below has to set it back to false.
  f.nosaveundo = true;
  if (tool == TClickTool::link || tool == TClickTool::pushbutton) {
    f.globalxp = 0, f.globalyp = 0;
    ShowModal(f.AddLinkForm);
  }
  // pc.page counts from 1, the array from 0.
  f.apage = &f.pages[static_cast<uint32_t>(pc.page - 1)];
  TPageRec& page = *f.apage;
  const TInchMap m = InchMapOf(page, pc.dpi, pc.zoom);
  const float X = m.X(pc.X), Y = m.Y(pc.Y);
  // Drawn before any record is made, because the pop-up or the group must refer to the note or
  // button that is added after it.
  const int32_t F = f.getnewflex();
  int32_t P = 0, G = 0;
  // The pop-up is added first so that the note ends up last in the list. The two are tied by
  // numbers: the pop-up's linkflex is F, the note's popflex is P. The pop-up is 2 by 2 inches,
  // beside the click point.
  if (tool == TClickTool::note) {
    InitNewAnnotation(f);
    TComment* popup = f.acom;
    if (!popup) return void(f.nosaveundo = false);
    popup->flags = 0;
    popup->date = TDateTime{};
    popup->rotate = page.rotate;
    P = FreshFlex(f, {F});
    popup->flex = P;
    popup->kind = 17;
    popup->x1 = X + 0.6f, popup->y1 = Y - 0.5f, popup->x2 = X + 2.6f, popup->y2 = Y + 1.5f;
    FitRectToPageRotation(*popup, page.rotate, true);
    popup->subtype = u"/Popup";
    popup->parentsetted = true;
    popup->parentflex = true;
    popup->linkflex = F;
  }
  // The group comes before its button and lists it as a kid by the number F; the button points
  // back with linkflex G. Only the group carries the form type and the field name.
  if (tool == TClickTool::radio) {
    TComment* group = InitNewAnnotation(f);
    if (!group) return void(f.nosaveundo = false);
    group->rotate = page.rotate;
    group->color = f.defaultcommentcolor;
    G = FreshFlex(f, {F});
    group->flex = G;
    group->formtype = u"/Btn";
    // Type and flags are written from the record; the kept text names the group.
    group->dirwokids = u"/T(Radiobutton+" + QString::number(RandomBelow(10000000) + 50000).toStdU16String() + u")";
    group->ffflags = 0xC000;
    if (TKidRef* kid = group->ckids->Add()) *kid = TKidRef{F, 0, 0, true};
  }
  // From here on the pop-up and group are reached only through P and G, not through their
  // pointers.
  TComment* cp = InitNewAnnotation(f);
  if (!cp) return void(f.nosaveundo = false);
  TComment& c = *cp;
  c.selected = true;
  c.rotate = page.rotate;
  c.color = f.defaultcommentcolor;
  // selcomment counts from 1, so the record count selects the one just added.
  page.selcomment = static_cast<int32_t>(page.annots->Count());
  if (tool == TClickTool::note) {
    c.popupsetted = true;
    c.popupflex = true;
    c.popflex = P;
    c.flex = F;
  }
  c.text = tool == TClickTool::checkbox || tool == TClickTool::radio ? u"/Off" : u"";
  c.textsetted = true;
  // A radio button is left out because its field name stands in the group's text; it gets the
  // author as caption, like the plain annotations.
  const bool numbered = tool == TClickTool::textfield || tool == TClickTool::checkbox ||
                        tool == TClickTool::listbox || tool == TClickTool::combobox || tool == TClickTool::pushbutton;
  c.caption = numbered ? NewFieldCaption(f, page.annots->Count()) : AnnotationAuthor(f);
  c.captionsetted = true;
  if (tool == TClickTool::stamp) {
    c.name = 7;
    c.color = 0x8000;
  } else {
    c.name = 2;
  }
  switch (tool) {
    case TClickTool::ellipse:
    case TClickTool::rectangle: {
      const bool ellipse = tool == TClickTool::ellipse;
      (ellipse ? f.inellstart : f.inrectstart) = false;
      c.kind = ellipse ? 11 : 10;
      c.bspresent = true;
      c.lw = NewShapeLineWidth(f);
      c.icolor = SwatchColor(f.Shape2, 0xFFFFFF);
      c.color = SwatchColor(f.Shape1, 0);
      c.icolorpresent = true;
      c.subtype = ellipse ? u"/Circle" : u"/Square";
      break;
    }
    case TClickTool::listbox:
    case TClickTool::combobox:
      c.kind = 7;
      c.formtype = u"/Ch";
      if (tool == TClickTool::combobox) c.ffflags |= 0x20000;
      break;
    case TClickTool::radio:
      c.kind = 7;
      c.parentsetted = true;
      c.flex = F;
      c.parentflex = true;
      c.linkflex = G;
      c.ffflags = 0xC000;
      break;
    case TClickTool::pushbutton:
      c.kind = 7;
      ApplyLinkDialog(f);
      c.formtype = u"/Btn";
      c.ffflags = 0x10000;
      c.bgcolor = 12895428;
      c.bgcolorsetted = true;
      c.ca = u"Button";
      break;
    case TClickTool::checkbox:
      c.kind = 7;
      c.formtype = u"/Btn";
      break;
    case TClickTool::textfield:
      c.kind = 7;
      c.formtype = u"/Tx";
      break;
    case TClickTool::link:
      c.kind = 8;
      ApplyLinkDialog(f);
      c.border = u"/Border [ 0 0 0 [ 4 2 ] ]";
      break;
    // Note, free text and stamp all come through here; the last two get their own kind further
    // down.
    default: c.kind = 1; break;
  }
  c.openit = true;
  if (tool == TClickTool::freetext) {
    c.kind = 2;
    c.colorpresent = true;
  }
  if (tool == TClickTool::stamp) c.kind = 3;
  c.x1 = X, c.y1 = Y;
  if (tool == TClickTool::note) {
    c.x2 = X + 0.27f, c.y2 = Y + 0.27f;
  } else {
    const auto [w, h] = PredefinedSize(f, tool);
    c.x2 = X + w, c.y2 = Y + h;
  }
  if (tool == TClickTool::ellipse || tool == TClickTool::rectangle) {
    // Dragged open: the box between press and release, in any direction.
    if (pc.X != f.linestartx || pc.Y != f.linestarty) {
      c.x1 = m.X(std::min(pc.X, f.linestartx)), c.x2 = m.X(std::max(pc.X, f.linestartx));
      c.y1 = m.Y(std::min(pc.Y, f.linestarty)), c.y2 = m.Y(std::max(pc.Y, f.linestarty));
    }
  } else {
    // A stamp is shifted but keeps its width and height, the others also swap them on a
    // quarter-turned page. Ellipse and rectangle skip this step, whether dragged or clicked.
    FitRectToPageRotation(c, page.rotate, tool != TClickTool::stamp);
  }
  ShowNewAnnotation(f);
  if (f.PaintBox1) RepaintPageView(f.PaintBox1);
  // This clears the tool that was just used, so the Pointer must be checked after it, not before.
  f.UnCheckAllTools(f.Zeiger1Btn);
  f.ZeigerBtnchecked = true;
  if (f.Zeiger1Btn) f.Zeiger1Btn->setChecked(true);
  // Has to be released before SaveForUndo, which then stores the finished record together with its
  // pop-up or group.
  f.nosaveundo = false;
  commentchanged(f);
  f.SaveForUndo(pc.page);
  f.SetStateToModified();
}

}  // namespace vellumor
