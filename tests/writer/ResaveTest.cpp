// Saving a file this writer made, again and again: each save writes every object once, so the
// file does not grow with the number of saves. The /Annots arrays are written over the ones the
// file has, and the form's default fonts are written only when an appearance names them. The
// oracle is qpdf: its check, the objects it lists, and which of them the trailer reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The objects of a file as qpdf lists them, those nothing reaches from the trailer, and those
// named but missing from the cross-reference table (qpdf --check reads them as null, silently).
struct TObjectCensus {
  bool ok = false;
  std::vector<std::string> objects;    // "n g", in qpdf's order
  std::vector<std::string> unreached;  // "n g"
  std::vector<std::string> dangling;   // "n g"
};

TObjectCensus Census(const fs::path& file) {
  TObjectCensus census;
  const testsupport::CommandResult r = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", file.string()});
  if (r.status != 0 && r.status != 3) return census;
  // Each object of the second element of "qpdf" opens on a line of its own, six spaces in;
  // a reference is a JSON string "n g R" (strings of the file are written "u:..." or "b:...").
  std::map<std::string, std::set<std::string>> refs;
  std::string current;
  const testsupport::TextPattern key(R"re(^      "(obj:(\d+ \d+) R|trailer)": )re");
  const testsupport::TextPattern ref(R"re("(\d+ \d+) R")re");
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (const auto m = key.Search(line)) {
      current = (*m)[1] == "trailer" ? "trailer" : std::string((*m)[2]);
      if (current != "trailer") census.objects.push_back(current);
      refs[current];
      continue;
    }
    if (current.empty()) continue;
    for (const auto& m : ref.All(line)) refs[current].insert(m[1]);
  }
  if (!refs.count("trailer")) return census;
  std::set<std::string> reached;
  std::vector<std::string> work{"trailer"};
  while (!work.empty()) {
    const std::string n = work.back();
    work.pop_back();
    if (!reached.insert(n).second) continue;
    const auto at = refs.find(n);
    if (at != refs.end()) work.insert(work.end(), at->second.begin(), at->second.end());
  }
  std::set<std::string> stored;
  const std::string xref = testsupport::Run({"qpdf", "--show-xref", file.string()}).out;
  for (const auto& m : testsupport::TextPattern(R"re((?:^|\n)(\d+)/(\d+): )re").All(xref))
    stored.insert(std::string(m[1]) + " " + std::string(m[2]));
  for (const std::string& n : census.objects) {
    if (!reached.count(n)) census.unreached.push_back(n);
    if (!stored.count(n)) census.dangling.push_back(n);
  }
  census.ok = !stored.empty();
  return census;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

// A form with a text field that has its appearance, a note and a link; page 1 names its
// annotations through an array object, page 2 in place.
minipdf::Document FormAndAnnotations() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> /Annots 6 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources << >> /Annots [10 0 R] >>");
  d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
  d.Add("[7 0 R 11 0 R]");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Smith) /Rect [10 150 110 170] /F 4 "
        "/DA (/Helv 10 Tf 0 g) /AP << /N 8 0 R >> /P 3 0 R >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /Helv 12 0 R >> >>",
                        "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (Smith) Tj ET EMC"));
  d.Add("<< /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 12 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 1] /Dest [3 0 R /XYZ 0 200 0] >>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [200 150 220 170] /Contents (a note) /C [1 1 0] >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d;
}

// A widget made in the program on page p, as the form tools make one.
TComment& NewField(TDocument& doc, uint32_t p, const std::u16string& type, int32_t ff, const std::u16string& name,
                   float y) {
  doc.apage = &doc.pages[p];
  TComment& c = *doc.pages[p].annots->Add();
  CreateCommentLists(c, doc.CommentBindings());
  c.kind = 7;
  c.flex = doc.getnewflex();
  c.x1 = 2.5f;
  c.y1 = y;
  c.x2 = 3.2f;
  c.y2 = y + 0.3f;
  c.flags = 4;
  c.formtype = type;
  c.ffflags = ff;
  c.caption = name;
  c.captionsetted = true;
  return c;
}

