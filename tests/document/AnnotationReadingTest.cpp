// Reading annotation and field dictionaries into their records: a file per group of keys,
// checked with qpdf; the entries the program does not interpret stay as their text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FormFiles.h"
#include "annotations/CommentKeys.h"
#include "annotations/CommentTexts.h"

using namespace vellumor;
using formfiles::FormFile;
using formfiles::Opened;

namespace {

// One page holding annotation 4 (objects from 5 on are the caller's); the catalog and the page
// get `catalog` and `page`.
TComment& ReadOne(Opened& o, const std::string& annot, const std::vector<std::string>& more = {},
                  const std::string& catalog = "", const std::string& page = "", bool clean = true) {
  std::vector<std::string> objects = {annot};
  objects.insert(objects.end(), more.begin(), more.end());
  EXPECT_TRUE(o.Open(FormFile({{4}}, objects, catalog, page), clean));
  return o.List(0)[0];
}

TEST(AnnotationReading, RectangleFromThePageTop) {
  struct Case {
    const char* name;
    std::string page;
    float top;
  };
  const Case cases[] = {
      {"media box", "", 792},
      {"crop box below the media top", "/CropBox [0 0 612 700]", 700},
      {"crop box above the media top counts the media top", "/CropBox [0 100 612 900]", 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    TComment& a =
        ReadOne(o, "<< /Type /Annot /Subtype /Square /Rect [500 700 100 650] /L [100 650 500 700] >>", {}, "", c.page);
    EXPECT_FLOAT_EQ(a.x1, 100 / 72.0f);
    EXPECT_FLOAT_EQ(a.x2, 500 / 72.0f);
    EXPECT_FLOAT_EQ(a.y1, (c.top - 700) / 72.0f);
    EXPECT_FLOAT_EQ(a.y2, (c.top - 650) / 72.0f);
    // Line points are relative to the rectangle's top left.
    EXPECT_NEAR(a.lline[0], 0, 1e-6);
    EXPECT_NEAR(a.lline[1], 50 / 72.0, 1e-6);
    EXPECT_NEAR(a.lline[3], 0, 1e-6);
    EXPECT_EQ(a.kind, 10);
    EXPECT_EQ(a.subtype, u"/Square");
  }
}

TEST(AnnotationReading, ColoursDashesDateAndIcon) {
  struct Case {
    const char* name;
    std::string entries;
    bool colorpresent;
    uint32_t color;
  };
  const Case cases[] = {
      {"one number", "/C [0.5]", false, 0},
      {"three numbers", "/C [1 0 0]", true, 0x0000FF},
      {"four numbers take the first three", "/C [0 0.5 1 0.3]", true, 0xFF8000},
      {"out of range is clamped", "/C [2 -1 0.5]", true, 0x8000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    TComment& a = ReadOne(o, "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] " + c.entries + " >>");
    EXPECT_EQ(a.colorpresent, c.colorpresent);
    EXPECT_EQ(a.color, c.color);
    EXPECT_EQ(a.name, 2);  // /Note without /Name
  }

  Opened o;
  TComment& a = ReadOne(o,
                        "<< /Type /Annot /Subtype /Stamp /Name /Draft /Rect [0 0 20 20] /M (D:20150917103000+02'00') "
                        "/BS << /W 3 /S /D /D [1 2 3 4 5 6 7 8 9 10 11 12] >> /BE << /S /C /I 2 >> /CA 0.5 /Open true >>");
  EXPECT_EQ(a.name, 11);
  EXPECT_EQ(a.dcount, 10);
  EXPECT_FLOAT_EQ(a.d[9], 10);
  EXPECT_FLOAT_EQ(a.lw, 3);
  EXPECT_EQ(a.style, u"/D");
  EXPECT_EQ(a.bes, u"/C");
  EXPECT_FLOAT_EQ(a.bei, 2);
  EXPECT_TRUE(a.caalphapresent);
  EXPECT_FLOAT_EQ(a.caalpha, 0.5f);
  EXPECT_TRUE(a.openit);
  const TDateTime when{2015, 9, 17, 10, 30, 0, true};
  EXPECT_EQ(a.date.year, when.year);
  EXPECT_EQ(a.date.month, when.month);
  EXPECT_EQ(a.date.day, when.day);
  EXPECT_EQ(a.date.hour, when.hour);
  EXPECT_EQ(a.date.minute, when.minute);

  // A date alone keeps the time of reading; bad numbers in /BS and /BE skip their values.
  Opened o2;
  TComment& b = ReadOne(o2,
                        "<< /Type /Annot /Subtype /Square /Rect [0 0 20 20] /M (D:20150917) "
                        "/BS << /W 2x /D [3 x 4] >> /BE << /I -- >> /Open TRUE >>",
                        {}, "", "", false);
  EXPECT_TRUE(b.openit);
  EXPECT_NE(b.date.year, 2015);
  EXPECT_TRUE(b.bspresent);
  EXPECT_FLOAT_EQ(b.lw, 1);
  EXPECT_EQ(b.dcount, 2);
  EXPECT_FLOAT_EQ(b.d[1], 4);
  EXPECT_FLOAT_EQ(b.bei, 0);
}

// /M takes a date only when all six fields are there and make a real day and time; anything
// else leaves the time of reading. Years stay away from the clock's, so a kept reading time shows.
TEST(AnnotationReading, ModificationDates) {
  struct Case {
    const char* m;
    bool taken;
    TDateTime when;
  };
  const Case cases[] = {
      {"(D:20150917103059)", true, {2015, 9, 17, 10, 30, 59, true}},
      {"(D:20150917103059Z)", true, {2015, 9, 17, 10, 30, 59, true}},
      {"(D:20160229000000+01'00')", true, {2016, 2, 29, 0, 0, 0, true}},
      {"(D:+0150917103059)", true, {15, 9, 17, 10, 30, 59, true}},  // each field is a signed integer
      {"(D:2015091710305)", false, {}},                               // the seconds cut short
      {"(D:201509171030)", false, {}},
      {"(D:2015)", false, {}},
      {"(D:)", false, {}},
      {"(D:20150229103000)", false, {}},  // no such day
      {"(D:20151317103000)", false, {}},
      {"(D:20150917243000)", false, {}},
      {"(D:2015 917103000)", false, {}},
      {"(20150917103000)", false, {}},  // no "D:"
      {"<443a3230313530393137313033303030>", false, {}},
      {"D:20150917103000", true, {2015, 9, 17, 10, 30, 0, true}},  // a name-like token without parentheses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    Opened o;
    TComment& a = ReadOne(o, std::string("<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /M ") + c.m + " >>", {}, "",
                          "", false);
    if (c.taken) {
      EXPECT_EQ(a.date.year, c.when.year);
      EXPECT_EQ(a.date.month, c.when.month);
      EXPECT_EQ(a.date.day, c.when.day);
      EXPECT_EQ(a.date.hour, c.when.hour);
      EXPECT_EQ(a.date.minute, c.when.minute);
      EXPECT_EQ(a.date.second, c.when.second);
      EXPECT_TRUE(a.date.valid);
    } else {
      EXPECT_NE(a.date.year, 2015);
      EXPECT_NE(a.date.year, 2016);
    }
  }
}

// Every stroke of an ink list keeps where it starts, so it can be written as an array of its own.
TEST(AnnotationReading, InkStrokesAndQuadrilaterals) {
  Opened o;
  TComment& a = ReadOne(o,
                        "<< /Type /Annot /Subtype /Ink /Rect [72 648 216 720] "
                        "/InkList [[72 720 144 720] [72 648 144 648 216 648]] /QuadPoints [72 720 144 720 72 706 144 706] >>");
  ASSERT_EQ(a.ink->Count(), 5u);
  EXPECT_EQ(a.inkstarts, (std::vector<uint32_t>{0, 2}));
  EXPECT_NEAR((*a.ink)[2].x, 0, 1e-6);
  EXPECT_NEAR((*a.ink)[2].y, 1, 1e-6);  // 72 units below the rectangle's top
  EXPECT_NEAR((*a.ink)[4].x, 2, 1e-6);
  ASSERT_EQ(a.quads->Count(), 1u);
  EXPECT_NEAR((*a.quads)[0].y3, (792 - 706) / 72.0, 1e-6);
}

TEST(AnnotationReading, ChoiceOptions) {
  struct Case {
    const char* name;
    std::string opt;
    std::vector<std::string> more;
    std::vector<std::pair<std::u16string, std::u16string>> want;
    bool clean;
  };
  const Case cases[] = {
      {"direct", "[(a) [(b) (Bee)] <FEFF00E9>]", {}, {{u"a", u"a"}, {u"b", u"Bee"}, {u"\u00e9", u"\u00e9"}}, true},
      {"referenced", "5 0 R", {"[[(1) (One)] (2)]"}, {{u"1", u"One"}, {u"2", u"2"}}, true},
      {"referenced, never closed", "5 0 R", {"[(x) (y) endobj"}, {{u"x", u"x"}, {u"y", u"y"}}, false},
      {"referenced, missing", "9 0 R", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    std::vector<std::string> objects = {"<< /Type /Annot /Subtype /Widget /FT /Ch /T (c) /Rect [0 0 90 20] /Opt " +
                                        c.opt + " >>"};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    ASSERT_TRUE(o.Open(FormFile({{4}}, objects), c.clean));
    TComment& a = o.List(0)[0];
    std::vector<std::pair<std::u16string, std::u16string>> got;
    for (uint32_t i = 0; i < a.opts->Count(); ++i) got.emplace_back((*a.opts)[i].exportvalue, (*a.opts)[i].displaytext);
    EXPECT_EQ(got, c.want);
  }
}

// Every value stays as its entry too, for the writer to write back while unchanged; an array
// (a list box with several values) or a dictionary (a signature) gives its first value or none;
// /T and /Contents by reference are read from their objects; strings without byte-order mark
// are PDFDocEncoding.
TEST(AnnotationReading, ValuesNamesAndContents) {
  struct Case {
    const char* name;
    std::string entries;
    std::vector<std::string> more;  // objects 5 on
    std::u16string text, caption, ventry;
  };
  const Case cases[] = {
      {"string", "/FT /Tx /T (n) /V (value)", {}, u"value", u"n", u"/V\r\n(value)\r\n"},
      {"referenced string", "/FT /Tx /T 5 0 R /V 6 0 R", {"(name)", "<FEFF0041>"}, u"A", u"name", u"/V\r\n6\r\n0\r\nR\r\n"},
      {"array", "/FT /Ch /Ff 2097152 /T (l) /V [(two) (three)]", {}, u"two", u"l", u"/V\r\n[\r\n(two)\r\n(three)\r\n]\r\n"},
      {"referenced array", "/FT /Ch /T (l) /V 5 0 R", {"[(x) (y)]"}, u"x", u"l", u"/V\r\n5\r\n0\r\nR\r\n"},
      {"signature", "/FT /Sig /T (s) /V 5 0 R", {"<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >>"}, u"",
       u"s", u"/V\r\n5\r\n0\r\nR\r\n"},
      {"PDFDocEncoding", "/FT /Tx /T (a\\205b) /V (\\2004 \\240)", {}, u"\u20224 \u20ac", u"a\u2013b",
       u"/V\r\n(\\2004 \\240)\r\n"},
      {"name", "/FT /Btn /T (b) /V /On", {}, u"/On", u"b", u"/V\r\n/On\r\n"},
      // A widget's /Contents after its /V is no value.
      {"contents after value", "/FT /Tx /T (t) /V (typed) /Contents (tip)", {}, u"typed", u"t", u"/V\r\n(typed)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    TComment& a = ReadOne(o, "<< /Type /Annot /Subtype /Widget /Rect [0 0 90 20] " + c.entries + " >>", c.more);
    EXPECT_EQ(a.text, c.text) << testsupport::ShowUtf16(a.text);
    EXPECT_TRUE(a.textsetted);
    EXPECT_EQ(a.caption, c.caption) << testsupport::ShowUtf16(a.caption);
    EXPECT_EQ(a.ventry, c.ventry) << testsupport::ShowUtf16(a.ventry);
    EXPECT_EQ(a.dirwokids.find(u"/V\r\n"), std::u16string::npos);
  }

  Opened o;
  TComment& a = ReadOne(o, "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /Contents 5 0 R >>", {"(note)"});
  EXPECT_EQ(a.text, u"note");
}

// The entries kept as text, and the two dictionary texts the writer uses.
TEST(AnnotationReading, EntriesKeptAsText) {
  Opened o;
  TComment& a = ReadOne(o,
                        "<< /Type /Annot /Subtype /Line /Rect [0 0 90 20] /L [0 0 90 20] /LE [/OpenArrow /None] "
                        "/IT /LineArrow /Border [0 0 1] /Dest [3 0 R /XYZ 0 792 0] /PA << /S /URI /URI (http://x) >> "
                        "/AS /Off /CA 0.5 /Foo [1 2] /T (t) /V (v) /Kids [] /DR << /Font << >> >> >>");
  EXPECT_EQ(a.le, u"/LE\r\n[\r\n/OpenArrow\r\n/None\r\n]\r\n");
  EXPECT_EQ(a.it, u"/IT\r\n/LineArrow\r\n");
  EXPECT_EQ(a.border, u"/Border\r\n[\r\n0\r\n0\r\n1\r\n]\r\n");
  EXPECT_EQ(a.dest, u"/Dest\r\n[\r\n3\r\n0\r\nR\r\n/XYZ\r\n0\r\n792\r\n0\r\n]\r\n");
  EXPECT_TRUE(a.paction.starts_with(u"/PA\r\n<<\r\n/S\r\n/URI"));
  EXPECT_EQ(a.appearstate, u"/AS\r\n/Off\r\n");
  EXPECT_EQ(a.drstring, u"/DR << /Font << >> >> ");
  // Every entry but /V, /T and /Kids; the rest: what no field takes, and /CA.
  EXPECT_NE(a.dirwokids.find(u"/LE\r\n"), std::u16string::npos);
  EXPECT_EQ(a.dirwokids.find(u"/T\r\n"), std::u16string::npos);
  EXPECT_EQ(a.dirwokids.find(u"/Kids\r\n"), std::u16string::npos);
  EXPECT_EQ(a.dirrest, u"/CA\r\n0.5\r\n/Foo\r\n[\r\n1\r\n2\r\n]\r\n");
}

// Parents met through /Parent join the page's list and are read in the same walk; a /Parent that
// names the page tree's root is no parent.
TEST(AnnotationReading, ParentsKidsAndThePageTreeRoot) {
  Opened o;
  // Widgets 4 and 5 under field 6, which is in no /Annots; widget 7 names the page tree.
  ASSERT_TRUE(o.Open(FormFile({{4, 5, 7}}, {"<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /Parent 6 0 R >>",
                                            "<< /Type /Annot /Subtype /Widget /Rect [0 9 9 18] /Parent 6 0 R >>",
                                            "<< /FT /Tx /T (f) /V (v) /DA (/Helv 0 Tf 0 0 1 rg) /Kids [4 0 R 5 0 R] >>",
                                            "<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /Parent 2 0 R >>"})));
  TDynaArray<TComment>& list = o.List(0);
  ASSERT_EQ(list.Count(), 4u);
  const TComment& field = list[3];
  EXPECT_EQ(field.comobj, 6);
  EXPECT_TRUE(field.readed && field.comsetted && field.ReadInWasActive);
  EXPECT_EQ(field.kind, 0);
  EXPECT_EQ(field.caption, u"f");
  ASSERT_EQ(field.ckids->Count(), 2u);
  EXPECT_EQ((*field.ckids)[1].obj, 5);
  EXPECT_FALSE((*field.ckids)[1].byflex);
  // The kids keep their own values: nothing of the parent is copied into them.
  EXPECT_TRUE(list[0].formtype.empty());
  EXPECT_FALSE(list[0].textsetted);
  EXPECT_TRUE(list[0].dastring.empty());
  // ... but they paint in the colour of the field's default appearance.
  EXPECT_EQ(list[0].textcolor, 0xFF0000u);
  EXPECT_TRUE(list[0].parentsetted);
  EXPECT_FALSE(list[2].parentsetted);
}

// An annotation object listed by several pages (as when a file repeats its pages) gives every
// page the same record, read once or taken from the first reading; a dictionary without its
// ">>" ends at its object on each page alike.
TEST(AnnotationReading, AnObjectListedBySeveralPagesReadsAlikeOnEach) {
  const std::string widget =
      "<< /Type /Annot /Subtype /Widget /Rect [10 700 90 720] /Parent 9 0 R /Border [0 0 2] /CA 0.5 /Foo [1 2] "
      "/AP << /N << /On 10 0 R /Off 10 0 R >> >> /AS /On /A << /S /URI /URI (http://x) >> /MK << /BG [1 0 0] >> >>";
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{7}, {7, 8}, {8, 7}, {7}},
                              {widget, "<< /Type /Annot /Subtype /Square /Rect [0 0 20 20] /C [0 0 1] >>",
                               "<< /FT /Btn /T (f) /V /On /Kids [7 0 R] /DA (0 1 0 rg) >>",
                               minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 80 20]", "0 g")})));
  const TComment* first = o.Take(0, 7);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, 7);
  EXPECT_FLOAT_EQ(first->y1, 72 / 72.0f);
  EXPECT_EQ(first->dirrest, u"/CA\r\n0.5\r\n/Foo\r\n[\r\n1\r\n2\r\n]\r\n");
  EXPECT_NE(first->dirwokids.find(u"/MK\r\n<<"), std::u16string::npos);
  ASSERT_TRUE(first->apps);
  EXPECT_EQ(first->apps->Count(), 2u);
  EXPECT_TRUE(first->parentsetted);
  EXPECT_EQ(first->textcolor, 0x00FF00u);
  for (uint32_t page = 1; page < 4; ++page) {
    SCOPED_TRACE(page + 1);
    const TComment* c = o.Take(page, 7);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, first->kind);
    EXPECT_EQ(c->dirwokids, first->dirwokids);
    EXPECT_EQ(c->dirrest, first->dirrest);
    EXPECT_EQ(c->border, first->border);
    EXPECT_EQ(c->appear, first->appear);
    EXPECT_EQ(c->action, first->action);
    EXPECT_EQ(c->checkedstate, first->checkedstate);
    EXPECT_EQ(c->apps->Count(), first->apps->Count());
    EXPECT_EQ(c->parentsetted, first->parentsetted);
    EXPECT_EQ(c->textcolor, first->textcolor);
    EXPECT_EQ(c->lw, first->lw);
    EXPECT_FLOAT_EQ(c->x1, first->x1);
    EXPECT_FLOAT_EQ(c->y1, first->y1);
    EXPECT_FLOAT_EQ(c->y2, first->y2);
  }
  EXPECT_EQ(o.Take(2, 8)->color, o.Take(1, 8)->color);

  // An annotation without its ">>": its entries end with its object on both pages.
  Opened damaged;
  ASSERT_TRUE(damaged.Open(FormFile({{5}, {5}}, {"<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /Contents (x)"}),
                           false));
  for (uint32_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page + 1);
    const TComment* c = damaged.Take(page, 5);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, 1);
    EXPECT_EQ(c->text, u"x");
  }
}

