// The functions of a real file: every shading function of the pdfLaTeX GeoTopo document (written
// in place inside form resources, stitching exponential pieces) read by the function reader and
// compared with qpdf's JSON of the same dictionaries, then evaluated across its domain.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/PdfFile.h"
#include "document/DictValues.h"
#include "interpret/Functions.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// For every dictionary with /ShadingType and a /Function written in place: a line "@ obj key key
// ..." (the keys from the object to the /Function value), then the function and its in-place
// sub-functions, one line each, indented by depth.
const char* kFlatten = R"PY(
import json, sys
objs = json.load(open(sys.argv[1]))['qpdf'][1]
def nums(v): return ','.join('%.5g' % float(x) for x in v)
def flat(f, ind):
    line = ind + 'type %s' % f.get('/FunctionType', 0)
    for k in ['/Domain', '/Range', '/Bounds', '/Encode', '/C0', '/C1', '/Size', '/Decode']:
        if isinstance(f.get(k), list): line += ' %s=%s' % (k, nums(f[k]))
    if '/N' in f: line += ' /N=%.5g' % float(f['/N'])
    print(line)
    for s in f.get('/Functions', []):
        if isinstance(s, dict): flat(s, ind + '  ')
def walk(x, path, obj):
    if isinstance(x, dict):
        if '/ShadingType' in x and isinstance(x.get('/Function'), dict):
            print('@ ' + obj + ' ' + ' '.join(path + ['/Function']))
            flat(x['/Function'], '')
        for k, v in x.items(): walk(v, path + [k], obj)
for k, v in objs.items():
    if not k.startswith('obj:'): continue
    obj = k.split()[0][4:]
    walk(v.get('value'), [], obj)
    if 'stream' in v: walk(v['stream']['dict'], [], obj)
)PY";

std::string Nums(const TDynaArray<float>& list) {
  std::string s;
  char buf[32];
  for (uint32_t i = 0; i < list.Count(); ++i) {
    std::snprintf(buf, sizeof buf, "%.5g", static_cast<double>(list[i]));
    s += (i ? "," : "") + std::string(buf);
  }
  return s;
}

void Flatten(const TFunc& f, const std::string& ind, std::string& out) {
  out += ind + "type " + std::to_string(f.FunctionType);
  const std::pair<const char*, const TDynaArray<float>*> lists[] = {
      {"/Domain", &f.domain}, {"/Range", &f.range}, {"/Bounds", &f.bounds}, {"/Encode", &f.encode},
      {"/C0", &f.c0},         {"/C1", &f.c1},       {"/Size", &f.size},     {"/Decode", &f.decode}};
  for (const auto& [key, list] : lists)
    if (list->Count() > 0 || (std::string(key) == "/Bounds" && f.FunctionType == 3))
      out += std::string(" ") + key + "=" + Nums(*list);
  if (f.FunctionType == 2) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5g", static_cast<double>(f.n));
    out += std::string(" /N=") + buf;
  }
  out += "\n";
  for (uint32_t i = 0; i < f.functions.Count(); ++i)
    if (f.functions[i].func && f.functions[i].gen == -1) Flatten(*f.functions[i].func, ind + "  ", out);
}

// The position of the value reached from object obj through the keys; -1 when a key is missing.
int32_t Navigate(TPdfFile& f, int32_t obj, const std::vector<std::string>& keys) {
  if (!f.findobjstart(obj, 0)) return -1;
  int32_t pos = f.FilePosition();
  for (const std::string& key : keys) {
    int32_t next = -1;
    ForEachDictEntry(f, pos, [&](const TDirEntry& e) {
      if (next < 0 && !e.tokens.empty() && e.tokens[0] == key) ResolveDictPosition(f, e, next);
    });
    if (next < 0) return -1;
    pos = next;
  }
  return pos;
}

}  // namespace

TEST(FunctionCorpus, GeoTopoShadingFunctionsMatchQpdf) {
  const auto source = testsupport::Corpus("py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf");
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "corpus file missing";
  testsupport::TempDir dir;
  const auto plain = dir / "plain.pdf";
  // Without object streams, so the classic reader takes it.
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=disable", source.string(), plain.string()}).status, 0);
  const auto json = dir / "plain.json";
  testsupport::WriteBytes(json, testsupport::Run({"qpdf", "--json", "--json-key=qpdf", plain.string()}).out);
  const std::string expected = testsupport::Run({"python3", "-c", kFlatten, json.string()}).out;

  TPdfFile f;
  f.LoadFileBytes(testsupport::ReadBytes(plain));
  ASSERT_EQ(f.ReadCrossReference(), 0);

  std::istringstream in(expected);
  std::string line, want, got;
  int functions = 0, evaluations = 0;
  auto finish = [&] {
    EXPECT_EQ(got, want);
    want.clear();
    got.clear();
  };
  for (bool more = static_cast<bool>(std::getline(in, line)); more;) {
    ASSERT_TRUE(line.starts_with("@ ")) << line;
    std::istringstream words(line.substr(2));
    int32_t obj = 0;
    words >> obj;
    std::vector<std::string> keys;
    for (std::string k; words >> k;) keys.push_back(k);
    while ((more = static_cast<bool>(std::getline(in, line))) && !line.starts_with("@ ")) want += line + "\n";

    const int32_t pos = Navigate(f, obj, keys);
    ASSERT_GE(pos, 0) << obj;
    f.SeekFile(pos);
    auto fn = ReadAFunction(f, false, 0, 0);
    ASSERT_TRUE(fn) << obj;
    EXPECT_EQ(f.FilePosition(), pos);
    Flatten(*fn, "", got);
    ++functions;
    // Across the domain the colours exist and stay inside 0..1.
    const float d0 = fn->domain.Count() >= 2 ? fn->domain[0] : 0, d1 = fn->domain.Count() >= 2 ? fn->domain[1] : 1;
    for (int k = 0; k <= 16; ++k) {
      const float x = d0 + (d1 - d0) * static_cast<float>(k) / 16;
      float out[4] = {-1, -1, -1, -1};
      int32_t numout = 0;
      ASSERT_TRUE(GetFunctionValue(fn.get(), std::vector<float>{x}, numout, out)) << obj << " at " << x;
      ASSERT_GE(numout, 1);
      for (int32_t j = 0; j < std::min(numout, 4); ++j) {
        EXPECT_GE(out[j], 0.0f);
        EXPECT_LE(out[j], 1.0f);
      }
      ++evaluations;
    }
    finish();
  }
  EXPECT_GT(functions, 100);
  std::printf("%d shading functions, %d evaluations\n", functions, evaluations);
}
