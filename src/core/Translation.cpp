// The message table and the translation dictionary. Lookups go through 256 buckets keyed by the
// low byte of a text's first unit, so a lookup compares only the keys of one bucket; a miss adds
// the text and rewrites the whole file, which is what makes a first run collect every text.
#include "core/Translation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ios>
#include <system_error>

#include "core/Limits.h"

namespace vellumor {

// Texts 74 to 77, 79, 110 to 113, 127 to 129, 159, 160 and 162 to 164 are numbers no caller
// uses; they stay empty like 49.
constinit const std::array<std::u16string_view, kBuiltinTextCount + 1> BuiltinTexts = {
    /*   0 */ u"",
    /*   1 */ u"If you quit the program now all data not saved will be lost!",
    /*   2 */ u"Quit program",
    /*   3 */ u"https://www.quorvel.com/",
    /*   4 */ u"Optimize to:",
    /*   5 */ u"Error: can not create the following file: ",
    /*   6 */ u"Number of Pages: ",
    /*   7 */ u"Number of color rooms: ",
    /*   8 */ u"Load color palettes...",
    /*   9 */ u"Number of fonts: ",
    /*  10 */ u"This compression is not supported: ",
    /*  11 */ u"The type 0 font can not be loaded!",
    /*  12 */ u"Loading font descriptions...",
    /*  13 */ u"Extract embedded fonts...",
    /*  14 */ u"Can not read the font: ",
    /*  15 */ u"Read font details...",
    /*  16 */ u"Search for pictures...",
    /*  17 */ u"Number of pictures/objects: ",
    /*  18 */ u"Loading pictures/objects...",
    /*  19 */ u"Therefore the color palette can not be loaded!",
    /*  20 */ u"Therefore the picture can not be loaded!",
    /*  21 */ u"Number of readed pictures:",
    /*  22 */ u"Loading pages...",
    /*  23 */ u"Opening page no. ",
    /*  24 */ u"Can not open the page!",
    /*  25 */ u"Read bookmarks...",
    /*  26 */ u"This is not a valid PDF file! If you can open this file in Acrobat Reader please send the pdf file to support@quorvel.com and we will fix the problem.",
    /*  27 */ u"Couldn't open the file: ",
    /*  28 */ u"of ",
    /*  29 */ u"Page ",
    /*  30 */ u"Not deleted",
    /*  31 */ u"Stamp: approved",
    /*  32 */ u"Stamp: as is",
    /*  33 */ u"Stamp: confidential",
    /*  34 */ u"Stamp: departmental",
    /*  35 */ u"Stamp: draft",
    /*  36 */ u"Stamp: experimental",
    /*  37 */ u"Stamp: expired",
    /*  38 */ u"Stamp: final",
    /*  39 */ u"Stamp: for comment",
    /*  40 */ u"Stamp: for public release",
    /*  41 */ u"Stamp: not approved",
    /*  42 */ u"Stamp: not for public release",
    /*  43 */ u"Stamp: sold",
    /*  44 */ u"Stamp: top secret",
    /*  45 */ u"From",
    /*  46 */ u"Width/Height:",
    /*  47 */ u"mm",
    /*  48 */ u"Optimize to:",
    /*  49 */ u"",
    /*  50 */ u"Add text (hold the ALT key down for free positioning)",
    /*  51 */ u"Deleted",
    /*  52 */ u"This page seams to be already hidden!",
    /*  53 */ u"The content of the page could not be decoded!",
    /*  54 */ u"Do you really want to delete the comment?",
    /*  55 */ u"Delete",
    /*  56 */ u"Please close the file in the Acrobat Reader if it is open!",
    /*  57 */ u"Original",
    /*  58 */ u"Changed",
    /*  59 */ u"Could not find any strings!",
    /*  60 */ u"Untitled",
    /*  61 */ u"Points to page:",
    /*  62 */ u"Points to an unknown page (old entry)",
    /*  63 */ u"Processsing file: ",
    /*  64 */ u"This PDF file is encrypted and can't be readed!",
    /*  65 */ u"Number of objects:",
    /*  66 */ u"https://www.quorvel.com/veltutorial.php",
    /*  67 */ u"All pictures",
    /*  68 */ u"All files",
    /*  69 */ u"You have to choose a valid page!",
    /*  70 */ u"Error: Can not open the following file:",
    /*  71 */ u"Could not find this text.",
    /*  72 */ u"Please close the program and start it again.",
    /*  73 */ u"Translate",
    /*  74 */ u"",
    /*  75 */ u"",
    /*  76 */ u"",
    /*  77 */ u"",
    /*  78 */ u"Ready",
    /*  79 */ u"",
    /*  80 */ u"This password is wrong!",
    /*  81 */ u"If you create a new pdf file now all data not saved will be lost!",
    /*  82 */ u"New file",
    /*  83 */ u"Inline image",
    /*  84 */ u"This tool only works with images that are stored as ressource outside of the page source code. The selected picture is an inline image. Delete the inline image and add the picture again with the tool \"Add picture\".",
    /*  85 */ u"Vellumor: Limnery",
    /*  86 */ u"You have to select a starting point, by clicking with the shift key pressed into the picture!",
    /*  87 */ u"Error: no starting point!",
    /*  88 */ u"You can use this tool only with Truecolor pictures with 24 bits per pixel!",
    /*  89 */ u"You have to select a sample first!",
    /*  90 */ u"Picture",
    /*  91 */ u" KByte    ",
    /*  92 */ u"R ",
    /*  93 */ u"G ",
    /*  94 */ u"B ",
    /*  95 */ u"I ",
    /*  96 */ u"The color palette does not fit to the picture or it is an illegal palette!",
    /*  97 */ u"Error while opening the color palette!",
    /*  98 */ u"Error while saving the palette!",
    /*  99 */ u"Do you want to adapt the picture by Floyd Steinberg dithering?",
    /* 100 */ u"Open color palette",
    /* 101 */ u"Illegal color palette!",
    /* 102 */ u"Error: The selected pictures must have all the same size!",
    /* 103 */ u"Used colors",
    /* 104 */ u"Used colors in the current selection:",
    /* 105 */ u"Picture: none",
    /* 106 */ u"Do you want to save the modifications?",
    /* 107 */ u"Do you really want to delete the filter?",
    /* 108 */ u"Delete filter",
    /* 109 */ u"You have to select a filter first before using this function!",
    /* 110 */ u"",
    /* 111 */ u"",
    /* 112 */ u"",
    /* 113 */ u"",
    /* 114 */ u"This is a scanned file (only one picture). Use \"Pictures/Edit text on scanned picture\" or use \"Picture/Edit picture\" and the clone brush to remove old text and add new text with \"Text/Add text\".",
    /* 115 */ u"Do you want to see a demo video how this program works?",
    /* 116 */ u"https://www.quorvel.com/userchat.php",
    /* 117 */ u"You need to select the text objects with the pointer or select tool first.",
    /* 118 */ u"PDF file",
    /* 119 */ u"I send you this pdf file",
    /* 120 */ u"Please close the program and start it again.",
    /* 121 */ u"Translation",
    /* 122 */ u"Could not find string.",
    /* 123 */ u"Error opening file ",
    /* 124 */ u"Error saving file ",
    /* 125 */ u"Do you want to save the changes?",
    /* 126 */ u"You changed the file",
    /* 127 */ u"",
    /* 128 */ u"",
    /* 129 */ u"",
    /* 130 */ u"You changed the file. Do you want to save the file now?",
    /* 131 */ u"Save",
    /* 132 */ u"Error: Not enough memory for this operation!",
    /* 133 */ u"Print document",
    /* 134 */ u"Print size: ",
    /* 135 */ u"All pictures",
    /* 136 */ u"All files",
    /* 137 */ u"[Press Return to finish your text input]",
    /* 138 */ u"You have to choose a destination file first!",
    /* 139 */ u"Search",
    /* 140 */ u"Replace all",
    /* 141 */ u"Search again?",
    /* 142 */ u"Do you want to delete this row?",
    /* 143 */ u"Amount",
    /* 144 */ u"Credit",
    /* 145 */ u"Debit",
    /* 146 */ u"Document no.:",
    /* 147 */ u"Credit/Debit",
    /* 148 */ u"Account",
    /* 149 */ u"Embedded",
    /* 150 */ u"Not embedded",
    /* 151 */ u"Should the program change the appearance of all existing checkbox fields? Otherwise this will only work for new checkbox fields after saving the file.",
    /* 152 */ u"Update all fields?",
    /* 153 */ u"Length of segment:",
    /* 154 */ u"Perimeter:",
    /* 155 */ u"Area:",
    /* 156 */ u"Close...",
    /* 157 */ u"Do you want to save the changes?",
    /* 158 */ u"You have to select a folder fist",
    /* 159 */ u"",
    /* 160 */ u"",
    /* 161 */ u"No vector objects found! There are no vector objects in this pdf file! If you want to convert a scanned file: You can use the function to recognize lines in a picture and save as dxf file in the menu \"Pictures\".",
    /* 162 */ u"",
    /* 163 */ u"",
    /* 164 */ u"",
    /* 165 */ u"Could not found font:",
    /* 166 */ u"Unexpected Q operator",
    /* 167 */ u"Exception",
    /* 168 */ u"Invalid name for Pattern:",
    /* 169 */ u"Invalid name for Image:",
    /* 170 */ u"Invalid name for GraphicSate:",
    /* 171 */ u"Do you want to move the objects to the other page?",
    /* 172 */ u"Move objects",
    /* 173 */ u"You have to save the file and open it again in order to delete a recently added font",
    /* 174 */ u"Number of removed objects:",
    /* 175 */ u"Finished",
    /* 176 */ u"Should the program try to reduce the file size and remove unused objects and ressources? The program needs to close the actual file and open the extracted file to do this.",
    /* 177 */ u"Extract pages...",
    /* 178 */ u"Number of removed pictures:",
    /* 179 */ u"Finished",
    /* 180 */ u"The direct text editing seams to be slow for this file. Should the program activate the option to only update text objects while editing to speed the process up? You also find this option in the menu view.",
    /* 181 */ u"Speed up text editing",
    /* 182 */ u"The program can not open a pdf file inside a ZIP file directly. Please first extract the zip file and then open the extracted pdf file.",
    /* 183 */ u"Do you want to delete the configuration file?",
    /* 184 */ u"Do you want to delete this page:",
    /* 185 */ u"There are Type1 fonts which are not embedded in this file. Vellumor can embed missing TrueType Fonts but it can not embed missing Type1 fonts. The font list dialog (Advanced/Fonts) will be openend. Try to delete and replace these fonts. ",
    /* 186 */ u"Error: Could not load this picture:",
    /* 187 */ u"All files has been processed.",
    /* 188 */ u"The name of the JavaScript must not be empty.",
    /* 189 */ u"JavaScript name",
    /* 190 */ u"No picture selected!",
    /* 191 */ u"Process file number:",
    /* 192 */ u"Total number of files:",
    /* 193 */ u"Number of characters",
    /* 194 */ u"The number of characters is:",
    /* 195 */ u"Spell checker",
    /* 196 */ u"To get better results you can use \"Text/Merge text objects next to each other...\" to combine the text objects.",
};

namespace {

// Passed to SetBufferSize in the Dictionary constructor and again in InitTranslations after Clear,
// so the row array has the same setting whichever of the two runs last.
constexpr uint32_t kRowGrowthStep = 100000;
constexpr const char* kCorruptedMessage = "The file translation.dat has been corrupted.";
constexpr const char* kFileName = "translate.dat";

// The rows own the texts, while the buckets hold copies of the English cells together with row
// indices. Removing or reordering rows therefore leaves the keys pointing at the wrong places
// until RebuildTranslationIndex runs.
struct Dictionary {
  TDynaArray<TTranslationRow> rows;
  std::array<TTranslationBucket, 256> buckets;
  std::filesystem::path programFolder;
  std::filesystem::path settingsFolder;
  // Rows were added since the file was last written.
  bool unsaved = false;

