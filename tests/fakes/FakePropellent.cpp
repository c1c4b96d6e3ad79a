// A stand-in for the firmware download library, built with the tests. Each call is appended
// to the file named by FAKE_PROPELLENT_LOG with the state a probe reports (the console link's).
// FAKE_PROPELLENT_RESULT: what DownloadToPropeller returns; FAKE_PROPELLENT_THROW: the download
// throws. Built twice: once whole, once without DownloadToPropeller (FAKE_NO_DOWNLOAD).
#include "devices/PropellentAbi.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {
const char* (*g_probe)() = nullptr;

void logCall(const std::string& call)
{
    const char* file = std::getenv("FAKE_PROPELLENT_LOG");
    if (!file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s%s%s\n", call.c_str(), g_probe ? " " : "", g_probe ? g_probe() : "");
        std::fclose(f);
    }
}
} // namespace

extern "C" {

// For the tests: a function telling the state to log beside each call.
__attribute__((visibility("default"))) void FakePropellentSetProbe(const char* (*probe)())
{
    g_probe = probe;
}

int32_t InitPropellent(intptr_t window, int32_t a, int32_t b)
{
    logCall("Init(" + std::to_string(window != 0) + "," + std::to_string(a) + "," + std::to_string(b) + ")");
    return 0;
}

int32_t SetResetSignal(int32_t signal)
{
    logCall("SetResetSignal(" + std::to_string(signal) + ")");
    return 0;
}

int32_t SetSerialSearchMethod(int32_t port)
{
    logCall("SetSerialSearchMethod(" + std::to_string(port) + ")");
    return 0;
}

#ifndef FAKE_NO_DOWNLOAD
int32_t DownloadToPropeller(const char* path, int32_t mode)
{
    logCall(std::string("Download(") + path + "," + std::to_string(mode) + ")");
    if (std::getenv("FAKE_PROPELLENT_THROW"))
        throw std::runtime_error("Console muette");
    const char* result = std::getenv("FAKE_PROPELLENT_RESULT");
    return result ? std::atoi(result) : 0;
}
#endif

void FinalizePropellent(void) { logCall("Finalize()"); }
int32_t GetLibraryVersion(void) { return 1; }
int32_t GetSerialSearchMethod(void) { return 0; }
int32_t GetPropellerVersion(void) { return 1; }
}
