// Appearance streams of annotations: the records the /AP entry makes, the stream dictionaries
// and decoded data, and the fonts and forms of their resources registered under pseudo pages.
// Small files are written here and checked with qpdf; on a real form the font list agrees with
// pdffonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FormFiles.h"
#include "app/MiniPdf.h"
#include "document/Document.h"
#include "document/PageUse.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

std::vector<int32_t> Pages(const TFontRec& f) {
  std::vector<int32_t> out;
  if (f.usepages)
    for (uint32_t i = 0; i < f.usepages->Count(); ++i) out.push_back((*f.usepages)[i]);
  return out;
}

std::vector<std::u16string> Names(const TFontRec& f) {
  std::vector<std::u16string> out;
  if (f.resnames)
    for (uint32_t i = 0; i < f.resnames->Count(); ++i) out.push_back((*f.resnames)[i]);
  return out;
}

// The records of one object of the file.
std::vector<const TFontRec*> FontsOf(const TDocument& form, int32_t obj) {
  std::vector<const TFontRec*> out;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].fontobj == obj && !form.fonts[i].writeonlywhenused) out.push_back(&form.fonts[i]);
  return out;
}

// A form file opened with the reading check box and the opening log of formfiles::Opened.
struct Opened : formfiles::Opened {
  TComment& Annot(uint32_t i = 0) { return (*form.pages[0].annots)[i]; }
  TAppearanceEntry& App(uint32_t k, uint32_t i = 0) { return (*Annot(i).apps)[k]; }
};

// Objects 1 to 4: catalog, page tree, one page with the annotation 4 and content 5. The page's
// /Resources are `pageres`; the caller adds objects from 6 on.
minipdf::Document AnnotationPage(const std::string& annot, const std::string& pageres = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] /Contents 5 0 R " +
        (pageres.empty() ? std::string() : "/Resources " + pageres) + " >>");
  d.Add(annot);
  d.Add(minipdf::Stream("", pageres.empty() ? "" : "BT /F1 12 Tf (a) Tj ET"));
  return d;
}

