// The catalog (where its structures live, the writer's insert positions, the optional-content
// configuration) and the information dictionary in the "Information" tab.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

using testsupport::Responder;

// Opens the file built from `doc` in `form`; the bytes are returned for offset checks.
std::string Open(TMainForm& form, const TempDir& dir, const minipdf::Document& doc, const char* name = "doc.pdf") {
  const std::string bytes = doc.Build();
  testsupport::WriteBytes(dir / name, bytes);
  EXPECT_TRUE(form.openthePDFnow(dir / name)) << name;
  return bytes;
}

int32_t Offset(const std::string& bytes, const std::string& text, size_t from = 0) {
  return static_cast<int32_t>(bytes.find(text, from));
}

std::u16string U(const char16_t* s) { return s; }

}  // namespace

TEST(Catalog, EntriesAndInsertPositions) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  // The second /Pages and /PageMode entries are ignored; /Outlines 0 0 R names no outline.
  d.objects[0] =
      "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /Pages 9 0 R /PageMode /FullScreen "
      "/Outlines 0 0 R /AcroForm << /Fields [] /DA (/Helv 0 Tf) >> /Metadata 4 0 R "
      "/Perms << /DocMDP 5 0 R >> >>";
  d.Add(minipdf::Stream("/Type /Metadata /Subtype /XML", "<x/>"));
  d.Add("<< /Type /Sig >>");
  TMainForm form;
  const std::string bytes = Open(form, dir, d);
  const int32_t catalog = Offset(bytes, "1 0 obj");

  EXPECT_TRUE(form.pagessetted);
  EXPECT_EQ(form.pagesobj, 2);
  const int32_t pageskey = Offset(bytes, "/Pages 2 0 R", catalog);
  for (int32_t pos : {form.pagemodeinsertpos, form.acroforminsertpos, form.Namesinsertpos, form.metadatainsertpos,
                      form.outlinesinsertpos})
    EXPECT_EQ(pos, pageskey);

  EXPECT_EQ(form.pagemode, "/UseOutlines");
  EXPECT_EQ(form.oldpagemode, "/UseOutlines");
  EXPECT_EQ(form.pagemodeoverwritepos, Offset(bytes, "/PageMode /UseOutlines"));
  EXPECT_EQ(form.pagemodeoverwritelen, static_cast<int32_t>(std::string("/PageMode /UseOutlines ").size()));

  EXPECT_FALSE(form.outsetted);
  EXPECT_EQ(form.TreeView1->topLevelItemCount(), 0);

  EXPECT_FALSE(form.acroformsetted);
  EXPECT_TRUE(form.acroformoverwritepossetted);
  EXPECT_EQ(form.acroformoverwritepos, Offset(bytes, "/AcroForm") + 1);

  EXPECT_TRUE(form.metadatasetted);
  EXPECT_EQ(form.metadataobj, 4);
  EXPECT_TRUE(form.permsoverwritepossetted);
  EXPECT_EQ(form.permsoverwritepos, Offset(bytes, "/Perms") + 1);
  EXPECT_TRUE(responder.messages.empty());
}

TEST(Catalog, NamesDictionaryLocatesItsTrees) {
  Responder responder;
  TempDir dir;
  struct Case {
    const char* name;
    std::string catalogextra;
    bool direct;
  } cases[] = {
      {"direct.pdf", "/Names << /Dests 4 0 R /AP 5 0 R /EmbeddedFiles 6 0 R /JavaScript << /Names [] >> >>", true},
      {"referenced.pdf", "/Names 7 0 R", false},
  };
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1, c.catalogextra);
    d.Add("<< /Names [] >>");  // 4
    d.Add("<< /Names [] >>");  // 5
    d.Add("<< /Names [] >>");  // 6
    d.Add("<< /Dests 4 0 R /AP 5 0 R /EmbeddedFiles 6 0 R /JavaScript << /Names [] >> >>");  // 7
    TMainForm form;
    const std::string bytes = Open(form, dir, d, c.name);
    EXPECT_TRUE(form.namessetted) << c.name;
    EXPECT_EQ(form.namesoverwritepossetted, c.direct) << c.name;
    if (c.direct) {
      EXPECT_EQ(form.namessettedpos, Offset(bytes, "/Names <<") + 1);
    } else {
      EXPECT_EQ(form.namesobj, 7);
    }
    EXPECT_TRUE(form.destsetted) << c.name;
    EXPECT_EQ(form.destsettedpos, Offset(bytes, "<<", Offset(bytes, "4 0 obj"))) << c.name;
    EXPECT_TRUE(form.embsetted && form.embsettedknowobj) << c.name;
    EXPECT_EQ(form.embsettedobj, 6) << c.name;
    EXPECT_TRUE(form.javasetted) << c.name;
    EXPECT_FALSE(form.javasettedknowobj) << c.name;
    EXPECT_EQ(form.namesdircont, "/Dests 4 0 R /AP 5 0 R") << c.name;
  }
}

