/*
 * Drives the setup dialog through Qt Test the way a user would, by typing keys and clicking
 * controls that it finds by object name. It then checks the texts, focus, messages, files and
 * report that result. Before each test, init builds a fresh scratch install folder with empty
 * domain and user files and a system file naming four services, and it routes form messages into
 * messages_ instead of modal boxes. MakeDialog then swaps the network parts for fakes: a probe
 * that records each call and always succeeds, with no sign-in and no relay test. Tests that must
 * look at the dialog in the middle of a run hold the run at a ProbeGate and open it later. cleanup
 * removes the sink and the folder.
 */
#include "tests/support/ExpectedReport.h"
#include "tests/support/ProbeGate.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"
#include "ui/qt/AboutDialog.h"
#include "ui/qt/SetupDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bootwell::test {

namespace {

// One form message caught by the sink, kept in the order it was shown so a test can check both how
// many appeared and what they said.
struct Message {
    QString caption;
    QString text;
};

// One call to the fake probe: the service name as ServerServiceOf gives it, and the host and port
// the run asked for.
struct ProbeCall {
    std::string service;
    std::string host;
    int port;
};

// Turns a report from the dialog into the text a QPlainTextEdit hands back: it decodes the local
// 8-bit encoding and folds CRLF into LF, so "a\r\nb\r\n" becomes "a\nb\n" and can be compared with
// toPlainText.
QString Display(const std::string& report)
{
    return QString::fromLocal8Bit(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

// Qt Test runs each private slot as a test and calls init before it and cleanup after it; a slot
// ending in _data supplies rows, and its partner runs once for each row.
class SetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Gives every test an install folder of its own, so files written by one run can't leak into
    // the next test.
    void init();
    // Clears the static message sink before the folder goes, so the lambda that captures this
    // stays installed no longer than the test does.
    void cleanup();

    void namesTurnToLowerCaseAsTypedAndKeepTheCursor();
    void passwordsKeepTheirCaseAndAreMasked();
    void boxesRefuseCharactersBeyondTheirLimits();
    void formErrorsShowTheirMessageAndStartNothing_data();
    void formErrorsShowTheirMessageAndStartNothing();
    void formMessageIsAWarningBoxOwnedByTheDialog();
    void runUsesTrimmedNamesWhileTheBoxesKeepWhatWasTyped();
    void domainTypedInUnicodeRunsInItsAsciiForm();
    void enterInAnyBoxRunsSetup_data();
    void enterInAnyBoxRunsSetup();
    void escapeAndCloseEndTheDialog();
    void startsWithBuiltInTextsAndTheBoxTicked();
    void textsComeFromTheLanguageFile();
    void labelsMarkTheKeyThatReachesTheirBox();
    void aboutItemKeepsItsBuiltInTextAndOpensTheAboutBox();
    void closingIsRefusedWhileARunIsInProgress();
    void resultBoxShowsTheWholeReportScrolledToItsEnd();
    void resultBoxHoldsTheSeparatorOnOneLine();
    void resultLabelShowsWhatTheRunWaitsForUntilItEnds();
    void signInIsNamedWhileItWaitsAndItsOutcomesShow();

private:
    std::unique_ptr<SetupDialog> MakeDialog();
    void FillForm(SetupDialog& dialog, const QString& mailbox, const QString& domain, const QString& password,
                  const QString& confirmation);
    // Looks up a child by object name and stops the whole run with qFatal when none matches, so a
    // renamed control fails loudly rather than handing a null pointer to the test.
    template <typename Widget>
    static Widget* Find(SetupDialog& dialog, const char* name)
    {
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control named %s", name);
        }
        return widget;
    }

    // Fresh for each test in init and removed in cleanup; the dialog reads and writes its config
    // files here.
    std::unique_ptr<ScratchFolder> install_;
    // Filled by the sink from init; in most tests a non-empty vector means the form refused to
    // start a run.
    std::vector<Message> messages_;
    // Guards probeCalls_: the probe lambda holds it while appending, and readers take it too
    // before looking at the calls.
    std::mutex probeMutex_;
    std::vector<ProbeCall> probeCalls_;
};

void SetupDialogTest::init()
{
    install_ = std::make_unique<ScratchFolder>();
    install_->WriteFile("domain.cfg", EmptyDomainFile());
    install_->WriteFile("userauth.cfg", EmptyUserFile());
    // Lists four services; the waiting label later names them in the same order, as SMTP, POP3,
    // ADMIN, HTTP.
    install_->WriteFile(
        "system.cfg",
        SystemFile(
            {{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}, {"admin", "", "0.0.0.0"}, {"http", "", "0.0.0.0"}}));
    messages_.clear();
    probeCalls_.clear();
    // Records each message instead of opening a modal box, so a click on Setup returns at once
    // even when the form is wrong.
    SetupDialog::SetMessageSink([this](const QString& caption, const QString& text) {
        messages_.push_back({caption, text});
    });
}

void SetupDialogTest::cleanup()
{
    SetupDialog::SetMessageSink({});
    install_.reset();
}

std::unique_ptr<SetupDialog> SetupDialogTest::MakeDialog()
{
    const InstallContext context{install_->Dir(), "localhost", "127.0.0.1", "english", PrimaryDomain{}};
    auto dialog = std::make_unique<SetupDialog>(context, DnsChoice::None());
    // Default probe: it records where it was sent and reports success, so a run finishes without
    // any server listening.
    dialog->SetProbe([this](Service service, std::string_view host, int port) {
        std::lock_guard lock(probeMutex_);
        probeCalls_.push_back({std::string(ServerServiceOf(service).Name), std::string(host), port});
        return ProbeResult::Success();
    });
    // The dialog's tests sign in nowhere and test no relay; the run's tests
    // say how it does.
    dialog->SetSignIn({});
    dialog->SetRelay({});
    // The window must be shown and active before any test starts, because key clicks, focus and
    // tab order only reach an active window.
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get())) {
        qFatal("the dialog did not become active");
    }
    return dialog;
}

