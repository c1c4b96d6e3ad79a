#pragma once
// The C interface of the console's firmware download library (libpropellent.so), which is not
// part of this program. The library is looked up only in the program's folder.
//
// Call order of one download: InitPropellent(window, 0, 0); SetResetSignal(1);
// SetSerialSearchMethod(port); DownloadToPropeller(path, 3); FinalizePropellent(). The console
// link is closed by the program from just after InitPropellent until the download returns.
// `port` is the console's "COMn" number; its device is key COMn of [Ports] in
// Configuration.ini, else /dev/ttyS<n-1>, as for the program's own links.
// Every function returns 0 on success unless noted.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t InitPropellent(intptr_t window, int32_t reserved1, int32_t reserved2);
int32_t SetResetSignal(int32_t signal);
int32_t SetSerialSearchMethod(int32_t port);
// path: the firmware image (*.EEPROM), a file-system name, NUL-terminated. mode 3: program the
// EEPROM and run.
int32_t DownloadToPropeller(const char* path, int32_t mode);
void FinalizePropellent(void);
// Bound but not called by the program.
int32_t GetLibraryVersion(void);
int32_t GetSerialSearchMethod(void);
int32_t GetPropellerVersion(void);

#ifdef __cplusplus
}
#endif

// The library's file name in the program's folder.
#define PROPELLENT_LIBRARY_NAME "libpropellent.so"
