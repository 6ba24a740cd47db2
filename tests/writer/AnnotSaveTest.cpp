// Saving annotations and form fields: the lines each writer produces for records made in the
// program (dates, rectangles, colours, destinations, widgets, names, the form dictionary), and
// field trees built through the model, each output checked with qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/TempFolder.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/ScopedZone.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"
#include "writer/AnnotEntries.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TZone = testsupport::TScopedZone;

class TCrossDocument : public testsupport::TRecordingDocument {
 public:
  bool cross = true;
  bool CheckBoxCrossOption() const override { return cross; }
};

// Two pages 200 units high; page 1 holds the annotations the cases make.
minipdf::Document TwoPages(const std::string& catalogextra = "", const std::string& page1extra = "",
                           const std::vector<std::string>& more = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> " + page1extra + " >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> >>");
  d.Add(minipdf::Stream("", "0 0 m 10 10 l S"));
  for (const std::string& o : more) d.Add(o);
  return d;
}

struct Saved {
  TempDir dir;
  TCrossDocument doc;

  bool Open(const minipdf::Document& d) {
    WriteBytes(dir / "in.pdf", d.Build());
    return doc.openthePDFnow(dir / "in.pdf");
  }
  // A record made in the program on page p, as the pointer code makes one.
  TComment& Make(uint32_t p, int32_t kind) {
    doc.apage = &doc.pages[p];
    TComment& c = *doc.pages[p].annots->Add();
    CreateCommentLists(c, doc.CommentBindings());
    c.kind = kind;
    c.flex = doc.getnewflex();
    c.x1 = 1;
    c.y1 = 1;
    c.x2 = 2;
    c.y2 = 1.5f;
    c.flags = 4;
    c.date = {2026, 1, 15, 9, 30, 0, true};
    return c;
  }
  // A widget made in the program.
  TComment& Field(uint32_t p, const std::u16string& type, int32_t ff, const std::u16string& name) {
    TComment& c = Make(p, 7);
    c.formtype = type;
    c.ffflags = ff;
    if (!name.empty() || type != u"/Btn") {
      c.caption = name;
      c.captionsetted = true;
    }
    return c;
  }
  static void Adopt(TComment& parent, TComment& kid) {
    kid.parentsetted = kid.parentflex = true;
    kid.linkflex = parent.flex;
    TKidRef* k = parent.ckids->Add();
    k->flex = kid.flex;
    k->byflex = true;
  }
  std::string Save() {
    if (doc.SavePDFNEW(dir / "out.pdf") != 1) return {};
    return ReadText(dir / "out.pdf");
  }
  fs::path Out() const { return dir / "out.pdf"; }
};

// The text of object n of a written file.
std::string ObjectText(const std::string& file, int32_t n) {
  const std::string head = "\r" + std::to_string(n) + " 0 obj";
  const size_t at = file.find(head);
  if (at == std::string::npos) return {};
  const size_t end = file.find("endobj", at);
  return file.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

void ExpectSoundAndComplete(const fs::path& file) {
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0) << "qpdf --check " << file;
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", file.string()}).out;
  EXPECT_EQ(json.find("\"value\": null"), std::string::npos) << "a reference names a missing object";
}

// The /Annots array of the page object given, as qpdf shows it.
std::string AnnotsOf(const fs::path& file, int32_t page) {
  std::string text = testsupport::Run({"qpdf", "--show-object=" + std::to_string(page), file.string()}).out;
  if (const auto m = testsupport::RegexSearch(text, R"(/Annots (\d+) 0 R)"))
    text = testsupport::Run({"qpdf", "--show-object=" + (*m)[1], file.string()}).out;
  return text;
}

std::string FormJson(const fs::path& file) {
  return testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
}

// The field names qpdf reads, in its order.
std::vector<std::string> FullNames(const std::string& json) {
  std::vector<std::string> names;
  for (const auto& m : testsupport::TextPattern("\"fullname\": \"([^\"]*)\"").All(json)) names.push_back(m[1]);
  return names;
}

}  // namespace

