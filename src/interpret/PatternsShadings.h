// Pattern and shading resources (ISO 32000-1, 8.7): the dictionaries of shadings and of tiling
// and shading patterns, with a tiling pattern's decoded content. Standalone over a TPdfFile;
// nothing but an unsupported content filter is reported.
#pragma once

#include "interpret/ColorSpaces.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

class TPdfFile;

// Reads the shading dictionary at s.pos into s and marks it interpreted: type, geometry, domain,
// extension flags, box, function (not an array of them) and colour space. The cursor is kept.
void ReadAShading(TPdfFile& f, TShadingRec& s, TCMYKTORGB cmyktorgb = CmykToRgbPlain,
                  const TStatusLine& status = {});

// Reads the pattern dictionary at p.pos and, for a tiling pattern, its content stream decoded
// into formpoi (none when a filter is not one of the five known; status then gets the line of
// message 10). The shading, the resources and `interpreted` are left to the caller.
void ReadAPatternDict(TPdfFile& f, TPatternRec& p, const TStatusLine& status = {});

}  // namespace vellumor
