#include "app/host/DisplayAccess.h"

#include <cstdio>
#include <cstdlib>

namespace bootwell {

namespace {

// Where the toolkit looks for a display, in the order it looks; a platform
// chosen explicitly (offscreen, vnc, ...) needs none.
constexpr const char* DisplayVariables[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};

const char* NamedDisplay(const char*& variable)
{
    for (const char* name : DisplayVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            variable = name;
            return value;
        }
    }
    return nullptr;
}

}  // namespace

bool DisplayIsNamed()
{
    const char* variable = nullptr;
    return NamedDisplay(variable) != nullptr;
}

void SayNoDisplay()
{
    const char* variable = nullptr;
    if (const char* value = NamedDisplay(variable)) {
        std::fprintf(stderr,
                     "bootwell: cannot open the display %s=%s; bootwell --unattended works without one (see --help)\n",
                     variable, value);
        return;
    }
    std::fprintf(stderr,
                 "bootwell: no display to show the wizard on (DISPLAY is not set); bootwell --unattended works "
                 "without one (see --help)\n");
}

}  // namespace bootwell
