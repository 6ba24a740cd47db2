// The numbers one save gives the document-level objects it writes anew (graphics states the
// program made, added fonts, the form's default fonts, the Names dictionary with the embedded
// files and scripts, the XMP packet, the information dictionary, the outline root), and the
// bookmark tree as the save sees it.
//
// Every number is stored when the planning pass takes it, and the writers write under exactly
// the stored number: no writer recounts, so no condition can differ between the two passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pages/BookData.h"

namespace vellumor {

// One node of the bookmark tree, in an order that lists every parent before its children and
// siblings in their order; parent is the index of the parent node, -1 at the top level.
struct TBookmarkItem {
  std::u16string title;
  TBookData data;
  bool hasdata = false;
  int32_t parent = -1;
  bool open = false;  // its children shown: /Count positive
};

struct TFontPlan {
  int32_t font = 0;          // index in `fonts`
  int32_t obj = 0;           // the font dictionary; the font's further objects follow it
  bool existing = false;     // only referenced: the object is in the file already
  bool embed = false;        // the program is written
  bool gidmap = false;       // an Identity-H font's glyph map is written
};

struct TNamedStreamPlan {
  int32_t entry = 0;  // index in its list
  int32_t dictobj = 0, streamobj = 0;
};

// A graphics state the program made, written under obj.
struct TGStatePlan {
  uint32_t gstate = 0;  // index in `GStates`
  int32_t obj = 0;
};

struct TDocumentObjectsPlan {
  std::vector<TGStatePlan> gstates;
  int32_t gstatesend = 0;  // lastobjnr after the graphics states were planned

  int32_t helvob = 0, zapob = 0;
  bool drhelv = false, drzadb = false;  // the default font joins the form's /DR
  std::vector<TFontPlan> fonts;
  int32_t fontsend = 0;  // lastobjnr after the fonts were planned

  // The XMP packet (0: not written) and the information dictionary.
  int32_t metadataobj = 0, metadatagen = 0;
  bool newmetadata = false;
  // The information dictionary the trailer names (0: none); writeinfo when this save writes it.
  int32_t infoobj = 0, infogen = 0;
  bool writeinfo = false;
  int32_t metadataend = 0;

  // Names dictionary (0: not written), the two trees, the new entries' objects.
  int32_t namesobj = 0, namesgen = 0;
  bool newnames = false;
  int32_t embtree = 0, javatree = 0;
  std::vector<TNamedStreamPlan> newfiles, newscripts;
  // Embedded files whose decrypted data is written under their own stream's number, and those
  // left out of this save (locked, and the user chose to save without them).
  std::vector<int32_t> unlocked, leftout;
  int32_t namesend = 0;

  // The outline root (0: not written).
  int32_t outlineobj = 0, outlinegen = 0;
  bool newoutline = false;
  int32_t outlinesend = 0;
};

}  // namespace vellumor
