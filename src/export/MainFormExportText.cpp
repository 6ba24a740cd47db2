// File > Export's text commands: the text file (with or without invisible text), the CSV file
// and the Word (RTF) file of all pages or of a range.
//
// Each page is interpreted on its own, its objects copied into the export's records and dropped
// again, so a long document never holds more than one page. A page shown with a /Rotate value is
// turned upright for the export on a copy of its content, and given its own content and boxes
// back: an export never changes the document or marks it modified.
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/SaveFileDialog.h"
#include "app/PageValueDialogs.h"
#include "core/AtomicOutput.h"
#include "core/CodePage1252.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "export/RtfWriter.h"
#include "export/TextExportMeasure.h"
#include "fonts/FontTextEncoding.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"
#include "render/PageObjectRelease.h"
#include "render/PagePaintOutput.h"

namespace vellumor {

namespace {

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The file the user picks in a save dialog, or empty when it is cancelled.
std::filesystem::path AskExportFile(QWidget* parent, const char* name, const QString& filter, const QString& suffix) {
  return std::filesystem::path(AskSaveFileName(parent, name, filter, suffix).toStdString());
}

// Writes bytes as the whole new content of a file; the system's error text, empty on success.
std::u16string WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  TAtomicOutput out;
  if (!out.Open(file) || !out.Write(bytes) || !out.Commit()) return Utf8ToUtf16(out.error());
  return {};
}

// A page's content turned upright for the export, and the page given back as it was.
class TTurnedForExport {
 public:
  TTurnedForExport(TMainForm& form, int32_t n) : form_(form), n_(n) {
    TPageRec& page = form.pages[static_cast<uint32_t>(n - 1)];
    content_ = page.content;
    contentlen_ = page.contentlen;
    mediabox_ = page.mediabox;
    cropbox_ = page.cropbox;
    hascropbox_ = page.hascropbox;
    rotate_ = page.rotate;
    changed_ = page.changed;
    repaint_ = page.repaintneeded;
    // The annotations are not exported: they stay where they are.
    annots_ = std::move(page.annots);
    ReleasePageObjects(form, n);
    turned_ = form.PageRotatePhysical(n, static_cast<float>(-page.rotate), false);
    form.pages[static_cast<uint32_t>(n - 1)].rotate = 0;
  }
  ~TTurnedForExport() {
    ReleasePageObjects(form_, n_);
    TPageRec& page = form_.pages[static_cast<uint32_t>(n_ - 1)];
    page.content = content_;
    page.contentlen = contentlen_;
    page.mediabox = mediabox_;
    page.cropbox = cropbox_;
    page.hascropbox = hascropbox_;
    page.rotate = rotate_;
    page.changed = changed_;
    page.repaintneeded = repaint_;
    page.annots = std::move(annots_);
    page.interpreted = false;
    page.pagebox = ShownBox(page);
  }
  TTurnedForExport(const TTurnedForExport&) = delete;
  TTurnedForExport& operator=(const TTurnedForExport&) = delete;
  bool turned_ = false;

 private:
  TMainForm& form_;
  int32_t n_;
  TPageContent content_;
  int32_t contentlen_ = 0;
  TPageBox mediabox_, cropbox_;
  bool hascropbox_ = false;
  int32_t rotate_ = 0;
  bool changed_ = false, repaint_ = false;
  std::unique_ptr<TDynaArray<TComment>> annots_;
};

}  // namespace

bool TMainForm::ExportStopped() {
  if (!escapepressed) AbortRequested();
  return escapepressed;
}

