/*
 * Reads the executable's fixed file version to build the About page's text. Also opens the
 * program's web page through the given shell, reporting a failed launch through the given dialogs.
 */
#include "ui/about_page.h"

#include <QFile>
#include <cstdint>
#include <vector>

#include "platform/shell.h"
#include "platform/version.h"
#include "ui/dialogs.h"

namespace {
// The program's own web page.
constexpr const char* kWebPage = "http://www.kelvane.example/";
}  // namespace

void GetVersionNumbers(const QString& exePath, unsigned short& major, unsigned short& minor,
                       unsigned short& release, unsigned short& build) {
    // Zeroed first, so every early return below leaves all four at zero.
    major = minor = release = build = 0;
    const QByteArray path = QFile::encodeName(exePath);
    std::uint32_t handle = 0;
    // A size of zero means there is no version resource to read.
    const std::uint32_t size = GetFileVersionInfoSizeA(path.constData(), &handle);
    if (size == 0) return;
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoA(path.constData(), handle, size, buffer.data())) return;
    void* record = nullptr;
    std::uint32_t length = 0;
    // The root query "\\" yields the fixed record; one shorter than VS_FIXEDFILEINFO is refused.
    if (!VerQueryValueA(buffer.data(), "\\", &record, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(record);
    // Each 32-bit half packs two numbers: dwFileVersionMS 0x00010004 gives major 1, minor 4.
    major = static_cast<unsigned short>(info->dwFileVersionMS >> 16);
    minor = static_cast<unsigned short>(info->dwFileVersionMS & 0xFFFF);
    release = static_cast<unsigned short>(info->dwFileVersionLS >> 16);
    build = static_cast<unsigned short>(info->dwFileVersionLS & 0xFFFF);
}

QString versionText(const QString& exePath) {
    unsigned short major, minor, release, build;
    GetVersionNumbers(exePath, major, minor, release, build);
    return QStringLiteral("Version %1.%2 build %3").arg(major).arg(minor).arg(build);
}

void openWebPage(IShell& shell, Dialogs& dialogs, QWidget* window) {
    const std::intptr_t result =
        shell.ShellExecuteA(window, "open", kWebPage, "", "", SW_SHOWNORMAL);
    // A result of 32 or less counts as failure, per the ShellExecute convention.
    if (result <= 32)
        dialogs.message(window, QStringLiteral("Launching ") + QString::fromLatin1(kWebPage) +
                                    QStringLiteral(" failed!"));
}
