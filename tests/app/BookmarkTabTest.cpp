// The "Bookmarks" tab driven as a user does: selecting a bookmark shows where it leads, the
// commands build, move and re-level the tree, a click on the preview picks the target point,
// title edits mark the document modified only when they change the title.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "pages/BookNode.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

std::string Shape(QTreeWidgetItem* node) {
  std::string s = node->text(0).toStdString();
  if (node->childCount() == 0) return s;
  s += "(";
  for (int i = 0; i < node->childCount(); ++i) s += (i ? "," : "") + Shape(node->child(i));
  return s + ")";
}
std::string Shape(const QTreeWidget* tree) {
  std::string s;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) s += (i ? "," : "") + Shape(tree->topLevelItem(i));
  return s;
}

// Five pages 595 x 842 (objects 3 to 7); bookmarks A, B, C to pages 1, 2, 3 and D to a web address.
std::string FivePagesFourBookmarks() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 /MediaBox [0 0 595 842] >>");
  for (int k = 0; k < 5; ++k) d.Add("<< /Type /Page /Parent 2 0 R >>");
  d.Add("<< /Type /Outlines /First 9 0 R /Last 12 0 R /Count 4 >>");
  d.Add("<< /Title (A) /Parent 8 0 R /Next 10 0 R /Dest [3 0 R /XYZ 72 700 0] >>");
  d.Add("<< /Title (B) /Parent 8 0 R /Prev 9 0 R /Next 11 0 R /Dest [4 0 R /Fit] >>");
  d.Add("<< /Title (C) /Parent 8 0 R /Prev 10 0 R /Next 12 0 R /A << /S /GoTo /D [5 0 R /XYZ null null 0] >> >>");
  d.Add("<< /Title (D) /Parent 8 0 R /Prev 11 0 R /A << /S /URI /URI (https://example.org/) >> >>");
  return d.Build();
}

struct Tab {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  Tab() {
    gdi::SetScreenLogPixels(96);
    testsupport::WriteBytes(dir / "marks.pdf", FivePagesFourBookmarks());
    EXPECT_TRUE(form.openthePDFnow(dir / "marks.pdf"));
    form.modifieddocument = false;
    // The tab shown, so its tree and preview are laid out as the user sees them.
    form.PageControl2->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TabSheet5")));
    form.show();
  }
  QTreeWidgetItem* Node(const QString& title) {
    const auto found = form.TreeView1->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // A click on the node, as the user selects it.
  void Click(const QString& title) {
    QTreeWidgetItem* node = Node(title);
    ASSERT_NE(node, nullptr);
    form.TreeView1->scrollToItem(node);
    QTest::mouseClick(form.TreeView1->viewport(), Qt::LeftButton, {}, form.TreeView1->visualItemRect(node).center());
  }
  void Select(const QString& title) { form.TreeView1->setCurrentItem(Node(title)); }
};

}  // namespace

TEST(BookmarkTab, SelectingShowsTheTarget) {
  Tab t;
  const struct {
    QString title;
    int page;
    float x, y;
  } cases[] = {{"A", 1, 72, 142}, {"B", 2, 0, 0}, {"C", 3, 0, 842}};
  for (const auto& c : cases) {
    t.Click(c.title);
    EXPECT_EQ(t.form.StatusBar2->currentMessage(), QStringLiteral("Points to page:%1").arg(c.page)) << c.title.toStdString();
    EXPECT_EQ(t.form.PageEd3->value(), c.page);
    EXPECT_EQ(t.form.pageed->value(), c.page);
    EXPECT_FLOAT_EQ(t.form.globalxp, c.x);
    EXPECT_FLOAT_EQ(t.form.globalyp, c.y);
  }
  // A web address is no page of the document: the picked point stays.
  t.Click("D");
  EXPECT_EQ(t.form.StatusBar2->currentMessage(), QStringLiteral("Points to an unknown page (old entry)"));
  EXPECT_FLOAT_EQ(t.form.globalyp, 842);
  EXPECT_EQ(t.form.pageed->value(), 3);
  EXPECT_FALSE(t.form.modifieddocument);
}

