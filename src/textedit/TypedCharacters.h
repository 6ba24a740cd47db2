// Typing a stretch of characters at once: what typing them one by one does, with one rewrite of
// the caret run's operand for all the characters its font shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

class TDocument;
class TMainForm;

// Inserts the codes `chars` at index pos (0 to the code count) of run obj of page `page`, each
// with its width in the run's font, and writes the operand once; false, and nothing changed,
// when refused (the document's typingrefusal says why).
bool InsertCharactersOnPage(TDocument& doc, int32_t page, int32_t obj, int32_t pos, const std::u16string& chars,
                            bool donotinterpretnew);

// Types chars at the caret as typing them one by one would, but each stretch the caret run's
// font shows with one rewrite of the run, one reflow of its neighbours and one repaint.
void TypeCharacters(TMainForm& form, std::u32string_view chars);

}  // namespace vellumor
