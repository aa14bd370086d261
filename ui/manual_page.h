#pragma once
// The Manual page: the rich-text manual read from the working folder.
#include <QByteArray>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class DocumentLoader;
class QTextDocument;
class QWidget;

// The manual's view. The file is read at start-up, but its document is made
// only when the view is first shown: laying out the manual is most of its
// cost, and most runs never open the page. The document is made a slice of
// the file per turn of the event loop, aside, and shown once complete, so
// that the window keeps answering however large the manual.
class ManualView : public QTextEdit {
  public:
    // Bytes of the file read in one turn of the event loop.
    static constexpr qsizetype kSliceBytes = qsizetype(256) << 10;

    explicit ManualView(QWidget* parent = nullptr);
    ~ManualView() override;

    // The manual's bytes, shown from the next time the view shows.
    void setManual(QByteArray bytes);
    // Makes the document now if it still waits or is being made.
    void ensureLoaded();
    // True while the document is being made.
    bool loading() const { return loader_ != nullptr; }
    // Runs the making of the document when shown: an error it raises must
    // not reach the event loop.
    std::function<void(const std::function<void()>&)> guard;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void startLoading();
    // One slice; the next is queued until the document is complete.
    void loadSlice(qsizetype bytes);
    void stopLoading();
    void guarded(const std::function<void()>& f);

    std::optional<QByteArray> pending_;
    QTextDocument* building_ = nullptr;  // child of the view until shown
    std::unique_ptr<DocumentLoader> loader_;
    QTimer nextSlice_;
};

// Reads "Kelvane.rtf" from `folder` for `view`, to be shown as rich text or
// else as plain text. A file that cannot be read is told to the user over
// `window` and leaves the page empty; false then.
bool loadManual(ManualView& view, const QString& folder, Dialogs& dialogs, QWidget* window);