TEST(BookmarkTab, MovesAndLevels) {
  Tab t;
  const struct {
    const char* select;
    QToolButton* TMainForm::*button;
    const char* shape;
  } steps[] = {
      {"A", &TMainForm::LevelDown, "B(A),C,D"},       // the first becomes the last child of the second
      {"D", &TMainForm::LevelDown, "B(A),C,D"},       // the last of a level has no next sibling
      {"C", &TMainForm::LevelDown, "B(A),D(C)"},
      {"A", &TMainForm::LevelUpBtn, "A,B,D(C)"},      // before its former parent
      {"A", &TMainForm::MoveBookDownBtn, "B,A,D(C)"},
      {"D", &TMainForm::MoveBookUpBtn, "B,D(C),A"},
      {"B", &TMainForm::MoveBookUpBtn, "B,D(C),A"},   // the first stays first
      {"D", &TMainForm::LevelDown, "B,A(D(C))"},      // children go along
      {"D", &TMainForm::LevelUpBtn, "B,D(C),A"},
  };
  for (const auto& s : steps) {
    t.form.modifieddocument = false;
    t.Select(s.select);
    QTest::mouseClick(t.form.*s.button, Qt::LeftButton);
    EXPECT_EQ(Shape(t.form.TreeView1), s.shape) << s.select;
    // Every command marks the document modified, also when nothing moved.
    EXPECT_TRUE(t.form.modifieddocument) << s.select;
    EXPECT_EQ(t.form.TreeView1->currentItem(), t.Node(s.select));
  }
  // Moved bookmarks keep where they lead.
  t.Click("C");
  EXPECT_EQ(t.form.pageed->value(), 3);
}

TEST(BookmarkTab, NewBookmarksTakeThePickedTarget) {
  Tab t;
  t.form.ZoomEd3->setValue(50);
  t.form.PageEd3->setValue(4);
  // A click at (100, 200) on the preview at 50 % on a 96-dpi screen picks (150, 300).
  QTest::mouseClick(t.form.PaintBox3, Qt::LeftButton, {}, QPoint(100, 200));
  EXPECT_FLOAT_EQ(t.form.globalxp, 150);
  EXPECT_FLOAT_EQ(t.form.globalyp, 300);
  // Nothing selected: at the end of the top level.
  t.form.TreeView1->setCurrentItem(nullptr);
  QTest::mouseClick(t.form.NewBookBtn, Qt::LeftButton);
  EXPECT_EQ(Shape(t.form.TreeView1), "A,B,C,D,Untitled");
  QTreeWidgetItem* added = t.form.TreeView1->currentItem();
  ASSERT_NE(added, nullptr);
  const TBookData* book = BookDataOf(added);
  ASSERT_NE(book, nullptr);
  EXPECT_TRUE(book->gotopage);
  EXPECT_EQ(book->pagenr, 4);
  EXPECT_FLOAT_EQ(book->xp, 150);
  EXPECT_FLOAT_EQ(book->yp, 300);
  EXPECT_TRUE(t.form.modifieddocument);
  t.form.TreeView1->closePersistentEditor(added);
  // A child of B, B expanded; then the new bookmark leads to page 4 at the picked point.
  t.Select("B");
  QTest::mouseClick(t.form.NewChildBookBtn, Qt::LeftButton);
  EXPECT_EQ(Shape(t.form.TreeView1), "A,B(Untitled),C,D,Untitled");
  EXPECT_TRUE(t.Node("B")->isExpanded());
  t.form.PageEd3->setValue(1);
  t.form.TreeView1Click();
  EXPECT_EQ(t.form.PageEd3->value(), 4);
  EXPECT_EQ(t.form.pageed->value(), 4);
  // "Set to actual page" and "Assign no link to the bookmark" on a bookmark read from the file.
  t.Select("D");
  t.form.PageEd3->setValue(2);
  QTest::mouseClick(t.form.SetActualPageBtn, Qt::LeftButton);
  EXPECT_EQ(t.form.StatusBar2->currentMessage(), QStringLiteral("Points to page:2"));
  QTest::mouseClick(t.form.NotToNoPageBtn, Qt::LeftButton);
  EXPECT_FALSE(BookDataOf(t.Node("D"))->gotopage);
  EXPECT_EQ(t.form.StatusBar2->currentMessage(), QStringLiteral("Points to an unknown page (old entry)"));
  // Delete takes the children along.
  t.Select("B");
  QTest::mouseClick(t.form.DelBookBtn, Qt::LeftButton);
  EXPECT_EQ(Shape(t.form.TreeView1), "A,C,D,Untitled");
}

