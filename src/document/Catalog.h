// Records of the document catalog's optional-content configuration: the groups of /OCGs and the
// default configuration /D with its /Order tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/DynaArray.h"

namespace vellumor {

// One optional-content group.
struct TOCGroup {
  int32_t obj = 0;
  int32_t gen = 0;
  std::u16string name;   // /Name, empty when the group has none
  bool visible = false;  // the content of this group is shown
};

struct TOrderElement;

// A node of the /Order tree: an array with its optional label.
struct Torder {
  explicit Torder(TOrderElement** current = nullptr) : elements(current) {}
  std::u16string name;  // the array's label string, empty when none
  TDynaArray<TOrderElement> elements;
};

// One element of an /Order array: a group reference (kind 0) or a nested array (kind 1).
struct TOrderElement {
  int32_t obj = 0;
  int32_t gen = 0;
  int32_t kind = 0;
  std::unique_ptr<Torder> sub;  // the nested array, kind 1 only
};

// The default configuration /D of /OCProperties.
struct Tocddir {
  Tocddir(TOCGroup** currentgroup, TOrderElement** currentelement)
      : son(currentgroup), soff(currentgroup), order(currentelement) {}
  std::u16string name;
  std::u16string creator;
  int32_t listmode = 0;   // 0 /AllPages, 1 /VisiblePages
  int32_t basestate = 0;  // 0 /ON, 1 /OFF, 2 /Unchanged
  TDynaArray<TOCGroup> son;   // /ON: only obj and gen are used
  TDynaArray<TOCGroup> soff;  // /OFF
  Torder order;
};

// A date of the information dictionary ("D:YYYYMMDDHHmmSS"), as far as it is a real date and time.
struct TInfoDate {
  bool hasdate = false, hastime = false;
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

}  // namespace vellumor
