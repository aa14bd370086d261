/*
 * Tests version-record lookup at two levels. The first tests call GetFileVersionInfoSizeA,
 * GetFileVersionInfoA and VerQueryValueA in that order, as queryFile does. They run on the test
 * program itself, which carries its own record in the .kelvane_version section, and on files that
 * have none. The rest build small ELF images with Image, spoil one field at a time and call
 * findVersionRecord directly. They cover both classes and byte orders, every truncation and the
 * escaped section count.
 */
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/elf_version.h"
#include "platform/version.h"

// This test program carries a record of its own, as the real executable does.
extern "C" {
// The used attribute keeps the variable in the object although no code refers to it, so the
// executable read back through /proc/self/exe holds this record.
__attribute__((section(".kelvane_version"), used)) const VS_FIXEDFILEINFO kTestVersionRecord = {
    0xFEEF04BDu, 0x00010000u, 0x00070008u, 0x0009000Au, 0x00070008u, 0x0009000Au, 0x3Fu,
    0u,          0x4u,        0x1u,        0u,          0u,          0u};
}

namespace {

// The file-version words of kTestVersionRecord; Image writes the same two words, so every test
// compares against these constants.
constexpr std::uint32_t kMS = 0x00070008u, kLS = 0x0009000Au;

// The record through the three calls, as a caller uses them; nothing when any fails.
std::optional<VS_FIXEDFILEINFO> queryFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Preset to a nonzero value so the check below shows that the size call writes 0 into the
    // handle.
    std::uint32_t handle = 77;
    const std::uint32_t size = GetFileVersionInfoSizeA(name.constData(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return std::nullopt;
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoA(name.constData(), handle, size, buffer.data())) return std::nullopt;
    void* fixed = nullptr;
    std::uint32_t len = 0;
    // The root sub-block names the fixed record. The pointer it yields must lie wholly inside
    // buffer, as the next checks require, and the record is copied out before buffer goes away.
    if (!VerQueryValueA(buffer.data(), "\\", &fixed, &len)) return std::nullopt;
    EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_GE(static_cast<char*>(fixed), buffer.data());
    EXPECT_LE(static_cast<char*>(fixed) + len, buffer.data() + buffer.size());
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, fixed, sizeof info);
    return info;
}

QByteArray ownImage() {
    QFile self("/proc/self/exe");
    EXPECT_TRUE(self.open(QIODevice::ReadOnly));
    return self.readAll();
}

TEST(VersionInfo, ReadsTheRecordOfTheRunningProgram) {
    const auto info = queryFile("/proc/self/exe");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwFileVersionMS, kMS);
    EXPECT_EQ(info->dwFileVersionLS, kLS);
    EXPECT_EQ(info->dwFileOS, 0x4u);
}

