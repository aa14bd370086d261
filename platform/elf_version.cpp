/*
 * Reads the version record out of an ELF image that is reached through a ByteSource, which is
 * either a memory buffer or an open file. ElfReader first reads the file header to learn the
 * class, byte order and section table. It then loads the section-name string table and scans the
 * section headers for the first one named after the version section. That section's bytes are
 * decoded word by word from the image's byte order, and the result is accepted only when the first
 * word is the signature. Every offset and count is checked against the source's size before it is
 * read.
 */
#include "platform/elf_version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Because sizeof counts the terminating NUL, a name only matches exactly, never as a prefix of a
// longer name.
constexpr char kSectionName[] = ".kelvane_version";  // with its NUL
constexpr std::uint32_t kSignature = 0xFEEF04BD;

class MemorySource : public ByteSource {
  public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* dst, std::size_t n) const override {
        // The test is written as a subtraction so that offset + n cannot overflow; a read of zero
        // bytes at offset == size_ succeeds.
        if (offset > size_ || n > size_ - offset) return false;
        if (n != 0) std::memcpy(dst, data_ + offset, n);
        return true;
    }

  private:
    const unsigned char* data_;
    std::size_t size_;
};

class FileSource : public ByteSource {
  public:
    // When the open fails or the path is not a regular file, size_ stays 0, so any read of one
    // byte or more fails.
    explicit FileSource(const char* path) {
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // Only a regular file has a size to trust (no pipes, devices or folders).
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* dst, std::size_t n) const override {
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<char*>(dst);
        while (n > 0) {
            // pread may return fewer bytes than asked for, so the loop continues from where the
            // last call stopped and retries after a signal interruption.
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank under us
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads fields of the image's byte order out of raw header bytes.
struct Decoder {
    bool bigEndian = false;
    // Example: bytes 34 12 give 0x1234 in little-endian order and 0x3412 in big-endian order.
    std::uint64_t get(const unsigned char* p, std::size_t n) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t(p[bigEndian ? n - 1 - i : i]) << (8 * i);
        return v;
    }
};

// Holds the fields of either header class, widened so that both can share one shape.
struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// Gives field() the offset and width of a header field, taken from the <elf.h> struct of the
// matching class.
#define FIELD(T, f) offsetof(T, f), sizeof(T::f)

class ElfReader {
  public:
    explicit ElfReader(const ByteSource& src) : src_(src) {}

    bool find(VS_FIXEDFILEINFO& record) {
        // readHeader must come first, because it sets the table offset, entry size, count and
        // string table index that section() depends on.
        if (!readHeader()) return false;
        SectionHeader strtab;
        // The string table must lie wholly inside the file.
        if (!section(strndx_, strtab) || strtab.type == SHT_NOBITS || !fits(strtab)) return false;
        for (std::uint64_t i = 0; i < count_; ++i) {
            SectionHeader sh;
            if (!section(i, sh)) return false;
            if (!named(strtab, sh.name)) continue;
            // The first section of that name counts.
            return sh.type != SHT_NOBITS && sh.size >= sizeof(VS_FIXEDFILEINFO) &&
                   readRecord(sh.offset, record);
        }
        return false;
    }

  private:
    bool readHeader() {
        std::array<unsigned char, sizeof(Elf64_Ehdr)> h{};
        // Only the identification bytes are read first, since the class decides how large the rest
        // of the header is.
        if (!src_.read(0, h.data(), EI_NIDENT)) return false;
        if (std::memcmp(h.data(), ELFMAG, SELFMAG) != 0 || h[EI_VERSION] != EV_CURRENT)
            return false;
        if (h[EI_CLASS] != ELFCLASS32 && h[EI_CLASS] != ELFCLASS64) return false;
        if (h[EI_DATA] != ELFDATA2LSB && h[EI_DATA] != ELFDATA2MSB) return false;
        is64_ = h[EI_CLASS] == ELFCLASS64;
        dec_.bigEndian = h[EI_DATA] == ELFDATA2MSB;
        if (!src_.read(0, h.data(), is64_ ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr))) return false;

        shoff_ = is64_ ? field(h.data(), FIELD(Elf64_Ehdr, e_shoff))
                       : field(h.data(), FIELD(Elf32_Ehdr, e_shoff));
        entsize_ = is64_ ? field(h.data(), FIELD(Elf64_Ehdr, e_shentsize))
                         : field(h.data(), FIELD(Elf32_Ehdr, e_shentsize));
        count_ = is64_ ? field(h.data(), FIELD(Elf64_Ehdr, e_shnum))
                       : field(h.data(), FIELD(Elf32_Ehdr, e_shnum));
        strndx_ = is64_ ? field(h.data(), FIELD(Elf64_Ehdr, e_shstrndx))
                        : field(h.data(), FIELD(Elf32_Ehdr, e_shstrndx));
        // An entry smaller than the header struct would make consecutive headers overlap.
        if (shoff_ == 0 || entsize_ < (is64_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr)))
            return false;

        // Many sections: the real count and string table index live in section 0.
        if (count_ == 0 || strndx_ == SHN_XINDEX) {
            // In extended numbering, section 0 carries the real count in its size field and the
            // string table index in its link field. count_ is set to 1 for a moment so that
            // section(0) gets past its index check.
            const std::uint64_t count = count_;
            count_ = 1;  // lets section() read the first header
            SectionHeader first;
            if (!section(0, first)) return false;
            count_ = count == 0 ? first.size : count;
            if (strndx_ == SHN_XINDEX) strndx_ = first.link;
        }
        // All section headers must lie inside the file.
        const std::uint64_t size = src_.size();
        // Dividing avoids overflow of count_ * entsize_. For example, with a 4096-byte file,
        // shoff_ 4000 and entsize_ 64, at most one header fits.
        if (shoff_ > size || count_ > (size - shoff_) / entsize_) return false;
        return count_ > 0 && strndx_ < count_;
    }

