/*
 * Serves the Win32 version calls from readVersionRecord's result, packed into a fixed-size
 * VersionBlock. GetFileVersionInfoSizeA reports sizeof(VersionBlock) when the file's record can be
 * read. GetFileVersionInfoA fills a caller buffer of at least that size with the tag, the size and
 * the record. VerQueryValueA accepts only a block carrying that tag and size, and hands back a
 * pointer into it.
 */
#include "platform/version.h"

#include <cstddef>
#include <cstring>

#include "platform/elf_version.h"

namespace {

// What GetFileVersionInfoA hands out: a tag that VerQueryValueA checks, the
// block's size, then the fixed record.
struct VersionBlock {
    char tag[4];
    std::uint32_t size;
    VS_FIXEDFILEINFO fixed;
};
constexpr char kTag[4] = {'K', 'V', 'I', '1'};

}  // namespace

std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) {
    if (handle != nullptr) *handle = 0;
    VS_FIXEDFILEINFO record;
    return readVersionRecord(fileName, record) ? sizeof(VersionBlock) : 0;
}

int GetFileVersionInfoA(const char* fileName, std::uint32_t /*handle*/, std::uint32_t len,
                        void* data) {
    // The buffer must hold the whole block, which is the size GetFileVersionInfoSizeA reports; a
    // shorter one is refused before the file is read.
    if (data == nullptr || len < sizeof(VersionBlock)) return 0;
    VersionBlock block{};
    if (!readVersionRecord(fileName, block.fixed)) return 0;
    std::memcpy(block.tag, kTag, sizeof kTag);
    block.size = sizeof(VersionBlock);
    std::memcpy(data, &block, sizeof block);
    return 1;
}

int VerQueryValueA(const void* block, const char* subBlock, void** buffer, std::uint32_t* len) {
    if (buffer != nullptr) *buffer = nullptr;
    if (len != nullptr) *len = 0;
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) return 0;
    char tag[4];
    std::uint32_t size = 0;
    std::memcpy(tag, block, sizeof tag);
    // memcpy reads the header fields without assuming that the caller's buffer is aligned for
    // VersionBlock.
    std::memcpy(&size, static_cast<const char*>(block) + offsetof(VersionBlock, size), sizeof size);
    if (std::memcmp(tag, kTag, sizeof tag) != 0 || size != sizeof(VersionBlock)) return 0;
    // Only the root block exists: the fixed record.
    if (std::strcmp(subBlock, "\\") != 0) return 0;
    *buffer = const_cast<char*>(static_cast<const char*>(block)) + offsetof(VersionBlock, fixed);
    if (len != nullptr) *len = sizeof(VS_FIXEDFILEINFO);
    return 1;
}
