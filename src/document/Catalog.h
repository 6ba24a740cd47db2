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

// What the catalog names and where: the page-tree root, the structures it points to (object
// numbers, or offsets into the file held in memory), and the offsets at which the writer inserts
// or replaces catalog entries. The open document holds one; opening a file resets it whole, so
// nothing of the previous file carries over.
struct TCatalogFields {
  int32_t pagesobj = 0, pagesgen = 0;
  bool pagessetted = false;
  bool pagesrootmissing = false;  // the pages came from OrphanPageNodes
  int32_t pagemodeinsertpos = 0, acroforminsertpos = 0, Namesinsertpos = 0, metadatainsertpos = 0,
          outlinesinsertpos = 0;
  std::string pagemode = "/UseNone";
  std::string oldpagemode = "/UseNone";
  bool pagemodesetted = false;
  int32_t pagemodeoverwritepos = 0, pagemodeoverwritelen = 0;
  int32_t permsoverwritepos = 0;
  bool permsoverwritepossetted = false;
  int32_t metadataobj = 0, metadatagen = 0;
  bool metadatasetted = false;
  int32_t metaoverwritepos = 0;
  bool metaoverwritepossetted = false;
  int32_t acroformobj = 0, acroformgen = 0;
  bool acroformsetted = false;
  int32_t acroformoverwritepos = 0;
  bool acroformoverwritepossetted = false;
  bool needappearances = false;  // /AcroForm /NeedAppearances true: fields are drawn from their values
  int32_t outobj = 0, outgen = 0;
  bool outsetted = false;
  int32_t namesobj = 0, namesgen = 0, namessettedpos = 0;
  bool namessetted = false;
  bool namesoverwritepossetted = false;  // the /Names dictionary is direct
  std::string namesdircont;              // /Names entries other than /JavaScript and /EmbeddedFiles
  int32_t destsettedpos = 0;
  bool destsetted = false;
  int32_t javasettedpos = 0, javasettedobj = 0, javasettedgen = 0;
  bool javasetted = false, javasettedknowobj = false;
  int32_t embsettedpos = 0, embsettedobj = 0, embsettedgen = 0;
  bool embsetted = false, embsettedknowobj = false;
  int32_t OCPropertiespos = 0;
  bool OCPropertiessetted = false;
  int32_t OCDproppos = 0;
  bool OCDpropsetted = false;
};

// One item of the document outline. The items are listed level by level: a parent before its
// children, siblings in chain order.
struct TOutlineItem {
  std::u16string title;
  std::u16string action;       // the /A entry's tokens, key first, one per line
  std::u16string destination;  // /Dest, likewise
  std::u16string structure;    // /SE, likewise
  int32_t parent = -1;         // index of the parent item; -1 at the top level
  bool open = false;           // shown with its children (/Count above 0)
};

// A date of the information dictionary ("D:YYYYMMDDHHmmSS"), as far as it is a real date and time.
struct TInfoDate {
  bool hasdate = false, hastime = false;
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

}  // namespace vellumor
