// Paragraph and character properties of a Word document: the bin tables with their 512-byte
// property pages (FKPs), the stylesheet, and the property lists (SPRMs) applied to the working
// PAP, CHP, SEP and table state.
//
// Every count inside a page or an operand is checked against the bytes that are there: a page
// claims up to 255 runs but only about a hundred fit, a tab list or table definition names its
// own length, and a character style may name itself.
#include <algorithm>
#include <cstdlib>

#include "convert/WordBytes.h"
#include "convert/WordImportModel.h"

namespace vellumor {

using namespace wordbytes;

namespace {

// Page numbers in the bin tables count in this unit, so page 3 starts at byte 1536 of the
// WordDocument stream.
constexpr size_t kPageBytes = 512;
constexpr uint16_t sprmTDefTable = 0xD608;

// The value 0x81 inverts the bit as it stands in the working flags, so the result depends on what
// was applied before. Values other than 0, 1 and 0x81 change nothing.
void ToggleSprmBit(uint8_t& flags, uint8_t bit, uint8_t value) {
  if (value == 0)
    flags = static_cast<uint8_t>(flags & ~bit);
  else if (value == 1)
    flags = static_cast<uint8_t>(flags | bit);
  else if (value == 0x81)
    flags = static_cast<uint8_t>(flags ^ bit);
}

// The top three bits of the code give the operand size: 0x4A43 >> 13 is 2, so two bytes, and
// 0x6A03 >> 13 is 3, so four. Group 6 carries its own length, which ApplySprms reads instead.
size_t FixedOperandSize(uint16_t sprm) {
  switch (sprm >> 13) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4:
    case 5: return 2;
    case 7: return 3;
    default: return 0;
  }
}

}  // namespace

// The table is n+1 file positions followed by n page numbers, 8n+4 bytes in all: an lcb of 28
// gives n = 3, with the page numbers starting at byte 16.
void TWordImportModel::ReadBinTable(uint32_t fc, uint32_t lcb, TWordBinTable& result) {
  result = TWordBinTable{};
  // The result is already emptied here, so an unreadable table has no pages and LoadRunProperties
  // returns without loading. The test for 4 also keeps the subtraction below from wrapping.
  if (lcb < 4 || !Has(rd.table, fc, lcb)) return;
  const uint64_t n = (static_cast<uint64_t>(lcb) - 4) / 8;
  const uint8_t* p = rd.table.data() + fc;
  result.fcs.resize(n + 1);
  result.pagenumbers.resize(n);
  result.pages.resize(n, nullptr);
  for (uint64_t i = 0; i <= n; ++i) result.fcs[i] = Get32(p + 4 * i);
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t pn = Get32(p + 4 * (n + 1) + 4 * i);
    result.pagenumbers[i] = pn;
    const uint64_t at = static_cast<uint64_t>(pn) * kPageBytes;
    if (!Has(rd.worddocument, at, kPageBytes)) continue;  // a page outside the stream holds nothing
    auto found = result.store.find(pn);
    // Several entries may name the same page; it is copied once and shared.
    if (found == result.store.end()) {
      std::array<uint8_t, 512> page;
      std::copy_n(rd.worddocument.begin() + static_cast<int64_t>(at), kPageBytes, page.begin());
      found = result.store.emplace(pn, page).first;
    }
    // The pointer leads into this result's own store, which must therefore outlive it. Entries
    // skipped above stay null, and LoadRunProperties passes over them.
    result.pages[i] = &found->second;
  }
}

// Besides growing the list, this overwrites the working PAP and CHP with those of style i, so
// anything still needed from them must be saved first.
void TWordImportModel::EnsureStyle(uint32_t i) {
  if (rd.styles.size() < static_cast<size_t>(i) + 1) rd.styles.resize(static_cast<size_t>(i) + 1);
  rd.pap = rd.styles[i].pap;
  rd.chp = rd.styles[i].chp;
}

