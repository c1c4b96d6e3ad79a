#pragma once
// The installed printers: CUPS's queues, then the built-in "Fichier PDF" printer, so a machine
// without CUPS still has one printer.
#include <QString>
#include <QStringList>

class QPrinter;

namespace plat {

// The name the user sees.
inline constexpr const char* PdfFilePrinterName = "Fichier PDF";

QStringList installedPrinters();
// True when installedPrinters() is not empty. The built-in printer alone answers it, so CUPS is
// asked only if there were none: asking loads its client library and may wait on its socket.
bool anyPrinterInstalled();
// The name the printer list shows for a printer object.
QString printerDisplayName(const QPrinter& printer);
// Points the printer at one of installedPrinters(); false for an unknown name. "Fichier PDF"
// switches to PDF output (the output file is set by the caller).
bool selectPrinter(QPrinter& printer, const QString& name);

// The built-in "Fichier PDF" printer writes to a file the user chooses at each print (a save
// dialog through the dialog provider). True when the printer can start: another printer, or a
// file chosen; false when the user cancelled.
bool askPrinterOutputFile(QPrinter& printer);

} // namespace plat
