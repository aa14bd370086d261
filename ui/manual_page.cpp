#include "ui/manual_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTextCursor>
#include <QTextEdit>
#include <cerrno>
#include <optional>

#include "ui/dialogs.h"
#include "ui/rtf_reader.h"

namespace {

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

ManualView::ManualView(QWidget* parent) : QTextEdit(parent) {}

void ManualView::setManual(QByteArray bytes) {
    pending_ = std::move(bytes);
    if (isVisible()) ensureLoaded();
}

void ManualView::ensureLoaded() {
    if (!pending_) return;
    const QByteArray manual = std::move(*pending_);
    pending_.reset();
    loadRichOrPlain(*document(), manual);
    // The page opens at the manual's beginning.
    moveCursor(QTextCursor::Start);
}

void ManualView::showEvent(QShowEvent* e) {
    if (pending_) {
        if (guard)
            guard([this] { ensureLoaded(); });
        else
            ensureLoaded();
    }
    QTextEdit::showEvent(e);
}

bool loadManual(ManualView& view, const QString& folder, Dialogs& dialogs, QWidget* window) {
    std::optional<QByteArray> manual = readManual(folder + QStringLiteral("/Kelvane.rtf"));
    if (!manual) {
        dialogs.message(window, QStringLiteral("Loading Kelvane.rtf failed!"));
        return false;
    }
    view.setManual(std::move(*manual));
    return true;
}