TEST(SaveAnnotations, HeaderRectangleColourAndBorderLines) {
  TZone zone("Europe/Berlin");
  struct Case {
    const char* what;
    std::function<void(TComment&)> set;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"winter date keeps standard time", [](TComment&) {}, {"/M (D:20260115093000+01'00')", "/F 4", "/Type /Annot"}},
      {"summer date in daylight saving", [](TComment& c) { c.date = {2026, 7, 15, 23, 5, 7, true}; },
       {"/M (D:20260715230507+02'00')"}},
      {"date not given", [](TComment& c) { c.date = {}; }, {"/M (D:18991230000000+01'00')"}},
      {"zero-size rectangle gets one unit",
       [](TComment& c) {
         c.x2 = c.x1;
         c.y2 = c.y1;
       },
       {"/Rect [ 72 128 73 129 ]"}},
      {"rectangle from inches, lower corner first", [](TComment&) {}, {"/Rect [ 72 92 144 128 ]"}},
      {"colour components", [](TComment& c) {
         c.color = 0x3366ff;
         c.colorpresent = true;
       },
       {"/C [ 1 0.4 0.2 ]"}},
      {"border style with dashes",
       [](TComment& c) {
         c.bspresent = true;
         c.lw = 1;
         c.style = u"/D";
         c.dcount = 2;
         c.d[0] = 3;
         c.d[1] = 2;
       },
       {"/BS<</W 1 /S /D /D[ 3 2 ]>>"}},
      {"contents and author", [](TComment& c) {
         c.text = u"hi";
         c.textsetted = true;
         c.caption = u"me";
         c.captionsetted = true;
       },
       {"/Contents (\\376\\377\\000\\150\\000\\151)", "/T (\\376\\377\\000\\155\\000\\145)", "/Subtype /Text"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Saved s;
    ASSERT_TRUE(s.Open(TwoPages()));
    TComment& c = s.Make(0, 1);
    k.set(c);
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty());
    const std::string obj = ObjectText(out, c.comobj);
    for (const std::string& line : k.lines) EXPECT_NE(obj.find("\r" + line + "\r"), std::string::npos) << line << "\n" << obj;
    ExpectSoundAndComplete(s.Out());
    // The page lists the new note.
    const std::string annots = AnnotsOf(s.Out(), 3);
    EXPECT_NE(annots.find(" " + std::to_string(c.comobj) + " 0 R"), std::string::npos) << annots;
  }
}

TEST(SaveAnnotations, LinkDestinationsNameWrittenPagesOnly) {
  struct Case {
    int32_t linkpage;
    bool deletesecond;
    std::string dest;  // the /Dest line written
  };
  const std::vector<Case> cases = {
      {2, false, "/Dest [ 4 0 R /XYZ 10 180 null ]"},
      {0, false, "/Dest [ 3 0 R /Fit ]"},   // no page: the kept destination
      {3, false, "/Dest [ 3 0 R /Fit ]"},   // past the last page
      {2, true, "/Dest [ 3 0 R /Fit ]"},    // a page the save leaves out has no number
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.linkpage);
    Saved s;
    ASSERT_TRUE(s.Open(TwoPages()));
    TComment& c = s.Make(0, 8);
    c.linkmode = 1;
    c.linkpage = k.linkpage;
    c.linkxp = 10;
    c.linkyp = 20;
    c.dest = u"/Dest [ 3 0 R /Fit ]";
    if (k.deletesecond) s.doc.pages[1].deleted = true;
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(ObjectText(out, c.comobj).find("\r" + k.dest + "\r"), std::string::npos) << ObjectText(out, c.comobj);
    ExpectSoundAndComplete(s.Out());
  }
}

