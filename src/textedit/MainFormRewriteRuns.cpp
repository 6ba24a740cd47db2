// Rewriting the strings of text runs: the "Edit text" grid, and the quiet modes the in-place
// commands and search and replace use. Strings are read and written through the fonts of their
// own runs (RunStrings.h); a text the font cannot show is never written.
#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "fonts/FontRec.h"
#include "platform/ModalHook.h"
#include "textedit/RunStrings.h"

namespace vellumor {

namespace {

// Sorted ranges with overlaps merged, so a string is found once.
TByteRanges MergedRanges(TByteRanges r) {
  std::sort(r.begin(), r.end());
  TByteRanges out;
  for (const auto& x : r) {
    // The ranges include their last byte, so touching ones are joined as well: 10 to 20 and 21 to
    // 30 become 10 to 30, while 22 to 30 would stay apart. Taking the larger end keeps a range
    // that lies wholly inside another from shortening it.
    if (!out.empty() && x.first <= out.back().second + 1)
      out.back().second = std::max(out.back().second, x.second);
    else
      out.push_back(x);
  }
  return out;
}

}  // namespace

// Names the font by its base font or, if that is empty, by its resource name, without the slash of
// a PDF name. An unknown font number leaves the name empty.
QString TMainForm::MissingCharacterText(char32_t ch, int32_t fontnr) const {
  QString font;
  if (fontnr >= 0 && static_cast<uint32_t>(fontnr) < fonts.Count()) {
    const TFontRec& f = fonts[static_cast<uint32_t>(fontnr)];
    font = QString::fromStdU16String(f.basefont.empty() ? f.resname : f.basefont);
    if (font.startsWith(QLatin1Char('/'))) font.remove(0, 1);
  }
  // The three texts are filled in by one call, so a percent sign in a font name isn't taken for a
  // place marker. The code has at least four hex digits: 0xE9 reads U+00E9.
  return QStringLiteral("Missing characters? The font \"%1\" cannot show \"%2\" (U+%3). Nothing was changed.")
      .arg(font, QString::fromUcs4(&ch, 1), QStringLiteral("%1").arg(static_cast<uint32_t>(ch), 4, 16, QLatin1Char('0')).toUpper());
}

// Reads the strings of a byte range, or with editall those of the page's text runs, obtains their
// new texts and writes them back in one rewrite. zusammen treats them as one joined text,
// otherwise each has its own row in the grid. True means the content was rewritten; gettext fills
// thedecodedtext and returns false, so false isn't always a failure.
bool TMainForm::EditTextFromTo(int32_t gfrom, int32_t gtoo, int32_t /*maxx*/, int32_t fontnr, int32_t fontnr2,
                               bool delit, bool zusammen, bool INTERPRETNEW, bool editall, bool nochange,
                               bool gettext, bool keepadvances) {
  // With editall no single font is in question, so fontnr may be -1 there.
  if (!editall && (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count())) return false;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.contentdecoded) {
    ShowErrorMessage(Text(53));
    return false;
  }
  TByteRanges ranges;
  if (editall) {
    for (uint32_t i = 0; i < texte.Count(); ++i)
      if (texte[i].objtyp == kObjText && texte[i].page == p) ranges.emplace_back(texte[i].streampos, texte[i].streamend);
    ranges = MergedRanges(std::move(ranges));
  } else {
    ranges.emplace_back(gfrom, gtoo);
  }
  const std::vector<TRunString> strings = ReadRunStrings(*this, p, ranges, fontnr);
  if (strings.empty()) {
    // Search and replace and the nochange mode go on without a message when a range holds no
    // strings.
    if (!searchandreplace && !nochange) ShowErrorMessage(Text(59));
    return false;
  }
  // Has one entry for each string, in the same order. When deleting, the entries stay empty and
  // aren't read.
  std::vector<std::u16string> texts(strings.size());
  if (zusammen) {
    const std::u16string joined = JoinRunStrings(strings);
    thedecodedtext = QString::fromStdU16String(joined);
    if (gettext) {
      SetStateToModified();
      return false;
    }
    if (searchandreplace && !delit) {
      const QString result = searchandreplace(thedecodedtext);
      // A null result leaves the strings as they are, while an empty text that isn't null is a
      // replacement like any other.
      if (result.isNull()) return false;
      texts = SplitJoinedText(result.toStdU16String(), strings.size());
    } else if (nochange) {
      // The texts stay the same but are still encoded below, which is where a fontnr2 other than
      // fontnr takes effect.
      texts = SplitJoinedText(joined, strings.size());
    } else if (!delit) {
      // OK stays refused while a character cannot be written in its string's font.
      auto check = [&](const QString& text) -> QString {
        // Splits and encodes just as the final write does, so a text that passes here meets the
        // same test there. An empty answer means that it can be written.
        const std::vector<std::u16string> parts = SplitJoinedText(text.toStdU16String(), strings.size());
        for (size_t i = 0; i < strings.size(); ++i) {
          std::optional<TMissingCharacter> missing;
          EncodeRunString(*this, strings[i], parts[i], fontnr2 == fontnr ? -1 : fontnr2, missing);
          if (missing) return MissingCharacterText(missing->ch, missing->fontnr);
        }
        return {};
      };
      const std::optional<QString> edited = ShowChangeTextDialog(thedecodedtext, fontnr, check);
      if (!edited) {
        SetStateToModified();
        return false;
      }
      texts = SplitJoinedText(edited->toStdU16String(), strings.size());
    }
  } else {
    // The present texts are the starting values, so a grid row without an item leaves its string
    // as it was.
    for (size_t i = 0; i < strings.size(); ++i) texts[i] = strings[i].text;
    if (gettext) {
      thedecodedtext = QString::fromStdU16String(JoinRunStrings(strings));
      SetStateToModified();
      return false;
    }
    if (!delit && !nochange && !searchandreplace) {
      TEditTextsForm* form = EditTextsForm;
      if (!form) return false;
      QTableWidget* grid = form->StringGrid1;
      grid->clearContents();
      // Row 0 holds the two headings, which puts string i in row i + 1. The first column shows the
      // old text and can't be edited.
      grid->setRowCount(static_cast<int>(strings.size()) + 1);
      auto cell = [](const QString& s, bool editable) {
        auto* item = new QTableWidgetItem(s);
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
      };
      grid->setItem(0, 0, cell(Text(57), false));
      grid->setItem(0, 1, cell(Text(58), false));
      for (size_t i = 0; i < strings.size(); ++i) {
        const QString s = QString::fromStdU16String(strings[i].text);
        grid->setItem(static_cast<int>(i) + 1, 0, cell(s, false));
        grid->setItem(static_cast<int>(i) + 1, 1, cell(s, true));
      }
      // Just the result 4 goes on to the write; any other way of closing the grid leaves the
      // content untouched.
      if (ShowModal(form) != 4) {
        SetStateToModified();
        return false;
      }
      for (size_t i = 0; i < strings.size(); ++i)
        if (QTableWidgetItem* item = grid->item(static_cast<int>(i) + 1, 1)) texts[i] = item->text().toStdU16String();
    }
  }