// Every value a reading sets, and the lists it fills.
void ExpectSameReading(const TComment& a, const TComment& b) {
  const float values[] = {a.x1, a.y1, a.x2, a.y2, a.caalpha, a.lw, a.bei, a.ll, a.llo, a.lle};
  const float others[] = {b.x1, b.y1, b.x2, b.y2, b.caalpha, b.lw, b.bei, b.ll, b.llo, b.lle};
  for (size_t k = 0; k < std::size(values); ++k) EXPECT_FLOAT_EQ(values[k], others[k]) << "value " << k;
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(a.lline[k], b.lline[k]) << "line " << k;
  EXPECT_EQ(a.dcount, b.dcount);
  for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(a.d[k], b.d[k]);
  const int64_t numbers[] = {a.color, a.icolor, a.bgcolor, a.bccolor, a.textcolor, a.rotate, a.quadding, a.ffflags,
                             a.flags, a.oh, a.popupobj, a.kind, a.name};
  const int64_t othernumbers[] = {b.color, b.icolor, b.bgcolor, b.bccolor, b.textcolor, b.rotate, b.quadding, b.ffflags,
                                  b.flags, b.oh, b.popupobj, b.kind, b.name};
  for (size_t k = 0; k < std::size(numbers); ++k) EXPECT_EQ(numbers[k], othernumbers[k]) << "number " << k;
  const bool flags[] = {a.colorpresent, a.icolorpresent, a.caalphapresent, a.bspresent, a.bgcolorsetted,
                        a.bccolorsetted, a.textsetted, a.captionsetted, a.popupsetted, a.parentsetted,
                        a.cscriptissimple, a.ReadInWasActive, a.openit, a.annotsentry};
  const bool otherflags[] = {b.colorpresent, b.icolorpresent, b.caalphapresent, b.bspresent, b.bgcolorsetted,
                             b.bccolorsetted, b.textsetted, b.captionsetted, b.popupsetted, b.parentsetted,
                             b.cscriptissimple, b.ReadInWasActive, b.openit, b.annotsentry};
  for (size_t k = 0; k < std::size(flags); ++k) EXPECT_EQ(flags[k], otherflags[k]) << "flag " << k;
  for (auto member : kCommentStrings) EXPECT_EQ(a.*member, b.*member);
  for (auto member : kCommentEntryTexts) EXPECT_EQ(a.*member, b.*member);
  EXPECT_EQ(a.inkstarts, b.inkstarts);
  ASSERT_EQ(a.ink->Count(), b.ink->Count());
  for (uint32_t k = 0; k < a.ink->Count(); ++k) {
    EXPECT_FLOAT_EQ((*a.ink)[k].x, (*b.ink)[k].x);
    EXPECT_FLOAT_EQ((*a.ink)[k].y, (*b.ink)[k].y);
  }
  ASSERT_EQ(a.quads->Count(), b.quads->Count());
  for (uint32_t k = 0; k < a.quads->Count(); ++k) {
    EXPECT_FLOAT_EQ((*a.quads)[k].y1, (*b.quads)[k].y1);
    EXPECT_FLOAT_EQ((*a.quads)[k].x4, (*b.quads)[k].x4);
  }
  ASSERT_EQ(a.opts->Count(), b.opts->Count());
  for (uint32_t k = 0; k < a.opts->Count(); ++k) {
    EXPECT_EQ((*a.opts)[k].exportvalue, (*b.opts)[k].exportvalue);
    EXPECT_EQ((*a.opts)[k].displaytext, (*b.opts)[k].displaytext);
  }
  ASSERT_EQ(a.ckids->Count(), b.ckids->Count());
  for (uint32_t k = 0; k < a.ckids->Count(); ++k) EXPECT_EQ((*a.ckids)[k].obj, (*b.ckids)[k].obj);
  EXPECT_EQ(a.apps->Count(), b.apps->Count());
}