TEST(SaveAnnotations, WidgetLinesPerButtonType) {
  struct Case {
    const char* what;
    std::u16string type;
    int32_t ff;
    bool checked, cross;
    std::vector<std::string> lines, absent;
  };
  const std::vector<Case> cases = {
      {"check box on, cross", u"/Btn", 0, true, true, {"/AS /Yes", "/V /Yes", "/FT /Btn"}, {}},
      {"check box off, check mark", u"/Btn", 0, false, false, {"/AS /Off", "/V /Off"}, {}},
      {"push button", u"/Btn", 0x10000, false, true, {"/Ff 65536"}, {"/AS ", "/V "}},
      {"text field", u"/Tx", 0, false, true, {"/FT /Tx", "/Ff 0"}, {"/AS "}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Saved s;
    ASSERT_TRUE(s.Open(TwoPages()));
    s.doc.cross = k.cross;
    TComment& c = s.Field(0, k.type, k.ff, u"f");
    c.ischecked = k.checked;
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty());
    const std::string obj = ObjectText(out, c.comobj);
    for (const std::string& line : k.lines) EXPECT_NE(obj.find("\r" + line + "\r"), std::string::npos) << line << "\n" << obj;
    for (const std::string& line : k.absent) EXPECT_EQ(obj.find("\r" + line), std::string::npos) << line << "\n" << obj;
    // A check box without a caption of its own shows the cross or the check mark of ZapfDingbats.
    const bool checkbox = k.type == u"/Btn" && k.ff == 0;
    EXPECT_EQ(obj.find("/CA(5)") != std::string::npos, checkbox && k.cross) << obj;
    EXPECT_EQ(obj.find("/CA(4)") != std::string::npos, checkbox && !k.cross) << obj;
    ExpectSoundAndComplete(s.Out());
    EXPECT_EQ(FullNames(FormJson(s.Out())), std::vector<std::string>{"f"});
  }
}

TEST(SaveAnnotations, NamesValuesAndOptionsAsReadersSeeThem) {
  Saved s;
  ASSERT_TRUE(s.Open(TwoPages()));
  // Three fields named Name on two pages, one without a name, one unnamed push button.
  TComment& a = s.Field(0, u"/Tx", 0x1000, u"Name");
  a.text = u"one\r\ntwo";
  a.textsetted = true;
  TComment& b = s.Field(0, u"/Tx", 0, u"Name");
  b.text = u"first\r\nsecond";
  b.textsetted = true;
  s.Field(1, u"/Tx", 0, u"Name");
  s.Field(1, u"/Tx", 0, u"");
  TComment& ch = s.Field(1, u"/Ch", 0x20000, u"pick");
  for (const auto& [e, d] : {std::pair{u"e1", u"One"}, {u"Two", u"Two"}}) {
    TOptItem* o = ch.opts->Add();
    o->exportvalue = e;
    o->displaytext = d;
  }
  ch.text = u"Two";
  ch.textsetted = true;
  // A caption with a parenthesis of its own is escaped; one read with escapes stays.
  TComment& button = s.Field(1, u"/Btn", 0x10000, u"go");
  button.ca = u"a)b";
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  ExpectSoundAndComplete(s.Out());
  const std::string json = FormJson(s.Out());
  EXPECT_EQ(FullNames(json), (std::vector<std::string>{"Name", "Name1", "Name2", "Formfield", "pick", "go"}));
  // Multi-line keeps the line ends it was typed with; a single-line field keeps its first line.
  EXPECT_NE(json.find("\"value\": \"u:one\\r\\ntwo\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"value\": \"u:first\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"value\": \"u:Two\""), std::string::npos) << json;
  EXPECT_NE(ObjectText(out, ch.comobj).find("/Opt [[("), std::string::npos);
  // An option given as one text stays one string.
  const std::string opt = ObjectText(out, ch.comobj);
  EXPECT_EQ(testsupport::RegexFound(opt, R"(\]\(\\376\\377\\000\\124\\000\\167\\000\\157\)\])"), true) << opt;
  EXPECT_NE(ObjectText(out, button.comobj).find("/CA(a\\)b)"), std::string::npos) << ObjectText(out, button.comobj);
}