// The first page of a file at 36 dpi, as Poppler paints it.
std::string Render(const fs::path& file, const fs::path& stem) {
  testsupport::Run({"pdftoppm", "-r", "36", "-png", "-singlefile", file.string(), stem.string()});
  return ReadText(fs::path(stem.string() + ".png"));
}

// The fields qpdf reads: full name and value, in its order.
std::vector<std::string> FieldValues(const fs::path& file) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  std::vector<std::string> fields;
  for (const auto& m : testsupport::TextPattern(R"re("fullname": "([^"]*)")re").All(json)) fields.push_back(m[1]);
  for (const auto& m : testsupport::TextPattern(R"re("value": ("[^"]*"|null|\[))re").All(json)) fields.push_back(m[1]);
  return fields;
}

// A file from labelled objects: "{label}" in a body becomes that object's reference, so a fixture
// can name objects further down. Objects are numbered in the order given.
std::string Labelled(const std::vector<std::pair<std::string, std::string>>& objects) {
  std::map<std::string, int> numbers;
  for (size_t i = 0; i < objects.size(); ++i) numbers[objects[i].first] = static_cast<int>(i + 1);
  minipdf::Document d;
  for (const auto& [label, body] : objects) {
    std::string text = body;
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
      const size_t end = text.find('}', at);
      const auto n = numbers.find(text.substr(at + 1, end - at - 1));
      if (end == std::string::npos || n == numbers.end()) break;
      const std::string ref = std::to_string(n->second) + " 0 R";
      text.replace(at, end + 1 - at, ref);
      at += ref.size();
    }
    d.Add(text);
  }
  d.root = numbers["catalog"];
  return d.Build();
}

// A form whose fields' appearance streams are named from elsewhere too: a stream of one widget
// that another shows as its normal or down look, a push button's down look that is also its
// icon (/MK /I), a stream the page draws, one a watermark shows, an /AP of its own object.
std::string SharedStreamsForm() {
  auto look = [](const std::string& word) {
    return minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /Helv {helv} >> >>",
                           "/Tx BMC BT /Helv 10 Tf 2 6 Td (" + word + ") Tj ET EMC");
  };
  auto widget = [](const std::string& name, int row, const std::string& rest) {
    const int x = row < 6 ? 10 : 210, y = 370 - (row % 6) * 40;
    return "<< /Type /Annot /Subtype /Widget /T (" + name + ") /Rect [" + std::to_string(x) + " " + std::to_string(y) +
           " " + std::to_string(x + 100) + " " + std::to_string(y + 20) + "] /F 4 /P {page} /DA (/Helv 10 Tf 0 g) " +
           rest + " >>";
  };
  return Labelled({
      {"catalog", "<< /Type /Catalog /Pages {pages} /AcroForm {form} >>"},
      {"pages", "<< /Type /Pages /Kids [{page}] /Count 1 >>"},
      {"page", "<< /Type /Page /Parent {pages} /MediaBox [0 0 400 400] /Contents {content} "
               "/Resources << /XObject << /Lb {label.n} >> >> /Annots [{name} {city} {town} {zip} {agree} {size} "
               "{go} {stop} {memo} {label} {mark} {phone}] >>"},
      {"content", minipdf::Stream("", "q 1 0 0 1 150 10 cm /Lb Do Q")},
      {"form", "<< /Fields [{name} {city} {town} {zip} {agree} {size} {go} {stop} {memo} {label} {phone}] "
               "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv {helv} /ZaDb {zadb} >> >> >>"},
      {"helv", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      {"zadb", "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
      {"name", widget("name", 0, "/FT /Tx /V (Smith) /AP << /N {name.n} >>")},
      {"name.n", look("Smith")},
      {"city", widget("city", 1, "/FT /Tx /V (Paris) /AP << /N {city.n} >>")},
      {"city.n", look("Paris")},
      {"town", widget("town", 2, "/FT /Tx /V (Paris) /AP << /N {city.n} /D {zip.n} >>")},
      {"zip", widget("zip", 3, "/FT /Tx /V (75001) /AP << /N {zip.n} >>")},
      {"zip.n", look("75001")},
      {"agree", widget("agree", 4, "/FT /Btn /V /Off /AS /Off /MK << /CA (4) >> /AP << /N << /Yes {agree.yes} >> >>")},
      {"agree.yes", minipdf::Stream("/Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /ZaDb {zadb} >> >>",
                                    "BT /ZaDb 12 Tf 2 4 Td (4) Tj ET")},
      {"size", widget("size", 5, "/FT /Ch /Ff 131072 /Opt [(small) (medium) (large)] /V (small) /AP << /N {size.n} >>")},
      {"size.n", look("small")},
      {"go", widget("go", 6, "/FT /Btn /Ff 65536 /MK << /CA (Go) /I {go.icon} >> /AP << /N {go.n} /D {go.icon} >>")},
      {"go.n", look("Go")},
      {"go.icon", look("icon")},
      {"stop", widget("stop", 7, "/FT /Btn /Ff 65536 /MK << /CA (Stop) >> /AP << /N {stop.n} /D {stop.d} >>")},
      {"stop.n", look("Stop")},
      {"stop.d", look("pressed")},
      {"memo", widget("memo", 8, "/FT /Tx /V (memo) /AP {memo.ap}")},
      {"memo.ap", "<< /N {memo.n} >>"},
      {"memo.n", look("memo")},
      {"label", widget("label", 9, "/FT /Tx /V (label) /AP << /N {label.n} >>")},
      {"label.n", look("label")},
      {"mark", "<< /Type /Annot /Subtype /Watermark /Rect [210 10 310 30] /F 4 /AP << /N {phone.n} >> >>"},
      {"phone", widget("phone", 10, "/FT /Tx /V (555) /AP << /N {phone.n} >>")},
      {"phone.n", look("555")},
  });
}

// The first widget with partial name `name`.
TComment* FieldNamed(TDocument& doc, const std::u16string& name) {
  for (uint32_t p = 0; p < doc.pages.Count(); ++p)
    for (uint32_t a = 0; doc.pages[p].annots && a < doc.pages[p].annots->Count(); ++a) {
      TComment& c = (*doc.pages[p].annots)[a];
      if (c.kind == 7 && c.captionsetted && c.caption == name) {
        doc.apage = &doc.pages[p];
        return &c;
      }
    }
  return nullptr;
}

// What qpdf keeps when it writes the file anew: the objects the trailer reaches, streams decoded.
std::string ReachedText(const fs::path& file, const fs::path& scratch) {
  testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", "--decode-level=generalized", file.string(),
                    scratch.string()});
  return ReadText(scratch);
}

// The value qpdf reads for the field `fullname` ("u:text", "/Name" or null).
std::string FieldValue(const fs::path& file, const std::string& fullname) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", file.string()}).out;
  const auto m = testsupport::RegexSearch(json, R"re("fullname": ")re" + fullname + R"re(",[^}]*?"value": ("[^"]*"|null))re");
  return m ? (*m)[1] : "missing";
}

}  // namespace

