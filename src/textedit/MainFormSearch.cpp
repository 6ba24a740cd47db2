// The Search menu's commands that select runs, replace in page source and fields, and work over
// files. Pages are visited one at a time: a search drops the objects of the other pages before it
// moves on, and measures the runs of the page it reads so the neighbour finders work without a
// window on screen. The replaces that rewrite runs go through the run rewriter and are bound
// where it is.
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_map>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/SaveFileDialog.h"
#include "app/Texts.h"
#include "textedit/RunNeighbours.h"
#include "fonts/FontTextEncoding.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "interaction/HitTests.h"
#include "interaction/PointerMove.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PageGeometry.h"
#include "textedit/SearchForms.h"
#include "textedit/SearchReplace.h"
#include "writer/CleanupCommands.h"

namespace vellumor {

namespace {

// Entries of texte can be of other kinds or belong to other pages. Because a null textobj fails
// the test too, code behind this check may dereference o.textobj.
bool IsTextRunOf(const ttext& o, int32_t page) { return o.objtyp == kObjText && o.page == page && o.textobj; }

std::u16string U16(const QString& s) { return s.toStdU16String(); }

}  // namespace

// Each handler captures this and is registered under its action name together with the set bound,
// which is passed on to BindAction at every call.
void TMainForm::BindSearchCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("EditSearchwithineachtextobject1", [this] { EditSearchwithineachtextobject1Click(); });
  bind("Searchagain", [this] { SearchagainExecute(); });
  bind("SearchConnectObjetsAction", [this] { SearchConnectObjetsActionExecute(); });
  bind("SearchAgainConnectAction", [this] { SearchAgainConnectActionExecute(); });
  bind("EditSearchandReplacewithinsourcecodeofallpages1", [this] { EditSearchandReplacewithinsourcecodeofallpages1Click(); });
  bind("SearchandRepinFormFieldsAction", [this] { SearchandRepinFormFieldsActionExecute(); });
  bind("SearchInAllFilesAction", [this] { SearchInAllFilesActionExecute(); });
  bind("SplitintoSepSearchTextBtn", [this] { SplitintoSepSearchTextBtnExecute(); });
  bind("EditSearchandReplacewithineachtextobject1", [this] { EditSearchandReplacewithineachtextobject1Click(); });
  bind("ReplacePricesAction", [this] { ReplacePricesActionExecute(); });
}

// Makes p, counted from 1, the page being searched, and returns false when there is no such page.
// Searches call this before they look at texte, since it both fills in the page's runs and
// measures them.
bool TMainForm::ShowSearchPage(int32_t p) {
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  // Objects are dropped only on a real change of page. The order matters: old objects go first,
  // then the page number moves, then the new page is read and measured.
  if (PageEdValue() != p) {
    deinterpretall();
    if (pageed) pageed->setValue(p);
  }
  InterpretForExport(p);
  MeasureSearchRuns(p);
  return true;
}

// Gives the text runs of page p their screenrre. MarkFoundRun builds its highlight from that
// rectangle, so measuring must come before marking. The page number counts from 1, the index into
// pages from 0.
void TMainForm::MeasureSearchRuns(int32_t p) {
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  // The page's box and pixel size are brought up to date before any run is measured. Without a
  // zoom control the size is worked out at 100 percent.
  page.pagebox = ShownBox(page);
  const double zoom = zoomed ? zoomed->value() : 100.0;
  PagePixelSize(page.pagebox, ViewDpi(), zoom, page.pixwidth, page.pixheight);
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (IsTextRunOf(texte[i], p)) texte[i].screenrre = MeasureRun(static_cast<int32_t>(i));
}

// Only adds a mark: selections left on other runs are for the caller to clear. Marking the same
// run twice does no harm, as the same values are written again.
void TMainForm::MarkFoundRun(uint32_t i, int32_t p) {
  ttext& o = texte[i];
  o.selected = true;
  o.selectedhhrect = RectToTextmark(o.screenrre);
  globalrrepage = p;
}

