// Picture records and the resources of form XObjects: the XObject dictionary reader, the merging of
// a form's resources into the document lists under new names (nested forms included), the renaming
// inside content bytes, and fonts that only forms use, with pdffonts as the oracle for which font
// objects a file has.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Random.h"
#include "document/Document.h"
#include "interpret/ResourceRenaming.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Written out rather than with <regex>: GCC 12 reports a false maybe-uninitialized inside
// libstdc++'s regex at -O2 with the sanitizers (GCC bug 105562).

// A generated resource name: "/", five lower-case letters, then one or more digits.
bool IsGeneratedName(std::string_view s) {
  if (s.size() < 7 || s[0] != '/') return false;
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (i <= 5 ? (c < 'a' || c > 'z') : (c < '0' || c > '9')) return false;
  }
  return true;
}

// The object number of a pdffonts row, which ends in "<object> 0".
std::optional<int> RowObject(std::string_view line) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t zero = line.find_last_not_of(kSpace);
  if (zero == std::string_view::npos || zero == 0 || line[zero] != '0') return std::nullopt;
  const size_t last = line.find_last_not_of(kSpace, zero - 1);
  if (last == std::string_view::npos || last + 1 == zero) return std::nullopt;  // no space before the 0
  size_t first = last + 1;
  while (first > 0 && line[first - 1] >= '0' && line[first - 1] <= '9') --first;
  if (first == last + 1) return std::nullopt;
  return std::stoi(std::string(line.substr(first, last + 1 - first)));
}

using testsupport::TempDir;

// qpdf must find the file sound; with `streamwarnings` it may warn about stream data it cannot
// decode (the picture tests carry made-up data behind their filters).
void Open(TDocument& form, const TempDir& dir, const std::string& pdf, bool streamwarnings = false) {
  const auto file = dir / "forms.pdf";
  testsupport::WriteBytes(file, pdf);
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
  ASSERT_TRUE(check.status == 0 || (streamwarnings && check.status == 3)) << check.out;
  ASSERT_TRUE(form.openthePDFnow(file));
}

const TBild* PictureOf(const TDocument& form, int32_t obj) {
  for (uint32_t i = 0; i < form.bilder.Count(); ++i)
    if (form.bilder[i].obj == obj && !form.bilder[i].isrenamedfromXObject) return &form.bilder[i];
  return nullptr;
}

// A form's content as built, its formlen bytes.
std::string ContentOf(const TBild* f) { return std::string(f->formpoi.begin(), f->formpoi.begin() + f->formlen); }

std::vector<const TFontRec*> FontsOf(const TDocument& form, int32_t obj) {
  std::vector<const TFontRec*> out;
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].fontobj == obj) out.push_back(&form.fonts[i]);
  return out;
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Two pages. Page 1 draws form 6 and form 7 and uses Courier (12) itself; page 2 draws form 6 and
// form 13, whose /Resources names a missing object. Form 6 uses Helvetica (8) and Courier under its
// own names and draws form 9, which uses Times (11); form 7 reaches Helvetica through a resource
// dictionary of its own object.
std::string NestedFormsFile() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");                // 1
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");  // 2
  d.Add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
      "/Resources << "  // 3
      "/XObject << /X1 6 0 R /X2 7 0 R >> /Font << /F1 12 0 R >> >> >>");
  d.Add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
      "/Resources << "  // 4
      "/XObject << /X1 6 0 R /X3 13 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q /X1 Do Q"));  // 5
  d.Add(
      minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                      "/Resources << /Font << /F1 8 0 R "  // 6
                      "/F2 12 0 R >> /XObject << /Inner 9 0 R >> /ColorSpace "
                      "<< /CS0 /DeviceRGB >> >>",
                      "BT /F1 12 Tf (a) Tj ET /Inner Do"));
  d.Add(
      minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                      "/Resources 10 0 R",  // 7
                      "BT /G 12 Tf (b) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 8
  d.Add(
      minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] "
                      "/Resources << /Font << /H 11 0 R >> >>",  // 9
                      "BT /H 9 Tf (c) Tj ET"));
  d.Add("<< /Font << /G 8 0 R >> >>");                                                        // 10
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");                          // 11
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");                              // 12
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 99 0 R",  // 13
                        "0 0 m 1 1 l S"));
  return d.Build();
}