void TWordImportModel::ReadStyleSheet() {
  const std::vector<uint8_t>& t = rd.table;
  // Style 0 has to exist even when the sheet cannot be read, as LoadParagraphPage falls back to
  // it.
  EnsureStyle(0);
  uint16_t cbStshi = 0, cstd = 0, cbBase = 0;
  if (!U16(t, rd.fcStshf, cbStshi) || !U16(t, static_cast<uint64_t>(rd.fcStshf) + 2, cstd) ||
      !U16(t, static_cast<uint64_t>(rd.fcStshf) + 4, cbBase))
    return;
  uint64_t p = static_cast<uint64_t>(rd.fcStshf) + 2 + cbStshi;
  for (uint32_t i = 0; i < cstd; ++i) {
    uint16_t cbStd = 0;
    if (!U16(t, p, cbStd)) return;  // the sheet ends: the rest keep their defaults
    EnsureStyle(i);
    // An empty slot is only its length word. It keeps its place in the list, because paragraphs
    // and other styles refer to styles by index.
    if (cbStd == 0) {
      p += 2;
      continue;
    }
    uint8_t base[10] = {};
    // A base shorter than ten bytes leaves the rest zero, and a longer one is skipped by its
    // stated length cbBase below.
    for (uint32_t k = 0; k < std::min<uint32_t>(cbBase, 10); ++k) U8(t, p + 2 + k, base[k]);
    const uint16_t w1 = Get16(base + 2), w2 = Get16(base + 4);
    // The low four bits are the style's kind and the upper twelve its base: 0x0012 means kind 2,
    // based on style 1.
    const uint16_t sgc = w1 & 0x000F;
    const uint16_t istdBase = w1 >> 4;
    const uint16_t cupx = w2 & 0x000F;
    uint16_t cch = 0;
    U16(t, p + 2 + cbBase, cch);
    // The 6 is three words: the style's length, the name's length and the name's terminator. With
    // p = 100, cbBase = 10 and a six-letter name, q = 100 + 10 + 12 + 6 = 128.
    uint64_t q = p + cbBase + 2ull * cch + 6;
    q += q & 1;
    // Only styles up to i are sure to exist and be filled in by now. A base with a higher number
    // is ignored and the style starts from its defaults.
    if (istdBase <= i) {
      rd.pap = rd.styles[istdBase].pap;
      rd.chp = rd.styles[istdBase].chp;
    }
    rd.styles[i].character = sgc == 2;
    for (uint16_t k = 1; k <= cupx; ++k) {
      uint16_t cbUpx = 0;
      if (!U16(t, q, cbUpx) || !Has(t, q + 2, cbUpx)) break;
      if (cbUpx != 0) {
        const uint8_t* upx = t.data() + q + 2;
        // A paragraph style's first block opens with a two-byte style index, skipped here, and its
        // second block holds character properties. A character style's block is not applied but
        // kept as raw bytes, for sprm 0x4A30 to apply over whatever CHP is current.
        if (sgc == 1 && k == 1 && cbUpx >= 2)
          ApplySprms(upx + 2, cbUpx - 2u);
        else if (sgc == 1 && k == 2)
          ApplySprms(upx, cbUpx);
        else if (sgc == 2 && k == 1)
          rd.styles[i].ownsprms.assign(upx, upx + cbUpx);
      }
      q += 2 + static_cast<uint64_t>(cbUpx);
      q += q & 1;
    }
    rd.styles[i].pap = rd.pap;
    rd.styles[i].chp = rd.chp;
    // The step uses the style's stated length, not q, so a broken block inside one style does not
    // shift the styles after it.
    p += 2 + static_cast<uint64_t>(cbStd);
  }
}

