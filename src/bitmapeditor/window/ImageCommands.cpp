/*
 * Maps the object names of the image menu items to the functions that carry them out.
 * ImageCommandEnabled tells whether an item applies to a picture, and RunImageCommand finds the
 * function in a table built on first use and calls it with the frame. Commands with a dialog show
 * it modally and change the picture for good only after OK. Pixel operations then go through
 * RunOnPicture and new sizes through InstallNewSize, while previewing dialogs work on the frame
 * itself with a copy to go back to. RunEditorTextDialog stands apart from the table.
 */
#include "bitmapeditor/window/ImageCommands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QRadioButton>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>

#include "app/Texts.h"
#include "app/TranslateComponents.h"
#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureEffects.h"
#include "bitmapeditor/PictureGeometry.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/EditorColourDialogs.h"
#include "bitmapeditor/window/ImageDialogs.h"
#include "bitmapeditor/window/PicturePrinting.h"
#include "bitmapeditor/window/PreviewDialogs.h"
#include "bitmapeditor/window/UserFilterDialogs.h"
#include "core/Random.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

using TImageCommand = std::function<void(TPictureFrame&, QWidget*)>;

int32_t ImageSpinValue(const TRxSpinEdit* e) { return static_cast<int32_t>(std::lround(e->Value())); }

template <class Dialog>
bool ImageDialogConfirmed(Dialog& dialog) {
  TranslateComponents(&dialog);
  return ShowModal(&dialog) == QDialog::Accepted;
}

// A colour operation without dialog.
TImageCommand DirectImageCommand(bool (*op)(dib&, const TPixelScope&)) {
  // The function pointer is captured by value, since the command lives on in the table after this
  // call.
  return [op](TPictureFrame& f, QWidget*) { RunOnPicture(f, op); };
}

// Only the pointer is kept, so item has to be a string literal. BuiltinKernel's result is
// dereferenced, so each name passed here must have a kernel.
TImageCommand KernelCommand(const char* item) {
  return [item](TPictureFrame& f, QWidget*) { FrameDibFilter(f, *BuiltinKernel(item)); };
}

// A previewing dialog on a copy of the picture: after Cancel the copy is the picture again.
template <class Dialog>
void PreviewedCommand(TPictureFrame& f, QWidget* parent, const std::function<void(Dialog&)>& start = {}) {
  Dialog dialog(parent);
  TranslateComponents(&dialog);
  // The opening values come first, then RestoreSettings, so that stored settings can replace them.
  if (start) start(dialog);
  dialog.RestoreSettings();
  dialog.child = &f;
  dib copy = PreviewCopy(f);
  // Without a copy there would be nothing to return to on Cancel, so the dialog is not opened.
  if (!copy.poi) return;
  dialog.HKdi = copy;
  // The copy dates from before the dialog opened. After OK f.di is left alone here, so the
  // previewed result stands.
  if (ShowModal(&dialog) != QDialog::Accepted) f.di = std::move(copy);
  FreeDib(dialog.HKdi);
  f.PaintBox1Paint();
}

void RotateCommand(TPictureFrame& f, QWidget* parent) {
  TDIBRotateForm d(parent);
  // Interpolation blends colours, which palette indices cannot do, so it is offered for 24 bits
  // only.
  d.InterpolCheck->setEnabled(DibBitCount(f.di) == 24);
  if (!ImageDialogConfirmed(d)) return;
  TRotateChoice c;
  // 0 stands for none of the fixed angles; the number in GradEdit is passed along in any case.
  c.angle = d.Grad90Check->isChecked() ? 90 : d.Grad180Check->isChecked() ? 180 : d.Grad270Check->isChecked() ? 270 : 0;
  c.right = d.RotRightCheck->isChecked();
  c.grad = d.GradEdit->Value();
  c.interpol = d.InterpolCheck->isChecked();
  RotatePicture(f, c);
}