TEST(FormResources, FontsOfNestedFormsGetRecordsOnEveryPage) {
  TempDir dir;
  TDocument form;
  Open(form, dir, NestedFormsFile());

  // Helvetica comes from two forms under two names: one record, named as the first use.
  const auto helvetica = FontsOf(form, 8);
  ASSERT_EQ(helvetica.size(), 1u);
  EXPECT_TRUE(helvetica[0]->notfornewtext);
  EXPECT_TRUE(IsGeneratedName(std::string(helvetica[0]->resname.begin(), helvetica[0]->resname.end())));
  ASSERT_TRUE(helvetica[0]->usepages);
  EXPECT_EQ(helvetica[0]->usepages->Count(), 2u);
  EXPECT_TRUE(helvetica[0]->loaded);

  // The inner form's font is found by the second pass.
  const auto times = FontsOf(form, 11);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0]->basefont, u"/Times-Roman");

  // Courier: the page's own record, and one for the form's name of it.
  const auto courier = FontsOf(form, 12);
  ASSERT_EQ(courier.size(), 2u);
  EXPECT_FALSE(courier[0]->notfornewtext);
  EXPECT_EQ(courier[0]->resname, u"/F1");

  // A colour space given by name is no resource of its own; the missing /Resources object registers
  // nothing.
  for (uint32_t i = 0; i < form.ress.Count(); ++i) {
    EXPECT_NE(form.ress[i].oldname, u"/CS0");
    EXPECT_NE(form.ress[i].kind, 0);
  }
  const TBild* broken = PictureOf(form, 13);
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->isform);
  EXPECT_FALSE(broken->fressetted);

  // The inner form has a record of its own, known on both pages under its new name.
  bool inner = false;
  for (uint32_t i = 0; i < form.bilder.Count(); ++i) {
    const TBild& b = form.bilder[i];
    if (b.obj != 9) continue;
    inner = true;
    EXPECT_TRUE(b.isrenamedfromXObject);
    EXPECT_TRUE(b.isform);
    for (int32_t page : {0, 1}) {
      EXPECT_TRUE(b.KnownOnPage(page, b.toincludename)) << page;
      EXPECT_FALSE(b.KnownOnPage(page, u"/Inner")) << page;  // its old name is the outer form's
    }
  }
  EXPECT_TRUE(inner);
  // A page's own picture is known on the pages that name it, under their names.
  const TBild* third = PictureOf(form, 7);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->KnownOnPage(0, u"/X2"));
  EXPECT_FALSE(third->KnownOnPage(1, u"/X2"));
  EXPECT_FALSE(third->KnownOnPage(0, u"/X1"));

  // pdffonts finds exactly these font objects.
  if (!testsupport::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts missing";
  const auto listed = testsupport::Run({"pdffonts", (dir / "forms.pdf").string()});
  ASSERT_EQ(listed.status, 0);
  std::set<int> want, got;
  size_t start = 0;
  for (size_t end; (end = listed.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = listed.out.substr(start, end - start);
    if (const auto object = RowObject(line)) want.insert(*object);
  }
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].fontobj > 0) got.insert(form.fonts[i].fontobj);
  EXPECT_EQ(got, want);
}

// A form's fonts serve every page that draws the form, not only the first: forms 6 and 9 (whose
// text is in Helvetica and Times) are interpreted for page 1 and page 2 as the painter does.
TEST(FormResources, TextOfFormsOnLaterPagesRunsInTheFormsFonts) {
  TempDir dir;
  TDocument form;
  Open(form, dir, NestedFormsFile());
  auto fontsOf = [&form](int32_t obj, int32_t page) {
    const TBild* b = nullptr;
    for (uint32_t i = 0; i < form.bilder.Count(); ++i)
      if (form.bilder[i].obj == obj && form.bilder[i].isform) b = &form.bilder[i];
    std::vector<int32_t> objects;
    if (!b) return objects;
    std::vector<uint8_t> content(b->formpoi.begin(), b->formpoi.begin() + b->formlen);
    int32_t len = b->formlen;
    TDynaArray<ttext> objs, scratch;
    form.InterPretPage(content, len, page, false, false, nullptr, objs, scratch, false, false, 0, 0);
    for (uint32_t i = 0; i < objs.Count(); ++i) {
      if (objs[i].objtyp != kObjText) continue;
      const int32_t nr = objs[i].fontnr;
      const bool known = nr >= 0 && static_cast<uint32_t>(nr) < form.fonts.Count();
      objects.push_back(known ? form.fonts[static_cast<uint32_t>(nr)].fontobj : -1);
    }
    return objects;
  };
  for (int32_t page : {1, 2}) {
    EXPECT_EQ(fontsOf(6, page), std::vector<int32_t>{8}) << "page " << page;
    EXPECT_EQ(fontsOf(9, page), std::vector<int32_t>{11}) << "page " << page;
  }
}

TEST(FormResources, FormContentTakesTheNewNames) {
  TempDir dir;
  TDocument form;
  Open(form, dir, NestedFormsFile());
  uint32_t nr = form.bilder.Count();
  for (uint32_t i = 0; i < form.bilder.Count(); ++i)
    if (form.bilder[i].obj == 6 && !form.bilder[i].isrenamedfromXObject) nr = i;
  ASSERT_LT(nr, form.bilder.Count());
  std::u16string f1, inner;
  for (uint32_t i = 0; i < form.ress.Count(); ++i) {
    const TRessRename& r = form.ress[i];
    if (r.nr != static_cast<int32_t>(nr) || r.ispattern) continue;
    if (r.oldname == u"/F1") f1 = r.newname;
    if (r.oldname == u"/Inner") inner = r.newname;
  }
  ASSERT_FALSE(f1.empty());
  ASSERT_FALSE(inner.empty());
  std::vector<uint8_t> content = Bytes("BT /F1 12 Tf (a) Tj ET /Inner\nDo /F10 1 Tf");
  auto len = static_cast<int32_t>(content.size());
  form.ReplaceNames(content, len, static_cast<int32_t>(nr), false);
  const std::string n1(f1.begin(), f1.end()), n2(inner.begin(), inner.end());
  EXPECT_EQ(Text(content), "BT " + n1 + " 12 Tf (a) Tj ET " + n2 + "\nDo /F10 1 Tf");
  EXPECT_EQ(len, static_cast<int32_t>(content.size()));
}

