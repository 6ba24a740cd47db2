// Reading PDF functions from the in-memory file: the dictionary's keys, the stream of a sampled
// or calculator function, and the sub-functions of a stitching function.
//
// A function is read where it stands (a dictionary written in place inside a shading or colour
// space) or as an object. Sub-functions are reached by reference, so a damaged file can make a
// stitching function name itself or an ancestor: the references on the way down form a visited
// set, the depth is bounded, and one top-level read makes a bounded number of records.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/Filters.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "document/DictValues.h"
#include "interpret/Functions.h"

namespace vellumor {

namespace {

// Function data take the filters that need no parameters; no /DecodeParms are read, so Flate and
// LZW data run without predictors.
constexpr TFilterSet kFunctionFilters = kByteFilters;

// A number of the dictionary into a 32-bit float; one that is no number, or lies beyond a
// float, leaves the value as it was.
void ReadNumber(const std::string& text, float& value) {
  double v = 0;
  try {
    v = StrToFloatChecked(text, 0);
  } catch (const std::runtime_error&) {
    return;
  }
  if (std::fabs(v) <= FLT_MAX) value = static_cast<float>(v);
}

// Keys of number arrays, each with the list it fills.
TDynaArray<float>* NumberArrayOf(TFunc& fn, const std::string& key) {
  if (key == "/Range") return &fn.range;
  if (key == "/Domain") return &fn.domain;
  if (key == "/Size") return &fn.size;
  if (key == "/Encode") return &fn.encode;
  if (key == "/Decode") return &fn.decode;
  if (key == "/C0") return &fn.c0;
  if (key == "/C1") return &fn.c1;
  if (key == "/Bounds") return &fn.bounds;
  return nullptr;
}

class TFunctionReader {
 public:
  TFunctionReader(TPdfFile& f, const TUnsupportedFilter& unsupported) : f_(f), unsupported_(unsupported) {}

  std::unique_ptr<TFunc> Read(bool formobj, int32_t readobj, int32_t readgen, int32_t depth);

 private:
  void TakeKeys(TFunc& fn);
  void ReadSubFunctionList(TFunc& fn, int32_t valuepos);
  void ReadStream(TFunc& fn);
  void ReadSubFunctions(TFunc& fn, int32_t depth);
  // Objects are found by number alone, so the generation does not tell two visits apart.
  bool OnPath(int32_t obj) const { return std::find(path_.begin(), path_.end(), obj) != path_.end(); }