void TMainForm::AddExportObject(const ttext& o, TExportPage& out, bool pictures) {
  TExportObject e;
  e.objtyp = o.objtyp;
  e.xp = Finite(o.xp);
  e.yp = Finite(o.yp);
  e.hoch = Finite(o.hoch);
  e.col1 = o.col1;
  e.col2 = o.col2;
  e.selected = o.selected;
  e.screenrre = o.screenrre;
  if (o.objtyp == kObjText) {
    if (!o.textobj) return;
    const TFontRec* font =
        o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
    e.text = vellumor::MakeUpStr2tt2W(o.textobj->ntext, font);
    e.ncodes = static_cast<int32_t>(o.textobj->ntext.size());
    e.rendermode = o.textobj->rendermode;
    e.adds = o.adds;
    e.wids = o.wids;
    for (float& v : e.adds) v = Finite(v);
    for (float& v : e.wids) v = Finite(v);
    if (e.text.size() != o.textobj->ntext.size()) {
      std::vector<std::u16string> shown;
      shown.reserve(o.textobj->ntext.size());
      for (size_t i = 0; i < o.textobj->ntext.size(); ++i)
        shown.push_back(vellumor::MakeUpStr2tt2W(std::u16string_view(o.textobj->ntext).substr(i, 1), font));
      AlignRunToText(e, shown);
    }
    e.fsize = Finite(o.fsize);
    e.fsizeTf = Finite(o.fsizeTf);
    e.hscale = Finite(o.matrix0.a);
    if (font && font->facename.size() > 1) {
      e.bold = font->bold;
      e.italic = font->italic;
    }
  } else if (o.objtyp == kObjPath) {
    if (o.path)
      for (uint32_t i = 0; i < o.path->Count(); ++i) e.path.push_back((*o.path)[i]);
    e.stroke = o.stroke;
    e.fill = o.fill;
    e.saveclip = o.saveclippath;
    e.restoreclip = o.restoreclippath;
  } else if (o.objtyp == kObjPicture) {
    if (!pictures || o.bildnr == -2) return;
    const dib* source = nullptr;
    if (o.bildnr == -1)
      source = o.bilddi.get();
    else if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count())
      source = &bilder[static_cast<uint32_t>(o.bildnr)].di;
    if (!source || !source->poi) return;
    const TMatrixx& m = o.matrix0;
    const double xs[4] = {m.e, m.a + m.e, m.a + m.c + m.e, m.c + m.e};
    const double ys[4] = {m.f, m.b + m.f, m.b + m.d + m.f, m.d + m.f};
    const double minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
    const double miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
    if (!std::isfinite(minx + maxx + miny + maxy) || std::fabs(minx) > 1e6 || std::fabs(maxx) > 1e6 ||
        std::fabs(miny) > 1e6 || std::fabs(maxy) > 1e6)
      return;
    TExportPicture& p = e.picture;
    p.left = static_cast<int32_t>(RtfRound(minx));
    p.width = static_cast<int32_t>(RtfRound(maxx - minx));
    p.height = static_cast<int32_t>(RtfRound(maxy - miny));
    p.top = static_cast<int32_t>(RtfRound(maxy));
    e.haspicture = true;
    // A picture larger than any surface the program paints is left out.
    if (p.width > 0 && p.height > 0 && int64_t{p.width} * p.height <= limits::kMaxSurfacePixels) {
      dib turned = TransFormPicture(*source, m, p.left, 0, p.width, p.height, 100, 72, 0, 0, false, p.top, false);
      if (turned.poi && DibBitCount(turned) == 24) {
        p.pixwidth = DibWidth(turned);
        p.pixheight = DibHeight(turned);
        p.bgr.resize(static_cast<size_t>(p.pixwidth) * static_cast<size_t>(p.pixheight) * 3);
        for (int32_t r = 0; r < p.pixheight; ++r)
          std::memcpy(&p.bgr[static_cast<size_t>(r) * static_cast<size_t>(p.pixwidth) * 3],
                      DibRow(turned, p.pixheight - 1 - r), static_cast<size_t>(p.pixwidth) * 3);
      }
      FreeDib(turned);
    }
  } else {
    return;
  }
  out.objects.push_back(std::move(e));
}