TEST(SaveAnnotations, FieldTreesMadeInTheProgram) {
  // A read text field "top" with one widget; the program adds a widget under it, a radio group
  // over two pages with the second button on, and a new parent with two widgets.
  Saved s;
  ASSERT_TRUE(s.Open(TwoPages("/AcroForm << /Fields [6 0 R] >>", "/Annots [7 0 R]",
                              {"<< /FT /Tx /T (top) /Kids [7 0 R] /V (x) >>",
                               "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [10 10 90 30] >>"})));
  ASSERT_EQ(s.doc.pages[0].annots->Count(), 2u);  // the widget and its field node
  TComment* top = nullptr;
  for (uint32_t i = 0; i < 2; ++i)
    if ((*s.doc.pages[0].annots)[i].kind == 0) top = &(*s.doc.pages[0].annots)[i];
  ASSERT_NE(top, nullptr);
  TComment& under = s.Make(0, 7);
  under.parentsetted = true;
  under.parentobj = top->comobj;
  under.parentgen = top->comgen;

  TComment& group = s.Make(0, 0);
  group.formtype = u"/Btn";
  group.ffflags = 0x8000 | 0x4000;
  group.caption = u"choice";
  group.captionsetted = true;
  TComment& r1 = s.Make(0, 7);
  TComment& r2 = s.Make(1, 7);
  for (TComment* r : {&r1, &r2}) Saved::Adopt(group, *r);
  r1.checkedstate = u"/One";
  r2.checkedstate = u"/Two";
  r2.ischecked = true;

  TComment& pair = s.Make(1, 0);
  pair.formtype = u"/Tx";
  pair.caption = u"pair";
  pair.captionsetted = true;
  TComment& k1 = s.Make(1, 7);
  TComment& k2 = s.Make(1, 7);
  Saved::Adopt(pair, k1);
  Saved::Adopt(pair, k2);
  pair.text = u"both";
  pair.textsetted = true;

  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  ExpectSoundAndComplete(s.Out());
  // The read field keeps its number and names the new widget among its kids.
  EXPECT_EQ(top->comobj, 6);
  EXPECT_NE(ObjectText(out, 6).find(std::to_string(under.comobj) + " 0 R"), std::string::npos) << ObjectText(out, 6);
  // The group: /FT and /Ff written, its value the on state of the second button.
  const std::string g = ObjectText(out, group.comobj);
  for (const char* line : {"/FT /Btn", "/Ff 49152", "/V /Two", "/T ("})
    EXPECT_NE(g.find(line), std::string::npos) << line << "\n" << g;
  // Field nodes stand in no /Annots array.
  const std::string annots = AnnotsOf(s.Out(), 3) + AnnotsOf(s.Out(), 4);
  for (const TComment* node : {&group, &pair})
    EXPECT_EQ(annots.find(" " + std::to_string(node->comobj) + " 0 R"), std::string::npos) << annots;
  for (const TComment* widget : {&under, &r1, &r2, &k1, &k2})
    EXPECT_NE(annots.find(" " + std::to_string(widget->comobj) + " 0 R"), std::string::npos) << annots;

  const std::string json = FormJson(s.Out());
  const std::vector<std::string> names = FullNames(json);
  EXPECT_EQ(std::count(names.begin(), names.end(), "top"), 2) << json;
  EXPECT_EQ(std::count(names.begin(), names.end(), "choice"), 2) << json;
  EXPECT_EQ(std::count(names.begin(), names.end(), "pair"), 2) << json;
  EXPECT_NE(json.find("\"isradiobutton\": true"), std::string::npos);
  // Both buttons read the group's value: a widget without a name carries no /V of its own.
  int twos = 0;
  for (size_t at = json.find("\"value\": \"/Two\""); at != std::string::npos; at = json.find("\"value\": \"/Two\"", at + 1))
    ++twos;
  EXPECT_EQ(twos, 2) << json;
  EXPECT_NE(json.find("\"value\": \"u:both\""), std::string::npos) << json;
  // /Fields lists each top field once: the read one, the group and the new parent.
  const auto fields = testsupport::RegexSearch(out, R"(\r/Fields \[([^\]]*)\])");
  ASSERT_TRUE(fields);
  const std::string list = (*fields)[1];
  for (int32_t n : {6, group.comobj, pair.comobj})
    EXPECT_NE(list.find(" " + std::to_string(n) + " 0 R"), std::string::npos) << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), 'R'), 3) << list;
}