void SetupDialogTest::FillForm(SetupDialog& dialog, const QString& mailbox, const QString& domain,
                               const QString& password, const QString& confirmation)
{
    Find<QLineEdit>(dialog, "mailboxName")->setText(mailbox);
    Find<QLineEdit>(dialog, "domainName")->setText(domain);
    Find<QLineEdit>(dialog, "password")->setText(password);
    Find<QLineEdit>(dialog, "confirmPassword")->setText(confirmation);
}

void SetupDialogTest::namesTurnToLowerCaseAsTypedAndKeepTheCursor()
{
    auto dialog = MakeDialog();
    // Typing "MyBox" gives "mybox"; after Home, typing "X" gives "xmybox" with the cursor at 1, so
    // rewriting the text in lower case does not jump the cursor to the end.
    for (const char* name : {"mailboxName", "domainName"}) {
        auto* edit = Find<QLineEdit>(*dialog, name);
        QTest::keyClicks(edit, QStringLiteral("MyBox"));
        QCOMPARE(edit->text(), QStringLiteral("mybox"));
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, QStringLiteral("X"));
        QCOMPARE(edit->text(), QStringLiteral("xmybox"));
        QCOMPARE(edit->cursorPosition(), 1);
    }
}

void SetupDialogTest::passwordsKeepTheirCaseAndAreMasked()
{
    auto dialog = MakeDialog();
    // The password boxes get the same mixed-case text as the name boxes, but here it must survive
    // unchanged.
    for (const char* name : {"password", "confirmPassword"}) {
        auto* edit = Find<QLineEdit>(*dialog, name);
        QTest::keyClicks(edit, QStringLiteral("MyPass"));
        QCOMPARE(edit->text(), QStringLiteral("MyPass"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
}

void SetupDialogTest::boxesRefuseCharactersBeyondTheirLimits()
{
    auto dialog = MakeDialog();
    const struct {
        const char* name;
        int limit;
    } boxes[] = {{"mailboxName", 64}, {"domainName", 64}, {"password", 32}, {"confirmPassword", 32}};
    for (const auto& box : boxes) {
        auto* edit = Find<QLineEdit>(*dialog, box.name);
        QTest::keyClicks(edit, QString(box.limit + 1, QLatin1Char('a')));
        QCOMPARE(edit->text(), QString(box.limit, QLatin1Char('a')));
    }

    // A password is limited in bytes of the local encoding, as its record
    // is: what fits is exactly what is digested.
    const struct {
        QChar character;
        int fitting;
    } wide[] = {{QChar(0x00E9), 16}, {QChar(0x20AC), 10}};
    for (const auto& c : wide) {
        for (const char* name : {"password", "confirmPassword"}) {
            auto* edit = Find<QLineEdit>(*dialog, name);
            edit->clear();
            // Typed one key at a time, as a keyboard layout with the
            // character would send it.
            for (int typed = 0; typed <= c.fitting; ++typed) {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c.character), Qt::NoModifier);
            }
            QCOMPARE(edit->text(), QString(c.fitting, c.character));
            // Whatever the box kept must still encode within the 32-byte limit.
            QVERIFY(edit->text().toLocal8Bit().size() <= 32);
        }
    }
}

// Each row fills the four boxes and names the one message Setup must show; the rows together pin
// down which check wins when more than one fails.
void SetupDialogTest::formErrorsShowTheirMessageAndStartNothing_data()
{
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");

    const QString empty = QStringLiteral("Mailbox name can not be empty!");
    const QString noPassword = QStringLiteral("Password can not be empty!");
    const QString invalid = QStringLiteral("Mailbox name contains invaild char(s)!");
    const QString mismatch = QStringLiteral("Password and confirm password must be the same!");

    QTest::newRow("no mailbox") << ""
                                << "example.com"
                                << "secret"
                                << "secret" << empty;
    // Blanks alone count as empty, so names are trimmed before the empty check.
    QTest::newRow("blank mailbox") << "   "
                                   << "example.com"
                                   << "secret"
                                   << "secret" << empty;
    // An empty domain is reported with the same text as an empty mailbox.
    QTest::newRow("no domain") << "box"
                               << ""
                               << "secret"
                               << "secret" << empty;
    // Either password box being empty gives the password message, whatever the other one holds.
    QTest::newRow("no password") << "box"
                                 << "example.com"
                                 << ""
                                 << "secret" << noPassword;
    QTest::newRow("no confirmation") << "box"
                                     << "example.com"
                                     << "secret"
                                     << "" << noPassword;
    QTest::newRow("blank inside mailbox") << "my box"
                                          << "example.com"
                                          << "secret"
                                          << "secret" << invalid;
    QTest::newRow("at sign in mailbox") << "box@x"
                                        << "example.com"
                                        << "secret"
                                        << "secret" << invalid;
    // These rows show that a mailbox may not hold a blank or '@', and a domain may not hold '_' or
    // begin with a dot or end with a dash.
    QTest::newRow("underscore in domain") << "box"
                                          << "ex_ample.com"
                                          << "secret"
                                          << "secret" << invalid;
    QTest::newRow("domain begins with dot") << "box"
                                            << ".example.com"
                                            << "secret"
                                            << "secret" << invalid;
    QTest::newRow("domain ends with dash") << "box"
                                           << "example.com-"
                                           << "secret"
                                           << "secret" << invalid;
    // Passwords are compared with case, so "Secret" and "secret" differ.
    QTest::newRow("passwords differ in case") << "box"
                                              << "example.com"
                                              << "Secret"
                                              << "secret" << mismatch;
    // Both the name and the passwords are wrong here, but only the empty-name message shows: that
    // check comes first.
    QTest::newRow("empty name wins over mismatch") << ""
                                                   << "example.com"
                                                   << "secret"
                                                   << "other" << empty;
}

void SetupDialogTest::formErrorsShowTheirMessageAndStartNothing()
{
    QFETCH(QString, mailbox);
    QFETCH(QString, domain);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);

    auto dialog = MakeDialog();
    // An earlier report is in the box, so the check below shows that a refused form clears it.
    dialog->ShowResult("an earlier report\r\n", false);
    FillForm(*dialog, mailbox, domain, password, confirmation);
    // Taken before the click, so the file can be shown to be unchanged afterwards.
    const std::string domainsBefore = install_->ReadFile("domain.cfg");

    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);

    QCOMPARE(messages_.size(), std::size_t{1});
    QCOMPARE(messages_[0].caption, QStringLiteral("Bellwick Bootwell Tool"));
    QCOMPARE(messages_[0].text, message);
    QVERIFY(!dialog->IsRunning());
    QVERIFY(Find<QPlainTextEdit>(*dialog, "resultBox")->toPlainText().isEmpty());
    QVERIFY(Find<QPushButton>(*dialog, "setupButton")->isEnabled());
    QCOMPARE(install_->ReadFile("domain.cfg"), domainsBefore);
}

