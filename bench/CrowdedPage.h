// The pointer benchmarks' page: 1,000 objects (text runs and filled squares, a large square at
// the bottom of the drawing order at the lower left, 20..80 units) and `annotations` square
// annotations in rows from y = 700.
#pragma once

#include <string>

#include "app/MiniPdf.h"

namespace bench {

inline std::string CrowdedPointerPage(int annotations) {
  std::string content = "0.9 0.9 0.2 rg 20 20 60 60 re f\n";
  for (int i = 1; i < 1000; ++i) {
    const int x = 100 + (i % 20) * 24, y = 120 + (i / 20) * 13;
    if (i % 2)
      content += "BT /F1 8 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (w" + std::to_string(i) + ") Tj ET\n";
    else
      content += "0.2 0.4 0.8 rg " + std::to_string(x) + " " + std::to_string(y) + " 10 6 re f\n";
  }
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string annots;
  for (int i = 0; i < annotations; ++i) annots += std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + annots +
        "] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  for (int i = 0; i < annotations; ++i) {
    const int x = 100 + (i % 20) * 24, y = 700 + (i / 20) * 8;
    d.Add("<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
          std::to_string(x + 20) + " " + std::to_string(y + 6) + "] /C [1 0 0] >>");
  }
  return d.Build();
}

}  // namespace bench
