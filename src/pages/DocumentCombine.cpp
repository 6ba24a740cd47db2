// The document's entry to the file combiner: the fields it writes, and the window's progress,
// messages, passwords and Cancel, handed to CombinePdfFiles. The combiner reads its inputs with a
// file of its own, so the open document is the same after a combine as before, whatever happened.
#include "document/Document.h"

namespace vellumor {

void TDocument::CollectCombineFields() {
  combinefields.versionindex = 1;
  if (pdfversion.size() == 3 && pdfversion[0] == '1' && pdfversion[2] >= '2' && pdfversion[2] <= '7')
    combinefields.versionindex = pdfversion[2] - '2';
  for (size_t i = 0; i < combinefields.info.size(); ++i) combinefields.info[i] = infotexts[i].value_or(u"");
  // A date the document lacks is written as the present moment.
  combinefields.created = infocreated;
  combinefields.changed = infochanged;
}

int32_t TDocument::AddPDFs2One(const std::filesystem::path& fn0, const std::vector<std::filesystem::path>& listbox1items) {
  if (inopenfile) return 0;
  inopenfile = true;
  BreakingNow = false;
  CollectCombineFields();
  ShowCombineProgress(true);
  TCombineHost host;
  host.error = [this](const std::u16string& text) { DocumentError(text); };
  host.status = [this](const std::u16string& line) { AddToStatusMemo(line); };
  host.progress = [this](int32_t percent) { SetProStatus(percent); };
  host.breaking = [this] {
    KeepResponsive();  // the Cancel button may set BreakingNow
    return BreakingNow;
  };
  host.passwords = [this](bool wrongBefore) { return AskForPassword(wrongBefore); };
  combineresult = CombinePdfFiles(fn0, listbox1items, combinefields, host);
  if (combineresult.lastversionindex >= 0) ShowCombineVersion(combineresult.lastversionindex);
  ShowCombineProgress(false);
  inopenfile = false;
  return combineresult.result;
}

}  // namespace vellumor