void TMainForm::ExportPageObjects(int32_t n, TExportPage& out, bool paint, bool pictures) {
  out = TExportPage{};
  out.number = n;
  if (n < 1 || static_cast<uint32_t>(n) > pages.Count()) return;
  const bool wasinterpreted = pages[static_cast<uint32_t>(n - 1)].interpreted;
  std::optional<TTurnedForExport> turned;
  if (pages[static_cast<uint32_t>(n - 1)].rotate % 360 != 0) {
    // A page whose content is not decoded keeps its /Rotate: message 53 once per export.
    if (!pages[static_cast<uint32_t>(n - 1)].contentdecoded) {
      if (!exportturnmessage) DocumentError(MessageText(53));
      exportturnmessage = true;
    } else {
      const bool wasmodified = modifieddocument;
      turned.emplace(*this, n);
      modifieddocument = wasmodified;
    }
  }
  const bool keepundo = donotsaveundointerpret;
  donotsaveundointerpret = true;
  const int32_t keptrotation = viewrotation;
  viewrotation = 0;
  out.zoom = zoomed && zoomed->value() > 0 ? zoomed->value() : 100.0;
  out.resolution = ViewDpi() > 0 ? ViewDpi() : 96;
  // Pictures first decoded for this page give their pixels back after it; those decoded before
  // (shown, or edited) keep them.
  std::vector<uint32_t> undecoded;
  if (paint)
    for (uint32_t b = 0; b < bilder.Count(); ++b)
      if (!bilder[b].isform && !bilder[b].di.poi && !bilder[b].decodetried) undecoded.push_back(b);
  // Likewise the glyphs rendered for this page (a font that had none before gives them back)
  // and the places its forms were painted at (each form keeps those it held before).
  std::vector<bool> hadglyphs;
  std::vector<std::vector<TFormUseRect>> placements;
  if (paint) {
    for (uint32_t f = 0; f < fonts.Count(); ++f) hadglyphs.push_back(fonts[f].glyphcache != nullptr);
    placements.resize(bilder.Count());
    for (uint32_t b = 0; b < bilder.Count(); ++b)
      for (uint32_t k = 0; bilder[b].rres && k < bilder[b].rres->Count(); ++k)
        placements[b].push_back((*bilder[b].rres)[k]);
  }
  if (paint) {
    gdi::TCanvas nowhere;  // the picture destination needs no canvas
    bool again = true;
    FreeDib(theconvertdib);
    // Pictures come from the page's objects, not from the painted page.
    struct RectanglesOnly {
      bool kept = std::exchange(PaintRectanglesOnly(), true);
      ~RectanglesOnly() { PaintRectanglesOnly() = kept; }
    } rectanglesonly;
    // The page is painted on a surface of its own, dropped after it with what painting grew in
    // it (the stroking buffers): the view's surface keeps its pixels.
    std::shared_ptr<TBitmapPart> viewsurface = std::exchange(bit, nullptr);
    for (int pass = 0; again && pass < 8; ++pass)
      PaintPage(nowhere, n, static_cast<float>(out.zoom), false, 1, 0, 0, again, nullptr, false, true);
    bit = std::move(viewsurface);
    FreeDib(theconvertdib);
  } else {
    for (int pass = 0; pass < 8; ++pass) {
      TPageRec& page = pages[static_cast<uint32_t>(n - 1)];
      if (page.interpreted || !page.contentdecoded) break;
      int32_t len = page.contentlen;
      needloading = false;
      InterPretPage(page.content, len, n, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
      pages[static_cast<uint32_t>(n - 1)].interpreted = !needloading;
      needloading = false;
    }
  }
  viewrotation = keptrotation;
  donotsaveundointerpret = keepundo;
  const TPageRec& page = pages[static_cast<uint32_t>(n - 1)];
  const TPageBox box = ShownBox(page);
  out.x0 = box.x1, out.y0 = box.y1, out.x1 = box.x2, out.y1 = box.y2;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == n) AddExportObject(texte[i], out, pictures);
  // Only the page in hand was interpreted for the export.
  if (!wasinterpreted && !turned) ReleasePageObjects(*this, n);
  // A painted form keeps its objects with its picture until it is painted again (only the
  // bounds it drew are read in between): an export painting every page would keep every form's.
  if (paint)
    for (uint32_t b = 0; b < bilder.Count(); ++b)
      if (bilder[b].isform) bilder[b].texte.reset();
  for (uint32_t b : undecoded)
    if (b < bilder.Count() && bilder[b].di.poi) {
      FreeDib(bilder[b].di);
      bilder[b].decodetried = false;
    }
  if (paint) {
    acache = nullptr;
    for (uint32_t f = 0; f < fonts.Count(); ++f)
      if (f >= hadglyphs.size() || !hadglyphs[f]) fonts[f].glyphcache.reset();
    // The placements noted are those of the export's painting, not of the view.
    for (uint32_t b = 0; b < bilder.Count(); ++b) {
      if (!bilder[b].rres) continue;
      const std::vector<TFormUseRect> none;
      const std::vector<TFormUseRect>& kept = b < placements.size() ? placements[b] : none;
      bilder[b].rres->Truncate(static_cast<uint32_t>(kept.size()));
      for (uint32_t k = 0; k < kept.size() && k < bilder[b].rres->Count(); ++k) (*bilder[b].rres)[k] = kept[k];
    }
  }
  turned.reset();
  pages[static_cast<uint32_t>(n - 1)].cachebit.reset();
}

