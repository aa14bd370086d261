#include "ui/manual_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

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

ManualView::ManualView(QWidget* parent) : QTextEdit(parent) {
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    connect(&nextSlice_, &QTimer::timeout, this,
            [this] { guarded([this] { loadSlice(kSliceBytes); }); });
}

ManualView::~ManualView() {
    stopLoading();
}

void ManualView::setManual(QByteArray bytes) {
    stopLoading();
    pending_ = std::move(bytes);
    if (isVisible()) guarded([this] { startLoading(); });
}

void ManualView::ensureLoaded() {
    if (pending_) startLoading();
    if (loader_) loadSlice(std::numeric_limits<qsizetype>::max());
}

void ManualView::showEvent(QShowEvent* e) {
    if (pending_) guarded([this] { startLoading(); });
    QTextEdit::showEvent(e);
}

void ManualView::guarded(const std::function<void()>& f) {
    if (guard)
        guard(f);
    else
        f();
}

void ManualView::startLoading() {
    if (!pending_) return;
    const QByteArray manual = std::move(*pending_);
    pending_.reset();
    // The document is made apart from the view: one the view shows would be
    // laid out whole at the end of the load, in one go.
    building_ = new QTextDocument(this);
    building_->setDefaultFont(document()->defaultFont());
    building_->setDefaultTextOption(document()->defaultTextOption());
    building_->setDocumentMargin(document()->documentMargin());
    loader_ = std::make_unique<DocumentLoader>(*building_, manual);
    loadSlice(kSliceBytes);
}

void ManualView::loadSlice(qsizetype bytes) {
    if (!loader_) return;
    bool done = false;
    try {
        done = loader_->step(bytes);
    } catch (...) {
        stopLoading();
        throw;
    }
    if (!done) {
        nextSlice_.start();
        return;
    }
    loader_.reset();
    // The view's own first document goes with setDocument(); one made here
    // before stays a child of the view unless deleted.
    const QPointer<QTextDocument> shown = document();
    // The view lays the new document out a part at a time as it shows it.
    setDocument(std::exchange(building_, nullptr));
    if (shown && shown->parent() == this) delete shown.data();
    // The page opens at the manual's beginning.
    moveCursor(QTextCursor::Start);
}

void ManualView::stopLoading() {
    nextSlice_.stop();
    loader_.reset();
    delete std::exchange(building_, nullptr);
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