  Dictionary() { rows.SetBufferSize(kRowGrowthStep); }
};

// A function-local static is built on the first call, so the dictionary exists even when another
// unit asks for a text during its own static initialisation.
Dictionary& Dict() {
  static Dictionary dictionary;
  return dictionary;
}

// TranslateText uses this as a cell index without checking it. That holds because
// SetCurrentLanguage, its one writer, accepts only 0 to 19 and a row has 30 cells.
int g_currentLanguage = 0;
TranslationMessageHandler g_messageHandler = nullptr;
// Null means nobody is told about added rows; they stay marked as unsaved until
// SaveAddedTranslations or SaveTranslations is called.
TranslationAddedHandler g_addedHandler = nullptr;

// The handler takes a std::string, so the message is converted to a temporary that lives only for
// the call. A handler that shows the text later must copy it.
void ReportCorruption() {
  if (g_messageHandler) {
    g_messageHandler(kCorruptedMessage);
  } else {
    std::fprintf(stderr, "%s\n", kCorruptedMessage);
  }
}

// The text must not be empty, because front() has no defined result then; RebuildTranslationIndex
// and TranslateText both check before calling. The bucket only narrows the search: U+0050 and
// U+0150 both give bucket 80, so the full texts still have to be compared.
unsigned BucketOf(std::u16string_view text) { return static_cast<unsigned>(text.front()) & 0xFF; }

// Appends behind the existing keys without sorting or looking for duplicates. The key takes its
// own copy of the text, so it does not depend on the row's string staying where it is. The caller
// passes the index of a row that already exists.
void AddKey(std::u16string_view text, uint32_t row) {
  TTranslationBucket& bucket = Dict().buckets[BucketOf(text)];
  if (TTranslationKey* key = bucket.Add()) {
    key->text = text;
    key->row = static_cast<int32_t>(row);
  }
}

// Classic quicksort with the middle entry as pivot. Recursing into the smaller part keeps the
// stack shallow; a crafted dictionary that drives the partitions to their worst case gets the
// rest of its range sorted by std::sort once the depth budget is spent.
void QuickSortKeys(TTranslationBucket& bucket, int32_t first, int32_t last, int depthBudget) {
  // Every index used lies within [first, last], inside the bucket.
  auto at = [&bucket](int32_t k) -> TTranslationKey& { return bucket[static_cast<uint32_t>(k)]; };
  // One part of each partition is handled by recursion and the other by going round this loop
  // again with a narrowed range.
  while (first < last) {
    // The budget falls by one for each partitioning round, in this loop as well as in the
    // recursive calls, so it limits the rounds along any path and not just the stack depth.
    if (depthBudget-- <= 0) {
      // The end pointer is formed from the last entry plus one, because indexing last + 1 could
      // reach beyond the bucket. This relies on the bucket keeping its entries contiguous in
      // memory.
      std::sort(&at(first), &at(last) + 1,
                [](const TTranslationKey& a, const TTranslationKey& b) { return a.text < b.text; });
      return;
    }
    // The sum is formed in 64 bits, since two large int32_t indices could overflow when added.
    const int32_t middle = static_cast<int32_t>((static_cast<int64_t>(first) + last) / 2);
    // The pivot is a copy and not a reference: the swaps below may move the middle entry, and the
    // comparisons would then run against a different text.
    const std::u16string pivot = at(middle).text;
    int32_t i = first;
    int32_t j = last;
    // Both scans stop at entries equal to the pivot. In the first pass the pivot itself stops
    // them, and later the entries already swapped to either side do, so neither index runs out of
    // the range without a bounds check.
    do {
      while (at(i).text < pivot) ++i;
      while (pivot < at(j).text) --j;
      // Equality is included so that both indices step past each other when they meet; otherwise
      // the loop would never end. The inner test only spares swapping an entry with itself.
      if (i <= j) {
        if (i != j) std::swap(at(i), at(j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Now first..j holds nothing greater than the pivot and i..last nothing smaller; an entry left
    // between them equals the pivot and is in place. With first 0, last 9, j 2 and i 4, the test
    // is 2 < 5, so 0..2 is sorted by recursion and the loop goes on with 4..9.
    if (j - first < last - i) {
      QuickSortKeys(bucket, first, j, depthBudget);
      first = i;
    } else {
      QuickSortKeys(bucket, i, last, depthBudget);
      last = j;
    }
  }
}

// Writes the low byte first whatever the byte order of the machine, matching readInt32 in
// ReadTranslationData. Going through uint32_t keeps the shifts free of sign bits: 300 becomes the
// bytes 2C 01 00 00.
void AppendInt32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>((v >> 16) & 0xFF));
  out.push_back(static_cast<char>((v >> 24) & 0xFF));
}

// The layout is the column count, the row count, and then for each cell its length in UTF-16 units
// followed by the units, low byte first. An empty cell still costs its 4-byte length, so a row
// with only "Save" takes 30 * 4 + 8 = 128 bytes. The column count written is that of the rows in
// memory, even if the file that was read had another.
std::string SerializeRows() {
  const TDynaArray<TTranslationRow>& rows = Dict().rows;
  std::string out;
  AppendInt32(out, kTranslationColumns);
  AppendInt32(out, static_cast<int32_t>(rows.Count()));
  for (uint32_t r = 0; r < rows.Count(); ++r) {
    for (const std::u16string& cell : rows[r].cells) {
      AppendInt32(out, static_cast<int32_t>(cell.size()));
      for (char16_t unit : cell) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
      }
    }
  }
  return out;
}

// False means that the file could not be opened or its size not determined, and LoadTranslations
// then tries the next folder. True with empty bytes makes ReadTranslationData fail at the header
// and report the corruption, without a second folder being tried.
bool ReadFileBytes(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the position cannot be determined, for example after a failed seek.
  if (size < 0) return false;
  if (size > limits::kMaxFileBytes) {
    // Far beyond any dictionary; read as damage rather than as a reason to take gigabytes.
    bytes.clear();
    return true;
  }
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), size);
  // If fewer bytes arrive than the size promised, the zero filler from resize is cut off.
  // Otherwise the parser would take those zeros for cell lengths and text.
  if (in.gcount() != size) bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

// Strips only U+0020 and reports how many units went from each side, so that TranslateText can put
// them back: "  Page " gives "Page" with leading 2 and trailing 1. A text of blanks alone counts
// them all as leading and returns an empty view. The returned view points into the caller's text
// and lives no longer than that.
std::u16string_view TrimBlanks(std::u16string_view text, std::size_t& leading, std::size_t& trailing) {
  leading = 0;
  while (leading < text.size() && text[leading] == u' ') ++leading;
  text.remove_prefix(leading);
  trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == u' ') ++trailing;
  text.remove_suffix(trailing);
  return text;
}

// Removes every unit up to U+0020 from both ends (control characters count as blanks).
std::u16string_view TrimControls(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

// This is the live array. Changes made through it neither mark the dictionary as unsaved nor touch
// the index.
TDynaArray<TTranslationRow>& TranslationRows() { return Dict().rows; }

std::array<TTranslationBucket, 256>& TranslationBuckets() { return Dict().buckets; }

int CurrentLanguage() { return g_currentLanguage; }

// The upper limit stays below kTranslationColumns, so every accepted number is also a valid cell
// index.
bool IsValidLanguage(int language) { return language >= 0 && language <= 19; }

bool SetCurrentLanguage(int language) {
  if (!IsValidLanguage(language)) return false;
  g_currentLanguage = language;
  return true;
}

// Columns 0 to 19 have fixed titles and 20 to 29 get a numbered one, such as "language25" for 25.
// Anything outside 0 to 29 gives an empty string.
std::u16string TranslationColumnTitle(int column) {
  static constexpr std::array<std::u16string_view, 20> kTitles = {
      u"English",    u"German",  u"Frensh",  u"Italian",
      u"Japanese",   u"Espannol", u"Norsk",  u"Castella",
      u"Nederlands", u"Finnish", u"Serbisch", u"Romance",
      u"Czech",      u"Chinese traditional", u"Chinese simplified", u"Portuguese",
      u"Swedish",    u"Polski",  u"Brazilian", u"Russian"};
  if (column >= 0 && column < static_cast<int>(kTitles.size())) return std::u16string(kTitles[static_cast<size_t>(column)]);
  if (column >= 0 && column < kTranslationColumns) {
    std::u16string title = u"language";
    // std::to_string yields plain ASCII digits here, so widening each char gives the same
    // character in UTF-16.
    for (char c : std::to_string(column)) title.push_back(static_cast<char16_t>(c));
    return title;
  }
  return {};
}

void SetTranslationMessageHandler(TranslationMessageHandler handler) { g_messageHandler = handler; }

// The order matters: LoadTranslations takes the folders from the dictionary, so they are stored
// first, and it appends, so the old rows are cleared first. Rows added but not yet saved are
// dropped. The current language and both handlers stay as they are; a message handler has to be
// installed before this call to receive a corruption message from loading.
void InitTranslations(const std::filesystem::path& programFolder, const std::filesystem::path& settingsFolder) {
  Dictionary& dict = Dict();
  dict.programFolder = programFolder;
  dict.settingsFolder = settingsFolder;
  dict.rows.Clear();
  dict.rows.SetBufferSize(kRowGrowthStep);
  dict.unsaved = false;
  LoadTranslations();
  // Runs even when no file was loaded, because the buckets may still hold keys from an earlier
  // initialisation whose rows are gone.
  RebuildTranslationIndex();
}

void LoadTranslations() {
  const Dictionary& dict = Dict();
  std::string bytes;
  // An empty folder is skipped, since joining it with the file name would give a relative path and
  // read from the current directory.
  bool opened = !dict.settingsFolder.empty() && ReadFileBytes(dict.settingsFolder / kFileName, bytes);
  if (!opened) opened = !dict.programFolder.empty() && ReadFileBytes(dict.programFolder / kFileName, bytes);
  if (!opened) return;
  // The result is not needed: after damage the rows read so far are kept and the message has been
  // reported. A settings file that opens is final, so the program folder's copy does not replace a
  // damaged one.
  ReadTranslationData(bytes);
}

// Reads strictly forward, with pos as the one cursor, and checks each length against the bytes
// that remain before using it. Bytes after the last announced row are ignored. The index is not
// updated here, so the caller has to run RebuildTranslationIndex before the new rows can be found.
bool ReadTranslationData(std::string_view bytes) {
  std::size_t pos = 0;
  auto readInt32 = [&](int32_t& value) {
    // pos never exceeds bytes.size(), so this unsigned subtraction cannot wrap. Comparing pos + 4
    // with the size would lose that independence from overflow.
    if (bytes.size() - pos < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    // The bytes are read as unsigned char and widened before shifting. Plain char could be
    // negative and spread its sign over the higher bytes, and a shift by 24 in int could reach the
    // sign bit.
    value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    pos += 4;
    return true;
  };
  auto fail = [] {
    ReportCorruption();
    return false;
  };

  int32_t columns = 0;
  int32_t rowCount = 0;
  // Both counts are signed in the file, so negative values are refused before they serve as loop
  // limits. A row count of 0 is valid and simply adds nothing.
  if (!readInt32(columns) || !readInt32(rowCount) || columns < 0 || rowCount < 0) return fail();
  // Rows without cells carry no data at all: such a row count is not backed by the file.
  if (columns == 0 && rowCount > 0) return fail();

  TDynaArray<TTranslationRow>& rows = Dict().rows;
  for (int32_t r = 0; r < rowCount; ++r) {
    // The limit covers the rows already present as well, because this function appends. It is
    // tested before Add, so a huge row count in the header cannot grow the array past it.
    if (rows.Count() >= limits::kMaxTranslationRows || !rows.Add()) return fail();
    const uint32_t index = rows.Count() - 1;
    for (int32_t c = 0; c < columns; ++c) {
      int32_t length = 0;
      // The remaining bytes are halved instead of the length being doubled, which avoids overflow:
      // with 9 bytes left a length of 4 passes and 5 fails. The test comes before the resize, so a
      // false length cannot cause a large allocation.
      if (!readInt32(length) || length < 0 || static_cast<std::size_t>(length) > (bytes.size() - pos) / 2)
        return fail();
      // Columns beyond the 30 kept in memory are not stored, but their length is still read and
      // pos still moves over their text; otherwise the next cell would be read from the wrong
      // place.
      if (c < kTranslationColumns) {
        std::u16string& cell = rows[index].cells[static_cast<size_t>(c)];
        cell.resize(static_cast<std::size_t>(length));
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        for (size_t k = 0; k < cell.size(); ++k)
          cell[k] = static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8));
      }
      pos += 2 * static_cast<std::size_t>(length);
    }
  }
  return true;
}

// Writes a complete new file beside the old one and then renames it, so a reader finds either the
// old or the new contents and not a half-written file. Only the settings folder is written; the
// program folder's copy stays untouched.
void SaveTranslations() {
  Dictionary& dict = Dict();
  const std::filesystem::path& folder = dict.settingsFolder;
  // Rows that cannot be written are not retried on every later lookup.
  dict.unsaved = false;
  if (folder.empty()) return;
  std::error_code ec;
  // The overload with error_code reports failure without throwing, and a folder that already
  // exists is no error.
  std::filesystem::create_directories(folder, ec);
  if (ec) return;

  const std::filesystem::path target = folder / kFileName;
  // The temporary file lies in the target's own folder, because rename works only within one file
  // system. mkstemp replaces the X characters in place, so the string must be writable and
  // afterwards holds the real name used by rename and unlink.
  std::string name = (folder / (std::string(kFileName) + ".XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return;  // the file cannot be created: nothing is written, silently

  // A write error keeps the old file and is not raised: every caller is a text lookup that
  // runs anywhere in the program, and the dictionary in memory is complete anyway.
  const std::string bytes = SerializeRows();
  std::size_t written = 0;
  bool ok = true;
  // write may accept fewer bytes than it was given, so each round continues behind those already
  // written. An interrupted call is repeated; any other failure, or a result of 0, ends the loop
  // instead of spinning.
  while (ok && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename, so that after a crash the final name does not
  // stand for contents that were never stored.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even when ok is already false; the other
  // way round, a failed write would leave the descriptor open.
  ok = ::close(fd) == 0 && ok;
  // After a failure the rename is skipped or has not taken effect, so the old file remains and
  // only the temporary one is removed.
  if (!ok || ::rename(name.c_str(), target.c_str()) != 0) ::unlink(name.c_str());
}

// Entries with equal texts end up in no particular order, since the sort is not stable. An invalid
// range is ignored and the bucket left as it is.
void SortTranslationBucket(TTranslationBucket& bucket, int32_t first, int32_t last) {
  // The first two tests ensure that last is not negative, which makes the cast to unsigned in the
  // third one valid.
  if (first < 0 || last < first || static_cast<uint32_t>(last) >= bucket.Count()) return;
  const auto span = static_cast<uint32_t>(last - first + 1);
  // The budget is about twice the number of halvings a balanced sort needs, plus a reserve. For
  // 100 entries bit_width gives 7, so 2 * 7 + 8 = 22 rounds are allowed before std::sort takes
  // over.
  QuickSortKeys(bucket, first, last, 2 * static_cast<int>(std::bit_width(span)) + 8);
}

// Rows with an empty English cell get no key: lookups cannot reach them, but they stay in the
// array and are still saved. Two rows with the same English text both get a key, and a lookup uses
// the one it meets first.
void RebuildTranslationIndex() {
  Dictionary& dict = Dict();
  for (TTranslationBucket& bucket : dict.buckets) bucket.Clear();
  for (uint32_t r = 0; r < dict.rows.Count(); ++r) {
    const std::u16string& english = dict.rows[r].cells[0];
    if (!english.empty()) AddKey(english, r);
  }
  // The count test also protects the unsigned Count() - 1, which would wrap for an empty bucket.
  // TranslateText scans from the front and does not depend on this order, so keys that AddKey
  // later appends behind the sorted ones are found as well.
  for (TTranslationBucket& bucket : dict.buckets)
    if (bucket.Count() > 1) SortTranslationBucket(bucket, 0, static_cast<int32_t>(bucket.Count() - 1));
}

void TranslateText(std::u16string& result, std::u16string_view text) {
  // Translating a string in place: keep the text apart from the result being written.
  std::u16string ownCopy;
  // std::less orders any two pointers consistently, even into unrelated storage, where the
  // built-in < gives no guaranteed result.
  const std::less<const char16_t*> before;
  // True when the text starts inside the result's own characters, as in TranslateText(s, s) or
  // with a view of a part of s. Assigning to result would then change or free the characters still
  // being read.
  if (!before(text.data(), result.data()) && !before(result.data() + result.size(), text.data())) {
    ownCopy = text;
    text = ownCopy;
  }
  // Set before any lookup, so every early return below leaves the untranslated text as the answer.
  result = text;
  if (text.empty()) return;
  std::size_t leading = 0;
  std::size_t trailing = 0;
  // The key is the text without its outer blanks, so "Page " and "Page" share one row and one
  // translation.
  const std::u16string_view word = TrimBlanks(text, leading, trailing);
  // A text of blanks alone is returned unchanged and gets no row; BucketOf also needs at least one
  // unit.
  if (word.empty()) return;

  Dictionary& dict = Dict();
  const TTranslationBucket& bucket = dict.buckets[BucketOf(word)];
  for (uint32_t k = 0; k < bucket.Count(); ++k) {
    const TTranslationKey& key = bucket[k];
    if (key.text != word) continue;
    // A key always names a row unless rows were removed without rebuilding the index.
    if (key.row < 0 || static_cast<uint32_t>(key.row) >= dict.rows.Count()) return;
    // For language 0 this is the English cell itself. If the editor has changed it, the old
    // wording still finds the row through its key and gets the edited text until the index is
    // rebuilt.
    const std::u16string& cell = dict.rows[static_cast<uint32_t>(key.row)].cells[static_cast<size_t>(g_currentLanguage)];
    if (cell.empty()) return;
    // The blanks come from the requested text and not from the stored translation, whose own outer
    // blanks and control characters are dropped. Text 29, "Page ", with a cell holding "Seite"
    // gives "Seite " with its one trailing blank.
    result.assign(leading, u' ');
    result += TrimControls(cell);
    result.append(trailing, u' ');
    return;
  }

  // A miss: the text becomes a new row with only its English cell set, and the caller gets the
  // text itself. If no row can be added, the caller still gets it.
  TTranslationRow* row = dict.rows.Add();
  if (!row) return;
  row->cells[0] = word;
  // The new row is the last one, so its index is the count less one. Adding the key at once lets
  // the next lookup of the same text find this row instead of adding a second.
  AddKey(word, dict.rows.Count() - 1);
  // A screen of new texts comes one lookup at a time: the file is written once for all of them.
  const bool first = !dict.unsaved;
  dict.unsaved = true;
  // Called last, when row, key and flag are complete, so a handler that saves at once already
  // writes the new row.
  if (first && g_addedHandler) g_addedHandler();
}

void SetTranslationAddedHandler(TranslationAddedHandler handler) { g_addedHandler = handler; }

bool TranslationsUnsaved() { return Dict().unsaved; }

// After a failed write the flag is clear, so this does nothing until another text is added; that
// save then writes all rows, including those that failed before.
void SaveAddedTranslations() {
  if (Dict().unsaved) SaveTranslations();
}

// The range is checked before the table is indexed, and 0 is refused as well. A refused number
// leaves the earlier contents of result, so a caller reusing a string must expect the previous
// text there.
void TranslateTextNo(std::u16string& result, int number) {
  if (number < 1 || number > kBuiltinTextCount) return;
  TranslateText(result, BuiltinTexts[static_cast<size_t>(number)]);
}

std::u16string TranslatedText(int number) {
  std::u16string result;
  TranslateTextNo(result, number);
  return result;
}

// Texts that occur twice in the table, such as 4 and 48, end up sharing one row, because the
// second lookup finds the key added by the first.
void TranslateAllBuiltinTexts() {
  // On a first start every text is new: one save for all of them.
  std::u16string discarded;
  for (int number = 1; number <= kBuiltinTextCount; ++number) TranslateTextNo(discarded, number);
  // Writes nothing when every text was already known and no earlier lookup left rows waiting.
  SaveAddedTranslations();
}

uint32_t TranslationRowCount() { return Dict().rows.Count(); }

// The view points into the row's own string. Copy it if it must outlast a change to that cell, the
// removal of a row or the adding of new ones.
std::u16string_view TranslationCell(uint32_t row, int column) {
  const TDynaArray<TTranslationRow>& rows = Dict().rows;
  if (row >= rows.Count() || column < 0 || column >= kTranslationColumns) return {};
  return rows[row].cells[static_cast<size_t>(column)];
}

// Changes memory only and does not set the unsaved flag, so SaveAddedTranslations alone does not
// write the edit; the editor has to call SaveTranslations. After an edit of column 0, the new
// wording is found only once the index has been rebuilt.
bool SetTranslationCell(uint32_t row, int column, std::u16string_view text) {
  TDynaArray<TTranslationRow>& rows = Dict().rows;
  if (row >= rows.Count() || column < 0 || column >= kTranslationColumns) return false;
  rows[row].cells[static_cast<size_t>(column)] = text;
  return true;
}

// The file is not written and the unsaved flag is not set, so the deletion lasts only if
// SaveTranslations follows. Row numbers and cell views obtained earlier should be fetched again.
bool DeleteTranslationRow(uint32_t row) {
  TDynaArray<TTranslationRow>& rows = Dict().rows;
  if (row >= rows.Count()) return false;
  rows.Delete(static_cast<int32_t>(row));
  RebuildTranslationIndex();
  return true;
}

}  // namespace vellumor
