// Sections of a Word document: the section table and its property lists, the first section's
// page setup with the header and footer areas and their page rules, and the header and footer
// stories. A page size or margins no page can have (a hostile or damaged section) leave the
// default section's geometry in place.
#include <algorithm>

#include "convert/WordBytes.h"
#include "convert/WordImportModel.h"

namespace vellumor {

using namespace wordbytes;

namespace {

// 0.1 to 22 inches, in twips.
constexpr uint32_t kMinPageTwips = 144;
constexpr uint32_t kMaxPageTwips = 31680;

// The margins must leave some width and height: on a page 12240 wide, 1800 on both sides passes,
// while margins adding up to 12240 fail. The sums are 64-bit so that two huge margins cannot wrap
// to a small one. Header and footer distances are not tested here; ApplyPageSetup adjusts those.
bool PlausiblePage(const TWordSep& s) {
  return s.xaPage >= kMinPageTwips && s.xaPage <= kMaxPageTwips && s.yaPage >= kMinPageTwips &&
         s.yaPage <= kMaxPageTwips && static_cast<uint64_t>(s.dxaLeft) + s.dxaRight < s.xaPage &&
         static_cast<uint64_t>(s.dyaTop) + s.dyaBottom < s.yaPage;
}

}  // namespace

void TWordImportModel::ReadSectionTable(uint32_t fc, uint32_t lcb) {
  rd.sectioncps.clear();
  rd.sectionsepx.clear();
  if (lcb < 4 || !Has(rd.table, fc, lcb)) return;
  // The table has n + 1 positions of 4 bytes and n descriptors of 12, so lcb is 16n + 4. For lcb
  // 36 that is 2 sections, with their property offsets at bytes 14 and 26.
  const uint64_t n = (static_cast<uint64_t>(lcb) - 4) / 16;
  if (n == 0) return;
  const uint8_t* p = rd.table.data() + fc;
  for (uint64_t i = 0; i <= n; ++i) rd.sectioncps.push_back(Get32(p + 4 * i));
  for (uint64_t i = 0; i < n; ++i) rd.sectionsepx.push_back(Get32(p + 4 * (n + 1) + 12 * i + 2));
  rd.sectionssorted = NonDecreasing(rd.sectioncps);
}

// Stores the bare list of story boundaries: story s runs from entry s up to entry s + 1, counted
// from the start of the header text and not of the document.
void TWordImportModel::ReadHeaderTable(uint32_t fc, uint32_t lcb) {
  rd.headercps.clear();
  if (lcb < 4 || !Has(rd.table, fc, lcb)) return;
  const uint64_t n = (static_cast<uint64_t>(lcb) - 4) / 4;
  const uint8_t* p = rd.table.data() + fc;
  for (uint64_t i = 0; i <= n; ++i) rd.headercps.push_back(Get32(p + 4 * i));
}

void TWordImportModel::ResetSectionProperties() {
  rd.defaultsep = TWordSep{};
  rd.sep = rd.defaultsep;
}

// True only when cp is the first character of its section. The properties are rebuilt from the
// defaults, so nothing carries over from the section before. A property list that is absent
// (0xFFFFFFFF) or reaches past the stream leaves the defaults; when no section holds cp, rd.sep is
// not touched.
bool TWordImportModel::ApplySectionAt(uint32_t cp) {
  const int64_t i = LastSpanHolding(rd.sectioncps, rd.sectionssorted, cp);
  if (i < 0) return false;
  rd.sep = rd.defaultsep;
  const bool starts = cp == rd.sectioncps[static_cast<size_t>(i)];
  const uint32_t fcSepx = rd.sectionsepx[static_cast<size_t>(i)];
  uint16_t cb = 0;
  if (fcSepx != 0xFFFFFFFFu && U16(rd.worddocument, fcSepx, cb) && Has(rd.worddocument, fcSepx + 2ull, cb))
    ApplySprms(rd.worddocument.data() + fcSepx + 2, cb);
  return starts;
}

void TWordImportModel::ApplyPageSetup() {
  const TWordSep& s = PlausiblePage(rd.sep) ? rd.sep : rd.defaultsep;
  pagewidthmm = ImportTwipsToMm(s.xaPage);
  pageheightmm = ImportTwipsToMm(s.yaPage);
  // Areas 0 to 6 are used below; with fewer, only the page size is set.
  if (feldanz < 7) return;
  TFeld& body = felder[0];
  body.marginleft = ImportTwipsToMm(s.dxaLeft);
  body.margintop = ImportTwipsToMm(s.dyaTop);
  body.marginright = ImportTwipsToMm(s.dxaRight);
  body.marginbottom = ImportTwipsToMm(s.dyaBottom);
  constexpr double kFallback = kImportMmPerInch * 18 / 35;
  double h = ImportTwipsToMm(s.dyaHdrTop);
  // A header that would start less than 1 mm above the body, or below its top, is moved to 18/35
  // inch (about 13 mm) above it: with a top margin of 20 and a header at 19.5, h becomes about
  // 6.9. The footer follows the same rule.
  if (h + 1 > body.margintop) h = body.margintop - kFallback;
  double f = ImportTwipsToMm(s.dyaHdrBottom);
  if (f + 1 > body.marginbottom) f = body.marginbottom - kFallback;
  for (int a : {1, 3, 5}) {
    TFeld& hd = felder[static_cast<size_t>(a)];
    hd.margintop = h;
    hd.y2 = body.margintop - 0.5;
    hd.marginleft = body.marginleft;
    hd.marginright = body.marginright;
  }
  for (int a : {2, 4, 6}) {
    TFeld& ft = felder[static_cast<size_t>(a)];
    ft.marginbottom = f;
    ft.y1 = body.marginbottom - 0.5;
    ft.marginleft = body.marginleft;
    ft.marginright = body.marginright;
  }
  SetPrinterProps();
  static constexpr uint8_t kOnall[4][3] = {{99, 99, 1}, {0, 99, 2}, {99, 3, 4}, {0, 5, 6}};
  // Taken from rd.sep and not from s, so the title page setting counts even when the geometry was
  // refused. A title page without facing pages gives row 1: areas 1 and 2 get 0, areas 3 and 4 get
  // 99, areas 5 and 6 get 2.
  const int row = (rd.sep.fTitlePage ? 1 : 0) + (rd.fFacingPages ? 2 : 0);
  for (int pair = 0; pair < 3; ++pair) {
    felder[static_cast<size_t>(1 + 2 * pair)].onall = kOnall[row][pair];
    felder[static_cast<size_t>(2 + 2 * pair)].onall = kOnall[row][pair];
  }
}

void TWordImportModel::MoveToAreaEnd(int32_t area) {
  if (area < 0 || area >= feldanz) return;
  cfeld = area;
  TFeld& f = felder[static_cast<size_t>(area)];
  // An area without lines gets one first, as czeile would otherwise become -1 and index outside
  // zeilen.
  if (f.anzzeilen == 0) InsertNewLine(area, 0);
  czeile = f.anzzeilen - 1;
  cchar = f.zeilen[static_cast<size_t>(czeile)].anz;
}

void TWordImportModel::ReadHeaderFooterStory(int32_t area, int32_t kind) {
  // The first six stories of the list are no page headers or footers, so kind 0 reads from entry 6
  // to entry 7. Only the first section's six stories are reached this way.
  const size_t s = static_cast<size_t>(kind) + 6;
  if (rd.headercps.size() < 2 || s >= rd.headercps.size() - 1) return;
  // Header text follows the body and the footnotes in the character positions. Equal boundaries
  // make last one less than first, and ReadStory then reads nothing.
  const int64_t base = static_cast<int64_t>(rd.ccpText) + rd.ccpFtn;
  MoveToAreaEnd(area);
  ReadStory(base + rd.headercps[s], base + static_cast<int64_t>(rd.headercps[s + 1]) - 1);
}

}  // namespace vellumor