  TPdfFile& f_;
  const TUnsupportedFilter& unsupported_;
  std::vector<int32_t> path_;  // objects being read, outermost first
  int32_t records_ = 0;
};

std::unique_ptr<TFunc> TFunctionReader::Read(bool formobj, int32_t readobj, int32_t readgen, int32_t depth) {
  const int32_t p = f_.FilePosition();
  auto fn = std::make_unique<TFunc>();
  ++records_;

  if (!formobj) {
    const std::string token = f_.ReadToken();
    if (token.starts_with("<<")) {
      // A dictionary written in place carries no stream.
      f_.SeekFile(p);
      {
        TDirsScope scope(f_);
        f_.ReadDictToDirs();
        TakeKeys(*fn);
      }
      ReadSubFunctions(*fn, depth);
      f_.SeekFile(p);
      return fn;
    }
    // A reference: object number, generation and "R".
    if (!TPdfFile::ParseInteger(token, readobj) || !TPdfFile::ParseInteger(f_.ReadToken(), readgen)) {
      f_.SeekFile(p);
      return nullptr;
    }
    f_.ReadToken();
  }

  if (OnPath(readobj)) {
    // An ancestor named again (only a sub-function can be one): reading it would never end.
    f_.SeekFile(p);
    return nullptr;
  }
  path_.push_back(readobj);

  if (f_.findobjstart(readobj, readgen)) {
    {
      TDirsScope scope(f_);
      f_.ReadDictToDirs();
      TakeKeys(*fn);
    }
    if (fn->lensetted && f_.ReadToken() == "stream") ReadStream(*fn);
    fn->filters.clear();
    ReadSubFunctions(*fn, depth);
  }
  path_.pop_back();
  PrepareCalculator(*fn);
  f_.SeekFile(p);
  return fn;
}

void TFunctionReader::TakeKeys(TFunc& fn) {
  const TDynaArray<TDirEntry>& list = *f_.dirs;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const TDirEntry& e = list[i];
    const std::vector<std::string>& t = e.tokens;
    if (t.empty()) continue;
    const std::string& key = t[0];
    const size_t count = t.size();
    if (key == "/Filter" && count > 1) {
      fn.filtersetted = true;
      fn.filters.clear();
      ReadFilterNames(f_, t, fn.filters);
    } else if (key == "/Length" && IsReference(t)) {
      std::string value;
      int32_t length = 0;
      if (ReferencedToken(f_, t, value) && TPdfFile::ParseInteger(value, length)) {
        fn.len = length;
        fn.lensetted = true;
      }
    } else if (key == "/Length" && count == 2) {
      int32_t length = 0;
      if (TPdfFile::ParseInteger(t[1], length)) {
        fn.len = length;
        fn.lensetted = true;
      }
    } else if ((key == "/FunctionType" || key == "/BitsPerSample" || key == "/Order") && count > 1) {
      int32_t v = 0;
      if (!TPdfFile::ParseInteger(t[1], v)) continue;  // not an integer: the key is passed over
      if (key == "/FunctionType")
        fn.FunctionType = v;
      else if (key == "/BitsPerSample")
        fn.BitsPerSample = v;
      else
        fn.order = v;
    } else if (key == "/N" && count > 1) {
      ReadNumber(t[1], fn.n);
    } else if (key == "/Functions" && count > 2 && t[1] == "[") {
      ReadSubFunctionList(fn, e.valuepos);
    } else if (TDynaArray<float>* numbers = NumberArrayOf(fn, key); numbers && count > 2 && t[1] == "[") {
      // The elements between "[" and the entry's last token; one that is no number stays 0.
      for (size_t k = 2; k + 1 < count; ++k) {
        float* v = numbers->Add();
        if (!v) break;
        ReadNumber(t[k], *v);
      }
    }
  }
}

// The entries of /Functions: references, and dictionaries written in place by the position of
// their "<<". The cursor is kept.
void TFunctionReader::ReadSubFunctionList(TFunc& fn, int32_t valuepos) {
  const int32_t saved = f_.FilePosition();
  f_.SeekFile(valuepos);
  f_.ReadToken();  // "["
  int64_t depth = 1;
  while (depth > 0 && f_.FilePosition() < f_.flen) {
    const int32_t m = f_.FilePosition();
    const std::string token = f_.ReadToken();
    if (token.empty()) break;  // the end of the file
    if (token == "]") {
      --depth;
    } else if (token == "[") {
      ++depth;
    } else if (token.starts_with("<<")) {
      TFuncInfo* info = fn.functions.Add();
      if (!info) break;
      info->obj = m;
      info->gen = -1;
      int64_t nested = 1;
      while (nested > 0 && f_.FilePosition() < f_.flen) {
        const std::string inner = f_.ReadToken();
        if (inner.empty()) break;
        if (inner.starts_with("<<"))
          ++nested;
        else if (inner.starts_with(">>"))
          --nested;
      }
    } else {
      TFuncInfo* info = fn.functions.Add();
      if (!info) break;
      int32_t obj = 0, gen = 0;
      const bool ok = TPdfFile::ParseInteger(token, obj) && TPdfFile::ParseInteger(f_.ReadToken(), gen);
      info->obj = ok ? obj : 0;
      info->gen = ok ? gen : 0;
      f_.ReadToken();  // "R"
    }
  }
  f_.SeekFile(saved);
}

// The stream after "stream": /Length bytes (no further than the file's end), then the filters in
// order. An unsupported filter leaves the function without data.
void TFunctionReader::ReadStream(TFunc& fn) {
  if (fn.len <= 0) return;
  const int32_t available = std::max<int32_t>(0, f_.flen - f_.FilePosition());
  const int32_t length = std::min(fn.len, available);
  std::vector<uint8_t> data(static_cast<size_t>(length));
  f_.ReadFileBlock(data.data(), length);
  if (fn.filtersetted) {
    for (const std::string& name : fn.filters) {
      if (!DecodeByteFilter(data, FilterKindOf(name, kFunctionFilters), 1, limits::kMaxFunctionDataBytes)) {
        if (unsupported_) unsupported_(name);
        return;
      }
    }
  }
  if (data.size() > static_cast<size_t>(limits::kMaxFunctionDataBytes)) data.resize(limits::kMaxFunctionDataBytes);
  fn.func = std::move(data);
  fn.rlen = static_cast<int32_t>(fn.func.size());
}

void TFunctionReader::ReadSubFunctions(TFunc& fn, int32_t depth) {
  for (uint32_t i = 0; i < fn.functions.Count(); ++i) {
    if (depth + 1 > limits::kMaxFunctionDepth || records_ >= limits::kMaxFunctionRecords) {
      limits::Tripped(depth + 1 > limits::kMaxFunctionDepth ? "MaxFunctionDepth" : "MaxFunctionRecords");
      return;
    }
    const int32_t obj = fn.functions[i].obj;
    const int32_t gen = fn.functions[i].gen;
    std::unique_ptr<TFunc> sub;
    if (gen == -1) {
      const int32_t saved = f_.FilePosition();
      f_.SeekFile(obj);
      sub = Read(false, 0, 0, depth + 1);
      f_.SeekFile(saved);
    } else {
      sub = Read(true, obj, gen, depth + 1);
    }
    fn.functions[i].func = std::move(sub);
  }
}

}  // namespace

void PrepareCalculator(TFunc& f) {
  f.program.reset();
  if (f.FunctionType != 4 || f.func.empty()) return;
  const std::string_view text(reinterpret_cast<const char*>(f.func.data()), f.func.size());
  f.program = std::make_unique<TCalcProgram>(text);
}

std::unique_ptr<TFunc> ReadAFunction(TPdfFile& f, bool formobj, int32_t readobj, int32_t readgen,
                                     const TUnsupportedFilter& unsupported) {
  TFunctionReader reader(f, unsupported);
  return reader.Read(formobj, readobj, readgen, 0);
}

}  // namespace vellumor
