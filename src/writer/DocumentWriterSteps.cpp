// The steps of the writing pass whose writers come with other parts of the program. Until one
// comes, the objects it would write anew are kept objects, copied as the file holds them, and
// what only it could write (pictures made in this session) makes the save
// refuse (UnsavableContent), so no step here leaves a reference without its object.
#include "document/Document.h"

namespace vellumor {

// Graphics states made by the program: none can be made yet.
void TDocument::WriteExtGStates(TPdfWriter&) {}
// Pictures: read pictures are kept objects.
void TDocument::WriteImages(TPdfWriter&) {}
// Font programs for PDF/A and "embed all fonts": no command asks for them yet.
void TDocument::WriteEmbeddedFontPrograms(TPdfWriter&) {}

}  // namespace vellumor
