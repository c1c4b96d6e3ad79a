#pragma once
// The program's title and version texts.
#include <QString>

// The program's title (two scrambled constants, unscrambled at each call).
QString GetApplicationTitle();
// "v%d.%d%d" from the CMake project version: 8.0.0.40 -> "v8.00".
QString GetVersionString();
// "%2.2d" of the build number: 8.0.0.40 -> "40".
QString GetBuildString();
// The same formats on given numbers (for tests): (8,1,2) -> "v8.12"; 5 -> "05".
QString FormatVersionString(int major, int minor, int release);
QString FormatBuildString(int build);