// The properties are added to the CHP as it stands; nothing is reset here. As LoadParagraphPage
// replaces the CHP, a paragraph's properties must be loaded before those of its character runs.
void TWordImportModel::LoadCharacterPage(const std::array<uint8_t, 512>& page, uint32_t fc, bool& found) {
  const uint32_t crun = page[511];
  // Byte 511 holds the run count, and the limit of 508 keeps the four-byte reads inside the page
  // whatever that count claims.
  for (uint32_t j = 1; j <= crun && 4 * j <= 508; ++j) {
    if (!(Get32(&page[4 * (j - 1)]) <= fc && fc < Get32(&page[4 * j]))) continue;
    // Set before the entry is examined, so a run without properties of its own still ends the
    // search over pages.
    found = true;
    rd.chprunlo = Get32(&page[4 * (j - 1)]);
    rd.chprunhi = Get32(&page[4 * j]);
    // One byte per run follows the crun+1 positions, and it counts in words. With 5 runs, run 2
    // has its byte at 4*6 + 1 = 25; a value of 200 there puts the length at 400 and the list at
    // 401.
    const size_t bpos = 4 * (crun + 1) + (j - 1);
    if (bpos >= 511) return;  // the run's entry would lie past the page
    const size_t offset = 2 * static_cast<size_t>(page[bpos]);
    if (offset == 0 || offset >= 511) return;
    const size_t cb = page[offset];
    if (offset + 1 + cb <= 511) ApplySprms(TSprmSource{&page[offset + 1], cb, true, offset + 1});
    return;
  }
}

void TWordImportModel::LoadParagraphPage(const std::array<uint8_t, 512>& page, uint32_t fc, bool& found) {
  const uint32_t crun = page[511];
  for (uint32_t j = 1; j <= crun && 4 * j <= 508; ++j) {
    if (!(Get32(&page[4 * (j - 1)]) <= fc && fc < Get32(&page[4 * j]))) continue;
    found = true;
    rd.paprunlo = Get32(&page[4 * (j - 1)]);
    rd.paprunhi = Get32(&page[4 * j]);
    // Paragraph entries take 13 bytes each, of which only the first, the word offset, is used.
    // With 4 runs, run 3 has its entry at 4*5 + 13*2 = 46.
    const size_t bpos = 4 * (crun + 1) + 13 * (j - 1);
    const size_t offset = bpos < 511 ? 2 * static_cast<size_t>(page[bpos]) : 0;
    if (offset == 0 || offset > 510) {
      // A run without a property block takes style 0, and the snapshots must follow it so that
      // sprm 0x2A33 does not restore an earlier paragraph's CHP.
      EnsureStyle(0);
      rd.snapshotpap = rd.pap;
      rd.snapshotchp = rd.chp;
      return;
    }
    size_t cb = page[offset];
    size_t length = 0, istdat = 0;
    if (cb != 0) {
      // The count is in words and includes its own byte; that byte and the two-byte style index
      // come off. A count of 5 leaves 10 - 3 = 7 bytes of list.
      length = 2 * cb >= 3 ? 2 * cb - 3 : 0;
      istdat = offset + 1;
    } else {
      // A zero first byte means that the count is in the next one and covers only what follows it,
      // so just the style index comes off: 5 leaves 8 bytes.
      cb = page[offset + 1];
      length = 2 * cb >= 2 ? 2 * cb - 2 : 0;
      istdat = offset + 2;
    }
    const uint16_t istd = istdat + 2 <= 511 ? Get16(&page[istdat]) : 0;
    const TWordStyle& style = rd.styles[istd < rd.styles.size() ? istd : 0];
    rd.pap = style.pap;
    rd.chp = style.chp;
    // Taken after the style but before the paragraph's own list, so the snapshots hold pure style
    // values.
    rd.snapshotpap = rd.pap;
    rd.snapshotchp = rd.chp;
    const size_t listat = istdat + 2;
    if (listat + length <= 511) ApplySprms(TSprmSource{&page[listat], length, true, listat});
    return;
  }
}