TEST(SaveAnnotations, CalculationOrderIsSortedAndOnlyFieldsWithAPlace) {
  Saved s;
  ASSERT_TRUE(s.Open(TwoPages()));
  TComment& a = s.Field(0, u"/Tx", 0, u"a");
  TComment& b = s.Field(0, u"/Tx", 0, u"b");
  TComment& c = s.Field(1, u"/Tx", 0, u"c");
  TComment& none = s.Field(1, u"/Tx", 0, u"none");
  a.calcorder = 3;
  b.calcorder = 1;
  c.calcorder = 2;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  ExpectSoundAndComplete(s.Out());
  const auto order = testsupport::RegexSearch(out, R"(/CO \[\s*([^\]]*)\])");
  ASSERT_TRUE(order);
  EXPECT_EQ(testsupport::RegexReplace((*order)[1], R"(\s+)", " "),
            std::to_string(b.comobj) + " 0 R " + std::to_string(c.comobj) + " 0 R " + std::to_string(a.comobj) + " 0 R ");
  EXPECT_EQ(FullNames(FormJson(s.Out())).size(), 4u);
  (void)none;
}

// Check boxes and radio buttons read without appearances keep their state: /V with the /AS of
// each widget says which are on (the save wrote every one of them off).
TEST(SaveAnnotations, ButtonsWithoutAppearancesKeepTheirState) {
  Saved s;
  ASSERT_TRUE(s.Open(TwoPages("/AcroForm << /Fields [6 0 R 7 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) >>",
                              "/Annots [6 0 R 8 0 R 9 0 R 10 0 R]",
                              {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /V /Yes /AS /Yes /Rect [10 10 30 30] >>",
                               "<< /FT /Btn /Ff 49152 /T (rg) /V /B /Kids [8 0 R 9 0 R] >>",
                               "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /Off /Rect [50 10 70 30] >>",
                               "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /AS /B /Rect [90 10 110 30] >>",
                               "<< /Type /Annot /Subtype /Widget /FT /Btn /T (off) /V /Off /AS /Off /Rect [130 10 150 30] >>"})));
  ASSERT_FALSE(s.Save().empty());
  ExpectSoundAndComplete(s.Out());
  const std::string json = FormJson(s.Out());
  struct Case {
    const char* name;
    const char* value;
    const char* state;
  };
  // qpdf lists each widget with its field's name and value and its own appearance state.
  const Case cases[] = {{"cb", "/Yes", "/Yes"}, {"rg", "/B", "/Off"}, {"rg", "/B", "/B"}, {"off", "/Off", "/Off"}};
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.state);
    const size_t state = json.find(std::string("\"appearancestate\": \"") + c.state + "\"", at);
    ASSERT_NE(state, std::string::npos) << json;
    const size_t name = json.find("\"fullname\": \"", state);
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(json.compare(name + 13, std::strlen(c.name) + 1, std::string(c.name) + "\""), 0) << json.substr(state, 200);
    const size_t value = json.find("\"value\": \"", name);
    ASSERT_NE(value, std::string::npos);
    EXPECT_EQ(json.compare(value + 10, std::strlen(c.value) + 1, std::string(c.value) + "\""), 0) << json.substr(state, 200);
    at = value;
  }
}

