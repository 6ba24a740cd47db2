// The annotation property window. The undo store hides it when the restored page has no
// selected annotation; the window's controls come with the annotation editor.
#pragma once

#include <QDialog>

namespace vellumor {

class TAnnotationForm : public QDialog {
 public:
  explicit TAnnotationForm(QWidget* parent = nullptr);
};

// The one property window (nullptr until it is made at start-up).
extern TAnnotationForm* AnnotationForm;

}  // namespace vellumor
