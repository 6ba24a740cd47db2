// The outline into the bookmark tree: shape and order, titles in every text-string encoding
// (checked against qpdf --json), the entry texts a bookmark keeps, and chains that loop.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "pages/BookNode.h"
#include "platform/ModalHook.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

using testsupport::Responder;

// Items are objects 5, 6, ... after the catalog (1), page tree (2), page (3) and outline root (4).
struct Item {
  Item(std::string t, int p = 4, int f = 0, int l = 0, int n = 0, std::string e = "")
      : title(std::move(t)), parent(p), first(f), last(l), next(n), extra(std::move(e)) {}
  std::string title;
  int parent;
  int first, last, next;
  std::string extra;
};

minipdf::Document WithOutline(const std::string& root, const std::vector<Item>& items) {
  minipdf::Document d = minipdf::Pages(1, "/Outlines 4 0 R");
  d.Add(root);
  for (const Item& it : items) {
    std::string body = "<< /Title " + it.title + " /Parent " + std::to_string(it.parent) + " 0 R";
    if (it.first) body += " /First " + std::to_string(it.first) + " 0 R";
    if (it.last) body += " /Last " + std::to_string(it.last) + " 0 R";
    if (it.next) body += " /Next " + std::to_string(it.next) + " 0 R";
    d.Add(body + " " + it.extra + " >>");
  }
  return d;
}

std::filesystem::path Write(const TempDir& dir, const std::string& name, const minipdf::Document& d) {
  testsupport::WriteBytes(dir / name, d.Build());
  return dir / name;
}

// The tree as text: "title(child,child),title".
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

// The same shape from qpdf --json.
std::string QpdfShape(const QJsonArray& items) {
  std::string s;
  for (int i = 0; i < items.size(); ++i) {
    const QJsonObject o = items[i].toObject();
    s += (i ? "," : "") + o["title"].toString().left(254).toStdString();
    const QJsonArray kids = o["kids"].toArray();
    if (!kids.isEmpty()) s += "(" + QpdfShape(kids) + ")";
  }
  return s;
}
std::string QpdfShape(const std::filesystem::path& file) {
  const auto r = testsupport::Run({"qpdf", "--json", "--json-key=outlines", file.string()});
  return QpdfShape(QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["outlines"].toArray());
}

}  // namespace

TEST(Outlines, TwoLevelsInChainOrder) {
  Responder responder;
  TempDir dir;
  // Top level A (5) -> B (6); A's children A1 (7) -> A2 (8); A2's child A2a (9).
  auto file = Write(dir, "tree.pdf",
                    WithOutline("<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
                                {{"(A)", 4, 7, 8, 6}, {"(B)"}, {"(A1)", 5, 0, 0, 8}, {"(A2)", 5, 9, 9}, {"(A2a)", 8}}));
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_EQ(Shape(form.TreeView1), "A(A1,A2(A2a)),B");
  EXPECT_EQ(Shape(form.TreeView1), QpdfShape(file));
  EXPECT_TRUE(form.outsetted);
  EXPECT_EQ(form.oldouts.Count(), 5u);
  // The first top-level node is expanded with all its descendants.
  QTreeWidgetItem* a = form.TreeView1->topLevelItem(0);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_TRUE(a->child(1)->isExpanded());
  EXPECT_FALSE(form.TreeView1->topLevelItem(1)->isExpanded());
  // Every node carries its record.
  TBookData* book = BookDataOf(a);
  ASSERT_NE(book, nullptr);
  EXPECT_FALSE(book->gotopage);
  EXPECT_TRUE(book->a.empty() && book->dest.empty() && book->se.empty());
}

// Titles as text strings: UTF-16 with a byte-order mark (hexadecimal or literal), PDFDocEncoding
// otherwise; qpdf decodes the same titles.
TEST(Outlines, TitlesDecodedLikeQpdf) {
  Responder responder;
  TempDir dir;
  const std::vector<std::string> titles = {
      "(Plain title)",
      minipdf::HexUtf16(u"\u0393\u03B5\u03B9\u03AC \u4E16\u754C"),  // Greek and CJK
      "(\\376\\377\\000H\\000\\351\\004\\020)",                    // literal UTF-16: H, é, Cyrillic A
      "(\\200 bullet \\204 dash caf\\351)",                        // PDFDocEncoding
      "<48656C6C6F>",                                               // hexadecimal, no mark
      "(Line\\\ncontinued \\(paren\\))",
      "13 0 R",                                                     // a referenced title
      "(" + std::string(300, 'x') + ")",                            // cut to 254 characters
  };
  std::vector<Item> items;
  for (size_t i = 0; i < titles.size(); ++i) {
    Item it{titles[i]};
    if (i + 1 < titles.size()) it.next = static_cast<int>(6 + i);
    items.push_back(it);
  }
  minipdf::Document d = WithOutline("<< /Type /Outlines /First 5 0 R /Last 12 0 R >>", items);
  ASSERT_EQ(d.Add("(Referenced \\(title\\))"), 13);
  auto file = Write(dir, "titles.pdf", d);
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.TreeView1->topLevelItemCount(), static_cast<int>(titles.size()));
  EXPECT_EQ(Shape(form.TreeView1), QpdfShape(file));
  EXPECT_EQ(form.TreeView1->topLevelItem(1)->text(0), QString::fromUtf16(u"\u0393\u03B5\u03B9\u03AC \u4E16\u754C"));
  EXPECT_EQ(form.TreeView1->topLevelItem(3)->text(0), QString::fromUtf16(u"\u2022 bullet \u2014 dash caf\u00E9"));
  EXPECT_EQ(form.TreeView1->topLevelItem(6)->text(0), QStringLiteral("Referenced (title)"));
  EXPECT_EQ(form.TreeView1->topLevelItem(7)->text(0).size(), 254);
}

