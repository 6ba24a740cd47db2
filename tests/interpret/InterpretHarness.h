// Runs the content interpreter on a content string with resource records the test fills, and
// keeps the objects and the error-message lines it made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "fonts/FontRec.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/GraphicsResources.h"
#include "images/PictureRec.h"
#include "interpret/ResourceIndex.h"

namespace vellumor::testsupport {

struct InterpretHarness {
  TPdfFile file;
  ttext* current = nullptr;
  TDynaArray<ttext> objects{&current};
  std::vector<std::u16string> messages;
  bool messageson = true;

  TTColor* acolor = nullptr;
  TDynaArray<TTColor> colors{&acolor};
  TGStateRec* agstate = nullptr;
  TDynaArray<TGStateRec> gstates{&agstate};
  TPatternRec* apattern = nullptr;
  TDynaArray<TPatternRec> patterns{&apattern};
  TProperty* aprop = nullptr;
  TDynaArray<TProperty> properties{&aprop};
  TFontRec* afont = nullptr;
  TDynaArray<TFontRec> fonts{&afont};
  uint32_t picturecount = 0;
  TBild* abild = nullptr;
  TDynaArray<TBild> pictures{&abild};  // for "Do"; picturecount stays as set
  std::vector<uint8_t> content;        // the bytes of the last run, as a split left them
  std::vector<TGStateCombination> gscombined;  // states several "gs" in a row left

  int32_t page = 1;
  TContentInterpreter::TOptions options;  // filled before each run with the fields above
  std::vector<int32_t> hiddenproperties;
  const TFontRec* lastfont = nullptr;
  int32_t lastpicture = -1;

  // Interprets `content`; the objects of earlier runs are dropped.
  void Run(const std::string& content) {
    objects.Clear();
    messages.clear();
    TResourceLists lists{&colors, &gstates, &patterns, &properties, &fonts, picturecount, &pictures, &gscombined};
    TRunResources index(lists, page);
    TContentInterpreter::TOptions o = options;
    o.thepage = page;
    o.resources = &index;
    if (messageson) o.message = [this](const std::u16string& line) { messages.push_back(line); };
    if (!o.propertyvisible)
      o.propertyvisible = [this](int32_t p) {
        for (int32_t h : hiddenproperties)
          if (h == p) return false;
        return true;
      };
    if (!o.textwidth) o.textwidth = [](const std::u16string&, bool, bool, char16_t) { return 500.0; };
    this->content.assign(content.begin(), content.end());
    if (o.splitform) o.content = &this->content;
    TContentInterpreter run(file, objects, std::move(o));
    run.Run(this->content.data(), static_cast<int32_t>(this->content.size()));
    lastfont = run.CurrentFont();
    lastpicture = run.CurrentPicture();
  }

  // The objects of one kind, in stream order.
  std::vector<const ttext*> Kind(uint8_t objtyp) const {
    std::vector<const ttext*> out;
    for (uint32_t i = 0; i < objects.Count(); ++i)
      if (objects[i].objtyp == objtyp && !objects[i].saveclippath && !objects[i].restoreclippath)
        out.push_back(&objects[i]);
    return out;
  }
  std::vector<const ttext*> Runs() const { return Kind(kObjText); }
  std::vector<const ttext*> Paths() const { return Kind(kObjPath); }
  std::string Kinds() const {
    std::string s;
    for (uint32_t i = 0; i < objects.Count(); ++i) {
      const ttext& o = objects[i];
      if (o.saveclippath) s += 'q';
      else if (o.restoreclippath) s += 'Q';
      else s += "TIPBE"[o.objtyp];
    }
    return s;
  }

  // A resource use on page p (1-based) under name.
  static std::unique_ptr<TDynaArray<TPageUse>> Uses(std::initializer_list<std::pair<int32_t, const char16_t*>> uses) {
    auto list = std::make_unique<TDynaArray<TPageUse>>();
    for (const auto& [p, name] : uses)
      if (TPageUse* u = list->Add()) {
        u->page = p - 1;
        u->name = name;
      }
    return list;
  }

  // A simple font known under `name` on page 1 with widths for codes from 32 on.
  TFontRec& AddFont(const char16_t* name, float width = 500) {
    TFontRec* f = fonts.Add();
    f->resname = name;
    f->resnames = std::make_unique<TDynaArray<std::u16string>>();
    f->usepages = std::make_unique<TDynaArray<int32_t>>();
    *f->resnames->Add() = name;
    *f->usepages->Add() = 0;
    f->encodingindex = 2;
    f->firstchar = 32;
    for (int i = 0; i < 224; ++i) {
      f->widths[i] = width;
      f->haswidth[i] = true;
    }
    f->descent = -200;
    return *f;
  }
};

}  // namespace vellumor::testsupport
