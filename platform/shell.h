#pragma once
#include <cstdint>

class QWidget;

inline constexpr int SW_SHOWNORMAL = 1;

class IShell {
  public:
    virtual ~IShell() = default;
    // Greater than 32 on success, 32 or less on failure.
    virtual std::intptr_t ShellExecuteA(QWidget* window, const char* operation, const char* file,
                                        const char* parameters, const char* directory,
                                        int showCmd) = 0;
};

// Hands web addresses to the desktop's URL handler.
class DesktopShell : public IShell {
  public:
    std::intptr_t ShellExecuteA(QWidget* window, const char* operation, const char* file,
                                const char* parameters, const char* directory,
                                int showCmd) override;
};
