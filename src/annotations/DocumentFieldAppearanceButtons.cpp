// Appearance streams of buttons: a push button shows its caption in /Helv, a check box or radio
// button one ZapfDingbats glyph for its "on" state. A push button whose streams came from the
// file keeps them until it is changed here: a generated caption would replace its icon.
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

void ResetEntry(TAppearanceEntry& e) {
  e.matrix = IdentityMatrix();
  e.decoded = true;
  e.pending = false;
  e.built = true;
  e.mode = 3;
}

}  // namespace

void TDocument::PushButtonAppearance(TComment& c, int32_t helvob) {
  // Streams read from the file (an icon, rollover and down looks) stay until the button changes.
  bool fromfile = false;
  for (uint32_t k = 0; k < c.apps->Count(); ++k) fromfile = fromfile || !(*c.apps)[k].built;
  if (fromfile && !c.comchanged) return;
  c.apps->Clear();
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  aapp = e;
  e->objects = std::make_unique<TDynaArray<ttext>>(&atext);
  ResetEntry(*e);
  e->resources = u"/Resources << /Font << /Helv " + Wide(std::to_string(helvob)) + u" 0 R >> /ProcSet[/PDF/Text]>>";
  NewAppearanceBox(c, e->bbox);
  const float size = 8;
  const float x = ((c.x2 - c.x1) * 72 - FieldTextWidth(c, c.ca, size)) / 2;
  const float y = ((c.y2 - c.y1) * 72 - size) / 2;
  const std::string stream = "q " + BorderAndBackground(c, e->bbox) + " BT /Helv " + Num(size) + " Tf " + Rgb(c.textcolor) +
                             " rg " + Num(x) + " " + Num(y) + " Td (" + CaptionBody(c.ca) + ") Tj ET Q";
  e->data.assign(stream.begin(), stream.end());
  e->datalen = static_cast<int32_t>(e->data.size());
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

void TDocument::CheckAppearance(TComment& c, int32_t btn, int32_t zapob) {
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  aapp = e;
  e->objects = std::make_unique<TDynaArray<ttext>>(&atext);
  ResetEntry(*e);
  // The glyph is sized from the rectangle; /OH shapes only the box.
  const float L = std::fabs(c.y2 - c.y1) * 72;
  std::u16string name = u"/Yes";
  if (btn != 1 && !c.checkedstate.empty() && c.checkedstate != u"/Off" && !RadioStateTaken(c, c.checkedstate)) {
    // An on state the button already has, and no sibling uses, stays: the group's value names it.
    name = c.checkedstate;
  } else if (btn != 1) {
    name = u"/";
    name += static_cast<char16_t>(u'a' + RandomBelow(26));
    while (RadioStateTaken(c, name)) name += static_cast<char16_t>(u'a' + RandomBelow(26));
    c.checkedstate = name;
  }
  e->statename = name;
  e->resources = u"/Resources << /Font << /ZaDb " + Wide(std::to_string(zapob)) + u" 0 R >> /ProcSet[/PDF/Text]>>";
  NewAppearanceBox(c, e->bbox);
  const char* glyph = btn == 1 ? (CheckBoxCrossOption() ? "5" : "4") : "l";
  const std::string stream = "q BT /ZaDb " + Num(L - 4) + " Tf " + Rgb(c.textcolor) + " rg " + Num(0.2f * L) + " " +
                             Num(0.2f * L) + " Td (" + glyph + ") Tj ET Q";
  e->data.assign(stream.begin(), stream.end());
  e->datalen = static_cast<int32_t>(e->data.size());
}

}  // namespace vellumor