// Three forms and a tiling pattern: forms A and B and the pattern share one resource dictionary
// (fonts, a colour space by reference and one written in place, graphics states by reference and
// in place, a nested form, a property), form C has its own, naming a font of the shared one.
std::string SharedResourcesFile() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [17 0 R] /D << /Order [17 0 R] >> >> >>");  // 1
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");                                                        // 2
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources << "              // 3
        "/XObject << /A 6 0 R /B 7 0 R /C 8 0 R >> /Pattern << /P 9 0 R >> >> >>");
  d.Add("<< >>");                                                                                             // 4
  d.Add(minipdf::Stream("", "q /A Do Q q /B Do Q q /C Do Q /Pattern cs /P scn 0 0 10 10 re f"));              // 5
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] ";
  d.Add(minipdf::Stream(form + "/Resources 10 0 R",  // 6
                        "BT /F1 12 Tf (x /F1 y) Tj /F2\n9 Tf ET /CS0 cs 1 scn /G0 gs /G1 gs /Inner Do\n"
                        "/OC /MC0 BDC EMC BI /W 2 /H 1 /BPC 8 /CS /CS0 ID /F EI /F#31 3 Tf /F1/F2 Tf /CS1 CS"));
  d.Add(minipdf::Stream(form + "/Resources 10 0 R", "/G1 gs /Inner Do BT /F2 7 Tf ET"));  // 7
  d.Add(minipdf::Stream(form + "/Matrix [2 0 0 2 5 5] /Resources << /Font << /F1 11 0 R /F9 12 0 R >> "
                               "/ExtGState << /G0 << /CA 0.5 >> >> >>",  // 8
                        "/G0 gs BT /F1 8 Tf /F9 8 Tf ET"));
  d.Add(minipdf::Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                        "/XStep 10 /YStep 10 /Resources 10 0 R",  // 9
                        "/G0 gs /CS0 cs 1 scn 0 0 5 5 re f BT /F1 1 Tf ET"));
  d.Add("<< /Font << /F1 11 0 R /F2 12 0 R >> /ColorSpace << /CS0 13 0 R /CS1 [/DeviceN [/Cyan] /DeviceCMYK 14 0 R] >> "
        "/ExtGState << /G0 15 0 R /G1 << /CA 0.25 >> >> /XObject << /Inner 16 0 R >> /Properties << /MC0 17 0 R >> >>");  // 10
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                           // 11
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");                             // 12
  d.Add("[/Separation /Spot /DeviceCMYK 14 0 R]");                                           // 13
  d.Add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>");             // 14
  d.Add("<< /Type /ExtGState /CA 0.5 >>");                                                   // 15
  d.Add(minipdf::Stream(form + "/Resources << /Font << /F1 12 0 R >> >>", "BT /F1 5 Tf (in) Tj ET"));  // 16
  d.Add("<< /Type /OCG /Name (L) >>");                                                       // 17
  return d.Build();
}

std::string Visible(const std::vector<uint8_t>& b, int32_t len) {
  std::string s;
  for (int32_t i = 0; i < len && static_cast<size_t>(i) < b.size(); ++i) {
    if (b[static_cast<size_t>(i)] == '\r') s += "\\r";
    else if (b[static_cast<size_t>(i)] == '\n') s += "\\n";
    else s += static_cast<char>(b[static_cast<size_t>(i)]);
  }
  return s;
}

// What merging and renaming made of SharedResourcesFile with the generator seeded: every entry of
// the rename list and the content of every form and pattern, one line each.
std::string MergedAndRenamed(const TDocument& form) {
  std::string out;
  for (uint32_t i = 0; i < form.ress.Count(); ++i) {
    const TRessRename& r = form.ress[i];
    out += "ress " + std::to_string(r.kind) + " " + std::to_string(r.obj) + " " + std::to_string(r.nr) +
           (r.ispattern ? " pattern " : " form ") + std::string(r.oldname.begin(), r.oldname.end()) + " " +
           std::string(r.newname.begin(), r.newname.end()) + (r.duplicate ? " duplicate" : "") + "\n";
  }
  for (uint32_t i = 0; i < form.bilder.Count(); ++i)
    if (form.bilder[i].isform)
      out += "form " + std::to_string(form.bilder[i].obj) + " " + Visible(form.bilder[i].formpoi, form.bilder[i].formlen) + "\n";
  for (uint32_t i = 0; i < form.patterns.Count(); ++i)
    out += "pattern " + Visible(form.patterns[i].formpoi, form.patterns[i].formlen) + "\n";
  return out;
}

