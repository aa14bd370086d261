// The main window's control tree: every control with its design geometry,
// captions, hints, states and tab order.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include "app/kelvane.h"
#include "app/tpagecontrol.h"
#include "ui/artwork.h"
#include "ui/drop_down_style.h"
#include "ui/image_buttons.h"
#include "ui/lazy_picture.h"
#include "ui/lazy_popup_combo.h"
#include "ui/manual_page.h"
#include "ui/timage.h"

namespace {

QFont arial(int pixels, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferMatch);
    return f;
}

// Controls are made with their parent: moving a made control into its
// parent costs more than making it there.
template <class T>
T* place(T* w, QWidget* parent, const char* name, int x, int y, int width, int height) {
    if (w->parentWidget() != parent) w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                    int h) {
    auto* box = place(new QGroupBox(QString::fromUtf8(caption), parent), parent, name, x, y, w, h);
    box->setFont(arial(11, true));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const char* hint,
                    int x, int y, int w, int h, bool checked) {
    auto* box = place(new QCheckBox(caption, parent), parent, name, x, y, w, h);
    box->setFont(arial(11, false));
    box->setChecked(checked);
    if (hint) box->setToolTip(QString::fromUtf8(hint));
    return box;
}

// A drop-down list (no typing) showing VISIBLE rows of ROW pixels each.
QComboBox* comboBox(QWidget* parent, const char* name, const char* hint, int x, int y, int w, int h,
                    int visible, int row) {
    auto* box = place(new LazyPopupComboBox(parent), parent, name, x, y, w, h);
    box->setFont(arial(11, false));
    box->setEditable(false);
    box->setStyle(DropDownStyle::instance());
    box->setMaxVisibleItems(visible);
    box->setItemHeight(row);
    if (hint) box->setToolTip(QString::fromUtf8(hint));
    return box;
}

// A static text: centred caption in its design box.
QLabel* staticText(QWidget* parent, const char* name, const char* caption, const char* hint, int x,
                   int y, int w, int h) {
    auto* label = place(new QLabel(QString::fromUtf8(caption), parent), parent, name, x, y, w, h);
    label->setFont(arial(11, false));
    label->setAlignment(Qt::AlignCenter);
    if (hint) label->setToolTip(QString::fromUtf8(hint));
    return label;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* hint, int x, int y, int w, int h,
                int maxLength) {
    auto* e = place(new QLineEdit(parent), parent, name, x, y, w, h);
    e->setFont(arial(11, false));
    e->setTextMargins(0, 0, 0, 0);
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (hint) e->setToolTip(QString::fromUtf8(hint));
    return e;
}

// A read-only edit that reads like a label.
QLineEdit* infoEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* e = edit(parent, name, nullptr, x, y, w, h, 0);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFrame(false);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    e->setPalette(pal);
    return e;
}

TImage* picture(QWidget* parent, const char* name, const char* hint, int x, int y, int w, int h) {
    auto* image = place(new TImage(parent), parent, name, x, y, w, h);
    if (hint) image->setToolTip(QString::fromUtf8(hint));
    return image;
}

// An image button, with its hint from the buttons' table.
TImage* imageButton(QWidget* parent, const char* name, int x, int y, int w, int h) {
    const image_buttons::Button* b = image_buttons::find(name);
    return picture(parent, name, b ? b->hint : nullptr, x, y, w, h);
}

const char* const kRowCaptions[20] = {"320 × 200",   "320 × 240",   "400 × 300",   "512 × 384",
                                      "640 × 400",   "640 × 480",   "720 × 480",   "800 × 600",
                                      "848 × 480",   "960 × 720",   "1024 × 768",  "1152 × 864",
                                      "1280 × 960",  "1280 × 1024", "1600 × 900",  "1600 × 1024",
                                      "1600 × 1200", "1920 × 1080", "1920 × 1440", "2048 × 1536"};

