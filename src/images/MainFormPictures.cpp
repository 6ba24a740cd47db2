// The pictures and form XObjects of the document. Page loading makes the records; the picture
// reader reads and decodes them when it comes: until then a record is only marked as read.
#include "app/MainForm.h"

namespace vellumor {

bool TMainForm::LoadAllPictures() {
  for (uint32_t i = 0; i < bilder.Count(); ++i) bilder[i].readed = true;
  return true;
}

void TMainForm::DestBild(TBild& b) {
  b.texte.reset();
  b.picpages.reset();
  b.rres.reset();
  FreeDib(b.di);
}

}  // namespace vellumor
