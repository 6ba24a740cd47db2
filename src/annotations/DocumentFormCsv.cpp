// Form data as CSV: the values of every widget, page after page in list order, as one line, and
// back by position. A field with two widgets, or a radio group of three buttons, takes two or
// three places. Check boxes and radio buttons are "ON" or "OFF".
#include <algorithm>
#include <fstream>

#include "annotations/FieldIndexScope.h"
#include "annotations/FormCsv.h"
#include "core/AtomicOutput.h"
#include "core/CodePage1252.h"
#include "core/Limits.h"
#include "core/PdfStrings.h"
#include "document/Document.h"

namespace vellumor {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool FitsCp1252(std::u16string_view text) {
  for (char16_t c : text)
    if (c != u'?' && UnicodeToCp1252(c) == '?') return false;
  return true;
}

bool IsCheckOrRadio(int32_t btn) { return btn == 1 || btn == 3 || btn == 4; }

std::u16string PathText(const std::filesystem::path& p) { return Utf8ToUtf16(p.string()); }

// The values of a line of quoted values. Between two quoted values anything may stand (";", ",",
// blanks). Inside one, "" is a double quote and \r, \n, \\ are CR, LF and a backslash; any other
// backslash stands for itself, as files written before it was escaped have it.
std::vector<std::u16string> QuotedValues(std::u16string_view line) {
  std::vector<std::u16string> values;
  size_t at = 0;
  for (;;) {
    const size_t open = line.find(u'"', at);
    if (open == std::u16string_view::npos) break;
    std::u16string value;
    size_t k = open + 1;
    bool closed = false;
    while (k < line.size()) {
      const char16_t c = line[k];
      if (c == u'"') {
        if (k + 1 < line.size() && line[k + 1] == u'"') {
          value += u'"';
          k += 2;
          continue;
        }
        closed = true;
        break;
      }
      if (c == u'\\' && k + 1 < line.size()) {
        const char16_t e = line[k + 1];
        if (e == u'r' || e == u'n' || e == u'\\') {
          value += e == u'r' ? u'\r' : e == u'n' ? u'\n' : u'\\';
          k += 2;
          continue;
        }
      }
      value += c;
      ++k;
    }
    if (!closed) break;  // no closing quote: the value is cut off
    values.push_back(std::move(value));
    at = k + 1;
  }
  return values;
}

// Only ";" separates; the text is taken as it stands.
std::vector<std::u16string> PlainValues(std::u16string_view line) {
  std::vector<std::u16string> values;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(u';', start);
    if (end == std::u16string_view::npos) end = line.size();
    values.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return values;
}

}  // namespace

std::string EncodeFormCsvLine(const std::vector<std::u16string>& values) {
  std::u16string line;
  for (const std::u16string& v : values) {
    if (!line.empty()) line += u';';
    line += u'"';
    for (char16_t c : v) {
      switch (c) {
        case u'\r': line += u"\\r"; break;
        case u'\n': line += u"\\n"; break;
        case u'"': line += u"\"\""; break;
        case u'\\': line += u"\\\\"; break;
        default: line += c;
      }
    }
    line += u'"';
  }
  line += u"\r\n";
  if (FitsCp1252(line)) return ToCp1252(line);
  // A character the code page lacks would be lost as '?': the whole line goes as UTF-8.
  return std::string(kUtf8Bom) + Utf16ToUtf8(line);
}

std::vector<std::u16string> DecodeFormCsvLine(std::string_view bytes) {
  std::u16string text;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom)
    text = Utf8ToUtf16(bytes.substr(kUtf8Bom.size()));
  else
    text = FromCp1252(bytes);
  const size_t end = text.find_first_of(u"\r\n");
  if (end != std::u16string::npos) text.resize(end);
  if (text.empty()) return {};
  return text.front() == u'"' ? QuotedValues(text) : PlainValues(text);
}

