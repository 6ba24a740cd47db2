// Graphics states the program makes for new content: found or made by their pair of opacities,
// known to the interpreter on every page, written at every save as one object each and named in
// the /ExtGState resources of every page, however the page holds its resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "interpret/GraphicsStates.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Four pages, each holding its resources another way:
//   1 (obj 3): an indirect /Resources without /ExtGState;
//   2 (obj 4): a direct /Resources with a direct /ExtGState;
//   3 (obj 5): no /Resources at all;
//   4 (obj 6): /Resources inherited from a page-tree node, its /ExtGState a reference.
minipdf::Document FourPages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 12 0 R] /Count 4 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 9 0 R /Resources 7 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 11 0 R "
        "/Resources << /ExtGState << /GS1 10 0 R >> >> >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.Add("<< /Type /Page /Parent 12 0 R /MediaBox [0 0 200 200] /Contents 9 0 R >>");
  d.Add("<< /Font << /F1 8 0 R >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 10 Td (a) Tj ET"));
  d.Add("<< /Type /ExtGState /ca 1 /CA 1 >>");
  d.Add(minipdf::Stream("", "/GS1 gs 0 0 5 5 re f"));
  d.Add("<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 1 /Resources 13 0 R >>");
  d.Add("<< /ExtGState 14 0 R >>");
  d.Add("<< /GS2 10 0 R >>");
  return d;
}

struct TStatesDoc {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  bool Open(const std::string& bytes) {
    testsupport::WriteBytes(dir / "in.pdf", bytes);
    return doc.openthePDFnow(dir / "in.pdf");
  }
  void Change(uint32_t page, const std::string& content) {
    testsupport::SetPageContent(doc.pages[page], content);
    doc.pages[page].changed = true;
  }
  // Saves as a copy (the document keeps its source) and gives the file, checked by qpdf.
  fs::path Save(const std::string& name) { return testsupport::SaveCheckedCopy(doc, dir / name); }
};

// Per page, as qpdf reads the file: the names of its /ExtGState resources, then /ca and /CA of
// the state named /ExtG0; last, how many objects hold /ca 0.25 and /CA 0.5.
std::string StatesSeenByQpdf(const fs::path& pdf) {
  static const char* script = R"(
import json, sys
j = json.load(open(sys.argv[1]))
objs = j['qpdf'][1]
def get(o):
    for _ in range(50):
        if not (isinstance(o, str) and o.endswith(' R')):
            return o
        e = objs.get('obj:' + o)
        if e is None:
            return None
        o = e['value'] if 'value' in e else e['stream']['dict']
for p in j['pages']:
    page = get(p['object'])
    eg = get((get(page.get('/Resources')) or {}).get('/ExtGState')) or {}
    s = get(eg.get('/ExtG0')) or {}
    print(','.join(sorted(eg)), s.get('/ca'), s.get('/CA'))
print('objects', sum(1 for k, e in objs.items() if isinstance(e.get('value'), dict)
                     and e['value'].get('/ca') == 0.25 and e['value'].get('/CA') == 0.5))
)";
  const fs::path json = pdf.parent_path() / (pdf.stem().string() + ".json");
  testsupport::WriteBytes(json, testsupport::Run({"qpdf", "--json=2", pdf.string()}).out);
  return testsupport::Run({"python3", "-c", script, json.string()}).out;
}

const char* const kFourPagesSeen =
    "/ExtG0 0.25 0.5\n"
    "/ExtG0,/GS1 0.25 0.5\n"
    "/ExtG0 0.25 0.5\n"
    "/ExtG0,/GS2 0.25 0.5\n"
    "objects 1\n";

// The file with its /ID masked: two saves differ only there.
std::string WithoutId(const fs::path& pdf) {
  return testsupport::RegexReplace(testsupport::ReadText(pdf), "/ID \\[ <[0-9A-F]+><[0-9A-F]+> \\]", "/ID");
}

// The transparency in force for the first path of page (1-based) painted under a graphics state,
// after interpreting the page; none when no path is.
std::optional<TGStateCombination> FirstPathState(TDocument& doc, uint32_t page) {
  if (!InterpretPageForCommand(doc, page - 1)) return std::nullopt;
  for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
    const ttext& o = doc.texte[i];
    if (o.page == static_cast<int32_t>(page) && o.objtyp == kObjPath && o.gstatenr != 0)
      return GStateInForce(doc.GStates, &doc.gscombined, o.gstatenr);
  }
  return std::nullopt;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c & 0xFF);
  return out;
}

}  // namespace

