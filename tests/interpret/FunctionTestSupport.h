// Functions for the tests, written as PDF objects: a small file with a catalog and one page, then
// the objects given, read back through the function reader.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfFile.h"
#include "interpret/Functions.h"
#include "support/TestSupport.h"

namespace functiontests {

// Objects 1 to 3 are the catalog, the page tree and a page; the bodies given become 4, 5, ...
inline std::string FileWith(const std::vector<std::string>& bodies) {
  minipdf::Document d = minipdf::Pages(1);
  for (const std::string& b : bodies) d.Add(b);
  return d.Build();
}

// The file checked by qpdf, then opened in memory with its object table.
class TFunctionFile {
 public:
  explicit TFunctionFile(const std::vector<std::string>& bodies, bool check = true) {
    const std::string bytes = FileWith(bodies);
    if (check) {
      ::testsupport::TempDir dir;
      ::testsupport::WriteBytes(dir / "f.pdf", bytes);
      const ::testsupport::CommandResult r = ::testsupport::Run({"qpdf", "--check", (dir / "f.pdf").string()});
      EXPECT_EQ(r.status, 0) << r.out;
    }
    file.LoadFileBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    file.ReadCrossReference();
  }
  // Object n (4 is the first of the bodies).
  std::unique_ptr<vellumor::TFunc> Read(int32_t obj, const vellumor::TUnsupportedFilter& unsupported = {}) {
    return vellumor::ReadAFunction(file, true, obj, 0, unsupported);
  }
  vellumor::TPdfFile file;
};

// A function written in place, read at the start of a buffer of its own.
inline std::unique_ptr<vellumor::TFunc> InPlace(const std::string& dict) {
  vellumor::TPdfFile f;
  f.LoadFileBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  return vellumor::ReadAFunction(f, false, 0, 0);
}

}  // namespace functiontests
