// The "Change text" dialogs' two paint boxes on a program of 3,377 glyphs (DejaVu Sans Mono,
// embedded): the glyph table of the composite font's dialog, which shows every glyph of the
// face, and the preview of a 200-character run in the one-byte font's dialog. Each is painted
// as the dialog is shown (glyphs rendered for the first time: that time includes the dialog's
// own showing), then timed again.
// Goal: each paint <= 16 ms.
//
// Run: build-rel/bench/vellumor_bench textdialogs
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "textedit/TextEditForm.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Run 0: 200 characters in the program as a one-byte TrueType font; run 1: a few glyphs of the
// same program as a composite font.
std::string DialogsPdf(const std::string& program) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += static_cast<char>('A' + i % 26);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1600 792] /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 20 700 Td (" + line + ") Tj ET\nBT /F2 20 Tf 20 600 Td <00240025> Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSansMono /FirstChar 32 /LastChar 126 /Widths [" +
        [] {
          std::string w;
          for (int c = 32; c <= 126; ++c) w += "602 ";
          return w;
        }() +
        "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /DejaVuSansMono /Flags 33 /FontBBox [-558 -375 718 1042] /ItalicAngle 0 "
        "/Ascent 760 /Descent -240 /CapHeight 729 /StemV 80 /FontFile2 9 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSansMono /Encoding /Identity-H /DescendantFonts [8 0 R] >>");
  d.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSansMono /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /CIDToGIDMap /Identity /DW 602 >>");
  d.Add(minipdf::Stream("/Length1 " + std::to_string(program.size()), program));
  return d.Build();
}

int32_t TextRun(const vellumor::TMainForm& form, int n) {
  int count = 0;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].page == 1 && form.texte[i].objtyp == vellumor::kObjText && count++ == n)
      return static_cast<int32_t>(i);
  return -1;
}

static bench::Register dialogs("textdialogs_glyph_table_and_preview_paint", [] {
  std::ifstream in(kProgram, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (program.empty()) {
    bench::Report("textdialogs: DejaVu Sans Mono missing", 0, "");
    return uint64_t{0};
  }
  QTemporaryDir tmp;
  const fs::path file = bench::WriteBenchFile(tmp.path().toStdString(), "dialogs.pdf", DialogsPdf(program));
  bench::EnsureApplication();
  auto* form = new vellumor::TMainForm;  // left alive: Qt's globals may go first at exit
  form->resize(1000, 800);
  if (!bench::OpenInWindow(*form, file)) return uint64_t{0};
  form->show();
  QApplication::processEvents();

  using clock = std::chrono::steady_clock;
  // Opens the run's dialog and times `paint` on it: the first paint and the best of seven after.
  auto measure = [&](int run, bool table, const char* what) {
    double first = -1, best = -1;
    int64_t inked = 0;
    vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
      auto* d = r.kind == vellumor::ModalRequest::Dialog ? dynamic_cast<vellumor::TTextEditForm*>(r.dialog) : nullptr;
      // The composite font's run opens the form whose table holds every glyph of the face.
      if (!d || (dynamic_cast<vellumor::TTextEditUNIForm*>(d) != nullptr) != table) return 0;
      d->resize(700, 500);
      // Showing the dialog paints both boxes the first time (glyphs rendered anew).
      const auto a = clock::now();
      d->show();
      QApplication::processEvents();
      first = bench::Seconds(a, clock::now());
      // A large table and preview, as on a big screen: the rows painted are the visible ones.
      d->resize(1000, 800);
      d->Splitter1->setSizes({250, 500});
      QApplication::processEvents();
      auto paint = [&] { table ? d->PaintBox2Paint() : d->PaintBox1Paint(); };
      best = bench::BestSeconds(7, paint);
      const QImage& painted = table ? d->table : d->preview;
      for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) inked += qGray(painted.pixel(x, y)) < 128;
      d->hide();
      return int(QDialog::Rejected);
    });
    form->popupobjnr = TextRun(*form, run);
    form->Act(QStringLiteral("ChangeTextInPlace"))->trigger();
    vellumor::SetModalResponder({});
    if (best < 0) {
      bench::Report(std::string("textdialogs: ") + what + ": the dialog did not open", 0, "");
      return;
    }
    bench::Report(std::string("textdialogs: ") + what + " (ms)", best * 1000, "ms",
                  "best of 7, " + std::to_string(inked) + " dark pixels; goal <= 16");
    bench::Report(std::string("textdialogs: ") + what + ", showing the dialog (ms)", first * 1000, "ms",
                  "both boxes' first paint included");
  };
  measure(1, true, "glyph table of 3,377 glyphs, visible rows");
  measure(0, false, "preview of a 200-character run");
  return static_cast<uint64_t>(program.size());
});

}  // namespace
