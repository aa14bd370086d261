#pragma once
// The main window's eleven image buttons in one table: the control, the pair
// of pictures it shows, how those pictures are drawn, and its hint. The
// pictures, their drawing, the hints and the press and release swaps all read
// this table.
#include <string_view>

namespace image_buttons {

enum class Glyph { Text, Minimise, Close };

struct Button {
    const char* control;  // object name on the main window
    const char* stem;     // its pictures: stem + "Up" released, stem + "Down" pressed
    int width, height;    // of the pictures
    const char* label;    // drawn on a Glyph::Text picture
    Glyph glyph;
    bool titleStrip;   // sits on the title strip beside the title picture
    const char* hint;  // tooltip; none when null
};

// In the order the pictures are stored. Image9 and Image10 show the pictures
// of Image3 and Image4.
inline constexpr Button kButtons[] = {
    {"Image3", "Rest", 73, 22, "Get", Glyph::Text, false, "Get settings at the selected bit-depth"},
    {"Image4", "Save", 73, 22, "Save", Glyph::Text, false,
     "Save settings to the selected bit-depths"},
    {"Image5", "Set", 51, 22, "Set", Glyph::Text, false, "Set selected resolution"},
    {"Image6", "Ini", 92, 22, "INI", Glyph::Text, false, "Set refreshrates from Kelvane.ini"},
    {"Image7", "Set85", 92, 22, "85 Hz", Glyph::Text, false, "Set standard modes to 85 Hz"},
    {"WWWbutton", "WWW", 50, 26, "WWW", Glyph::Text, true, nullptr},
    {"MinimizeButton", "Minimize", 22, 26, "", Glyph::Minimise, true, nullptr},
    {"CloseButton", "Close", 25, 26, "", Glyph::Close, true, nullptr},
    {"Image8", "Add", 92, 22, "Add Hz", Glyph::Text, false, "Add a new refreshrate"},
    {"Image9", "Rest", 73, 22, "Get", Glyph::Text, false, "Get monitor settings"},
    {"Image10", "Save", 73, 22, "Save", Glyph::Text, false, "Save monitor settings"},
};

// The row of a control, or null.
constexpr const Button* find(std::string_view control) {
    for (const Button& b : kButtons)
        if (control == b.control) return &b;
    return nullptr;
}

// The first row that shows a stem's pictures: the one they are drawn from.
constexpr bool drawsItsPictures(const Button& button) {
    for (const Button& b : kButtons) {
        if (std::string_view(b.stem) == button.stem) return &b == &button;
    }
    return false;
}

// Buttons that share pictures agree on how they are drawn.
constexpr bool sharedPicturesAgree() {
    for (const Button& a : kButtons)
        for (const Button& b : kButtons)
            if (std::string_view(a.stem) == b.stem &&
                (a.width != b.width || a.height != b.height ||
                 std::string_view(a.label) != b.label || a.glyph != b.glyph ||
                 a.titleStrip != b.titleStrip))
                return false;
    return true;
}
static_assert(sharedPicturesAgree());

}  // namespace image_buttons
