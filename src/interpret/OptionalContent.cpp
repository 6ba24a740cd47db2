/*
 * Turns an optional-content group or membership dictionary into a TProperty record and later
 * decides from that record whether the governed content shows. ReadAProperty works at the file
 * cursor and leaves a policy number and a list of group numbers; PropertyVisible touches no file
 * and asks its callback about the groups, so a record has to be read before it is judged.
 */
#include "interpret/OptionalContent.h"

#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"

namespace vellumor {

void ReadAProperty(TPdfFile& f, TProperty& p) {
  p.interpreted = true;
  if (!p.ocgs) p.ocgs = std::make_unique<TDynaArray<TOCGroup>>();
  TDirsScope scope(f);
  f.ReadDictToDirs();
  const TDynaArray<TDirEntry>& list = *f.dirs;
  auto addGroup = [&](const std::string& obj, const std::string& gen) {
    int32_t o = 0, g = 0;
    if (!TPdfFile::ParseInteger(obj, o) || !TPdfFile::ParseInteger(gen, g)) return;
    if (TOCGroup* entry = p.ocgs->Add()) {
      entry->obj = o;
      entry->gen = g;
    }
  };
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const std::vector<std::string>& t = list[i].tokens;
    if (t.size() < 2) continue;
    const std::string& key = t[0];
    if (key == "/Type") {
      p.isocmd = t[1] == "/OCMD";
    } else if (key == "/P") {
      if (t[1] == "/AllOn") p.vistype = 1;
      if (t[1] == "/AnyOn") p.vistype = 0;
      if (t[1] == "/AnyOff") p.vistype = 2;
      if (t[1] == "/AllOff") p.vistype = 3;
    } else if (key == "/Name") {
      p.name = InterPretString(WidenBytes(t[1]));
    } else if (key == "/OCGs" && t[1] == "[") {
      // With tokens /OCGs [ 12 0 R 15 0 R ] the steps k = 2 and k = 5 take the two groups; k = 8
      // is the closing bracket and fails the bound.
      for (size_t k = 2; k + 2 < t.size(); k += 3)
        if (t[k + 2] == "R") addGroup(t[k], t[k + 1]);
    } else if (key == "/OCGs" && IsReference(t)) {
      // ISO 32000-1, table 101: /OCGs may name one group as a plain reference, or an array
      // standing in an object of its own.
      int32_t obj = 0, gen = 0;
      // Looking into the referenced object moves the cursor, so it is put back to where reading
      // the dictionary left it.
      const int32_t saved = f.fpos;
      if (ReferenceNumbers(t, obj, gen) && f.findobjstart(obj, gen) && f.ReadToken() == "[")
        ReadReferenceArray(f, addGroup);
      else
        addGroup(t[1], t[2]);
      f.fpos = saved;
    }
  }
}

bool PropertyVisible(const TProperty& p, const std::function<bool(int32_t obj, int32_t gen)>& groupvisible) {
  auto visible = [&](int32_t obj, int32_t gen) { return groupvisible ? groupvisible(obj, gen) : true; };
  if (!p.isocmd) return visible(p.obj, p.gen);
  const uint32_t count = p.ocgs ? p.ocgs->Count() : 0;
  // A membership dictionary naming no group constrains nothing (ISO 32000-1, 8.11.2.2).
  if (count == 0) return true;
  for (uint32_t i = 0; i < count; ++i) {
    const bool on = visible((*p.ocgs)[i].obj, (*p.ocgs)[i].gen);
    switch (p.vistype) {
      case 1:  // AllOn
        if (!on) return false;
        break;
      case 2:  // AnyOff
        if (!on) return true;
        break;
      case 3:  // AllOff
        if (on) return false;
        break;
      default:  // AnyOn
        if (on) return true;
        break;
    }
  }
  // No group settled it inside the loop. For the two "All" policies that means no exception turned
  // up, so the content shows; for the two "Any" policies no match did, so it is hidden. Two groups
  // that are both on give false under AnyOff (2) and true under AllOn (1).
  return p.vistype == 1 || p.vistype == 3;
}

}  // namespace vellumor