TEST(FormResources, FormsSharingResourcesMergeAndRenameAsPinned) {
  TempDir dir;
  TDocument form;
  SeedRandom(20261214);
  Open(form, dir, SharedResourcesFile());
  const std::string pinned = R"(ress 1 13 0 pattern /CS0 /fhauc1
ress 2 16 0 pattern /Inner /vlktf2
ress 3 15 0 pattern /G0 /dhknx3
ress 3 -9999 0 pattern /G1 /lbfhl4
ress 4 11 0 pattern /F1 /szehn5
ress 4 12 0 pattern /F2 /lojal6
ress 7 17 0 pattern /MC0 /dvhjk7
ress 1 13 0 form /CS0 /fhauc1 duplicate
ress 2 16 0 form /Inner /vlktf2 duplicate
ress 3 15 0 form /G0 /dhknx3 duplicate
ress 3 -9999 0 form /G1 /cdaux11
ress 4 11 0 form /F1 /szehn5 duplicate
ress 4 12 0 form /F2 /lojal6 duplicate
ress 7 17 0 form /MC0 /dvhjk7 duplicate
ress 1 13 1 form /CS0 /fhauc1 duplicate
ress 2 16 1 form /Inner /vlktf2 duplicate
ress 3 15 1 form /G0 /dhknx3 duplicate
ress 3 -9999 1 form /G1 /ywerk18
ress 4 11 1 form /F1 /szehn5 duplicate
ress 4 12 1 form /F2 /lojal6 duplicate
ress 7 17 1 form /MC0 /dvhjk7 duplicate
ress 3 -9999 2 form /G0 /rbroj22
ress 4 11 2 form /F1 /szehn5 duplicate
ress 4 12 2 form /F9 /lojal6 duplicate
ress 4 12 3 form /F1 /lojal6 duplicate
form 6 q 1 0 0 1 0 0 cm\r0 0 100 100 re W* n\rBT /szehn5 12 Tf (x /F1 y) Tj /lojal6\n9 Tf ET /fhauc1 cs 1 scn /dhknx3 gs /cdaux11 gs /vlktf2 Do\n/OC /dvhjk7 BDC EMC BI /W 2 /H 1 /BPC 8 /CS /fhauc1 ID /F EI /szehn5 3 Tf /szehn5/F2 Tf /CS1 CS\rQ\r
form 7 q 1 0 0 1 0 0 cm\r0 0 100 100 re W* n\r/ywerk18 gs /vlktf2 Do BT /lojal6 7 Tf ET\rQ\r
form 8 q 2 0 0 2 5 5 cm\r0 0 100 100 re W* n\r/rbroj22 gs BT /szehn5 8 Tf /lojal6 8 Tf ET\rQ\r
form 16 q 1 0 0 1 0 0 cm\r0 0 100 100 re W* n\rBT /lojal6 5 Tf (in) Tj ET\rQ\r
pattern /dhknx3 gs /fhauc1 cs 1 scn 0 0 5 5 re f BT /szehn5 1 Tf ET
)";
  EXPECT_EQ(MergedAndRenamed(form), pinned);
}

// A form whose unfiltered inline images name an ICC-based RGB space, an ICC-based CMYK space and a
// Lab space of its own resources; each image's data hold an "EI", a "q" and a font selection.
std::string InlineImageData(size_t bytes) {
  std::string d = "abcdefgh EI q /F1 2 Tf x";
  d.resize(bytes, 'z');
  return d;
}

std::string NamedSpaceImages(const std::vector<std::string>& spaces) {
  std::string content = "/F1 1 Tf ";
  const size_t sizes[] = {24, 32, 24};
  for (size_t i = 0; i < 3; ++i)
    content += "q 8 0 0 1 0 0 cm BI /W 8 /H 1 /BPC 8 /CS " + spaces[i] + " ID " + InlineImageData(sizes[i]) + " EI Q ";
  return content + "BT /F1 12 Tf (x) Tj ET";
}

// Objects 1 to 5 of a one-page file whose page draws form 5, which has these resources and content.
minipdf::Document PageDrawingForm(const std::string& resources, const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");                                                   // 1
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");                                           // 2
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "                 // 3
        "/Resources << /XObject << /Fm 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q /Fm Do Q"));                                                     // 4
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << " + resources + " >>",
                        content));                                                              // 5
  return d;
}

std::string NamedSpaceImagesFile() {
  minipdf::Document d = PageDrawingForm("/ColorSpace << /CS0 6 0 R /CS1 7 0 R /CS2 8 0 R >> /Font << /F1 9 0 R >>",
                                        NamedSpaceImages({"/CS0", "/CS1", "/CS2"}));
  d.Add("[/ICCBased 10 0 R]");                                                                  // 6
  d.Add("[/ICCBased 11 0 R]");                                                                  // 7
  d.Add("[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]");                // 8
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                              // 9
  d.Add(minipdf::Stream("/N 3 /Alternate /DeviceRGB", "none"));                                 // 10
  d.Add(minipdf::Stream("/N 4 /Alternate /DeviceCMYK", "none"));                                // 11
  return d.Build();
}