// A check box whose normal and down appearances have an /On and an /Off stream (objects 6 to
// 9), all four selecting the font object 10 as /F1. The /AP dictionary stands in the widget or
// in object 11.
std::string CheckBox(bool apreference, bool pagehasfont) {
  const std::string ap = "<< /N << /On 6 0 R /Off 7 0 R >> /D << /On 8 0 R /Off 9 0 R >> >>";
  minipdf::Document d = AnnotationPage("<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [100 100 120 120] /V /On "
                                       "/AS /On /AP " +
                                           std::string(apreference ? "11 0 R" : ap) + " >>",
                                       pagehasfont ? "<< /Font << /F1 10 0 R >> >>" : "");
  for (int i = 0; i < 4; ++i)
    d.Add(minipdf::Stream("/BBox [0 0 20 20] /Resources << /Font << /F1 10 0 R >> >>",
                          "BT /F1 12 Tf (" + std::to_string(i) + ") Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  if (apreference) d.Add(ap);
  return d.Build();
}

// A text field with one normal appearance, object 6, of the given dictionary entries and data.
std::string TextField(const std::string& streamdict, const std::string& data,
                      const std::vector<std::string>& more = {}) {
  minipdf::Document d =
      AnnotationPage("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [100 100 244 136] /AP << /N 6 0 R >> >>");
  d.Add(minipdf::Stream(streamdict, data));
  for (const std::string& body : more) d.Add(body);
  return d.Build();
}

TEST(AppearanceStreams, CheckBoxStatesShareOneFontRecordUnderConsecutivePseudoPages) {
  struct Case {
    bool apreference;
    bool pagehasfont;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.apreference ? "/AP by reference" : "/AP direct") +
                 (c.pagehasfont ? ", page uses the font" : ""));
    Opened o;
    const int32_t first = o.form.apppagenr;
    ASSERT_TRUE(o.Open(CheckBox(c.apreference, c.pagehasfont)));
    ASSERT_EQ(o.form.pages.Count(), 1u);
    TComment& box = o.Annot();
    EXPECT_TRUE(box.ReadInWasActive);
    EXPECT_EQ(box.checkedstate, u"/On");
    EXPECT_TRUE(box.appear.starts_with(u"/AP\r\n")) << testsupport::ShowUtf16(box.appear);
    ASSERT_EQ(box.apps->Count(), 4u);
    const std::u16string states[4] = {u"/On", u"/Off", u"/On", u"/Off"};
    const int32_t modes[4] = {0, 0, 2, 2};
    for (uint32_t k = 0; k < 4; ++k) {
      const TAppearanceEntry& e = o.App(k);
      EXPECT_EQ(e.statename, states[k]) << k;
      EXPECT_EQ(e.mode, modes[k]) << k;
      EXPECT_EQ(e.obj, static_cast<int32_t>(6 + k)) << k;
      EXPECT_EQ(e.srcobj, e.obj) << k;
      EXPECT_TRUE(e.pending) << k;
      EXPECT_EQ(e.respage, first - static_cast<int32_t>(k)) << k;
      EXPECT_TRUE(e.decoded) << k;
      EXPECT_EQ(e.DataText(), "BT /F1 12 Tf (" + std::to_string(k) + ") Tj ET") << k;
      EXPECT_FLOAT_EQ(e.bbox[2], 20) << k;
    }
    EXPECT_EQ(o.form.apppagenr, first - 4);
    std::set<std::pair<int32_t, int32_t>> dels;
    for (uint32_t i = 0; i < o.form.dels.Count(); ++i) dels.insert({o.form.dels[i].obj, o.form.dels[i].gen});
    EXPECT_EQ(dels, (std::set<std::pair<int32_t, int32_t>>{{6, 0}, {7, 0}, {8, 0}, {9, 0}}));
    ASSERT_EQ(o.form.ressapp.Count(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(o.form.ressapp[i].kind, TRessRename::rkFont);
      EXPECT_EQ(o.form.ressapp[i].nr, first - static_cast<int32_t>(i));
      EXPECT_EQ(o.form.ressapp[i].oldname, u"/F1");
      EXPECT_TRUE(o.form.ressapp[i].loaded);
    }

    // One record for the font object, known on the page (when it uses the font) and on each
    // pseudo page under the name the appearance gives it.
    const std::vector<const TFontRec*> records = FontsOf(o.form, 10);
    ASSERT_EQ(records.size(), 1u);
    const TFontRec& font = *records[0];
    std::vector<int32_t> pages = {first, first - 1, first - 2, first - 3};
    if (c.pagehasfont) pages.insert(pages.begin(), 0);
    EXPECT_EQ(Pages(font), pages);
    EXPECT_EQ(Names(font), std::vector<std::u16string>(pages.size(), u"/F1"));
    EXPECT_EQ(font.fromappearance, !c.pagehasfont);
    EXPECT_EQ(font.notfornewtext, !c.pagehasfont);
    EXPECT_TRUE(font.loaded);
    EXPECT_EQ(font.basefont, u"/ZapfDingbats");

    // The next document goes on counting down; the names of the last one are gone.
    ASSERT_TRUE(o.Open(CheckBox(c.apreference, c.pagehasfont)));
    EXPECT_EQ(o.App(0).respage, first - 4);
    EXPECT_EQ(o.App(3).respage, first - 7);
    EXPECT_EQ(o.form.ressapp.Count(), 4u);
    EXPECT_EQ(o.form.dels.Count(), 4u);
    EXPECT_EQ(FontsOf(o.form, 10).size(), 1u);
  }
}

TEST(AppearanceStreams, NothingIsReadWhenFormFieldsAreNotRead) {
  Opened o;
  o.form.readformfields = false;
  const int32_t first = o.form.apppagenr;
  ASSERT_TRUE(o.Open(CheckBox(false, false)));
  EXPECT_EQ(o.Annot().apps->Count(), 0u);
  EXPECT_FALSE(o.Annot().ReadInWasActive);
  EXPECT_EQ(o.form.apppagenr, first);
  EXPECT_TRUE(FontsOf(o.form, 10).empty());
}

// A single stream has no state name and a field without /V no value: that is no match, so the
// field is not checked.
TEST(AppearanceStreams, SingleStreamWithMissingResourcesIsReadAndNotChecked) {
  Opened o;
  minipdf::Document d =
      AnnotationPage("<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [100 100 244 136] /AP << /N 6 0 R >> >>");
  d.Add(minipdf::Stream("/BBox [0 0 100 20] /Resources 7 0 R", "/Tx BMC EMC"));
  d.Add("");  // object 7 is free
  ASSERT_TRUE(o.Open(d.Build()));
  TComment& field = o.Annot();
  EXPECT_EQ(field.checkedstate, u"/Yes");
  EXPECT_FALSE(field.ischecked);
  ASSERT_EQ(field.apps->Count(), 1u);
  const TAppearanceEntry& e = o.App(0);
  EXPECT_TRUE(e.statename.empty());
  EXPECT_EQ(e.mode, 0);
  EXPECT_EQ(o.form.ressapp.Count(), 0u) << "no resource names from a free object";
  EXPECT_EQ(e.resources, u"/Resources\r\n7\r\n0\r\nR\r\n");
  EXPECT_TRUE(e.decoded);
  EXPECT_EQ(e.DataText(), "/Tx BMC EMC");
  EXPECT_LT(e.respage, 0);
  const float bbox[4] = {0, 0, 100, 20};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(e.bbox[k], bbox[k]);
  EXPECT_FLOAT_EQ(e.Matrix().a, 1);
  EXPECT_FLOAT_EQ(e.Matrix().d, 1);
}

TEST(AppearanceStreams, FiltersAndDictionaryValues) {
  const std::string content = "q 1 0 0 rg 0 0 100 20 re f Q BT /F1 10 Tf 2 5 Td (Hello) Tj ET";
  std::string hex;
  for (unsigned char ch : minipdf::Deflate(content)) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  struct Case {
    std::string name, dict, data;
    bool clean;          // qpdf finds the file sound
    bool decoded;
    std::string status;  // the line the open-progress window gets, if any
    TMatrixx matrix;
    float bbox2;
  };
  const Case cases[] = {
      {"flate", "/Filter /FlateDecode /BBox [0 0 100 20] /Matrix [2 0 0 2 5 6]", minipdf::Deflate(content), true,
       true, "", {2, 0, 0, 2, 5, 6}, 100},
      {"two filters", "/Filter [/ASCIIHexDecode /FlateDecode] /Matrix [1 0 /x 1 0 0] /BBox [0 0 /y 20]", hex + ">",
       true, true, "", {1, 0, 0, 1, 0, 0}, 0},
      {"unsupported", "/Filter /JBIG2Decode /BBox [0 0 100 20]", "xyz", false, false, "/JBIG2Decode", {1, 0, 0, 1, 0, 0},
       100},
      {"unsupported after flate", "/Filter [/FlateDecode /DCTDecode]", minipdf::Deflate(content), false, false,
       "/DCTDecode", {1, 0, 0, 1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_TRUE(o.Open(TextField(c.dict, c.data), c.clean));
    ASSERT_EQ(o.Annot().apps->Count(), 1u);
    const TAppearanceEntry& e = o.App(0);
    EXPECT_EQ(e.decoded, c.decoded);
    EXPECT_EQ(e.DataText(), c.decoded ? content : "");
    const TMatrixx m = e.Matrix();
    const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    const float want[6] = {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << k;
    EXPECT_FLOAT_EQ(e.bbox[2], c.bbox2);
    std::u16string memo;
    for (const std::u16string& l : o.form.statuslines) memo += l + u'\n';
    const std::u16string line =
        TDocument::MessageText(10) + WidenBytes(c.status) + u" " + TDocument::MessageText(24);
    int count = 0;
    for (size_t at = memo.find(line); at != std::u16string::npos; at = memo.find(line, at + line.size())) ++count;
    EXPECT_EQ(count, c.status.empty() ? 0 : 1) << testsupport::ShowUtf16(memo);
  }
}

TEST(AppearanceStreams, FontsGivenInPlaceEachGetARecordOfTheirOwn) {
  Opened o;
  minipdf::Document d = AnnotationPage(
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [100 100 120 120] /AP << /N << /Yes 6 0 R /Off 7 0 R >> >> >>");
  for (int i = 0; i < 2; ++i)
    d.Add(minipdf::Stream(
        "/BBox [0 0 20 20] /Resources << /Font << /F7 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>",
        "BT /F7 9 Tf (x) Tj ET"));
  ASSERT_TRUE(o.Open(d.Build()));
  const std::vector<const TFontRec*> records = FontsOf(o.form, 0);
  ASSERT_EQ(records.size(), 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    const TFontRec& font = *records[k];
    EXPECT_EQ(font.resname, u"/F7");
    EXPECT_EQ(font.fontgen, 0);
    EXPECT_TRUE(font.fromappearance && font.notfornewtext);
    EXPECT_EQ(Pages(font), std::vector<int32_t>{o.App(k).respage});
    EXPECT_EQ(font.basefont, u"/Courier");
    EXPECT_EQ(o.form.ressapp[k].obj, TRessRename::kDirectResource);
    EXPECT_EQ(font.fontdictpos, o.form.ressapp[k].gen);
  }
  EXPECT_NE(records[0]->fontdictpos, records[1]->fontdictpos);
}

// A form named by an appearance gets a picture record on the pseudo page; the picture loader
// then merges the form's own resources before the fonts are read.
TEST(AppearanceStreams, FormsOfAnAppearanceArePicturesWhoseFontsAreLoaded) {
  Opened o;
  ASSERT_TRUE(o.Open(TextField("/BBox [0 0 100 20] /Resources << /XObject << /Fm1 7 0 R >> >>", "/Fm1 Do",
                               {minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                                                "/Resources << /Font << /F2 8 0 R >> >>",
                                                "BT /F2 1 Tf ET"),
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})));
  const TAppearanceEntry& e = o.App(0);
  const TBild* form = nullptr;
  for (uint32_t i = 0; i < o.form.bilder.Count(); ++i)
    if (o.form.bilder[i].obj == 7) form = &o.form.bilder[i];
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isform);
  ASSERT_EQ(form->picpages->Count(), 1u);
  EXPECT_EQ((*form->picpages)[0].page, e.respage);
  EXPECT_EQ((*form->picpages)[0].name, u"/Fm1");
  const std::vector<const TFontRec*> fonts = FontsOf(o.form, 8);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_TRUE(fonts[0]->loaded);
  EXPECT_EQ(fonts[0]->basefont, u"/Helvetica");
}

// pdffonts lists the fonts of the form's field appearances too.
TEST(AppearanceStreamsCorpus, FontListOfAFormAgreesWithPdffonts) {
  if (!testsupport::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts missing";
  const auto file = testsupport::Corpus("py-pdf/010-pdflatex-forms_pdflatex-forms.pdf");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus file missing";
  const testsupport::CommandResult listed = testsupport::Run({"pdffonts", file.string()});
  ASSERT_EQ(listed.status, 0);
  std::set<std::pair<int32_t, std::u16string>> want;
  std::istringstream lines(listed.out);
  std::string line;
  bool table = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("---")) {
      table = true;
      continue;
    }
    if (!table) continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    ASSERT_GE(w.size(), 3u) << line;
    std::u16string name = u"/";
    for (char ch : w[0]) name += static_cast<char16_t>(ch);
    want.insert({std::stoi(w[w.size() - 2]), name});
  }
  ASSERT_EQ(want.size(), 2u) << listed.out;

  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  std::set<std::pair<int32_t, std::u16string>> got;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (!form.fonts[i].writeonlywhenused) got.insert({form.fonts[i].fontobj, form.fonts[i].basefont});
  EXPECT_EQ(got, want);
  const TFontRec* cmss = nullptr;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].basefont == u"/XYLNGW+CMSS10") cmss = &form.fonts[i];
  ASSERT_NE(cmss, nullptr);
  EXPECT_TRUE(cmss->fromappearance);
  const std::vector<int32_t> pages = Pages(*cmss);
  EXPECT_FALSE(pages.empty());
  EXPECT_TRUE(std::all_of(pages.begin(), pages.end(), [](int32_t p) { return p < 0; }));
}

}  // namespace

