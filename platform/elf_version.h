#pragma once
// Finds the version record that the build puts into the executable: the ELF
// section ".kelvane_version" holding one VS_FIXEDFILEINFO. The file comes from
// outside, so every offset and size in it is checked before use.
#include <cstddef>
#include <cstdint>

#include "platform/version.h"

// Random access to the bytes of an image.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies n bytes at offset; false when they are not all there.
    virtual bool read(std::uint64_t offset, void* dst, std::size_t n) const = 0;
};

// The record in host byte order; false when the image is no ELF file, has no
// such section, or the section does not hold a signed record.
bool findVersionRecord(const ByteSource& image, VS_FIXEDFILEINFO& record);
bool findVersionRecord(const void* data, std::size_t size, VS_FIXEDFILEINFO& record);
bool readVersionRecord(const char* path, VS_FIXEDFILEINFO& record);
