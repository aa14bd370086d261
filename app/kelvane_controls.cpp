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
#include <span>
#include <variant>
#include <vector>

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

// Sizes are in pixels, not points, so the text fits the fixed design boxes on any screen DPI.
// PreferMatch asks the font matcher for that exact size rather than a nearby one that looks
// better.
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
    // Every helper below makes its control with its parent already set, so this check skips
    // setParent for all of them. The object name set here is also the key imageButton uses to look
    // up a button's hint.
    if (w->parentWidget() != parent) w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                    int h) {
    // Group boxes take the bold 11-pixel face, like the window itself; the plain controls inside
    // set their own non-bold font.
    auto* box = place(new QGroupBox(QString::fromUtf8(caption), parent), parent, name, x, y, w, h);
    box->setFont(arial(11, true));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const char* hint,
                    int x, int y, int w, int h, bool checked) {
    // The initial check state comes straight from the design; a table row that leaves out extra
    // therefore starts unchecked.
    auto* box = place(new QCheckBox(caption, parent), parent, name, x, y, w, h);
    box->setFont(arial(11, false));
    box->setChecked(checked);
    if (hint) box->setToolTip(QString::fromUtf8(hint));
    return box;
}

// A drop-down list (no typing) showing VISIBLE rows of ROW pixels each.
QComboBox* comboBox(QWidget* parent, const char* name, const char* hint, int x, int y, int w, int h,
                    int visible, int row) {
    // The list is pick-only. Visible rows and row height come from the table: for example, the
    // drivers list drops down 7 rows of 16 pixels.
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
    // All static texts start centred. The four monitor facts are switched to left-aligned in
    // buildControls after they are made.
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
    // A length of 0 or less sets no limit. max_res allows 9 characters, enough for "1024,768", and
    // HV_sync allows 3, exactly "+,+".
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (hint) e->setToolTip(QString::fromUtf8(hint));
    return e;
}

// A read-only edit that reads like a label.
QLineEdit* infoEdit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    // No hint and no length limit. The edit is kept out of keyboard focus, so Tab never lands on
    // it.
    auto* e = edit(parent, name, nullptr, x, y, w, h, 0);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFrame(false);
    QPalette pal = e->palette();
    // The parent's window colour is copied once, when the edit is made, so the edit blends into
    // its box. A later palette change on the parent is not picked up.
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
    // The lookup is by object name. A name missing from the buttons' table gives a null entry, and
    // the button then gets no hint.
    const image_buttons::Button* b = image_buttons::find(name);
    return picture(parent, name, b ? b->hint : nullptr, x, y, w, h);
}

// --- the control tables ---------------------------------------------------

enum class Kind {
    Group,    // caption
    Check,    // caption, hint; extra: 1 when checked
    Combo,    // hint; extra: visible rows, row: row height
    Static,   // caption, hint
    Edit,     // hint; extra: maximum length (0: none)
    Info,     // read-only edit
    Picture,  // hint
    Button,   // image button, hint from the buttons' table
};

using Slot = std::variant<QGroupBox * TKelvane::*, QCheckBox * TKelvane::*, QComboBox * TKelvane::*,
                          QLabel * TKelvane::*, QLineEdit * TKelvane::*, TImage * TKelvane::*>;

// A design rectangle in the parent's coordinates: left, top, width, height.
struct Box {
    int x, y, w, h;
};

// One control as designed, in its container's design order.
struct Control {
    // Picks which helper build calls and how extra and row are read.
    Kind kind;
    // Must point to a member whose type matches what the helper for kind returns, or assign
    // throws.
    Slot slot;
    const char* name;
    const char* caption;
    const char* hint;
    Box box;
    // Both default to 0, so rows that leave them out are unchecked, have no length limit and set
    // no row height.
    int extra = 0;
    int row = 0;
};

using K = TKelvane;

// clang-format off
const Control kTitleStrip[] = {
    {Kind::Picture, &K::Image1, "Image1", nullptr, nullptr, {0, 0, 403, 26}},
    {Kind::Button, &K::WWWbutton, "WWWbutton", nullptr, nullptr, {403, 0, 50, 26}},
    {Kind::Button, &K::MinimizeButton, "MinimizeButton", nullptr, nullptr, {453, 0, 22, 26}},
    {Kind::Button, &K::CloseButton, "CloseButton", nullptr, nullptr, {475, 0, 25, 26}},
};