TEST(CreatedGStates, FoundByTheirPairOrMadeUnderTheLowestFreeName) {
  // Read states /ExtG0 and /ExtG2 (the one dictionary, /ca 0.5 /CA 0.5) block their names and
  // are never reused.
  minipdf::Document d = minipdf::Pages(1);
  d.objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                 "/Resources << /ExtGState << /ExtG0 5 0 R /ExtG2 5 0 R >> >> >>";
  d.Add(minipdf::Stream("", "/ExtG0 gs /ExtG2 gs"));
  d.Add("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
  TStatesDoc s;
  ASSERT_TRUE(s.Open(d.Build()));
  struct Step {
    float salpha, alpha;
    const char16_t* name;
  } steps[] = {
      {0.5f, 0.5f, u"/ExtG1"},   // a read state with the pair is not reused
      {0.5f, 0.5f, u"/ExtG1"},   // the made one is
      {0.5f, 0.25f, u"/ExtG3"},  // stroke and fill are told apart
      {0.25f, 0.5f, u"/ExtG4"},
      {1, 1, u"/ExtG5"},         // full opacity still makes a state
      {0.25f, 0.5f, u"/ExtG4"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testsupport::ShowUtf16(st.name));
    EXPECT_EQ(s.doc.AddGState(st.salpha, st.alpha), st.name);
  }
  const fs::path out = s.Save("out.pdf");
  const std::string file = testsupport::ReadText(out);
  EXPECT_NE(file.find("<</ca 0.25 /CA 0.5\r>>\rendobj"), std::string::npos) << "the object's lines";
  EXPECT_NE(file.find("<</ca 1 /CA 1\r>>\rendobj"), std::string::npos);
  // The page's dictionary: the made states first, then the kept ones.
  const testsupport::TextPattern names("/ExtGState << /ExtG1 (\\d+) 0 R /ExtG3 (\\d+) 0 R /ExtG4 (\\d+) 0 R /ExtG5 (\\d+) 0 R "
                                       "/ExtG0 5 0 R /ExtG2 5 0 R >>");
  EXPECT_TRUE(names.FoundIn(file));
}

TEST(CreatedGStates, WrittenAndNamedOnEveryPageAtEverySave) {
  TStatesDoc s;
  ASSERT_TRUE(s.Open(FourPages().Build()));
  const std::u16string name = s.doc.AddGState(0.5f, 0.25f);
  ASSERT_EQ(name, u"/ExtG0");
  // New content on a page with resources and on one without: the interpreter knows the state on both.
  s.Change(0, "q /ExtG0 gs 1 0 0 rg 0 0 100 100 re f Q");
  s.Change(2, "q " + Narrow(s.doc.AddGState(0.5f, 0.25f)) + " gs 0 0 1 rg 0 0 50 50 re f Q");
  for (uint32_t page : {1u, 3u}) {
    SCOPED_TRACE(page);
    const auto state = FirstPathState(s.doc, page);
    ASSERT_TRUE(state.has_value());
    EXPECT_FLOAT_EQ(state->alpha, 0.25f);
    EXPECT_FLOAT_EQ(state->salpha, 0.5f);
  }

  const fs::path first = s.Save("first.pdf");
  EXPECT_EQ(StatesSeenByQpdf(first), kFourPagesSeen);
  // Poppler paints the red square a quarter opaque over white.
  const testsupport::TPopplerPage r = testsupport::PopplerPage(first, s.dir.path());
  ASSERT_GT(r.w, 0);
  const uint32_t inside = r.AtPagePoint(50, 50);
  EXPECT_EQ(inside >> 16, 255u);
  EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xFF), 191, 3);
  EXPECT_NEAR(static_cast<int>(inside & 0xFF), 191, 3);
  EXPECT_EQ(r.AtPagePoint(150, 150), 0xFFFFFFu);

  // The state stays with the document: the next save writes it again, the same way.
  const fs::path second = s.Save("second.pdf");
  EXPECT_EQ(StatesSeenByQpdf(second), kFourPagesSeen);
  EXPECT_EQ(WithoutId(second), WithoutId(first));

  // Read back, it is a state of the file under its name, applied where the content sets it.
  testsupport::TRecordingDocument back;
  ASSERT_TRUE(back.openthePDFnow(first));
  const auto state = FirstPathState(back, 1);
  ASSERT_TRUE(state.has_value());
  EXPECT_FLOAT_EQ(state->alpha, 0.25f);
  EXPECT_FLOAT_EQ(state->salpha, 0.5f);
  bool named = false;
  for (uint32_t i = 0; i < back.GStates.Count(); ++i) {
    const TGStateRec& g = back.GStates[i];
    EXPECT_FALSE(g.created);
    for (uint32_t u = 0; g.pages && u < g.pages->Count(); ++u)
      named = named || ((*g.pages)[u].name == u"/ExtG0" && g.alpha == 0.25f && g.salpha == 0.5f);
  }
  EXPECT_TRUE(named);
}
