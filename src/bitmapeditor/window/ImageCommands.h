// The editor window's image commands (shapes, filters, effects, colours, crop, rotation,
// floating, printing, palette) with their dialogs. The window makes one menu action per name
// and asks here for each command's state and work, so the commands and the window can change
// apart.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vellumor {

class TPictureFrame;

// Object names of the menu actions these commands serve.
QStringList ImageCommandNames();
// Whether the command can run now (frame nullptr: no picture open).
bool ImageCommandEnabled(const QString& name, const TPictureFrame* frame);
// Runs the command on the frame, dialogs parented to `parent`; false when the name is not one
// of these commands.
bool RunImageCommand(const QString& name, TPictureFrame& frame, QWidget* parent);
// The text tool's dialog: true when the user confirmed a text for the frame's text tool.
bool RunEditorTextDialog(TPictureFrame& frame, QWidget* parent);

}  // namespace vellumor