// The new name of each old name in the rename list.
std::map<std::u16string, std::string> NewNames(const TDocument& form) {
  std::map<std::u16string, std::string> to;
  for (uint32_t i = 0; i < form.ress.Count(); ++i)
    to[form.ress[i].oldname] = std::string(form.ress[i].newname.begin(), form.ress[i].newname.end());
  return to;
}

// The images pdfimages lists in the document: width x height, and their components.
struct TListedImage {
  std::string size;
  int comp = 0;
};
std::vector<TListedImage> ListedImages(const std::filesystem::path& file) {
  const auto listed = testsupport::Run({"pdfimages", "-list", file.string()});
  EXPECT_EQ(listed.status, 0);
  std::vector<TListedImage> theirs;
  size_t start = 0;
  for (size_t end; (end = listed.out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::istringstream row(listed.out.substr(start, end - start));
    std::string page, num, type, width, height, color;
    int comp = 0;
    if (row >> page >> num >> type >> width >> height >> color >> comp && type == "image")
      theirs.push_back({width + "x" + height, comp});
  }
  return theirs;
}

// The inline images the interpreter makes of a form's content, width x height.
std::vector<std::string> InterpretedImageSizes(TDocument& form, const TBild& fm, TDynaArray<ttext>& all) {
  std::vector<uint8_t> content = fm.formpoi;
  int32_t len = fm.formlen;
  TDynaArray<ttext> run;
  form.InterPretPage(content, len, 1, false, false, nullptr, all, run, true, false, 0, 0);
  std::vector<std::string> ours;
  for (uint32_t i = 0; i < all.Count(); ++i)
    if (all[i].objtyp == kObjPicture && all[i].bildnr == -1 && all[i].bilddi)
      ours.push_back(std::to_string(DibWidth(*all[i].bilddi)) + "x" + std::to_string(DibHeight(*all[i].bilddi)));
  return ours;
}

TEST(FormResources, InlineImagesOfNamedSpacesKeepTheirDataWhenRenamed) {
  TempDir dir;
  TDocument form;
  Open(form, dir, NamedSpaceImagesFile());
  const TBild* fm = PictureOf(form, 5);
  ASSERT_NE(fm, nullptr);
  std::map<std::u16string, std::string> to = NewNames(form);
  ASSERT_EQ(to.size(), 4u);
  // The names outside the images take their new names; the data stay byte for byte.
  std::string want = NamedSpaceImages({to[u"/CS0"], to[u"/CS1"], to[u"/CS2"]});
  for (size_t at = 0; (at = want.find("/F1 1 Tf", at)) != std::string::npos; at += 8) want.replace(at, 3, to[u"/F1"]);
  for (size_t at = 0; (at = want.find("/F1 12 Tf", at)) != std::string::npos; at += 9) want.replace(at, 3, to[u"/F1"]);
  const std::string got = ContentOf(fm);
  EXPECT_NE(got.find(want), std::string::npos) << got;

  // The interpreter finds as many inline images, of the same sizes, as pdfimages lists.
  TDynaArray<ttext> all;
  const std::vector<std::string> ours = InterpretedImageSizes(form, *fm, all);
  if (!testsupport::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages missing";
  std::vector<std::string> theirs;
  for (const TListedImage& image : ListedImages(dir / "forms.pdf")) theirs.push_back(image.size);
  EXPECT_EQ(theirs.size(), 3u);
  EXPECT_EQ(ours, theirs);
}

// A form drawing two DeviceN inline images whose data hold an "EI", a "q" and a font selection:
// three colorants through a colour-space resource whose tint transform passes them on as RGB, and
// two written in the image's dictionary (named like keys of the dictionary). Each sample has one
// byte per colorant; reading one per sample ended the images inside their data.
std::string DeviceNImagesFile() {
  const std::string content = "/F1 1 Tf q 8 0 0 1 0 0 cm BI /W 8 /H 1 /BPC 8 /CS /DN ID " + InlineImageData(24) +
                              " EI Q q 8 0 0 1 0 1 cm BI /W 8 /H 1 /BPC 8 /CS [/DeviceN [/W /H] /DeviceRGB 7 0 R] "
                              "ID " + InlineImageData(16) + " EI Q BT (x) Tj ET";
  minipdf::Document d = PageDrawingForm("/ColorSpace << /DN 6 0 R >> /Font << /F1 8 0 R >>", content);
  d.Add("[/DeviceN [/A /B /C] /DeviceRGB 9 0 R]");                                              // 6
  d.Add(minipdf::Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{pop pop 0 0 0}"));  // 7
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                              // 8
  d.Add(minipdf::Stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]", "{}"));  // 9
  return d.Build();
}

TEST(FormResources, DeviceNInlineImagesTakeOneComponentPerColorant) {
  TempDir dir;
  TDocument form;
  Open(form, dir, DeviceNImagesFile());
  const TBild* fm = PictureOf(form, 5);
  ASSERT_NE(fm, nullptr);
  std::map<std::u16string, std::string> to = NewNames(form);
  ASSERT_EQ(to.size(), 2u);
  // The data stay byte for byte; only the names outside them change.
  const std::string got = ContentOf(fm);
  for (size_t bytes : {24, 16}) {
    const std::string data = " ID " + InlineImageData(bytes) + " EI Q ";
    EXPECT_NE(got.find(data), std::string::npos) << bytes << ": " << got;
  }
  EXPECT_NE(got.find(to[u"/F1"] + " 1 Tf q 8 0 0 1 0 0 cm BI /W 8 /H 1 /BPC 8 /CS " + to[u"/DN"] + " ID"),
            std::string::npos) << got;
  EXPECT_EQ(got.find(to[u"/F1"] + " 2 Tf"), std::string::npos) << got;

  TDynaArray<ttext> all;
  const std::vector<std::string> ours = InterpretedImageSizes(form, *fm, all);
  // The font size set before the images holds for the text after them.
  const ttext* text = nullptr;
  const ttext* first = nullptr;
  for (uint32_t i = 0; i < all.Count(); ++i) {
    if (all[i].objtyp == kObjText) text = &all[i];
    if (all[i].objtyp == kObjPicture && !first) first = &all[i];
  }
  ASSERT_NE(text, nullptr);
  EXPECT_FLOAT_EQ(text->fsizeTf, 1);
  // The resource's tint transform gives the colour: the first sample's bytes "abc" as RGB.
  ASSERT_TRUE(first && first->bilddi && first->bilddi->poi);
  const uint32_t pixel = getpixel(*first->bilddi, 0, 0);
  EXPECT_EQ(pixel & 0xFF, uint32_t{'a'});
  EXPECT_EQ(pixel >> 8 & 0xFF, uint32_t{'b'});
  EXPECT_EQ(pixel >> 16 & 0xFF, uint32_t{'c'});

  if (!testsupport::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages missing";
  const std::vector<TListedImage> theirs = ListedImages(dir / "forms.pdf");
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_EQ(theirs[0].comp, 3);
  EXPECT_EQ(theirs[1].comp, 2);
  EXPECT_EQ(ours, (std::vector<std::string>{theirs[0].size, theirs[1].size}));
}

// Three forms with one content, whose inline image names the colour space /CS0 and whose data
// hold an "EI", a "q" and a font selection. Forms 6 and 7 share a resource dictionary where /CS0
// is an RGB space (three components); form 8 gives the same names for the same objects, but its
// /CS0 is a Separation space (one component), so its image ends inside those data.
std::string CopiesOfOneFormFile() {
  const std::string content = "/G1 gs BT /F1 12 Tf (x) Tj ET BI /W 8 /H 1 /BPC 8 /CS /CS0 ID " +
                              InlineImageData(24) + " EI /F1 1 Tf";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] ";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");                                                     // 1
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");                                             // 2
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "                   // 3
        "/Resources << /XObject << /A 5 0 R /B 6 0 R /C 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "/A Do /B Do /C Do"));                                                // 4
  d.Add(minipdf::Stream(form + "/Resources 8 0 R", content));                                     // 5
  d.Add(minipdf::Stream(form + "/Resources 8 0 R", content));                                     // 6
  d.Add(minipdf::Stream(form + "/Resources << /Font << /F1 9 0 R >> /ExtGState << /G1 10 0 R >> "  // 7
                               "/ColorSpace << /CS0 [/Separation /Spot /DeviceGray 12 0 R] >> >>",
                        content));
  d.Add("<< /Font << /F1 9 0 R >> /ExtGState << /G1 10 0 R >> /ColorSpace << /CS0 [/ICCBased 11 0 R] >> >>");  // 8
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                                // 9
  d.Add("<< /Type /ExtGState /CA 0.5 >>");                                                        // 10
  d.Add(minipdf::Stream("/N 3 /Alternate /DeviceRGB", "none"));                                   // 11
  d.Add("<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>");                              // 12
  return d.Build();
}

TEST(FormResources, CopiesOfOneFormAreRenamedAlikeWhereTheirResourcesAgree) {
  TempDir dir;
  TDocument form;
  Open(form, dir, CopiesOfOneFormFile());
  const TBild* a = PictureOf(form, 5);
  const TBild* b = PictureOf(form, 6);
  const TBild* c = PictureOf(form, 7);
  ASSERT_TRUE(a && b && c);
  std::map<std::u16string, std::string> to = NewNames(form);
  ASSERT_EQ(to.size(), 2u);  // /F1 and /G1; the colour spaces are written in place
  const std::string data = InlineImageData(24);
  const std::string renamed = to[u"/G1"] + " gs BT " + to[u"/F1"] + " 12 Tf (x) Tj ET BI /W 8 /H 1 /BPC 8 /CS /CS0 ID ";
  EXPECT_NE(ContentOf(a).find(renamed + data + " EI " + to[u"/F1"] + " 1 Tf"), std::string::npos) << ContentOf(a);
  EXPECT_EQ(ContentOf(b), ContentOf(a));
  // Form 8's image takes 8 bytes: the font selection after them is content, and renamed.
  std::string shorter = data;
  shorter.replace(shorter.find("/F1 2 Tf"), 3, to[u"/F1"]);
  EXPECT_NE(ContentOf(c).find(renamed + shorter + " EI " + to[u"/F1"] + " 1 Tf"), std::string::npos) << ContentOf(c);
}

// Four forms drawing one content under one resource dictionary: 5 and 6 the same compressed
// stream, 7 that stream under another /Matrix, 8 the content uncompressed.
std::string CompressedCopiesFile() {
  const std::string content = "BT /F1 12 Tf (x) Tj ET /F1 1 Tf";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 9 0 R";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");                                                     // 1
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");                                             // 2
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "                   // 3
        "/Resources << /XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >> >>");
  d.Add(minipdf::Stream("", "/A Do /B Do /C Do /D Do"));                                          // 4
  d.Add(minipdf::Stream(form + " /Filter /FlateDecode", minipdf::Deflate(content)));              // 5
  d.Add(minipdf::Stream(form + " /Filter /FlateDecode", minipdf::Deflate(content)));              // 6
  d.Add(minipdf::Stream(form + " /Matrix [2 0 0 2 0 0] /Filter /FlateDecode", minipdf::Deflate(content)));  // 7
  d.Add(minipdf::Stream(form, content));                                                          // 8
  d.Add("<< /Font << /F1 10 0 R >> >>");                                                          // 9
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");                                // 10
  return d.Build();
}

