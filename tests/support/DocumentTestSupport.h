// Shared by the tests that open documents without a window (and by the window tests, which
// include it through AppTestSupport.h): page content as text, and a document that records what
// it would have shown a user.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/PageRec.h"
#include "support/TestSupport.h"

namespace testsupport {

// Saves the document as a copy under `out` (the document keeps its own file) and checks the copy
// with qpdf; gives `out`.
inline std::filesystem::path SaveCheckedCopy(vellumor::TDocument& doc, const std::filesystem::path& out) {
  doc.notrealsave = 1;
  EXPECT_EQ(doc.SaveDocumentTo(out, false), 1);
  doc.notrealsave = 0;
  const CommandResult check = Run({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  return out;
}

// A page's decoded content as the loader leaves it, and as text.
inline void SetPageContent(vellumor::TPageRec& p, const std::string& s) {
  p.content.assign(s.begin(), s.end());
  p.contentlen = static_cast<int32_t>(s.size());
  p.contentdecoded = true;
}

inline std::string PageContent(const vellumor::TPageRec& p) {
  return std::string(reinterpret_cast<const char*>(p.content.data()), static_cast<size_t>(p.contentlen));
}

// A document without a window that keeps the messages a window would show and the lines of the
// opening window's log, and notes the password questions (answered from `headlesspasswords`).
class TRecordingDocument : public vellumor::TDocument {
 public:
  std::vector<std::u16string> errors;
  std::vector<std::u16string> statuslines;
  std::vector<bool> passwordasks;  // wrongBefore of each question
  void DocumentError(const std::u16string& text) override { errors.push_back(text); }
  void AddToStatusMemo(const std::u16string& line) override { statuslines.push_back(line); }
  std::optional<std::u16string> AskForPassword(bool wrongBefore) override {
    passwordasks.push_back(wrongBefore);
    return TDocument::AskForPassword(wrongBefore);
  }
};

}  // namespace testsupport
