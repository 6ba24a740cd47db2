// A command over every page that changes pages one by one and gives them back on Escape.
#pragma once

#include <QCoreApplication>
#include <cstdint>

#include "document/KeptPages.h"
#include "objectedit/PageObjectsHold.h"

namespace vellumor {

struct TEveryPageRun {
  bool stopped = false;  // Escape between pages: every changed page has its content back
  bool changed = false;  // some page was changed (and kept so)
};

// Runs change(i) on each page i (from 0) with its objects in the list (a page the list did not
// hold is interpreted for it and given back after); change returns whether it changed the page,
// which is then interpreted again and repainted. Progress in the status; Escape between pages
// stops the run and puts back the pages changed so far.
template <class Form, class Change>
TEveryPageRun ChangeEveryPage(Form& f, Change&& change) {
  TEveryPageRun run;
  TKeptPages kept;
  const auto undo = f.UndoMark();
  f.escapepressed = false;
  const uint32_t count = f.pages.Count();
  for (uint32_t i = 0; i < count; ++i) {
    f.SetProStatus(static_cast<int32_t>(uint64_t{i} * 100 / count));
    QCoreApplication::processEvents();
    if (f.escapepressed) {
      run.stopped = true;
      break;
    }
    const bool held = PageObjectsHeld(f, i);
    if (!held && !InterpretPageForCommand(f, i)) continue;
    kept.Keep(i, f.pages[i]);
    if (change(i)) {
      f.InterpretPageAgain(static_cast<int32_t>(i));
      f.pages[i].repaintneeded = true;
    } else {
      kept.DropLast();
    }
    if (!held) GiveBackPageObjects(f, i);
  }
  run.changed = !kept.empty();
  if (run.stopped) {
    kept.PutBack(f.pages, [&f](uint32_t i, TPageRec& page) {
      if (PageObjectsHeld(f, i)) f.InterpretPageAgain(static_cast<int32_t>(i));
      page.repaintneeded = true;
    });
    f.DropUndoLevelsSince(undo);
    run.changed = false;
  }
  return run;
}

}  // namespace vellumor