std::optional<std::string> ReadFormCsvFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    const char* end = std::find_if(chunk, chunk + got, [](char c) { return c == '\r' || c == '\n'; });
    const size_t take = std::min(static_cast<size_t>(end - chunk), limits::kMaxFormCsvLineBytes - line.size());
    line.append(chunk, take);
    if (end != chunk + got) break;
    if (line.size() == limits::kMaxFormCsvLineBytes) {
      limits::Tripped("MaxFormCsvLineBytes");
      break;
    }
  }
  return line;
}

bool ExportCSVFile(TDocument& form, const std::filesystem::path& fname) {
  std::vector<std::u16string> values;
  const TFieldIndexScope index(form);
  TComment* const savedcom = form.acom;
  for (uint32_t p = 0; p < form.pages.Count(); ++p) {
    TDynaArray<TComment>* list = form.pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count(); ++i) {
      TComment& c = (*list)[i];
      if (c.kind != 7) continue;
      form.acom = &c;
      if (IsCheckOrRadio(form.GetBtnType(*list)))
        values.emplace_back(c.ischecked ? u"ON" : u"OFF");
      else
        values.push_back(form.GetCommentText(false));
    }
  }
  form.acom = savedcom;

  const std::string bytes = EncodeFormCsvLine(values);
  TAtomicOutput out;
  if (!out.Open(fname) || !out.Write(bytes) || !out.Commit()) {
    form.DocumentError(form.MessageText(5) + u" " + PathText(fname));
    return false;
  }
  return true;
}

bool ImportCSVFile(TDocument& form, const std::filesystem::path& fname) {
  const std::optional<std::string> line = ReadFormCsvFirstLine(fname);
  if (!line) {
    form.DocumentError(form.MessageText(123) + u" " + PathText(fname));
    return false;
  }
  const std::vector<std::u16string> values = DecodeFormCsvLine(*line);

  // The widgets that get a value, by page and index.
  std::vector<std::pair<uint32_t, uint32_t>> targets;
  for (uint32_t p = 0; p < form.pages.Count() && targets.size() < values.size(); ++p) {
    const TDynaArray<TComment>* list = form.pages[p].annots.get();
    for (uint32_t i = 0; list && i < list->Count() && targets.size() < values.size(); ++i)
      if ((*list)[i].kind == 7) targets.emplace_back(p, i);
  }
  if (targets.empty()) {
    form.RepaintView();
    return true;
  }

  // One undo level of every page whose widgets change, taken before any of them does.
  TPageRec* const savedpage = form.apage;
  const int32_t savedcursor = form.pages.CurrentIndex();
  uint32_t lastsaved = UINT32_MAX;
  for (const auto& [p, i] : targets) {
    if (p == lastsaved) continue;
    form.SaveForUndo(static_cast<int32_t>(p) + 1);
    lastsaved = p;
  }
  // The page list's current element and cursor as they were (inside a First/WhileNext loop the
  // cursor stands one past the element).
  const TPageRec* const first = form.pages.Data();
  if (savedpage && form.pages.Count() > 0 && savedpage >= first && savedpage < first + form.pages.Count()) {
    const auto index = static_cast<uint32_t>(savedpage - first);
    form.pages.GetObject(index);
    if (savedcursor == static_cast<int32_t>(index) + 1) form.pages.WhileNext();
  }
  form.apage = savedpage;

  TComment* const savedcom = form.acom;
  const TFieldIndexScope index(form);
  for (size_t k = 0; k < targets.size(); ++k) {
    TDynaArray<TComment>& list = *form.pages[targets[k].first].annots;
    TComment& c = list[targets[k].second];
    form.acom = &c;
    if (IsCheckOrRadio(form.GetBtnType(list))) {
      const std::u16string& v = values[k];
      const bool on = v.size() == 2 && (v[0] == u'O' || v[0] == u'o') && (v[1] == u'N' || v[1] == u'n');
      // Two buttons of one group on at once would both be saved as chosen.
      if (on) {
        form.UncheckOptionssiblings(list);
        form.ComChangeAllSiblings(list);
      }
      c.ischecked = on;
    } else {
      form.SetCommentText(false, values[k]);
    }
    c.comchanged = true;
  }
  form.acom = savedcom;
  form.SetStateToModified();
  form.RepaintView();
  return true;
}

}  // namespace vellumor
