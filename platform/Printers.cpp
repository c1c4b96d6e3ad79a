/*
 * Offers a virtual "print to file" entry, named by PdfFilePrinterName, alongside the system
 * printers, and switches a QPrinter between PDF output and a named native printer.
 * installedPrinters builds the list that selectPrinter accepts, and printerDisplayName maps a
 * configured printer back to an entry of that list. askPrinterOutputFile is called once a printer
 * is chosen: it asks for a save path only when the output is PDF.
 */
#include "platform/Printers.h"

#include "platform/Dialogs.h"

#include <QFileInfo>

#include <QPrinter>
#include <QPrinterInfo>

namespace plat {

QStringList installedPrinters()
{
    QStringList list = QPrinterInfo::availablePrinterNames();
    // Removed and then appended, so the file entry appears exactly once and always last, even if a
    // system printer carries the same name.
    list.removeAll(QString::fromLatin1(PdfFilePrinterName));
    list.append(QString::fromLatin1(PdfFilePrinterName));
    return list;
}

QString printerDisplayName(const QPrinter& printer)
{
    // A printer with no name is shown as the file entry too, since it matches no system printer in
    // the list.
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
    // An unknown name returns false and leaves the printer's format and name unchanged.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        return false;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    return true;
}

bool askPrinterOutputFile(QPrinter& printer)
{
    // A native printer needs no output file, so it succeeds without a dialog.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return true;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.title = QStringLiteral("Imprimer dans un fichier");
    // The previous output file, if any, preselects the dialog's folder and name.
    const QFileInfo previous(printer.outputFileName());
    if (!printer.outputFileName().isEmpty()) {
        request.folder = previous.absolutePath();
        request.fileName = previous.fileName();
    }
    request.filter = QStringLiteral("Fichiers Acrobat (*.PDF *.pdf)");
    request.defaultExt = QStringLiteral("PDF");
    request.overwritePrompt = true;
    const FileDialogResult chosen = FileDialog(request);
    // On cancel the printer keeps its previous output file name.
    if (!chosen.accepted || chosen.file().isEmpty())
        return false;
    printer.setOutputFileName(chosen.file());
    return true;
}

} // namespace plat