bool TMainForm::ecTXTWrite() {
  if (SaveBtn) SaveBtn->setEnabled(false);
  Memo1.Clear();
  if (keyedit) keyedit->setFocus();
  escapepressed = false;
  exportturnmessage = false;
  const std::u16string face = FontDialog1 && !FontDialog1->Font.family().isEmpty()
                                  ? FontDialog1->Font.family().toStdU16String()
                                  : std::u16string(u"Times New Roman");
  const bool bold = FontDialog1 && FontDialog1->Font.bold(), italic = FontDialog1 && FontDialog1->Font.italic();
  const double size = FontDialog1 && FontDialog1->Font.pointSizeF() > 0 ? FontDialog1->Font.pointSizeF() : 10;
  TGdiTextMeasure measure(face, bold, italic);
  TLineBuilder builder{&Memo1, &measure, size, true};
  const auto count = static_cast<int32_t>(pages.Count());
  bool stopped = false;
  for (int32_t n = 1; n <= count; ++n) {
    SetProStatus(static_cast<int32_t>(int64_t{n} * 100 / count));
    if (ExportStopped()) {
      stopped = true;
      break;
    }
    TExportPage page;
    ExportPageObjects(n, page, false, false);
    KeepExportRuns(page.objects, exportinvisible, false);
    NumberExportLines(page.objects);
    builder.WritePage(page.objects, page.y1, page.x1 - page.x0, page.y1 - page.y0);
  }
  SetProStatus(0);
  ShowTextPane();
  if (SaveBtn) SaveBtn->setEnabled(true);
  PaintBox1->update();
  return !stopped;
}

void TMainForm::ecTXTWriteCopy() {
  Memo1.Clear();
  const int32_t n = PageEdValue();
  if (n < 1 || static_cast<uint32_t>(n) > pages.Count()) return;
  const std::u16string face = FontDialog1 && !FontDialog1->Font.family().isEmpty()
                                  ? FontDialog1->Font.family().toStdU16String()
                                  : std::u16string(u"Times New Roman");
  const double size = FontDialog1 && FontDialog1->Font.pointSizeF() > 0 ? FontDialog1->Font.pointSizeF() : 10;
  TGdiTextMeasure measure(face, FontDialog1 && FontDialog1->Font.bold(), FontDialog1 && FontDialog1->Font.italic());
  TLineBuilder builder{&Memo1, &measure, size, false};
  // The selection is the page's as it stands: the page is not interpreted again.
  TExportPage page;
  const TPageBox box = ShownBox(pages[static_cast<uint32_t>(n - 1)]);
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == n) AddExportObject(texte[i], page, false);
  KeepExportRuns(page.objects, false, true);
  NumberExportLines(page.objects);
  builder.WritePage(page.objects, box.y2, box.x2 - box.x1, box.y2 - box.y1);
  ShowTextPane();
}