// One dialog serves several commands, so each call hides the parts its command has no use for and
// shows them again afterwards. The typed texts stay in Edit1 and Edit2, where the searches and the
// "again" commands read them.
bool TMainForm::ShowSearchDialog(bool hidereplace, bool hideselected, bool hidewildcard, bool showstar,
                                 const QString& caption, const QString& button) {
  TSearchReplaceForm* f = SearchReplaceForm;
  const QString oldcaption = f->windowTitle();
  f->Edit2->setVisible(!hidereplace);
  f->Label2->setVisible(!hidereplace);
  f->OnlySelectedObjectsCheck->setVisible(!hideselected);
  f->Label3->setVisible(!hidewildcard);
  f->Label4->setVisible(showstar);
  // An empty caption keeps the window's present title.
  if (!caption.isEmpty()) f->setWindowTitle(caption);
  f->ReplaceAllBtn->setText(button);
  f->ReplaceAllBtn->setEnabled(!f->Edit1->text().isEmpty());
  // The dialog reports 12 for a confirmed search; any other result counts as cancelled.
  const bool ok = ShowModal(f) == 12;
  // This runs after a cancel as well, so the next command finds all five parts visible. The button
  // text is not put back, because each call sets its own.
  f->Edit2->setVisible(true);
  f->Label2->setVisible(true);
  f->OnlySelectedObjectsCheck->setVisible(true);
  f->Label3->setVisible(true);
  f->Label4->setVisible(true);
  f->setWindowTitle(oldcaption);
  return ok;
}

// The two texts are filled in for both kinds of rule. The price dialog's fields are read only when
// prices is set; otherwise the rule keeps its defaults for them.
TSearchRule TMainForm::CurrentSearchRule(bool prices) {
  TSearchRule rule;
  rule.search = U16(SearchReplaceForm->Edit1->text());
  rule.replacement = U16(SearchReplaceForm->Edit2->text());
  rule.prices = prices;
  if (prices) {
    rule.usecomma = ReplacePricesForm->UseComma->isChecked();
    rule.multiplier = ReplacePricesForm->PriceMultEd->Value();
  }
  return rule;
}

// The rule is captured by value because the hook outlives it: ReplaceWithinRuns passes a temporary
// rule and keeps the returned function in a member for its whole pass over the pages.
std::function<QString(const QString&)> TMainForm::SearchHook(const TSearchRule& rule) {
  return [rule](const QString& joined) {
    std::u16string s = joined.toStdU16String();
    // A run the rule does not change is left as it is (null), not written again.
    if (!SuchundErsetz(s, rule)) return QString();
    QString replaced = QString::fromStdU16String(s);
    // A replacement that yields the same text, such as a word replaced by itself, also counts as
    // unchanged, so the run is not rewritten.
    return replaced == joined ? QString() : replaced;
  };
}

void TMainForm::ShowWildcardError(const std::exception& e) { ShowErrorMessage(QString::fromUtf8(e.what())); }

// Looks at each run on its own and returns the first page from first onward that has a hit, or 0.
// All hits of that page are marked, not just the first, and later pages are not read.
int32_t TMainForm::SearchObjectsFrom(int32_t first, bool checkescape) {
  const std::u16string upper = UpperAZ(U16(SearchReplaceForm->Edit1->text()));
  try {
    // There is no wrap to the start: in a document of 5 pages, first = 6 skips the loop and gives
    // 0. Values below 1 start at page 1.
    for (int32_t p = std::max(first, 1); static_cast<uint32_t>(p) <= pages.Count(); ++p) {
      // Pending events have to be handled here, or a key press could not set escapepressed while
      // the loop is running.
      QCoreApplication::processEvents();
      if (checkescape && escapepressed) break;
      // Widening to 64 bits before multiplying keeps a large page number times 100 from
      // overflowing. Page 3 of 8 shows 37.
      SetProStatus(static_cast<int32_t>(int64_t{p} * 100 / pages.Count()));
      ShowSearchPage(p);
      bool found = false;
      for (uint32_t i = 0; i < texte.Count(); ++i) {
        if (!IsTextRunOf(texte[i], p)) continue;
        if (RunHoldsText(texte[i], upper, true)) {
          MarkFoundRun(i, p);
          found = true;
        } else {
          // Clearing the runs without a hit removes marks left by an earlier search on the same
          // page.
          texte[i].selected = false;
        }
      }
      if (found) {
        SetProStatus(0);
        return p;
      }
    }
  } catch (const TWildcardError& e) {
    // A wildcard error ends the whole search with result 0, though runs marked before it stay
    // marked.
    ShowWildcardError(e);
  }
  SetProStatus(0);
  return 0;
}

