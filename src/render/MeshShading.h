// Mesh shadings (ISO 32000-1, 8.7.4.5.5 to 8.7.4.5.8): free-form and lattice triangle meshes
// (types 4, 5) and Coons and tensor-product patch meshes (6, 7), decoded from the shading's
// vertex data and painted through Cairo's mesh patterns (a triangle is a patch with a
// degenerate side). Standalone (no Qt).
#pragma once

#include <cstdint>

#include "interpret/GraphicsResources.h"
#include "render/ShadingSampler.h"

namespace vellumor {

// Paints the mesh into 32-bit premultiplied ARGB pixels (rows of stride bytes, width x height)
// whose pixel (0, 0) covers device square (0, 0) .. (1, 1); todevice maps shading space there.
// Returns the number of patches painted (0 for a shading that is no usable mesh).
int32_t PaintMeshShading(const TShadingRec& sh, TShadingSampler& sampler, const TAffine& todevice, uint8_t* pixels,
                         int32_t width, int32_t height, int32_t stride);

}  // namespace vellumor
