#pragma once
// Pure pieces of the device protocol: texts, firmware lines, battery words and the frames of
// the battery-management unit. No port here, so tests drive them with bytes.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace dev {

// Format's "%w.df": fixed decimals, padded with blanks to width, the given separator.
QString fmtFixed(double v, int width, int decimals, QChar dec);
// Format's "%2.2d": at least two digits.
QString fmt2d(int n);

// The lines listed for the line-error bits of the measures link.
QStringList lineErrorTexts(unsigned bits);

// "MM.mm.pp...": characters 1-2, 4-5 and 7-8 as integers. False when one does not convert.
bool parseFirmwareLine(const QByteArray& line, int& major, int& minor, int& patch);
// "FW Tarsk : 1.02.03".
QString firmwareText(const QString& device, int major, int minor, int patch);

struct BatteryReadings {
    double internalV = -1.0, internalA = -1.0, penetroV = -1.0, penetroA = -1.0;
};
// Four big-endian words in mV and mA; the penetrometer pair is 0 below 4.0 V.
BatteryReadings decodeBatteryWords(const QByteArray& eight);
// "12.345V - 0.500A"; the question-mark text when v is negative (a failed poll).
QString batteryText(double v, double a, QChar dec);

// One message of the battery-management unit (the 14 bytes between its markers).
struct BmsReading {
    bool accepted = false;
    double current = 0;      // A, positive when discharging
    double voltage = 0;      // V
    double capacity = 0;     // Ah
    double charge = 0;       // Ah
    int temperature = 0;     // °C
    double hours = 0;        // time estimate
    int position = 0;        // gauge, 0..100
    QString panel0;          // "Batterie interne : ..."
    QString panel2;          // "74% (~10h00)"
};
BmsReading decodeBmsMessage(const QByteArray& message, QChar dec);
// "01h45" with the minutes carried into the hour.
QString hoursMinutes(double hours);

} // namespace dev