// Page 0: driver settings.
const Control kDriverPage[] = {
    {Kind::Group, &K::GroupBox3, "GroupBox3", "Driver selection", nullptr, {4, 0, 169, 129}},
    {Kind::Group, &K::GroupBox4, "GroupBox4", "Apply to bitdepths", nullptr, {4, 128, 169, 57}},
    {Kind::Group, &K::GroupBox5, "GroupBox5", "Change resolution", nullptr, {4, 184, 169, 97}},
    {Kind::Group, &K::GroupBox1, "GroupBox1", "Resolutions", nullptr, {180, 0, 305, 309}},
    {Kind::Button, &K::Image3, "Image3", nullptr, nullptr, {12, 286, 74, 22}},
    {Kind::Button, &K::Image4, "Image4", nullptr, nullptr, {91, 286, 74, 22}},
};

// Table order is creation order. In Qt a later sibling is stacked above an earlier one, so
// overlapping rows draw in this order.
const Control kDriverSelection[] = {
    {Kind::Combo, &K::drivers, "drivers", nullptr, nullptr, {8, 16, 153, 22}, 7, 16},
    {Kind::Static, &K::StaticText6, "StaticText6", "Driver name", nullptr, {8, 48, 62, 18}},
    {Kind::Info, &K::DrvName, "DrvName", nullptr, nullptr, {72, 48, 81, 17}},
    {Kind::Static, &K::StaticText7, "StaticText7", "Driver date", nullptr, {8, 72, 57, 18}},
    {Kind::Info, &K::DrvDate, "DrvDate", nullptr, nullptr, {72, 72, 81, 17}},
    {Kind::Check, &K::DDC, "DDC", "Autodetect monitor at boot", "Use DDC", {8, 88, 153, 20}},
    {Kind::Check, &K::resume, "resume", "Reset after sleepmode",
     "Reset the display", {8, 104, 145, 20}},
};

// d8, d16 and d32 start checked; d24 starts unchecked because its row leaves out extra.
const Control kBitdepths[] = {
    {Kind::Check, &K::d8, "d8", "8-bit color", "256 colors", {8, 16, 73, 17}, 1},
    {Kind::Check, &K::d16, "d16", "16-bit color", "65536 colors", {8, 32, 81, 17}, 1},
    {Kind::Check, &K::d24, "d24", "24-bit color",
     "16 million colors (not supported on some cards!)", {88, 16, 77, 17}},
    {Kind::Check, &K::d32, "d32", "32-bit color", "16 million colors", {88, 32, 77, 17}, 1},
};

// ResolutionBox drops down 12 rows and HzBox 10, both with 14-pixel rows. Of the three check
// boxes, only ConfirmChange starts checked.
const Control kChangeResolution[] = {
    {Kind::Combo, &K::ResolutionBox, "ResolutionBox", nullptr,
     "Select a new resolution", {8, 16, 89, 22}, 12, 14},
    {Kind::Combo, &K::HzBox, "HzBox", nullptr, "Select a new bit-depth", {104, 16, 57, 22}, 10, 14},
    {Kind::Check, &K::Instantswitch, "Instantswitch", "Instant switch",
     "Change resolution immediately", {8, 40, 97, 17}},
    {Kind::Check, &K::ConfirmChange, "ConfirmChange", "Confirm change",
     "Ask if you want to keep the new resolution", {8, 56, 99, 17}, 1},
    {Kind::Check, &K::setdefault, "setdefault", "Set as default resolution",
     "Changes desktop layout", {8, 72, 153, 17}},
    {Kind::Button, &K::Image5, "Image5", nullptr, nullptr, {109, 46, 51, 22}},
};
// clang-format on

