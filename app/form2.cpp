/*
 * Builds the hidden lists window. The constructor places every button picture at a fixed spot,
 * while the text views of the model lists are made only by ensureBuilt, which setVisible calls on
 * first show. showLists keeps the models, and bindLists ties each view to its model list once both
 * views and models exist, whichever comes last. The monsave edit and the monitor table's mode name
 * follow each other both ways, with showingModeName_ stopping the echo. The destructor removes the
 * observer that points back at this window.
 */
#include "app/form2.h"

#include <QLineEdit>

#include "app/tmemo.h"
#include "drivers/rate_table.h"
#include "monitors/monitor_table.h"
#include "ui/artwork.h"
#include "ui/timage.h"

namespace {

// Made with a parent, so Qt's parent deletes it with the window.
TMemo* memo(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* m = new TMemo(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setGeometry(x, y, w, h);
    return m;
}

// The object name also picks the artwork and lets findChild locate the picture by name.
TImage* picture(QWidget* parent, const char* name, int x, int y) {
    auto* image = new TImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->move(x, y);
    image->setPicture(artwork::buttonPicture(QString::fromLatin1(name)));
    return image;
}

}  // namespace

TForm2::TForm2(Services& services, TKelvane& main, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      svc(services),
      Kelvane(main) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("Internal labels. VARNING! Do not mess!"));
    setFixedSize(524, 408);
    move(279, 498);
    // Closing this window only hides it; the program ends with the main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    RestUp = picture(this, "RestUp", 16, 312);
    RestDown = picture(this, "RestDown", 96, 312);
    SaveUp = picture(this, "SaveUp", 176, 312);
    SaveDown = picture(this, "SaveDown", 256, 312);
    SetUp = picture(this, "SetUp", 336, 312);
    SetDown = picture(this, "SetDown", 392, 312);
    IniUp = picture(this, "IniUp", 16, 344);
    IniDown = picture(this, "IniDown", 112, 344);
    Set85Up = picture(this, "Set85Up", 208, 344);
    Set85Down = picture(this, "Set85Down", 304, 344);
    WWWUp = picture(this, "WWWUp", 400, 344);
    WWWDown = picture(this, "WWWDown", 456, 344);
    MinimizeUp = picture(this, "MinimizeUp", 16, 376);
    MinimizeDown = picture(this, "MinimizeDown", 48, 376);
    CloseUp = picture(this, "CloseUp", 80, 376);
    CloseDown = picture(this, "CloseDown", 112, 376);
    AddUp = picture(this, "AddUp", 144, 374);
    AddDown = picture(this, "AddDown", 240, 374);
}

void TForm2::ensureBuilt() {
    if (built_) return;
    built_ = true;
    // Made before the window is first shown (setVisible makes them), so they
    // show with it.
    DrvPath.made_ = memo(this, "DrvPath", 8, 0, 297, 105);
    DrvDate.made_ = memo(this, "DrvDate", 168, 112, 129, 62);
    DrvName.made_ = memo(this, "DrvName", 8, 112, 153, 62);
    Memo1.made_ = memo(this, "Memo1", 416, 176, 57, 105);
    Memo2.made_ = memo(this, "Memo2", 480, 176, 41, 105);
    resolutions.made_ = memo(this, "resolutions", 312, 0, 65, 153);
    Hz.made_ = memo(this, "Hz", 384, 0, 65, 153);
    temp.made_ = memo(this, "temp", 8, 184, 73, 73);
    MonPath.made_ = memo(this, "MonPath", 104, 184, 305, 97);
    monsave.made_ = new QLineEdit(QStringLiteral("monsave"), this);
    monsave->setObjectName("monsave");
    monsave->setGeometry(0, 272, 97, 21);
    // The chain gives keyboard focus the same order as the declarations.
    QWidget::setTabOrder(DrvPath, DrvDate);
    QWidget::setTabOrder(DrvDate, DrvName);
    QWidget::setTabOrder(DrvName, Memo1);
    QWidget::setTabOrder(Memo1, Memo2);
    QWidget::setTabOrder(Memo2, resolutions);
    QWidget::setTabOrder(resolutions, Hz);
    QWidget::setTabOrder(Hz, temp);
    QWidget::setTabOrder(temp, MonPath);
    QWidget::setTabOrder(MonPath, monsave);
    // Binds now only if showLists already gave the models; otherwise showLists does it later.
    bindLists();
}

void TForm2::setVisible(bool visible) {
    if (visible) ensureBuilt();
    QWidget::setVisible(visible);
}

void TForm2::showLists(DriverRateTable& drivers, MonitorTable& monitors) {
    driverLists_ = &drivers;
    monitorLists_ = &monitors;
    // Before the views exist only the pointers are kept.
    if (built_) bindLists();
}

void TForm2::bindLists() {
    // monitors_ is set only once binding is done, so a later showLists or ensureBuilt neither
    // binds again nor connects the edit a second time.
    if (!driverLists_ || !monitorLists_ || monitors_) return;
    DriverRateTable& drivers = *driverLists_;
    MonitorTable& monitors = *monitorLists_;
    DrvPath->bind(drivers.paths);
    DrvDate->bind(drivers.dates);
    DrvName->bind(drivers.names);
    Memo1->bind(drivers.choices.labels);
    Memo2->bind(drivers.choices.values);
    resolutions->bind(drivers.resolutions);
    Hz->bind(drivers.hz);
    temp->bind(monitors.temp);
    MonPath->bind(monitors.paths);

    // The mode subkey name: what the user types is what the next save uses.
    monitors_ = &monitors;
    // The first text is set before the connection exists, so it is not written back into the
    // model.
    monsave->setText(monitors.modeName());
    connect(monsave, &QLineEdit::textChanged, this, [this, &monitors](const QString& text) {
        // Text set by the observer below is skipped, so a model change does not return to the
        // model as an edit.
        if (!showingModeName_) monitors.setModeName(text);
    });
    // The observer captures this window, so it must not outlive it.
    monitors.setModeNameObserver([this, &monitors] {
        showingModeName_ = true;
        monsave->setText(monitors.modeName());
        showingModeName_ = false;
    });
}

TForm2::~TForm2() {
    // Only set when binding happened. Clearing it keeps the monitor table from calling into a
    // destroyed window.
    if (monitors_) monitors_->setModeNameObserver(nullptr);
}
