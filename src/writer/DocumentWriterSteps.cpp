// The steps of the writing pass whose writers come with other parts of the program. Until one
// comes, the objects it would write anew are kept objects, copied as the file holds them, and
// what only it could write (fonts and annotations made in this session) makes the save
// refuse (UnsavableContent), so no step here leaves a reference without its object.
#include "document/Document.h"

namespace vellumor {

// Graphics states made by the program: none can be made yet.
void TDocument::WriteExtGStates(TPdfWriter&) {}
// Helv and ZaDb for generated field appearances: the form writer's.
void TDocument::WriteFormDefaultFonts(TPdfWriter&) {}
// Fonts: read fonts are kept objects.
void TDocument::WriteFonts(TPdfWriter&) {}
// XMP metadata: the catalog keeps its own.
void TDocument::WriteXMPMetadata(TPdfWriter&) {}
// The interactive form and new annotation numbers: the form as read is kept.
void TDocument::WriteAcroForm(TPdfWriter&) {}
// Names dictionary, embedded files, document scripts: kept as read.
void TDocument::WriteNamesDictionary(TPdfWriter&) {}
void TDocument::WriteEmbeddedFiles(TPdfWriter&) {}
void TDocument::WriteDocumentScripts(TPdfWriter&) {}
// Links between annotations made in the program: read annotations keep their references.
void TDocument::ResolveAnnotationLinks(TPdfWriter&) {}
// The outline tree: kept as read.
void TDocument::WriteOutlines(TPdfWriter&) {}
// Font programs for PDF/A and "embed all fonts": no command asks for them yet.
void TDocument::WriteEmbeddedFontPrograms(TPdfWriter&) {}
// The information dictionary: kept as read.
void TDocument::WriteInfoDictionary(TPdfWriter&) {}

}  // namespace vellumor