void SetupDialogTest::formMessageIsAWarningBoxOwnedByTheDialog()
{
    // With no sink the dialog shows a real modal box, and the click does not return until that box
    // closes.
    SetupDialog::SetMessageSink({});
    auto dialog = MakeDialog();
    FillForm(*dialog, QStringLiteral("box"), QString(), QStringLiteral("secret"), QStringLiteral("secret"));

    QMessageBox* shown = nullptr;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    // Queued before the click, this timer fires inside the box's own event loop; it records the
    // box and presses OK so the click can return, and if no box opens, shown stays null.
    QTimer::singleShot(0, this, [&] {
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown != nullptr) {
            caption = shown->windowTitle();
            text = shown->text();
            icon = shown->icon();
            owner = shown->parentWidget();
            shown->button(QMessageBox::Ok)->click();
        }
    });
    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);

    QVERIFY(shown != nullptr);
    QCOMPARE(caption, QStringLiteral("Bellwick Bootwell Tool"));
    QCOMPARE(text, QStringLiteral("Mailbox name can not be empty!"));
    QCOMPARE(icon, QMessageBox::Warning);
    // The box must be parented to the dialog itself, not left without an owner.
    QCOMPARE(owner, static_cast<QWidget*>(dialog.get()));
    QVERIFY(!dialog->IsRunning());
}