// The mode rows: ten down the left column, then ten down the right; each a
// check box captioned with its mode and its rate list, disabled until checked.
struct ModeRow {
    // The member that receives the row's check box; its position in kModeRows must match the
    // control name "c" plus the row number.
    QCheckBox* TKelvane::*check;
    // The member that receives the row's rate list, named "h" plus the row number.
    QComboBox* TKelvane::*rates;
    const char* caption;
};
// Index i holds row i + 1. buildModeRows names the controls from the index, so entry 13 must hold
// c14 and h14 to match the names it gets.
const ModeRow kModeRows[20] = {
    {&K::c1, &K::h1, "320 × 200"},     {&K::c2, &K::h2, "320 × 240"},
    {&K::c3, &K::h3, "400 × 300"},     {&K::c4, &K::h4, "512 × 384"},
    {&K::c5, &K::h5, "640 × 400"},     {&K::c6, &K::h6, "640 × 480"},
    {&K::c7, &K::h7, "720 × 480"},     {&K::c8, &K::h8, "800 × 600"},
    {&K::c9, &K::h9, "848 × 480"},     {&K::c10, &K::h10, "960 × 720"},
    {&K::c11, &K::h11, "1024 × 768"},  {&K::c12, &K::h12, "1152 × 864"},
    {&K::c13, &K::h13, "1280 × 960"},  {&K::c14, &K::h14, "1280 × 1024"},
    {&K::c15, &K::h15, "1600 × 900"},  {&K::c16, &K::h16, "1600 × 1024"},
    {&K::c17, &K::h17, "1600 × 1200"}, {&K::c18, &K::h18, "1920 × 1080"},
    {&K::c19, &K::h19, "1920 × 1440"}, {&K::c20, &K::h20, "2048 × 1536"},
};
struct ModeColumn {
    // The check box's left edge and width, and the rate list's left edge, all within GroupBox1.
    int checkX, checkWidth, ratesX;
};
// The left column has its check box at x 8, 80 wide, with the rate list at 80. The right column
// has its check box at 151, 88 wide, with the rate list at 233.
constexpr ModeColumn kModeColumns[2] = {{8, 80, 80}, {151, 88, 233}};
// A row's top is kModeTop + kModePitch times its place in the column. The tenth row sits at 16 +
// 24 × 9 = 232 and ends at 254, just above the buttons at 259.
constexpr int kModeTop = 16, kModePitch = 24, kModeHeight = 22, kRatesWidth = 64;

// clang-format off
const Control kResolutionButtons[] = {
    {Kind::Button, &K::Image6, "Image6", nullptr, nullptr, {8, 259, 92, 22}},
    {Kind::Button, &K::Image7, "Image7", nullptr, nullptr, {106, 259, 92, 22}},
    {Kind::Button, &K::Image8, "Image8", nullptr, nullptr, {204, 259, 92, 22}},
};

// Page 1: monitor settings.
const Control kMonitorPage[] = {
    {Kind::Group, &K::GroupBox2, "GroupBox2", "Monitor options", nullptr, {145, 16, 200, 249}},
    {Kind::Button, &K::Image9, "Image9", nullptr, nullptr, {168, 272, 74, 22}},
    {Kind::Button, &K::Image10, "Image10", nullptr, nullptr, {248, 272, 74, 22}},
    {Kind::Picture, &K::Label2, "Label2", nullptr, nullptr, {8, 256, 73, 49}},
};

const Control kMonitorOptions[] = {
    {Kind::Combo, &K::monitors, "monitors", nullptr, nullptr, {8, 24, 184, 22}, 7, 16},
    {Kind::Static, &K::StaticText1, "StaticText1", "Max resolution", nullptr, {16, 56, 74, 18}},
    {Kind::Edit, &K::max_res, "max_res", nullptr,
     "horizontal,vertical (ie 1024,768)", {100, 56, 81, 17}, 9},
    {Kind::Static, &K::StaticText2, "StaticText2", "Horizontal KHz", nullptr, {16, 80, 75, 18}},
    {Kind::Edit, &K::H_freq, "H_freq", nullptr, "lowest-highest (ie 30-64)", {100, 80, 81, 17}, 10},
    {Kind::Static, &K::StaticText3, "StaticText3", "Vertical Hz", nullptr, {16, 104, 57, 18}},
    {Kind::Edit, &K::V_freq, "V_freq", nullptr,
     "lowest-highest (ie 60-85)", {100, 104, 81, 17}, 10},
    {Kind::Static, &K::StaticText4, "StaticText4", "H/V sync:", nullptr, {16, 128, 52, 18}},
    {Kind::Edit, &K::HV_sync, "HV_sync", nullptr,
     "H-polarity,V-polarity (ie +,+)", {100, 128, 81, 17}, 3},
    {Kind::Check, &K::energy, "energy", "Energy Star compatible",
     "DPMS compatible monitor", {16, 152, 161, 17}},
    {Kind::Static, &K::curr_res, "curr_res", "Current resolution: ",
     "Resolution and bit-depth", {8, 176, 96, 18}},
    {Kind::Static, &K::Aspectratio, "Aspectratio", "Aspect ratio:",
     "Resolution and bit-depth", {8, 192, 66, 18}},
    {Kind::Static, &K::DPIText, "DPIText", "Logical DPI:", "Pixels per inch", {8, 208, 59, 18}},
    {Kind::Static, &K::MaxHz, "MaxHz", "Max refreshrate",
     "Max refreshrate at current resolution", {8, 224, 82, 18}},
};
// clang-format on

