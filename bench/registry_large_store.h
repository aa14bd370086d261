#pragma once
// The large store of the registry benchmarks: the default machine followed
// by generated sections up to 16 MiB.
#include <cstdio>
#include <string>

#include "platform/default_machine.h"

inline constexpr size_t kLargeSize = 16u << 20;

// A machine with a long device list and many registered components, in the
// shape of an export: key lines, text, dword and continued hex values.
inline std::string largeStore() {
    std::string out = defaultMachineRegistry();
    char buf[512];
    for (unsigned i = 0; out.size() < kLargeSize; ++i) {
        if (i % 3 == 0) {
            std::snprintf(buf, sizeof buf,
                          "[HKEY_LOCAL_MACHINE\\Enum\\PCI\\VEN_%04X&DEV_%04X\\BUS_%02X&DEV_%02X&"
                          "FUNC_00]\r\n\"DeviceDesc\"=\"PCI Device %u\"\r\n\"Class\"=\"System\"\r\n"
                          "\"HardwareID\"=\"PCI\\\\VEN_%04X&DEV_%04X,PCI\\\\VEN_%04X\"\r\n"
                          "\"ConfigFlags\"=hex:00,00,00,00\r\n\"Driver\"=\"System\\\\%04u\"\r\n"
                          "\"Mfg\"=\"Generic\"\r\n\r\n",
                          i % 0xffff, (i * 7) % 0xffff, i % 32, i % 256, i, i % 0xffff,
                          (i * 7) % 0xffff, i % 0xffff, i);
        } else if (i % 3 == 1) {
            std::snprintf(buf, sizeof buf,
                          "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{%08X-%04X-11D0-A3A4-"
                          "00A0C9%06X}\\InprocServer32]\r\n@=\"C:\\\\WINDOWS\\\\SYSTEM\\\\MOD%05u."
                          "DLL\"\r\n\"ThreadingModel\"=\"Apartment\"\r\n\"Version\"=dword:%08x\r\n"
                          "\r\n",
                          i * 2654435761u, i % 0xffff, i % 0xffffff, i % 100000, i);
        } else {
            std::snprintf(
                buf, sizeof buf,
                "[HKEY_LOCAL_MACHINE\\Software\\Vendor%u\\Tool%u\\Settings]\r\n"
                "\"WindowPos\"=hex:2c,00,00,00,00,00,00,00,01,00,00,00,ff,ff,ff,ff,ff,"
                "ff,ff,ff,\\\r\n  %02x,00,00,00,%02x,00,00,00,20,03,00,00,58,02,00,00\r\n"
                "\"LastFile\"=\"C:\\\\My Documents\\\\file%u.txt\"\r\n\"Count\"=dword:%08x"
                "\r\n\r\n",
                i % 50, i, i % 256, (i / 3) % 256, i, i);
        }
        out.append(buf);
    }
    return out;
}