TEST(FormResources, CopiesOfOneFormShareTheirContentUntilOneChanges) {
  TempDir dir;
  TDocument form;
  Open(form, dir, CompressedCopiesFile());
  const TBild *a = PictureOf(form, 5), *b = PictureOf(form, 6), *c = PictureOf(form, 7), *d = PictureOf(form, 8);
  ASSERT_TRUE(a && b && c && d);
  const std::string f1 = NewNames(form)[u"/F1"];
  const std::string renamed = "BT " + f1 + " 12 Tf (x) Tj ET " + f1 + " 1 Tf";
  EXPECT_NE(ContentOf(a).find(" re W* n\r" + renamed + "\rQ\r"), std::string::npos) << ContentOf(a);
  EXPECT_EQ(ContentOf(b), ContentOf(a));
  EXPECT_EQ(ContentOf(d), ContentOf(a));
  EXPECT_TRUE(b->formpoi.SharesBytesWith(a->formpoi));
  EXPECT_FALSE(d->formpoi.SharesBytesWith(a->formpoi));  // another stream, made on its own
  // Another frame is another content.
  EXPECT_NE(ContentOf(c).find("q 2 0 0 2 0 0 cm\r"), std::string::npos) << ContentOf(c);
  EXPECT_NE(ContentOf(c).find(renamed), std::string::npos) << ContentOf(c);

  // Splitting a form changes its content in place; its copies keep theirs.
  for (uint32_t i = 0; i < form.bilder.Count(); ++i)
    if (&form.bilder[i] == a) form.bilder[i].formpoi.Mutable()[0] = 'X';
  EXPECT_EQ(ContentOf(a)[0], 'X');
  EXPECT_EQ(ContentOf(b)[0], 'q');
  EXPECT_FALSE(b->formpoi.SharesBytesWith(a->formpoi));
}