template <class T>
void assign(TKelvane& w, const Slot& slot, T* made) {
    // T is deduced from the pointer the helper returns, so std::get throws std::bad_variant_access
    // if the table pairs a kind with a member of another type, such as a Check row pointing to a
    // QComboBox member.
    w.*std::get<T * TKelvane::*>(slot) = made;
}

// Makes the controls of one container in table order.
void build(TKelvane& w, QWidget* parent, std::span<const Control> controls) {
    for (const Control& c : controls) {
        // x and y place the control; cx and cy are its width and height.
        const auto [x, y, cx, cy] = c.box;
        switch (c.kind) {
            case Kind::Group:
                assign(w, c.slot, groupBox(parent, c.name, c.caption, x, y, cx, cy));
                break;
            case Kind::Check:
                // The caption is turned into a QString here because checkBox takes one; the mode
                // rows pass theirs the same way.
                assign(w, c.slot,
                       checkBox(parent, c.name, QString::fromUtf8(c.caption), c.hint, x, y, cx, cy,
                                c.extra != 0));
                break;
            case Kind::Combo:
                // For a combo row, extra is the number of visible rows and row is the row height.
                assign(w, c.slot, comboBox(parent, c.name, c.hint, x, y, cx, cy, c.extra, c.row));
                break;
            case Kind::Static:
                assign(w, c.slot, staticText(parent, c.name, c.caption, c.hint, x, y, cx, cy));
                break;
            case Kind::Edit:
                // For an edit row, extra is the maximum length.
                assign(w, c.slot, edit(parent, c.name, c.hint, x, y, cx, cy, c.extra));
                break;
            case Kind::Info:
                assign(w, c.slot, infoEdit(parent, c.name, x, y, cx, cy));
                break;
            case Kind::Picture:
                assign(w, c.slot, picture(parent, c.name, c.hint, x, y, cx, cy));
                break;
            case Kind::Button:
                assign(w, c.slot, imageButton(parent, c.name, x, y, cx, cy));
                break;
        }
    }
}

// i / 10 picks the column and i % 10 the place in it. For example, i = 13 is the right column at x
// 151, top 16 + 24 × 3 = 88, named "c14" and "h14".
void buildModeRows(TKelvane& w, QWidget* parent) {
    for (int i = 0; i < 20; ++i) {
        const ModeColumn& col = kModeColumns[i / 10];
        const int top = kModeTop + kModePitch * (i % 10);
        const QByteArray number = QByteArray::number(i + 1);
        // The temporary name stays alive for the whole expression, which covers the call that
        // copies it into the object name.
        w.*kModeRows[i].check =
            checkBox(parent, ("c" + number).constData(), QString::fromUtf8(kModeRows[i].caption),
                     nullptr, col.checkX, top, col.checkWidth, kModeHeight, false);
        QComboBox* rates = comboBox(parent, ("h" + number).constData(), nullptr, col.ratesX, top,
                                    kRatesWidth, kModeHeight, 12, 14);
        // Made after the check box, unchecked, and with no caption; its list of rates is empty
        // here.
        rates->setEnabled(false);
        w.*kModeRows[i].rates = rates;
    }
}

void buildMenu(TKelvane& w) {
    w.PopupMenu1 = new QMenu(&w);
    w.PopupMenu1->setObjectName("PopupMenu1");
    // The ampersand marks the mnemonic letter. The "Alt+F4" in the Close caption is only text: no
    // shortcut is bound here.
    w.MenuMinimize = w.PopupMenu1->addAction(QStringLiteral("Mi&nimize"));
    w.MenuMinimize->setObjectName("MenuMinimize");
    w.MenuClose = w.PopupMenu1->addAction(QStringLiteral("&Close    Alt+F4"));
    w.MenuClose->setObjectName("MenuClose");
    QFont bold = w.PopupMenu1->font();
    bold.setBold(true);
    // Close is shown in bold and made the menu's default action.
    w.MenuClose->setFont(bold);
    w.PopupMenu1->setDefaultAction(w.MenuClose);
}