// Visibility of the groups from /BaseState, /ON and /OFF; group names decoded.
TEST(Catalog, OptionalContentVisibility) {
  Responder responder;
  TempDir dir;
  struct Case {
    const char* config;
    std::vector<bool> visible;  // groups 5, 6, 7, 8
  } cases[] = {
      {"", {true, true, true, true}},
      {"/D << >>", {true, true, true, true}},
      {"/D << /BaseState /OFF /ON [5 0 R] >>", {true, false, false, false}},
      {"/D << /BaseState /Unchanged /ON [6 0 R] >>", {false, true, false, false}},
      {"/D << /OFF [7 0 R 8 0 R] >>", {true, true, false, false}},
      {"/D 9 0 R", {false, false, true, false}},
  };
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1, "/OCProperties << /OCGs [5 0 R 6 0 R 7 0 R 8 0 R] " +
                                                std::string(c.config) + " >>");
    d.Add("<< >>");  // 4, unused
    d.Add("<< /Type /OCG /Name (Base) >>");
    d.Add("<< /Type /OCG /Name " + minipdf::HexUtf16(u"\u0394elta") + " >>");
    d.Add("<< /Type /OCG /Name (Seven) >>");
    d.Add("<< /Type /OCG /Name (Eight) >>");
    d.Add("<< /BaseState /OFF /ON [7 0 R] /Name (Config) /Creator (Test) /ListMode /VisiblePages >>");
    TMainForm form;
    Open(form, dir, d);
    ASSERT_EQ(form.ocgs.Count(), 4u) << c.config;
    for (uint32_t g = 0; g < 4; ++g) {
      EXPECT_EQ(form.ocgs[g].obj, static_cast<int32_t>(5 + g));
      EXPECT_EQ(form.ocgs[g].visible, c.visible[g]) << c.config << " group " << 5 + g;
      EXPECT_EQ(form.getocgvisible(5 + static_cast<int32_t>(g), 0), c.visible[g]);
    }
    EXPECT_EQ(form.ocgs[1].name, U(u"\u0394elta"));
    EXPECT_TRUE(form.getocgvisible(99, 0));  // no such group
  }
  // The configuration given by reference, with its texts and list mode.
  minipdf::Document d = minipdf::Pages(1, "/OCProperties << /OCGs [4 0 R] /D 5 0 R >>");
  d.Add("<< /Type /OCG /Name (A) >>");
  d.Add("<< /Name (Config) /Creator (Test) /ListMode /VisiblePages /BaseState /Unchanged >>");
  TMainForm form;
  Open(form, dir, d, "config.pdf");
  EXPECT_EQ(form.ocddir.name, U(u"Config"));
  EXPECT_EQ(form.ocddir.creator, U(u"Test"));
  EXPECT_EQ(form.ocddir.listmode, 1);
  EXPECT_EQ(form.ocddir.basestate, 2);
  // Reopening another file empties the configuration.
  Open(form, dir, minipdf::Pages(1), "plain.pdf");
  EXPECT_EQ(form.ocgs.Count(), 0u);
  EXPECT_TRUE(form.ocddir.name.empty());
  EXPECT_EQ(form.ocddir.listmode, 0);
  EXPECT_EQ(form.ocddir.basestate, 0);
}

TEST(Catalog, OrderTree) {
  Responder responder;
  TempDir dir;
  auto build = [](const std::string& order) {
    minipdf::Document d =
        minipdf::Pages(1, "/OCProperties << /OCGs [4 0 R] /D << /Order " + order + " >> >>");
    d.Add("<< /Type /OCG /Name (A) >>");
    return d;
  };
  {
    TMainForm form;
    Open(form, dir, build("[5 0 R [(Label) 6 0 R 7 0 R] 8 0 R]"));
    const Torder& root = form.ocddir.order;
    ASSERT_EQ(root.elements.Count(), 3u);
    EXPECT_EQ(root.elements[0].kind, 0);
    EXPECT_EQ(root.elements[0].obj, 5);
    ASSERT_EQ(root.elements[1].kind, 1);
    const Torder& nested = *root.elements[1].sub;
    EXPECT_EQ(nested.name, U(u"Label"));
    ASSERT_EQ(nested.elements.Count(), 2u);
    EXPECT_EQ(nested.elements[0].obj, 6);
    EXPECT_EQ(nested.elements[1].obj, 7);
    EXPECT_EQ(root.elements[2].obj, 8);
  }
  {
    // An extra "]" leaves the scan at the root.
    TMainForm form;
    Open(form, dir, build("[5 0 R ] 8 0 R]"));
    ASSERT_EQ(form.ocddir.order.elements.Count(), 2u);
    EXPECT_EQ(form.ocddir.order.elements[1].obj, 8);
  }
  {
    // Arrays nested ten thousand deep neither overflow the stack nor lose the reference after them.
    std::string deep = "[" + std::string(10000, '[') + "5 0 R" + std::string(10000, ']') + " 8 0 R]";
    TMainForm form;
    Open(form, dir, build(deep));
    const Torder* node = &form.ocddir.order;
    int depth = 0;
    while (node->elements.Count() > 0 && node->elements[0].kind == 1) {
      node = node->elements[0].sub.get();
      ++depth;
    }
    EXPECT_LT(depth, 10000);
    EXPECT_EQ(form.ocddir.order.elements[form.ocddir.order.elements.Count() - 1].obj, 8);
    form.ClearAll();
    EXPECT_EQ(form.ocddir.order.elements.Count(), 0u);
  }
}

