// "Insert web site as picture...": the page is drawn by a headless browser (see
// platform/WebPageCapture.h) once per command, and the picture goes through the same placement
// as a pasted one.
#include <QLineEdit>
#include <QMessageBox>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/WebPageCapture.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

void TMainForm::BindWebCaptureCommands(QSet<QString>& bound) {
  BindAction(bound, "InsertWebsite", [this] { InsertWebsiteExecute(); });
}

void TMainForm::InsertWebsiteExecute() {
  TEnterURLForm* dialog = EnterURLForm;
  if (ShowModal(dialog) != QDialog::Accepted) return;
  InsertWebsiteNow(dialog->Edit1->text());
}

// Returns true only when the document gained a picture; a refused address, a cancelled or failed
// capture and an undecodable image all give false.
bool TMainForm::InsertWebsiteNow(const QString& typed) {
  const QUrl url = CapturableWebAddress(typed);
  if (url.isEmpty()) {
    ShowMessage(QStringLiteral("Only http, https and file addresses can be inserted as a picture: ") + typed,
                QString(), QMessageBox::Warning);
    return false;
  }
  // Cleared before the capture so an old key press cannot abort it, and again afterwards so this
  // one does not stop the next command.
  escapepressed = false;
  TWebPageCapture capture;
  capture.abort = [this] { return AbortRequested(); };
  const TWebCaptureResult shot = capture.Capture(url);
  escapepressed = false;
  if (!shot.ok) {
    // A capture the user cancelled ends silently; only real errors are shown.
    if (!shot.cancelled) ShowMessage(shot.error, QString(), QMessageBox::Critical);
    return false;
  }
  // The span only views the bytes of shot.png, so shot must stay alive during decoding.
  dib picture = OpenDib(std::span(reinterpret_cast<const uint8_t*>(shot.png.constData()),
                                  static_cast<size_t>(shot.png.size())),
                        kDibOpenPng);
  if (!picture.poi) {
    ShowMessage(Text(132), QString(), QMessageBox::Critical);
    return false;
  }
  // The insertion's success is read from the picture count, which must be taken before the call.
  const uint32_t before = bilder.Count();
  InsertDibIntoPDF(picture);
  FreeDib(picture);
  return bilder.Count() > before;
}

}  // namespace vellumor
