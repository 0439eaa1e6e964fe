#pragma once

#include "app/BackgroundRun.h"
#include "app/DisplayTexts.h"
#include "app/ReportView.h"
#include "app/SetupForm.h"
#include "app/SetupRun.h"
#include "install/ServerInstall.h"

#include <QDialog>

#include <functional>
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

// The wizard's one window: the form, Setup and Close, and the result box
// that a Setup run writes its report into. A run works on its own thread so
// that the window stays alive while a silent service is probed; its report
// reaches the result box in the order it was written.
class SetupDialog : public QDialog, public ReportView {
    Q_OBJECT

public:
    // Receives a form message in place of the modal message box.
    using MessageSink = std::function<void(const QString& caption, const QString& text)>;

    explicit SetupDialog(const InstallContext& context, QWidget* parent = nullptr);
    ~SetupDialog() override;

    // How a run checks the services; by default a ServiceProbe with its full
    // time-out.
    void SetProbe(SetupEnvironment::ProbeFunction probe);
    // Tests read the form messages here; an empty sink shows the box again.
    static void SetMessageSink(MessageSink sink);

    // The display text of a string id, after the language file's override.
    std::string LoadText(unsigned id) const;
    // The handler of Setup and Enter: checks the form and starts a run.
    void RunSetup();
    bool IsRunning() const { return running_; }
    // The report as the run wrote it, with "\r\n" line ends.
    const std::string& ResultText() const { return resultText_; }
    void OpenAbout();

    // The run's view, on the user-interface thread.
    void ShowResult(std::string_view text, bool repaint) override;
    void ScrollToEnd() override;
    void SetButtonsEnabled(bool enabled) override;
    void ShowProgress(std::string_view text) override;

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
    void CreateControls();
    void PlaceControls();
    void FitResultFont();
    void Initialise();
    void ReplaceTexts();
    SetupForm ReadForm() const;
    void ShowFormMessage(const std::string& caption, const std::string& message);
    void FinishRun();

    InstallContext context_;
    DisplayTexts texts_;
    SetupEnvironment environment_;
    std::string resultText_;
    bool running_ = false;
    BackgroundRun run_;
    // The result box's label as it was before a wait was shown in it.
    std::optional<QString> labelBeforeProgress_;
    int labelWidthBeforeProgress_ = 0;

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
};

}  // namespace bootwell