TEST(Outlines, EntryTexts) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = WithOutline("<< /Type /Outlines /First 5 0 R /Last 7 0 R >>",
                                    {{"(Named)", 4, 0, 0, 6, "/Dest (chapter.1)"},
                                     {"(Link)", 4, 0, 0, 7, "/A 8 0 R /SE 9 0 R"},
                                     {"(Direct)", 4, 0, 0, 0, "/A << /S /GoTo /D [3 0 R /Fit] >>"}});
  d.Add("<< /S /URI /URI (https://example.org/) >>");  // 8
  d.Add("<< /Type /StructElem /S /P >>");             // 9
  auto file = Write(dir, "entries.pdf", d);
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.TreeView1->topLevelItemCount(), 3);
  const TBookData* named = BookDataOf(form.TreeView1->topLevelItem(0));
  const TBookData* link = BookDataOf(form.TreeView1->topLevelItem(1));
  const TBookData* direct = BookDataOf(form.TreeView1->topLevelItem(2));
  EXPECT_EQ(named->dest, u"/Dest\r\n(chapter.1)\r\n");
  EXPECT_EQ(link->a, u"/A <<\r\r/S\r/URI\r/URI\r(https://example.org/)\r>>\r");
  EXPECT_EQ(link->se, u"/SE\r\n9\r\n0\r\nR\r\n");
  EXPECT_EQ(direct->a, u"/A\r\n<<\r\n/S\r\n/GoTo\r\n/D\r\n[\r\n3\r\n0\r\nR\r\n/Fit\r\n]\r\n>>\r\n");
}

// Chains that end early, loop, or lead back to an ancestor: every item is read at most once and
// the walk ends.
TEST(Outlines, BrokenChains) {
  Responder responder;
  TempDir dir;
  struct Case {
    const char* name;
    std::string root;
    std::vector<Item> items;
    std::string shape;
    bool outsetted;
  } cases[] = {
      // No /Type, but /First and /Last: read.
      {"no-type", "<< /First 5 0 R /Last 6 0 R >>", {{"(A)", 4, 0, 0, 6}, {"(B)"}}, "A,B", true},
      // /First names the root itself: nothing is read (the usable /Last keeps outsetted).
      {"self", "<< /First 4 0 R /Last 5 0 R >>", {{"(A)"}}, "", true},
      // Neither /First nor /Last: no outline.
      {"empty", "<< /Type /Dummy >>", {{"(A)"}}, "", false},
      // The item named by /Last has a /Next: reading stops at it.
      {"past-last", "<< /Type /Outlines /First 5 0 R /Last 6 0 R >>", {{"(A)", 4, 0, 0, 6}, {"(B)", 4, 0, 0, 7}, {"(C)"}},
       "A,B", true},
      // /First without /Last: the children are not read.
      {"no-last", "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>", {{"(A)", 4, 6}, {"(A1)", 5}}, "A", true},
      // /Next loops back before /Last is reached.
      {"next-loop", "<< /Type /Outlines /First 5 0 R /Last 8 0 R >>",
       {{"(A)", 4, 0, 0, 6}, {"(B)", 4, 0, 0, 7}, {"(C)", 4, 0, 0, 5}, {"(D)"}}, "A,B,C", true},
      // A child whose chain leads back to its parent and to the root's first item.
      {"ancestor", "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>",
       {{"(A)", 4, 6, 7}, {"(A1)", 5, 0, 0, 5}, {"(A2)", 5, 5, 5}}, "A(A1)", true},
      // A chain through a missing object ends there.
      {"missing", "<< /Type /Outlines /First 5 0 R /Last 6 0 R >>", {{"(A)", 4, 0, 0, 40}, {"(B)"}}, "A", true},
  };
  for (const Case& c : cases) {
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(Write(dir, std::string(c.name) + ".pdf", WithOutline(c.root, c.items)))) << c.name;
    EXPECT_EQ(Shape(form.TreeView1), c.shape) << c.name;
    EXPECT_EQ(form.outsetted, c.outsetted) << c.name;
    EXPECT_LE(form.oldouts.Count(), c.items.size()) << c.name;
  }
}

// Real outlines: the shape and every title as qpdf reads them.
TEST(Outlines, CorpusOutlinesMatchQpdf) {
  Responder responder;
  for (const char* name : {"py-pdf/014-outlines_mistitled_outlines_example.pdf",
                           "py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"}) {
    const auto file = testsupport::Corpus(name);
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file)) << name;
    EXPECT_EQ(Shape(form.TreeView1), QpdfShape(file)) << name;
    EXPECT_GT(form.TreeView1->topLevelItemCount(), 0) << name;
  }
}
