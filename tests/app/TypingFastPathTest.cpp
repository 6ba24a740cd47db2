// Typing without interpreting the page: after keystrokes through the keys of the page view the
// caret page's objects read as a fresh interpretation gives them, and the page's kept bitmap,
// patched only where the typed rectangle lies, equals a full repaint's pixels.
//
// The fixture: Helvetica (not embedded) at 20 points on an unturned Letter page at 100 % and
// 96 dpi; a grey box under the typed run, a run on its right that the reflow moves, a second line
// and a line far below that the patch leaves out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollArea>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"
#include "render/PaintRun.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

constexpr const char* kFastPathPage =
    "0.8 g 60 690 200 40 re f 0 g\n"
    "BT /F1 20 Tf 72 700 Td (Hello World) Tj ET\n"
    "BT /F1 20 Tf 240 700 Td (Right) Tj ET\n"
    "BT /F1 20 Tf 72 670 Td [(Sec)-200(ond)] TJ ET\n"
    "BT /F1 12 Tf 72 100 Td (Far below) Tj ET\n";

struct FastPathView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  bool opened = false;
  explicit FastPathView(int rotate = 0) {
    gdi::SetScreenLogPixels(96);
    form.resize(1000, 900);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
          " /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
    d.Add(minipdf::Stream("", kFastPathPage));
    const std::filesystem::path p = dir / "fastpath.pdf";
    testsupport::WriteBytes(p, d.Build());
    opened = form.openthePDFnow(p);
    form.PageControl2->setCurrentIndex(1);
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
  void CaretAfter(int run, int pos) {
    int count = 0, index = -1;
    for (uint32_t i = 0; i < form.texte.Count() && index < 0; ++i)
      if (form.texte[i].page == 1 && form.texte[i].objtyp == kObjText && count++ == run) index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    form.SetCursorpage(1);
    form.SetCursorobj(form.TellMeCursorObjNr(index), false);
    form.SetCursorpos(pos, false);
    form.FindMaxx(false, index, false, 0, 0, 0, 0);
    form.ScrollBox1->setFocus(Qt::OtherFocusReason);
    form.CalcAndSetNewCursorPos(false);
  }
  void Type(const QString& text) {
    for (char32_t ch : text.toUcs4()) {
      const QString one = QString::fromUcs4(&ch, 1);
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
      QApplication::sendEvent(QApplication::focusWidget(), &press);
      QApplication::processEvents();
    }
  }
  QImage Kept() {
    TBitmapPart* cache = form.pages[0].cachebit.get();
    if (!cache) return {};
    cache->Canvas().ReleasePainter();
    return cache->image.copy();
  }
};

// What a page object holds that the next edit, paint or hit test reads.
struct ObjectFields {
  int objtyp;
  int streampos, streamend, streamend2;
  std::u16string text, codes;
  std::vector<float> wids, adds;
  float xp, yp;
  bool operator==(const ObjectFields&) const = default;
};

std::vector<ObjectFields> PageObjects(const TMainForm& form) {
  std::vector<ObjectFields> out;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != 1) continue;
    ObjectFields f{o.objtyp, o.streampos, o.streamend, o.streamend2, {}, {}, {}, {}, o.xp, o.yp};
    if (o.objtyp == kObjText && o.textobj) {
      f.text = o.textobj->text, f.codes = o.textobj->ntext;
      f.wids = o.wids, f.adds = o.adds;
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::string Describe(const std::vector<ObjectFields>& list) {
  std::string s;
  for (const ObjectFields& f : list)
    s += std::to_string(f.objtyp) + " " + std::to_string(f.streampos) + ".." + std::to_string(f.streamend) + "/" +
         std::to_string(f.streamend2) + " '" + QString::fromStdU16String(f.text).toStdString() + "' x " +
         std::to_string(f.xp) + " y " + std::to_string(f.yp) + " wids " + std::to_string(f.wids.size()) + "\n";
  return s;
}

}  // namespace

// Keystrokes in the middle, at the end and at the start of a run, with the run on its right moved
// by the reflow: the objects kept in memory are the ones the page's content gives when read again.
TEST(TypingFastPath, ObjectsMatchAFreshInterpretation) {
  struct Case {
    const char* name;
    int run, pos;
    const char* typed;
  };
  for (const Case& c : {Case{"middle", 0, 4, "abc"}, Case{"end", 0, 10, "xy z"}, Case{"start", 2, -1, "Q"},
                        Case{"adjusted run", 2, 2, "mm"}}) {
    SCOPED_TRACE(c.name);
    FastPathView v;
    ASSERT_TRUE(v.opened);
    v.CaretAfter(c.run, c.pos);
    v.Type(QString::fromLatin1(c.typed));
    const std::vector<ObjectFields> typed = PageObjects(v.form);
    v.form.InterpretPageAgain(0);
    const std::vector<ObjectFields> fresh = PageObjects(v.form);
    EXPECT_EQ(typed, fresh) << "after typing:\n" << Describe(typed) << "read again:\n" << Describe(fresh);
  }
}

// Keystrokes and Enter patch the kept page bitmap with only the objects that reach the changed
// rectangle (typing leaves the line far below out), and the patched page equals a full repaint
// pixel for pixel, on an upright page and on pages turned by /Rotate (the bitmap is unturned).
TEST(TypingFastPath, PatchedPageEqualsAFullRepaint) {
  for (const int rotate : {0, 90, 270})
  for (const bool enter : {false, true}) {
    SCOPED_TRACE(std::string(enter ? "Enter" : "typing") + ", /Rotate " + std::to_string(rotate));
    FastPathView v(rotate);
    ASSERT_TRUE(v.opened);
    v.CaretAfter(0, 4);
    // The click that puts the caret paints the page with its flow frame.
    v.form.pages[0].repaintneeded = true;
    v.form.PaintBox1->repaint();
    QApplication::processEvents();
    const QImage before = v.Kept();
    ASSERT_FALSE(before.isNull());
    const int64_t leftout = ViewOnlyPainting().leftout;
    const int64_t calls = v.form.paintpagecalls;
    if (enter) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(QApplication::focusWidget(), &press);
      QApplication::processEvents();
      EXPECT_EQ(v.form.cursorpos, -1);  // at the start of the new line
      // One patch, no whole rendering of the page.
      EXPECT_EQ(v.form.paintpagecalls, calls + 1);
    } else {
      v.Type(QStringLiteral("Wide words"));
    }
    EXPECT_GT(ViewOnlyPainting().leftout, leftout);
    const QImage patched = v.Kept();
    ASSERT_EQ(patched.size(), before.size());
    EXPECT_NE(patched, before);
    v.form.pages[0].repaintneeded = true;
    v.form.PaintBox1->repaint();
    QApplication::processEvents();
    const QImage full = v.Kept();
    ASSERT_EQ(full.size(), patched.size());
    int differ = 0;
    QRect where;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        if ((full.pixel(x, y) & 0xFFFFFF) != (patched.pixel(x, y) & 0xFFFFFF)) ++differ, where |= QRect(x, y, 1, 1);
    EXPECT_EQ(differ, 0) << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();
  }
}
