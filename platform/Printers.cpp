#include "platform/Printers.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace plat {

QStringList installedPrinters()
{
    QStringList list = QPrinterInfo::availablePrinterNames();
    list.removeAll(QString::fromLatin1(PdfFilePrinterName));
    list.append(QString::fromLatin1(PdfFilePrinterName));
    return list;
}

QString printerDisplayName(const QPrinter& printer)
{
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
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    return true;
}

} // namespace plat
