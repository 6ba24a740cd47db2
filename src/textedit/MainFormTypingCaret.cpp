// The typing caret's model: which run and character it stands at, where that is on the page,
// the run edits made at it, and characters a run's font cannot show set in a fallback face.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include <fontconfig/fontconfig.h>

#include "app/MainForm.h"
#include "app/BatchVerbRun.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "fonts/FontCodes.h"
#include "interaction/PressContext.h"
#include "render/PaintBox.h"
#include "textedit/RunGeometry.h"
#include "textedit/TextOperand.h"
#include "textedit/TypedCharacters.h"

namespace vellumor {

namespace {

// The text angle class: 0, 90, 180 or 270 for the upright and quarter-turned runs, -1 oblique.
int32_t AngleClass(float angle) {
  const double r = std::nearbyint(angle);
  // An angle within 0.01 of a whole degree counts as that degree: 89.995 gives 90, -90 gives 270,
  // and 45 ends as -1 because it is no quarter turn.
  if (std::fabs(angle - r) > 0.01) return -1;
  int32_t a = static_cast<int32_t>(r) % 360;
  if (a < 0) a += 360;
  return a % 90 == 0 ? a : -1;
}

}  // namespace

// While a typing key is handled, the modifiers stored for it count, not what the keyboard holds at
// this moment.
Qt::KeyboardModifiers TMainForm::TypingKeys() const { return intypingkey ? typingkeys : KeyState(); }

float TMainForm::TextAngle(int32_t obj) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return 0;
  return RunAngle(texte[static_cast<uint32_t>(obj)]);
}

// The caret numbers objects within cursorpage, from 0 and over all object kinds, while texte may
// hold other pages too. If the page's objects stand at 5, 6 and 9, number 2 gives index 9. A
// number past the last one gives -1.
int32_t TMainForm::CaretPageIndex(int32_t nr) {
  if (nr < 0) return -1;
  int32_t count = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    if (texte[i].page != cursorpage) continue;
    if (count++ == nr) return static_cast<int32_t>(i);
  }
  return -1;
}

// Turns cursorobj into the texte index in renderedcursorobj, which the caret code then reads.
// Without a caret (-1) that index is cleared; if the number is not found it keeps its old value,
// so callers must look at the result first.
bool TMainForm::gotocursorobj() {
  if (cursorobj == -1) {
    renderedcursorobj = -1;
    return false;
  }
  const int32_t i = CaretPageIndex(cursorobj);
  if (i < 0) return false;
  renderedcursorobj = i;
  texte.GetObject(static_cast<uint32_t>(i));
  return true;
}

bool TMainForm::gotocursorobj2() {
  const int32_t i = CaretPageIndex(cursorobj2);
  if (i < 0) return false;
  renderedcursorobj2 = i;
  texte.GetObject(static_cast<uint32_t>(i));
  return true;
}

// Moves renderedcursorobj alone; cursorobj keeps its number, so the two can name different objects
// afterwards.
bool TMainForm::gotocursorobjnr(int32_t nr) {
  const int32_t i = CaretPageIndex(nr);
  if (i < 0) return false;
  renderedcursorobj = i;
  texte.GetObject(static_cast<uint32_t>(i));
  return true;
}

// A page without objects also gives 0, so the result does not prove that an object is there.
int32_t TMainForm::getlastposibleobject() {
  int32_t count = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) count += texte[i].page == cursorpage;
  return count > 0 ? count - 1 : 0;
}

// The way back from CaretPageIndex: a texte index becomes the number within cursorpage. -1 stays
// -1, but an index that is out of range or on another page becomes 0, the page's first object.
int32_t TMainForm::TellMeCursorObjNr(int32_t nr) {
  if (nr == -1) return -1;
  if (nr < 0 || static_cast<uint32_t>(nr) >= texte.Count() || texte[static_cast<uint32_t>(nr)].page != cursorpage)
    return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < nr; ++i) count += texte[static_cast<uint32_t>(i)].page == cursorpage;
  return count;
}

