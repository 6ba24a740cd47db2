// Replacing across runs joined in reading order (Ctrl+R), and the replace over the files of a
// folder. A group of neighbouring runs whose joined text holds the search text is merged into
// its first run through the run rewriter, the others emptied; then the replace inside runs does
// the rest. Edits of one group go from the last content offset to the first, so the offsets
// read before the first edit stay valid.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/BrowseEdit.h"
#include "textedit/SearchForms.h"
#include "textedit/SearchReplace.h"

namespace vellumor {

namespace {

bool IsFlowRunOf(const ttext& o, int32_t page) { return o.objtyp == kObjText && o.page == page && o.textobj; }

// One run's bytes in the page content.
struct TRunBytes {
  int32_t from = 0, too = 0, fontnr = -1;
};

}  // namespace

void TMainForm::BindFlowReplaceCommands(QSet<QString>& bound) {
  BindAction(bound, "SearchAndReplaceflowingtext", [this] { SearchAndReplaceflowingtextExecute(); });
  BindAction(bound, "SearchandReplaceWithinFolder", [this] { SearchandReplaceWithinFolderExecute(); });
}

int32_t TMainForm::SearchandReplacewithTextFlow() {
  flowmergedgroups = flowskippedgroups = 0;
  if (pages.Count() == 0) return 0;
  // An empty search text would merge every line for nothing.
  const std::u16string S = UpperAZ(WithoutSeparators(SearchReplaceForm->Edit1->text().toStdU16String()));
  if (S.empty()) return 0;
  // "Only selected objects": the runs selected at the start may start a group; their offsets
  // follow the edits made before them.
  std::vector<std::pair<int32_t, int32_t>> chosen;
  const bool onlyselected = SearchReplaceForm->OnlySelectedObjectsCheck->isChecked();
  if (onlyselected)
    for (uint32_t i = 0; i < texte.Count(); ++i)
      if (texte[i].selected && texte[i].objtyp == kObjText) chosen.emplace_back(texte[i].page, texte[i].streampos);
  auto shiftchosen = [&](int32_t page, int32_t end, int32_t delta) {
    for (auto& [p, pos] : chosen)
      if (p == page && pos > end) pos += delta;
  };

  const float keptframe[4] = {maxflowx, maxflowy, maxflowx2, maxflowy2};
  const int32_t keptcursorpage = cursorpage;
  maxflowx = maxflowy = 1e10f;
  maxflowx2 = maxflowy2 = -1e10f;
  escapepressed = false;
  bool stopped = false;
  const int32_t skippedbefore = searchskippedruns;
  const auto count = static_cast<int32_t>(pages.Count());
  for (int32_t i = 1; i <= count; ++i) {
    QCoreApplication::processEvents();
    if (escapepressed) {
      stopped = true;
      break;
    }
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / count));
    ShowSearchPage(i);
    cursorpage = i;
    std::unordered_map<int64_t, int32_t> next;
    auto step = [&](int32_t w, int32_t direction) {
      const int64_t key = int64_t{w} * 4 + direction;
      if (auto hit = next.find(key); hit != next.end()) return hit->second;
      cursorpage = i;
      int32_t n = -1;
      switch (direction) {
        case 0: n = GetObjectOntheright(w); break;
        case 1: n = GetObjectOntheleft(w); break;
        case 2: n = GetObjectOnthetop(w, true); break;
        default: n = GetObjectOntheBottom(w); break;
      }
      next.emplace(key, n);
      return n;
    };
    std::vector<std::u16string> raw = RunRewriteTexts(i);
    std::vector<std::u16string> upper(raw.size());
    std::vector<bool> known(raw.size(), false);
    auto compared = [&](uint32_t k) -> const std::u16string& {
      if (!known[k]) upper[k] = UpperAZ(WithoutSeparators(raw[k])), known[k] = true;
      return upper[k];
    };
    std::vector<int32_t> joined;
    for (int64_t n = static_cast<int64_t>(texte.Count()) - 1; n >= 0; --n) {
      const auto un = static_cast<uint32_t>(n);
      if (un >= raw.size() || !IsFlowRunOf(texte[un], i)) continue;
      if (onlyselected && std::find(chosen.begin(), chosen.end(), std::make_pair(i, texte[un].streampos)) == chosen.end())
        continue;
      const float angle = TextAngle(static_cast<int32_t>(n));
      const int32_t direction = angle == 90 ? 2 : angle == -90 ? 3 : angle == 180 ? 1 : 0;
      std::u16string T = raw[un];
      std::u16string C = compared(un);
      // Found inside the run itself: the replacing does it without a merge.
      if (poswildcard(S, C) > 0) continue;
      joined.clear();
      bool hit = false;
      for (int32_t w = static_cast<int32_t>(n);;) {
        w = step(w, direction);
        if (w < 0 || static_cast<uint32_t>(w) >= raw.size()) break;
        // The finders can circle back; a run joins a group once.
        if (w == n || std::find(joined.begin(), joined.end(), w) != joined.end()) break;
        joined.push_back(w);
        if (!IsFlowRunOf(texte[static_cast<uint32_t>(w)], i)) break;
        const size_t before = C.size();
        T += raw[static_cast<uint32_t>(w)];
        C += compared(static_cast<uint32_t>(w));
        // A match not there before ends in the text just joined.
        const size_t from = before >= S.size() ? before - S.size() + 1 : 0;
        if (poswildcard(S, std::u16string_view(C).substr(from)) > 0) {
          hit = true;
          break;
        }
      }
      if (!hit) continue;

      const ttext& first = texte[un];
      const TRunBytes head{first.streampos, first.streamend, first.fontnr};
      std::vector<TRunBytes> rest;
      for (int32_t k : joined) {
        const ttext& o = texte[static_cast<uint32_t>(k)];
        rest.push_back({o.streampos, o.streamend, o.fontnr});
      }
      TPageRec& page = *pages.GetObject(static_cast<uint32_t>(i - 1));
      // The first run takes the whole group's text; the pieces past its last string go into
      // that string. A font that cannot show them leaves the group as it is.
      const QString whole = QString::fromStdU16String(T);
      searchandreplace = [whole](const QString&) { return whole; };
      const int32_t runsskipped = searchskippedruns;
      int32_t length = page.contentlen;
      const bool merged = EditTextFromTo(head.from, head.too, page.contentlen - 1, head.fontnr, head.fontnr, false, true,
                                         false, false, false, false);
      if (!merged) {
        if (searchskippedruns > runsskipped) ++flowskippedgroups;
        searchandreplace = nullptr;
        continue;
      }
      int32_t delta = page.contentlen - length;
      shiftchosen(i, head.too, delta);
      for (TRunBytes& r : rest)
        if (r.from > head.too) r.from += delta, r.too += delta;
      std::sort(rest.begin(), rest.end(), [](const TRunBytes& a, const TRunBytes& b) { return a.from > b.from; });
      for (const TRunBytes& r : rest) {
        length = page.contentlen;
        EditTextFromTo(r.from, r.too, page.contentlen - 1, r.fontnr, r.fontnr, true, true, false, false, false, false,
                       false);
        delta = page.contentlen - length;
        shiftchosen(i, r.too, delta);
      }
      searchandreplace = nullptr;
      ++flowmergedgroups;
      // The page as it now reads; the walk goes on below the group's first run.
      InterpretPageAgain(i - 1);
      MeasureSearchRuns(i);
      next.clear();
      raw = RunRewriteTexts(i);
      upper.assign(raw.size(), std::u16string());
      known.assign(raw.size(), false);
      n = std::min<int64_t>(n, static_cast<int64_t>(texte.Count()));
    }
  }
  searchandreplace = nullptr;
  searchskippedruns = skippedbefore;
  maxflowx = keptframe[0], maxflowy = keptframe[1], maxflowx2 = keptframe[2], maxflowy2 = keptframe[3];
  cursorpage = keptcursorpage;
  SetProStatus(0);
  // Escape while merging ends the command: the merges made stay, nothing is replaced.
  if (stopped) {
    RepaintView();
    return 0;
  }
  const int32_t changed = ReplaceWithinRuns(onlyselected ? &chosen : nullptr);
  RepaintView();
  return changed;
}

