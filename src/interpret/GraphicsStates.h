// Graphics-state resources (ISO 32000-1, 8.4.5 and 11.6.5): reading an ExtGState dictionary into
// its TGStateRec (blend mode, opacities, alpha-is-shape, knockout) and its soft mask. Standalone
// over a TPdfFile; nothing is reported, a value that does not convert leaves its field as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/DynaArray.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

class TPdfFile;

// Makes the picture record of a soft mask's transparency group (the group object's body at pos)
// and gives its number counted from 1; 0 when none could be made.
using TAddMaskGroup = std::function<int32_t(int32_t pos, int32_t obj, int32_t gen)>;

// The blend mode of a /BM name: 0 /Normal .. 12 /Exclusion, 13 /Hue .. 16 /Luminosity; -1 for
// any other token.
int32_t BlendModeNumber(std::string_view name);

// Reads the ExtGState at g.pos into g and marks it interpreted; a soft mask is read with
// ReadASoftMask. The cursor is left where it was.
void ReadAnExtGState(TPdfFile& f, TGStateRec& g, const TAddMaskGroup& addgroup);

// The transparency parameters in force for a page object's gstatenr (0 none, n GStates entry n - 1,
// -n combined entry n - 1).
TGStateCombination GStateInForce(const TDynaArray<TGStateRec>& gstates,
                                 const std::vector<TGStateCombination>* combined, int32_t gstatenr);
// The gstatenr in force after GStates entry `index` is applied while `inforce` was: the entry's
// own number when it leaves nothing of the earlier state, else a combination found in or added to
// `combined` (ISO 32000-1, 8.4: a graphics state dictionary changes only the keys it holds).
int32_t ApplyGState(const TDynaArray<TGStateRec>& gstates, std::vector<TGStateCombination>* combined,
                    int32_t inforce, int32_t index);

// Reads the soft-mask dictionary at the cursor into sm; a group given by reference gets a picture
// record through addgroup.
void ReadASoftMask(TPdfFile& f, TSMask& sm, const TAddMaskGroup& addgroup);

}  // namespace vellumor
