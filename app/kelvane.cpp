#include "app/kelvane.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <exception>

#include "app/tpagecontrol.h"
#include "ui/dialogs.h"
#include "ui/timage.h"

TKelvane::TKelvane(Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), svc(services) {
    setObjectName("Kelvane");
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setFixedSize(500, 373);
    setAutoFillBackground(true);
    buildControls();
    wireEvents();
    qApp->installEventFilter(this);
}

TKelvane::~TKelvane() {
    qApp->removeEventFilter(this);
}

void TKelvane::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        svc.dialogs.uncaughtError(this, QString::fromUtf8(e.what()));
    } catch (...) {
        svc.dialogs.uncaughtError(this, QStringLiteral("Unexpected error"));
    }
}

void TKelvane::wireEvents() {
    // Every handler runs behind the guard.
    auto on = [this](auto handler) {
        return [this, handler](auto&&...) { guarded([this, handler] { (this->*handler)(); }); };
    };

    // A check box set from code runs its handler when its state changes.
    connect(d8, &QCheckBox::toggled, this, on(&TKelvane::d8Click));
    connect(d16, &QCheckBox::toggled, this, on(&TKelvane::d16Click));
    connect(d24, &QCheckBox::toggled, this, on(&TKelvane::d24Click));
    connect(d32, &QCheckBox::toggled, this, on(&TKelvane::d32Click));
    for (QCheckBox* row : {c1,  c2,  c3,  c4,  c5,  c6,  c7,  c8,  c9,  c10,
                           c11, c12, c13, c14, c15, c16, c17, c18, c19, c20})
        connect(row, &QCheckBox::toggled, this, on(&TKelvane::SetEnabled));

    // Only a pick by the user raises a list's change handler.
    connect(drivers, &QComboBox::activated, this, on(&TKelvane::driversChange));
    connect(monitors, &QComboBox::activated, this, on(&TKelvane::monitorsChange));
    connect(ResolutionBox, &QComboBox::activated, this, on(&TKelvane::ResolutionBoxChange));
    connect(HzBox, &QComboBox::activated, this, on(&TKelvane::ResolutionBoxChange));
    // The hint of a driver or monitor list follows its shown text.

    // An edit's change handler runs whenever its text changes, from code too.
    connect(H_freq, &QLineEdit::textChanged, this, on(&TKelvane::H_freqChange));
    connect(V_freq, &QLineEdit::textChanged, this, on(&TKelvane::H_freqChange));

    connect(PageControl1, &TPageControl::Change, this, on(&TKelvane::PageControl1Change));

    // Image buttons: pressed picture while held, the action on a click.
    const std::pair<TImage*, void (TKelvane::*)()> buttons[] = {
        {Image3, &TKelvane::GetGfxClick},        {Image4, &TKelvane::SaveGfxSettingsClick},
        {Image5, &TKelvane::SetResolutionClick}, {Image6, &TKelvane::SetToIniClick},
        {Image7, &TKelvane::Set_75HzClick},      {Image8, &TKelvane::AddHzClick},
        {Image9, &TKelvane::GetMonitorClick},    {Image10, &TKelvane::SaveMonitorClick},
        {WWWbutton, &TKelvane::WWWbuttonClick},  {MinimizeButton, &TKelvane::MinimizeClick},
        {CloseButton, &TKelvane::CloseClick}};
    for (const auto& [image, click] : buttons) {
        TImage* button = image;
        connect(button, &TImage::Click, this, on(click));
        connect(button, &TImage::MouseDown, this,
                [this, button](Qt::MouseButton b, auto, int, int) {
                    guarded([&] { ImageButtonMouseDown(button, b); });
                });
        connect(button, &TImage::MouseUp, this, [this, button](auto, auto, int, int) {
            guarded([&] { ImageButtonMouseUp(button); });
        });
    }

    // The title picture drags the window and carries the pop-up menu.
    connect(Image1, &TImage::MouseDown, this, [this](Qt::MouseButton b, auto, int x, int y) {
        guarded([&] { FormMouseDown(b, x, y); });
    });
    connect(Image1, &TImage::MouseMove, this, [this](Qt::MouseButtons b, auto, int x, int y) {
        guarded([&] { FormMouseMove(b, x, y); });
    });
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });
    connect(MenuMinimize, &QAction::triggered, this, on(&TKelvane::MenuMinimizeClick));
    connect(MenuClose, &QAction::triggered, this, on(&TKelvane::MenuCloseClick));

    connect(Label2, &TImage::MouseDown, this,
            [this](Qt::MouseButton b, auto, int, int) { guarded([&] { Label2MouseDown(b); }); });
    connect(Label5, &TImage::Click, this, on(&TKelvane::Label5Click));
}

void TKelvane::setPageFromCode(int index) {
    PageControl1->setActivePageIndex(index);
}

void TKelvane::closeEvent(QCloseEvent* e) {
    if (systemEnds_) {
        // Logging off or shutting down: nothing is written, nothing is asked.
        e->accept();
        emit programEnds();
        return;
    }
    bool closed = false;
    guarded([&] { closed = FormClose(); });
    if (closed) {
        e->accept();
        emit programEnds();
    } else {
        e->ignore();
    }
}

void TKelvane::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A press that a control passed on is not one on the window's surface.
    if (childAt(p)) return;
    guarded([&] { FormMouseDown(e->button(), p.x(), p.y()); });
}

void TKelvane::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    guarded([&] { FormMouseMove(e->buttons(), p.x(), p.y()); });
}

namespace {
// Function keys as the virtual-key codes the key handler was written for.
int virtualKey(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    return qtKey;
}
}  // namespace

bool TKelvane::ownsWindowOf(QWidget* w) const {
    QWidget* top = w->window();
    while (top != this && top->windowType() == Qt::Popup && top->parentWidget())
        top = top->parentWidget()->window();
    return top == this;
}

bool TKelvane::eventFilter(QObject* watched, QEvent* event) {
    // The session manager's end of a session reaches the program as a quit
    // request while the window is still open; the program's own quit comes
    // only after the window has closed.
    if (watched == qApp && event->type() == QEvent::Quit) {
        if (isVisible()) systemEnds_ = true;
        return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        target->window() == this) {
        // Seen before any control: a press on the surface or the title
        // picture starts a drag again, a press anywhere else ends it.
        dragFromTitle_ = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !ownsWindowOf(target)) return false;
    const bool inPopup = target->window() != this;
    // A key press that nobody takes is offered to each parent in turn; act
    // on it only where it first arrived. Events are often built at the same
    // address, so the time stamp tells a new press from a passed-on one.
    auto* key = static_cast<QKeyEvent*>(event);
    if (event == lastKey_ && key->timestamp() == lastKeyTime_ && lastKeyTarget_ &&
        lastKeyTarget_ != target && target->isAncestorOf(lastKeyTarget_))
        return false;
    lastKey_ = event;
    lastKeyTime_ = key->timestamp();
    lastKeyTarget_ = target;
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_F4 && mods == Qt::AltModifier && !inPopup) {
        // Where no window manager takes Alt+F4, the window closes itself.
        close();
        return true;
    }
    if (KeyPreview) guarded([&] { FormKeyDown(virtualKey(key->key()), key->modifiers()); });
    return false;
}