namespace {

// The bounding box of the path points an appearance's objects hold.
std::array<float, 4> PathBounds(const TAppearanceEntry& e) {
  std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
  for (uint32_t i = 0; e.objects && i < e.objects->Count(); ++i) {
    const ttext& t = (*e.objects)[i];
    for (uint32_t k = 0; t.path && k < t.path->Count(); ++k) {
      const TPathPoint& p = (*t.path)[k];
      b = {std::min({b[0], p.x1, p.x2}), std::min({b[1], p.y1, p.y2}), std::max({b[2], p.x1, p.x2}),
           std::max({b[3], p.y1, p.y2})};
    }
  }
  return b;
}

// An appearance is scaled from its transformed /BBox onto the rectangle (2 x 0.5 inches here, so
// 1.44 by 1.8 for a 100 x 20 box), and the box's corner is moved onto the rectangle's corner
// (ISO 32000-1 12.5.5): a box that does not start at 0 is not painted beside its place.
TEST(AppearanceStreams, InterpretedOntoTheRectangle) {
  struct Case {
    const char* name;
    std::string dict, content;
  };
  const Case cases[] = {
      {"box at the origin", "/BBox [0 0 100 20]", "0 0 100 20 re f"},
      {"box off the origin", "/BBox [50 30 150 50]", "50 30 100 20 re f"},
      {"turned", "/BBox [0 0 20 100] /Matrix [0 1 -1 0 0 0]", "0 0 20 100 re f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_TRUE(o.Open(TextField(c.dict, c.content)));
    const TAppearanceEntry& e = o.App(0);
    ASSERT_TRUE(e.objects && e.objects->Count() > 0);
    const std::array<float, 4> b = PathBounds(e);
    EXPECT_NEAR(b[0], 0, 1e-3);
    EXPECT_NEAR(b[1], 0, 1e-3);
    EXPECT_NEAR(b[2], 144, 1e-3);
    EXPECT_NEAR(b[3], 36, 1e-3);
  }
}

}  // namespace