void SetupDialogTest::runUsesTrimmedNamesWhileTheBoxesKeepWhatWasTyped()
{
    auto dialog = MakeDialog();
    // A leading dot is fine in a mailbox name, and blanks make a password.
    FillForm(*dialog, QStringLiteral("  .box  "), QStringLiteral(" example.com "), QStringLiteral("   "),
             QStringLiteral("   "));

    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsRunning(), 10000);

    QVERIFY(messages_.empty());
    const QString report = Display(dialog->ResultText());
    QVERIFY2(report.contains(QStringLiteral("Add new domain example.com success.")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Add new mailbox .box@example.com success.")), qPrintable(report));
    // The trimmed name is what reaches the user file.
    QVERIFY(install_->ReadFile("userauth.cfg").find("<name>.box</name>") != std::string::npos);
    QCOMPARE(Find<QLineEdit>(*dialog, "mailboxName")->text(), QStringLiteral("  .box  "));
    QCOMPARE(Find<QLineEdit>(*dialog, "domainName")->text(), QStringLiteral(" example.com "));
}

void SetupDialogTest::domainTypedInUnicodeRunsInItsAsciiForm()
{
    auto dialog = MakeDialog();
    // The domain is typed with a non-ASCII letter and an upper-case first letter.
    FillForm(*dialog, QStringLiteral("admin"), QStringLiteral("B\u00fccher.example"), QStringLiteral("pw"),
             QStringLiteral("pw"));

    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsRunning(), 10000);

    QVERIFY(messages_.empty());
    const QString report = Display(dialog->ResultText());
    // The report and domain.cfg both hold the ASCII-compatible form of the domain, while the box
    // keeps the Unicode text in lower case.
    QVERIFY2(report.contains(QStringLiteral("Add new domain xn--bcher-kva.example success.")), qPrintable(report));
    QVERIFY(install_->ReadFile("domain.cfg").find("<domain>xn--bcher-kva.example</domain>") != std::string::npos);
    QCOMPARE(Find<QLineEdit>(*dialog, "domainName")->text(), QStringLiteral("b\u00fccher.example"));
}

