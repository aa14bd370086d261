#include "platform/shell.h"

#include <strings.h>

#include <QDesktopServices>
#include <QUrl>
#include <cstring>

#include "platform/cp1252.h"

namespace {

constexpr std::intptr_t kFileNotFound = 2;    // the address is missing or not one
constexpr std::intptr_t kNoAssociation = 31;  // nothing handles the verb or the address
constexpr std::intptr_t kStarted = 42;

}  // namespace

std::intptr_t DesktopShell::ShellExecuteA(QWidget* /*window*/, const char* operation,
                                          const char* file, const char* /*parameters*/,
                                          const char* /*directory*/, int /*showCmd*/) {
    // No verb means the default one, which is "open"; no other verb is offered.
    if (operation != nullptr && ::strcasecmp(operation, "open") != 0) return kNoAssociation;
    if (file == nullptr || *file == '\0') return kFileNotFound;
    // The address goes to the desktop as a URL, never through a command line.
    const QUrl url(cp1252::decode(file));
    if (!url.isValid() || url.scheme().isEmpty()) return kFileNotFound;
    return QDesktopServices::openUrl(url) ? kStarted : kNoAssociation;
}
