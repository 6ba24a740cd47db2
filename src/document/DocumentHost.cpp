// The answers of a run without a window, and the texts the document's messages are made of.
#include <string>

#include "core/Translation.h"
#include "document/DeferredLoading.h"
#include "document/Document.h"
#include "document/PageUse.h"

namespace vellumor {

TDocument::TDocument() = default;
// The faces go with their library; the window's destructor has released them already.
TDocument::~TDocument() { StopFreeType(); }

void TDocument::DocumentError(const std::u16string& text) {
  // The whole opening that follows says it again.
  FirstPageOpeningSpoke(*this);
}

std::optional<std::u16string> TDocument::AskForPassword(bool wrongBefore) {
  if (headlesspasswordsused >= headlesspasswords.size()) return std::nullopt;
  return headlesspasswords[headlesspasswordsused++];
}

std::u16string TDocument::MessageText(int number) {
  std::u16string text;
  TranslateTextNo(text, number);
  return text;
}

std::u16string TDocument::NumberText(int64_t value) { return WidenBytes(std::to_string(value)); }

}  // namespace vellumor