// Both ends of the range count as inside; where one run ends at the byte the next begins, the
// earlier one is returned.
int32_t TMainForm::RunAtOffset(int32_t page, int32_t pos) {
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page == page && o.objtyp == kObjText && o.streampos <= pos && pos <= o.streamend) return static_cast<int32_t>(i);
  }
  return -1;
}

// cursorpos is the character the caret stands behind, and -1 is the place before the first. The
// results are pixels in the paint box. The call also sets renderedcursorobj, caretrot and
// caretrotpageneedstocorrect, and these and carethei may already be changed when it returns false.
bool TMainForm::CalcNewCursorPos(int32_t& caretx, int32_t& carety, int32_t& carethei) {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return false;
  const TPageRec& page = pages[static_cast<uint32_t>(cursorpage - 1)];
  if (!gotocursorobj()) return false;
  const ttext& o = texte[static_cast<uint32_t>(renderedcursorobj)];
  if (o.objtyp != kObjText || !o.textobj) return false;
  const float theta = TextAngle(renderedcursorobj);
  caretrotpageneedstocorrect = page.rotate == 90 || page.rotate == 270;
  const int32_t cls = AngleClass(theta);
  caretrot = cls;
  const double k = ViewScale(ViewDpi(), zoomed ? zoomed->value() : 100.0);
  carethei = std::max(1, RunRectPixel(o.hoch * k));
  const size_t n = o.textobj->text.size();
  // An empty run is treated as if it had one character, so the caret can stand in it.
  if (cursorpos >= static_cast<int32_t>(std::max<size_t>(n, 1))) return false;
  // Along the run from its start on the baseline up to the caret; the last character counts
  // without its extra spacing.
  const double hs = o.textobj->hscale / 100;
  // With three characters 6, 5 and 7 wide, 0.5 extra after each and a scaling of 100, cursorpos 1
  // gives 6.5 + 5.5 = 12, cursorpos 2 gives 12 + 7 = 19, and -1 skips the loop and gives 0.
  double l = 0;
  for (int32_t i = 0; i <= cursorpos && static_cast<size_t>(i) < n; ++i) {
    const size_t u = static_cast<size_t>(i);
    const double w = u < o.wids.size() ? o.wids[u] : 0;
    const double add = u < o.adds.size() && u + 1 < n ? o.adds[u] : 0;
    l += (w + add) * hs;
  }
  // The length runs along the direction in matrix2, so a turned run moves the caret in y as well.
  // Taking hoch from yp gives the baseline, and the page box corner becomes the origin.
  const double px = o.xp + l * o.matrix2.a - page.pagebox.x1;
  const double py = o.yp - o.hoch + l * o.matrix2.b - page.pagebox.y1;
  // Page units count upwards and pixels downwards, hence the flip by the page's pixel height.
  const int32_t X = RunRectPixel(px * k), Y = page.pixheight - RunRectPixel(py * k);
  // The point becomes the top left corner of the bar. An upright run has its bar above the
  // baseline, so the height comes off y; at 90 degrees the bar lies to the left, so it comes off
  // x. An oblique run gets no caret position.
  switch (cls) {
    case 0: caretx = X, carety = Y - carethei; break;
    case 180: caretx = X - 1, carety = Y; break;
    case 90: caretx = X - carethei, carety = Y - 1; break;
    case 270: caretx = X, carety = Y - 1; break;
    default: return false;
  }
  caretx += cursorPaintBoxPos;
  carety += cursorPaintBoxPosY;
  return true;
}

// Expects caretrot from CalcNewCursorPos, so that must run first: for quarter-turned runs the bar
// is 2 pixels high and carethei wide, otherwise the reverse.
void TMainForm::SetNewCursorPos(bool hidden, int32_t caretx, int32_t carety, int32_t carethei) {
  lastcarethei = carethei;
  const bool lying = caretrot == 90 || caretrot == 270;
  CreateCaret(lying ? carethei : 2, lying ? 2 : carethei);
  SetCaretPosRotated(caretx, carety, lying ? 2 : carethei, false);
  if (!hidden) ShowCaret();
}