// Starts at the page shown, not at page 1, and can be stopped with escapepressed.
void TMainForm::EditSearchwithineachtextobject1Click() {
  if (pages.Count() == 0) return;
  if (!ShowSearchDialog(true, true, false, true, Text(139), Text(139))) return;
  // The cleaned text goes back into the field because SearchObjectsFrom reads it there, and so
  // does a later "search again".
  SearchReplaceForm->Edit1->setText(QString::fromStdU16String(WithoutSeparators(U16(SearchReplaceForm->Edit1->text()))));
  escapepressed = false;
  SearchObjectsFrom(PageEdValue(), true);
  RepaintView();
}

// Goes on from the page after the one shown, so on the last page it finds nothing. It passes false
// for checkescape, as it does not reset escapepressed first.
void TMainForm::SearchagainExecute() {
  if (pages.Count() == 0 || SearchReplaceForm->Edit1->text().isEmpty()) return;
  SearchObjectsFrom(PageEdValue() + 1, false);
  RepaintView();
}

// Finds text that is spread over several runs. Every run of a page is tried as the head of a
// group: its own text is compared, then neighbours are joined one by one until the group matches
// or no neighbour is left. Returns the first page with a hit, or 0.
int32_t TMainForm::SearchwithTextFlow(int32_t firstpage) {
  if (pages.Count() == 0) return 0;
  escapepressed = false;
  const std::u16string S = UpperAZ(U16(SearchReplaceForm->Edit1->text()));
  // The flow frame and cursorpage are members that this search changes. They are put back after
  // the catch block, so a wildcard error restores them too.
  const float keptframe[4] = {maxflowx, maxflowy, maxflowx2, maxflowy2};
  const int32_t keptcursorpage = cursorpage;
  // The frame starts inverted, with its lower bounds at 1e10 and its upper bounds at -1e10, so
  // that it holds no area.
  maxflowx = maxflowy = 1e10f;
  maxflowx2 = maxflowy2 = -1e10f;
  int32_t hitpage = 0;
  try {
    for (int32_t i = std::max(firstpage, 1); static_cast<uint32_t>(i) <= pages.Count() && hitpage == 0; ++i) {
      QCoreApplication::processEvents();
      if (escapepressed) break;
      SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / pages.Count()));
      ShowSearchPage(i);
      cursorpage = i;
      // Each run's next neighbour in each direction, found once: a group walk asks for the same
      // steps again from every run before it on the line.
      std::unordered_map<int64_t, int32_t> next;
      // This object and both caches refer to runs by their index in texte. They live inside the
      // page loop because the same index means another run once the next page is read.
      const TRightNeighbours right(*this);
      auto step = [&](int32_t w, int32_t direction) {
        // Directions run from 0 to 3, so the key is unique for each pair: run 5 with direction 3
        // gives 23, run 6 with direction 0 gives 24.
        const int64_t key = int64_t{w} * 4 + direction;
        if (auto hit = next.find(key); hit != next.end()) return hit->second;
        int32_t n = -1;
        switch (direction) {
          case 0: n = right.Of(w); break;
          case 1: n = GetObjectOntheleft(w); break;
          case 2: n = GetObjectOnthetop(w, true); break;
          default: n = GetObjectOntheBottom(w); break;
        }
        // A result of -1 is stored as well, so a dead end is not looked for twice.
        next.emplace(key, n);
        return n;
      };
      std::unordered_map<uint32_t, std::u16string> texts;
      // Returning a reference is sound, since an unordered_map keeps its elements in place when it
      // grows. The caller copies the head's text into T before adding to it, which leaves the
      // cached text intact.
      auto textof = [&](uint32_t k) -> const std::u16string& {
        auto hit = texts.find(k);
        if (hit == texts.end()) hit = texts.emplace(k, UpperAZ(WithoutSeparators(RunFlowText(texte[k])))).first;
        return hit->second;
      };
      std::vector<int32_t> joined;
      const bool fixedlength = S.find(u'*') == std::u16string::npos;
      // The signed 64-bit counter can go below zero to end the loop; an unsigned one would wrap
      // round.
      for (int64_t n = static_cast<int64_t>(texte.Count()) - 1; n >= 0; --n) {
        const uint32_t un = static_cast<uint32_t>(n);
        if (!IsTextRunOf(texte[un], i)) continue;
        const float angle = TextAngle(static_cast<int32_t>(n));
        // The head's angle decides the direction for the whole group: 90 walks to the top, -90 to
        // the bottom, 180 to the left. Any other angle, 45 for example, walks to the right.
        const int32_t direction = angle == 90 ? 2 : angle == -90 ? 3 : angle == 180 ? 1 : 0;
        std::u16string T = textof(un);
        joined.clear();
        if (CompareWildString(S, T)) {
          MarkFoundRun(un, i);
          hitpage = i;
        }
        // Joined groups never grow past the page's runs, also where the finders would circle.
        for (int32_t w = static_cast<int32_t>(n); w >= 0 && joined.size() < texte.Count();) {
          w = step(w, direction);
          if (w < 0 || static_cast<uint32_t>(w) >= texte.Count()) break;
          joined.push_back(w);
          // A neighbour that is not text is already in joined at this point, but the break leaves
          // the walk before the group could be marked.
          if (texte[static_cast<uint32_t>(w)].objtyp != kObjText) break;
          const size_t before = T.size();
          T += textof(static_cast<uint32_t>(w));
          // Without "*" a match not found before must end in the text just joined: only the
          // stretch that can hold it is matched again.
          const size_t from = fixedlength && before >= S.size() ? before - S.size() + 1 : 0;
          // With a search text of 5 characters and 12 joined before, matching starts at index 8.
          // The 4 old characters from there cannot hold a match alone, so any hit takes in new
          // text. With only 4 joined before, it starts at 0.
          if (CompareWildString(S, std::u16string_view(T).substr(from))) {
            MarkFoundRun(un, i);
            for (int32_t k : joined) MarkFoundRun(static_cast<uint32_t>(k), i);
            // Setting hitpage ends the page loop only after this page; the remaining runs are
            // still tried as heads.
            hitpage = i;
            break;
          }
        }
      }
    }
  } catch (const TWildcardError& e) {
    ShowWildcardError(e);
  }
  maxflowx = keptframe[0], maxflowy = keptframe[1], maxflowx2 = keptframe[2], maxflowy2 = keptframe[3];
  cursorpage = keptcursorpage;
  SetProStatus(0);
  RepaintView();
  return hitpage;
}