void TWordImportModel::LoadRunProperties(const TWordBinTable& table, TRunKind kind, uint32_t fc) {
  // The page loaders index style 0 without a check, so one must exist.
  if (rd.styles.empty()) rd.styles.resize(1);
  const bool paragraph = kind == TRunKind::Paragraph;
  (paragraph ? rd.paprunlo : rd.chprunlo) = -1;
  (paragraph ? rd.paprunhi : rd.chprunhi) = -1;
  bool found = false;
  auto load = [&](size_t i) {
    if (!table.pages[i]) return;
    if (paragraph)
      LoadParagraphPage(*table.pages[i], fc, found);
    else
      LoadCharacterPage(*table.pages[i], fc, found);
  };
  // The page whose FC range holds fc first (found by halving); when it has no run for fc, every
  // page in order, as the runs of a damaged table may lie anywhere.
  const size_t n = table.pages.size();
  if (n == 0) return;
  // This finds the first position above fc; the entry before it covers fc. With positions 0, 1000
  // and 2500, fc 1000 gives entry 1. At or past the last position the guess equals n, and only the
  // full search remains.
  auto it = std::upper_bound(table.fcs.begin(), table.fcs.end(), fc);
  if (it != table.fcs.begin()) {
    const size_t guess = static_cast<size_t>(it - table.fcs.begin()) - 1;
    if (guess < n) {
      load(guess);
      if (found) return;
    }
  }
  for (size_t i = 0; i < n && !found; ++i) load(i);
}

// Properties are applied one by one in list order, later ones over earlier ones. A truncated entry
// ends the walk, and what was applied before it stays.
void TWordImportModel::ApplySprms(const TSprmSource& source) {
  const uint8_t* b = source.bytes;
  size_t pos = 0;
  const size_t length = source.length;
  while (pos < length) {
    if (source.page && source.pagestart + pos > 510) return;
    if (pos + 2 > length) return;
    const uint16_t sprm = Get16(b + pos);
    pos += 2;
    size_t size = 0;
    const uint8_t* op = nullptr;
    const uint16_t spra = sprm >> 13;
    if (spra == 6) {
      if (sprm == sprmTDefTable) {
        if (pos + 2 > length) return;
        if (source.page && source.pagestart + pos > 510) return;
        const uint16_t cb = Get16(b + pos);
        pos += 2;
        // This one property has a two-byte length that counts one more than the operand holds: 10
        // means 9 bytes follow.
        size = cb > 0 ? cb - 1u : 0;
      } else {
        if (pos + 1 > length) return;
        if (source.page && source.pagestart + pos > 510) return;
        size = b[pos];
        pos += 1;
      }
    } else {
      size = FixedOperandSize(sprm);
    }
    if (pos + size > length) return;  // an operand past its list is not applied
    if (source.page && source.pagestart + pos + size > 511) return;
    op = b + pos;
    pos += size;
    ApplyOneSprm(sprm, op, size);
  }
}

// The operand is a delete count and its positions, then an add count, all added positions and all
// their type bytes. The bytes 01 D0 02 01 A0 05 00 remove the stop at 720 and add one at 1440 with
// type 0. Edits are made on a local copy, so a malformed operand leaves the PAP's tabs untouched,
// deletions included.
void TWordImportModel::ChangeTabs(const uint8_t* op, size_t size) {
  struct Stop {
    int16_t pos;
    uint8_t tbd;
  };
  std::vector<Stop> stops;
  const size_t have = std::min<size_t>(rd.pap.itbdMac, 64);
  for (size_t i = 0; i < have; ++i) stops.push_back({rd.pap.rgdxaTab[i], rd.pap.rgtbd[i]});
  size_t at = 0;
  if (at + 1 > size) return;
  const size_t del = op[at++];
  if (at + 2 * del > size) return;  // the counts must fit in the operand
  for (size_t k = 0; k < del; ++k) {
    const int16_t pos = static_cast<int16_t>(Get16(op + at + 2 * k));
    for (size_t i = stops.size(); i-- > 0;)
      if (stops[i].pos == pos) {
        stops.erase(stops.begin() + static_cast<int64_t>(i));
        break;
      }
  }
  at += 2 * del;
  if (at + 1 > size) return;
  const size_t add = op[at++];
  if (at + 3 * add > size) return;
  for (size_t k = 0; k < add; ++k) {
    const int16_t pos = static_cast<int16_t>(Get16(op + at + 2 * k));
    const uint8_t tbd = op[at + 2 * add + k];
    auto same = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.pos == pos; });
    if (same != stops.end()) {
      same->tbd = tbd;
      continue;
    }
    // Skipping instead of stopping lets later entries still change the type of a stop that exists.
    if (stops.size() >= 64) continue;
    // Inserting before the first larger position keeps ascending stops in ascending order.
    auto where = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.pos > pos; });
    stops.insert(where, Stop{pos, tbd});
  }
  rd.pap.itbdMac = static_cast<uint16_t>(std::min<size_t>(stops.size(), 64));
  for (size_t i = 0; i < rd.pap.itbdMac; ++i) {
    rd.pap.rgdxaTab[i] = stops[i].pos;
    rd.pap.rgtbd[i] = stops[i].tbd;
  }
}