TEST(ResaveQpdf, EverySaveOfOwnOutputWritesEachObjectOnce) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  struct Case {
    const char* what;
    minipdf::Document source;  // used when file is empty
    std::string file;          // a corpus file
    bool addfields;            // a check box and a push button made in the first session
    bool formfonts;            // the first save writes the form's default fonts
  };
  const std::vector<Case> cases = {
      {"no annotations", [] {
         minipdf::Document d;
         d.Add("<< /Type /Catalog /Pages 2 0 R >>");
         d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << >> >>");
         d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
         return d;
       }(), "", false, false},
      // The reader sets the outline root aside when the load-error flag is up (here for the
      // page's resources): each save writes the root over the one the catalog names, not beside.
      {"outline set aside", [] {
         minipdf::Document d;
         d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
         d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font <13> >> >>");
         d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
         d.Add("<< /Type /Outlines /Count 0 >>");
         return d;
       }(), "", false, false},
      // Bookmarks, one with children: the items keep their numbers, so /Size stays where it is.
      {"bookmarks", [] {
         minipdf::Document d;
         d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
         d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << >> >>");
         d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
         d.Add("<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 3 >>");
         d.Add("<< /Title (One) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /XYZ 0 200 null] >>");
         d.Add("<< /Title (Two) /Parent 5 0 R /Prev 6 0 R /First 8 0 R /Last 8 0 R /Count 1 >>");
         d.Add("<< /Title (Two a) /Parent 7 0 R /Dest [3 0 R /Fit] >>");
         return d;
       }(), "", false, false},
      {"form and annotations", FormAndAnnotations(), "", false, false},
      // Pages copied from one file: each annotation object is written once, save after save.
      {"annotations listed on several pages", [] {
         minipdf::Document d;
         d.Add("<< /Type /Catalog /Pages 2 0 R >>");
         d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
         for (int p = 0; p < 3; ++p)
           d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 6 0 R /Resources << >> "
                 "/Annots [7 0 R 8 0 R 9 0 R 10 0 R] >>");
         d.Add(minipdf::Stream("", "0 0 m 100 100 l S"));
         d.Add("<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Border [0 0 1] /Dest [3 0 R /XYZ 0 200 0] >>");
         d.Add("<< /Type /Annot /Subtype /Highlight /Rect [60 60 120 80] /QuadPoints [60 80 120 80 60 60 120 60] "
               "/C [1 1 0] /F 4 >>");
         d.Add("<< /Type /Annot /Subtype /Text /Rect [200 150 220 170] /Contents (a note) /Popup 10 0 R >>");
         d.Add("<< /Type /Annot /Subtype /Popup /Rect [200 60 290 140] /Parent 9 0 R >>");
         return d;
       }(), "", false, false},
      {"fields made in the program", FormAndAnnotations(), "", true, true},
      {"LibreOffice form", {}, "py-pdf/012-libreoffice-form_libreoffice-form.pdf", false, false},
      {"annotated file", {}, "py-pdf/024-annotations_annotated_pdf.pdf", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    fs::path in = dir / "in.pdf";
    if (k.file.empty()) {
      WriteBytes(in, k.source.Build());
    } else {
      in = fs::path(VELLUMOR_CORPUS) / k.file;
      if (!fs::exists(in)) {
        ADD_FAILURE() << in << " missing";
        continue;
      }
    }
    size_t first = 0;
    std::string render, second;
    std::vector<std::string> fields;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const fs::path out = dir / ("round" + std::to_string(round) + ".pdf");
      {
        testsupport::TRecordingDocument doc;
        ASSERT_TRUE(doc.openthePDFnow(in));
        if (k.addfields && round == 1) {
          NewField(doc, 0, u"/Btn", 0, u"agree", 0.5f).ischecked = true;
          NewField(doc, 0, u"/Btn", 0x10000, u"send", 1.0f).ca = u"Send";
        }
        ASSERT_EQ(doc.SavePDFNEW(out), 1);
      }
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0) << "qpdf --check " << out;
      const TObjectCensus census = Census(out);
      ASSERT_TRUE(census.ok) << out;
      EXPECT_TRUE(census.unreached.empty()) << "objects nothing names: " << Joined(census.unreached);
      EXPECT_TRUE(census.dangling.empty()) << "named, not in the file: " << Joined(census.dangling);
      const std::string picture = Render(out, dir / ("page" + std::to_string(round)));
      EXPECT_FALSE(picture.empty());
      // Only what an appearance names: the check box's ZapfDingbats, the push button's Helvetica.
      const std::string bytes = ReadText(out);
      if (round == 1) {
        EXPECT_EQ(bytes.find("/Name /Helv") != std::string::npos, k.formfonts);
        EXPECT_EQ(bytes.find("/Name /ZaDb") != std::string::npos, k.formfonts);
      }
      // A save of a save of ours, unchanged, writes the same bytes but for the document ID.
      const std::string masked = testsupport::RegexReplace(bytes, R"re(/ID \[[^\]]*\])re", "/ID");
      if (round == 2) second = masked;
      if (round == 3) {
        EXPECT_TRUE(masked == second) << "the third save differs from the second";
      }
      if (round == 1) {
        first = census.objects.size();
        render = picture;
        fields = FieldValues(out);
      } else {
        EXPECT_EQ(census.objects.size(), first) << Joined(census.objects);
        EXPECT_EQ(picture, render) << "page 1 painted differently after save " << round;
        EXPECT_EQ(FieldValues(out), fields);
      }
      in = out;
    }
  }
}

