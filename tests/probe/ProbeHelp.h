// pdfprobe --help (or -h): the options, one line each, on standard output, exit 0. The full
// description of each is in the comment at the top of pdfprobe.cpp and of its Probe*.h file.
#pragma once

#include <cstdio>
#include <string>

namespace probe::help {

// Recognises a request for help and prints the option list, in two independent steps: IsHelp
// judges one argument and prints nothing, and PrintHelp writes the whole list without looking at
// any argument. The match is exact and case-sensitive, so "-h" is accepted while "-H", "--help=x"
// and an empty string are not. Neither function keeps state between calls, so a caller may test
// its arguments in whatever order it likes.
inline bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Returns the exit status instead of ending the process, so the caller has to pass the value on
// and stop there itself. Nothing is flushed here; buffered output goes out when the program ends
// normally.
inline int PrintHelp() {
  // One element is one printed line, without its newline, since the loop below adds it. The
  // array's length comes from the initialiser, so a new option needs just a new string. Keep the
  // comma after each string: two literals with no comma between them are joined by the language
  // into one element, and two options would then run together on one line with no error. The
  // strings are only printed, so editing one changes the list and not what an option does.
  static const char* const kLines[] = {
      "usage: pdfprobe [OPTION...] FILE_OR_FOLDER...   one JSON line per file read",
      "  --help, -h                    this list",
      "  --password P                  the password to open protected files with",
      "  --objects                     a JSON line per page object after the file's line",
      "  --no-interpret                pages not interpreted (no object counts)",
      "  --annotations                 the annotation and field records of every page",
      "  --pictures DIR [--own-jbig2]  every picture decoded into DIR as PNG",
      "  --detach DIR                  the embedded files written into DIR",
      "  --outline                     every bookmark with its depth and target",
      "  --render DIR --dpi N [--pages A-B] [--nowrite]  pages painted into DIR as PNG",
      "  --print DIR [--dpi N]         pages through the print command into DIR",
      "  --icons                       \"Read in all page icons\" and its time",
      "  --hit POINTS [--zoom Z] [--only-text]  presses of the pointer tool at page points",
      "  --selectall                   the frames Select all makes",
      "  --guiwalk                     every enabled command run on the file in the window",
      "  --gesture SCRIPT              tool choices and mouse events replayed on the page view",
      "  --copypage N                  page N's objects copied and pasted onto a new last page (--save)",
      "  --watermark SETTINGS [FILE...]  the watermark window's run (files replace its list)",
      "  --startup FILE [--settings DIR]  time from the window's start to the first painted page",
      "  --save DIR [--edit] [--no-annotation-read]  saved unchanged (and edited) into DIR",
      "  --compress N=jpeg|jpx|jbig2   before --save: the picture of object N compressed so",
      "  --shrink k=v,...              before --save: the pictures shrunk (bw, palette, truecolor, jpx, jpeg, rate, limit, max)",
      "  --remove-invalid-pictures     before --save: pictures that cannot be shown removed",
      "  --attach FILE                 before --save: FILE added as an embedded file",
      "  --image-pdf --dpi N [--pages A-B] [--invert] [--pdfa]  with --save: pages painted into a picture PDF",
      "  --reduce | --remove-unused | --remove-fonts | --rewrite-lengths | --pdfa | --cmyk-pictures  with --save: that clean-up",
      "  --repair | --clean text|pictures|duplicates  with --save: page regeneration or clean-up",
      "  --pageop OPS --save DIR       page commands (delete, move, rotate, crop, ...) then saved",
      "  --justify OPS --save DIR      justify:P:MODE:R,R and merge steps (';'-separated) then saved",
      "  --textop OPS --save DIR       caret, mark, selectall, delete, copy, paste, undo, rewrite, position on page 1 then saved",
      "  --textcmd OPS --save DIR      change, delete, replace, font, justify:P:MODE:R,R, merge, count on text runs, saved",
      "  --export-text OUT [--invisible] | --export-csv OUT | --export-rtf OUT [--pages A-B]  File > Export's text commands",
      "  --separate PICTURE [--thresholds A B] [--masks DIR]  the scanned-page editor's separation of a picture",
      "  --scanned SCRIPT --save OUT FILE  editor steps on page 1's picture, put back and saved as OUT",
      "  --difference MODE DX DY --page N FILE OUT.png  the text/graphic layer difference view as PNG",
      "  --csv-import FILE | --csv-export FILE  form data read from or written to CSV",
      "  --combine OUT IN...           the file combiner writes OUT from the inputs",
      "  --extract OUT PAGES FILE      \"Extract pages...\" writes PAGES of FILE to OUT",
      "  --batch LIST                  the runs of LIST's lines (tab-separated arguments) in one process",
  };
  // The text goes in as an argument of "%s", not as the format itself, so a percent sign added to
  // a help line would be printed as it stands instead of being read as a conversion.
  for (const char* line : kLines) std::printf("%s\n", line);
  return 0;
}

}  // namespace probe::help
