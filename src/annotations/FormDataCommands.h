// The window's form-data commands: Forms > Export and Import of CSV files.
#pragma once

#include <QSet>
#include <QString>

namespace vellumor {

class TMainForm;

// "Export form fields as CSV file..": asks for a file (SaveDialog5) and writes it.
void ExportFormAsCSVExecute(TMainForm& form);
// "Import CSV file and fill out form...": asks for a file (OpenDialog3) and fills the form.
void ImportCSVExecute(TMainForm& form);
// Connects both commands.
void BindFormDataCommands(TMainForm& form, QSet<QString>& bound);

}  // namespace vellumor