// Always begins at page 1, unlike the search within single runs, which begins at the page shown.
void TMainForm::SearchConnectObjetsActionExecute() {
  if (pages.Count() == 0) return;
  if (ShowSearchDialog(true, true, false, true, Text(139), Text(139))) SearchwithTextFlow(1);
  RepaintView();
}

void TMainForm::SearchAgainConnectActionExecute() {
  if (pages.Count() > 0 && !SearchReplaceForm->Edit1->text().isEmpty()) SearchwithTextFlow(PageEdValue() + 1);
  RepaintView();
}

// The work is done by the method of the same name in TDocument; this one supplies the dialog's
// texts, the progress display and the stop. The callback answers false once escapepressed is set.
int32_t TMainForm::SearchandReplacewithinsourcecode() {
  if (pages.Count() == 0) return 0;
  escapepressed = false;
  const int32_t changed = TDocument::SearchandReplacewithinsourcecode(
      U16(SearchReplaceSourceForm->Edit1->text()), U16(SearchReplaceSourceForm->Edit2->text()), [this](int32_t p) {
        QCoreApplication::processEvents();
        if (escapepressed) return false;
        SetProStatus(static_cast<int32_t>(int64_t{p} * 100 / pages.Count()));
        return true;
      });
  SetProStatus(0);
  donotpaintthenext = false;
  return changed;
}

