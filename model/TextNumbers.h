#pragma once
// Numbers held as text in job files and settings, and the lines that hold them.
#include <QString>

// Numbers held as text: always "." as decimal separator whatever the locale; a "," reads as ".".
// The conversion error is plat::ConvertError (platform/Numbers.h) with the French message
// "'%s' n'est pas une valeur en virgule flottante correcte".

// Every "," becomes "."; a "0" is put in front unless the text holds "-"; then a decimal number
// with optional exponent "E"; spaces allowed before the sign and after the number.
// "" -> 0, "12,5" -> 12.5, ",5" -> 0.5, "5 " -> 5; " 5" and "+5" throw. Throws plat::ConvertError.
double StrToFloatDot(const QString& text);
// StrToFloatDot, or defaultValue for a text that is no number (a damaged field read where it
// must not stop the command). Never throws.
double StrToFloatDotDef(const QString& text, double defaultValue);
// Same replacement of "," by "." (no "0" in front); on success stores a 32-bit float and returns
// true; on failure returns false and leaves value untouched. Never throws.
bool TryStrToFloatDot(const QString& text, float& value);
// 15 significant digits, no trailing zeros, scientific ("1E-6", "1E15") below 1E-5 / from 1E15.
QString FloatToStrDot(double value);
// Patterns "0", "0.0", "0.00", "0.000" (any FormatFloat pattern); halves away from zero.
QString FormatFloatDot(const QString& pattern, double value);
// FormatFloatDot("0.000", StrToFloatDot(text) / 1000): "1250" -> "1.250". Throws on a bad text.
QString FormatThousandths(const QString& text);
// FormatFloatDot("0.000", StrToFloatDot(text) * 1000): "1,25" -> "1250.000". Throws on a bad text.
QString FormatThousands(const QString& text);

// Line readers.
// StrToFloatDot of the text before the first "=" ("" hence 0 when there is no "="). Throws.
double NameAsFloat(const QString& line);
// StrToFloatDot of the text after the first "=" (the whole line when there is none). Throws.
double ValueAsFloat(const QString& line);
// "objective;depth;material;soil class;curve key" into five fields; "a;b" gives
// "a", "", "", "", "b".
void SplitZoneLine(const QString& line, QString& objective, QString& depth, QString& material,
                   QString& soilClass, QString& curveKey);
// The depth field of a zone line (metres below the pre-hole), StrToFloatDot. Throws.
double ZoneDepth(const QString& line);