TEST(BookmarkTab, PreviewPageClampedAndCornerPicked) {
  Tab t;
  t.form.PageEd3->setValue(40);
  EXPECT_EQ(t.form.PageEd3->value(), 5);
  t.form.globalxp = t.form.globalyp = 12;
  QTest::mouseClick(t.form.SetTo00Btn, Qt::LeftButton);
  EXPECT_EQ(t.form.globalxp, 0);
  EXPECT_EQ(t.form.globalyp, 0);
  EXPECT_FALSE(t.form.modifieddocument);
}

// A title edit that ends with another title marks the document modified, from the pop-up's "Edit
// description" too; one that keeps the title does not, and the pop-up alone does not either.
TEST(BookmarkTab, TitleEdits) {
  Tab t;
  const struct {
    QString typed;
    bool modified;
  } cases[] = {{"B", false}, {"Chapter two", true}};
  for (const auto& c : cases) {
    t.form.modifieddocument = false;
    t.form.TreeView1->setCurrentItem(t.form.TreeView1->topLevelItem(1));
    t.form.Rename1->trigger();
    EXPECT_FALSE(t.form.modifieddocument);
    // The open editor: a closed one may linger until its deferred deletion.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : t.form.TreeView1->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    editor->setText(c.typed);
    // What Return does in the editor: the delegate commits the text and closes the editor.
    QAbstractItemDelegate* delegate = t.form.TreeView1->itemDelegate();
    QMetaObject::invokeMethod(delegate, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(delegate, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    EXPECT_EQ(t.form.TreeView1->topLevelItem(1)->text(0), c.typed);
    EXPECT_EQ(t.form.modifieddocument, c.modified) << c.typed.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
  }
}

// The combiner writes what the version box and the Information tab hold, shows the last input's
// version in the box afterwards, and leaves the open document as it was.
TEST(CombinerWindow, VersionBoxAndInformationTab) {
  Tab t;
  auto* versions = t.form.findChild<QComboBox*>(QStringLiteral("PDFVersionBox"));
  ASSERT_NE(versions, nullptr);
  versions->setCurrentIndex(4);
  t.form.Edit4->setText(QStringLiteral("Window title"));
  t.form.DateTimePicker1->setDate(QDate(2020, 2, 3));
  t.form.DateTimePicker2->setTime(QTime(4, 5, 6));
  const auto out = t.dir / "combined.pdf";
  ASSERT_EQ(t.form.AddPDFs2One(out, {t.dir / "marks.pdf", t.dir / "marks.pdf"}), 1);
  EXPECT_EQ(versions->currentIndex(), 5);  // the fixture says 1.7
  EXPECT_EQ(t.form.pages.Count(), 5u);
  EXPECT_EQ(t.form.TreeView1->topLevelItemCount(), 4);
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string text = testsupport::ReadText(out);
  EXPECT_EQ(text.substr(0, 8), "%PDF-1.7");
  EXPECT_NE(text.find("/Title (Window title)"), std::string::npos);
  EXPECT_NE(text.find("/CreationDate (D:20200203040506"), std::string::npos);
  EXPECT_EQ(testsupport::PdfinfoPages(out), 10);
}