void TWordImportModel::DefineTable(const uint8_t* op, size_t size) {
  TWordTableState& ts = rd.tablestate;
  if (size < 1) {
    ts.collectedcells = 0;
    return;
  }
  const int32_t itc = op[0];
  // The claimed count is stored before it is checked, so it can exceed 64; DefineTableShading
  // therefore tests the limit again before it writes.
  ts.itcMac = itc;
  // A row of n cells has n+1 boundaries of two bytes after the count byte: 3 cells need 1 + 2*4 =
  // 9 bytes.
  if (1 + 2 * (static_cast<size_t>(itc) + 1) > size) {
    ts.collectedcells = 0;
    return;
  }
  if (itc > 64) return;
  for (int32_t k = 0; k <= itc; ++k) ts.boundaries[static_cast<size_t>(k)] = static_cast<int16_t>(Get16(op + 1 + 2 * k));
  // A new definition drops the old cell colours, so shading takes effect only when its property
  // comes after the table definition.
  ts.shadings.fill(0);
}

void TWordImportModel::DefineTableShading(const uint8_t* op, size_t size) {
  TWordTableState& ts = rd.tablestate;
  if (size < 2 * static_cast<size_t>(ts.itcMac)) {
    ts.collectedcells = 0;
    return;
  }
  if (ts.itcMac > 64) return;
  for (int32_t k = 0; k < ts.itcMac; ++k) ts.shadings[static_cast<size_t>(k)] = Get16(op + 2 * k);
}