// Pages of the given tops (the media box's upper y) listing the objects annots[p]; the objects
// given follow the pages.
std::string PagesOfTops(const std::vector<std::pair<int, std::vector<int>>>& pages,
                        const std::vector<std::string>& objects) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t p = 0; p < pages.size(); ++p) kids += std::to_string(3 + p) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (const auto& [top, list] : pages) {
    std::string refs;
    for (int a : list) refs += std::to_string(a) + " 0 R ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 " + std::to_string(top) + "] /Annots [" + refs + "] >>");
  }
  for (const std::string& o : objects) d.Add(o);
  return d.Build();
}

// A dictionary listed by many pages is read on the first pages and taken from that reading on
// the others, where the page top allows: each page's record must equal a reading of its own,
// made in a file that lists the dictionary once, on a page of the same top.
TEST(AnnotationReading, ARecordTakenFromAnEarlierPageEqualsItsOwnReading) {
  // %d: the number of the object holding the text of /T.
  const std::vector<std::string> annots = {
      "<< /Type /Annot /Subtype /Ink /Rect [10 600 200 700] /C [1 0 0] /IC [0 1 0] /CA 0.5 "
      "/BS << /W 2 /S /D /D [3 2] >> /BE << /S /C /I 1 >> /Border [0 0 3] /M (D:20150917103059) /Contents (note) "
      "/T %d 0 R /Name /Comment /Open true /InkList [[10 600 20 610] [30 620 40 630]] /Popup 99 0 R /F 4 "
      "/A << /S /URI /URI (http://x) >> /DA (0 0 1 rg) /Foo [1 2] >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [0 0 50 20] /QuadPoints [0 20 50 20 0 0 50 0] /M (D:2015) "
      "/LE [/None /OpenArrow] /IT /FreeTextCallout /PA << /S /URI /URI (http://y) >> >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /T (list) /Rect [5 5 95 25] /Opt [(a) [(b) (B)]] /V [(a) (b)] "
      "/Ff 2097152 /Q 1 /MK << /BG [1 0 0] /BC [0.5] /R 90 /CA (x) >> /Kids [40 0 R 41 0 R] /L [1 2 3 4] /LL 2.5 /LLE -1 >>",
  };
  auto Filled = [](std::string dict, int textobj) {
    const size_t at = dict.find("%d");
    if (at != std::string::npos) dict.replace(at, 2, std::to_string(textobj));
    return dict;
  };
  const int tops[] = {792, 792, 792, 792, 700, 792, 700, 700};
  std::vector<std::pair<int, std::vector<int>>> pages;
  const int first = 3 + static_cast<int>(std::size(tops));
  for (int top : tops) pages.push_back({top, {first, first + 1, first + 2}});
  pages.back().second = {first + 2, first};  // in another order, one missing
  std::vector<std::string> objects;
  for (const std::string& a : annots) objects.push_back(Filled(a, first + 3));
  objects.push_back("(author)");
  Opened many;
  ASSERT_TRUE(many.Open(PagesOfTops(pages, objects)));

  for (size_t k = 0; k < annots.size(); ++k) {
    for (int top : {792, 700}) {
      Opened one;
      ASSERT_TRUE(one.Open(PagesOfTops({{top, {4}}}, {Filled(annots[k], 5), "(author)"})));
      const TComment& own = one.List(0)[0];
      EXPECT_TRUE(own.ReadInWasActive);
      for (uint32_t p = 0; p < std::size(tops); ++p) {
        if (tops[p] != top) continue;
        const int obj = first + static_cast<int>(k);
        if (p + 1 == std::size(tops) && k == 1) continue;
        SCOPED_TRACE("annotation " + std::to_string(k) + " page " + std::to_string(p + 1));
        const TComment* c = many.Take(p, obj);
        ASSERT_TRUE(c);
        ExpectSameReading(*c, own);
        EXPECT_EQ(c->comobj, obj);
        // A date /M gives is the record's; without one the record keeps the time of its reading.
        EXPECT_EQ(c->date.year == 2015, k == 0);
      }
    }
  }
}

