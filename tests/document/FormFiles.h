// Small form files for the annotation and field tests: pages listing annotation objects, the
// field objects after them, checked with qpdf before a test relies on them, opened without a
// window with the "Read in form fields and annotations" check box as a test sets it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

namespace formfiles {

// Object 1 is the catalog (with `catalog` added to it), 2 the page tree, 3 to 2 + n the pages
// (612 x 792, with `page` added to each); page p lists the objects annots[p] as /Annots. The
// objects given follow from 3 + n on, in order: FirstObject(n) is the number of the first.
inline int FirstObject(size_t pages) { return 3 + static_cast<int>(pages); }

inline std::string FormFile(const std::vector<std::vector<int>>& annots, const std::vector<std::string>& objects,
                            const std::string& catalog = "", const std::string& page = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
  std::string kids;
  for (size_t p = 0; p < annots.size(); ++p) kids += std::to_string(3 + p) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(annots.size()) + " >>");
  for (const std::vector<int>& list : annots) {
    std::string refs;
    for (int a : list) refs += std::to_string(a) + " 0 R ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page +
          (list.empty() ? std::string() : "/Annots [" + refs + "]") + " >>");
  }
  for (const std::string& o : objects) d.Add(o);
  return d.Build();
}

// A document that answers the reading check box as the test says and records the opening
// window's lines.
class TFormDocument : public testsupport::TRecordingDocument {
 public:
  bool readformfields = true;
  bool ReadFormFieldsOption() const override { return readformfields; }
};

struct Opened {
  testsupport::TempDir dir;
  TFormDocument form;
  // Opens the file; qpdf must find it sound unless the test damages it on purpose.
  bool Open(const std::string& pdf, bool clean = true) {
    const auto file = dir / "form.pdf";
    testsupport::WriteBytes(file, pdf);
    if (clean) {
      const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
      EXPECT_EQ(check.status, 0) << check.out;
    }
    return form.openthePDFnow(file);
  }
  vellumor::TDynaArray<vellumor::TComment>& List(uint32_t page) { return *form.pages[page].annots; }
  // The record of page `page` (from 0) that stands for object obj; it becomes current with its
  // page, as after GetObject on both lists.
  vellumor::TComment* Take(uint32_t page, int32_t obj) {
    vellumor::TDynaArray<vellumor::TComment>& list = List(page);
    for (uint32_t i = 0; i < list.Count(); ++i) {
      if (list[i].comobj != obj) continue;
      form.pages.GetObject(page);
      return list.GetObject(i);
    }
    ADD_FAILURE() << "no record for object " << obj << " on page " << page + 1;
    return nullptr;
  }
};

}  // namespace formfiles
