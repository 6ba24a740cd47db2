// Keeping only the selected objects of a page, and objects carried between running instances.
//
// The unselected objects are deleted by the same rewriting as Delete (text runs keep their
// positioning with empty strings, pictures lose their painting bytes, paths end with "n"), so
// the graphics state the kept objects were painted in stays in force around them and they look
// as before.
//
// Between instances the selection travels as a whole one-page PDF file on the clipboard, under
// the program's own MIME type: the copying instance writes the current page reduced to its
// selection; the pasting one appends that file as a page, paints it onto its current page and
// removes it again. What the clipboard holds comes from another process: it is checked before
// it is written anywhere, and it must open as exactly one page before the document is rebuilt.
#include <QAction>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <fstream>
#include <system_error>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "pages/PageObjectCommands.h"
#include "pages/PageOverlay.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// The markers of "q" and "Q" and clipping paths hold the state of the objects after them.
bool KeepOnlyIsStateEntry(const ttext& o) {
  return o.objtyp == kObjPath && (o.saveclippath || o.restoreclippath || o.setclip != 0);
}

}  // namespace

void Remainonlyselection(TMainForm& form) {
  const int32_t p = form.PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return;
  TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
  if (!page.contentdecoded) {
    form.DocumentError(TDocument::MessageText(53));
    return;
  }
  bool any = false;
  for (uint32_t i = 0; i < form.texte.Count() && !any; ++i) {
    const ttext& o = form.texte[i];
    any = o.page == p && o.selected && !KeepOnlyIsStateEntry(o);
  }
  if (!any) {
    page.content = std::vector<uint8_t>{' '};
    page.contentlen = 1;
    page.changed = true;
    form.InterpretPageAgain(p - 1);
    form.RepaintView();
    form.SetStateToModified();
    return;
  }
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    ttext& o = form.texte[i];
    if (o.page != p) continue;
    const bool paints = o.objtyp == kObjText || o.objtyp == kObjPicture || o.objtyp == kObjPath;
    o.selected = paints && !KeepOnlyIsStateEntry(o) && !o.selected;
  }
  form.globalrrepage = p;
  form.DelSelectedObjects();
}

void DeleteallexceptSelectedExecute(TMainForm& form) {
  Remainonlyselection(form);
  form.RepaintView();
}

namespace {

namespace fs = std::filesystem;

// A temporary file of the private folder under the stem; empty (after message 5) when none can
// be made.
fs::path ClipTempFile(std::string_view stem) {
  try {
    return UniqueTempFileName(stem, ".pdf");
  } catch (const std::system_error&) {
    ShowErrorMessage(Text(5) + QString::fromLatin1(stem.data(), static_cast<qsizetype>(stem.size())));
    return {};
  }
}

void ClipRemove(const fs::path& file) {
  std::error_code ec;
  if (!file.empty()) fs::remove(file, ec);
}

QByteArray ClipReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > limits::kMaxFileBytes) return {};
  QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
  in.seekg(0);
  if (!in.read(data.data(), size)) return {};
  return data;
}

bool ClipWriteFile(const fs::path& file, const QByteArray& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  return out && out.write(data.constData(), data.size()) && out.flush();
}

// The objects of page p that paint: not the markers of "q", "Q" and clips, nor the runs the
// copying instance emptied when it kept only its selection.
bool ClipPaints(const ttext& o, int32_t p) {
  if (o.page != p || o.objtyp > kObjPath || o.saveclippath || o.restoreclippath) return false;
  return o.objtyp != kObjText || (o.textobj && !o.textobj->ntext.empty());
}

}  // namespace

bool SelectionPayloadLooksValid(const QByteArray& data) {
  static constexpr char kHeader[] = "%PDF-";
  static constexpr qsizetype kTrailerWindow = 1024;
  if (data.size() < static_cast<qsizetype>(sizeof kHeader) || data.size() > limits::kMaxFileBytes) return false;
  if (!data.startsWith(kHeader)) return false;
  const qsizetype from = std::max<qsizetype>(0, data.size() - kTrailerWindow);
  return data.indexOf("%%EOF", from) >= 0;
}

void CopytoOtherFileExecute(TMainForm& form) {
  const int32_t p = form.PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return;
  const auto index = static_cast<uint32_t>(p - 1);
  if (!form.pages[index].contentdecoded) {
    form.DocumentError(TDocument::MessageText(53));
    return;
  }
  const bool wasmodified = form.modifieddocument;
  const fs::path name = form.afilename;
  // The page gets its content back from this copy, not from an undo level: the reduction takes
  // none, so the user's own undo steps stay as they were.
  TPageContent keptcontent;
  keptcontent.ShareWith(form.pages[index].content);
  const int32_t keptlen = form.pages[index].contentlen;
  const bool keptchanged = form.pages[index].changed;
  std::vector<bool> marks;
  for (uint32_t i = 0; i < form.pages.Count(); ++i) marks.push_back(form.pages[i].deleted);
  const bool savedundo = form.nosaveundo;
  form.nosaveundo = true;

  Remainonlyselection(form);
  for (uint32_t i = 0; i < form.pages.Count(); ++i) form.pages[i].deleted = i != index;
  const fs::path temp = ClipTempFile("copytemp");
  if (!temp.empty()) {
    const int32_t saved = form.notrealsave;
    form.notrealsave = 1;
    const int32_t written = form.SavePDFNEW(temp);
    form.notrealsave = saved;
    const QByteArray data = written == 1 ? ClipReadFile(temp) : QByteArray();
    // A failed write leaves the clipboard as it was.
    if (!data.isEmpty()) {
      auto* mime = new QMimeData;
      mime->setData(form.CopyPDFFormat, data);
      QGuiApplication::clipboard()->setMimeData(mime);
    }
    ClipRemove(temp);
  }

  TPageRec& page = form.pages[index];
  page.content.ShareWith(keptcontent);
  page.contentlen = keptlen;
  page.changed = keptchanged;
  form.InterpretPageAgain(p - 1);
  form.nosaveundo = savedundo;
  for (uint32_t i = 0; i < form.pages.Count() && i < marks.size(); ++i) form.pages[i].deleted = marks[i];
  form.afilename = name;
  if (wasmodified)
    form.SetStateToModified();
  else
    form.SetStateToNotModified();
  form.RepaintView();
}