TEST(DocInfo, TextsAndDates) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  d.Add("<< /Producer (Maker \\(v2\\)) /Creator (Writer) /Author (A. Author) /Title " +
        minipdf::HexUtf16(u"T\u00EDtulo \u4E2D") +
        " /Subject (Subject) /Keywords (one two) /Custom (kept) "
        "/CreationDate (D:20230405061530+02'00') /ModDate (D:19991231) >>");
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  const QDate today = QDate::currentDate();
  Open(form, dir, d);
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("Maker (v2)"));
  EXPECT_EQ(form.Edit2->text(), QStringLiteral("Writer"));
  EXPECT_EQ(form.Edit3->text(), QStringLiteral("A. Author"));
  EXPECT_EQ(form.Edit4->text(), QString::fromUtf16(u"T\u00EDtulo \u4E2D"));
  EXPECT_EQ(form.Edit5->text(), QStringLiteral("Subject"));
  EXPECT_EQ(form.Edit6->text(), QStringLiteral("one two"));
  EXPECT_EQ(form.DateTimePicker1->date(), QDate(2023, 4, 5));
  EXPECT_EQ(form.DateTimePicker2->time(), QTime(6, 15, 30));
  // A date without its time changes neither control.
  EXPECT_GE(form.DateTimePicker3->date(), today);
  // The writer's copy keeps every key, also those the tab does not show.
  ASSERT_TRUE(form.infodir);
  bool custom = false;
  for (uint32_t k = 0; k < form.infodir->Count(); ++k) custom |= (*form.infodir)[k].tokens[0] == "/Custom";
  EXPECT_TRUE(custom);
  // Filling the tab does not leave the document modified.
  EXPECT_FALSE(form.modifieddocument);
  EXPECT_FALSE(form.er);
}

TEST(DocInfo, DatesAreTakenWholeOrNotAtAll) {
  Responder responder;
  TempDir dir;
  struct Case {
    const char* value;
    bool dateset, timeset;
  } cases[] = {
      {"(D:20230405061530)", true, true},
      {"(D:20230405061530Z)", true, true},
      {"(D:20230405)", false, false},
      {"(D:20231305061530)", false, false},  // month 13
      {"(D:20230405251530)", true, false},   // hour 25
      {"(D:2023040506153x)", false, false},  // not a number
      {"<443A3230323330343035303631353330>", false, false},
      {"(20230405061530)", false, false},
      {"(d:20230405061530)", false, false},
  };
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1);
    d.Add(std::string("<< /ModDate ") + c.value + " >>");
    d.trailer = "/Info 4 0 R";
    TMainForm form;
    Open(form, dir, d);
    EXPECT_EQ(form.DateTimePicker3->date() == QDate(2023, 4, 5), c.dateset) << c.value;
    const QTime t = form.DateTimePicker4->time();
    EXPECT_EQ(t.minute() == 15 && t.second() == 30 && t.hour() == 6, c.timeset) << c.value;
  }
}

TEST(DocInfo, DamagedDictionaryDoesNotFailTheDocument) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  d.Add("<< /Title (Broken) /Author");  // never closed
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  Open(form, dir, d);
  EXPECT_EQ(form.Edit4->text(), QStringLiteral("Broken"));
  EXPECT_EQ(form.pages.Count(), 1u);
  EXPECT_TRUE(responder.messages.empty());
}

TEST(DocInfo, SetToNowChangesTheChangedDate) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  d.Add("<< /ModDate (D:19990101000000) /CreationDate (D:19990101000000) >>");
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  Open(form, dir, d);
  form.NowBtn->click();
  EXPECT_EQ(form.DateTimePicker3->date(), QDate::currentDate());
  EXPECT_EQ(form.DateTimePicker1->date(), QDate(1999, 1, 1));
  EXPECT_TRUE(form.modifieddocument);
}