TEST(ResourceRenaming, RenamesNameTokensByTheKindTheirOperatorUses) {
  TRenameMaps maps;
  maps.bykind[TRessRename::rkFont - 1] = {{"/F1", "/abc7"}};
  maps.bykind[TRessRename::rkXObject - 1] = {{"/Im1", "/xo9"}};
  maps.bykind[TRessRename::rkColorSpace - 1] = {{"/C1", "/cs2"}};
  maps.bykind[TRessRename::rkPattern - 1] = {{"/P1", "/pa4"}};
  maps.bykind[TRessRename::rkProperties - 1] = {{"/P1", "/pr3"}};
  maps.bykind[TRessRename::rkExtGState - 1] = {{"/G1", "/gs5"}};
  maps.bykind[TRessRename::rkShading - 1] = {{"/S1", "/sh6"}};
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"font before its size", "/F1 12 Tf", "/abc7 12 Tf"},
      {"white space after the name stays", "/F1\n12 Tf", "/abc7\n12 Tf"},
      {"a longer name is not the name", "/F10 1 Tf /F1x 2 Tf", "/F10 1 Tf /F1x 2 Tf"},
      {"a name without its operator stays", "/F1", "/F1"},
      {"names inside strings stay", "(/F1 ) Tj /F1 1 Tf [(/F1)] TJ", "(/F1 ) Tj /abc7 1 Tf [(/F1)] TJ"},
      {"the operator decides the kind", "/F1 Do /Im1 Do /Im1 1 Tf", "/F1 Do /xo9 Do /Im1 1 Tf"},
      {"a name followed by a delimiter", "/OC/P1 BDC /C1[ ] 0 d /S1<<>>BDC", "/OC/pr3 BDC /C1[ ] 0 d /S1<<>>BDC"},
      {"the same name as pattern and property", "/P1 scn 0.5 /P1 SCN /P1 BDC", "/pa4 scn 0.5 /pa4 SCN /pr3 BDC"},
      {"escaped names", "/F#31 3 Tf /C#31 cs", "/abc7 3 Tf /cs2 cs"},
      {"graphics states, shadings, colour spaces", "/G1 gs /S1 sh /C1 CS", "/gs5 gs /sh6 sh /cs2 CS"},
      {"an inline image's colour space, not its data", "BI /CS /C1 /W 9 /H 1 /BPC 8 ID /F1 12 Tf EI /F1 1 Tf",
       "BI /CS /cs2 /W 9 /H 1 /BPC 8 ID /F1 12 Tf EI /abc7 1 Tf"},
      {"an inline image right after a string", "(s)BI /W 4 /H 1 /BPC 8 ID /F1 2 Tf EI /F1 1 Tf",
       "(s)BI /W 4 /H 1 /BPC 8 ID /F1 2 Tf EI /abc7 1 Tf"},
      {"BI inside a longer operator is no image", "xBI /F1 2 Tf", "xBI /abc7 2 Tf"},
      {"a dictionary hides its names up to its first >", "<< /F1 2 Tf >> /F1 2 Tf", "<< /F1 2 Tf >> /abc7 2 Tf"},
      {"a name two operands before Tf only", "/F1 /F1 Tf /F1 1 2 Tf", "/abc7 /F1 Tf /F1 1 2 Tf"},
      {"nothing to do", "", ""},
  };
  TPdfFile scratch;
  for (const Case& c : cases) {
    const std::vector<uint8_t> in = Bytes(c.in);
    EXPECT_EQ(Text(RenameResourceNames(scratch, in.data(), in.size(), maps)), c.out) << c.name;
  }
}

