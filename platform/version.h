/*
 * Declares the fixed version record as thirteen 32-bit fields, together with three functions named
 * after their Win32 counterparts that return 0 on failure.
 */
#pragma once
// The executable's own version record, read back from its file.
#include <cstdint>

struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;  // 0xFEEF04BD
    std::uint32_t dwStrucVersion;
    // Each MS/LS pair packs two 16-bit numbers, with the high half first; version 1.4 gives
    // 0x00010004 in dwFileVersionMS.
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle);
int GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t len, void* data);
int VerQueryValueA(const void* block, const char* subBlock, void** buffer, std::uint32_t* len);
