#include "app/WizardApp.h"

#include "app/Artwork.h"
#include "app/SetupDialog.h"
#include "app/StringTable.h"
#include "install/ServerInstall.h"

#include <QApplication>
#include <QMessageBox>

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <cstdlib>
#include <string_view>

namespace bootwell {

namespace {

QString FromLocal(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

WizardApp::WizardApp(int& argc, char** argv) : argc_(argc), argv_(argv) {}

WizardApp::~WizardApp() { Exit(); }

bool WizardApp::CanShowWindows()
{
#ifdef _WIN32
    return true;
#else
    // A platform chosen explicitly (offscreen, vnc, ...) needs no display.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
#endif
}

void WizardApp::Start()
{
    if (QApplication::instance() == nullptr) {
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    QApplication::setWindowIcon(Artwork::AppIcon());

    if (!StartSockets()) {
        // No language file has been read yet: the built-in texts it is.
        QMessageBox box(QMessageBox::Information, FromLocal(BuiltInText(TextId::Caption)),
                        FromLocal(BuiltInText(TextId::SocketError)), QMessageBox::Ok);
        box.exec();
        return;
    }

    SetupDialog dialog(ServerInstall::Locate());
    dialog.exec();
}

void WizardApp::Exit()
{
#ifdef _WIN32
    if (socketsStarted_) {
        WSACleanup();
    }
#endif
    socketsStarted_ = false;
    application_.reset();
}

bool WizardApp::StartSockets()
{
#ifdef _WIN32
    WSADATA data;
    socketsStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
    // POSIX sockets need no start.
    socketsStarted_ = true;
#endif
    return socketsStarted_;
}

}  // namespace bootwell
