// pdfprobe --justify OPS --save OUT_DIR FILE...: opens each file in a window that is not shown,
// runs the steps of OPS (separated by ';') and saves the document as OUT_DIR/<name>; one JSON
// line per file: "steps" (each step's result), "saved" (the path written, empty when the save
// failed or the file did not open). Steps:
//   justify:P:MODE:R,R...  selects the text runs R (page P's text runs counted from 0 in list
//                          order) and justifies them; MODE left, right, center or both
//   merge                  "Merge text objects next to each other..." over the whole document
// A step's object: "op", "ok" and, for justify, "selected" and the message shown (empty when
// none); for merge, "pages" (the pages whose content changed, from 1).
#pragma once

#include <QApplication>
#include <QDoubleSpinBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeJson.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"

namespace probe::justify {

// The messages boxes showed during the current step.
inline std::vector<std::string>& JustifyMessages() {
  static std::vector<std::string> messages;
  return messages;
}

inline std::string JustifyJson(const std::string& s) { return JsonString(s); }

inline std::vector<std::string> SplitJustify(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.emplace_back();
  return parts;
}

// One step; nothing when the step is not a justify or merge step.
inline std::optional<std::string> RunJustifyStep(vellumor::TMainForm& form, const std::vector<std::string>& fields) {
  using vellumor::kObjText;
  if (fields.empty()) return std::nullopt;
  JustifyMessages().clear();
  if (fields[0] == "merge") {
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t i = 0; i < form.pages.Count(); ++i) before.push_back(form.pages[i].content.Bytes());
    form.MergeTextActionExecute();
    std::string changed;
    for (uint32_t i = 0; i < form.pages.Count() && i < before.size(); ++i)
      if (form.pages[i].content.Bytes() != before[i]) changed += (changed.empty() ? "" : ",") + std::to_string(i + 1);
    return "{\"op\":\"merge\",\"ok\":true,\"pages\":[" + changed + "]}";
  }
  if (fields[0] != "justify") return std::nullopt;
  const auto fail = [](const std::string& why) {
    return "{\"op\":\"justify\",\"ok\":false,\"error\":" + JustifyJson(why) + "}";
  };
  if (fields.size() < 4) return fail("justify:P:MODE:R,R...");
  const int32_t p = std::atoi(fields[1].c_str());
  const std::string& mode = fields[2];
  const int32_t m = mode == "left" ? 0 : mode == "right" ? 1 : mode == "center" ? 2 : mode == "both" ? 3 : -1;
  if (m < 0) return fail("mode " + mode);
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return fail("page " + fields[1]);
  if (form.PageEdValue() != p) {
    form.deinterpretall();
    form.pageed->setValue(p);
  }
  form.InterpretForExport(p);
  std::vector<int32_t> runs;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    vellumor::ttext& o = form.texte[i];
    if (o.page != p) continue;
    o.selected = false;
    if (o.objtyp == kObjText) runs.push_back(static_cast<int32_t>(i));
  }
  int32_t selected = 0;
  for (const std::string& r : SplitJustify(fields[3], ',')) {
    const int32_t n = std::atoi(r.c_str());
    if (r.empty() || n < 0 || static_cast<size_t>(n) >= runs.size()) return fail("run " + r);
    form.texte[static_cast<uint32_t>(runs[static_cast<size_t>(n)])].selected = true;
    ++selected;
  }
  form.globalrrepage = p;
  if (m == 3)
    form.TextJustifyselectedtextonbothsides1Click();
  else
    form.JustifyText(m);
  const std::string message = JustifyMessages().empty() ? "" : JustifyMessages().front();
  return "{\"op\":\"justify\",\"ok\":true,\"selected\":" + std::to_string(selected) +
         ",\"message\":" + JustifyJson(message) + "}";
}

// Handles --justify OPS --save OUT_DIR FILE...; false when the arguments are not such a run.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const std::function<std::string(const std::string&)>& json) {
  if (args.size() < 6 || args[1] != "--justify" || args[3] != "--save") return false;
  startapplication();
  vellumor::gdi::SetScreenLogPixels(96);
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Dialog) return 0;
    JustifyMessages().push_back(r.text.toStdString());
    return 1024;
  });
  result = 0;
  const std::filesystem::path savedir = args[4];
  const std::vector<std::string> steps = SplitJustify(args[2], ';');
  for (size_t i = 5; i < args.size(); ++i) {
    const std::filesystem::path file = args[i];
    vellumor::TMainForm form;
    form.setAttribute(Qt::WA_DontShowOnScreen);
    std::string out = "{\"file\":" + json(file.string()) + ",\"steps\":[";
    bool ok = form.openthePDFnow(file) && form.pages.Count() > 0;
    std::string saved;
    if (ok) {
      for (size_t s = 0; s < steps.size(); ++s) {
        const std::optional<std::string> step = RunJustifyStep(form, SplitJustify(steps[s], ':'));
        out += (s ? "," : "") + step.value_or("{\"op\":" + json(steps[s]) + ",\"ok\":false,\"error\":\"unknown\"}");
        if (!step || step->find("\"ok\":false") != std::string::npos) ok = false;
      }
      const std::filesystem::path target = savedir / file.filename();
      form.notrealsave = 1;
      if (form.SaveDocumentTo(target, false) == 1) saved = target.string();
      form.notrealsave = 0;
    }
    if (!ok || saved.empty()) result = 1;
    std::cout << out << "],\"saved\":" << json(saved) << "}\n";
    std::cout.flush();
  }
  vellumor::SetModalResponder({});
  return true;
}

}  // namespace probe::justify