void TWordImportModel::ApplyOneSprm(uint16_t sprm, const uint8_t* op, size_t size) {
  TWordChp& c = rd.chp;
  TWordPap& p = rd.pap;
  TWordSep& s = rd.sep;
  // An operand too short for the value reads as 0 rather than past its end. Cases that need four
  // bytes test the size themselves.
  const uint8_t b = size >= 1 ? op[0] : 0;
  const uint16_t w = size >= 2 ? Get16(op) : 0;
  const int16_t sw = static_cast<int16_t>(w);
  switch (sprm) {
    case 0x0802: ToggleSprmBit(c.flags0, chpFldVanish, b); break;
    case 0x080A: ToggleSprmBit(c.flags1, chpOle2, b); break;
    case 0x0835: ToggleSprmBit(c.flags0, chpBold, b); break;
    case 0x0836: ToggleSprmBit(c.flags0, chpItalic, b); break;
    case 0x0837: ToggleSprmBit(c.flags1, chpStrike, b); break;
    case 0x0839: ToggleSprmBit(c.flags1, chpShadow, b); break;
    case 0x083A: ToggleSprmBit(c.flags0, chpSmallCaps, b); break;
    case 0x083B: ToggleSprmBit(c.flags0, chpCaps, b); break;
    case 0x0855: ToggleSprmBit(c.flags1, chpSpec, b); break;
    case 0x0856: ToggleSprmBit(c.flags1, chpObj, b); break;
    case 0x2A53: ToggleSprmBit(c.flags2, 0x04, b); break;
    case 0x2A0C:
      c.icoHighlight = b & 0x1F;
      c.fHighlight = b != 0;
      break;
    case 0x2A32:
      c.flags0 = 0;
      c.ico = 0;
      c.kul = 0;
      break;
    case 0x2A33: {
      // The whole CHP returns to the paragraph's snapshot except the chpSpec bit, which keeps its
      // current value.
      const uint8_t spec = c.flags1 & chpSpec;
      c = rd.snapshotchp;
      c.flags1 = static_cast<uint8_t>((c.flags1 & ~chpSpec) | spec);
      break;
    }
    case 0x2A3E: c.kul = b & 0x0F; break;
    case 0x2A42: c.ico = b & 0x1F; break;
    case 0x2A48: c.iss = b & 0x07; break;
    case 0x4866: c.shd = w; break;
    case 0x4A30:
      // A style's own list naming a style (itself, or a loop of styles) is not followed.
      if (w < rd.styles.size() && !rd.applyingstyle) {
        rd.applyingstyle = true;
        const std::vector<uint8_t> list = rd.styles[w].ownsprms;
        // The list changes the working CHP instead of replacing it. ReadStyleSheet fills ownsprms
        // only for character styles.
        ApplySprms(list.data(), list.size());
        rd.applyingstyle = false;
      }
      break;
    case 0x4A43: c.hps = w; break;
    case 0x4A4F: c.ftcAscii = w; break;
    case 0x6A03:
      if (size >= 4) {
        c.flags1 |= chpSpec;
        // ReadInlinePicture later uses this as the descriptor's offset in the data stream.
        c.fcPic = static_cast<int32_t>(Get32(op));
      }
      break;
    case 0x2403: p.jc = b; break;
    case 0x240C: p.fNoLnn = b; break;
    case 0x2416: p.fInTable = b; break;
    case 0x2417: p.fTtp = b; break;
    case 0x260A: p.ilvl = b; break;
    case 0x460B: p.ilfo = w; break;
    case 0x840E: p.dxaRight = sw; break;
    case 0x840F: p.dxaLeft = sw; break;
    // Unlike 0x840F this is relative to the current indent and stops at zero: 720 with -1000 gives
    // 0.
    case 0x4610: p.dxaLeft = std::max(0, p.dxaLeft + sw); break;
    case 0x8411: p.dxaLeft1 = sw; break;
    case 0x6412:
      if (size >= 4) {
        p.dyaLine = static_cast<int16_t>(Get16(op));
        p.fMultLinespace = Get16(op + 2);
      }
      break;
    case 0xA413: p.dyaBefore = w; break;
    case 0xA414: p.dyaAfter = w; break;
    case 0xC60D: ChangeTabs(op, size); break;
    case 0x3009: s.bkc = b; break;
    case 0x300A: s.fTitlePage = b; break;
    case 0x3019: s.fLBetween = b; break;
    case 0x500B: s.ccolM1 = w; break;
    case 0x900C: s.dxaColumns = w; break;
    case 0xB017: s.dyaHdrTop = w; break;
    case 0xB018: s.dyaHdrBottom = w; break;
    case 0xB01F: s.xaPage = w; break;
    case 0xB020: s.yaPage = w; break;
    case 0xB021: s.dxaLeft = w; break;
    case 0xB022: s.dxaRight = w; break;
    // The sign is dropped, so -1440 gives a margin of 1440. Widening first lets -32768 become
    // 32768.
    case 0x9023: s.dyaTop = static_cast<uint32_t>(std::abs(static_cast<int32_t>(sw))); break;
    case 0x9024: s.dyaBottom = static_cast<uint32_t>(std::abs(static_cast<int32_t>(sw))); break;
    case sprmTDefTable: DefineTable(op, size); break;
    case 0xD609: DefineTableShading(op, size); break;
    default: break;
  }
}

}  // namespace vellumor