TEST(PictureRecords, DictionaryValuesAsThePictureReaderTakesThem) {
  struct Case {
    const char* name;
    std::string dict;
    std::function<void(const TBild&)> check;
  } cases[] = {
      {"decode inversion and BlackIs1 cancel out",
       "/Decode [1 0] /Filter /CCITTFaxDecode /DecodeParms << /K -1 /BlackIs1 "
       "true /Columns 8 >>",
       [](const TBild& b) {
         EXPECT_FALSE(b.invertccitt);
         EXPECT_TRUE(b.decodeinvert);
         EXPECT_EQ(b.CCITTkparam, -1);
         EXPECT_EQ(b.precolumns, 8);
         EXPECT_EQ(b.filter, 3);
       }},
      {"the last filter decides", "/Filter [/ASCII85Decode /FlateDecode]",
       [](const TBild& b) {
         EXPECT_EQ(b.filter, 2);
         EXPECT_EQ(b.filters, (std::vector<std::string>{"/ASCII85Decode", "/FlateDecode"}));
       }},
      {"an unknown last filter gives none", "/Filter [/FlateDecode /ASCII85Decode]",
       [](const TBild& b) { EXPECT_EQ(b.filter, 0); }},
      {"filters through a reference", "/Filter 9 0 R", [](const TBild& b) { EXPECT_EQ(b.filter, 2); }},
      {"colour key", "/Mask [0 0 255 255 0 0]",
       [](const TBild& b) {
         EXPECT_TRUE(b.istransparent);
         EXPECT_EQ(b.transmaskvalues, 6);
         EXPECT_EQ(b.transmask[2], 255);
         EXPECT_FALSE(b.smasksetted);
       }},
      {"stencil mask by reference", "/Mask 8 0 R",
       [](const TBild& b) {
         EXPECT_TRUE(b.smasksetted);
         EXPECT_TRUE(b.smaskisnormalmask);
         EXPECT_EQ(b.smaskobj, 8);
       }},
      {"a matrix with a word keeps the identity", "/Subtype /Form /Matrix [2 0 x 1 0 0]",
       [](const TBild& b) {
         EXPECT_TRUE(b.isform);
         EXPECT_EQ(b.matrix.a, 1.0f);
         EXPECT_EQ(b.matrix.c, 0.0f);
       }},
      {"sizes given by reference", "/Width 10 0 R /Height 7 /BitsPerComponent x /ColorSpace /DeviceCMYK",
       [](const TBild& b) {
         EXPECT_EQ(b.width, 33);
         EXPECT_EQ(b.height, 7);
         EXPECT_EQ(b.bpp, 8);
         EXPECT_EQ(b.FarbMODE, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R "
        "/Resources << /XObject << "
        "/Im1 5 0 R >> >> >>");
    d.Add(minipdf::Stream("", "q 10 0 0 10 0 0 cm /Im1 Do Q"));
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image " + c.dict, "xxxx"));
    d.Add("");
    d.Add("");
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ImageMask true", "x"));
    d.Add("[/Fl]");
    d.Add("33");
    TempDir dir;
    TDocument form;
    Open(form, dir, d.Build(), true);
    const TBild* b = PictureOf(form, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->interpreted);
    c.check(*b);
  }
}

}  // namespace