TEST(SaveAnnotations, ReadingOffCarriesAnnotationsAndTheFormOver) {
  const minipdf::Document d =
      TwoPages("/AcroForm << /Fields [6 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) >>", "/Annots [6 0 R 8 0 R]",
               {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /V (v) /Rect [10 10 90 30] /AP << /N 7 0 R >> >>",
                minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 80 20]", "0 0 1 rg 0 0 80 20 re f"),
                "<< /Type /Annot /Subtype /Square /Rect [100 100 150 150] >>"});
  for (bool reading : {true, false}) {
    SCOPED_TRACE(reading);
    class TOff : public TCrossDocument {
     public:
      bool read = true;
      bool ReadFormFieldsOption() const override { return read; }
    };
    TempDir dir;
    TOff doc;
    doc.read = reading;
    WriteBytes(dir / "in.pdf", d.Build());
    ASSERT_TRUE(doc.openthePDFnow(dir / "in.pdf"));
    ASSERT_EQ(doc.SavePDFNEW(dir / "out.pdf"), 1);
    const std::string out = ReadText(dir / "out.pdf");
    ExpectSoundAndComplete(dir / "out.pdf");
    // The appearance stream stays, the square gains no /C; the form keeps its request while its
    // fields are carried over, and drops it once the save drew every field from its value.
    EXPECT_NE(out.find("0 0 1 rg 0 0 80 20 re f"), std::string::npos);
    EXPECT_EQ(ObjectText(out, 8).find("/C "), std::string::npos) << ObjectText(out, 8);
    EXPECT_EQ(out.find("/NeedAppearances true") != std::string::npos, !reading);
    const std::string json = FormJson(dir / "out.pdf");
    EXPECT_EQ(FullNames(json), std::vector<std::string>{"t"});
    EXPECT_NE(json.find("\"value\": \"u:v\""), std::string::npos) << json;
  }
}

