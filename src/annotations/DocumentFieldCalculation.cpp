// Calculated fields: the names and values of the records, the simple calculation, and the walk
// over the fields in calculation order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "annotations/FieldCalculation.h"
#include "annotations/FieldIndexScope.h"
#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/Document.h"

namespace vellumor {

namespace {

// Trimmed field name to the first record in page and list order that bears it. The record, not
// its value, is kept, so a value calculated a moment ago is seen.
struct TFieldNames {
  std::map<std::u16string, TComment*> first;
};

std::u16string Trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// The text between the next two double quotes; the script is consumed up to the second.
std::u16string NextQuoted(std::u16string_view& script) {
  const size_t open = script.find(u'"');
  if (open == std::u16string_view::npos) return {};
  script.remove_prefix(open + 1);
  const size_t close = script.find(u'"');
  if (close == std::u16string_view::npos) return {};
  std::u16string quoted(script.substr(0, close));
  script.remove_prefix(close + 1);
  return quoted;
}

// A field value as a number: trimmed, a comma taken as the decimal point. Texts, empty values
// and values no float can hold are no numbers.
bool ValueAsNumber(const std::u16string& value, double& v) {
  const std::u16string t = Trimmed(value);
  if (t.empty()) return false;
  std::string ascii;
  for (char16_t c : t) {
    if (c > 0x7E) return false;
    ascii += static_cast<char>(c);
  }
  if (!TryStrToFloat(CommaToPoint(ascii), v)) return false;
  return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

void CollectFieldNames(TDocument& form, TFieldNames& names) {
  TComment* const savedcom = form.acom;
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    TDynaArray<TComment>* list = form.pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i) {
      form.acom = &(*list)[i];
      names.first.try_emplace(Trimmed(form.GetCommentCaption(false)), form.acom);
    }
  }
  form.acom = savedcom;
}

std::u16string InterPretScriptWith(TDocument& form, const std::u16string& s, TFieldNames& names) {
  static constexpr std::u16string_view kCalculate = u"AFSimple_Calculate";
  const size_t at = s.find(kCalculate);
  if (at == std::u16string::npos) return {};
  std::u16string_view script(s);
  script.remove_prefix(at + kCalculate.size());
  const std::u16string operation = NextQuoted(script);

  std::vector<double> operands;
  while (script.find(u'"') != std::u16string_view::npos) {
    const std::u16string name = Trimmed(NextQuoted(script));
    const auto it = names.first.find(name);
    if (it == names.first.end()) continue;
    form.acom = it->second;
    double v = 0;
    if (ValueAsNumber(form.GetCommentText(false), v)) operands.push_back(v);
  }

  // Every step rounds to a 32-bit float: 0.1 + 0.2 gives 0.300000011920929. A step past the
  // largest float is no number a field could show.
  bool overflow = false;
  auto step = [&overflow](double v) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) {
      overflow = true;
      return 0.0f;
    }
    return static_cast<float>(v);
  };
  std::optional<float> result;
  if (operation == u"SUM" || operation == u"PRD") {
    float r = operation == u"SUM" ? 0.0f : 1.0f;
    for (double v : operands) r = step(operation == u"SUM" ? double{r} + v : double{r} * v);
    result = r;
  } else if (operation == u"AVG") {
    float sum = 0;
    for (double v : operands) sum = step(double{sum} + v);
    if (!operands.empty()) result = static_cast<float>(sum / static_cast<float>(operands.size()));
  } else if (operation == u"MIN" || operation == u"MAX") {
    for (double v : operands) {
      const auto f = static_cast<float>(v);
      if (!result || (operation == u"MIN" ? *result > f : f > *result)) result = f;
    }
  }
  if (!result || overflow) return {};
  return Utf8ToUtf16(FloatToPlainText(*result));
}

}  // namespace

std::u16string InterPretScript(TDocument& form, const std::u16string& s) {
  const TFieldIndexScope index(form);
  TComment* const savedcom = form.acom;
  TFieldNames names;
  CollectFieldNames(form, names);
  std::u16string result = InterPretScriptWith(form, s, names);
  form.acom = savedcom;
  return result;
}

std::u16string GetTextOfField(TDocument& form, const std::u16string& s) {
  const TFieldIndexScope index(form);
  TFieldNames names;
  CollectFieldNames(form, names);
  const auto it = names.first.find(s);
  if (it == names.first.end()) return {};
  TComment* const savedcom = form.acom;
  form.acom = it->second;
  std::u16string value = form.GetCommentText(false);
  form.acom = savedcom;
  return value;
}

void CalculateFormFields(TDocument& form, bool calculateon, bool& needtocalcformfields) {
  if (!calculateon) return;
  needtocalcformfields = false;

  // Each calculated field once, in (order, page, index) order, however large the orders a file
  // gives: walking every page per order number would take as long as the largest number says.
  std::vector<std::tuple<int32_t, uint32_t, uint32_t>> due;
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    const TDynaArray<TComment>* list = form.pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i) {
      const TComment& c = (*list)[i];
      if (c.calcorder > 0 && c.cscriptissimple) due.emplace_back(c.calcorder, p, i);
    }
  }
  std::sort(due.begin(), due.end());

  if (!due.empty()) {
    const TFieldIndexScope index(form);
    TComment* const savedcom = form.acom;
    TFieldNames names;
    CollectFieldNames(form, names);
    for (const auto& [order, p, i] : due) {
      TComment& c = (*form.pages[p].annots)[i];
      const std::u16string result = InterPretScriptWith(form, c.cscript, names);
      form.acom = &c;
      form.SetCommentText(false, result);
      c.comchanged = true;
    }
    form.acom = savedcom;
  }
  form.RepaintView();
}

}  // namespace vellumor
