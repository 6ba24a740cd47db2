// What the tests of the record commands share: running a window action and saving the document
// through the writer, checked by qpdf.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "app/MainForm.h"
#include "support/TestSupport.h"

namespace recordcommands {

// Triggers the window's action, which must exist and be enabled.
inline void RunAction(vellumor::TMainForm& form, const char* action) {
  QAction* a = form.Act(QString::fromLatin1(action));
  ASSERT_NE(a, nullptr) << action;
  ASSERT_TRUE(a->isEnabled()) << action;
  a->trigger();
}

// Saves the document as out; the file must pass qpdf --check.
inline std::filesystem::path SaveChecked(vellumor::TMainForm& form, const std::filesystem::path& out) {
  EXPECT_EQ(form.SavePDFNEW(out), 1);
  const auto check = testsupport::Run({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  return out;
}

}  // namespace recordcommands
