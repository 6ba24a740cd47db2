// Appearance streams of buttons: a push button shows its caption in /Helv, a check box or radio
// button one ZapfDingbats glyph for its "on" state. A push button whose streams came from the
// file keeps them until it is changed here: a generated caption would replace its icon.
#include <algorithm>
#include <cmath>

#include "annotations/FieldAppearanceText.h"
#include "core/CodePage1252.h"
#include "core/Random.h"
#include "document/Document.h"

namespace vellumor {

using namespace fieldappearance;

namespace {

// A caption as the body of a literal string. One read from the file keeps its escapes; a bare
// parenthesis or a backslash that escapes nothing (as typed) is escaped, so the string cannot
// end early and no text after it is read as operators.
std::string CaptionBody(std::u16string_view ca) {
  const std::string bytes = ToCp1252(ca);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch == '\\' && i + 1 < bytes.size()) {
      out += ch;
      out += bytes[++i];
      continue;
    }
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

// A radio button's border and background: the circle inside the box, inset by half the border
// width, drawn with four Bezier quarters.
std::string RadioBorderAndBackground(const TComment& c, const float bbox[4]) {
  if (!c.bccolorsetted && !c.bgcolorsetted) return {};
  const float cx = (bbox[0] + bbox[2]) / 2, cy = (bbox[1] + bbox[3]) / 2;
  const float r = std::max(0.0f, std::min(bbox[2] - bbox[0], bbox[3] - bbox[1]) / 2 - c.lw / 2);
  const float k = 0.5523f * r;
  auto point = [](float x, float y) { return Num(x) + " " + Num(y); };
  std::string path = " " + point(cx + r, cy) + " m";
  path += " " + point(cx + r, cy + k) + " " + point(cx + k, cy + r) + " " + point(cx, cy + r) + " c";
  path += " " + point(cx - k, cy + r) + " " + point(cx - r, cy + k) + " " + point(cx - r, cy) + " c";
  path += " " + point(cx - r, cy - k) + " " + point(cx - k, cy - r) + " " + point(cx, cy - r) + " c";
  path += " " + point(cx + k, cy - r) + " " + point(cx + r, cy - k) + " " + point(cx + r, cy) + " c";
  const char* paint = c.bccolorsetted && c.bgcolorsetted ? " b " : c.bccolorsetted ? " s " : " f ";
  return " " + Num(c.lw) + " w" + BorderDash(c) + " " + Rgb(c.bccolor) + " RG " + Rgb(c.bgcolor) + " rg" + path +
         paint;
}

void ResetEntry(TAppearanceEntry& e) {
  e.SetMatrix(IdentityMatrix());
  e.decoded = true;
  e.pending = false;
  e.built = true;
  e.mode = 3;
}

}  // namespace

void TDocument::PushButtonAppearance(TComment& c, int32_t helvob, TSharedTexts& shared) {
  // Streams read from the file (an icon, rollover and down looks) stay until the button changes.
  bool fromfile = false;
  for (uint32_t k = 0; k < c.apps->Count(); ++k) fromfile = fromfile || !(*c.apps)[k].built;
  if (fromfile && !c.comchanged) return;
  c.apps->Clear();
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  aapp = e;
  ResetEntry(*e);
  e->resources = TSharedTexts::Keep(
      shared.helvresources, u"/Resources << /Font << /Helv " + Wide(std::to_string(helvob)) + u" 0 R >> /ProcSet[/PDF/Text]>>");
  NewAppearanceBox(c, e->bbox);
  const float size = 8;
  // A turned button (/MK /R) centres its caption along the turned sides, as a text field does.
  const bool across = c.rotate == 90 || c.rotate == 270;
  const float along = across ? c.y2 - c.y1 : c.x2 - c.x1, up = across ? c.x2 - c.x1 : c.y2 - c.y1;
  const float x = (along * 72 - FieldTextWidth(c, c.ca, size)) / 2;
  const float y = (up * 72 - size) / 2;
  const std::string stream = "q " + BorderAndBackground(c, e->bbox) + TurnText(c.rotate, e->bbox) + " BT /Helv " +
                             Num(size) + " Tf " + Rgb(c.textcolor) + " rg " + Num(x) + " " + Num(y) + " Td (" +
                             CaptionBody(c.ca) + ") Tj ET Q";
  e->SetData(stream);
}

bool TDocument::RadioStateTaken(const TComment& c, const std::u16string& name) {
  if (!c.parentsetted) return false;
  TComment* parent = ParentRecordOf(c);
  if (!parent) return false;
  bool taken = false;
  // Every button of the group, on every page: two buttons with one state name turn on together.
  ForEachKidOf(*parent, c, [&](TComment& kid) {
    for (uint32_t k = 0; kid.apps && k < kid.apps->Count() && !taken; ++k) taken = (*kid.apps)[k].statename == name;
    taken = taken || (&kid != &c && kid.checkedstate == name);
  });
  return taken;
}

void TDocument::CheckAppearance(TComment& c, int32_t btn, int32_t zapob, TSharedTexts& shared) {
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  aapp = e;
  ResetEntry(*e);
  // The glyph is sized from the rectangle (its turned height under /MK /R); /OH shapes only the box.
  const bool across = c.rotate == 90 || c.rotate == 270;
  const float L = std::fabs(across ? c.x2 - c.x1 : c.y2 - c.y1) * 72;
  if (btn == 1) {
    e->statename = TSharedTexts::Keep(shared.yes, u"/Yes");
  } else if (!c.checkedstate.empty() && c.checkedstate != u"/Off" && !RadioStateTaken(c, c.checkedstate)) {
    // An on state the button already has, and no sibling uses, stays: the group's value names it.
    e->statename = c.checkedstate;
  } else {
    std::u16string name = u"/";
    name += static_cast<char16_t>(u'a' + RandomBelow(26));
    while (RadioStateTaken(c, name)) name += static_cast<char16_t>(u'a' + RandomBelow(26));
    e->statename = name;
    c.checkedstate = e->statename;
  }
  e->resources = TSharedTexts::Keep(
      shared.zapresources, u"/Resources << /Font << /ZaDb " + Wide(std::to_string(zapob)) + u" 0 R >> /ProcSet[/PDF/Text]>>");
  NewAppearanceBox(c, e->bbox);
  std::string glyph = btn == 1 ? (CheckBoxCrossOption() ? "5" : "4") : "l";
  // A check box's caption (/MK /CA) names its ZapfDingbats glyph: the look shows that one, as
  // readers drawing the box themselves do.
  if (btn == 1 && c.ca.size() == 1 && c.ca[0] > u' ' && c.ca[0] < 127 && c.ca[0] != u'(' && c.ca[0] != u')' &&
      c.ca[0] != u'\\')
    glyph = std::string(1, static_cast<char>(c.ca[0]));
  // The /MK border and background are drawn under the glyph, as on a push button; the glyph
  // keeps its own colour. A radio button with a caption (/MK /CA) has the square frame, as Poppler
  // draws it and the page view paints it; without one a circle, or rings when beveled or inset.
  const bool bevelled = RaisedOrSunkenBorder(c);
  const std::string frame = btn == 1 || !c.ca.empty() ? BorderAndBackground(c, e->bbox)
                            : bevelled            ? RadioRingsAndBackground(c, e->bbox)
                                                  : RadioBorderAndBackground(c, e->bbox);
  const std::string stream = "q" + frame + TurnText(c.rotate, e->bbox) + " BT /ZaDb " + Num(L - 4) + " Tf " +
                             Rgb(c.textcolor) + " rg " + Num(0.2f * L) + " " + Num(0.2f * L) + " Td (" + glyph +
                             ") Tj ET Q";
  e->SetData(stream);
}

}  // namespace vellumor