// Following a reference may scan the whole file once, which can move objects: a record read
// before that is not taken for a reading after it.
TEST(AnnotationReading, AScanOfTheFileBetweenTwoReadingsIsSeen) {
  // Object 20 stands twice; the table points at the first, a scan finds the last. Page 3's
  // first annotation names an object the table lacks, which scans the file.
  std::string pdf = PagesOfTops({{792, {7}}, {792, {7}}, {792, {8, 7}}, {792, {7}}},
                                {"<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents 9 0 R >>",
                                 "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents 30 0 R >>", "(old)"});
  pdf += "9 0 obj\n(new)\nendobj\n";
  Opened o;
  ASSERT_TRUE(o.Open(pdf, false));
  const char16_t* expected[] = {u"old", u"old", u"new", u"new"};
  for (uint32_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p + 1);
    const TComment* c = o.Take(p, 7);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->text, expected[p]);
  }
}

// The text colour: the record's /DA, else its field's, else the form's.
TEST(AnnotationReading, TextColourOfTheDefaultAppearance) {
  struct Case {
    const char* name;
    std::string own, form;
    uint32_t color;
  };
  const Case cases[] = {
      {"own rg", "/DA (/Helv 12 Tf 0 0 1 rg)", "", 0xFF0000},
      {"own grey", "/DA (0.5 g /Helv 12 Tf)", "/DA (0 0 1 rg)", 0x808080},
      {"own cmyk", "/DA (0 0 0 1 k)", "", 0x000000},
      {"the form's", "", "/DA (/Helv 0 Tf 0 1 0 rg)", 0x00FF00},
      {"none", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    TComment& a = ReadOne(o, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (x) /Rect [0 0 90 20] " + c.own + " >>", {},
                          c.form.empty() ? "" : "/AcroForm << /Fields [4 0 R] " + c.form + " >>");
    EXPECT_EQ(a.textcolor, c.color);
  }
  EXPECT_EQ(ParseDAColor("/DA (0 0 1 rg /Helv 0 Tf) "), 0xFF0000u);
  EXPECT_EQ(ParseDAColor("0 0 0 0 k"), 0xFFFFFFu);
}

// With "Read in form fields and annotations" off the records stay as the page reader made them.
TEST(AnnotationReading, NothingReadWhenTheOptionIsOff) {
  Opened o;
  o.form.readformfields = false;
  ASSERT_TRUE(o.Open(FormFile({{4}}, {"<< /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /Parent 5 0 R /T (w) >>",
                                      "<< /FT /Tx /T (f) >>"},
                              "/AcroForm << /Fields [5 0 R] /CO [5 0 R] /DA (/Helv 0 Tf) >>")));
  ASSERT_EQ(o.List(0).Count(), 1u);
  const TComment& a = o.List(0)[0];
  EXPECT_FALSE(a.ReadInWasActive);
  EXPECT_EQ(a.kind, 0);
  EXPECT_TRUE(a.caption.empty());
  EXPECT_EQ(a.comobj, 4);
  EXPECT_EQ(a.calcorder, 0);
  EXPECT_EQ(o.form.bestehendeAcroform, u" 5 0 R");
  EXPECT_EQ(o.form.bestehendeAcroformCO, u" 5 0 R");
  EXPECT_EQ(o.form.globalda, u"/DA\r\n(/Helv 0 Tf)\r\n");
}

// The calculation order numbers the records /CO names, in /CO order; an entry that names no
// record takes no number.
TEST(AnnotationReading, CalculationOrderAndTheFormsTexts) {
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{4, 5}}, {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 9 9] >>",
                                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [0 9 9 18] >>", "<< >>"},
                              "/AcroForm << /Fields [4 0 R 5 0 R] /CO [5 0 R 6 0 R 4 0 R] /DR << /Font << >> >> >>")));
  EXPECT_EQ(o.List(0)[0].calcorder, 2);
  EXPECT_EQ(o.List(0)[1].calcorder, 1);
  EXPECT_TRUE(o.form.bestehendeAcroform.empty());
  EXPECT_TRUE(o.form.bestehendeAcroformCO.empty());
  EXPECT_EQ(o.form.globaldr, u"/DR\r\n<<\r\n/Font\r\n<<\r\n>>\r\n>>\r\n");
  EXPECT_TRUE(o.form.globalda.empty());
}

}  // namespace
