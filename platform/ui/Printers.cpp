/*
 * Builds one printer list for the rest of the program: the system queues reported by Qt, with the
 * built-in PDF file printer always appended last. selectPrinter points a QPrinter either at a
 * named queue with native output or at PDF output. Before printing starts, askPrinterOutputFile
 * must run; for a PDF printer it asks for a file through a save dialog.
 */
#include "platform/ui/Printers.h"

#include "platform/ui/Dialogs.h"

#include <QFileInfo>

#include <QPrinter>
#include <QPrinterInfo>

namespace plat {

namespace {
// The printers the program has whatever CUPS says.
QStringList builtInPrinters() { return {QString::fromLatin1(PdfFilePrinterName)}; }
}

QStringList installedPrinters()
{
    QStringList list = QPrinterInfo::availablePrinterNames();
    const QStringList builtIn = builtInPrinters();
    // Any system queue with the built-in name is removed first, so the name appears once, and
    // always at the end of the list.
    for (const QString& name : builtIn) list.removeAll(name);
    list.append(builtIn);
    return list;
}

bool anyPrinterInstalled()
{
    return !builtInPrinters().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString printerDisplayName(const QPrinter& printer)
{
    // A printer switched to PDF output is shown as the PDF file printer whatever queue name it
    // still holds, and so is a printer with no name.
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return QString::fromLatin1(PdfFilePrinterName);
    return printer.printerName();
}

bool selectPrinter(QPrinter& printer, const QString& name)
{
    if (name == QLatin1String(PdfFilePrinterName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        return true;
    }
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        return false;
    // The output format is set back to native before the name. A printer that was on PDF then
    // prints to the queue again.
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    return true;
}

bool askPrinterOutputFile(QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return true;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.title = QStringLiteral("Imprimer dans un fichier");
    const QFileInfo previous(printer.outputFileName());
    // With no previous file, the dialog opens on its own default folder and name.
    if (!printer.outputFileName().isEmpty()) {
        request.folder = previous.absolutePath();
        request.fileName = previous.fileName();
    }
    request.filter = QStringLiteral("Fichiers Acrobat (*.PDF *.pdf)");
    request.defaultExt = QStringLiteral("PDF");
    request.overwritePrompt = true;
    const FileDialogResult chosen = FileDialog(request);
    if (!chosen.accepted || chosen.file().isEmpty())
        return false;
    printer.setOutputFileName(chosen.file());
    return true;
}

} // namespace plat