void TMainForm::EditSearchandReplacewithinsourcecodeofallpages1Click() {
  if (pages.Count() == 0) return;
  TSearchReplaceSourceForm* f = SearchReplaceSourceForm;
  f->ReplaceAllBtn->setText(Text(140));
  f->ReplaceAllBtn->setEnabled(!f->Edit1->text().isEmpty());
  if (ShowModal(f) == 12) SearchandReplacewithinsourcecode();
  RepaintView();
}

// The selection is cleared first, even without pages. Texts come from the shared search dialog,
// and the callback shows progress and reports a stop as in the page source replace.
int32_t TMainForm::SearchandReplaceinFormFields() {
  EditSelectnothing1Click(*this);
  if (pages.Count() == 0) return 0;
  escapepressed = false;
  const int32_t changed = TDocument::SearchandReplaceinFormFields(
      U16(SearchReplaceForm->Edit1->text()), U16(SearchReplaceForm->Edit2->text()), [this](int32_t p) {
        QCoreApplication::processEvents();
        if (escapepressed) return false;
        SetProStatus(static_cast<int32_t>(int64_t{p} * 100 / pages.Count()));
        return true;
      });
  SetProStatus(0);
  return changed;
}

void TMainForm::SearchandRepinFormFieldsActionExecute() {
  if (pages.Count() == 0) return;
  if (ShowSearchDialog(false, true, true, true, QString(), Text(140))) SearchandReplaceinFormFields();
  RepaintView();
}

// Gathers the PDF files of folder and its subfolders. The start folder is level 0; one beyond the
// depth limit is not entered but named in skipped, if the caller passed a list. An empty folder
// name gives an empty result.
QStringList TMainForm::CollectPdfFiles(const QString& folder, QStringList* skipped) {
  namespace fs = std::filesystem;
  QStringList files;
  std::function<void(const fs::path&, int32_t)> walk = [&](const fs::path& dir, int32_t level) {
    if (level > limits::kMaxSearchFolderDepth) {
      limits::Tripped("MaxSearchFolderDepth");
      if (skipped) skipped->append(QString::fromStdU16String(dir.u16string()));
      return;
    }
    std::error_code ec;
    // The error_code forms do not throw on a file system error: a folder that cannot be opened
    // adds nothing, and an error while stepping ends only that folder's listing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& e = *it;
      // Queries on a single entry use their own error code, so a failure there does not end the
      // loop through ec.
      std::error_code ignored;
      // A link to a folder may lead back up the tree.
      if (e.is_symlink(ignored) && e.is_directory(ignored)) continue;
      // A link to a file gets past the test above and is listed like a file. The extension is
      // compared in upper case, so "a.pdf" and "a.Pdf" both count.
      if (e.is_directory(ignored)) {
        walk(e.path(), level + 1);
      } else if (UpperAZ(e.path().extension().u16string()) == u".PDF") {
        files.append(QString::fromStdU16String(e.path().u16string()));
      }
    }
  };
  if (!folder.isEmpty()) walk(fs::path(folder.toStdU16String()), 0);
  return files;
}

