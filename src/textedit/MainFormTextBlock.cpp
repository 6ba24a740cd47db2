// The text-block editor: a text object as tagged text in "Edit text block", written anew from
// the edited tags. Unchanged text writes nothing; a run is placed by its own matrix through the
// inverse of the CTM at "BT", so an object under a scaling "cm" keeps its place.
#include <algorithm>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "fonts/FontRec.h"
#include "platform/ModalHook.h"
#include "textedit/RunStrings.h"
#include "textedit/SearchForms.h"
#include "textedit/SourceMemo.h"
#include "textedit/TextBlockTags.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

// Every number of the written block passes through here, so it is narrowed to float first and gets
// its point last.
std::string PlainNumber(double v) { return CommaToPoint(FloatToPlainText(static_cast<float>(v))); }

// A line outside the memo leaves the caret where it is; the column is not checked here.
void PutCaret(TSourceMemo* memo, int32_t line, int32_t column) {
  if (line < 0 || line >= memo->Lines().Count()) return;
  memo->SetCursor({line, column});
  memo->setFocus();
}

}  // namespace

// Takes the bytes from `from` up to but not including `too`, from "BT" through "ET". `fobj` is the
// index after the BT object and `tobj` the index after the ET object: with BT at 4 and ET at 9 the
// call gets 5 and 10, and the loop below reads objects 5 to 8.
void TMainForm::EditTextBlock(int32_t from, int32_t too, int32_t fobj, int32_t tobj) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return;
  }
  TEditBlockForm* form = EditBlockForm;
  if (!form) return;
  // The content may be shorter or longer than contentlen says, so the smaller of the two bounds
  // the range. Offsets that do not fit are refused, not clamped.
  const int32_t len = std::min(page.contentlen, static_cast<int32_t>(page.content.Bytes().size()));
  if (from < 0 || too <= from || too > len) return;

  TMatrixx ctm = IdentityMatrix();
  if (fobj >= 1 && static_cast<uint32_t>(fobj - 1) < texte.Count() && texte[static_cast<uint32_t>(fobj - 1)].objtyp == kObjBT)
    ctm = texte[static_cast<uint32_t>(fobj - 1)].matrix0;

  // The listing sorts a copy of the order: texte keeps its stream order.
  std::vector<uint32_t> order;
  for (int32_t i = std::max(fobj, 0); i < tobj - 1 && static_cast<uint32_t>(i) < texte.Count(); ++i) {
    const ttext& t = texte[static_cast<uint32_t>(i)];
    if (t.page == p && t.objtyp == kObjText && t.textobj) order.push_back(static_cast<uint32_t>(i));
  }
  // Runs are listed by baseline from the top of the page down, then from left to right. Baselines
  // must be exactly equal to count as one line here, and runs at the same point keep their stream
  // order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t l, uint32_t r) {
    const float bl = texte[l].yp - texte[l].hoch, br = texte[r].yp - texte[r].hoch;
    if (bl != br) return bl > br;
    return texte[l].xp < texte[r].xp;
  });
  std::vector<TBlockRun> runs;
  ttext* const oldatext = atext;
  for (uint32_t i : order) {
    ttext& t = texte[i];
    TBlockRun run;
    run.state.x = t.xp;
    run.state.y = t.yp - t.hoch;
    run.state.size = t.fsize;
    run.state.colour = t.col2;
    run.state.angle = t.alpha;
    const bool valid = t.fontnr >= 0 && static_cast<uint32_t>(t.fontnr) < fonts.Count();
    const std::u16string name = valid ? FontNameOnPage(t.fontnr, p - 1) : std::u16string();
    if (!name.empty()) run.state.font = name;
    if (valid) {
      // atext is turned to each run while its codes are made into text, and set back after the
      // loop, so the caller's current run stays selected. A run without a valid font is listed
      // with its raw codes.
      atext = &t;
      run.text = MakeUpStr2tt2W(t.textobj->ntext);
    } else {
      run.text = t.textobj->ntext;
    }
    runs.push_back(std::move(run));
  }
  atext = oldatext;
  std::u16string listed;
  const std::vector<std::u16string> listedlines = ListTextBlock(runs);
  for (size_t i = 0; i < listedlines.size(); ++i) {
    if (i > 0) listed += u'\n';
    listed += listedlines[i];
  }
  // The listing is kept to tell an edit from no edit: the memo is compared with exactly this text.
  const QString listing = QString::fromStdU16String(listed);
  form->Memo1->setPlainText(listing);

  std::string block;
  std::vector<int32_t> usedfonts;
  for (;;) {
    // Cancel and unchanged text both leave here, before the page's fonts or content are touched.
    // Each refusal further down comes back to this line, so the dialog opens again with the user's
    // edits still in the memo.
    if (ShowModal(form) != QDialog::Accepted || form->Memo1->toPlainText() == listing) {
      SetStateToModified();
      return;
    }
    const TSourceLines& memolines = form->Memo1->Lines();
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<size_t>(memolines.Count()));
    for (int64_t i = 0; i < memolines.Count(); ++i) lines.push_back(memolines.Line(i));
    const TBlockParse parsed = ParseTextBlock(lines);
    if (parsed.unclosedline >= 0) {
      ShowErrorMessage(QStringLiteral("This tag is not closed by \">\"."));
      PutCaret(form->Memo1, parsed.unclosedline, parsed.unclosedcolumn);
      continue;
    }
    // Block and font list start anew on each attempt; otherwise the runs written before a refusal
    // would appear twice in the next one.
    block = "BT\r\n";
    usedfonts.clear();
    bool ok = true;
    for (const TBlockRun& run : parsed.runs) {
      const int32_t found = BlockFontNr(run.state.font, p - 1);
      if (found < 0) {
        ShowErrorMessage(QStringLiteral("The page has no font \"%1\".").arg(QString::fromStdU16String(run.state.font)));
        PutCaret(form->Memo1, run.line, run.column);
        ok = false;
        break;
      }
      // A record that stands for another font of the document (pasted objects) codes with that
      // one; the page names the record it has.
      const TFontRec& rec = fonts[static_cast<uint32_t>(found)];
      const bool stands = rec.iscopy && rec.copiedfrom >= 0 && static_cast<uint32_t>(rec.copiedfrom) < fonts.Count();
      const int32_t fontnr = stands ? rec.copiedfrom : found;
      const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
      block += WideToByteString(run.state.font) + " " + PlainNumber(run.state.size) + " Tf\r\n";
      const std::array<double, 6> m = BlockRunMatrix(run.state.angle, run.state.x, run.state.y, ctm);
      for (double v : m) block += PlainNumber(v) + " ";
      block += " Tm\r\n";
      block += getColorCommand(run.state.colour, false) + "\r\n";
      // Every character through a code of the font that reads back as it: one the font cannot
      // show is named, and nothing is written.
      TRunString codes;
      codes.fontnr = fontnr;
      // Mode 3 fonts take two bytes for a code, and their strings are written in hex.
      codes.twobyte = StringModeOfFont(&font) == 3;
      codes.op.hex = codes.twobyte;
      std::optional<TMissingCharacter> missing;
      const std::optional<std::string> operand = EncodeRunString(*this, codes, run.text, -1, missing);
      if (missing || !operand) {
        const char32_t ch = missing ? missing->ch : 0;
        ShowErrorMessage(QStringLiteral("Missing characters? The font \"%1\" cannot show \"%2\".")
                             .arg(QString::fromStdU16String(run.state.font), QString::fromUcs4(&ch, 1)));
        PutCaret(form->Memo1, run.line, run.column);
        ok = false;
        break;
      }
      block += *operand + " Tj\r\n";
      // The list takes the record the page names, not the one it stands for, because the Tf above
      // uses the page's name.
      usedfonts.push_back(found);
    }
    if (ok) break;
  }
  block += "ET\r\n";
  // The fonts join the page's resources only once the whole block is written.
  for (int32_t fontnr : usedfonts) UseFontOnPage(fontnr, p - 1);

  // This refers to the page's own bytes, so the new content is put together completely before it
  // replaces them.
  const std::vector<uint8_t>& old = page.content.Bytes();
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(len) + block.size());
  // The bytes before and after the object are copied unchanged. With from 100, too 180, len 500
  // and a block of 120 bytes, the result is 100 + 120 + 320 = 540 bytes.
  out.insert(out.end(), old.begin(), old.begin() + from);
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), old.begin() + too, old.begin() + len);
  // Must come before the content is replaced: a page without undo levels first keeps its state
  // from before the edit.
  if (page.undolevels == 0) SaveForUndo(p);
  page.contentlen = static_cast<int32_t>(out.size());
  page.content = std::move(out);
  page.changed = true;
  // Byte offsets and object indexes taken before this call belong to the old content and must not
  // be used after it.
  InterpretPageAgain(p - 1);
  page.repaintneeded = true;
  RepaintView();
  SetStateToModified();
}

