// What the combiner writes itself after the inputs' objects: the outline, the information
// dictionary, the form, the name trees and the catalog, object 1 (the new page-tree root), the
// cross-reference table and the trailer. Lines end with a carriage return, table rows with
// CR LF; every object it writes has generation 0.
#include <cstdio>
#include <ctime>
#include <deque>

#include "core/TimeZone.h"
#include "core/Helpers.h"
#include "pages/CombinerState.h"

namespace vellumor::combiner {

namespace {

// Fits only objects of generation 0, which is what StartObject gives when called without an
// argument.
std::string Ref(int32_t n) { return std::to_string(n) + " 0 R"; }

std::string Bytes(const std::u16string& text) { return WideToByteString(text); }

// "D:YYYYMMDDHHmmSS" and the zone of that local moment.
std::string PdfDate(TInfoDate d) {
  // A missing date becomes the current local time. Its time flag is set as well, so the step that
  // zeroes the time leaves it alone.
  if (!d.hasdate) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections.
    d = {true, true, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  }
  // A date without a time means midnight: 5 March 2024 gives "D:20240305000000" before the zone.
  // This must come before the bias is computed, because the bias is taken for that very moment.
  if (!d.hastime) d.hour = d.minute = d.second = 0;
  char text[32];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return text + PdfTimeZoneSuffix(CombineDateBias(d));
}

}  // namespace

void TCombiner::WriteLine(std::string_view line) {
  out_.Write(line);
  out_.Write("\r");
}

// Keeps numbers and table rows in step: object n has its row at index n - 1. The offset is read
// before the header is written, so it points at the object's number. The caller writes the body
// and "endobj" before starting another object.
int32_t TCombiner::StartObject(int32_t gen) {
  const int32_t number = counter_++;
  rows_.push_back({out_.Length(), gen, true});
  WriteLine(std::to_string(number) + " " + std::to_string(gen) + " obj");
  return number;
}

int32_t TCombiner::WriteOutline() {
  // Copied, not moved, since the items are still read below.
  result_.outline = outline_;
  std::vector<std::vector<int32_t>> children(outline_.size());
  std::vector<int32_t> top;
  for (size_t i = 0; i < outline_.size(); ++i) {
    const int32_t p = outline_[i].parent;
    // A parent is always listed before its children.
    if (p >= 0 && static_cast<size_t>(p) < i)
      children[static_cast<size_t>(p)].push_back(static_cast<int32_t>(i));
    else
      top.push_back(static_cast<int32_t>(i));
  }
  const int32_t root = StartObject();
  WriteLine("<<");
  WriteLine("/Type /Outlines");
  WriteLine("/Count " + std::to_string(outline_.size()));
  const auto t = static_cast<int32_t>(top.size());
  if (t > 0) {
    // The top-level items get the numbers right after the root. This holds only while nothing else
    // starts an object between the root and the loop below.
    WriteLine("/First " + Ref(root + 1));
    WriteLine("/Last " + Ref(root + t));
  }
  WriteLine(">>");
  WriteLine("endobj");

  // Items are numbered breadth first: a run of siblings takes consecutive numbers, and a node's
  // children the next free ones when the node is written.
  struct TRun {
    // Points into top or children, neither of which changes size once the queue is in use.
    const std::vector<int32_t>* nodes;
    int32_t parent;
  };
  std::deque<TRun> queue{{&top, root}};
  // The highest number promised so far. With root 5 and two top items, A and B take 6 and 7 and
  // last is 7. If A has two children, writing A promises them 8 and 9; a single child of B then
  // gets 10. The queue writes the runs in the same order, so StartObject hands out exactly these
  // numbers.
  int32_t last = root + t;
  while (!queue.empty()) {
    const TRun run = queue.front();
    queue.pop_front();
    const auto s = static_cast<int32_t>(run.nodes->size());
    for (int32_t k = 0; k < s; ++k) {
      const TOutlineItem& item = outline_[static_cast<size_t>((*run.nodes)[static_cast<size_t>(k)])];
      const int32_t m = StartObject();
      WriteLine("<<");
      WriteLine("/Title " + TextStringLiteral(item.title));
      WriteLine("/Parent " + Ref(run.parent));
      // Siblings are numbered consecutively, so the neighbours are m - 1 and m + 1; the ends of
      // the run leave out the missing side.
      if (k > 0) WriteLine("/Prev " + Ref(m - 1));
      if (k + 1 < s) WriteLine("/Next " + Ref(m + 1));
      // Each text is written as it stands and so has to bring its own key; an empty one leaves no
      // line.
      for (const std::u16string* text : {&item.action, &item.destination, &item.structure})
        if (!text->empty()) WriteLine(Bytes(*text));
      const std::vector<int32_t>& kids = children[static_cast<size_t>((*run.nodes)[static_cast<size_t>(k)])];
      const auto c = static_cast<int32_t>(kids.size());
      if (c > 0) {
        WriteLine("/First " + Ref(last + 1));
        WriteLine("/Last " + Ref(last + c));
        last += c;
        queue.push_back({&kids, m});
      }
      WriteLine(">>");
      WriteLine("endobj");
    }
  }
  return root;
}

int32_t TCombiner::WriteInfo() {
  const int32_t info = StartObject();
  WriteLine("<<");
  // The order must match that of fields_.info, which is read by the same index.
  static const char* const keys[] = {"/Producer", "/Creator", "/Author", "/Title", "/Subject", "/Keywords"};
  for (size_t i = 0; i < 6; ++i) WriteLine(std::string(keys[i]) + " " + PlainOrUnicodeLiteral(fields_.info[i]));
  WriteLine("/CreationDate (" + PdfDate(fields_.created) + ")");
  WriteLine("/ModDate (" + PdfDate(fields_.changed) + ")");
  WriteLine(">>");
  WriteLine("endobj");
  return info;
}

// Writes the form as an object of its own and returns the catalog line that refers to it, or an
// empty string, with nothing written, when there is no form to keep.
std::string TCombiner::FormEntry() {
  if (fields_refs_.empty() && acroform_.empty() && resources_.empty()) return {};
  const int32_t form = StartObject();
  WriteLine("<<");
  std::string fields = "/Fields [ ";
  for (const std::string& f : fields_refs_) fields += f;
  WriteLine(fields + "]");
  // MergeParts diverts /Fields, /NeedAppearances, /SigFlags and /CO, and CollectForm diverts /DR,
  // so none of the keys written separately here can appear twice.
  for (const TKeyTokens& e : acroform_) WriteLine(e.key + " " + JoinTokens(e.value));
  if (!resources_.empty()) {
    WriteLine("/DR <<");
    for (const TKeyTokens& e : resources_) WriteLine(e.key + " " + JoinTokens(e.value));
    WriteLine(">>");
  }
  if (needappearances_) WriteLine("/NeedAppearances true");
  if (sigflags_ != 0) WriteLine("/SigFlags " + std::to_string(sigflags_));
  if (!calcorder_.empty()) WriteLine("/CO [ " + JoinTokens(calcorder_) + "]");
  WriteLine(">>");
  WriteLine("endobj");
  result_.fields = static_cast<int64_t>(fields_refs_.size());
  return "/AcroForm " + Ref(form);
}

// Writes the tree objects at once but only appends their references to the catalog text, so it has
// to run before the catalog object is started.
void TCombiner::WriteNames(std::string& catalog) {
  // Each tree as one node whose /Names array holds every pair, keys in byte order.
  auto tree = [&](const std::map<std::string, std::string>& pairs) {
    const int32_t n = StartObject();
    WriteLine("<<");
    WriteLine("/Names [");
    // The map compares keys as unsigned bytes, the order a reader's search in a name tree relies
    // on.
    for (const auto& [key, value] : pairs) WriteLine(LiteralToken(key) + " " + value);
    WriteLine("]");
    WriteLine(">>");
    WriteLine("endobj");
    return n;
  };
  std::string names;
  if (!deststree_.empty()) names += "/Dests " + Ref(tree(deststree_)) + " ";
  if (!embedded_.empty()) names += "/EmbeddedFiles " + Ref(tree(embedded_)) + " ";
  if (!javascript_.empty()) names += "/JavaScript " + Ref(tree(javascript_)) + " ";
  if (!names.empty()) catalog += "/Names << " + names + ">>\r";
  if (!destsdict_.empty()) {
    const int32_t n = StartObject();
    WriteLine("<<");
    // These keys are name tokens that already carry their slash, so they are not turned into
    // string literals as the tree keys are.
    for (const auto& [key, value] : destsdict_) WriteLine(key + " " + value);
    WriteLine(">>");
    WriteLine("endobj");
    catalog += "/Dests " + Ref(n) + "\r";
  }
  result_.names = static_cast<int64_t>(deststree_.size() + destsdict_.size());
  result_.attachments = static_cast<int64_t>(embedded_.size());
  result_.scripts = static_cast<int64_t>(javascript_.size());
  if (anypagelabels_ && !pagelabels_.empty()) {
    const int32_t n = StartObject();
    WriteLine("<<");
    WriteLine("/Nums [");
    // Already in rising order: each input's labels were sorted and then shifted by the number of
    // pages before it.
    for (const auto& [index, label] : pagelabels_)
      if (index < pagecount_) WriteLine(std::to_string(index) + " " + label);
    WriteLine("]");
    WriteLine(">>");
    WriteLine("endobj");
    catalog += "/PageLabels " + Ref(n) + "\r";
  }
}

int32_t TCombiner::WriteCatalog(int32_t outlines) {
  std::string entries;
  // The form and the name trees are objects themselves and cannot be started inside the catalog,
  // so their references are gathered first.
  const std::string form = FormEntry();
  if (!form.empty()) entries += form + "\r";
  WriteNames(entries);
  for (const TKeyTokens& e : viewer_) entries += e.key + " " + JoinTokens(e.value) + "\r";
  const int32_t catalog = StartObject();
  WriteLine("<<");
  WriteLine("/Type /Catalog");
  WriteLine("/Pages " + Ref(1));
  WriteLine("/Outlines " + Ref(outlines));
  // Each entry already ends with a carriage return, so WriteLine would add an empty line.
  out_.Write(entries);
  WriteLine(">>");
  WriteLine("endobj");
  return catalog;
}

void TCombiner::WritePageRoot() {
  // Number 1 and its row are reserved beforehand, and only the offset is filled in here;
  // StartObject would take a new number. The copied roots already name "1 0 R" as their parent.
  // The kids and the page count are complete only after the last MergeParts.
  rows_[0].offset = out_.Length();
  WriteLine("1 0 obj");
  WriteLine("<<");
  WriteLine("/Type /Pages");
  WriteLine("/Kids [ " + kidstext_ + "]");
  WriteLine("/Count " + std::to_string(pagecount_));
  WriteLine(">>");
  WriteLine("endobj");
}

void TCombiner::WriteTable(int32_t info, int32_t catalog) {
  // Taken before "xref" is written, because startxref must give the position of that word. No
  // object may be started after this point.
  const int64_t table = out_.Length();
  WriteLine("xref");
  // counter_ is the next unused number, which equals the number of entries including entry 0: with
  // objects 1 to 9 it is 10.
  out_.Write("0 " + std::to_string(counter_) + "\r\n");
  out_.Write("0000000000 65535 f\r\n");
  std::string rows;
  rows.reserve(rows_.size() * 20);
  char row[32];
  for (const TMergeXrefRow& r : rows_) {
    // Each row must be exactly 20 bytes, since readers find a row by multiplying: 10 digits, a
    // space, 5 digits, a space, the letter and CR LF.
    std::snprintf(row, sizeof row, "%010lld %05d %c\r\n", static_cast<long long>(r.offset), r.gen, r.inuse ? 'n' : 'f');
    rows += row;
  }
  out_.Write(rows);
  WriteLine("trailer");
  WriteLine("<<");
  WriteLine("/Size " + std::to_string(counter_));
  WriteLine("/Info " + Ref(info));
  WriteLine("/Root " + Ref(catalog));
  WriteLine(">>");
  WriteLine("startxref");
  WriteLine(std::to_string(table));
  WriteLine("%%EOF");
}

}  // namespace vellumor::combiner
