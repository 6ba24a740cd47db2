// Glyph procedures interpreted the way the text painter does it (page 0, the glyph matrix as
// initial matrix, the run's colours), for tests of both programs (with or without a window).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/Document.h"
#include "interpret/ContentInterpreter.h"

namespace testsupport {

template <class Doc>
struct GlyphProcedureRun {
  Doc form;
  vellumor::TDynaArray<vellumor::ttext> objects{&form.atext};

  // Interprets `content` as a glyph procedure into `objects`.
  void Run(const std::string& content, const vellumor::TMatrixx* initmat = nullptr, bool type3colours = false,
           uint32_t col1 = 0, uint32_t col2 = 0) {
    std::vector<uint8_t> data(content.begin(), content.end());
    int32_t len = static_cast<int32_t>(data.size());
    form.nosaveundo = true;
    form.InterPretPage(data, len, 0, false, initmat != nullptr, initmat, objects, form.Ltexte, false, type3colours,
                       col1, col2);
    form.nosaveundo = false;
  }

  // The path objects, without the save/restore entries.
  std::vector<const vellumor::ttext*> Paths() const {
    std::vector<const vellumor::ttext*> out;
    for (uint32_t i = 0; i < objects.Count(); ++i)
      if (objects[i].objtyp == 2 && !objects[i].saveclippath && !objects[i].restoreclippath) out.push_back(&objects[i]);
    return out;
  }
  const vellumor::ttext& OnlyPath() const {
    const auto paths = Paths();
    EXPECT_EQ(paths.size(), 1u);
    static const vellumor::ttext none;
    return paths.empty() ? none : *paths.back();
  }
};

}  // namespace testsupport