TEST(VersionInfo, OnlyTheRootBlockIsThere) {
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSizeA("/proc/self/exe", &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> buffer(size);
    // A buffer one byte shorter than the reported size is refused, so the reported size is also
    // the least the fill call accepts.
    EXPECT_EQ(GetFileVersionInfoA("/proc/self/exe", 0, size - 1, buffer.data()), 0);
    ASSERT_NE(GetFileVersionInfoA("/proc/self/exe", 0, size, buffer.data()), 0);
    for (const char* sub :
         {"", "\\\\", "\\StringFileInfo\\040904E4\\FileVersion", "\\VarFileInfo\\Translation"}) {
        // Both outputs start non-null and nonzero so the checks can see that a failed query clears
        // them to null and 0.
        void* p = &handle;
        std::uint32_t len = 9;
        EXPECT_EQ(VerQueryValueA(buffer.data(), sub, &p, &len), 0) << sub;
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(len, 0u);
    }
    // A buffer that did not come from GetFileVersionInfoA holds no record.
    std::vector<char> zeros(size, 0);
    void* p = nullptr;
    std::uint32_t len = 0;
    EXPECT_EQ(VerQueryValueA(zeros.data(), "\\", &p, &len), 0);
}

TEST(VersionInfo, FilesWithoutARecordHaveNone) {
    QTemporaryDir dir;
    const QByteArray image = ownImage();
    ASSERT_GT(image.size(), 4096);
    auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    // Each path fails differently: a text file, an empty file, the first 64 bytes, half, and all
    // but the last byte of this executable, a missing file, a directory, an endless device and a
    // system program. queryFile must return nothing for every one.
    const QString cases[] = {
        put("text.txt", "not an executable\n"),
        put("empty", ""),
        put("header-only", image.left(64)),
        put("half", image.left(image.size() / 2)),
        put("all-but-one", image.left(image.size() - 1)),
        dir.filePath("missing"),
        dir.path(),
        "/dev/zero",
        "/bin/true",
    };
    for (const QString& path : cases) {
        EXPECT_FALSE(queryFile(path)) << path.toStdString();
    }
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
    // The whole image copied to a new path still yields its record, so the failures above come
    // from what each cut removes, not from the file being a copy.
    EXPECT_TRUE(queryFile(put("copy", image))) << "the whole copy still has its record";
}

// A small ELF image: header, record, name table, then the section headers
// (null, ".kelvane_version", ".shstrtab"), so that any cut loses a header.
class Image {
  public:
    // Worked sizes: a 32-bit image has its record at 52, name table at 104 and section headers at
    // 132, 252 bytes in all. A 64-bit image uses 64, 116 and 144, 336 bytes in all. The 28-byte
    // name table puts .kelvane_version at offset 1 and .shstrtab at 18, the sh_name values set
    // below.
    Image(bool is64, bool bigEndian) : is64_(is64), big_(bigEndian) {
        const std::size_t ehsize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        entsize_ = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        const char names[] = "\0.kelvane_version\0.shstrtab";  // with the final NUL
        const std::size_t record = ehsize, strtab = record + sizeof(VS_FIXEDFILEINFO);
        shoff_ = strtab + sizeof names;
        bytes.assign(shoff_ + 3 * entsize_, 0);

        std::memcpy(bytes.data(), ELFMAG, SELFMAG);
        bytes[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
        bytes[EI_DATA] = bigEndian ? ELFDATA2MSB : ELFDATA2LSB;
        bytes[EI_VERSION] = EV_CURRENT;
        header(offsetof(Elf64_Ehdr, e_shoff), offsetof(Elf32_Ehdr, e_shoff), shoff_);
        header(offsetof(Elf64_Ehdr, e_shentsize), offsetof(Elf32_Ehdr, e_shentsize), entsize_, 2);
        header(offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf32_Ehdr, e_shnum), 3, 2);
        header(offsetof(Elf64_Ehdr, e_shstrndx), offsetof(Elf32_Ehdr, e_shstrndx), 2, 2);

        // Only the first four words of the record are written; the remaining nine stay zero from
        // the assign above.
        const std::uint32_t words[] = {0xFEEF04BDu, 0x10000u, kMS, kLS};
        for (std::size_t i = 0; i < 4; ++i) put(record + 4 * i, words[i], 4);
        std::memcpy(bytes.data() + strtab, names, sizeof names);
        section(1, Name, 1);
        section(1, Type, SHT_PROGBITS);
        section(1, Offset, record);
        section(1, Size, sizeof(VS_FIXEDFILEINFO));
        section(2, Name, 18);
        section(2, Type, SHT_STRTAB);
        section(2, Offset, strtab);
        section(2, Size, sizeof names);
        recordOffset = record;
    }

    enum Field { Name, Type, Offset, Size, Link };
    // sh_offset and sh_size are 8 bytes wide in 64-bit section headers and 4 in 32-bit ones, while
    // sh_name, sh_type and sh_link are 4 in both, so only those two fields switch width. Field
    // doubles as the index into both offset tables.
    void section(std::size_t index, Field f, std::uint64_t v) {
        static const std::size_t off64[] = {
            offsetof(Elf64_Shdr, sh_name), offsetof(Elf64_Shdr, sh_type),
            offsetof(Elf64_Shdr, sh_offset), offsetof(Elf64_Shdr, sh_size),
            offsetof(Elf64_Shdr, sh_link)};
        static const std::size_t off32[] = {
            offsetof(Elf32_Shdr, sh_name), offsetof(Elf32_Shdr, sh_type),
            offsetof(Elf32_Shdr, sh_offset), offsetof(Elf32_Shdr, sh_size),
            offsetof(Elf32_Shdr, sh_link)};
        const bool wide = is64_ && (f == Offset || f == Size);
        put(shoff_ + index * entsize_ + (is64_ ? off64 : off32)[f], v, wide ? 8 : 4);
    }
    // n fixes the width for the 16-bit header fields. Left at 0, it means the address width, 8
    // bytes for 64-bit images and 4 for 32-bit, as e_shoff needs.
    void header(std::size_t off64, std::size_t off32, std::uint64_t v, std::size_t n = 0) {
        put(is64_ ? off64 : off32, v, n ? n : (is64_ ? 8 : 4));
    }
    // Writes the low n bytes of v, byte i going to at + i in little-endian images and to at + n -
    // 1 - i in big-endian ones. For example, 0x1234 with n of 2 becomes 34 12 or 12 34.
    void put(std::size_t at, std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            bytes[at + (big_ ? n - 1 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
    }
    // Hands findVersionRecord only the first size bytes, which is how the cut test truncates
    // without copying.
    std::optional<VS_FIXEDFILEINFO> find(std::size_t size) const {
        VS_FIXEDFILEINFO info{};
        if (!findVersionRecord(bytes.data(), size, info)) return std::nullopt;
        return info;
    }
    std::optional<VS_FIXEDFILEINFO> find() const { return find(bytes.size()); }

    std::vector<unsigned char> bytes;
    std::size_t recordOffset = 0;

  private:
    bool is64_, big_;
    std::size_t entsize_ = 0, shoff_ = 0;
};

TEST(ElfVersionRecord, ReadsEveryClassAndByteOrder) {
    for (bool is64 : {false, true})
        for (bool big : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (is64 ? "64" : "32") << (big ? " MSB" : " LSB"));
            const auto info = Image(is64, big).find();
            ASSERT_TRUE(info);
            EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
            EXPECT_EQ(info->dwFileVersionMS, kMS);
            EXPECT_EQ(info->dwFileVersionLS, kLS);
        }
}

TEST(ElfVersionRecord, EveryCutImageHasNone) {
    for (bool is64 : {false, true}) {
        const Image image(is64, false);
        for (std::size_t size = 0; size < image.bytes.size(); ++size)
            EXPECT_FALSE(image.find(size)) << "cut at " << size;
    }
}

TEST(ElfVersionRecord, BrokenOrHostileImagesHaveNone) {
    // Just under the largest 64-bit value, so adding any small offset or size to it overflows.
    const std::uint64_t huge = ~std::uint64_t(0) - 8;
    struct Case {
        const char* name;
        std::function<void(Image&)> spoil;
    };
    // Each case starts from a fresh valid little-endian image and changes one thing. Worked
    // examples: an offset of bytes.size() - 51 leaves room for only 51 of the record's 52 bytes. A
    // name table of 17 bytes ends just before the NUL after .kelvane_version. Name index 2 points
    // one byte into that name, giving kelvane_version without its dot. Index 3 equals the section
    // count.
    const Case cases[] = {
        {"not ELF", [](Image& i) { i.bytes[1] = 'X'; }},
        {"unknown class", [](Image& i) { i.bytes[EI_CLASS] = 3; }},
        {"unknown byte order", [](Image& i) { i.bytes[EI_DATA] = 0; }},
        {"wrong signature", [](Image& i) { i.put(i.recordOffset, 0xFEEF04BEu, 4); }},
        {"record without bytes in the file",
         [](Image& i) { i.section(1, Image::Type, SHT_NOBITS); }},
        {"record too short",
         [](Image& i) { i.section(1, Image::Size, sizeof(VS_FIXEDFILEINFO) - 1); }},
        {"record past the end", [](Image& i) { i.section(1, Image::Offset, i.bytes.size() - 51); }},
        {"record offset overflows", [=](Image& i) { i.section(1, Image::Offset, huge); }},
        {"name differs", [](Image& i) { i.section(1, Image::Name, 2); }},
        {"name table cut short", [](Image& i) { i.section(2, Image::Size, 17); }},
        {"name outside the table", [](Image& i) { i.section(1, Image::Name, 4000000000u); }},
        {"name table past the end", [=](Image& i) { i.section(2, Image::Size, huge); }},
        {"name table without bytes", [](Image& i) { i.section(2, Image::Type, SHT_NOBITS); }},
        {"no section headers",
         [](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shoff), offsetof(Elf32_Ehdr, e_shoff), 0);
         }},
        {"section headers past the end",
         [=](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shoff), offsetof(Elf32_Ehdr, e_shoff), huge);
         }},
        {"section header too small",
         [](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shentsize), offsetof(Elf32_Ehdr, e_shentsize), 8, 2);
         }},
        {"too many sections",
         [](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf32_Ehdr, e_shnum), 0xFEFF, 2);
         }},
        {"name table index out of range",
         [](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shstrndx), offsetof(Elf32_Ehdr, e_shstrndx), 3, 2);
         }},
        {"escaped count of zero",
         [](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf32_Ehdr, e_shnum), 0, 2);
         }},
        {"escaped count too large",
         [=](Image& i) {
             i.header(offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf32_Ehdr, e_shnum), 0, 2);
             i.section(0, Image::Size, huge);
         }},
    };
    for (bool is64 : {false, true})
        for (const Case& c : cases) {
            Image image(is64, false);
            c.spoil(image);
            EXPECT_FALSE(image.find()) << c.name << (is64 ? " (64)" : " (32)");
        }
}

// Under the ELF escapes, an e_shnum of 0 moves the section count into section 0's sh_size, and an
// e_shstrndx of SHN_XINDEX moves the name-table index into section 0's sh_link. Here they hold 3
// and 2, the values the plain fields carried. Big-endian images make the escape path run in that
// byte order too.
TEST(ElfVersionRecord, EscapedSectionCountAndNameIndex) {
    for (bool is64 : {false, true}) {
        Image image(is64, true);
        image.header(offsetof(Elf64_Ehdr, e_shnum), offsetof(Elf32_Ehdr, e_shnum), 0, 2);
        image.header(offsetof(Elf64_Ehdr, e_shstrndx), offsetof(Elf32_Ehdr, e_shstrndx), SHN_XINDEX,
                     2);
        image.section(0, Image::Size, 3);
        image.section(0, Image::Link, 2);
        const auto info = image.find();
        ASSERT_TRUE(info) << is64;
        EXPECT_EQ(info->dwFileVersionLS, kLS);
    }
}

}  // namespace
