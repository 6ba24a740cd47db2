// Optional-content properties (ISO 32000-1, 8.11): a group or a membership dictionary named by a
// page's /Properties or an XObject's /OC, and whether the content they govern is visible.
// Standalone over a TPdfFile and the catalog's group list.
#pragma once

#include <cstdint>
#include <functional>

#include "interpret/GraphicsResources.h"

namespace vellumor {

class TPdfFile;

// Reads the dictionary at the cursor into p (its /Type, /P, /Name and the groups of /OCGs, an
// array of references or a single one) and marks p interpreted. p.ocgs is made when missing.
void ReadAProperty(TPdfFile& f, TProperty& p);

// Whether content governed by p is visible. groupvisible(obj, gen) answers for a group of the
// catalog (true for a group it does not list). A group is visible by its own flag; a membership
// dictionary by its policy over its groups, and visible when it names none.
bool PropertyVisible(const TProperty& p, const std::function<bool(int32_t obj, int32_t gen)>& groupvisible);

}  // namespace vellumor