// Returns the index in fonts, or -1 if neither pass finds the name; within a pass the first record
// in list order wins. `pageindex` counts from 0.
int32_t TMainForm::BlockFontNr(const std::u16string& name, int32_t pageindex) {
  auto onpage = [&](const TFontRec& f) {
    // A font without a page list is not counted as used on the page; it gets its chance in the
    // second pass.
    if (!f.usepages) return false;
    for (uint32_t j = 0; j < f.usepages->Count(); ++j)
      if ((*f.usepages)[j] == pageindex) return true;
    return false;
  };
  // A font used on the page by that name first; then one that serves every page, has no page
  // list, or was added by the program under that name.
  for (uint32_t i = 0; i < fonts.Count(); ++i)
    if (onpage(fonts[i]) && FontNameOnPage(static_cast<int32_t>(i), pageindex) == name) return static_cast<int32_t>(i);
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& f = fonts[i];
    if ((f.allpages || !f.usepages || !f.dicttext.empty()) && f.resname == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Goes through the objects backwards, so ET is met before its BT and the box of the runs between
// them is complete at BT. Where the boxes of two text objects overlap, the later one in the stream
// is taken. Returns false if no box holds the point.
bool TMainForm::EditTextBlockAt(int32_t x, int32_t y) {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  // The bounds start inverted: until a run with a screen rectangle is added, maxx stays below minx
  // and the object cannot be hit.
  int32_t minx = 999999999, miny = 999999999, maxx = -999999999, maxy = -999999999;
  int32_t end = -1;
  for (int32_t i = static_cast<int32_t>(texte.Count()) - 1; i >= 0; --i) {
    const ttext& t = texte[static_cast<uint32_t>(i)];
    if (t.page != p) continue;
    if (t.objtyp == kObjText) {
      const TScreenRect& r = t.screenrre;
      // An all-zero rectangle is no place on the screen; counting it would stretch the box to the
      // corner of the view.
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) continue;
      // Both edges go into both bounds, so a rectangle with its sides swapped still widens the box
      // correctly.
      minx = std::min({minx, r.left, r.right});
      maxx = std::max({maxx, r.left, r.right});
      miny = std::min({miny, r.top, r.bottom});
      maxy = std::max({maxy, r.top, r.bottom});
    } else if (t.objtyp == kObjET) {
      minx = miny = 999999999;
      maxx = maxy = -999999999;
      end = i;
    } else if (t.objtyp == kObjBT && end > i && maxx >= minx) {
      // The box is tested as a whole, not run by run: with runs from 10 to 60 and from 80 to 120,
      // a click at 70 in the gap still opens the object.
      if (x >= minx && x <= maxx && y >= miny && y <= maxy) {
        EditTextBlock(t.streampos, texte[static_cast<uint32_t>(end)].streamend, i + 1, end + 1);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vellumor
