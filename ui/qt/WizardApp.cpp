#include "ui/qt/WizardApp.h"

#include "app/cli/Unattended.h"
#include "app/host/DisplayAccess.h"
#include "app/report/ReportLines.h"
#include "app/setup/InstallEntry.h"
#include "app/texts/StringTable.h"
#include "install/ServerInstall.h"
#include "net/SocketLayer.h"
#include "ui/qt/Artwork.h"
#include "ui/qt/LocalText.h"
#include "ui/qt/SetupDialog.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bootwell {

namespace {

// What the toolkit says while it starts, held back until it is clear
// whether it found a display: its own complaints about a missing one are
// replaced by ours.
struct HeldMessage {
    QtMsgType Type;
    // The toolkit's contexts point at static texts.
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

struct StartMessages {
    QtMessageHandler Previous = nullptr;
    std::vector<HeldMessage> Held;
};

StartMessages& HeldMessages()
{
    static StartMessages messages;
    return messages;
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // The toolkit would abort once this returns: a display it cannot
        // open is no crash, so the program ends as without a display.
        SayNoDisplay();
        std::_Exit(ExitRunFailed);
    }
    HeldMessages().Held.push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

WizardApp::WizardApp(int& argc, char** argv, DnsChoice dns, std::optional<std::string> installDir)
    : argc_(argc), argv_(argv), dns_(std::move(dns)), installDir_(std::move(installDir))
{
}

WizardApp::~WizardApp() { Exit(); }

void WizardApp::StartToolkit()
{
    if (QApplication::instance() != nullptr) {
        return;
    }
    StartMessages& messages = HeldMessages();
    messages.Previous = qInstallMessageHandler(HoldStartMessage);
    application_ = std::make_unique<QApplication>(argc_, argv_);
    qInstallMessageHandler(messages.Previous);
    for (const HeldMessage& message : messages.Held) {
        const QMessageLogContext context(message.File, message.Line, message.Function, message.Category);
        qt_message_output(message.Type, context, message.Text);
    }
    messages.Held.clear();
}

void WizardApp::Start()
{
    StartToolkit();
    QApplication::setWindowIcon(Artwork::AppIcon());

    sockets_ = std::make_unique<SocketLayer>();
    if (!sockets_->Started()) {
        // No language file has been read yet: the built-in texts it is.
        QMessageBox box(QMessageBox::Information, FromLocal(BuiltInText(TextId::Caption)),
                        FromLocal(BuiltInText(TextId::SocketError)), QMessageBox::Ok);
        box.exec();
        return;
    }

    // Held while the dialog runs: root acts in the installation as its owner.
    const InstallEntry entry(installDir_);
    if (entry.Refused()) {
        QMessageBox box(QMessageBox::Warning, FromLocal(BuiltInText(TextId::Caption)),
                        FromLocal(EntryRefusedLine(*entry.Refused())), QMessageBox::Ok);
        box.exec();
        return;
    }
    SetupDialog dialog(entry.Context(), dns_);
    dialog.exec();
}

void WizardApp::Exit()
{
    sockets_.reset();
    application_.reset();
}

}  // namespace bootwell
