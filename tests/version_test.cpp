// The version record of the built program, read back from its file.
#include "platform/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reads the built executable's version resource the way a program would: ask the size, fetch that
// many bytes, then query the root block for the fixed record.
TEST(ProgramVersion, ExecutableCarriesItsFileVersion) {
    std::uint32_t handle = 1;
    const std::uint32_t size = GetFileVersionInfoSizeA(KELVANE_EXE, &handle);
    ASSERT_GT(size, 0u) << KELVANE_EXE;
    std::vector<char> buffer(size);
    ASSERT_NE(GetFileVersionInfoA(KELVANE_EXE, handle, size, buffer.data()), 0);
    void* fixed = nullptr;
    std::uint32_t len = 0;
    ASSERT_NE(VerQueryValueA(buffer.data(), "\\", &fixed, &len), 0);
    // The root block must be exactly one fixed record, so the copy below reads only what the query
    // returned.
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, fixed, sizeof info);
    // Every VS_FIXEDFILEINFO carries this fixed signature; without it the version fields below
    // mean nothing.
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    // File version 1.4.0.94.
    EXPECT_EQ(info.dwFileVersionMS, 0x00010004u);
    EXPECT_EQ(info.dwFileVersionLS, 0x0000005Eu);
}

}  // namespace
