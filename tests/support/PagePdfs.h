// Small documents for tests of both programs (with or without a window): one page with a font
// and a graphics state, opened; a text run as the interpreter leaves it; stream objects and
// pages with given contents; a file written and checked by qpdf.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/TestSupport.h"

namespace testsupport {

// One page with a Helvetica font /F1, an ExtGState /G, the further resources given (their
// objects follow as 7, 8, ...) and the given content.
inline void OpenPage(vellumor::TDocument& form, const TempDir& dir, const std::string& content,
                     const std::string& resources = "", const std::vector<std::string>& objects = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
        "/ExtGState << /G 6 0 R >> " + resources + " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /ExtGState /CA 0.5 >>");
  for (const std::string& o : objects) d.Add(o);
  const auto file = dir / "page.pdf";
  WriteBytes(file, d.Build());
  const CommandResult check = Run({"qpdf", "--check", file.string()});
  ASSERT_EQ(check.status, 0) << check.out;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.pages.Count(), 1u);
}

// A text run of font `fontnr` showing `codes`, as the interpreter leaves it.
inline vellumor::ttext* AddRun(vellumor::TDocument& form, int32_t fontnr, const std::u16string& codes,
                               float fsizeTf, float fsize) {
  vellumor::ttext* run = form.texte.Add();
  run->fontnr = fontnr;
  run->fsizeTf = fsizeTf;
  run->fsize = fsize;
  run->textobj = std::make_unique<vellumor::TTextObj>();
  run->textobj->ntext = codes;
  run->textobj->text = codes;
  return run;
}

// A stream object with a /Length (the data's own unless given) and further dictionary entries.
inline std::string LengthStream(const std::string& data, const std::string& dict = "", int length = -1) {
  if (length < 0) length = static_cast<int>(data.size());
  return "<< /Length " + std::to_string(length) + " " + dict + ">>\nstream\r\n" + data + "\nendstream";
}

// Pages 1..n in objects 3..n+2, each with the /Contents given.
inline std::vector<std::string> PagesWith(const std::vector<std::string>& contents) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents[i] + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return objects;
}

// Writes the file and makes sure qpdf reads it without complaint.
inline std::filesystem::path WriteCheckedPdf(const TempDir& dir, const std::string& name, const std::string& bytes,
                                              bool mustBeClean = true) {
  std::filesystem::path p = dir / name;
  WriteBytes(p, bytes);
  if (mustBeClean) {
    EXPECT_EQ(Run({"qpdf", "--check", p.string()}).status, 0) << name;
  }
  return p;
}

}  // namespace testsupport
