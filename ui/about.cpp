// The About page's version text and web link, and the Manual page.
#include <QFile>
#include <QTextCursor>
#include <QTextEdit>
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
    QFile file(svc.workDir + QStringLiteral("/Kelvane.rtf"));
    if (!file.open(QIODevice::ReadOnly)) {
        svc.dialogs.message(this, QStringLiteral("Loading Kelvane.rtf failed!"));
        return;
    }
    loadRichOrPlain(*Readme->document(), file.readAll());
    // The page opens at the manual's beginning.
    Readme->moveCursor(QTextCursor::Start);
}