  // Every string is encoded before anything is written: one the font cannot show stops it all.
  std::vector<TStringOperand> ops;
  std::vector<std::optional<std::string>> replacement;
  ops.reserve(strings.size());
  replacement.reserve(strings.size());
  const std::vector<uint8_t>& old = page.content.Bytes();
  const size_t len = std::min(old.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
  // When deleting, this call fills both lists itself and the encoding loop below doesn't run.
  if (delit) EmptyRunStrings(*this, std::span<const uint8_t>(old.data(), len), strings, keepadvances, ops, replacement);
  for (size_t i = 0; i < strings.size() && !delit; ++i) {
    const TRunString& s = strings[i];
    // ops and replacement run in parallel: the entry at an index in one belongs to the same index
    // in the other, so both must grow together.
    ops.push_back(s.op);
    std::optional<TMissingCharacter> missing;
    replacement.push_back(EncodeRunString(*this, s, texts[i], fontnr2 == fontnr ? -1 : fontnr2, missing));
    if (missing) {
      // Search and replace counts the run as skipped in place of showing a message. Either way the
      // page hasn't been touched yet.
      if (searchandreplace) {
        ++searchskippedruns;
      } else {
        ShowErrorMessage(MissingCharacterText(missing->ch, missing->fontnr));
      }
      return false;
    }
  }
  // The new bytes are built while old still refers to the page's content. The undo level is saved
  // next, before that content is replaced, so it holds the state before the edit.
  std::vector<uint8_t> out = ReplaceStringOperands(std::span<const uint8_t>(old.data(), len), ops, replacement);
  if (page.undolevels == 0) SaveForUndo(p);
  page.contentlen = static_cast<int32_t>(out.size());
  page.content = std::move(out);
  page.changed = true;
  // Without this the offsets in texte still describe the content before the rewrite, so a caller
  // that passes false has to interpret the page before relying on them.
  if (INTERPRETNEW) {
    InterpretPageAgain(p - 1);
    page.repaintneeded = true;
    RepaintView();
  }
  SetStateToModified();
  return true;
}

// The joined-text form of EditTextFromTo for one range. delit comes last here but before the other
// switches there, so the arguments can't be passed on in the order they came.
bool TMainForm::EditTextFromToDes(int32_t from, int32_t too, int32_t maxx, int32_t fontnr, int32_t fontnr2,
                                  bool INTERPRETNEW, bool nochange, bool gettext, bool delit) {
  // Strings are read through their runs' fonts whatever their kind, composite ones included.
  return EditTextFromTo(from, too, maxx, fontnr, fontnr2, delit, true, INTERPRETNEW, false, nochange, gettext);
}

void TMainForm::EditTextsBtnClick() {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  apage = pages.GetObject(static_cast<uint32_t>(p - 1));
  ScanForTextObjects();
  atext = nullptr;
  // As editall is set, the range passed isn't used and the strings come from the page's text runs.
  // The two equal font numbers mean that no string changes its font.
  EditTextFromTo(0, pages[static_cast<uint32_t>(p - 1)].contentlen - 1, pages[static_cast<uint32_t>(p - 1)].contentlen - 1,
                 -1, -1, false, false, true, true, false, false);
}

// Gives one run a new matrix and, if asked, a new character spacing. The run is looked up by its
// address, so atext must point into the present texte; from counts just when atext is null.
void TMainForm::EditTextPosition(int32_t from, int32_t, int32_t, const TMatrixx& matrixnew, bool paintnew,
                                 bool interpretnew, bool setcharspace, float charspace, bool editcursorpage) {
  const int32_t p = editcursorpage ? cursorpage : PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count() || !pages[static_cast<uint32_t>(p - 1)].contentdecoded) return;
  // The run is atext; a caller that has none gives its first byte.
  const ttext* const run = atext;
  int32_t obj = -1;
  for (uint32_t i = 0; i < texte.Count() && obj < 0; ++i)
    if (&texte[i] == run || (!run && texte[i].page == p && texte[i].objtyp == kObjText && texte[i].streampos == from))
      obj = static_cast<int32_t>(i);
  if (obj < 0) return;
  // The old matrix comes from the run itself and is copied out before the content is changed.
  const TMatrixx old = texte[static_cast<uint32_t>(obj)].matrix0;
  if (!EditTextPositionWithoutInterpretOnPage(p, obj, matrixnew, old, setcharspace, charspace)) return;
  // Interpreting and painting are separate switches, so a caller that moves several runs can leave
  // both for the end.
  if (interpretnew) InterpretPageAgain(p - 1);
  if (paintnew) {
    pages[static_cast<uint32_t>(p - 1)].repaintneeded = true;
    RepaintView();
  }
}

void TMainForm::BindMarkingCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("TextEdittexts1", [this] { EditTextsBtnClick(); });
  bind("EditTextsBtn", [this] { EditTextsBtnClick(); });  // the Edit menu's entry of the same command
  bind("CopyTextAction", [this] { CopyTextActionExecute(); });
  // The Add text tool; its next press opens the dialog holding the clipboard's text.
  bind("PasteTextClipAction", [this] {
    QAction* tool = Act(QStringLiteral("TextAusgeben1"));
    // A missing or disabled tool leaves intextpastemode as it was; the flag is set after the tool
    // command has run.
    if (!tool || !tool->isEnabled()) return;
    ToolCommand(tool);
    intextpastemode = true;
  });
}

}  // namespace vellumor
