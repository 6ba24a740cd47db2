// The content interpreter on arbitrary bytes, with resources of every kind it looks up (simple,
// two-byte, CID, Type3 and code-page fonts; separation, DeviceN, Lab and pattern spaces;
// graphics states, patterns, hidden properties) and messages on: the run ends, every object's
// byte range lies inside the stream, a run's width arrays match its characters, and merging the
// objects into a page list keeps every other page's objects.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "fonts/FontRec.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/ObjectMerge.h"
#include "interpret/ResourceIndex.h"
#include "FuzzCheck.h"

using namespace vellumor;
using fuzzcheck::Check;

namespace {

// The returned list holds a single entry, so each record built with it is known under one name,
// for page index 0.
std::unique_ptr<TDynaArray<TPageUse>> Use(const char16_t* name) {
  auto list = std::make_unique<TDynaArray<TPageUse>>();
  TPageUse* u = list->Add();
  u->page = 0;
  u->name = name;
  return list;
}

// Content bytes reach these records by naming them, so the names stay short enough for random
// input to hit. The constructor fills everything once.
struct Resources {
  TDynaArray<TTColor> colors;
  TDynaArray<TGStateRec> gstates;
  TDynaArray<TPatternRec> patterns;
  TDynaArray<TProperty> properties;
  TDynaArray<TFontRec> fonts;