void SetupDialogTest::enterInAnyBoxRunsSetup_data()
{
    QTest::addColumn<QString>("control");
    // The checkbox is in the list too: Return must run Setup even when focus is not in a text box.
    for (const char* name : {"mailboxName", "domainName", "password", "confirmPassword", "closeOpenRelay"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Return reaches the default Setup button from any of these controls; the dialog must stay open,
// so Return never accepts and closes it.
void SetupDialogTest::enterInAnyBoxRunsSetup()
{
    QFETCH(QString, control);
    auto dialog = MakeDialog();
    auto* widget = dialog->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    widget->setFocus();

    // An empty form: the message shows that Setup ran, and nothing else does.
    QTest::keyClick(widget, Qt::Key_Return);

    QCOMPARE(messages_.size(), std::size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("Mailbox name can not be empty!"));
    QVERIFY(dialog->isVisible());
}

void SetupDialogTest::escapeAndCloseEndTheDialog()
{
    auto dialog = MakeDialog();
    // Escape rejects the dialog even from inside a line edit.
    QTest::keyClick(Find<QLineEdit>(*dialog, "domainName"), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));

    // Reassigning the pointer destroys the previous dialog before the next one is checked.
    dialog = MakeDialog();
    QTest::mouseClick(Find<QPushButton>(*dialog, "closeButton"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    dialog = MakeDialog();
    // close() gives true when nothing is running, and closing raises no message.
    QVERIFY(dialog->close());
    QVERIFY(messages_.empty());
}

void SetupDialogTest::startsWithBuiltInTextsAndTheBoxTicked()
{
    auto dialog = MakeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bellwick Server Initialize Wizard Tool"));
    QCOMPARE(Find<QLabel>(*dialog, "mailboxLabel")->text(), QStringLiteral("New mailbox name"));
    QCOMPARE(Find<QLabel>(*dialog, "passwordLabel")->text(), QStringLiteral("Password"));
    QCOMPARE(Find<QLabel>(*dialog, "confirmLabel")->text(), QStringLiteral("Confirm password"));
    QCOMPARE(Find<QCheckBox>(*dialog, "closeOpenRelay")->text(),
             QStringLiteral("Close open relay (Need SMTP authentication)"));
    QCOMPARE(Find<QPushButton>(*dialog, "setupButton")->text(), QStringLiteral("Setup"));
    QCOMPARE(Find<QPushButton>(*dialog, "closeButton")->text(), QStringLiteral("Close"));
    QCOMPARE(Find<QLabel>(*dialog, "resultLabel")->text(), QStringLiteral("Bootwell result"));
    // The text that opens a report has its built-in value as well.
    QCOMPARE(dialog->LoadText(TextId::Starting), std::string("Bootwell starting......"));

    QVERIFY(Find<QCheckBox>(*dialog, "closeOpenRelay")->isChecked());
    QVERIFY(Find<QPushButton>(*dialog, "setupButton")->isDefault());
    QVERIFY(Find<QPlainTextEdit>(*dialog, "resultBox")->isReadOnly());
    // The first box has focus when the dialog opens.
    QCOMPARE(QApplication::focusWidget(), Find<QLineEdit>(*dialog, "mailboxName"));

    // The tab order runs through the form from top to bottom.
    const char* order[] = {"domainName",  "password",    "confirmPassword", "closeOpenRelay",
                           "setupButton", "closeButton", "resultBox",       "mailboxName"};
    for (const char* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
    }
}

void SetupDialogTest::textsComeFromTheLanguageFile()
{
    // InitSetup keys set the control texts, and an empty "setup=" value makes an empty button text
    // rather than falling back to the built-in one. InitResult 106 becomes the message caption and
    // 123 the text that opens a report.
    install_->WriteFile("language/english.ini",
                        "[InitSetup]\r\ncaption=Assistant\r\nmailbox=Postfach\r\npassword=Kennwort\r\n"
                        "confirmpwd=Wiederholen\r\nsmtpauth=Relais schliessen\r\nsetup=\r\nclose=Schliessen\r\n"
                        "result=Ergebnis\r\n[InitResult]\r\n106=Assistent\r\n123=Setup begins\r\n");
    auto dialog = MakeDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Assistant"));
    QCOMPARE(Find<QLabel>(*dialog, "mailboxLabel")->text(), QStringLiteral("Postfach"));
    QCOMPARE(Find<QLabel>(*dialog, "passwordLabel")->text(), QStringLiteral("Kennwort"));
    QCOMPARE(Find<QLabel>(*dialog, "confirmLabel")->text(), QStringLiteral("Wiederholen"));
    QCOMPARE(Find<QCheckBox>(*dialog, "closeOpenRelay")->text(), QStringLiteral("Relais schliessen"));
    QCOMPARE(Find<QPushButton>(*dialog, "setupButton")->text(), QString());
    QCOMPARE(Find<QPushButton>(*dialog, "closeButton")->text(), QStringLiteral("Schliessen"));
    QCOMPARE(Find<QLabel>(*dialog, "resultLabel")->text(), QStringLiteral("Ergebnis"));
    QCOMPARE(dialog->LoadText(TextId::Starting), std::string("Setup begins"));

    // Return on an empty form shows the message, whose caption now comes from key 106.
    QTest::keyClick(Find<QLineEdit>(*dialog, "mailboxName"), Qt::Key_Return);
    QCOMPARE(messages_.size(), std::size_t{1});
    QCOMPARE(messages_[0].caption, QStringLiteral("Assistent"));
}

void SetupDialogTest::labelsMarkTheKeyThatReachesTheirBox()
{
    // A leading & makes the next letter the mnemonic, so Alt with that letter moves focus to the
    // box the label belongs to.
    install_->WriteFile("language/english.ini",
                        "[InitSetup]\r\nmailbox=&Postfach\r\npassword=&Kennwort\r\n"
                        "confirmpwd=&Wiederholen\r\nresult=&Ergebnis\r\n");
    auto dialog = MakeDialog();
    const struct {
        Qt::Key key;
        const char* box;
    } mnemonics[] = {
        {Qt::Key_K, "password"}, {Qt::Key_W, "confirmPassword"}, {Qt::Key_E, "resultBox"}, {Qt::Key_P, "mailboxName"}};
    for (const auto& m : mnemonics) {
        QTest::keyClick(dialog.get(), m.key, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(m.box));
    }
}

void SetupDialogTest::aboutItemKeepsItsBuiltInTextAndOpensTheAboutBox()
{
    // Key 101 is set, yet the about item must keep its built-in text.
    install_->WriteFile("language/english.ini", "[InitResult]\r\n101=Info...\r\n");
    auto dialog = MakeDialog();
    auto* about = dialog->findChild<QAction*>(QStringLiteral("aboutAction"));
    QVERIFY(about != nullptr);
    QCOMPARE(about->text(), QStringLiteral("About(&A)..."));
    // The action is added to the dialog itself, so its F1 shortcut works with no menu shown.
    QVERIFY(dialog->actions().contains(about));
    QCOMPARE(about->shortcut(), QKeySequence(Qt::Key_F1));

    bool opened = false;
    // Closes the modal about box from within its event loop, so the key click can return.
    QTimer::singleShot(0, this, [&opened] {
        auto* box = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        opened = box != nullptr;
        if (box != nullptr) {
            box->reject();
        }
    });
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    QVERIFY(opened);
}

void SetupDialogTest::closingIsRefusedWhileARunIsInProgress()
{
    ProbeGate gate;
    auto dialog = MakeDialog();
    // Declared after the dialog, so C++ destroys the opener before the dialog.
    GateOpener opener{gate};
    // Each probe passes through the gate, and the run stays held there until gate.Open below.
    dialog->SetProbe([&gate](Service, std::string_view, int) {
        gate.Pass();
        return ProbeResult::Success();
    });
    FillForm(*dialog, QStringLiteral("box"), QStringLiteral("example.com"), QStringLiteral("secret"),
             QStringLiteral("secret"));
    auto* setup = Find<QPushButton>(*dialog, "setupButton");
    auto* close = Find<QPushButton>(*dialog, "closeButton");
    auto* resultBox = Find<QPlainTextEdit>(*dialog, "resultBox");

    QTest::mouseClick(setup, Qt::LeftButton);
    // Waits until the run is held at its first probe.
    QTRY_VERIFY_WITH_TIMEOUT(gate.Reached(), 10000);
    // The lines written before the first probe are on screen while it waits.
    QTRY_VERIFY(resultBox->toPlainText().endsWith(QStringLiteral("Enable SMTP authentication \n")));
    QVERIFY(resultBox->toPlainText().startsWith(QStringLiteral("Bootwell starting......\n\n")));
    QVERIFY(dialog->IsRunning());
    // While the run is held, both buttons are disabled and a wait cursor is set.
    QVERIFY(!setup->isEnabled());
    QVERIFY(!close->isEnabled());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Escape, reject() and close() each leave the dialog open during a run, and close() returns
    // false.
    QTest::keyClick(Find<QLineEdit>(*dialog, "password"), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    dialog->reject();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->close());
    QVERIFY(dialog->isVisible());

    // After the gate opens, the run ends, both buttons come back and the wait cursor is removed,
    // and only then does close() succeed.
    gate.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsRunning(), 10000);
    QVERIFY(setup->isEnabled());
    QVERIFY(close->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(dialog->close());
}

void SetupDialogTest::resultBoxShowsTheWholeReportScrolledToItsEnd()
{
    auto dialog = MakeDialog();
    FillForm(*dialog, QStringLiteral("box"), QStringLiteral("example.com"), QStringLiteral("secret"),
             QStringLiteral("secret"));
    // RunFinished marks the end of the run, so the test waits on the signal rather than polling
    // IsRunning.
    QSignalSpy finished(dialog.get(), &SetupDialog::RunFinished);

    // Key_Enter on the keypad starts a run just as Return does.
    QTest::keyClick(Find<QLineEdit>(*dialog, "confirmPassword"), Qt::Key_Enter);
    QVERIFY(finished.wait(10000));

    const std::string& report = dialog->ResultText();
    // The report uses CRLF line endings, while the box shows LF.
    QVERIFY(report.starts_with("Bootwell starting......\r\n\r\nThe domain example.com didn't find.\r\n"));
    // Exactly one earlier set of files is kept, and the report ends by naming it.
    const std::vector<std::string> kept = KeptRuns(install_->Dir());
    QCOMPARE(kept.size(), std::size_t{1});
    QVERIFY(
        report.ends_with("POP3 user: box\r\nPOP3 password: ********\r\nWebmail URL: http://127.0.0.1:6080/ \r\n"
                         "\r\nFiles before this run: " +
                         kept.front() + "\r\n"));
    auto* resultBox = Find<QPlainTextEdit>(*dialog, "resultBox");
    QCOMPARE(resultBox->toPlainText(), Display(report));
    QScrollBar* bar = resultBox->verticalScrollBar();
    // A maximum above zero means the report is longer than the box, and a value equal to the
    // maximum means the box is scrolled to its end.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // The services were asked where the report says they are: on the
    // address given, never on another.
    std::lock_guard lock(probeMutex_);
    QCOMPARE(probeCalls_.size(), std::size_t{4});
    for (const ProbeCall& call : probeCalls_) {
        QCOMPARE(call.host, std::string("127.0.0.1"));
        if (call.service == "smtp") {
            QCOMPARE(call.port, 25);
        }
    }
}

void SetupDialogTest::resultBoxHoldsTheSeparatorOnOneLine()
{
    auto dialog = MakeDialog();
    FillForm(*dialog, QStringLiteral("box"), QStringLiteral("example.com"), QStringLiteral("secret"),
             QStringLiteral("secret"));
    QSignalSpy finished(dialog.get(), &SetupDialog::RunFinished);
    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);
    QVERIFY(finished.wait(10000));

    auto* resultBox = Find<QPlainTextEdit>(*dialog, "resultBox");
    const QString separator = QString::fromLatin1(SetupRun::Separator);
    // The width left for text is the viewport width minus the document margin on both sides.
    const qreal room = resultBox->viewport()->width() - 2 * resultBox->document()->documentMargin();
    QVERIFY(QFontMetricsF(resultBox->font(), resultBox->viewport()).horizontalAdvance(separator) <= room);
    int separators = 0;
    for (QTextBlock block = resultBox->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == separator) {
            ++separators;
            resultBox->document()->documentLayout()->blockBoundingRect(block);  // lays the block out
            QCOMPARE(block.layout()->lineCount(), 1);
        }
    }
    // The report holds exactly two separator lines, and each fits on one laid-out line.
    QCOMPARE(separators, 2);
    // The rest of the dialog keeps its font.
    QCOMPARE(Find<QLineEdit>(*dialog, "mailboxName")->font(), dialog->font());
}

void SetupDialogTest::resultLabelShowsWhatTheRunWaitsForUntilItEnds()
{
    ProbeGate gate;
    auto dialog = MakeDialog();
    GateOpener opener{gate};
    // A refused probe makes the run keep waiting, and each call still stops at the gate.
    dialog->SetProbe([&gate](Service, std::string_view, int) {
        gate.Pass();
        return ProbeResult::Failed(ProbeFailure::Refused);
    });
    FillForm(*dialog, QStringLiteral("box"), QStringLiteral("example.com"), QStringLiteral("secret"),
             QStringLiteral("secret"));
    auto* label = Find<QLabel>(*dialog, "resultLabel");
    auto* resultBox = Find<QPlainTextEdit>(*dialog, "resultBox");
    // Saved so the label's place after the run can be compared with its place before.
    const QRect place = label->geometry();
    QSignalSpy finished(dialog.get(), &SetupDialog::RunFinished);

    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);
    // After a second of waiting.
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("Waiting for SMTP, POP3, ADMIN, HTTP: ")), 10000);
    QVERIFY(label->text().endsWith(QStringLiteral(" s of 120")));
    QVERIFY(!resultBox->toPlainText().contains(QStringLiteral("Waiting")));
    // The whole text fits: the label reaches as far as the box beneath it.
    QCOMPARE(label->geometry().right(), resultBox->geometry().right());

    gate.Open();
    QVERIFY(finished.wait(10000));
    // Once the run ends, the label gets its text and place back, and the report lists each refused
    // service with its port: 25, 110, 6000 and 6080.
    QCOMPARE(label->text(), QStringLiteral("Bootwell result"));
    QCOMPARE(label->geometry(), place);
    QVERIFY(dialog->ResultText().ends_with(
        "\r\nWhy a service did not answer:\r\nSMTP 127.0.0.1:25: nothing listens there (connection refused).\r\n"
        "POP3 127.0.0.1:110: nothing listens there (connection refused).\r\n"
        "ADMIN 127.0.0.1:6000: nothing listens there (connection refused).\r\n"
        "HTTP 127.0.0.1:6080: nothing listens there (connection refused).\r\n"));
}

