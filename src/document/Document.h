// The open document: its state and the methods that open, read, interpret and change it. It
// needs no Qt and no window, so the probe, the tests and the fuzz targets open documents with it
// alone; the main window derives from it. What the readers need of a window (messages,
// questions, passwords, status and progress, the opening window) goes through the virtual calls
// of DocumentHost.inc, which answer headlessly here and which the main window overrides.
//
// The fields and methods are declared in one class-body fragment per folder
// (src/<folder>/Document*.inc) and defined in that folder's Document*.cpp files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "annotations/Comment.h"
#include "core/PdfFile.h"
#include "core/RewritePass.h"
#include "document/Catalog.h"
#include "document/NameTrees.h"
#include "export/DxfWriter.h"
#include "export/LineRecognition.h"
#include "document/PageRec.h"
#include "fonts/FaceLibraries.h"
#include "fonts/FontObjects.h"
#include "fonts/FontRec.h"
#include "fonts/GlyphCache.h"
#include "fonts/Type3Nesting.h"
#include "images/BitmapUtilities.h"
#include "images/PicturePlacement.h"
#include "images/PictureRec.h"
#include "interpret/GraphicsResources.h"
#include "writer/PdfWriter.h"
#include "pages/BookData.h"
#include "pages/FileCombiner.h"

namespace vellumor {

namespace fieldappearance {
struct TSharedTexts;
}

class TDocument : public TPdfFile, public TCatalogFields {
 public:
  TDocument();
  ~TDocument() override;
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

#include "document/DocumentHost.inc"
#include "core/DocumentCore.inc"
#include "document/DocumentModel.inc"
#include "interpret/DocumentInterpret.inc"
#include "images/DocumentImages.inc"
#include "annotations/DocumentAnnotations.inc"
#include "fonts/DocumentFonts.inc"
#include "writer/DocumentWriter.inc"
#include "writer/DocumentWriterObjects.inc"
#include "writer/DocumentWriterAnnot.inc"
#include "writer/DocumentWriterImages.inc"
#include "objectedit/DocumentObjectEdit.inc"
#include "pages/DocumentPages.inc"
#include "pages/DocumentPageCommands.inc"
#include "annotations/DocumentFieldLayout.inc"
#include "writer/DocumentSaveVariants.inc"
#include "objectedit/DocumentObjectTransform.inc"
#include "document/DocumentDeferredLoading.inc"
#include "textedit/DocumentTyping.inc"
#include "tools/DocumentCreation.inc"
#include "images/DocumentPictureCommands.inc"
#include "export/DocumentExportText.inc"
#include "export/DocumentExportDrawing.inc"
#include "textedit/DocumentMarking.inc"
#include "objectedit/DocumentArrange.inc"
#include "objectedit/DocumentRestyle.inc"
#include "tools/DocumentCreationTools.inc"
#include "stamps/DocumentStamps.inc"
#include "textedit/DocumentSearch.inc"
#include "textedit/DocumentTextFont.inc"
#include "textedit/DocumentJustify.inc"
#include "objectedit/DocumentOutlines.inc"
#include "objectedit/DocumentRedaction.inc"
#include "textedit/DocumentFlowReplace.inc"
};

}  // namespace vellumor