  Resources() {
    const std::pair<const char16_t*, int> spaces[] = {{u"/CS0", 1}, {u"/CS1", 2}, {u"/CS2", 5}, {u"/CS3", 4}, {u"/CS4", 2}};
    for (const auto& [name, kind] : spaces) {
      TTColor* c = colors.Add();
      c->pages = Use(name);
      c->kind = kind;
      // name[3] is the digit of the name: /CS0 gets one component, /CS4 nine, the others three.
      // None gets zero, which the tint callback's modulo relies on.
      c->n = kind == 1 ? 1 : name[3] == u'4' ? 9 : 3;
      c->ikind = 4;
      c->islabinsep = name[3] == u'0';
    }
    for (const char16_t* name : {u"/GS0", u"/GS1"}) {
      TGStateRec* g = gstates.Add();
      g->pages = Use(name);
      g->sm.smask = name[3] == u'0' ? 1 : 99;
    }
    patterns.Add()->name = u"/P0";
    for (const char16_t* name : {u"/OC0", u"/OC1"}) properties.Add()->pages = Use(name);
    const char16_t* names[] = {u"/F0", u"/F1", u"/F2", u"/F3", u"/F4"};
    for (int i = 0; i < 5; ++i) {
      TFontRec* f = fonts.Add();
      f->resname = names[i];
      f->resnames = std::make_unique<TDynaArray<std::u16string>>();
      f->usepages = std::make_unique<TDynaArray<int32_t>>();
      *f->resnames->Add() = names[i];
      *f->usepages->Add() = 0;
      f->firstchar = 30;
      // Every third slot up to 198 gets a width, 67 in all, leaving gaps that exercise missing
      // widths. Slot 0 is marked present with width 0, so zero and absent stay distinct.
      for (int k = 0; k < 200; k += 3) {
        f->widths[static_cast<size_t>(k)] = static_cast<float>(k * 7);
        f->haswidth[static_cast<size_t>(k)] = true;
      }
    }
    fonts[1].cmapencoded = true;  // two-byte codes
    fonts[2].cmapencoded = fonts[2].hasdescendant = fonts[2].embedded = fonts[2].hascidwidths = true;
    // Must be allocated before Set writes through it.
    fonts[2].cidwidths = std::make_unique<TCIDWidths>();
    fonts[2].cidwidths->Set(65, 700);
    fonts[2].cidwidthoffset = 32;
    fonts[3].istype3 = true;
    // 932 is the Japanese Shift-JIS code page, which mixes one-byte and two-byte characters.
    fonts[4].codepage = 932;
    fonts[4].iscopy = true;
    fonts[4].copiedfrom = 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit also keeps the later casts of size to int32_t exact.
  if (size > (1u << 20)) return 0;
  // Shared by all inputs of the process and never freed; a change made to it during one run would
  // carry over into the next.
  static Resources* resources = new Resources;
  TResourceLists lists{&resources->colors, &resources->gstates, &resources->patterns, &resources->properties,
                       &resources->fonts, 1};
  TRunResources index(lists, 1);

  TContentInterpreter::TOptions options;
  options.thepage = 1;
  options.resources = &index;
  size_t messages = 0;
  options.message = [&](const std::u16string& line) { messages += line.size(); };
  // Fills four outputs from n inputs by wrapping: n = 1 repeats the one value, n = 9 uses the
  // first four.
  options.tint = [](int32_t cs, const double* in, int32_t n, double* out) {
    for (int32_t i = 0; i < 4; ++i) out[i] = in[i % n];
    return cs % 5;
  };
  options.labtorgb = [](double L, double a, double b) {
    // Clamped to 0 through 0xFFFFFF before the cast, since converting an out-of-range double to an
    // integer is undefined. A NaN sum fails the comparison and gives 0.
    const double sum = L + a + b;
    return sum > 0 ? static_cast<uint32_t>(std::min(sum, 16777215.0)) : 0u;
  };
  options.propertyvisible = [](int32_t p) { return p == 0; };
  options.textwidth = [](const std::u16string&, bool, bool, char16_t ch) { return static_cast<double>(ch % 900); };

  TPdfFile file;
  // Both object lists receive this pointer's address, so it is declared before them and outlives
  // them.
  ttext* current = nullptr;
  TDynaArray<ttext> out{&current};
  {
    // The inner scope destroys the interpreter before the checks, so they see the list as its
    // destructor leaves it.
    TContentInterpreter run(file, out, options);
    run.Run(data, static_cast<int32_t>(size));
  }
  const int32_t len = static_cast<int32_t>(size);
  for (uint32_t i = 0; i < out.Count(); ++i) {
    const ttext& o = out[i];
    Check(o.page == 1);
    // Clip path markers stand for no bytes: their range is 0 to 0 and their path exists but is
    // empty.
    if (o.saveclippath || o.restoreclippath) {
      Check(o.streampos == 0 && o.streamend == 0 && o.path && o.path->Count() == 0);
      continue;
    }
    Check(o.streampos >= 0 && o.streampos <= o.streamend && o.streamend <= len);
    if (o.objtyp == kObjText) {
      Check(static_cast<bool>(o.textobj));
      // The two strings may differ in length; the width arrays must match the longer one.
      const size_t n = std::max(o.textobj->text.size(), o.textobj->ntext.size());
      Check(o.wids.size() == n && o.adds.size() == n && o.gwids.size() == n);
      Check(o.streamend2 >= o.streamend && o.streamend2 <= len);
    } else if (o.objtyp == kObjPath) {
      Check(static_cast<bool>(o.path));
      // For a path streamend2 lies at or before streampos, whereas for text it lies at or after
      // streamend.
      Check(o.streamend2 >= 0 && o.streamend2 <= o.streampos);
    } else if (o.objtyp == kObjPicture) {
      // "Do" and inline images: no picture records here, so every one is a missing picture.
      Check(o.bildnr == -2 || o.bildnr == -1);
    } else {
      // Any other object type traps here, so a new one needs its own branch.
      Check(o.objtyp == kObjBT || o.objtyp == kObjET);
      // The end is exclusive: a two-letter operator at 10 ends at 12.
      Check(o.streamend == o.streampos + 2);
    }
  }

  // The run's objects replace page 1's and leave page 2's alone.
  TDynaArray<ttext> page{&current};
  page.Add()->page = 2;
  std::vector<int32_t> was;
  // Empties out, so the checks on its objects have to come first.
  MergeRunObjects(page, out, 1, true, was);
  Check(out.Count() == 0 && page.Count() >= 1 && page[0].page == 2);
  // Always 0, the value libFuzzer expects, while still using the message count.
  return static_cast<int>(messages & 0);
}