// Entries kept as read are cut and looked up by key; a name is a value like any other, so
// dropping /FT must take its /Btn along and /Name must give the icon's name.
TEST(SaveAnnotations, KeptEntriesTakeNamesAsValues) {
  struct Case {
    const char* text;
    std::vector<std::string_view> drop;
    const char* rest;
  };
  for (const Case& c : std::vector<Case>{
           {"/FT/Btn/Ff 49152/T(Radio)", {"/FT"}, "/Ff 49152/T(Radio)"},
           {"/Type /Annot /Subtype /Text /Name /Key", {"/Subtype", "/Name"}, "/Type /Annot  "},
           {"/DA (/Helv 0 Tf) /MK << /CA (4) >> /Q 1", {"/MK"}, "/DA (/Helv 0 Tf)  /Q 1"},
           {"/Parent 12 0 R /H /P", {"/Parent"}, " /H /P"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KeptEntriesExcept(c.text, c.drop), c.rest);
  }
  EXPECT_EQ(KeptEntryValue("/Type/Annot/Name/SBApproved/F 4", "/Name"), "/SBApproved");
  EXPECT_EQ(KeptEntryValue("/FT /Btn /V /On /AS /On", "/V"), "/On");
  EXPECT_EQ(KeptEntryValue("/FT /Tx /MaxLen 5", "/MaxLen"), "5");
}

// A note whose icon the program does not know keeps it through a save.
TEST(SaveAnnotations, UnknownIconNameIsKept) {
  Saved s;
  ASSERT_TRUE(s.Open(TwoPages("", "/Annots [6 0 R]",
                              {"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Name /SBApproved /Contents (x) >>"})));
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  ExpectSoundAndComplete(s.Out());
  ASSERT_EQ(s.doc.pages[0].annots->Count(), 1u);
  const std::string obj = ObjectText(out, (*s.doc.pages[0].annots)[0].comobj);
  EXPECT_NE(obj.find("\r/Name /SBApproved\r"), std::string::npos) << obj;
}

// Pages copied from one file list the same annotation objects. A listing the save would write as
// the first one is written names the first one's object, so the object is written once; a
// listing changed in the program, or on a page of another height (its rectangle is written from
// the page's top), is written as an object of its own. An annotation whose object is a stream is
// carried over once, named by every page.
TEST(SaveAnnotations, AnnotationObjectsListedOnSeveralPagesAreWrittenOnce) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  for (int p = 0; p < 3; ++p)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 7 0 R /Resources << >> "
          "/Annots [8 0 R 9 0 R 10 0 R] >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 7 0 R /Resources << >> /Annots [8 0 R] >>");
  d.Add(minipdf::Stream("", "0 0 m 10 10 l S"));
  d.Add("<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /Border [0 0 0] /A << /S /URI /URI (http://example.com/) >> >>");
  d.Add("<< /Type /Annot /Subtype /Highlight /Rect [60 60 120 80] /QuadPoints [60 80 120 80 60 60 120 60] "
        "/C [1 1 0] /Contents (marked) /F 4 >>");
  d.Add(minipdf::Stream("/Type /Annot /Subtype /Square /Rect [100 100 150 150]", ""));

  struct Case {
    const char* what;
    std::function<void(TDocument&)> edit;
    std::vector<std::string> links, marks;  // the object each page's /Annots names, "own" for a new one
  };
  const std::vector<Case> cases = {
      {"unchanged", [](TDocument&) {}, {"8", "8", "8", "own"}, {"9", "9", "9"}},
      {"link moved on page 2",
       [](TDocument& doc) {
         TComment& link = (*doc.pages[1].annots)[0];
         link.x1 += 0.5f;
         link.x2 += 0.5f;
       },
       {"8", "own", "8", "own"}, {"9", "9", "9"}},
      {"highlight recoloured on page 3",
       [](TDocument& doc) {
         TComment& mark = (*doc.pages[2].annots)[1];
         mark.color = 0x0000FF;
       },
       {"8", "8", "8", "own"}, {"9", "9", "own"}},
  };
  TempDir tools;
  WriteBytes(tools / "links.js",
             "var doc = new Document(scriptArgs[0]), out = [];\n"
             "for (var i = 0; i < doc.countPages(); ++i) out.push(doc.loadPage(i).getLinks().length);\n"
             "print(out.join(' '));\n");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Saved s;
    ASSERT_TRUE(s.Open(d));
    k.edit(s.doc);
    ASSERT_FALSE(s.Save().empty());
    ExpectSoundAndComplete(s.Out());
    const std::string out = ReadText(s.Out());
    std::vector<std::string> ownlinks, ownmarks;
    for (int32_t page : {3, 4, 5, 6}) {
      SCOPED_TRACE(page);
      const auto refs = testsupport::TextPattern(R"((\d+) 0 R)").All(AnnotsOf(s.Out(), page));
      const size_t p = static_cast<size_t>(page - 3);
      ASSERT_EQ(refs.size(), p < 3 ? 3u : 1u);
      const std::string link = refs[0][1];
      EXPECT_EQ(k.links[p] == "own" ? "own" : link, k.links[p]);
      if (k.links[p] == "own") {
        EXPECT_NE(link, "8");
        ownlinks.push_back(link);
      }
      const std::string linkobj = ObjectText(out, std::stoi(link));
      EXPECT_NE(linkobj.find("/Subtype /Link"), std::string::npos) << linkobj;
      EXPECT_NE(linkobj.find("http://example.com/"), std::string::npos) << linkobj;
      if (p == 3) continue;
      const std::string mark = refs[1][1];
      EXPECT_EQ(k.marks[p] == "own" ? "own" : mark, k.marks[p]);
      if (k.marks[p] == "own") {
        EXPECT_NE(mark, "9");
        ownmarks.push_back(mark);
        EXPECT_NE(ObjectText(out, std::stoi(mark)).find("/C [ 1 0 0 ]"), std::string::npos);
      }
      EXPECT_NE(ObjectText(out, std::stoi(mark)).find("/Subtype /Highlight"), std::string::npos);
      EXPECT_EQ(refs[2][1], "10");
    }
    // Each object once: the shared ones and one per listing written on its own.
    auto written = [&](const std::string& subtype) {
      return testsupport::TextPattern("/Subtype " + subtype + "\r").All(out).size();
    };
    EXPECT_EQ(written("/Link"), 1 + ownlinks.size());
    EXPECT_EQ(written("/Highlight"), 1 + ownmarks.size());
    std::sort(ownlinks.begin(), ownlinks.end());
    EXPECT_EQ(std::unique(ownlinks.begin(), ownlinks.end()), ownlinks.end());
    // Poppler and MuPDF find the link on every page.
    const std::string urls = testsupport::Run({"pdfinfo", "-url", s.Out().string()}).out;
    EXPECT_EQ(testsupport::TextPattern(R"(\n\s+(\d+)\s+Annotation\s+http://example.com/)").All(urls).size(), 4u) << urls;
    EXPECT_EQ(testsupport::Run({"mutool", "run", (tools / "links.js").string(), s.Out().string()}).out, "1 1 1 1\n");
    // The save leaves the records as they were: an unchanged listing still stands for its object.
    const TComment& last = (*s.doc.pages[2].annots)[0];
    EXPECT_TRUE(last.readed);
    EXPECT_EQ(last.comobj, 8);
    // Read back, every page holds its annotations.
    testsupport::TRecordingDocument again;
    ASSERT_TRUE(again.openthePDFnow(s.Out()));
    ASSERT_EQ(again.pages.Count(), 4u);
    for (uint32_t p = 0; p < 4; ++p) {
      ASSERT_TRUE(again.pages[p].annots);
      ASSERT_EQ(again.pages[p].annots->Count(), p < 3 ? 3u : 1u) << p;
      EXPECT_EQ((*again.pages[p].annots)[0].kind, 8) << p;
      EXPECT_NEAR((*again.pages[p].annots)[0].x2 - (*again.pages[p].annots)[0].x1, 40.0f / 72, 1e-4) << p;
    }
  }
}