void ReallyDeleteCurrentPage(TMainForm& form) {
  const int32_t p = form.PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return;
  for (uint32_t i = 0; i < form.pages.Count(); ++i) form.pages[i].deleted = i == static_cast<uint32_t>(p - 1);
  // The removal step keeps the name, writes through a temporary file and refuses a result
  // without pages.
  form.DeleteMarkedPagesExecute();
}

void PasteFromOtherFileExecute(TMainForm& form) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime || !mime->hasFormat(form.CopyPDFFormat)) return;
  const int32_t p = form.PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return;
  const QByteArray data = mime->data(form.CopyPDFFormat);
  if (!SelectionPayloadLooksValid(data)) {
    ShowErrorMessage(Text(26));
    return;
  }
  const fs::path temp = ClipTempFile("pastetemp");
  if (temp.empty()) return;
  if (!ClipWriteFile(temp, data)) {
    ShowErrorMessage(Text(5) + QString::fromStdString(temp.string()));
    ClipRemove(temp);
    return;
  }
  // Only a file of exactly one page is pasted: with more, removing "the" added page afterwards
  // would leave pages behind, and the document must not be rebuilt for a file that does not open.
  {
    TDocument probe;
    if (!probe.openthePDFnow(temp) || probe.pages.Count() != 1) {
      ShowErrorMessage(Text(26));
      ClipRemove(temp);
      return;
    }
  }
  const uint32_t n = form.pages.Count();
  const bool appended = form.AddFileToCurrentFile(temp);
  ClipRemove(temp);
  if (!appended || form.pages.Count() != n + 1) return;

  const int32_t start = OverlayPageContent(form, static_cast<int32_t>(n), p - 1, false);
  if (start < 0) form.DocumentError(TDocument::MessageText(53));
  if (form.pageed) form.pageed->setValue(static_cast<double>(n + 1));
  ReallyDeleteCurrentPage(form);
  if (form.pageed) form.pageed->setValue(p);
  if (start < 0 || form.pages.Count() != n) return;

  // The pasted objects are those of the content's second part.
  RenderPageAtViewZoom(form, p);
  form.DeHighlightAll();
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    ttext& o = form.texte[i];
    o.selected = ClipPaints(o, p) && o.streampos >= start;
    if (o.selected) form.globalrrepage = p;
  }
  form.PruefeObObjekteAusgewaehlt();
  form.SetStateToModified();
  form.RepaintView();
}

void AddLetterPaperBtnExecute(TMainForm& form) {
  const uint32_t n = form.pages.Count();
  // Without pages there is nothing to put the paper behind, and nothing may be left without pages.
  if (n == 0) return;
  QFileDialog dialog(&form, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog4"));
  dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!form.AddFileToCurrentFile(dialog.selectedFiles().constFirst().toStdString())) return;
  if (form.pages.Count() <= n) return;
  const uint32_t m = form.pages.Count() - n;
  bool undecoded = false;
  for (uint32_t i = 0; i < n; ++i)
    if (OverlayPageContent(form, static_cast<int32_t>(n + i % m), static_cast<int32_t>(i), true) < 0) undecoded = true;
  if (undecoded) form.DocumentError(TDocument::MessageText(53));
  for (uint32_t i = 0; i < form.pages.Count(); ++i) form.pages[i].deleted = i >= n;
  form.DeleteMarkedPagesExecute();
  form.SetStateToModified();
  form.RepaintView();
}

void BindPageObjectCommands(TMainForm& form, QSet<QString>& bound) {
  auto bind = [&](const char* name, void (*handler)(TMainForm&)) {
    form.BindAction(bound, name, [&form, handler] { handler(form); });
  };
  bind("DeleteallexceptSelected", &DeleteallexceptSelectedExecute);
  bind("CenterAllAction", &CenterAllActionExecute);
  bind("CenterScannedBtn", &CenterScannedBtnExecute);
  bind("CopytoOtherFile", &CopytoOtherFileExecute);
  bind("PasteFromOtherFile", &PasteFromOtherFileExecute);
  bind("AddLetterPaperBtn", &AddLetterPaperBtnExecute);
}

}  // namespace vellumor