// The pages in tab order; the sheets are numbered as designed, About before
// the Manual.
struct Page {
    // The member that receives the page widget.
    QWidget* TKelvane::*sheet;
    const char* name;
    const char* caption;
};
// The array order is the tab order. Index 2 is TabSheet4 (About) and index 3 is TabSheet3
// (Manual), so a page's index differs from its sheet's number.
const Page kPages[] = {{&K::TabSheet1, "TabSheet1", "Driver settings"},
                       {&K::TabSheet2, "TabSheet2", "Monitor settings"},
                       {&K::TabSheet4, "TabSheet4", "About"},
                       {&K::TabSheet3, "TabSheet3", "Manual"}};

void buildPages(TKelvane& w) {
    // Placed right under the 26-pixel title strip.
    w.PageControl1 = place(new TPageControl(&w), &w, "PageControl1", 0, 26, 498, 346);
    w.PageControl1->setFont(arial(11, true));
    for (const Page& p : kPages) {
        w.*p.sheet = new QWidget;
        (w.*p.sheet)->setObjectName(QString::fromLatin1(p.name));
    }
    // Pages are added only after all four sheets exist and have names.
    for (const Page& p : kPages) w.PageControl1->addPage(w.*p.sheet, QString::fromUtf8(p.caption));
}

void buildAboutPage(TKelvane& w) {
    QWidget* const page = w.TabSheet4;
    // A sunken black panel fills the page; the picture and texts below are its children.
    w.Panel1 = place(new QFrame(page), page, "Panel1", 0, 0, 490, 317);
    w.Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    w.Panel1->setLineWidth(1);
    w.Panel1->setAutoFillBackground(true);
    QPalette black = w.Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    w.Panel1->setPalette(black);
    // Drawn when the About page is first shown, not at every start-up.
    w.Image2 = place(new LazyPicture(artwork::aboutPicture, w.Panel1), w.Panel1, "Image2", 9, 11,
                     468, 299);
    w.Image2->setAlignment(Qt::AlignCenter);
    // The label lies over the bottom of the picture (281 to 306 against 11 to 310). Being made
    // later, it draws above the picture.
    w.version = place(new QLabel(QStringLiteral("Version: "), w.Panel1), w.Panel1, "version", 0,
                      281, 489, 25);
    w.version->setFont(arial(11, true));
    w.version->setAlignment(Qt::AlignCenter);
    w.version->setWordWrap(true);
    // With a see-through background only the silver text covers the picture.
    w.version->setAttribute(Qt::WA_TranslucentBackground);
    QPalette silver = w.version->palette();
    silver.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    w.version->setPalette(silver);
    // A hint-only picture over the artwork, made last so it lies on top. The pointing cursor marks
    // it as clickable.
    w.Label5 = picture(w.Panel1, "Label5", "Go to URL", 152, 224, 185, 17);
    w.Label5->setCursor(Qt::PointingHandCursor);
}

// Its document is made when the page is first shown.
void buildManualPage(TKelvane& w) {
    w.Readme = place(new ManualView(w.TabSheet3), w.TabSheet3, "Readme", 0, 0, 490, 317);
    // The manual's load runs behind the window's error guard, so a failed load shows the error box
    // and the program goes on.
    w.Readme->guard = [&w](const std::function<void()>& load) { w.guarded(load); };
    w.Readme->setReadOnly(true);
    // With the scroll bar always shown, the text width stays the same whether or not the document
    // overflows.
    w.Readme->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    w.Readme->setTabChangesFocus(false);
    w.Readme->setFont(arial(13, false));
    QPalette face = w.Readme->palette();
    // The view takes the button face colours instead of the usual white edit background.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    face.setColor(QPalette::Text, face.color(QPalette::ButtonText));
    // The selection stays visible when the view loses the focus.
    face.setColor(QPalette::Inactive, QPalette::Highlight,
                  face.color(QPalette::Active, QPalette::Highlight));
    face.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  face.color(QPalette::Active, QPalette::HighlightedText));
    w.Readme->setPalette(face);
}

// The thin border that the window keeps without its caption, on its
// outermost pixels and over every control.
void buildBorder(QWidget* window) {
    // The window's size is read once, here, so the strips match only the size set before
    // buildControls. A later resize leaves them at their old places.
    const int cx = window->width(), cy = window->height();
    // Top, bottom, left and right strips, each one pixel thick.
    const QRect edges[] = {{0, 0, cx, 1}, {0, cy - 1, cx, 1}, {0, 0, 1, cy}, {cx - 1, 0, 1, cy}};
    for (const QRect& edge : edges) {
        auto* line = new QWidget(window);
        line->setGeometry(edge);
        // Clicks pass through the strip to whatever lies beneath, such as the title picture that
        // starts a drag.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAutoFillBackground(true);
        QPalette frame = line->palette();
        frame.setColor(QPalette::Window, Qt::black);
        line->setPalette(frame);
        // Raising puts the strip above every sibling made so far, including the page control and
        // the title strip. That is why the border is built after them.
        line->raise();
    }
}

