// The file combiner: one new PDF file from an ordered list of PDF files. The output holds every
// object an input's cross-reference data marks as in use, under new numbers, and a new page-tree
// root whose kids are the inputs' own page-tree roots in list order, so the pages are those of the
// first input, then those of the second, and so on. The combiner also writes the combined outline,
// an information dictionary from the caller's fields, a catalog that keeps the inputs' forms,
// named destinations, attachments and scripts and the first input's viewer settings, and one
// classic cross-reference table.
//
// Each input is read with a TPdfFile of the combiner's own, so the open document stays intact
// during and after a combine, whatever happens. Inputs the classic reader cannot take (cross-
// reference streams, encryption, damage it cannot repair) are combined through a plain copy the
// rewriting pass writes into the private temporary folder.
//
// Files: FileCombiner.cpp (the call, reading the inputs), CombinerCopy.cpp (copying objects),
// CombinerNames.cpp (forms, named destinations, name trees, page labels), CombinerOutput.cpp
// (outline, information, catalog, root, table), CombinerText.cpp (strings and token lists).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "core/RewritePass.h"
#include "document/Catalog.h"

namespace vellumor {

// What the combiner asks of its caller. Every member may stay empty (silent, never stopped).
struct TCombineHost {
  std::function<void(const std::u16string&)> error;   // a message box
  std::function<void(const std::u16string&)> status;  // a line of the progress window's list
  std::function<void(int32_t)> progress;              // the progress bar, 0..100
  // Polled between inputs and now and then while one is copied; true stops the combine. The
  // caller lets its window handle events here, so its Cancel button can be pressed.
  std::function<bool()> breaking;
  // Passwords for protected inputs (the rewriting pass asks through it).
  TRewritePass::TPasswordProvider passwords;
  // The largest output the program can open again; a combine that would pass it stops with an
  // error and leaves no output.
  int64_t outputlimit = limits::kMaxFileBytes;
};

// The document fields the combiner writes: the version box and the Information tab.
struct TCombineFields {
  int32_t versionindex = 1;               // 0..5: "1.2" .. "1.7"
  std::array<std::u16string, 6> info;     // Producer, Creator, Author, Title, Subject, Keywords
  TInfoDate created, changed;             // both date and time are written
};

enum class TCombineInputState {
  read,        // its pages are in the output
  skipped,     // it could not be read; the message says why
  cutshort,    // the combine was stopped while it was copied: nothing of it was kept
  notreached,  // the combine was stopped before it
};

struct TCombineInputReport {
  std::filesystem::path file;
  TCombineInputState state = TCombineInputState::notreached;
  int32_t pages = 0;
  bool plaincopy = false;    // read through a plain copy made by the rewriting pass
  std::u16string message;    // the message shown for it, if any
};

struct TCombineResult {
  int32_t result = 0;  // 1 when the output file was written completely, else 0
  std::vector<TCombineInputReport> inputs;
  // The version of the last input read (the version box shows it afterwards); -1 when no input
  // had one of 1.2 to 1.7.
  int32_t lastversionindex = -1;
  std::vector<TOutlineItem> outline;  // the combined outline as written
  int64_t pages = 0;
  int64_t objects = 0;  // objects in the output, the new root included
  int64_t fields = 0;   // top-level form fields
  int64_t names = 0;    // named destinations (dictionary and name tree)
  int64_t attachments = 0;
  int64_t scripts = 0;
};

// Writes fn0 from the files of inputs. Returns 1 in result when fn0 was written completely,
// also when some inputs were skipped with a message or the user stopped the combine; 0 when the
// output could not be written (message 5), in which case no output file is left. fn0 is written
// to a new file beside it and renamed into place, so a failed combine leaves an older fn0 as it
// was.
TCombineResult CombinePdfFiles(const std::filesystem::path& fn0, const std::vector<std::filesystem::path>& inputs,
                               const TCombineFields& fields, const TCombineHost& host);

// The bias (minutes, UTC minus local time) of the local date and time d in the system's zone.
int32_t CombineDateBias(const TInfoDate& d);

}  // namespace vellumor