std::u16string TMainForm::ExportTextFile(const std::filesystem::path& file, bool invisible) {
  const bool kept = exportinvisible;
  exportinvisible = invisible;
  ecTXTWrite();
  exportinvisible = kept;
  // UTF-8 without a byte-order mark, as pdftotext writes.
  return WriteWholeFile(file, Utf16ToUtf8(Memo1.PlainText()));
}

std::u16string TMainForm::ExportCsvFile(const std::filesystem::path& file) {
  if (SaveBtn) SaveBtn->setEnabled(false);
  if (keyedit) keyedit->setFocus();
  escapepressed = false;
  exportturnmessage = false;
  std::u16string text;
  const auto count = static_cast<int32_t>(pages.Count());
  for (int32_t n = 1; n <= count; ++n) {
    SetProStatus(static_cast<int32_t>(int64_t{n} * 100 / count));
    if (ExportStopped()) break;
    TExportPage page;
    ExportPageObjects(n, page, true, false);
    KeepExportRuns(page.objects, false, false);
    NumberExportLines(page.objects);
    for (const std::u16string& line : CsvPageLines(page.objects)) text += line + u"\r\n";
  }
  SetProStatus(0);
  if (SaveBtn) SaveBtn->setEnabled(true);
  PaintBox1->update();
  // Windows-1252 when it holds every character, else UTF-8 after a byte-order mark.
  bool fits = true;
  for (char16_t c : text)
    if (c != u'?' && UnicodeToCp1252(c) == '?') fits = false;
  return WriteWholeFile(file, fits ? ToCp1252(text) : "\xEF\xBB\xBF" + Utf16ToUtf8(text));
}

std::u16string TMainForm::WriteRTFFile(const std::filesystem::path& file, bool range, int32_t from, int32_t to) {
  TAtomicOutput out;
  if (!out.Open(file)) return Utf8ToUtf16(out.error());
  // The body waits in a private temporary file: the colour table before it is known at the end.
  std::unique_ptr<FILE, int (*)(FILE*)> body(std::tmpfile(), &std::fclose);
  if (!body) return Utf8ToUtf16(std::string(std::strerror(errno)));
  bool failed = false;
  TGdiRtfMeasure measure;
  TRtfWriter writer(measure, [&](std::string_view line) {
    if (std::fwrite(line.data(), 1, line.size(), body.get()) != line.size() || std::fwrite("\r\n", 1, 2, body.get()) != 2)
      failed = true;
  });
  if (SaveBtn) SaveBtn->setEnabled(false);
  if (keyedit) keyedit->setFocus();
  escapepressed = false;
  exportturnmessage = false;
  const auto count = static_cast<int32_t>(pages.Count());
  if (!range) from = 1, to = count;
  bool first = true;
  for (int32_t n = std::max(from, 1); n <= std::min(to, count) && !failed; ++n) {
    SetProStatus(static_cast<int32_t>(int64_t{n} * 100 / std::max(count, 1)));
    if (ExportStopped()) break;
    TExportPage page;
    ExportPageObjects(n, page, true, true);
    writer.WritePage(page, first);
    first = false;
  }
  writer.Finish();
  SetProStatus(0);
  if (SaveBtn) SaveBtn->setEnabled(true);
  PaintBox1->update();
  if (failed || std::fflush(body.get()) != 0) return Utf8ToUtf16(std::string(std::strerror(errno)));
  out.Write(writer.Header());
  std::rewind(body.get());
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, body.get())) > 0) out.Write(chunk, got);
  if (std::ferror(body.get())) return Utf8ToUtf16(std::string(std::strerror(errno)));
  if (!out.Commit()) return Utf8ToUtf16(out.error());
  return {};
}