// A note and its pop-up link to each other: listed on two pages, each page keeps a note whose
// pop-up names it back, and nothing names a missing object.
TEST(SaveAnnotations, NoteWithPopupListedTwiceKeepsBothNotes) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  for (int p = 0; p < 2; ++p)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> /Annots [6 0 R 7 0 R] >>");
  d.Add(minipdf::Stream("", "0 0 m 10 10 l S"));
  d.Add("<< /Type /Annot /Subtype /Text /Rect [20 150 40 170] /Contents (note) /Popup 7 0 R /F 4 >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Rect [50 100 150 170] /Parent 6 0 R >>");
  Saved s;
  ASSERT_TRUE(s.Open(d));
  ASSERT_FALSE(s.Save().empty());
  ExpectSoundAndComplete(s.Out());
  const std::string out = ReadText(s.Out());
  for (int32_t page : {3, 4}) {
    SCOPED_TRACE(page);
    const auto refs = testsupport::TextPattern(R"((\d+) 0 R)").All(AnnotsOf(s.Out(), page));
    ASSERT_EQ(refs.size(), 2u);
    const std::string note = ObjectText(out, std::stoi(refs[0][1]));
    EXPECT_NE(note.find("/Subtype /Text"), std::string::npos) << note;
    EXPECT_NE(note.find("/Popup "), std::string::npos) << note;
    const std::string popup = ObjectText(out, std::stoi(refs[1][1]));
    EXPECT_NE(popup.find("/Subtype /Popup"), std::string::npos) << popup;
  }
  testsupport::TRecordingDocument again;
  ASSERT_TRUE(again.openthePDFnow(s.Out()));
  ASSERT_EQ(again.pages.Count(), 2u);
  for (uint32_t p = 0; p < 2; ++p) {
    ASSERT_TRUE(again.pages[p].annots);
    ASSERT_EQ(again.pages[p].annots->Count(), 2u);
    EXPECT_EQ((*again.pages[p].annots)[0].kind, 1) << p;
    EXPECT_EQ((*again.pages[p].annots)[0].text, u"note") << p;
  }
}