// Fields changed and saved again and again: the stream a new look replaces goes with the save,
// and so do the fonts and resources only it named, unless something the file keeps still names
// them; nothing is left unnamed or named but missing, and the object count stays flat. Every
// text and choice value and every caption shows in MuPDF's reading of the page, the one before
// nowhere.
TEST(ResaveQpdf, ChangedFieldsLeaveNoStreamBehind) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("mutool")) GTEST_SKIP() << "qpdf or mutool missing";
  struct Edit {
    const char* field;
    std::function<void(TDocument&, TComment&, int)> change;
    std::function<std::string(int)> value;  // what qpdf reads after save `round`
    std::vector<std::string> kept;          // words of streams the file still names
    std::function<std::string(int)> label = nullptr;  // a push button's caption after save `round`
  };
  auto text = [](const std::string& stem) {
    return [stem](TDocument& doc, TComment& c, int round) {
      doc.acom = &c;
      const std::string v = stem + std::to_string(round);
      doc.SetCommentText(false, std::u16string(v.begin(), v.end()));
      c.comchanged = true;
    };
  };
  auto typed = [](const std::string& stem) {
    return [stem](int round) { return "\"u:" + stem + std::to_string(round) + "\""; };
  };
  auto choice = [](const std::u16string& odd, const std::u16string& even) {
    return [odd, even](TDocument& doc, TComment& c, int round) {
      doc.acom = &c;
      doc.SetCommentText(false, round % 2 == 1 ? odd : even);
      c.comchanged = true;
    };
  };
  auto chosen = [](const std::string& odd, const std::string& even) {
    return [odd, even](int round) { return "\"u:" + (round % 2 == 1 ? odd : even) + "\""; };
  };
  auto check = [](TDocument&, TComment& c, int round) {
    c.ischecked = round % 2 == 1;
    c.comchanged = true;
  };
  auto checked = [](const std::string& on) {
    return [on](int round) { return "\"" + (round % 2 == 1 ? on : std::string("/Off")) + "\""; };
  };
  auto caption = [](const std::string& stem) {
    return [stem](TDocument&, TComment& c, int round) {
      const std::string v = stem + std::to_string(round);
      c.ca = std::u16string(v.begin(), v.end());
      c.comchanged = true;
    };
  };
  auto none = [](int) { return std::string("null"); };
  auto captioned = [](const std::string& stem) {
    return [stem](int round) { return stem + std::to_string(round); };
  };
  struct Case {
    const char* what;
    std::string file;                 // a corpus file; the shared-streams form when empty
    std::vector<Edit> edits;
    std::vector<std::string> before;  // values of the source no save shows
  };
  // Push buttons are rebuilt at every save: the look each replaces takes along the form font and
  // the resources only it named.
  const std::vector<Case> cases = {
      {"shared streams", "",
       {{"name", text("Jones "), typed("Jones "), {}},
        {"city", text("Lyon "), typed("Lyon "), {"(Paris) Tj"}},  // town's normal look
        {"zip", text("6900"), typed("6900"), {"(75001) Tj"}},     // town's down look
        {"agree", check, checked("/Yes"), {"(4) Tj"}},
        {"size", choice(u"medium", u"large"), chosen("medium", "large"), {}},
        {"go", caption("Run "), none, {"(icon) Tj"}, captioned("Run ")},  // its own /MK icon
        {"stop", caption("Halt "), none, {}, captioned("Halt ")},
        {"memo", text("note "), typed("note "), {}},               // /AP in an object of its own
        {"label", text("tag "), typed("tag "), {"(label) Tj"}},    // drawn by the page
        {"phone", text("556-"), typed("556-"), {"(555) Tj"}}},     // shown by a watermark
       {"Smith"}},
      {"LibreOffice form", "py-pdf/012-libreoffice-form_libreoffice-form.pdf",
       {{"First Name", text("Carol "), typed("Carol "), {}},
        {"Nationality", choice(u"German", u"French"), chosen("German", "French"), {}},
        {"gdpr", check, checked("/Yes"), {}}},
       {"Alice"}},
      // A field without a look: the first save makes one, the next rebuild it.
      {"pdfLaTeX form", "py-pdf/010-pdflatex-forms_pdflatex-forms.pdf",
       {{"Name", text("Dave "), typed("Dave "), {}},
        {"Check", check, checked("/Yes"), {}},
        {"Submit", caption("Send "), none, {}, captioned("Send ")}},  // its look's own font goes
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    fs::path in = dir / "in.pdf";
    if (k.file.empty()) {
      WriteBytes(in, SharedStreamsForm());
      ASSERT_EQ(testsupport::Run({"qpdf", "--check", in.string()}).status, 0);
    } else {
      in = fs::path(VELLUMOR_CORPUS) / k.file;
      if (!fs::exists(in)) {
        ADD_FAILURE() << in << " missing";
        continue;
      }
    }
    // Objects the source has and names nowhere stay, as a save without changes keeps them.
    std::string unnamed;
    {
      testsupport::TRecordingDocument doc;
      ASSERT_TRUE(doc.openthePDFnow(in));
      ASSERT_EQ(doc.SavePDFNEW(dir / "unchanged.pdf"), 1);
      const TObjectCensus census = Census(dir / "unchanged.pdf");
      ASSERT_TRUE(census.ok);
      unnamed = Joined(census.unreached);
    }
    size_t first = 0;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const fs::path out = dir / ("round" + std::to_string(round) + ".pdf");
      {
        testsupport::TRecordingDocument doc;
        ASSERT_TRUE(doc.openthePDFnow(in));
        for (const Edit& e : k.edits) {
          const std::string name = e.field;
          TComment* c = FieldNamed(doc, std::u16string(name.begin(), name.end()));
          ASSERT_NE(c, nullptr) << e.field;
          e.change(doc, *c, round);
        }
        ASSERT_EQ(doc.SavePDFNEW(out), 1);
      }
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0) << "qpdf --check " << out;
      const TObjectCensus census = Census(out);
      ASSERT_TRUE(census.ok) << out;
      EXPECT_EQ(Joined(census.unreached), unnamed) << "objects nothing names";
      EXPECT_TRUE(census.dangling.empty()) << "named, not in the file: " << Joined(census.dangling);
      if (round == 1) first = census.objects.size();
      EXPECT_EQ(census.objects.size(), first) << Joined(census.objects);
      const std::string reached = ReachedText(out, dir / "qdf.pdf");
      const std::string shown = testsupport::Run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", out.string()}).out;
      for (const Edit& e : k.edits) {
        SCOPED_TRACE(e.field);
        EXPECT_EQ(FieldValue(out, e.field), e.value(round));
        for (const std::string& word : e.kept) EXPECT_NE(reached.find(word), std::string::npos) << word << " went";
        const std::string now = e.value(round), before = e.value(round - 1);
        auto words = [&](const std::string& value, int r) {
          if (e.label) return e.label(r);
          return value.starts_with("\"u:") ? value.substr(3, value.size() - 4) : std::string();
        };
        const std::string said = words(now, round), earlier = words(before, round - 1);
        if (said.empty()) continue;
        EXPECT_NE(shown.find(said), std::string::npos) << said << "\n" << shown;
        if (round > 1 && earlier != said) {
          EXPECT_EQ(shown.find(earlier), std::string::npos) << earlier << "\n" << shown;
        }
      }
      for (const std::string& old : k.before) EXPECT_EQ(shown.find(old), std::string::npos) << old << "\n" << shown;
      in = out;
    }
  }
}