void AddBordersCommand(TPictureFrame& f, QWidget* parent) {
  TAddBForm d(parent);
  if (!ImageDialogConfirmed(d)) return;
  // Done after OK, so Cancel leaves a floating selection as it is, and before the new picture is
  // made, so the selection is part of it.
  if (f.DragingNotFinished) f.FinishDraging();
  const int32_t top = ImageSpinValue(d.TopEdit), bottom = ImageSpinValue(d.BottomEdit),
                left = ImageSpinValue(d.LeftEdit), right = ImageSpinValue(d.RightEdit);
  // One positive side is enough to go on: top 10 with the rest 0 adds a border, all 0 leaves the
  // picture as it is.
  if (top <= 0 && bottom <= 0 && left <= 0 && right <= 0) return;
  InstallNewSize(f, AddBorders(f.di, top, bottom, left, right, f.col2));
}

void CanvasCommand(TPictureFrame& f, QWidget* parent) {
  TCanvasSForm d(parent);
  const int32_t w = DibWidth(f.di), h = DibHeight(f.di);
  d.OldBreitLabel->setText(QString::number(w));
  d.OldHochLabel->setText(QString::number(h));
  d.BreitEdit->SetValue(w);
  d.HochEdit->SetValue(h);
  // What the dialog's activation does, also when no one shows it.
  d.BreitEditChange();
  d.HochEditChange();
  if (!ImageDialogConfirmed(d)) return;
  if (f.DragingNotFinished) f.FinishDraging();
  InstallNewSize(f, NewCanvas(f.di, ImageSpinValue(d.BreitEdit), ImageSpinValue(d.HochEdit), ImageSpinValue(d.LeftEdit),
                              ImageSpinValue(d.TopEdit), f.col2));
}

void ResizeCommand(TPictureFrame& f, QWidget* parent) {
  TResizeForm d(parent);
  d.oldxx = DibWidth(f.di);
  d.oldyy = DibHeight(f.di);
  d.BreitEdit->SetValue(d.oldxx);
  d.HochEdit->SetValue(d.oldyy);
  d.init = false;
  // Pictures of up to 8 bits hold palette indices, between which no blend exists.
  d.InterpolCheck->setEnabled(DibBitCount(f.di) > 8);
  if (!ImageDialogConfirmed(d)) return;
  if (f.DragingNotFinished) f.FinishDraging();
  InstallNewSize(f,
                 Resize(f.di, ImageSpinValue(d.BreitEdit), ImageSpinValue(d.HochEdit), d.InterpolCheck->isChecked()));
}

void ShadowCommand(TPictureFrame& f, QWidget* parent) {
  TShadowForm d(parent);
  const bool deep = DibBitCount(f.di) > 8;
  d.TransEd->setEnabled(deep);
  d.BlurEd->setEnabled(deep);
  if (!ImageDialogConfirmed(d)) return;
  const uint32_t colour = ListedColour(f, d.ColorBox->currentIndex());
  // Taken before RunOnPicture starts, so the operation works on the selection as it stood at OK.
  const TPixelRect r = f.selrect;
  // Reads the controls of the closed dialog, which live until this function returns; the lambda
  // must not be kept longer.
  RunOnPicture(f, [&](dib& di, const TPixelScope& s) {
    return DrawShadow(di, s, r, ImageSpinValue(d.HorzEd), ImageSpinValue(d.VertEd), ImageSpinValue(d.TransEd),
                      ImageSpinValue(d.BlurEd), colour);
  });
}

void ButtonCommand(TPictureFrame& f, QWidget* parent) {
  TButtonForm d(parent);
  if (!ImageDialogConfirmed(d)) return;
  const uint32_t colour = ListedColour(f, d.ColorBox->currentIndex());
  const TPixelRect r = f.selrect;
  RunOnPicture(f, [&](dib& di, const TPixelScope& s) {
    return Buttonize(di, s, r, ImageSpinValue(d.BreitEd), ImageSpinValue(d.TransED), d.SolidCheck->isChecked(), colour);
  });
}

