// Graphics states the program made: no command makes one yet, so there is nothing to write.
#include "document/Document.h"

namespace vellumor {

void TDocument::WriteExtGStates(TPdfWriter&) {}

}  // namespace vellumor
