#pragma once

#include "app/run/SetupController.h"
#include "app/run/SetupRun.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"
#include "install/ServerInstall.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace bootwell {

// The wizard's one window on Qt: the form, Setup and Close, and the result
// box that a Setup run writes its report into. The run itself, its thread
// and its state are the SetupController's; this face shows them with Qt's
// widgets and message boxes.
class SetupDialog : public QDialog, private SetupFace {
    Q_OBJECT

public:
    // Receives a form message in place of the modal message box.
    using MessageSink = std::function<void(const QString& caption, const QString& text)>;

    // `dns`: whether a run asks DNS about its domain, and whom.
    SetupDialog(const InstallContext& context, DnsChoice dns, QWidget* parent = nullptr);
    ~SetupDialog() override;

    // How a run checks the services; by default a ServiceProbe with its full
    // time-out.
    void SetProbe(SetupEnvironment::ProbeFunction probe) { controller_.SetProbe(std::move(probe)); }
    // How a run signs in with the new mailbox; none: it signs in nowhere.
    void SetSignIn(SetupEnvironment::SignInFunction signIn) { controller_.SetSignIn(std::move(signIn)); }
    // How a run that closed the relay tests it; none: it tests nothing.
    void SetRelay(SetupEnvironment::RelayFunction relay) { controller_.SetRelay(std::move(relay)); }
    // Tests read the form messages here; an empty sink shows the box again.
    static void SetMessageSink(MessageSink sink);

    // The display text of a string id, after the language file's override.
    std::string LoadText(TextId id) const { return controller_.Texts().LoadText(id); }
    // The handler of Setup and Enter: checks the form and starts a run.
    void RunSetup() { controller_.RunSetup(); }
    bool IsRunning() const { return controller_.Running(); }
    // The report as the run wrote it, with "\r\n" line ends.
    const std::string& ResultText() const { return controller_.ResultText(); }
    void ShowResult(std::string_view text, bool repaint) { controller_.ShowResult(text, repaint); }
    void OpenAbout();

signals:
    void RunFinished();

public slots:
    // Close, Esc and the close box: refused while a run is in progress, so
    // that no run is cut off in the middle of a file write.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the controller asks of this face.
    std::string ControlText(int control) const override;
    bool Ticked(int control) const override;
    void ShowMessageBox(const std::string& caption, const std::string& text) override;
    void ShowFieldRule(int control, const std::string& rule) override;
    void ShowReport(std::string_view report, bool repaint) override;
    void ScrollToEnd() override;
    void SetButtonsEnabled(bool enabled) override;
    void SetResultLabel(std::string_view text, bool acrossTheBox) override;
    void ShowBusy(bool busy) override;
    void RunEnded() override;
    void Wake() override;

    void CreateControls();
    void PlaceControls();
    void FitResultFont();
    void Initialise();
    std::map<int, QWidget*> Controls() const;

    InstallContext context_;
    QRect resultLabelRect_;

    QLabel* picture_ = nullptr;
    QLabel* mailboxLabel_ = nullptr;
    QLineEdit* mailboxName_ = nullptr;
    QLabel* atLabel_ = nullptr;
    QLineEdit* domainName_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* confirmLabel_ = nullptr;
    QLineEdit* confirmPassword_ = nullptr;
    QCheckBox* closeOpenRelay_ = nullptr;
    QPushButton* setupButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QWidget* rule_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QPlainTextEdit* resultBox_ = nullptr;
    QAction* aboutAction_ = nullptr;

    // Last: it waits for a run in progress before the widgets go.
    SetupController controller_;
};

}  // namespace bootwell