// Chains focus in the given order, the way a form's tab order runs.
void chainTabOrder(const QList<QWidget*>& order) {
    for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace

void TKelvane::buildControls() {
    setFont(arial(11, true));

    // Title strip.
    Image1 = picture(this, "Image1", nullptr, 0, 0, 403, 26);
    Image1->setPicture(artwork::titlePicture());
    WWWbutton = imageButton(this, "WWWbutton", 403, 0, 50, 26);
    WWWbutton->setCursor(Qt::PointingHandCursor);
    MinimizeButton = imageButton(this, "MinimizeButton", 453, 0, 22, 26);
    CloseButton = imageButton(this, "CloseButton", 475, 0, 25, 26);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    MenuMinimize = PopupMenu1->addAction(QStringLiteral("Mi&nimize"));
    MenuMinimize->setObjectName("MenuMinimize");
    MenuClose = PopupMenu1->addAction(QStringLiteral("&Close    Alt+F4"));
    MenuClose->setObjectName("MenuClose");
    QFont bold = PopupMenu1->font();
    bold.setBold(true);
    MenuClose->setFont(bold);
    PopupMenu1->setDefaultAction(MenuClose);

    PageControl1 = place(new TPageControl(this), this, "PageControl1", 0, 26, 498, 346);
    PageControl1->setFont(arial(11, true));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addPage(TabSheet1, QStringLiteral("Driver settings"));
    PageControl1->addPage(TabSheet2, QStringLiteral("Monitor settings"));
    PageControl1->addPage(TabSheet4, QStringLiteral("About"));
    PageControl1->addPage(TabSheet3, QStringLiteral("Manual"));

    // Page 0: driver settings.
    GroupBox3 = groupBox(TabSheet1, "GroupBox3", "Driver selection", 4, 0, 169, 129);
    GroupBox4 = groupBox(TabSheet1, "GroupBox4", "Apply to bitdepths", 4, 128, 169, 57);
    GroupBox5 = groupBox(TabSheet1, "GroupBox5", "Change resolution", 4, 184, 169, 97);
    GroupBox1 = groupBox(TabSheet1, "GroupBox1", "Resolutions", 180, 0, 305, 309);
    Image3 = imageButton(TabSheet1, "Image3", 12, 286, 74, 22);
    Image4 = imageButton(TabSheet1, "Image4", 91, 286, 74, 22);

    drivers = comboBox(GroupBox3, "drivers", nullptr, 8, 16, 153, 22, 7, 16);
    StaticText6 = staticText(GroupBox3, "StaticText6", "Driver name", nullptr, 8, 48, 62, 18);
    DrvName = infoEdit(GroupBox3, "DrvName", 72, 48, 81, 17);
    StaticText7 = staticText(GroupBox3, "StaticText7", "Driver date", nullptr, 8, 72, 57, 18);
    DrvDate = infoEdit(GroupBox3, "DrvDate", 72, 72, 81, 17);
    DDC =
        checkBox(GroupBox3, "DDC", "Autodetect monitor at boot", "Use DDC", 8, 88, 153, 20, false);
    resume = checkBox(GroupBox3, "resume", "Reset after sleepmode", "Reset the display", 8, 104,
                      145, 20, false);

    d8 = checkBox(GroupBox4, "d8", "8-bit color", "256 colors", 8, 16, 73, 17, true);
    d16 = checkBox(GroupBox4, "d16", "16-bit color", "65536 colors", 8, 32, 81, 17, true);
    d24 = checkBox(GroupBox4, "d24", "24-bit color",
                   "16 million colors (not supported on some cards!)", 88, 16, 77, 17, false);
    d32 = checkBox(GroupBox4, "d32", "32-bit color", "16 million colors", 88, 32, 77, 17, true);

    ResolutionBox =
        comboBox(GroupBox5, "ResolutionBox", "Select a new resolution", 8, 16, 89, 22, 12, 14);
    HzBox = comboBox(GroupBox5, "HzBox", "Select a new bit-depth", 104, 16, 57, 22, 10, 14);
    Instantswitch = checkBox(GroupBox5, "Instantswitch", "Instant switch",
                             "Change resolution immediately", 8, 40, 97, 17, false);
    ConfirmChange = checkBox(GroupBox5, "ConfirmChange", "Confirm change",
                             "Ask if you want to keep the new resolution", 8, 56, 99, 17, true);
    setdefault = checkBox(GroupBox5, "setdefault", "Set as default resolution",
                          "Changes desktop layout", 8, 72, 153, 17, false);
    Image5 = imageButton(GroupBox5, "Image5", 109, 46, 51, 22);

    QCheckBox** checks[20] = {&c1,  &c2,  &c3,  &c4,  &c5,  &c6,  &c7,  &c8,  &c9,  &c10,
                              &c11, &c12, &c13, &c14, &c15, &c16, &c17, &c18, &c19, &c20};
    QComboBox** combos[20] = {&h1,  &h2,  &h3,  &h4,  &h5,  &h6,  &h7,  &h8,  &h9,  &h10,
                              &h11, &h12, &h13, &h14, &h15, &h16, &h17, &h18, &h19, &h20};
    for (int n = 1; n <= 20; ++n) {
        const bool left = n <= 10;
        const int top = 16 + 24 * (left ? n - 1 : n - 11);
        const QByteArray cName = "c" + QByteArray::number(n);
        const QByteArray hName = "h" + QByteArray::number(n);
        *checks[n - 1] =
            checkBox(GroupBox1, cName.constData(), QString::fromUtf8(kRowCaptions[n - 1]), nullptr,
                     left ? 8 : 151, top, left ? 80 : 88, 22, false);
        QComboBox* h =
            comboBox(GroupBox1, hName.constData(), nullptr, left ? 80 : 233, top, 64, 22, 12, 14);
        h->setEnabled(false);
        *combos[n - 1] = h;
    }
    Image6 = imageButton(GroupBox1, "Image6", 8, 259, 92, 22);
    Image7 = imageButton(GroupBox1, "Image7", 106, 259, 92, 22);
    Image8 = imageButton(GroupBox1, "Image8", 204, 259, 92, 22);
    Label1 =
        place(new QLabel(QStringLiteral("Check a resolution to give it a refresh rate"), GroupBox1),
              GroupBox1, "Label1", 8, 287, 289, 14);
    Label1->setFont(arial(11, false));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    // Page 1: monitor settings.
    GroupBox2 = groupBox(TabSheet2, "GroupBox2", "Monitor options", 145, 16, 200, 249);
    Image9 = imageButton(TabSheet2, "Image9", 168, 272, 74, 22);
    Image10 = imageButton(TabSheet2, "Image10", 248, 272, 74, 22);
    Label2 = picture(TabSheet2, "Label2", nullptr, 8, 256, 73, 49);

    monitors = comboBox(GroupBox2, "monitors", nullptr, 8, 24, 184, 22, 7, 16);
    StaticText1 = staticText(GroupBox2, "StaticText1", "Max resolution", nullptr, 16, 56, 74, 18);
    max_res = edit(GroupBox2, "max_res", "horizontal,vertical (ie 1024,768)", 100, 56, 81, 17, 9);
    StaticText2 = staticText(GroupBox2, "StaticText2", "Horizontal KHz", nullptr, 16, 80, 75, 18);
    H_freq = edit(GroupBox2, "H_freq", "lowest-highest (ie 30-64)", 100, 80, 81, 17, 10);
    StaticText3 = staticText(GroupBox2, "StaticText3", "Vertical Hz", nullptr, 16, 104, 57, 18);
    V_freq = edit(GroupBox2, "V_freq", "lowest-highest (ie 60-85)", 100, 104, 81, 17, 10);
    StaticText4 = staticText(GroupBox2, "StaticText4", "H/V sync:", nullptr, 16, 128, 52, 18);
    HV_sync = edit(GroupBox2, "HV_sync", "H-polarity,V-polarity (ie +,+)", 100, 128, 81, 17, 3);
    energy = checkBox(GroupBox2, "energy", "Energy Star compatible", "DPMS compatible monitor", 16,
                      152, 161, 17, false);
    curr_res = staticText(GroupBox2, "curr_res", "Current resolution: ", "Resolution and bit-depth",
                          8, 176, 96, 18);
    Aspectratio = staticText(GroupBox2, "Aspectratio", "Aspect ratio:", "Resolution and bit-depth",
                             8, 192, 66, 18);
    DPIText = staticText(GroupBox2, "DPIText", "Logical DPI:", "Pixels per inch", 8, 208, 59, 18);
    MaxHz = staticText(GroupBox2, "MaxHz", "Max refreshrate",
                       "Max refreshrate at current resolution", 8, 224, 82, 18);
    // These four get longer texts at run time; they grow rightwards from
    // their design place, as a static text sizing itself to its text does.
    for (QLabel* t : {curr_res, Aspectratio, DPIText, MaxHz}) {
        t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->resize(GroupBox2->width() - t->x() - 4, t->height());
    }

    // Page 2: About.
    Panel1 = place(new QFrame(TabSheet4), TabSheet4, "Panel1", 0, 0, 490, 317);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    // Drawn when the About page is first shown, not at every start-up.
    Image2 =
        place(new LazyPicture(artwork::aboutPicture, Panel1), Panel1, "Image2", 9, 11, 468, 299);
    Image2->setAlignment(Qt::AlignCenter);
    version =
        place(new QLabel(QStringLiteral("Version: "), Panel1), Panel1, "version", 0, 281, 489, 25);
    version->setFont(arial(11, true));
    version->setAlignment(Qt::AlignCenter);
    version->setWordWrap(true);
    version->setAttribute(Qt::WA_TranslucentBackground);
    QPalette silver = version->palette();
    silver.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    version->setPalette(silver);
    Label5 = picture(Panel1, "Label5", "Go to URL", 152, 224, 185, 17);
    Label5->setCursor(Qt::PointingHandCursor);

    // Page 3: Manual.
    // Its document is made when the page is first shown.
    Readme = place(new ManualView(TabSheet3), TabSheet3, "Readme", 0, 0, 490, 317);
    Readme->guard = [this](const std::function<void()>& load) { guarded(load); };
    Readme->setReadOnly(true);
    Readme->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Readme->setTabChangesFocus(false);
    Readme->setFont(arial(13, false));
    QPalette face = Readme->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    face.setColor(QPalette::Text, face.color(QPalette::ButtonText));
    // The selection stays visible when the view loses the focus.
    face.setColor(QPalette::Inactive, QPalette::Highlight,
                  face.color(QPalette::Active, QPalette::Highlight));
    face.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  face.color(QPalette::Active, QPalette::HighlightedText));
    Readme->setPalette(face);

    // The thin border that the window keeps without its caption, on its
    // outermost pixels and over every control.
    const QRect edges[] = {{0, 0, width(), 1},
                           {0, height() - 1, width(), 1},
                           {0, 0, 1, height()},
                           {width() - 1, 0, 1, height()}};
    for (const QRect& edge : edges) {
        auto* line = new QWidget(this);
        line->setGeometry(edge);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAutoFillBackground(true);
        QPalette frame = line->palette();
        frame.setColor(QPalette::Window, Qt::black);
        line->setPalette(frame);
        line->raise();
    }

    // Tab order: pages, then each container's children in design order.
    chainTabOrder({PageControl1,
                   drivers,
                   DDC,
                   resume,
                   d8,
                   d16,
                   d24,
                   d32,
                   ResolutionBox,
                   HzBox,
                   Instantswitch,
                   ConfirmChange,
                   setdefault,
                   c1,
                   c2,
                   c3,
                   c4,
                   c5,
                   c6,
                   c7,
                   c13,
                   c14,
                   c15,
                   c16,
                   c17,
                   c18,
                   c19,
                   c20,
                   h1,
                   h2,
                   h3,
                   h4,
                   h5,
                   h6,
                   h7,
                   h13,
                   h14,
                   h15,
                   h16,
                   h17,
                   h18,
                   h19,
                   h20,
                   c8,
                   h8,
                   h9,
                   c9,
                   h10,
                   c10,
                   c12,
                   h12,
                   c11,
                   h11,
                   monitors,
                   max_res,
                   H_freq,
                   V_freq,
                   HV_sync,
                   energy,
                   Readme});
}
