// Every limit the readers apply to what a file says, in one place. Each one names what it
// bounds; a reader that hits one treats the rest as damaged data (sets er, stops that part).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumor::limits {

// Largest object number a PDF may use (ISO 32000-1, Annex C.2); higher numbers are damage.
inline constexpr int32_t kMaxObjectNumber = 8388607;

// Object numbers a file of any size may use. Writers number objects densely, but sparse
// numbering is legal, so a small file still gets this much room.
inline constexpr int32_t kSmallFileObjectNumbers = 100000;

// Highest object number the object table takes for a file of fileBytes bytes: one object per
// byte of file is far sparser than any writer numbers, yet keeps a hostile subsection header
// ("8000000 1") or scanned number from making a tiny file allocate a table of megabytes.
// Rows and headers with higher numbers are read and ignored.
inline constexpr int32_t MaxObjectNumberFor(int64_t fileBytes) {
  int64_t n = fileBytes > kSmallFileObjectNumbers ? fileBytes : kSmallFileObjectNumbers;
  return n > kMaxObjectNumber ? kMaxObjectNumber : static_cast<int32_t>(n);
}

// The repair scan checks a header it stored before ("n g obj") within this many bytes from its
// start. Real headers take a dozen; the bound keeps a header whose generation word opens an
// endless string from being read to the end of the file for every later duplicate.
inline constexpr int32_t kMaxObjectHeaderBytes = 128;

// A classic cross-reference row is at least "0 0 n" plus a separator: a section cannot list
// more rows than its remaining bytes divided by this.
inline constexpr int32_t kMinXrefRowBytes = 6;

// Sections followed along /Prev before the chain counts as looping (a visited set catches
// every cycle; this bounds a chain of distinct offsets).
inline constexpr int32_t kMaxXrefSections = 10000;

// Largest file opened whole into memory: offsets are signed 32-bit.
inline constexpr int64_t kMaxFileBytes = INT32_MAX - 16;

// Output cap of one decompression (Flate, LZW, RunLength ...): a small hostile stream must not
// expand into all memory. Real page contents and images stay far below it.
inline constexpr int64_t kMaxDecodedStreamBytes = int64_t{1} << 30;

// Nested dictionaries and arrays inside one object.
inline constexpr int32_t kMaxNestingDepth = 256;

// Most colour components per pixel a predictor accepts (the largest DeviceN has 32).
inline constexpr int32_t kMaxPredictorColors = 32;

// Rows one "translate.dat" may bring in. A row in memory takes about a kilobyte whatever its
// cells hold, so a small file of empty one-column rows could otherwise claim gigabytes; a real
// dictionary holds a few thousand rows.
inline constexpr uint32_t kMaxTranslationRows = 200000;

// Levels of /Pages nodes below the page-tree root. Writers build trees a few levels deep; the
// walk keeps its own stack, so the bound only stops a chain of distinct nodes that a visited
// set cannot catch from growing without end.
inline constexpr int32_t kMaxPageTreeDepth = 1024;

// Rounds of the soft-mask pass while pages load: each round adds a record for every picture
// with a mask, so masks that name each other would otherwise add records for ever. Masks of
// masks go one level deep in real files.
inline constexpr int32_t kMaxSoftMaskRounds = 8;

// Passes of the picture loader, each of which reads the forms found inside the forms of the pass
// before: forms nested deeper than this keep their resources unmerged.
inline constexpr int32_t kMaxFormNesting = 64;

// Font records reserved in one block before the page fonts are added (about 5 KB each); a file
// naming more grows the list step by step instead.
inline constexpr size_t kMaxFontRecordsReserved = 100000;

// Ranges one font's ToUnicode CMap may bring in. Codes have 16 bits, so a real map needs at most
// 65,536 single-code entries; the bound keeps a huge decoded stream of repeated entries from
// making every later code lookup walk millions of ranges.
inline constexpr uint32_t kMaxToUnicodeRanges = 1u << 20;

// Width slots and tokens one CIDFont's /W may handle. A real /W sets each of the 65,536 CIDs a
// few times at most; without a bound, groups like "0 65535 500" repeated (or inner arrays held in
// a large object that many groups name) would make a small file keep the reader busy for hours.
// The rest of the array is ignored once it is spent.
inline constexpr int64_t kMaxCIDWidthSteps = int64_t{1} << 26;

// Type3 glyphs drawn inside one another: a glyph procedure may show text in its own font, or in
// fonts whose glyphs show it again. Real files nest a level or two at most; deeper glyphs, and a
// glyph met again inside itself, are not drawn.
inline constexpr int32_t kMaxType3Depth = 4;

// Trailers the rewriting pass's full-file scan parses, the last ones first, looking for /Root:
// each parse may run to the end of the file, so a file of many "trailer" words must not make the
// scan quadratic.
inline constexpr size_t kMaxScannedTrailers = 64;

// Bytes of an /ID element used for the encryption key (longer IDs are cut; real ones have 16).
inline constexpr size_t kMaxIdBytes = 1000;

// Bytes of one cross-reference stream field (/W): a field holds at most a 64-bit number.
inline constexpr int32_t kMaxXrefFieldBytes = 8;

// Tokens read from the object a /Filter entry refers to: a filter array is short, and an object
// that never ends must not make the reader take in the rest of the file.
inline constexpr int kMaxReferencedFilterTokens = 101;

// "q" levels a run keeps. Each level holds a copy of the path under construction, so a stream of
// "q" after a long path would otherwise copy it without end; real content nests a few dozen
// levels. A "q" beyond this depth, or one whose saved paths would pass kMaxSavedPathSegments,
// saves nothing and makes no entry, and its "Q" restores nothing and makes no entry.
inline constexpr size_t kMaxSavedStates = 256;
inline constexpr size_t kMaxSavedPathSegments = size_t{1} << 18;

// Values a dash array keeps; the rest of a longer array is ignored. Every segment holds its own
// copy of the array, so a huge array token would be copied into each segment of a path; real
// arrays hold a few values.
inline constexpr size_t kMaxDashValues = 32;

// Device coordinates beyond this many pixels are drawn at this distance: no page comes near it,
// and the rasterizer need not cope with numbers a damaged file can put there. Not a number
// counts as 0.
inline constexpr double kMaxDeviceCoordinate = 1e6;

// A dash pattern whose dashes would number more than this along the path is drawn solid: the
// dasher makes one segment per dash, and a tiny pattern on a long path would take for ever.
inline constexpr double kMaxDashes = 100000;

// The history lists of the settings folder ("velfolders.dat", "velfiles.dat"): at most this many
// bytes are read, and a line longer than kMaxListLineBytes is skipped. Real entries are paths of
// a few hundred bytes; a damaged or foreign file must not fill a menu or the memory.
inline constexpr size_t kMaxListFileBytes = size_t{1} << 20;
inline constexpr size_t kMaxListLineBytes = 4096;

// Bytes of "veloptions.dat" read: a complete file is a few hundred bytes plus two strings; the
// rest of a larger file is treated as absent (a string reaching beyond it is a damaged file).
inline constexpr size_t kMaxOptionsFileBytes = size_t{1} << 20;

// Decimal digits of a backup copy's number (report.pdf.~N~) that count: longer numbers are no
// copy numbers, and the next number N + 1 always fits.
inline constexpr size_t kMaxBackupNumberDigits = 18;

}  // namespace vellumor::limits