// Opens the files one after the other, each taking the place of the last, and lists the text
// found. The return value counts files with a hit; files that fail to open get a row but are not
// counted.
int32_t TMainForm::SearchFiles(const QStringList& files, const QString& text) {
  TSearchResultForm* r = SearchResultForm;
  r->ListView1->clear();
  if (!r->isVisible()) r->show();
  escapepressed = false;
  int32_t rows = 0;
  const auto n = static_cast<int32_t>(files.size());
  for (int32_t k = 1; k <= n; ++k) {
    r->Label1->setText(Text(191) + QLatin1Char(' ') + QString::number(k));
    r->Label2->setText(Text(192) + QLatin1Char(' ') + QString::number(n));
    QCoreApplication::processEvents();
    // A stop during one file's search leaves escapepressed set, so this check then ends the whole
    // run before the next file is opened.
    if (escapepressed) break;
    const QString file = files[k - 1];
    if (!openthePDFnow(std::filesystem::path(file.toStdU16String())) || pages.Count() == 0) {
      new QTreeWidgetItem(r->ListView1, QStringList{file, QStringLiteral("(could not be opened)")});
      continue;
    }
    // SearchwithTextFlow takes its text from this field, not as a parameter.
    SearchReplaceForm->Edit1->setText(text);
    SearchwithTextFlow(1);
    // The search stops on the first page with a hit and leaves the page number there, so the row
    // shows the finds of that page only.
    const int32_t q = PageEdValue();
    QString findspot;
    bool any = false;
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      const ttext& o = texte[i];
      if (!IsTextRunOf(o, q) || !o.selected) continue;
      const TFontRec* font =
          o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
      // The font pointer is null when the run's font number lies outside the list, which avoids
      // indexing past it.
      findspot += QString::fromStdU16String(vellumor::MakeUpStr2tt2W(o.textobj->ntext, font)) + QLatin1Char(' ');
      any = true;
    }
    if (any) {
      new QTreeWidgetItem(r->ListView1, QStringList{file, findspot});
      ++rows;
    }
  }
  r->Label1->setText(Text(78));
  return rows;
}

void TMainForm::SearchInAllFilesActionExecute() {
  // The open document gives way to the files searched.
  if (!FormCloseQuery()) return;
  TSearchAllFilesForm* f = SearchAllFilesForm;
  f->SearchBtn->setEnabled(!f->Edit1->text().isEmpty());
  if (ShowModal(f) != QDialog::Accepted) return;
  const QString text = f->Edit1->text();
  QStringList skipped;
  const QStringList files = CollectPdfFiles(f->DirectoryEdit1->Text(), &skipped);
  // SearchFiles clears the result list when it starts, so the rows for skipped folders can only be
  // added afterwards.
  SearchFiles(files, text);
  for (const QString& folder : std::as_const(skipped))
    new QTreeWidgetItem(SearchResultForm->ListView1, QStringList{folder, QStringLiteral("(folder nested too deep)")});
  RepaintView();
}

