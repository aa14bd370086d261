#pragma once
// The Manual page: the rich-text manual read from the working folder.
#include <QByteArray>
#include <QTextEdit>
#include <functional>
#include <optional>

class Dialogs;
class QWidget;

// The manual's view. The file is read at start-up, but its document is made
// only when the view is first shown: laying out the manual is most of its
// cost, and most runs never open the page.
class ManualView : public QTextEdit {
  public:
    explicit ManualView(QWidget* parent = nullptr);

    // The manual's bytes, shown from the next time the view shows.
    void setManual(QByteArray bytes);
    // Makes the document now if it still waits.
    void ensureLoaded();
    // Runs the making of the document when shown: an error it raises must
    // not reach the event loop.
    std::function<void(const std::function<void()>&)> guard;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    std::optional<QByteArray> pending_;
};

// Reads "Kelvane.rtf" from `folder` for `view`, to be shown as rich text or
// else as plain text. A file that cannot be read is told to the user over
// `window` and leaves the page empty; false then.
bool loadManual(ManualView& view, const QString& folder, Dialogs& dialogs, QWidget* window);