void SetupDialogTest::signInIsNamedWhileItWaitsAndItsOutcomesShow()
{
    ProbeGate gate;
    auto dialog = MakeDialog();
    GateOpener opener{gate};
    // Sign-in is accepted at POP3 and refused at SMTP with a reply holding a control character;
    // each call is held at the gate, so the label can be read while POP3 is named.
    dialog->SetSignIn([&gate](const SignInRequest& request) {
        gate.Pass();
        return request.At == Service::Pop3 ? SignInResult{SignInOutcome::Accepted, {}, ProbeResult::Success()}
                                           : SignInResult{SignInOutcome::Refused, "535 \x01no", ProbeResult::Success()};
    });
    FillForm(*dialog, QStringLiteral("box"), QStringLiteral("example.com"), QStringLiteral("secret"),
             QStringLiteral("secret"));
    auto* label = Find<QLabel>(*dialog, "resultLabel");
    QSignalSpy finished(dialog.get(), &SetupDialog::RunFinished);

    QTest::mouseClick(Find<QPushButton>(*dialog, "setupButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("Signing in at POP3 127.0.0.1:110, ")), 10000);
    gate.Open();
    QVERIFY(finished.wait(10000));

    QCOMPARE(label->text(), QStringLiteral("Bootwell result"));
    // The report gives each sign-in outcome, and the quoted SMTP reply reaches it without the
    // control character.
    QVERIFY2(Display(dialog->ResultText())
                 .endsWith(QStringLiteral("\nSigning in with the new mailbox:\n"
                                          "POP3 127.0.0.1:110: signed in.\n"
                                          "SMTP 127.0.0.1:25: refused the sign-in: \"535 no\" (a server may take a "
                                          "new mailbox only after a restart).\n")),
             qPrintable(Display(dialog->ResultText())));
}

}  // namespace bootwell::test

// QTEST_MAIN creates the QApplication and runs the slots; the moc include is needed because this
// Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(bootwell::test::SetupDialogTest)
#include "SetupDialogTest.moc"