// Starts a new part at each page that holds the text. With 10 pages and hits on 4 and 8, the parts
// are pages 1-3, 4-7 and 8-10. A hit on page 1 makes no difference. Returns the names of the files
// written.
QStringList TMainForm::SplitBySearchText(const QString& text, const std::filesystem::path& outname) {
  QStringList written;
  const auto count = static_cast<int32_t>(pages.Count());
  if (count == 0) return written;
  // A part is made by marking all pages outside it as deleted and saving. Name, modified state and
  // deleted flags are therefore kept here and restored at the end.
  const std::filesystem::path keptname = afilename;
  const bool keptmodified = modifieddocument;
  std::vector<uint8_t> deleted(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) deleted[static_cast<size_t>(i)] = pages[static_cast<uint32_t>(i)].deleted;
  const std::u16string upper = UpperAZ(WithoutSeparators(U16(text)));
  SearchReplaceForm->Edit1->setText(QString::fromStdU16String(WithoutSeparators(U16(text))));
  escapepressed = false;
  // The part number goes between stem and extension: "out.pdf" becomes "out1.pdf", "out2.pdf" and
  // so on, in the same folder.
  const std::u16string stem = (outname.parent_path() / outname.stem()).u16string();
  const std::u16string ext = outname.extension().u16string();
  bool stopped = false;
  for (int32_t start = 1, m = 0; start <= count && !stopped;) {
    int32_t last = count;
    // The search begins after start, because that page opens the part whether or not it holds the
    // text.
    for (int32_t i = start + 1; i <= count; ++i) {
      QCoreApplication::processEvents();
      if (escapepressed) {
        // When stopped, the part up to the page before this one is still saved, and then the outer
        // loop ends.
        last = i - 1;
        stopped = true;
        break;
      }
      ShowSearchPage(i);
      bool holds = false;
      for (uint32_t k = 0; k < texte.Count(); ++k) {
        ttext& o = texte[k];
        if (!IsTextRunOf(o, i)) continue;
        o.selected = RunHoldsText(o, upper, false);
        if (o.selected) {
          MarkFoundRun(k, i);
          holds = true;
        }
      }
      if (holds) {
        last = i - 1;
        break;
      }
    }
    // The index i counts from 0 while start and last count from 1, hence i + 1. Every flag is
    // overwritten here.
    for (int32_t i = 0; i < count; ++i) pages[static_cast<uint32_t>(i)].deleted = i + 1 < start || i + 1 > last;
    const std::filesystem::path part(stem + Utf8ToUtf16(std::to_string(++m)) + ext);
    std::error_code ec;
    // A part must not replace the open document's own file. equivalent recognises the same file
    // under another path; if it fails, for instance because the part does not exist yet, the plain
    // comparison still catches equal names.
    if (std::filesystem::equivalent(part, keptname, ec) || part == keptname) {
      ShowErrorMessage(Text(27) + QString::fromStdU16String(part.u16string()));
      // Leaving by break rather than return lets the restoring code below run. Parts already saved
      // stay in the result.
      break;
    }
    SetProStatus(static_cast<int32_t>(int64_t{last} * 100 / count));
    const bool keptopen = donotopeninadobenow;
    donotopeninadobenow = true;
    // Only a result of 1 puts the file in the list; after any other result the next part is still
    // tried.
    if (SavePDFNEW(part) == 1) written.append(QString::fromStdU16String(part.u16string()));
    donotopeninadobenow = keptopen;
    // last is never less than start, so each round moves forward and the loop ends.
    start = last + 1;
  }
  for (int32_t i = 0; i < count; ++i) pages[static_cast<uint32_t>(i)].deleted = deleted[static_cast<size_t>(i)] != 0;
  // Saving a part renamed the document: it is still the whole document under its own name.
  afilename = keptname;
  if (keptmodified)
    SetStateToModified();
  else
    SetStateToNotModified();
  SetProStatus(0);
  return written;
}

void TMainForm::SplitintoSepSearchTextBtnExecute() {
  if (pages.Count() == 0) return;
  QStringList written;
  if (ShowSearchDialog(true, false, false, true, QString(), Text(139))) {
    const QString name = AskSaveFileName(this, "SaveDialog1", QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    // The page count is checked again because two dialogs have been open since the first check.
    if (!name.isEmpty() && pages.Count() > 0)
      written = SplitBySearchText(SearchReplaceForm->Edit1->text(), std::filesystem::path(name.toStdU16String()));
  }
  RepaintView();
  if (ShowMessage(Text(176), Text(177), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
      written.isEmpty())
    return;
  // The parts replace the open document one after the other.
  if (!FormCloseQuery()) return;
  for (const QString& name : std::as_const(written)) {
    // A part that cannot be opened is passed over. The clean-up works on the document just opened,
    // so opening has to come first; the last part opened remains as the current document.
    if (!openthePDFnow(std::filesystem::path(name.toStdU16String()))) continue;
    RemoveUnusedObjects(*this, true, true);
  }
}

}  // namespace vellumor
