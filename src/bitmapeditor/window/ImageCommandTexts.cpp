/*
 * Looks up the caption, status-bar hint and shortcut of an image command or submenu by its object
 * name. The texts stand in one constant table, made on the first call and only read afterwards; a
 * lookup converts the matching entry to Qt strings and a key sequence. The names are the link to
 * the commands: ImageCommandTable in ImageCommands.cpp uses the same keys, while submenu names
 * such as Effekte1 have texts here but no command there.
 */
#include "bitmapeditor/window/ImageCommandTexts.h"

#include <map>

namespace vellumor {

// Names match letter by letter, case included. A key such as Hinzufgen1 has to be spelled alike
// here, in ImageCommandTable and in ImageCommandEnabled; changed only here, the command still runs
// but its menu item gets no texts.
TImageCommandText ImageCommandText(const QString& name) {
  // Holds pointers to string literals, which last as long as the program, so nothing has to be
  // freed and caption, hint and shortcut become Qt objects only for the entry asked for.
  struct Entry {
    // Not unique, so a caption cannot serve as a key: Eckenhervorheben1 and Erweitern1 both read
    // Enhance. N16Farbent4Bit1 and N16Farbent4Bit2 differ by the dots alone: the first lowers the
    // depth through a dialog, the second raises it without one.
    const char* caption;
    const char* hint;
    // Written as QKeySequence reads it, the modifiers and the key joined by plus signs, as in
    // Shift+Alt+R. A new shortcut must not repeat one in the table; Qt treats a shortcut shared by
    // two active actions as ambiguous and triggers neither.
    const char* shortcut;
  };
  // Of two entries with the same key the map keeps one and drops the other without an error, so a
  // new name has to be checked against the list.
  static const std::map<QString, Entry> texts = {
      {QStringLiteral("Eckenhervorheben1"), {"Enhance", "", ""}},
      {QStringLiteral("Eckenfinden1"), {"Find all", "", ""}},
      {QStringLiteral("HorizontaleEckenfinden1"), {"Find horizontal", "", ""}},
      {QStringLiteral("VertikaleEckenfinden1"), {"Find vertical", "", ""}},
      {QStringLiteral("Konturenzeichnen1"), {"Trace contour", "", ""}},
      {QStringLiteral("SchwachWeichzeichnen1"), {"Soften less", "", ""}},
      {QStringLiteral("Soften1"), {"Soften", "", ""}},
      {QStringLiteral("StarkSoften1"), {"Soften more", "", ""}},
      {QStringLiteral("Sharpen1"), {"Sharpen", "", ""}},
      {QStringLiteral("StarkSchrfen1"), {"Sharpen more", "", ""}},
      {QStringLiteral("Emboss1"), {"Emboss horizontal", "", ""}},
      {QStringLiteral("EmbossVertikal1"), {"Emboss vertical", "", ""}},
      {QStringLiteral("BenutzerdefinierteFilter1"),
       {"User defined filters...", "Create your own filters and apply them", ""}},
      {QStringLiteral("Hinzufgen1"), {"Add...", "", ""}},
      {QStringLiteral("Entfernen1"), {"Remove...", "", ""}},
      {QStringLiteral("Erweitern1"), {"Enhance", "", ""}},
      {QStringLiteral("Auswachen1"), {"Dilate", "", ""}},
      {QStringLiteral("MosaikEffekt1"), {"Mosaic effect...", "", ""}},
      {QStringLiteral("Horizontalspiegeln1"),
       {"Mirror", "Mirrors the picture at a horizontal straight line", "Ctrl+I"}},
      {QStringLiteral("Vertikalspiegeln1"), {"Flip", "Mirrors the picture at a vertical straight line", "Ctrl+M"}},
      {QStringLiteral("Rotieren1"), {"Rotate...", "Rotates the picture", "Ctrl+R"}},
      {QStringLiteral("Randhinzufgen1"), {"Add borders...", "Adds a border", ""}},
      {QStringLiteral("Rahmenvergrern1"), {"Canvas size...", "Modifies the size of the picture", ""}},
      {QStringLiteral("ZurAuswahlverkleinern1"), {"Crop to selection", "Leaves only the selection", "Shift+Alt+S"}},
      {QStringLiteral("Grendern1"), {"Resize...", "Increases or reduces the size of the picture", "Shift+Alt+R"}},
      {QStringLiteral("Perspektive1"), {"Perspective...", "", ""}},
      {QStringLiteral("Wlben1"), {"Curve...", "", ""}},
      {QStringLiteral("Druckknopferstellen1"), {"Create push button...", "", ""}},
      {QStringLiteral("Schattenhinzufgen1"), {"Add shadows...", "", ""}},
      {QStringLiteral("HelligkeitundKontrast1"), {"Brightness, contrast and saturation...", "", ""}},
      {QStringLiteral("GammaKorrektion1"), {"Gamma correction...", "", ""}},
      {QStringLiteral("GlanzlichtMitteSchatten1"), {"Highlight, midtone, shadow...", "", ""}},
      {QStringLiteral("RotGrnBlau1"), {"Red/green/blue...", "", ""}},
      {QStringLiteral("Colorieren1"), {"Colorize...", "Colors a black-and-white picture", "Shift+Alt+L"}},
      {QStringLiteral("Graustufen1"), {"Gray scale", "Produces a gray coloured picture form a colored picture", ""}},
      {QStringLiteral("HistogramFunktionen1"),
       {"Optimize colors", "Distribute the colours over the entire histogram", ""}},
      {QStringLiteral("Farbenumkehren1"), {"Negative image", "Switch black and white", ""}},
      {QStringLiteral("Tiefebeschrnken1"), {"Posterize...", "Limits the number of bits per pixel", "Shift+Alt+Z"}},
      {QStringLiteral("Solarisieren1"),
       {"Solarize...", "Inverting the colours starting from a certain brightness", ""}},
      {QStringLiteral("PaletteladenBildanpassen1"),
       {"Open Palette and adapt picture...", "Opens another color palette", "Shift+Alt+O"}},
      {QStringLiteral("Paletteladen1"),
       {"Open palette...", "Opens another color palette; leaves the pixels colors as is", ""}},
      {QStringLiteral("Palettespeichern1"), {"Save palette...", "Saves the color palette", ""}},
      {QStringLiteral("Paletteeditieren1"), {"Edit palette...", "Changes the color palette", "Shift+Alt+P"}},
      {QStringLiteral("BenutzteFarbenzhlen1"), {"Count colors used", "Counts the used colors in the selection", ""}},
      {QStringLiteral("N2Farbent1Bit1"), {"2 colors (1 bit)...", "", ""}},
      {QStringLiteral("N16Farbent4Bit1"), {"16 colors (4 bits)...", "", ""}},
      {QStringLiteral("N256Farbent8Bit1"), {"256 colors (8 bits)...", "", ""}},
      {QStringLiteral("XFarben4Bit8Bit1"), {"X colors (4 Bit/8 bits)...", "", ""}},
      {QStringLiteral("N16Farbent4Bit2"), {"16 colors (4 bits)", "", ""}},
      {QStringLiteral("N256Farbent8Bit2"), {"256 colors (8 bits)", "", ""}},
      {QStringLiteral("N16MillionenFarbent24Bit1"), {"16 million colors (24 bits)", "", ""}},
      {QStringLiteral("Rckgngig1"), {"Undo", "Makes the last action undone", "Ctrl+Z"}},
      {QStringLiteral("VomUntergrundlsen1"), {"Float", "Frees the selection form the background", "Ctrl+F"}},
      {QStringLiteral("MitUntergrundverschmelzen1"),
       {"Defloat", "The selection is connected immovably with the background", "Shift+Ctrl+F"}},
      {QStringLiteral("Druckereinrichten1"), {"Printer setup...", "Setup the printer", ""}},
      {QStringLiteral("Drucken1"), {"Print...", "Prints the picture", "Ctrl+P"}},
      {QStringLiteral("Deformationen1"), {"Deformations", "Distorts the picture", ""}},
      {QStringLiteral("Effekte1"), {"Effects", "Applies special effects to the selection", ""}},
      {QStringLiteral("EckFilter1"), {"Edge filters", "Filter that affect the edges in the picture", ""}},
      {QStringLiteral("NormaleFilter1"), {"Soften/Sharpen", "Filters that adjust the sharpness", ""}},
      {QStringLiteral("Schmutz1"), {"Noise", "Filter that produce or remove noise", ""}},
      {QStringLiteral("SpezialFilter1"), {"Special filters", "Special filters", ""}},
      {QStringLiteral("Anpassen1"), {"Adjust", "Changes important characteristics of the picture colour", ""}},
      {QStringLiteral("Farbtiefeverkleinern1"), {"Decrease color depth", "Reduces the number of used colors", ""}},
      {QStringLiteral("Farbtiefevergrern1"), {"Increase color depth", "Increases the number of the used colors", ""}},
  };
  const auto it = texts.find(name);
  // An unknown name is no error: the caller gets empty strings and an empty key sequence.
  if (it == texts.end()) return {};
  // fromLatin1 turns each byte into one character, so the literals have to stay within Latin-1; an
  // umlaut saved as UTF-8 would show as two characters.
  return {QString::fromLatin1(it->second.caption), QString::fromLatin1(it->second.hint),
          QKeySequence(QString::fromLatin1(it->second.shortcut))};
}

}  // namespace vellumor
