// Every limit the readers apply to what a file says, in one place. Each one names what it
// bounds; a reader that hits one treats the rest as damaged data (sets er, stops that part).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumor::limits {

// Counts one trip of the limit named name (its constant without the k, "MaxObjectNumber") for
// the document this thread reads; see LimitCounts.h.
void Tripped(std::string_view name);

// Largest object number a PDF may use (ISO 32000-1, Annex C.2); higher numbers are damage.
inline constexpr int32_t kMaxObjectNumber = 8388607;

// Object numbers every object table holds densely, whatever the file's size.
inline constexpr int32_t kSmallFileObjectNumbers = 100000;

// Highest object number an object table holds in its dense part for a file of fileBytes bytes:
// writers number densely, and one object per byte of file is far sparser than any of them.
// Higher numbers (sparse numbering, up to kMaxObjectNumber) are kept one row each, so a hostile
// subsection header ("8000000 1") in a tiny file costs a row, not a table of megabytes.
inline constexpr int32_t DenseObjectNumbersFor(int64_t fileBytes) {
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

// CMaps an embedded encoding CMap may build on through /UseCMap, one inside the other. Real
// files use one level; a chain of streams naming each other stops here.
inline constexpr int32_t kMaxUseCMapDepth = 8;

// cidrange and cidchar entries one embedded encoding CMap may bring in: a real one maps at most
// the 65,536 two-byte codes a few ways over.
inline constexpr size_t kMaxCMapRanges = 1u << 20;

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

// Tokens read from one object an encryption dictionary or crypt filter refers to (a string, a
// number, a crypt filter dictionary), and how deep such references are followed (/CF -> filter
// -> its entries).
inline constexpr int kMaxEncryptRefTokens = 256;
inline constexpr int kMaxEncryptRefDepth = 3;

// "q" levels a run keeps. Each level holds a copy of the path under construction, so a stream of
// "q" after a long path would otherwise copy it without end; real content nests a few dozen
// levels. A "q" beyond this depth, or one whose saved paths would pass kMaxSavedPathSegments,
// saves nothing and makes no entry, and its "Q" restores nothing and makes no entry.
inline constexpr size_t kMaxSavedStates = 256;
inline constexpr size_t kMaxSavedPathSegments = size_t{1} << 18;

// Distinct transparency states a document makes by applying ExtGStates one after another
// (TGStateCombination); each new one is looked for among those made, and real files make a few.
inline constexpr size_t kMaxGStateCombinations = 256;

// Values a dash array keeps; the rest of a longer array is ignored. Every segment holds its own
// copy of the array, so a huge array token would be copied into each segment of a path; real
// arrays hold a few values.
inline constexpr size_t kMaxDashValues = 32;

// Growth step, in page objects, of an interpretation run's output list. The step follows the
// content's length (a hundredth of it for long streams, so few moves while the list grows), but a
// huge stream of few objects must not reserve hundreds of megabytes at its first object.
inline constexpr uint32_t kMaxObjectListStep = 65536;

// Characters of a broken "cm" or "Tm" operand that are read again, one shorter each time, in
// search of a number ("1.5x" gives 1.5): a long garbage token would otherwise be parsed once per
// character it has.
inline constexpr size_t kMaxShortenedOperandChars = 32;

// Open marked-content levels ("BMC", "BDC") a run keeps. Each level saves one flag, so a stream
// made of "BMC" would otherwise take memory in proportion to its length; real content nests a
// handful. A level beyond the bound saves nothing and its "EMC" restores nothing.
inline constexpr size_t kMaxMarkedContentDepth = 4096;

// Device coordinates beyond this many pixels are drawn at this distance: no page comes near it,
// and the rasterizer need not cope with numbers a damaged file can put there. Not a number
// counts as 0.
inline constexpr double kMaxDeviceCoordinate = 1e6;

// A dash pattern whose dashes would number more than this along the path is drawn solid: the
// dasher makes one segment per dash, and a tiny pattern on a long path would take for ever.
inline constexpr double kMaxDashes = 100000;

// Pixels of one page surface (w x h from the shown box and the zoom; 4 bytes each). A larger
// page is shown in the view through the partial surface of the visible window; picture output
// and printing of it stop with an error. A4 at 1200 dpi needs 139 million pixels.
inline constexpr int64_t kMaxSurfacePixels = int64_t{1} << 28;

// Pixels of the picture that finds a page's white margins (one pixel per page unit, fewer for a
// page larger than this). The crop box is mapped from the picture at any scale.
inline constexpr int64_t kMaxMarginScanPixels = int64_t{1} << 24;

// Form XObjects painted inside one another. Real files nest a handful; a chain of distinct forms
// deeper than this is not painted further (a form met again inside itself never is).
inline constexpr int32_t kMaxPaintedFormDepth = 40;

// Pixels of one tiling-pattern cell (4 bytes each). The cell is rendered only as large as one
// step can show; a pattern whose cell is larger still keeps its object's plain colour.
inline constexpr int64_t kMaxPatternCellPixels = int64_t{1} << 24;

// Triangles and patches painted of one mesh shading (types 4 to 7); the vertex data decide how
// many there are, and a mesh with more stops here.
inline constexpr int32_t kMaxMeshPatches = 1 << 20;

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

// Widest group 4 (T.6) or MMR row, in pixels: the decoder's line arrays hold this many pixels
// and a few positions past the row end. A wider image is an error of that image, not a crash.
inline constexpr int32_t kMaxFaxColumns = 65538;

// PDF functions (ISO 32000-1, 7.10). A stitching function names its sub-functions by reference,
// so a function that names itself, or a chain of them, would be read for ever: sub-functions
// are read with the references on the way down as a visited set, at most this many levels deep.
// Real shadings stitch one level, rarely two.
inline constexpr int32_t kMaxFunctionDepth = 16;

// Function records one top-level read may make, sub-functions included. A stitching function
// whose entries all name one shared stitching function, level below level, would otherwise be
// read once per path through that graph; real gradients stitch a few hundred pieces at most.
inline constexpr int32_t kMaxFunctionRecords = 10000;

// Decoded bytes of one function's stream (a sample table or a calculator program). A 16-bit
// table of four inputs at 33 steps and four outputs takes under 10 MB.
inline constexpr int64_t kMaxFunctionDataBytes = int64_t{1} << 28;

// Inputs one function evaluation takes: the colorants of the largest DeviceN space.
inline constexpr int32_t kMaxFunctionInputs = 32;

// Entries of the calculator's operand stack (one evaluation of a type 4 function).
inline constexpr int32_t kMaxCalculatorStack = 100;

// Procedures of a calculator program run inside one another, counting both the braces of the
// program text and procedures that run themselves through "if" (a procedure left on the stack
// can run a copy of itself). Real programs nest a handful of levels.
inline constexpr int32_t kMaxCalculatorNesting = 64;

// Operators one calculator evaluation may execute. The language has no loops, but a procedure
// that runs two copies of itself doubles its work per level; a real tint program runs a few
// hundred operators per evaluation.
inline constexpr int64_t kMaxCalculatorSteps = 100000;

// Characters of one calculator token other than a procedure; longer tokens are cut there.
inline constexpr size_t kMaxCalculatorTokenChars = 256;

// Decoded bytes of an Indexed colour space's lookup stream. A table holds at most 256 entries of
// up to 32 components (ISO 32000-1, 8.6.6.3); a stream that inflates further is cut here.
inline constexpr int64_t kMaxLookupTableBytes = int64_t{1} << 16;

// Pixels of one inline image (width x height). Inline images are meant to be small (ISO 32000-1,
// 8.9.7 suggests 4 KB of data); a dictionary announcing more makes no picture, so a few bytes
// cannot ask for gigabytes of bitmap.
inline constexpr int64_t kMaxInlineImagePixels = int64_t{1} << 26;

// Forms split into page content inside one another ("Split form XObjects"): a form's content may
// name further forms, which are split in the same run. A form met again inside its own content is
// never split; a chain of distinct forms deeper than this stays a picture object.
inline constexpr int32_t kMaxSplitFormDepth = 40;

// JBIG2 (ITU-T T.88) decoding. Bitmaps one decode holds at once: a page and the regions waiting
// to be drawn on it, each of them also at most kMaxDecodedStreamBytes, and the dictionaries'
// symbols. A file needing more fails as a whole.
inline constexpr int64_t kMaxJbig2LiveBytes = 2 * kMaxDecodedStreamBytes;

// Work one JBIG2 decode may do: every pixel decoded counts 1, every drawing of a symbol, pattern
// or region the bytes it writes (at least kJbig2MinDrawCost). A small stream can draw one large
// symbol millions of times, or code a huge blank region in a few bytes. A real page costs a few
// times its pixel count, so each page information segment grants 16 units per page pixel, the
// data 512 per byte, and every decode kJbig2BaseWork; kMaxJbig2WorkBytes bounds the sum.
inline constexpr int64_t kMaxJbig2WorkBytes = 4 * kMaxDecodedStreamBytes;
inline constexpr int64_t kJbig2BaseWork = int64_t{1} << 26;
inline constexpr int64_t kJbig2WorkPerPagePixel = 16;
inline constexpr int64_t kJbig2WorkPerDataByte = 512;
inline constexpr int64_t kJbig2MinDrawCost = 64;

// Symbols a JBIG2 segment may use (the exported symbols of the dictionaries it refers to, and a
// dictionary's new symbols), and patterns of a pattern dictionary. It bounds the symbol-ID code
// length to 20 bits and so the symbol-ID context array to a megabyte; real dictionaries hold a
// few thousand symbols.
inline constexpr int64_t kMaxJbig2Symbols = int64_t{1} << 20;

// Lines of a text region's symbol-ID Huffman table: one per symbol, at most 65,536.
inline constexpr int64_t kMaxJbig2SymbolCodeLines = 65536;

// Memory of one JBIG2 picture said to be pageBytes bytes (its width x height at one bit), coded
// in streamBytes: libjbig2dec may allocate this much in all, the own decoder hold this much at
// once. The page, its regions and stripes take a few times the page (a striped real page 6
// times), dictionaries (shared globals of a whole book among them) far less than 64 times their
// coded size; libjbig2dec's Huffman tables take up to a megabyte each. A damaged stream that
// declares a huge page, or has a decoder make ever larger symbols from exhausted data, is cut
// off there instead of working for minutes.
inline constexpr int64_t Jbig2MemoryBudget(int64_t pageBytes, int64_t streamBytes) {
  const int64_t budget = 8 * pageBytes + 64 * streamBytes + (int64_t{8} << 20);
  return budget > kMaxJbig2LiveBytes ? kMaxJbig2LiveBytes : budget;
}

// Symbol instances a text region may claim per byte of its data (plus kJbig2SpareInstances)
// before the library converter is spared it: libjbig2dec loops over the claimed count however
// little data there is. Real text codes an instance in a few bits.
inline constexpr int64_t kMaxJbig2InstancesPerByte = 64;
inline constexpr int64_t kJbig2SpareInstances = 1024;

// Bytes the arithmetic decoder may supply past the end of its data (as 1 bits, T.88 E.3.4)
// before the data counts as run out: a conforming stream ends in the encoder's flush, read at
// most two bytes ahead. Loops of symbols, instances and rows end there.
inline constexpr int32_t kMaxJbig2ArithBytesPastEnd = 32;

// Scans one progressive JPEG may have before its decoding stops: each scan runs over the whole
// picture, so a small file of thousands of tiny scans would keep the decoder busy for minutes.
// Real encoders write about ten.
inline constexpr int32_t kMaxJpegScans = 500;

// Tokens one picture colour-space value may take while it is read (a DeviceN name list, a base
// array, an alternate space with its dictionaries). Real spaces take a few dozen; reading stops
// there, and the picture is decoded with what was read.
inline constexpr int32_t kMaxColorSpaceTokens = 4096;

// Bytes of a text file the text import reads: 10,000 lines of prose are well under a megabyte;
// a larger file is refused with a message before any page is added.
inline constexpr int64_t kMaxImportTextBytes = 64 * 1024 * 1024;

// Tokens a referenced /Opt array of a choice field may take while it is read.
inline constexpr int32_t kMaxChoiceOptionTokens = 100000;

// Units of an outline item's title the readers keep. Real titles are a line or two; a title
// string of megabytes is cut here instead of being carried into the bookmark tree and every
// combined file.
inline constexpr size_t kMaxOutlineTitleUnits = 65535;

// Links followed from a form field to its parents (inherited values) or from an annotation to its
// parent or pop-up; a chain that goes on longer, or returns to itself, ends there.
inline constexpr int32_t kMaxFieldParentDepth = 64;

// Bytes a file added as an embedded file may hold: its length field is a signed 32-bit
// integer, so a longer file would wrap it. Such a file is refused with a message.
inline constexpr int64_t kMaxEmbeddedFileBytes = 2147483647;

// Characters one Word import reads over all its stories. Pieces that overlap or repeat would
// otherwise read the same bytes without end; a thousand-page document holds about three million
// (and a character of the model takes about 120 bytes).
inline constexpr int64_t kMaxWordImportCharacters = 4000000;

// Nested fields a Word story keeps apart (field begin inside a field code). Deeper fields are
// counted, so their ends still pair up, but treated as part of the innermost kept field.
inline constexpr int32_t kMaxWordFieldDepth = 64;

// Pictures of one Word import: a picture character numbers its picture in 16 bits.
inline constexpr int32_t kMaxWordPictures = 65535;

// Bytes a compressed Word metafile picture may inflate to, and pixels of the bitmap it is
// played into. Real metafiles take kilobytes and a page of pixels.
inline constexpr int64_t kMaxWordMetafileBytes = int64_t{64} << 20;
inline constexpr int64_t kMaxWordMetafilePixels = int64_t{40} << 20;

// Records one Windows metafile may hold, and the objects (pens, brushes, fonts) its table may
// keep at once. Real pictures use a few thousand records and a dozen objects.
inline constexpr int64_t kMaxWmfRecords = 1000000;
inline constexpr int32_t kMaxWmfObjects = 4096;
// Pixels of a picture the picture commands make: an empty picture of a given ratio, a pasted
// clipboard bitmap, a captured web page, a rotated copy. Above it the command stops with
// message 132 instead of asking for gigabytes; a page surface is bounded by kMaxSurfacePixels.
inline constexpr int64_t kMaxCommandPicturePixels = kMaxSurfacePixels;

// Pixels a side of a captured web page: a longer page is cut there (its top and left part
// kept), so a page of 100,000 px asks the browser for no more than this.
inline constexpr int32_t kMaxCaptureSide = 16384;
// Bytes of one message from the capturing browser (its picture comes base64-coded in one).
inline constexpr int64_t kMaxCaptureMessageBytes = int64_t{1} << 30;

// Bytes of a bitmap block taken from the clipboard (header, colour table and rows).
inline constexpr int64_t kMaxClipboardBlockBytes = int64_t{1} << 30;

// Folder levels below the chosen folder that the search over files walks; deeper folders are
// listed as skipped rather than walked.
inline constexpr int32_t kMaxSearchFolderDepth = 1000;

}  // namespace vellumor::limits
