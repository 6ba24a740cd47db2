#include "annotations/AnnotationForm.h"

namespace vellumor {

TAnnotationForm* AnnotationForm = nullptr;

TAnnotationForm::TAnnotationForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AnnotationForm"));
}

}  // namespace vellumor
