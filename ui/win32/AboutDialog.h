#pragma once

#include "install/ServerInstall.h"

#include <windows.h>

namespace bootwell {

// The About box on Windows, from dialog template 100: the product's
// picture, version and copyright, in the language the server was
// installed in.
class AboutDialog {
public:
    explicit AboutDialog(const InstallContext& context) : context_(context) {}

    // Shows the box modally over its owner and returns when it is closed.
    void Run(HWND owner);

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const InstallContext& context_;
};

}  // namespace bootwell