void TMainForm::ScrollCursorinView(int32_t, int32_t) {
  if (!VertScrollbar || !PaintBox1 || !caret.created) return;
  // Reads the caret that was created last, so scrolling comes after SetNewCursorPos; the two
  // parameters are not used. QRect's bottom is the last row inside: in a view 600 high a bottom of
  // 610 scrolls by 11 and ends at row 599.
  const QRect r = CaretScreenRect();
  if (r.isEmpty()) return;
  if (r.top() < 0)
    VertScrollbar->setValue(VertScrollbar->value() + r.top());
  else if (r.bottom() >= PaintBox1->height())
    VertScrollbar->setValue(VertScrollbar->value() + r.bottom() + 1 - PaintBox1->height());
}

bool TMainForm::SetNewText(int32_t objtoset, const std::u16string& newtext, const std::vector<float>& nwidths,
                           bool donotinterpret, float firstmove, bool usecursorpage) {
  return SetNewTextOnPage(usecursorpage ? cursorpage : PageEdValue(), objtoset, newtext, nwidths, donotinterpret,
                          firstmove);
}

bool TMainForm::InsertOneCharacter(int32_t obj, int32_t pos, char16_t ch, bool donotinterpretnew) {
  return InsertOneCharacterOnPage(cursorpage, obj, pos, ch, donotinterpretnew);
}

bool TMainForm::DelOneCharacter(int32_t obj, int32_t pos, bool donotinterpretnew) {
  return DelCharactersOnPage(cursorpage, obj, pos, 1, donotinterpretnew);
}

bool TMainForm::DelCharacters(int32_t obj, int32_t pos, int32_t count, bool donotinterpretnew) {
  return DelCharactersOnPage(cursorpage, obj, pos, count, donotinterpretnew);
}

// Works the rectangle out from the run's geometry at the present zoom instead of reading the
// stored one. The stored one is returned only if the run's page number is invalid; a bad index
// gives an empty rectangle.
TScreenRect TMainForm::MeasureRun(int32_t obj) {
  if (obj < 0 || static_cast<uint32_t>(obj) >= texte.Count()) return TScreenRect{};
  const ttext& o = texte[static_cast<uint32_t>(obj)];
  if (o.page < 1 || static_cast<uint32_t>(o.page) > pages.Count()) return o.screenrre;
  const double k = ViewScale(ViewDpi(), zoomed ? zoomed->value() : 100.0);
  return RunScreenRect(o, pages[static_cast<uint32_t>(o.page - 1)], k);
}

// `obj` is an index in texte, as RunAtOffset returns it, and is converted to the caret's
// numbering. A negative one leaves the caret alone.
void TMainForm::PlaceCaretOnRun(int32_t obj, int32_t pos) {
  if (obj < 0) return;
  SetCursorobj(TellMeCursorObjNr(obj), false);
  SetCursorpos(pos, false);
  if (ScrollBox1) ScrollBox1->setFocus(Qt::OtherFocusReason);
  CalcAndSetNewCursorPos(false);
}

void TMainForm::TypeCharacter(char32_t ch) { TypeCharacters(*this, std::u32string_view(&ch, 1)); }

