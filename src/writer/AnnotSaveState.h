// What the annotation writer keeps for one save: the numbers planned for the form dictionary and
// the annotations made in the program, how each record is written, the pages' output numbers and
// the field names written so far.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/DateTime.h"

namespace vellumor {

struct TComment;
struct TAppearanceEntry;

// How a record reaches the output.
enum class TAnnotWrite {
  rewritten,  // written anew from the model
  carried,    // the source's object (or dictionary in /Annots) stays as the file holds it
  omitted,    // made in the program of a kind that cannot be written: neither written nor listed
};

struct TAnnotSaveState {
  // The form dictionary: whether this save writes it, and under which number.
  bool writeform = false;
  bool newform = false;  // a number of this save, inserted into the catalog
  int32_t formobj = 0, formgen = 0;
  // The last number the planning of the form and of new annotations reserved.
  int32_t plannedlast = 0;
  // The source form: the elements of /Fields and /CO, those of them no record written anew stands
  // for (kept as they are), /NeedAppearances, and the settings of the whole form kept as lines.
  std::vector<std::pair<int32_t, int32_t>> sourcefields, sourceco, keptfields, keptco;
  bool needappearances = false;
  std::vector<std::string> formsettings;
  // Records whose source object cannot be written anew (missing, a stream, a number another
  // writer writes): they are carried over.
  std::unordered_set<const TComment*> carried;
  // Later listings of an object an earlier page lists, equal to that page's record: the earlier
  // record writes the object, and every page's /Annots names it. Sorted, for Shares; pages
  // copied from one file give tens of thousands.
  std::vector<const TComment*> shared;
  bool Shares(const TComment* c) const { return std::binary_search(shared.begin(), shared.end(), c, std::less<>()); }
  // Field nodes held in the list of a deleted page that a record of a live page still has as an
  // ancestor: written after the pages.
  std::vector<TComment*> detached;
  std::unordered_set<const TComment*> detachedset;
  // Objects of annotations deleted in the program.
  std::unordered_set<int32_t> deleted;
  // The records written anew under each node, and those made in the program that the node does
  // not list among its kids.
  std::unordered_map<const TComment*, std::vector<TComment*>> children, extrakids;
  // Output number and generation of each page (0 for a deleted one).
  std::vector<std::pair<int32_t, int32_t>> pagenums;
  // Each page's /Annots array: the source array's number and generation when the page's list is
  // written over it, {0, 0} when it takes a new number.
  std::vector<std::pair<int32_t, int32_t>> annotsarrays;
  // Complete names of the fields that got a /T in this save.
  std::unordered_set<std::u16string> writtenfieldnames;
  // Appearance streams the /AP entry just written names under new numbers, written after the
  // annotation's object; widget says which resource rule settles their fonts.
  std::vector<TAppearanceEntry*> appstreams;
  bool appstreamswidget = false;
  // The /M text last written and the date it stands for: records mostly share one date, and its
  // zone and text cost more than the rest of a link's header.
  TDateTime moddate;
  std::string moddatetext;
  // Runs when the save ends, however it ends.
  std::function<void()> atend;

  TAnnotSaveState() = default;
  TAnnotSaveState(const TAnnotSaveState&) = delete;
  TAnnotSaveState& operator=(const TAnnotSaveState&) = delete;
  ~TAnnotSaveState() {
    if (atend) atend();
  }
};

}  // namespace vellumor