    std::uint64_t field(const unsigned char* base, std::size_t offset, std::size_t n) const {
        return dec_.get(base + offset, n);
    }

    bool section(std::uint64_t index, SectionHeader& out) const {
        // readHeader's bound keeps every entry below count_ wholly inside the file, so shoff_ +
        // index * entsize_ cannot run past it.
        if (index >= count_) return false;
        std::array<unsigned char, sizeof(Elf64_Shdr)> s{};
        const std::size_t n = is64_ ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        if (!src_.read(shoff_ + index * entsize_, s.data(), n)) return false;
        const unsigned char* p = s.data();
        if (is64_) {
            out.name = static_cast<std::uint32_t>(field(p, FIELD(Elf64_Shdr, sh_name)));
            out.type = static_cast<std::uint32_t>(field(p, FIELD(Elf64_Shdr, sh_type)));
            out.offset = field(p, FIELD(Elf64_Shdr, sh_offset));
            out.size = field(p, FIELD(Elf64_Shdr, sh_size));
            out.link = static_cast<std::uint32_t>(field(p, FIELD(Elf64_Shdr, sh_link)));
        } else {
            out.name = static_cast<std::uint32_t>(field(p, FIELD(Elf32_Shdr, sh_name)));
            out.type = static_cast<std::uint32_t>(field(p, FIELD(Elf32_Shdr, sh_type)));
            out.offset = field(p, FIELD(Elf32_Shdr, sh_offset));
            out.size = field(p, FIELD(Elf32_Shdr, sh_size));
            out.link = static_cast<std::uint32_t>(field(p, FIELD(Elf32_Shdr, sh_link)));
        }
        return true;
    }

    bool fits(const SectionHeader& sh) const {
        return sh.offset <= src_.size() && sh.size <= src_.size() - sh.offset;
    }

    // Whether the string at `name` in the string table is our section's name.
    bool named(const SectionHeader& strtab, std::uint32_t name) const {
        // Both the name offset and the full name including its NUL must fit inside the string
        // table.
        if (name > strtab.size || sizeof kSectionName > strtab.size - name) return false;
        char text[sizeof kSectionName];
        return src_.read(strtab.offset + name, text, sizeof text) &&
               std::memcmp(text, kSectionName, sizeof text) == 0;
    }

    bool readRecord(std::uint64_t offset, VS_FIXEDFILEINFO& record) const {
        // Each 4-byte word is converted from the image's byte order into the host's, which is why
        // the record must consist of whole 32-bit words.
        constexpr std::size_t kWords = sizeof(VS_FIXEDFILEINFO) / 4;
        static_assert(sizeof(VS_FIXEDFILEINFO) == kWords * 4);
        unsigned char raw[sizeof(VS_FIXEDFILEINFO)];
        if (!src_.read(offset, raw, sizeof raw)) return false;
        std::uint32_t words[kWords];
        for (std::size_t i = 0; i < kWords; ++i)
            words[i] = static_cast<std::uint32_t>(dec_.get(raw + 4 * i, 4));
        if (words[0] != kSignature) return false;
        // The decoded words are copied over the record in order, one word per field.
        std::memcpy(&record, words, sizeof record);
        return true;
    }

    const ByteSource& src_;
    Decoder dec_;
    bool is64_ = false;
    std::uint64_t shoff_ = 0, entsize_ = 0, count_ = 0, strndx_ = 0;
};

#undef FIELD

}  // namespace

bool findVersionRecord(const ByteSource& image, VS_FIXEDFILEINFO& record) {
    // The reader holds only a reference to the image, and it is used only for the length of this
    // call.
    return ElfReader(image).find(record);
}

bool findVersionRecord(const void* data, std::size_t size, VS_FIXEDFILEINFO& record) {
    if (data == nullptr) return false;
    // A size of zero gets past this point, but the first header read then fails.
    return findVersionRecord(MemorySource(data, size), record);
}

bool readVersionRecord(const char* path, VS_FIXEDFILEINFO& record) {
    if (path == nullptr) return false;
    // The temporary FileSource lives until the full expression ends, so its descriptor is closed
    // only after the search returns.
    return findVersionRecord(FileSource(path), record);
}