void TMainForm::SearchAndReplaceflowingtextExecute() {
  if (pages.Count() == 0) return;
  if (ShowSearchDialog(false, false, false, false, QString(), Text(140))) SearchandReplacewithTextFlow();
  RepaintView();
}

QStringList TMainForm::CollectFolderPdfFiles(const QString& folder, QStringList* links) {
  namespace fs = std::filesystem;
  QStringList files;
  if (folder.isEmpty()) return files;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder.toStdU16String()), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code ignored;
    if (UpperAZ(e.path().extension().u16string()) != u".PDF") continue;
    // A file written in place through a link would change a file outside the folder.
    if (e.is_symlink(ignored)) {
      if (links) links->append(QString::fromStdU16String(e.path().u16string()));
      continue;
    }
    if (!e.is_directory(ignored)) files.append(QString::fromStdU16String(e.path().u16string()));
  }
  return files;
}

int32_t TMainForm::ReplaceInFiles(const QStringList& files, const std::vector<std::pair<QString, QString>>& pairs) {
  TSearchResultForm* r = SearchResultForm;
  r->ListView1->clear();
  if (!r->isVisible()) r->show();
  auto row = [r](const QString& file, const QString& outcome) { new QTreeWidgetItem(r->ListView1, QStringList{file, outcome}); };
  escapepressed = false;
  // A file keeps its encryption: written in place, it is not decrypted on the way.
  const bool keptautodecrypt = AutoDecryptCheck->isChecked();
  AutoDecryptCheck->setChecked(false);
  int32_t written = 0;
  const auto n = static_cast<int32_t>(files.size());
  for (int32_t k = 1; k <= n; ++k) {
    r->Label1->setText(Text(191) + QLatin1Char(' ') + QString::number(k));
    r->Label2->setText(Text(192) + QLatin1Char(' ') + QString::number(n));
    QCoreApplication::processEvents();
    if (escapepressed) break;
    const QString file = files[k - 1];
    const std::filesystem::path path(file.toStdU16String());
    if (!openthePDFnow(path) || pages.Count() == 0) {
      row(file, QStringLiteral("(could not be opened: not written)"));
      continue;
    }
    // Written again without its owner password, the file would lose its protection.
    if (!OwnerPasswordKnown()) {
      row(file, QStringLiteral("(protected: its owner password is needed; not written)"));
      continue;
    }
    int32_t changed = 0;
    bool stopped = false;
    for (const auto& [search, replacement] : pairs) {
      if (search.isEmpty()) continue;
      SearchReplaceForm->Edit1->setText(search);
      SearchReplaceForm->Edit2->setText(replacement);
      changed += SearchandReplacewithinTextObjects();
      if (escapepressed) {
        stopped = true;
        break;
      }
    }
    // Half a run is not written; an unchanged file is not written again (signatures).
    if (stopped) {
      row(file, QStringLiteral("(stopped: not written)"));
      break;
    }
    if (changed == 0) {
      row(file, QStringLiteral("(nothing replaced: not written)"));
      continue;
    }
    const bool keptopen = donotopeninadobenow;
    donotopeninadobenow = true;
    // Through the security tab, as Save writes: an encrypted file is written encrypted again.
    const bool saved = SaveWithChoices(path, true) == 1;
    donotopeninadobenow = keptopen;
    if (saved) {
      ++written;
      row(file, QString::number(changed) + QStringLiteral(" runs changed"));
    } else {
      row(file, QStringLiteral("(could not be written)"));
    }
  }
  AutoDecryptCheck->setChecked(keptautodecrypt);
  r->Label1->setText(Text(78));
  return written;
}

void TMainForm::SearchandReplaceWithinFolderExecute() {
  // The open document gives way to the files of the folder.
  if (!FormCloseQuery()) return;
  TBatchSearchForm* f = BatchSearchForm;
  f->ReplaceAllBtn->setEnabled(!f->Edit1->text().isEmpty());
  if (ShowModal(f) != QDialog::Accepted || f->Edit1->text().isEmpty()) return;
  const std::vector<std::pair<QString, QString>> pairs = {
      {f->Edit1->text(), f->Edit2->text()}, {f->Edit4->text(), f->Edit3->text()}, {f->Edit6->text(), f->Edit5->text()}};
  QStringList links;
  const QStringList files = CollectFolderPdfFiles(f->DirectoryEdit1->Text(), &links);
  ReplaceInFiles(files, pairs);
  for (const QString& link : std::as_const(links))
    new QTreeWidgetItem(SearchResultForm->ListView1, QStringList{link, QStringLiteral("(a link: not followed)")});
  RepaintView();
}

}  // namespace vellumor
