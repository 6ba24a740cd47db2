// Throughput of the content tokenizer, the repair scan and the reading of a large classic
// cross-reference table, on generated data of typical shape.
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"
#include "core/PdfFile.h"

using vellumor::TPdfFile;

namespace {

// About `bytes` of typical page operators.
std::vector<uint8_t> ContentStream(size_t bytes) {
  static const std::string page =
      "BT /F1 12 Tf 100 700 Td (Hello World) Tj ET\n0 0 1 rg 10 10 200 300 re f\n"
      "q 1 0 0 1 50 50 cm 0.5 w 0 0 m 100 100 l S Q\n"
      "BT /F2 9.5 Tf 1 0 0 1 72 640 Tm [(Kerned) -250 (text) 120 (run)] TJ ET\n"
      "q 612 0 0 792 0 0 cm /Im1 Do Q /GS1 gs 0.2 0.4 0.6 0.1 k 1 j 3 M [3 2] 0 d\n"
      "BT /F3 10 Tf 14 TL T* <00410042> Tj (Escaped \\) paren) ' ET\n";
  std::vector<uint8_t> data;
  // Whole copies of page are appended, so no token is cut at the end and the data overshoots by
  // less than one page; reserving that much extra spares any reallocation.
  data.reserve(bytes + page.size());
  while (data.size() < bytes) data.insert(data.end(), page.begin(), page.end());
  return data;
}

// A file of many objects (dictionaries, short streams, arrays) of about `bytes`.
std::vector<uint8_t> ManyObjects(size_t bytes, int32_t* objects) {
  // No cross-reference table or trailer is written, so the objects can be found only by scanning
  // the bytes.
  std::string text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  text.reserve(bytes + 512);
  int32_t n = 0;
  while (text.size() < bytes) {
    ++n;
    std::string num = std::to_string(n);
    // Object 1 is a stream, 2 an array, 3 a page dictionary, 4 a stream again.
    switch (n % 3) {
      case 0:
        text += num + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + num +
                " 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n";
        break;
      case 1:
        // The word obj stands here in stream data with no object number before it, so the scan has
        // to tell it from a real object header.
        text += num + " 0 obj\n<< /Length 64 >>\nstream\n"
               "BT /F1 12 Tf 100 700 Td (object streams hold obj words) Tj ET\n\nendstream\nendobj\n";
        break;
      default:
        text += num + " 0 obj\n[ 1 0 R 2 0 R 3 0 R (a string) /Name 3.14159 ]\nendobj\n";
    }
  }
  *objects = n;
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A classic file of `count` objects with one cross-reference section.
std::vector<uint8_t> ClassicFile(int32_t count) {
  minipdf::Document d;
  d.version = "1.4";
  d.objects.assign(static_cast<size_t>(count), "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
  const std::string text = d.Build();
  return std::vector<uint8_t>(text.begin(), text.end());
}

bench::Register contentTokens("parser.ReadContentToken", [] {
  TPdfFile f;
  f.LoadFileBytes(ContentStream(50u << 20));
  const uint64_t bytes = static_cast<uint64_t>(f.flen);
  uint64_t tokens = 0;
  double mbps = bench::MeasureMBps([&] {
    // The measured function may run several times, so each pass rewinds and counts afresh;
    // otherwise a later pass would find fpos at the end and do nothing.
    f.SeekFile(0);
    tokens = 0;
    while (f.fpos < f.flen) {
      f.ReadContentToken();
      ++tokens;
    }
    return bytes;
  });
  bench::Report("ReadContentToken (50 MB page operators)", mbps, "MB/s", std::to_string(tokens) + " tokens");
  return bytes;
});

bench::Register repairScan("parser.ScanneGanzeDatei", [] {
  int32_t objects = 0;
  TPdfFile f;
  f.LoadFileBytes(ManyObjects(120u << 20, &objects));
  const uint64_t bytes = static_cast<uint64_t>(f.flen);
  double mbps = bench::MeasureMBps([&] {
    // Reset before each scan, so a repeat does not build on the objects the previous one found.
    f.ResetForOpening();
    f.ScanneGanzeDatei(true);
    return bytes;
  });
  // Generated and found counts are printed side by side, so a scan that loses objects shows in the
  // report.
  bench::Report("ScanneGanzeDatei (120 MB)", mbps, "MB/s",
                std::to_string(objects) + " objects, " + std::to_string(f.ObjectsInUse()) + " found");
  return bytes;
});

bench::Register classicTable("parser.ReadCrossReference", [] {
  TPdfFile f;
  f.LoadFileBytes(ClassicFile(100000));
  const uint64_t bytes = static_cast<uint64_t>(f.flen);
  double best = 1e9;
  double mbps = bench::MeasureMBps([&] {
    f.ResetForOpening();
    // Only ReadCrossReference lies between the clock readings, so best leaves out ResetForOpening,
    // which the MB/s figure includes.
    auto a = std::chrono::steady_clock::now();
    int32_t result = f.ReadCrossReference();
    best = std::min(best, bench::Seconds(a, std::chrono::steady_clock::now()));
    // Expected are result 0, alreadyscanned still false and all 100,000 objects of ClassicFile in
    // use; anything else is printed but does not stop the timing.
    if (result != 0 || f.alreadyscanned || f.ObjectsInUse() != 100000) std::fprintf(stderr, "unexpected result\n");
    return bytes;
  });
  bench::Report("ReadCrossReference (100,000 objects)", mbps, "MB/s", std::to_string(best * 1000) + " ms");
  return bytes;
});

}  // namespace
