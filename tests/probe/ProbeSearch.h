// pdfprobe --search TEXT FILE...: opens each file in a window that is not shown and runs the
// flowing-text search (Ctrl+F) from page 1; one JSON line per file: the first page with hits (0
// none), the find spot (the found runs' texts), the milliseconds. TEXT "@LIST" searches each line
// of the file LIST in turn: the line gains "pages", the page of each text in order (a corpus walk
// opens every file once).
// pdfprobe --search-folder DIR TEXT: the folder search ("Search in all files of a folder...")
// over DIR; one JSON line: the files walked, the rows of the results window, the milliseconds
// and the process's heap peak in kB.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "textedit/SearchForms.h"

namespace probe::search {

// The process's resident peak (VmHWM) in kB; 0 when unknown.
inline long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// A file that cannot be opened reports page 0 (the walk compares it like any other).
// Handles --search and --search-folder; false when the arguments are not such a run.
inline bool Run(const std::vector<std::string>& args, int& result, const std::function<void()>& startapplication,
                const std::function<std::string(const std::string&)>& json) {
  if (args.size() < 4 || (args[1] != "--search" && args[1] != "--search-folder")) return false;
  startapplication();
  // Boxes are answered with their default, dialogs (a password) cancelled.
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) -> int {
    return r.kind == vellumor::ModalRequest::Dialog ? 0 : 1024;
  });
  result = 0;
  {
    vellumor::TMainForm form;
    form.setAttribute(Qt::WA_DontShowOnScreen);
    using clock = std::chrono::steady_clock;
    if (args[1] == "--search") {
      const QString text = QString::fromStdString(args[2]);
      std::vector<QString> list;
      if (text.startsWith(QLatin1Char('@'))) {
        std::ifstream in(args[2].substr(1));
        for (std::string line; std::getline(in, line);)
          if (!line.empty()) list.push_back(QString::fromStdString(line));
      }
      for (size_t i = 3; i < args.size(); ++i) {
        const auto start = clock::now();
        int32_t page = 0;
        std::string findspot, pages;
        if (form.openthePDFnow(args[i]) && form.pages.Count() > 0) {
          for (const QString& each : list) {
            form.SearchReplaceForm->Edit1->setText(each);
            pages += (pages.empty() ? "" : ",") + std::to_string(form.SearchwithTextFlow(1));
          }
          form.SearchReplaceForm->Edit1->setText(text);
          page = list.empty() ? form.SearchwithTextFlow(1) : 0;
          for (uint32_t k = 0; page > 0 && k < form.texte.Count(); ++k) {
            const vellumor::ttext& o = form.texte[k];
            if (o.page == page && o.selected && o.objtyp == vellumor::kObjText && o.textobj)
              findspot += vellumor::Utf16ToUtf8(form.RunFlowText(o)) + " ";
          }
        }
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        std::cout << "{\"file\":" << json(args[i]) << ",\"page\":" << page << ",\"findspot\":" << json(findspot);
        if (!list.empty()) std::cout << ",\"pages\":[" << pages << "]";
        std::cout << ",\"ms\":" << static_cast<int64_t>(ms) << "}\n";
      }
    } else {
      const auto start = clock::now();
      QStringList skipped;
      const QStringList files = vellumor::TMainForm::CollectPdfFiles(QString::fromStdString(args[2]), &skipped);
      form.SearchFiles(files, QString::fromStdString(args[3]));
      const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
      std::cout << "{\"folder\":" << json(args[2]) << ",\"files\":" << files.size() << ",\"rows\":[";
      QTreeWidget* list = form.SearchResultForm->ListView1;
      for (int r = 0; r < list->topLevelItemCount(); ++r)
        std::cout << (r ? "," : "") << "{\"file\":" << json(list->topLevelItem(r)->text(0).toStdString())
                  << ",\"findspot\":" << json(list->topLevelItem(r)->text(1).toStdString()) << "}";
      std::cout << "],\"ms\":" << static_cast<int64_t>(ms) << ",\"heapkb\":" << PeakKilobytes() << "}\n";
    }
  }
  vellumor::SetModalResponder({});
  return true;
}

}  // namespace probe::search
