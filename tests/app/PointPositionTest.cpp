// The point menu's "Point position...": the dialog shows the picked point in inches from the
// page's top left, Cancel leaves the bytes and the document's state, OK moves that very point
// (a curve's control point alone, a line's end with the next segment's start) and MuPDF's trace
// of the saved file shows it there.
#include <gtest/gtest.h>

#include <QAction>
#include <cmath>
#include <regex>
#include <sstream>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A triangle stroked in blue and, beside it, a curve; the page box starts at (100, 100).
std::string PointFixture() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "0 0 1 RG 2 w 200 200 m 400 200 l 300 400 l h S\n"
                            "1 0 0 RG 450 200 m 450 300 550 300 550 200 c S\n"));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Contents 3 0 R >>");
  return d.Build();
}

// The points of MuPDF's trace of page 1 (moveto, lineto, curveto's three) through each path's
// transform: device space, y down from the page box's top left.
std::vector<std::pair<double, double>> TracePoints(const std::filesystem::path& file) {
  const std::string out = testsupport::Run({"mutool", "trace", file.string(), "1"}).out;
  std::vector<std::pair<double, double>> points;
  const std::regex point(R"re(x\d?="([-0-9.e]+)" y\d?="([-0-9.e]+)")re");
  const std::regex transform(R"re(transform="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
  double t[6] = {1, 0, 0, 1, 0, 0};
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, transform))
      for (size_t i = 0; i < 6; ++i) t[i] = std::stod(m[i + 1]);
    if (line.find("<moveto") == std::string::npos && line.find("<lineto") == std::string::npos &&
        line.find("<curveto") == std::string::npos)
      continue;
    for (std::sregex_iterator it(line.begin(), line.end(), point), end; it != end; ++it) {
      const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
      points.emplace_back(t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]);
    }
  }
  return points;
}

bool HasPoint(const std::vector<std::pair<double, double>>& points, double x, double y) {
  for (const auto& [px, py] : points)
    if (std::fabs(px - x) < 0.05 && std::fabs(py - y) < 0.05) return true;
  return false;
}

struct PointWindow : testsupport::PageViewWindow {
  // The n-th path object of page 1, selected as the point picking leaves it.
  int32_t Pick(int n, int32_t point) {
    int seen = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      ttext& o = form.texte[i];
      if (o.page != 1 || o.objtyp != kObjPath || !o.path || o.path->Count() == 0) continue;
      if (seen++ != n) continue;
      o.selected = true;
      o.linenr = point;
      form.LineObj = static_cast<int32_t>(i);
      return static_cast<int32_t>(i);
    }
    return -1;
  }
  std::string Content() const { return testsupport::PageContent(form.pages[0]); }
};

}  // namespace

TEST(PointPosition, ShowsThePointAndCancelKeepsThePath) {
  PointWindow w;
  ASSERT_TRUE(w.OpenChecked(PointFixture(), "points.pdf"));
  const std::string before = w.Content();
  w.form.modifieddocument = false;
  ASSERT_GE(w.Pick(0, 1), 0);  // the triangle's (400, 200)
  int shown = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* p = dynamic_cast<TPositionForm*>(r.dialog);
    if (r.kind != ModalRequest::Dialog || !p) return int(QDialog::Rejected);
    ++shown;
    // Inches: x from the page's left edge at 0, y down from the box's top at 892.
    EXPECT_NEAR(p->PosXEd->value(), 400.0 / 72, 1e-4);
    EXPECT_NEAR(p->PosYEd->value(), (892.0 - 200) / 72, 1e-4);
    EXPECT_FALSE(p->ZoomEd->isVisibleTo(p));
    p->PosXEd->setValue(1);
    return int(QDialog::Rejected);
  });
  w.form.Pointposition1Click();
  SetModalResponder({});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(w.Content(), before);
  EXPECT_FALSE(w.form.modifieddocument);
}

TEST(PointPosition, OkMovesThePickedPointOnly) {
  struct Case {
    int path;
    int32_t point;
    double x, y;  // inches typed
    std::vector<std::pair<double, double>> moved, kept;  // page points in the trace (y up)
    const char* what;
  } cases[] = {
      // The line's end moves, and the next line starts there; the move and the curve stay.
      {0, 1, 5, 10, {{360, 172}}, {{200, 200}, {300, 400}, {450, 200}}, "the end of a line"},
      // The curve's second control point alone; its end stays.
      {1, 2, 7, 8, {{504, 316}}, {{450, 300}, {550, 200}, {400, 200}}, "a curve's control point"},
  };
  for (const Case& c : cases) {
    PointWindow w;
    ASSERT_TRUE(w.OpenChecked(PointFixture(), "points.pdf"));
    w.form.modifieddocument = false;
    ASSERT_GE(w.Pick(c.path, c.point), 0) << c.what;
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* p = dynamic_cast<TPositionForm*>(r.dialog);
      if (r.kind != ModalRequest::Dialog || !p) return int(QDialog::Rejected);
      p->PosXEd->setValue(c.x);
      p->PosYEd->setValue(c.y);
      return int(QDialog::Accepted);
    });
    w.form.Pointposition1Click();
    SetModalResponder({});
    EXPECT_TRUE(w.form.modifieddocument) << c.what;
    const auto points = TracePoints(w.SaveChecked("moved.pdf"));
    // The trace's y runs down from the page's top.
    for (const auto& [x, y] : c.moved) EXPECT_TRUE(HasPoint(points, x - 100, 892 - y)) << c.what << " " << x << "," << y;
    for (const auto& [x, y] : c.kept) EXPECT_TRUE(HasPoint(points, x - 100, 892 - y)) << c.what << " " << x << "," << y;
  }
}

TEST(PointPosition, NothingWithoutASelectedPath) {
  PointWindow w;
  ASSERT_TRUE(w.OpenChecked(PointFixture(), "points.pdf"));
  const int32_t i = w.Pick(0, 1);
  ASSERT_GE(i, 0);
  w.form.texte[static_cast<uint32_t>(i)].selected = false;
  int shown = 0;
  SetModalResponder([&](const ModalRequest&) { return ++shown, int(QDialog::Accepted); });
  w.form.Pointposition1Click();
  SetModalResponder({});
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(w.form.Act(QStringLiteral("Pointposition1"))->isEnabled());
}
