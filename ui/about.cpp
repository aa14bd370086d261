// The About page's version text and web link, and the Manual page.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTextCursor>
#include <QTextEdit>
#include <cerrno>
#include <optional>
#include <vector>

#include "app/form2.h"
#include "app/kelvane.h"
#include "platform/shell.h"
#include "platform/version.h"
#include "ui/dialogs.h"
#include "ui/rtf_reader.h"

namespace {
// The program's own web page.
constexpr const char* kWebPage = "http://www.kelvane.example/";

// No real manual comes near this; anything larger is not one.
constexpr off_t kManualLimit = off_t(16) << 20;

// The manual's bytes, or nothing when the file is not a regular file of at
// most kManualLimit bytes. O_NONBLOCK keeps a FIFO from holding start-up, and
// the read stops past the limit should the file grow meanwhile.
std::optional<QByteArray> readManual(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Devices and FIFOs are not even opened.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    QByteArray bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kManualLimit;
    if (ok) bytes.reserve(qsizetype(st.st_size));
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buf, n);
        ok = bytes.size() <= kManualLimit;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace

void GetVersionNumbers(const QString& exePath, unsigned short& major, unsigned short& minor,
                       unsigned short& release, unsigned short& build) {
    major = minor = release = build = 0;
    const QByteArray path = QFile::encodeName(exePath);
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSizeA(path.constData(), &handle);
    if (size == 0) return;
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoA(path.constData(), handle, size, buffer.data())) return;
    void* record = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValueA(buffer.data(), "\\", &record, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(record);
    major = static_cast<unsigned short>(info->dwFileVersionMS >> 16);
    minor = static_cast<unsigned short>(info->dwFileVersionMS & 0xFFFF);
    release = static_cast<unsigned short>(info->dwFileVersionLS >> 16);
    build = static_cast<unsigned short>(info->dwFileVersionLS & 0xFFFF);
}

QString TForm2::GetBuildInfoString() {
    unsigned short major, minor, release, build;
    GetVersionNumbers(svc.exePath, major, minor, release, build);
    return QStringLiteral("Version %1.%2 build %3").arg(major).arg(minor).arg(build);
}

void TKelvane::Label5Click() {
    WWWbuttonClick();
}

void TKelvane::WWWbuttonClick() {
    const std::intptr_t result =
        svc.shell.ShellExecuteA(this, "open", kWebPage, "", "", SW_SHOWNORMAL);
    if (result <= 32)
        svc.dialogs.message(this, QStringLiteral("Launching ") + QString::fromLatin1(kWebPage) +
                                      QStringLiteral(" failed!"));
}

void TKelvane::LoadManual() {
    const std::optional<QByteArray> manual =
        readManual(svc.workDir + QStringLiteral("/Kelvane.rtf"));
    if (!manual) {
        svc.dialogs.message(this, QStringLiteral("Loading Kelvane.rtf failed!"));
        return;
    }
    loadRichOrPlain(*Readme->document(), *manual);
    // The page opens at the manual's beginning.
    Readme->moveCursor(QTextCursor::Start);
}
