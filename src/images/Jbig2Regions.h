// Generic region decoding (ITU-T T.88 6.2) by arithmetic coding or MMR, and generic refinement
// region decoding (6.3): the procedures every JBIG2 segment builds its bitmaps with.
#pragma once

#include <cstdint>
#include <span>

#include "images/Jbig2Arith.h"
#include "images/Jbig2Bitmap.h"

namespace vellumor::jbig2 {

struct GenericParams {
  int64_t width = 0, height = 0;
  int tmpl = 0;  // GBTEMPLATE 0 to 3
  // AT pixels: four for template 0, the first for the others. Pattern dictionaries place A1 at
  // (-HDPW, 0), beyond a signed byte.
  int32_t atx[4] = {0, 0, 0, 0};
  int32_t aty[4] = {0, 0, 0, 0};
  bool tpgdon = false;
  bool mmr = false;
  const Bitmap* skip = nullptr;  // USESKIP: pixels set here are not decoded and stay 0
};

// The nominal AT pixels of T.88 6.2.5.3 for a template.
void SetNominalAt(GenericParams& p);

// ReadGenericRegion by arithmetic coding: a new bitmap decoded with mq and the generic contexts
// gb (65,536 of them), which the caller initialises or carries on from the part before. Rows
// after the data has run out stay 0.
Bitmap ReadGenericRegion(MqDecoder& mq, uint8_t* gb, const GenericParams& p, Ledger* ledger);

// ReadGenericRegion by MMR over data: the bitmap, and in used the bytes the MMR decoder took.
Bitmap ReadGenericRegionMmr(std::span<const uint8_t> data, const GenericParams& p, Ledger* ledger, int64_t& used);

// A bitmap from MMR data (T.6 without byte alignment, 1 black) or, with uncompressed, from
// ceil(width / 8) bytes per row; used reports the bytes taken.
Bitmap DecodeMmrRegion(std::span<const uint8_t> data, int64_t width, int64_t height, bool uncompressed,
                       Ledger* ledger, int64_t& used);

struct RefinementParams {
  int64_t width = 0, height = 0;
  int tmpl = 0;                       // GRTEMPLATE 0 or 1
  const Bitmap* reference = nullptr;  // nullptr: a blank reference
  int64_t dx = 0, dy = 0;             // GRREFERENCEDX, GRREFERENCEDY
  int32_t atx[2] = {-1, -1};
  int32_t aty[2] = {-1, -1};
  bool tpgron = false;  // typical prediction (T.88 6.3.5.6); only refinement region segments set it
};

// ReadRefinementRegion with mq and the refinement contexts gr (8,192 of them).
Bitmap ReadRefinementRegion(MqDecoder& mq, uint8_t* gr, const RefinementParams& p, Ledger* ledger);

}  // namespace vellumor::jbig2
