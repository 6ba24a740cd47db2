// The steps of the writing pass that nothing the program makes needs yet: graphics states made by
// the program, and font programs embedded for PDF/A or "embed all fonts".
#include "document/Document.h"

namespace vellumor {

// Graphics states made by the program: none can be made yet.
void TDocument::WriteExtGStates(TPdfWriter&) {}
// Font programs for PDF/A and "embed all fonts": no command asks for them yet.
void TDocument::WriteEmbeddedFontPrograms(TPdfWriter&) {}

}  // namespace vellumor
