// The graphics states the program made (AddGState): each is numbered first in the plan, named in
// the /ExtGState resources of every page, and written as a new object at every save.
#include <algorithm>

#include "document/Document.h"
#include "writer/ObjectText.h"

namespace vellumor {

void TDocument::NumberExtGStates(TPdfWriter& w) {
  TDocumentObjectsPlan& plan = w.docplan;
  plan.gstates.clear();
  std::string& extgstates = w.restexts[kResExtGState];
  extgstates.clear();
  for (uint32_t i = 0; i < GStates.Count(); ++i) {
    const TGStateRec& g = GStates[i];
    if (!g.created || !g.pages || g.pages->Count() == 0) continue;
    const int32_t obj = ++w.lastobjnr;
    plan.gstates.push_back({i, obj});
    if (!extgstates.empty()) extgstates += ' ';
    extgstates += SafePdfName((*g.pages)[0].name) + " " + std::to_string(obj) + " 0 R";
  }
  plan.gstatesend = w.lastobjnr;
}

void TDocument::WriteExtGStates(TPdfWriter& w) {
  for (const TGStatePlan& p : w.docplan.gstates) {
    if (w.aborted) break;
    const TGStateRec& g = GStates[p.gstate];
    w.StartObject(p.obj, 0);
    w.WritePDFLine("<</ca " + PlainNumber(g.alpha) + " /CA " + PlainNumber(g.salpha));
    w.WritePDFLine(">>");
    w.WritePDFLine("endobj");
  }
  w.lastobjnr = std::max(w.lastobjnr, w.docplan.gstatesend);
}

}  // namespace vellumor
