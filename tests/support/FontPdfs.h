// Test PDFs with one font on one page, and opening them into a document (with or without a
// window): shared by the font tests of both test programs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/TestSupport.h"

namespace testsupport {

// Objects 1 to 4: catalog, page tree, one page using font /F1 = object 5, its content. The
// caller adds the font as object 5, then whatever it refers to.
inline minipdf::Document FontPage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 72 720 Td (Hello) Tj ET"));
  return d;
}

// A simple font (object 5) whose descriptor (object 6) names `fontfilekey` 7 0 R; object 7 is
// the program stream built from `programobject`.
inline std::string EmbeddedFontPdf(const std::string& subtype, const std::string& fontfilekey,
                                   const std::string& programobject) {
  minipdf::Document d = FontPage();
  d.Add("<< /Type /Font /Subtype " + subtype +
        " /BaseFont /ABCDEF+Test /FirstChar 32 /LastChar 32 /Widths [250] /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 900 /Descent -212 /CapHeight 700 /StemV 80 " +
        fontfilekey + " 7 0 R >>");
  d.Add(programobject);
  return d.Build();
}

// Opens the file; qpdf must find it sound first unless the test damages it on purpose.
inline void Open(vellumor::TDocument& form, const TempDir& dir, const std::string& pdf, bool clean = true) {
  const auto file = dir / "fonts.pdf";
  WriteBytes(file, pdf);
  if (clean) {
    ASSERT_EQ(Run({"qpdf", "--check", file.string()}).status, 0);
  }
  ASSERT_TRUE(form.openthePDFnow(file));
}

inline vellumor::TFontRec* Font(vellumor::TDocument& form, const std::u16string& resname) {
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].resname == resname) return &form.fonts[i];
  ADD_FAILURE() << "no font " << ShowUtf16(resname);
  return nullptr;
}

}  // namespace testsupport