template <class Dialog>
void WithImageDialog(TPictureFrame& f, QWidget* parent,
                     const std::function<bool(Dialog&, dib&, const TPixelScope&)>& op) {
  // The dialog is closed but still exists when op runs, so op reads its controls directly. After
  // Cancel RunOnPicture is not called at all.
  Dialog d(parent);
  if (!ImageDialogConfirmed(d)) return;
  RunOnPicture(f, [&](dib& di, const TPixelScope& s) { return op(d, di, s); });
}

void UserFilterCommand(TPictureFrame& f, QWidget* parent) {
  TUserFilterForm d(parent);
  // Two places for one file name: beside the program and in the settings folder, which is created
  // below so that saving there does not fail for a missing folder.
  d.FileName = QCoreApplication::applicationDirPath() + QStringLiteral("/UserFilt.dat");
  d.SaveName = SettingsFolder() + QStringLiteral("/UserFilt.dat");
  QDir().mkpath(SettingsFolder());
  TranslateComponents(&d);
  // Called by hand around the modal run, and FormClose after Cancel too; the chosen filter is read
  // only after both.
  d.FormShow();
  const int result = ShowModal(&d);
  d.FormClose();
  if (result == QDialog::Accepted) FrameDibFilter(f, d.choosedf);
}

QString AskPaletteFileName(QWidget* parent, bool save) {
  QFileDialog dialog(parent);
  dialog.setObjectName(save ? QStringLiteral("PalSaveDialog") : QStringLiteral("PalOpenDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Color palettes (*.PAL)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: Warm becomes Warm.PAL.
  dialog.setDefaultSuffix(QStringLiteral("PAL"));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void OpenPaletteCommand(TPictureFrame& f, QWidget* parent) {
  // The undo step is taken before the file is asked for; when it is refused, no dialog opens.
  if (!f.SaveForUndo()) return;
  const QString file = AskPaletteFileName(parent, false);
  if (file.isEmpty()) {
    f.PaintBox1Paint();
    return;
  }
  LoadPaletteFile(f, file.toStdU16String());
}

void OpenPaletteAndAdaptCommand(TPictureFrame& f, QWidget* parent) {
  if (!f.SaveForUndo()) return;
  const QString file = AskPaletteFileName(parent, false);
  if (file.isEmpty()) {
    f.PaintBox1Paint();
    return;
  }
  // The question is passed as a function, so AdaptToPaletteFile decides whether and when to ask
  // it; only Yes gives true.
  AdaptToPaletteFile(f, file.toStdU16String(), [] {
    return ShowMessage(Text(99), Text(100), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  });
}

void SavePaletteCommand(TPictureFrame& f, QWidget* parent) {
  const int64_t n = DibColorCount(f.di);
  if (n != 16 && n != 256) return;
  const QString file = AskPaletteFileName(parent, true);
  if (!file.isEmpty()) SavePaletteFile(f, file.toStdU16String());
}

void EditPaletteCommand(TPictureFrame& f, QWidget* parent) {
  TPaleditForm d(parent);
  d.pal = f.di.pal;
  // Above 8 bits the pixels hold colours, not indices, so the dialog gets no entries to edit.
  if (DibBitCount(f.di) > 8) d.pal.num = 0;
  if (ImageDialogConfirmed(d)) ApplyEditedPalette(f, d.pal);
}

void CountColoursCommand(TPictureFrame& f, QWidget*) { CountUsedColors(f); }

// nbpp is the target depth in bits, with 0 for a free number of colours. Both dialogs end in one
// TDepthDownChoice, so LowerDepth does not need to know which one was shown.
void LowerDepthCommand(TPictureFrame& f, QWidget* parent, int32_t nbpp) {
  if (!f.di.poi || !f.SaveForUndo()) return;
  TDepthDownChoice choice;
  if (nbpp == 0) {
    TFreeDepthForm d(parent);
    const bool eight = DibBitCount(f.di) == 8;
    // An 8-bit picture can only go down to 4 bits here, hence at most 16 colours. The 22 that
    // merging needs do not fit, so the box is locked.
    d.NumColEd->SetMaxValue(eight ? 16 : 256);
    d.WinColCheck->setEnabled(!eight);
    d.NumColEd->SetValue(64);
    // Merging already checked when the dialog opens needs its 22 colours from the start.
    d.WinColCheckClick();
    if (!ImageDialogConfirmed(d)) {
      f.Host().Progress(0);
      return;
    }
    choice.method = d.FSErrCheck->isChecked() ? TDepthMethod::floydsteinberg : TDepthMethod::nearest;
    choice.optimised = true;
    choice.merge = d.WinColCheck->isEnabled() && d.WinColCheck->isChecked();
    choice.colours = ImageSpinValue(d.NumColEd);
    // 16 colours are the most 4 bits can number; 17 already take 8.
    choice.nbpp = choice.colours > 16 ? 8 : 4;
  } else {
    TDepthDownForm d(parent);
    // For 1 bit the palette choice is locked, and optimised ends up false below whatever is
    // checked.
    const bool withPalettes = nbpp != 1;
    d.OptPalCheck->setEnabled(withPalettes);
    d.StdPalCheck->setEnabled(withPalettes);
    d.To256 = nbpp == 8;
    // Setting To256 raises no click, so the rule of PalCheckClick for ordered dithering is applied
    // here for the opening state.
    d.DitherCheck->setEnabled(nbpp == 8 && !d.OptPalCheck->isChecked());
    d.WinColCheck->setEnabled(nbpp == 8);
    if (!ImageDialogConfirmed(d)) {
      f.Host().Progress(0);
      return;
    }
    // A button can be checked and disabled at once, so ordered counts only when enabled. For nbpp
    // 4 it is locked, and a leftover check on it ends in nearest.
    choice.method = d.DitherCheck->isChecked() && d.DitherCheck->isEnabled() ? TDepthMethod::ordered
                    : d.FSErrCheck->isChecked()                              ? TDepthMethod::floydsteinberg
                                                                             : TDepthMethod::nearest;
    choice.optimised = withPalettes && d.OptPalCheck->isChecked();
    choice.merge = d.WinColCheck->isEnabled() && d.WinColCheck->isChecked();
    choice.nbpp = nbpp;
    choice.colours = nbpp == 1 ? 2 : nbpp == 4 ? 16 : 256;
  }
  LowerDepth(f, choice);
}

const std::map<QString, TImageCommand>& ImageCommandTable() {
  // Built on the first call by a lambda that runs at once, then read only. The keys have to match
  // those in ImageCommandText and ImageCommandEnabled, since all three are searched by the same
  // name.
  static const std::map<QString, TImageCommand> table = [] {
    std::map<QString, TImageCommand> t;
    for (const char* k : {"Eckenhervorheben1", "Eckenfinden1", "HorizontaleEckenfinden1", "VertikaleEckenfinden1",
                          "SchwachWeichzeichnen1", "Soften1", "StarkSoften1", "Sharpen1", "StarkSchrfen1", "Emboss1",
                          "EmbossVertikal1"})
      t[QString::fromLatin1(k)] = KernelCommand(k);
    t[QStringLiteral("Konturenzeichnen1")] = [](TPictureFrame& f, QWidget*) { TraceContour(f); };
    t[QStringLiteral("BenutzerdefinierteFilter1")] = UserFilterCommand;
    t[QStringLiteral("Hinzufgen1")] = [](TPictureFrame& f, QWidget* p) {
      WithImageDialog<TNoiseForm>(f, p, [](TNoiseForm& d, dib& di, const TPixelScope& s) {
        // Each use draws new noise.
        SeedRandom(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
        return AddNoise(di, s, ImageSpinValue(d.StarkEd), ImageSpinValue(d.WahrEd));
      });
    };
    t[QStringLiteral("Entfernen1")] = [](TPictureFrame& f, QWidget* p) {
      WithImageDialog<TDelNoiseForm>(f, p, [](TDelNoiseForm& d, dib& di, const TPixelScope& s) {
        return DelNoise(di, s, ImageSpinValue(d.GrenzEd));
      });
    };
    t[QStringLiteral("Erweitern1")] = DirectImageCommand(DibDilateFilter);
    t[QStringLiteral("Auswachen1")] = DirectImageCommand(DibErodeFilter);
    t[QStringLiteral("MosaikEffekt1")] = [](TPictureFrame& f, QWidget* p) {
      WithImageDialog<TMosaikForm>(f, p, [](TMosaikForm& d, dib& di, const TPixelScope& s) {
        return MosaikEffekt(di, s, ImageSpinValue(d.BreitEd), ImageSpinValue(d.HochEd));
      });
    };
    t[QStringLiteral("Horizontalspiegeln1")] = [](TPictureFrame& f, QWidget*) { FlipH(f); };
    t[QStringLiteral("Vertikalspiegeln1")] = [](TPictureFrame& f, QWidget*) { FlipV(f); };
    t[QStringLiteral("Rotieren1")] = RotateCommand;
    t[QStringLiteral("Randhinzufgen1")] = AddBordersCommand;
    t[QStringLiteral("Rahmenvergrern1")] = CanvasCommand;
    t[QStringLiteral("ZurAuswahlverkleinern1")] = [](TPictureFrame& f, QWidget*) { CropToSelection(f); };
    t[QStringLiteral("Grendern1")] = ResizeCommand;
    t[QStringLiteral("Perspektive1")] = [](TPictureFrame& f, QWidget* p) { PreviewedCommand<TPerspForm>(f, p); };
    t[QStringLiteral("Wlben1")] = [](TPictureFrame& f, QWidget* p) { PreviewedCommand<TWoelbenForm>(f, p); };
    t[QStringLiteral("Druckknopferstellen1")] = ButtonCommand;
    t[QStringLiteral("Schattenhinzufgen1")] = ShadowCommand;
    t[QStringLiteral("HelligkeitundKontrast1")] = [](TPictureFrame& f, QWidget* p) {
      PreviewedCommand<THKForm>(f, p, [](THKForm& d) {
        d.TrackBar1->setValue(0);
        d.TrackBar2->setValue(100);
        d.TrackBar3->setValue(0);
      });
    };
    t[QStringLiteral("GammaKorrektion1")] = [](TPictureFrame& f, QWidget* p) {
      PreviewedCommand<TGammaForm>(f, p, [](TGammaForm& d) { d.GammaEdit->SetValue(1.8); });
    };
    t[QStringLiteral("GlanzlichtMitteSchatten1")] = [](TPictureFrame& f, QWidget* p) {
      PreviewedCommand<TLightForm>(f, p, [](TLightForm& d) {
        d.TrackBar1->setValue(255);
        d.TrackBar2->setValue(128);
        d.TrackBar3->setValue(0);
      });
    };
    t[QStringLiteral("RotGrnBlau1")] = [](TPictureFrame& f, QWidget* p) {
      PreviewedCommand<TRGBForm>(f, p, [](TRGBForm& d) {
        d.TrackBar1->setValue(0);
        d.TrackBar2->setValue(0);
        d.TrackBar3->setValue(0);
      });
    };
    t[QStringLiteral("Colorieren1")] = [](TPictureFrame& f, QWidget* p) {
      PreviewedCommand<TColizeForm>(f, p, [](TColizeForm& d) {
        d.TrackBar1->setValue(128);
        d.TrackBar2->setValue(128);
      });
    };
    t[QStringLiteral("Graustufen1")] = DirectImageCommand(DibGrayscale);
    t[QStringLiteral("HistogramFunktionen1")] = DirectImageCommand(StretchHistogramm);
    t[QStringLiteral("Farbenumkehren1")] = DirectImageCommand(DibInvert);
    t[QStringLiteral("Tiefebeschrnken1")] = [](TPictureFrame& f, QWidget* p) {
      WithImageDialog<TPosterFaktor>(f, p, [](TPosterFaktor& d, dib& di, const TPixelScope& s) {
        // The dialog's number is counted from the other end: 3 in the field passes 5 to DibPoster.
        return DibPoster(di, s, 8 - ImageSpinValue(d.PosterEdit));
      });
    };
    t[QStringLiteral("Solarisieren1")] = [](TPictureFrame& f, QWidget* p) {
      WithImageDialog<TSolarfaktor>(f, p, [](TSolarfaktor& d, dib& di, const TPixelScope& s) {
        return DibSolar(di, s, ImageSpinValue(d.SolarEdit));
      });
    };
    t[QStringLiteral("PaletteladenBildanpassen1")] = OpenPaletteAndAdaptCommand;
    t[QStringLiteral("Paletteladen1")] = OpenPaletteCommand;
    t[QStringLiteral("Palettespeichern1")] = SavePaletteCommand;
    t[QStringLiteral("Paletteeditieren1")] = EditPaletteCommand;
    t[QStringLiteral("BenutzteFarbenzhlen1")] = CountColoursCommand;
    const std::pair<const char*, int32_t> lower[] = {
        {"N2Farbent1Bit1", 1}, {"N16Farbent4Bit1", 4}, {"N256Farbent8Bit1", 8}, {"XFarben4Bit8Bit1", 0}};
    for (const auto& [name, bits] : lower)
      t[QString::fromLatin1(name)] = [bits](TPictureFrame& f, QWidget* p) { LowerDepthCommand(f, p, bits); };
    const std::pair<const char*, int32_t> raise[] = {
        {"N16Farbent4Bit2", 4}, {"N256Farbent8Bit2", 8}, {"N16MillionenFarbent24Bit1", 24}};
    for (const auto& [name, bits] : raise)
      t[QString::fromLatin1(name)] = [bits](TPictureFrame& f, QWidget*) { RaiseDepth(f, bits); };
    t[QStringLiteral("Rckgngig1")] = [](TPictureFrame& f, QWidget*) { UndoLastStep(f); };
    t[QStringLiteral("VomUntergrundlsen1")] = [](TPictureFrame& f, QWidget*) { FloatSelection(f); };
    t[QStringLiteral("MitUntergrundverschmelzen1")] = [](TPictureFrame& f, QWidget*) { DefloatSelection(f); };
    // Ignores the frame, which is why ImageCommandEnabled can allow it with no picture open.
    t[QStringLiteral("Druckereinrichten1")] = [](TPictureFrame&, QWidget* p) { PrinterSetupCommand(p); };
    t[QStringLiteral("Drucken1")] = PrintPictureCommand;
    return t;
  }();
  return table;
}

bool OneOfImageCommands(const QString& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == QLatin1String(n)) return true;
  return false;
}

}  // namespace

QStringList ImageCommandNames() {
  QStringList names;
  for (const auto& entry : ImageCommandTable()) names.append(entry.first);
  return names;
}

bool ImageCommandEnabled(const QString& name, const TPictureFrame* frame) {
  if (!ImageCommandTable().contains(name)) return false;
  // Comes before the test for a frame, as printer set-up needs none.
  if (name == QLatin1String("Druckereinrichten1")) return true;
  if (!frame) return false;
  const TPictureFrame& f = *frame;
  // Undo and the two floating commands come before the test for pixels, as they look only at the
  // frame's state.
  if (name == QLatin1String("Rckgngig1")) return f.CanUndo > 0;
  // An active selection is either lying or floating, so of this item and the next one at most is
  // enabled.
  if (name == QLatin1String("VomUntergrundlsen1")) return f.selaktiv && !f.DragingNotFinished;
  if (name == QLatin1String("MitUntergrundverschmelzen1")) return f.selaktiv && f.DragingNotFinished;
  if (!f.di.poi) return false;
  const int32_t b = DibBitCount(f.di);
  const bool effects = f.selaktiv && !f.DragingNotFinished;
  if (name == QLatin1String("Schattenhinzufgen1")) return effects;
  if (name == QLatin1String("Druckknopferstellen1")) return effects && b == 24;
  if (OneOfImageCommands(
          name, {"Perspektive1", "Wlben1", "Eckenhervorheben1", "Eckenfinden1", "HorizontaleEckenfinden1",
                 "VertikaleEckenfinden1", "Konturenzeichnen1", "SchwachWeichzeichnen1", "Soften1", "StarkSoften1",
                 "Sharpen1", "StarkSchrfen1", "Hinzufgen1", "Entfernen1", "Emboss1", "EmbossVertikal1", "Erweitern1",
                 "Auswachen1", "BenutzerdefinierteFilter1"}))
    return b == 24;
  if (OneOfImageCommands(name, {"Paletteladen1", "Palettespeichern1", "Paletteeditieren1"})) return b == 4 || b == 8;
  if (OneOfImageCommands(name, {"PaletteladenBildanpassen1", "HelligkeitundKontrast1", "GammaKorrektion1",
                                "GlanzlichtMitteSchatten1", "RotGrnBlau1", "Colorieren1", "Graustufen1",
                                "HistogramFunktionen1", "Tiefebeschrnken1", "Solarisieren1"}))
    return b != 1;
  // The colour-depth items by the picture's depth (other depths: none offered).
  if (name == QLatin1String("N2Farbent1Bit1")) return b == 4 || b == 8 || b == 24;
  // With 8 bits, for example, 2, 16 and X colours are offered downwards and 24 bits upwards, but
  // not 256 colours again.
  if (name == QLatin1String("N16Farbent4Bit1")) return b == 8 || b == 24;
  if (name == QLatin1String("N256Farbent8Bit1")) return b == 24;
  if (name == QLatin1String("XFarben4Bit8Bit1")) return b == 8 || b == 24;
  if (name == QLatin1String("N16Farbent4Bit2")) return b == 1;
  if (name == QLatin1String("N256Farbent8Bit2")) return b == 1 || b == 4;
  if (name == QLatin1String("N16MillionenFarbent24Bit1")) return b == 1 || b == 4 || b == 8;
  // Left over are commands that are offered at any depth once there is a picture, such as
  // Rotieren1, MosaikEffekt1 and Drucken1.
  return true;
}

// True says that the name was known, not that the user confirmed or the picture changed.
// ImageCommandEnabled is not asked here, so the caller has to do that first.
bool RunImageCommand(const QString& name, TPictureFrame& frame, QWidget* parent) {
  const auto it = ImageCommandTable().find(name);
  if (it == ImageCommandTable().end()) return false;
  it->second(frame, parent);
  return true;
}

bool RunEditorTextDialog(TPictureFrame& frame, QWidget* parent) {
  TDIBAddTextForm d(frame, parent);
  if (!ImageDialogConfirmed(d)) return false;
  // Only a TMDIChild is given the text; for another frame the result is still true but nothing is
  // handed over. The colour needs no copy, as FontChosen has already given it to the frame.
  if (auto* child = dynamic_cast<TMDIChild*>(&frame)) {
    child->textLines = d.TxtMemo->toPlainText().split(QLatin1Char('\n'));
    child->textFont = d.font;
    // Left justified is the state with both flags false.
    child->Rightb = d.Rightb->isChecked();
    child->Zentr = d.Zentr->isChecked();
  }
  return true;
}

}  // namespace vellumor
