// Reading the graphics resources of the document (colour spaces, graphics states, optional
// content, patterns, shadings). Page loading makes the records; the dictionaries are read by
// the content interpreter's readers when they come: until then a record is only marked as read.
#include "app/MainForm.h"
#include "app/Texts.h"

namespace vellumor {

void TMainForm::ReadInColors() {
  AddToStatusMemo(Text(7) + QString::number(colors.Count()));
  const uint32_t n = colors.Count();
  for (uint32_t i = 0; i < n; ++i) SetProStatus(static_cast<int32_t>(i * 100 / n));
}

void TMainForm::ReadInExtGState() {
  for (uint32_t i = 0; i < GStates.Count(); ++i) GStates[i].readed = true;
}

void TMainForm::ReadInProperties() {
  for (uint32_t i = 0; i < properties.Count(); ++i) properties[i].interpreted = true;
}

void TMainForm::ReadinPatterns() {
  for (uint32_t i = 0; i < patterns.Count(); ++i) patterns[i].readed = true;
}

void TMainForm::ReadinShadings() {
  for (uint32_t i = 0; i < shadings.Count(); ++i) shadings[i].readed = true;
}

}  // namespace vellumor