// The mode rows' tab stops, in the form's own order rather than row order:
// 'c' is a row's check box, 'h' its rate list.
struct TabStop {
    // 'c' for the row's check box, anything else for its rate list.
    char control;
    // The row number, counted from 1 as in the control names.
    int row;
};
// The 40 stops name every row's check box and rate list exactly once: 20 of each.
constexpr TabStop kModeTabStops[] = {
    {'c', 1},  {'c', 2},  {'c', 3},  {'c', 4},  {'c', 5},  {'c', 6},  {'c', 7},  {'c', 13},
    {'c', 14}, {'c', 15}, {'c', 16}, {'c', 17}, {'c', 18}, {'c', 19}, {'c', 20}, {'h', 1},
    {'h', 2},  {'h', 3},  {'h', 4},  {'h', 5},  {'h', 6},  {'h', 7},  {'h', 13}, {'h', 14},
    {'h', 15}, {'h', 16}, {'h', 17}, {'h', 18}, {'h', 19}, {'h', 20}, {'c', 8},  {'h', 8},
    {'h', 9},  {'c', 9},  {'h', 10}, {'c', 10}, {'c', 12}, {'h', 12}, {'c', 11}, {'h', 11}};

// Tab order: pages, then each container's children in design order.
void chainTabOrder(TKelvane& w) {
    // Every control listed must already exist, so this runs after all builders; a null entry would
    // reach setTabOrder.
    std::vector<QWidget*> order{
        w.PageControl1,  w.drivers,       w.DDC,       w.resume,        w.d8,
        w.d16,           w.d24,           w.d32,       w.ResolutionBox, w.HzBox,
        w.Instantswitch, w.ConfirmChange, w.setdefault};
    for (const TabStop& stop : kModeTabStops) {
        const ModeRow& row = kModeRows[stop.row - 1];
        // The cast gives both branches one type, since a check box and a combo box have no common
        // pointer type without it.
        order.push_back(stop.control == 'c' ? static_cast<QWidget*>(w.*row.check) : w.*row.rates);
    }
    order.insert(order.end(),
                 {w.monitors, w.max_res, w.H_freq, w.V_freq, w.HV_sync, w.energy, w.Readme});
    // Each call links one control to the next, so n controls need n − 1 calls. The chain runs from
    // PageControl1 to Readme across all pages.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace

// Order matters. A container is made before the table that fills it (kDriverPage makes GroupBox3
// before kDriverSelection uses it). The pages exist before their content, the border comes after
// every direct child, and tab order comes last.
void TKelvane::buildControls() {
    // The window's own font is bold 11 pixels. Children that need the plain face set it
    // themselves.
    setFont(arial(11, true));

    build(*this, this, kTitleStrip);
    Image1->setPicture(artwork::titlePicture());
    WWWbutton->setCursor(Qt::PointingHandCursor);
    buildMenu(*this);
    buildPages(*this);

    build(*this, TabSheet1, kDriverPage);
    build(*this, GroupBox3, kDriverSelection);
    build(*this, GroupBox4, kBitdepths);
    build(*this, GroupBox5, kChangeResolution);
    buildModeRows(*this, GroupBox1);
    build(*this, GroupBox1, kResolutionButtons);
    // The hint line sits below the three buttons at the foot of GroupBox1, aligned to its bottom
    // edge.
    Label1 =
        place(new QLabel(QStringLiteral("Check a resolution to give it a refresh rate"), GroupBox1),
              GroupBox1, "Label1", 8, 287, 289, 14);
    Label1->setFont(arial(11, false));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    build(*this, TabSheet2, kMonitorPage);
    build(*this, GroupBox2, kMonitorOptions);
    // These four get longer texts at run time; they grow rightwards from
    // their design place, as a static text sizing itself to its text does.
    for (QLabel* t : {curr_res, Aspectratio, DPIText, MaxHz}) {
        t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Width is the box width minus the label's x minus 4. For example, curr_res at x 8 in the
        // 200-wide GroupBox2 becomes 188 pixels wide.
        t->resize(GroupBox2->width() - t->x() - 4, t->height());
    }

    buildAboutPage(*this);
    buildManualPage(*this);
    buildBorder(this);
    chainTabOrder(*this);
}