void TMainForm::ShowTextPane() {
  // The pane on the "Save PDF file" tab, above the tab's free space, made at its first use.
  if (!Memo1View)
    if (auto* tab = findChild<QWidget*>(QStringLiteral("TabSheet4")))
      if (auto* layout = qobject_cast<QVBoxLayout*>(tab->layout())) {
        auto* view = new QPlainTextEdit(tab);
        view->setObjectName(QStringLiteral("Memo1"));
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->insertWidget(std::max(layout->count() - 1, 0), view, 1);
        Memo1View = view;
      }
  if (auto* view = qobject_cast<QPlainTextEdit*>(Memo1View)) view->setPlainText(QString::fromStdU16String(Memo1.PlainText()));
}

void TMainForm::ExportDone(const std::filesystem::path& file, const std::u16string& error) {
  if (!error.empty()) {
    DocumentError(MessageText(5) + file.u16string() + u"\r\n" + error);
    return;
  }
  if (ShowPDFCheck && ShowPDFCheck->isChecked())
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void TMainForm::FileExportastextfile1Click() {
  if (pages.Count() == 0) return;
  const std::filesystem::path file =
      AskExportFile(this, "SaveDialog4", QStringLiteral("Text files (*.txt)"), QStringLiteral("txt"));
  if (file.empty()) return;
  ExportDone(file, ExportTextFile(file, exportinvisible));
}

void TMainForm::ExportInvisibleActionExecute() {
  exportinvisible = true;
  FileExportastextfile1Click();
  exportinvisible = false;
}

void TMainForm::ExcelExportBtnExecute() {
  if (pages.Count() == 0) return;
  const std::filesystem::path file =
      AskExportFile(this, "SaveDialog5", QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
  if (file.empty()) return;
  ExportDone(file, ExportCsvFile(file));
}

void TMainForm::ExportBtnClick() {
  if (pages.Count() == 0) return;
  const std::filesystem::path file =
      AskExportFile(this, "SaveDialog3", QStringLiteral("RTF files (*.rtf)"), QStringLiteral("rtf"));
  if (file.empty()) return;
  ExportDone(file, WriteRTFFile(file, false, 1, static_cast<int32_t>(pages.Count())));
}

void TMainForm::ExportWord2Click() {
  if (pages.Count() == 0) return;
  TExtractToWordForm* dialog = ExtractToWordForm;
  if (!dialog) return;
  dialog->frompageed->setValue(1);
  dialog->topageed->setValue(static_cast<double>(pages.Count()));
  if (ShowModal(dialog) != QDialog::Accepted) return;
  const auto from = static_cast<int32_t>(std::lround(dialog->frompageed->value()));
  const auto to = static_cast<int32_t>(std::lround(dialog->topageed->value()));
  const std::filesystem::path file =
      AskExportFile(this, "SaveDialog3", QStringLiteral("RTF files (*.rtf)"), QStringLiteral("rtf"));
  if (file.empty()) return;
  ExportDone(file, WriteRTFFile(file, true, from, to));
}

void TMainForm::BindExportTextCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("FileExportastextfile1", [this] { FileExportastextfile1Click(); });
  bind("ExportInvisibleAction", [this] { ExportInvisibleActionExecute(); });
  bind("ExcelExportBtn", [this] { ExcelExportBtnExecute(); });
  bind("ExportBtn", [this] { ExportBtnClick(); });
  bind("ExportWord2", [this] { ExportWord2Click(); });
}

}  // namespace vellumor
