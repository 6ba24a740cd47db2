// The numbered message table and the translation dictionary "translate.dat".
//
// Every text the user sees passes through TranslateText: the dictionary holds one row per
// English text with 30 language columns, and a text it does not know yet is added as a row and
// written out at once, so running the program collects every text that needs translating.
//
// The program folder's "translate.dat" is the shipped default; edits and additions are written
// to the per-user settings folder, which is read first from then on.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/DynaArray.h"

namespace vellumor {

inline constexpr int kBuiltinTextCount = 196;
// Cells per dictionary row; the file may say otherwise, the rows in memory always hold this many.
inline constexpr int kTranslationColumns = 30;

// The program's message vocabulary: BuiltinTexts[n] is text number n, 1 to 196 (entry 0 is
// unused). Constant-initialised, so it can be read at any time during start-up.
extern const std::array<std::u16string_view, kBuiltinTextCount + 1> BuiltinTexts;

// One dictionary row: cell 0 is the English text and the row's key, cells 1 to 29 its
// translations, empty where there is none.
struct TTranslationRow {
  std::array<std::u16string, kTranslationColumns> cells;
};

// One entry of the lookup index: a copy of a row's English text and the row's index.
struct TTranslationKey {
  std::u16string text;
  int32_t row = 0;
};

using TTranslationBucket = TDynaArray<TTranslationKey>;

// The dictionary rows in file order; new rows are appended.
TDynaArray<TTranslationRow>& TranslationRows();
// The lookup index: a key lives in the bucket numbered by the low 8 bits of its first unit. It
// is built at loading (and by RebuildTranslationIndex) and extended when a text is added; an
// edit of an English cell does not move its key.
std::array<TTranslationBucket, 256>& TranslationBuckets();

// The language column used for lookups; 0 (English) at start.
int CurrentLanguage();
// The languages the program offers: 0 to 19. Columns 20 to 29 exist only in the file.
bool IsValidLanguage(int language);
// Refuses (returns false, changes nothing) a number IsValidLanguage rejects.
bool SetCurrentLanguage(int language);

// The column title the translation editor shows: "English", "German" ... "language29".
std::u16string TranslationColumnTitle(int column);

// Receives the corruption message ("The file translation.dat has been corrupted."). The
// application installs one that shows it in a message box; without one it goes to standard error.
using TranslationMessageHandler = void (*)(const std::string& text);
void SetTranslationMessageHandler(TranslationMessageHandler handler);

// Empties the dictionary, remembers both folders, loads "translate.dat" and builds the index.
void InitTranslations(const std::filesystem::path& programFolder, const std::filesystem::path& settingsFolder);
// Appends the rows of settings-folder/translate.dat when that file can be opened, else those of
// program-folder/translate.dat; a missing file leaves the dictionary as it is, silently.
void LoadTranslations();
// Appends the rows held in the bytes of a "translate.dat". On damage it reports the corruption
// message, keeps the rows read so far (the broken one with its cells read before the break) and
// returns false.
bool ReadTranslationData(std::string_view bytes);
// Writes every row to settings-folder/translate.dat through a new file renamed over the old one.
// When the file cannot be created nothing is written, silently; a write error after that throws
// std::ios_base::failure and leaves the old file as it was.
void SaveTranslations();

// Sorts entries first..last of a bucket by their text in ordinal UTF-16 order.
void SortTranslationBucket(TTranslationBucket& bucket, int32_t first, int32_t last);
// Rebuilds the lookup index from the rows, as at loading; needed after rows were deleted.
void RebuildTranslationIndex();

// result := the translation of text into CurrentLanguage, with the text's outer blanks kept;
// text itself when there is none. A text the dictionary lacks is added as a row; the file is
// written later, once, by SaveAddedTranslations.
void TranslateText(std::u16string& result, std::u16string_view text);
// Called when a text is added while no other added row waits to be written (the application
// schedules SaveAddedTranslations after a pause).
using TranslationAddedHandler = void (*)();
void SetTranslationAddedHandler(TranslationAddedHandler handler);
// True while rows were added that the file does not hold yet.
bool TranslationsUnsaved();
// Writes the file (SaveTranslations) when rows were added since it was last written.
void SaveAddedTranslations();
// result := the translation of BuiltinTexts[number]; a number outside 1..196 leaves result as is.
void TranslateTextNo(std::u16string& result, int number);
// The translation of BuiltinTexts[number]; empty for a number outside 1..196.
std::u16string TranslatedText(int number);
// Looks up texts 1 to 196 once, so each has a row.
void TranslateAllBuiltinTexts();

// Access for the translation editor. Out-of-range rows or columns read as empty and are not
// written (the setter returns false).
uint32_t TranslationRowCount();
std::u16string_view TranslationCell(uint32_t row, int column);
bool SetTranslationCell(uint32_t row, int column, std::u16string_view text);
// Removes a row and rebuilds the index so every key names the row holding its text.
bool DeleteTranslationRow(uint32_t row);

}  // namespace vellumor