// Types in stretches: characters the run's font has codes for go in together, and one it lacks
// goes to a fallback face by itself. For "abЖc" in a font without Ж these are "ab", then "Ж", then
// "c" in the run the caret stands in by then. The caret's run is looked up again each round
// because the page has changed. A refused insertion drops the remaining characters.
void TypeCharacters(TMainForm& f, std::u32string_view chars) {
  size_t next = 0;
  while (next < chars.size()) {
    if (f.cursorpage < 1 || static_cast<uint32_t>(f.cursorpage) > f.pages.Count() || f.cursorobj == -1) return;
    if (!f.gotocursorobj()) return;
    const int32_t obj = f.renderedcursorobj;
    ttext& o = *f.texte.GetObject(static_cast<uint32_t>(obj));
    if (o.objtyp != kObjText || !o.textobj) return;
    // The stretch the run's font shows; the caret stays in this run while it is typed.
    std::u16string codes;
    // Codes found once are reused within this stretch. After 64 entries further characters are
    // simply looked up each time.
    std::vector<std::pair<char32_t, char16_t>> known;
    size_t end = next;
    for (; end < chars.size(); ++end) {
      const char32_t ch = chars[end];
      auto hit = std::find_if(known.begin(), known.end(), [ch](const auto& k) { return k.first == ch; });
      char16_t code = 0;
      if (hit != known.end()) {
        code = hit->second;
      } else {
        if (!f.CodeForCharacter(o.fontnr, ch, code)) break;
        if (known.size() < 64) known.emplace_back(ch, code);
      }
      codes += code;
    }
    // No code at all means the very next character is the missing one. It is passed over before
    // the fallback is tried, so the loop moves on even if no font can show it.
    if (codes.empty()) {
      const char32_t ch = chars[next++];
      if (!f.TypeInFallbackFace(ch) && f.StatusPanel0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
        const QString shown = QString::fromUcs4(&ch, 1);
        f.StatusPanel0->setText(QStringLiteral("No font can show \"%1\" (%2): not typed").arg(shown, QString::fromLatin1(buf)));
      }
      continue;
    }
    // Taken before the insertion, because the area the run covered until now has to be repainted
    // too. An empty rectangle is measured first.
    const TScreenRect before = o.screenrre.right > o.screenrre.left ? o.screenrre : f.MeasureRun(obj);
    // Where the caret stands before the characters: the neighbours move by how far it goes.
    int32_t oldx = 0, oldy = 0, oldh = 0;
    const bool hadold = f.CalcNewCursorPos(oldx, oldy, oldh);
    // The caret stands behind cursorpos, so the new codes start one further on; at -1 they go in
    // at 0.
    if (!InsertCharactersOnPage(f, f.cursorpage, obj, f.cursorpos + 1, codes, false)) {
      if (f.StatusPanel0 && !f.typingrefusal.empty())
        f.StatusPanel0->setText(QStringLiteral("Not typed: ") + QString::fromStdU16String(f.typingrefusal));
      return;
    }
    next = end;
    f.SetCursorpos(f.cursorpos + static_cast<int32_t>(codes.size()), false);
    int32_t caretx = 0, carety = 0, carethei = 0;
    const bool placed = f.CalcNewCursorPos(caretx, carety, carethei);
    // The run is fetched again here; the reference taken before the insertion is not used beyond
    // it.
    ttext& r = *f.texte.GetObject(static_cast<uint32_t>(obj));
    r.screenrre = f.MeasureRun(obj);
    // Drawing is limited to the run's old and new rectangles until the flag is cleared below; all
    // pages are marked afterwards, so the next full drawing is complete.
    f.indrawonlyvisible = true;
    f.UpdateIndrawOnlyVisible(before, 0, 0, true);
    f.UpdateIndrawOnlyVisible(r.screenrre, 0, 0, false);
    if (f.FreeTextEditOneObject && f.FreeTextEditOneObject->isChecked() && placed && hadold)
      f.ReflowAfterCaretMove(oldx, oldy, caretx, carety, carethei, before);
    QElapsedTimer timer;
    timer.start();
    f.RepaintCaretPage(true);
    if (placed) f.SetNewCursorPos(false, caretx, carety, carethei);
    f.cursorobj2 = f.cursorobj, f.cursorpos2 = f.cursorpos;
    f.indrawonlyvisible = false;
    f.MarkAllPagesForRepaint();
    // Undo is kept per stretch, not per character. During a paste, or with the option off, the
    // change is only noted as pending.
    if (f.SaveUndoAfterEveryCharCheck && f.SaveUndoAfterEveryCharCheck->isChecked() && !f.inpastetext)
      f.SaveForUndo(f.cursorpage);
    else
      f.typingpendingundo = true;
    // One slow keystroke offers the faster drawing, once per run of the program.
    if (timer.elapsed() > 100 && !f.inpastetext && !(f.DrawOnlyTextinEditModeCheck && f.DrawOnlyTextinEditModeCheck->isChecked()) &&
        !f.firsttimeasktextedit && !BatchVerbRunning()) {
      // Set before the question is shown, so No or Cancel also keeps it from being asked again.
      f.firsttimeasktextedit = true;
      if (ShowMessage(Text(180), Text(181), QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes &&
          f.DrawOnlyTextinEditModeCheck)
        f.DrawOnlyTextinEditModeCheck->setChecked(true);
    }
  }
}

// Returns the family of the first TrueType face in fontconfig's order that has the character, or
// an empty string if there is none. The order starts from the installed face most similar to the
// run's own.
std::u16string TMainForm::FallbackFaceFor(char32_t ch, const std::u16string& face) {
  std::u16string found;
  FcCharSet* want = FcCharSetCreate();
  FcCharSetAddChar(want, static_cast<FcChar32>(ch));
  FcPattern* pat = FcPatternCreate();
  const std::u16string similar = MostSimilarInstalledFace(face.empty() ? DefaultTextFaceName() : face);
  const QByteArray family = QString::fromStdU16String(similar).toUtf8();
  if (!family.isEmpty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddCharSet(pat, FC_CHARSET, want);
  // Outlines a save can embed: TrueType only.
  FcPatternAddString(pat, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  // Fontconfig needs both substitutions done on the pattern before it is used for sorting.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  // The pattern only ranks the fonts, it does not filter them, so character and format are checked
  // again for each candidate.
  if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result)) {
    for (int i = 0; i < set->nfont && found.empty(); ++i) {
      FcPattern* f = set->fonts[i];
      FcCharSet* cs = nullptr;
      FcChar8* format = nullptr;
      FcChar8* fam = nullptr;
      if (FcPatternGetCharSet(f, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, static_cast<FcChar32>(ch)))
        continue;
      if (FcPatternGetString(f, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::string(reinterpret_cast<const char*>(format)) != "TrueType")
        continue;
      if (FcPatternGetString(f, FC_FAMILY, 0, &fam) == FcResultMatch)
        found = QString::fromUtf8(reinterpret_cast<const char*>(fam)).toStdU16String();
    }
    // The strings read above belong to the set; the family has been copied into `found` by now.
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  FcCharSetDestroy(want);
  return found;
}

// Relies on renderedcursorobj, so gotocursorobj must have succeeded just before. What can refuse
// the character is checked ahead of the first change to the page content.
bool TMainForm::TypeInFallbackFace(char32_t ch) {
  // Identity-H codes are the characters of the basic plane.
  if (ch > 0xFFFF || ch < 32) return false;
  const int32_t obj = renderedcursorobj;
  if (obj < 0) return false;
  const ttext& o = texte[static_cast<uint32_t>(obj)];
  // The caret counts in `text` but the split is made in `ntext`; with unequal lengths the cut
  // would fall at the wrong code.
  if (!o.textobj || o.textobj->text.size() != o.textobj->ntext.size()) return false;
  const TFontRec* own =
      o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
  const std::u16string family = FallbackFaceFor(ch, own ? own->facename : std::u16string());
  if (family.empty()) return false;
  // A fallback font of this face added before serves again.
  int32_t fontnr = -1;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& f = fonts[i];
    if (f.facename == family && f.hasdescendant && f.frominstalled && f.embedded && !f.cidtogid.empty()) {
      fontnr = static_cast<int32_t>(i);
      break;
    }
  }
  if (fontnr < 0) {
    const std::u16string res = AddInstalledFont(family, own && own->bold, own && own->italic, 0, true, true);
    for (uint32_t i = 0; i < fonts.Count() && !res.empty(); ++i)
      if (fonts[i].resname == res) fontnr = static_cast<int32_t>(i);
  }
  char16_t code = 0;
  if (fontnr < 0 || !CodeForCharacter(fontnr, ch, code)) return false;
  const int32_t pageindex = cursorpage - 1;
  UseFontOnPage(fontnr, pageindex);
  // The run's own font is named again behind the new character, so the page must have it as well.
  // A run without a usable font name is refused below.
  if (o.fontnr >= 0) UseFontOnPage(o.fontnr, pageindex);
  const std::u16string fbname = FontNameOnPage(fontnr, pageindex);
  const std::u16string ownname = own ? FontNameOnPage(o.fontnr, pageindex) : std::u16string();
  if (fbname.empty() || ownname.empty()) return false;

  // The run splits at the caret: its first part stays, then the character in the fallback face,
  // then the rest in the run's own font; each continues where the one before ended.
  const std::u16string codes = o.textobj->ntext;
  // With five codes and cursorpos 1 the cut is 2: two codes stay and three follow the new
  // character. At -1 the first part is empty.
  const size_t cut = static_cast<size_t>(std::clamp<int32_t>(cursorpos + 1, 0, static_cast<int32_t>(codes.size())));
  std::vector<float> gw = o.gwids;
  // Missing adjustments are filled with 0, so both halves have one for each of their codes.
  gw.resize(codes.size(), 0.0f);
  const std::vector<float> firstw(gw.begin(), gw.begin() + static_cast<std::ptrdiff_t>(cut));
  const std::vector<float> restw(gw.begin() + static_cast<std::ptrdiff_t>(cut), gw.end());
  TOperandText rest;
  const std::u16string restcodes = codes.substr(cut);
  rest.codes = restcodes;
  rest.adjust = &restw;
  rest.smode = o.smode >= 1 && o.smode <= 4 ? o.smode : StringModeOfFont(own);
  if (rest.smode == 3 || rest.smode == 4) SetCodeBytes(rest, restcodes, own);
  std::string restop;
  // The rest is encoded before the run is cut short; a failure here would otherwise lose the text
  // behind the caret.
  if (!restcodes.empty() && !TextArrayOperand(rest, restop)) return false;
  const std::u16string firstcodes = codes.substr(0, cut);
  // Interprets the page again, so the run's byte offsets are read anew from texte below.
  if (!SetNewText(obj, firstcodes, firstw, false, 0, true)) return false;
  const ttext& run = texte[static_cast<uint32_t>(obj)];
  // The size is held without its sign; a negative one must get it back or the new text would be
  // mirrored against the run.
  const float size = run.fsizeisnegativ ? -run.fsizeTf : run.fsizeTf;
  const std::string sz = FloatToPlainText(size);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
  const std::string head = " " + WideToByteString(fbname) + " " + sz + " Tf ";
  // For code 0416 at size 12 this gives "/F7 12 Tf <0416> Tj /F2 12 Tf" and then the rest with TJ.
  // There is no positioning operator, since each string moves the text position on for the next.
  // The own font is set again even without a rest, for the text operators that follow.
  std::string insert = head + "<" + hex + "> Tj " + WideToByteString(ownname) + " " + sz + " Tf";
  if (!restop.empty()) insert += " " + restop + " TJ";
  insert += "\r";
  TPageRec& rec = *pages.GetObject(static_cast<uint32_t>(pageindex));
  std::vector<uint8_t> bytes = rec.content.Bytes();
  // The insertion goes right behind the shortened run's operation, clamped to the content's size.
  const size_t at = static_cast<size_t>(std::clamp<int64_t>(run.streamend2, 0, static_cast<int64_t>(bytes.size())));
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), insert.begin(), insert.end());
  // The length is read before the bytes are moved away.
  rec.contentlen = static_cast<int32_t>(bytes.size());
  rec.content = std::move(bytes);
  rec.changed = true;
  InterpretPageAgain(pageindex);
  // The new run is found by where its operation stands in the content.
  const int32_t fb = RunAtOffset(cursorpage, static_cast<int32_t>(at + head.size()));
  SetStateToModified();
  MarkAllPagesForRepaint();
  RepaintCaretPage(false);
  // Position 0 is behind the run's only character, so typing goes on in the fallback face. If the
  // run is not found, the caret keeps its place.
  if (fb >= 0) PlaceCaretOnRun(fb, 0);
  return true;
}

}  // namespace vellumor
