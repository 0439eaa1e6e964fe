#include "ui/qt/SetupDialog.h"

#include "ui/qt/AboutDialog.h"
#include "ui/qt/Artwork.h"
#include "app/DialogTexts.h"
#include "ui/qt/DialogTextAccess.h"
#include "ui/qt/DialogUnits.h"
#include "app/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QValidator>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace bootwell {

namespace {

constexpr int NameLimit = static_cast<int>(SetupForm::NameLimit);
constexpr int PasswordLimit = static_cast<int>(SetupForm::PasswordLimit);

// Mailbox and domain names are kept in lower case: what is typed or pasted
// is turned to lower case on the spot, and the cursor stays where it was.
class LowerCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        input = input.toLower();
        position = std::min(position, static_cast<int>(input.size()));
        return Acceptable;
    }
};

// The password's record holds 32 bytes of the local encoding, not 32
// characters: an edit that would take the password past that is refused as
// a whole, so that what is digested is exactly what was typed.
class LocalByteLimitValidator final : public QValidator {
public:
    LocalByteLimitValidator(qsizetype limit, QObject* parent) : QValidator(parent), limit_(limit) {}

    State validate(QString& input, int& /*position*/) const override
    {
        return input.toLocal8Bit().size() <= limit_ ? Acceptable : Invalid;
    }

private:
    qsizetype limit_;
};

// Carries the calls of a run on its own thread over to the dialog, in the
// order they were made. The calls may arrive after the run, and this view,
// are gone, so they hold only the dialog.
class QueuedReportView final : public ReportView {
public:
    explicit QueuedReportView(SetupDialog& dialog) : dialog_(dialog) {}

    void ShowResult(std::string_view text, bool repaint) override
    {
        Post([dialog = &dialog_, text = std::string(text), repaint] { dialog->ShowResult(text, repaint); });
    }
    void ScrollToEnd() override
    {
        Post([dialog = &dialog_] { dialog->ScrollToEnd(); });
    }
    void SetButtonsEnabled(bool enabled) override
    {
        Post([dialog = &dialog_, enabled] { dialog->SetButtonsEnabled(enabled); });
    }
    void ShowProgress(std::string_view text) override
    {
        Post([dialog = &dialog_, text = std::string(text)] { dialog->ShowProgress(text); });
    }

private:
    template <typename Call>
    void Post(Call call)
    {
        QMetaObject::invokeMethod(&dialog_, std::move(call), Qt::QueuedConnection);
    }

    SetupDialog& dialog_;
};

QString FromLocal(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToLocal(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The report ends its lines with "\r\n"; the box wants plain line breaks.
QString ForDisplay(std::string_view report)
{
    return FromLocal(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The font, made smaller in steps until the line takes at most the width on
// the device. Dialog units make the template's boxes as wide as the font's
// average letter demands, but fonts differ in their other glyphs: DejaVu
// Sans draws "=" a third wider than its average letter, where the
// template's font draws it about as wide.
QFont FontThatHolds(QFont font, const QString& line, qreal width, const QPaintDevice* device)
{
    constexpr qreal PointStep = 0.25;
    const auto fits = [&] { return QFontMetricsF(font, device).horizontalAdvance(line) <= width; };
    if (font.pointSizeF() > 0) {
        for (qreal size = font.pointSizeF(); !fits() && size > PointStep;) {
            size -= PointStep;
            font.setPointSizeF(size);
        }
    } else {
        for (int size = font.pixelSize(); !fits() && size > 1;) {
            font.setPixelSize(--size);
        }
    }
    return font;
}

SetupDialog::MessageSink& FormMessageSink()
{
    static SetupDialog::MessageSink sink;
    return sink;
}

QLabel* MakeLabel(QWidget* parent, std::string_view text, const char* name)
{
    auto* label = new QLabel(FromLocal(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* MakeNameEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(NameLimit);
    edit->setValidator(new LowerCaseValidator(edit));
    return edit;
}

// Masked, unlike the text shown as typed of old: the screen may be seen by
// others while the password is entered.
QLineEdit* MakePasswordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new LocalByteLimitValidator(PasswordLimit, edit));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

SetupDialog::SetupDialog(const InstallContext& context, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint),
      context_(context),
      texts_(std::string())
{
    setObjectName(QStringLiteral("setupDialog"));
    CreateControls();
    PlaceControls();
    Initialise();
}

SetupDialog::~SetupDialog()
{
    run_.Join();
}

void SetupDialog::SetProbe(SetupEnvironment::ProbeFunction probe) { environment_.Probe = std::move(probe); }

void SetupDialog::SetMessageSink(MessageSink sink) { FormMessageSink() = std::move(sink); }

std::string SetupDialog::LoadText(unsigned id) const { return texts_.LoadText(id); }

void SetupDialog::CreateControls()
{
    const auto builtIn = [](int control) { return BuiltInDialogText(SetupTexts, control); };
    setWindowTitle(FromLocal(builtIn(DialogText::Caption)));

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    mailboxLabel_ = MakeLabel(this, builtIn(IDC_MAILBOX_LABEL), "mailboxLabel");
    mailboxName_ = MakeNameEdit(this, "mailboxName");
    atLabel_ = MakeLabel(this, "@", "atLabel");
    domainName_ = MakeNameEdit(this, "domainName");
    passwordLabel_ = MakeLabel(this, builtIn(IDC_PASSWORD_LABEL), "passwordLabel");
    password_ = MakePasswordEdit(this, "password");
    confirmLabel_ = MakeLabel(this, builtIn(IDC_CONFIRM_LABEL), "confirmLabel");
    confirmPassword_ = MakePasswordEdit(this, "confirmPassword");

    closeOpenRelay_ = new QCheckBox(FromLocal(builtIn(IDC_CLOSE_OPEN_RELAY)), this);
    closeOpenRelay_->setObjectName(QStringLiteral("closeOpenRelay"));
    closeOpenRelay_->setChecked(true);

    setupButton_ = new QPushButton(FromLocal(builtIn(OkButton)), this);
    setupButton_->setObjectName(QStringLiteral("setupButton"));
    setupButton_->setDefault(true);
    closeButton_ = new QPushButton(FromLocal(builtIn(CancelButton)), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    connect(setupButton_, &QPushButton::clicked, this, &SetupDialog::RunSetup);
    connect(closeButton_, &QPushButton::clicked, this, &SetupDialog::reject);

    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule_ = rule;
    resultLabel_ = MakeLabel(this, builtIn(IDC_RESULT_LABEL), "resultLabel");

    resultBox_ = new QPlainTextEdit(this);
    resultBox_->setObjectName(QStringLiteral("resultBox"));
    resultBox_->setReadOnly(true);
    resultBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    resultBox_->setTabChangesFocus(true);
    resultBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resultBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultBox_->viewport()->installEventFilter(this);

    // Each label names the box beside it, for screen readers, and its '&'
    // marks the key that reaches that box, as the buttons' do.
    mailboxLabel_->setBuddy(mailboxName_);
    passwordLabel_->setBuddy(password_);
    confirmLabel_->setBuddy(confirmPassword_);
    resultLabel_->setBuddy(resultBox_);

    setTabOrder(mailboxName_, domainName_);
    setTabOrder(domainName_, password_);
    setTabOrder(password_, confirmPassword_);
    setTabOrder(confirmPassword_, closeOpenRelay_);
    setTabOrder(closeOpenRelay_, setupButton_);
    setTabOrder(setupButton_, closeButton_);
    setTabOrder(closeButton_, resultBox_);
    mailboxName_->setFocus();
}

void SetupDialog::PlaceControls()
{
    const DialogUnits units(font());
    setFixedSize(units.Size(345, 227));

    // The picture reaches down to the result box's lower edge, whatever
    // height the font gives the dialog.
    picture_->setGeometry(units.Rect(6, 7, 112, 218 - 7));
    picture_->setPixmap(Artwork::SetupPicture(picture_->contentsRect().size()));

    mailboxLabel_->setGeometry(units.Rect(126, 11, 72, 8));
    mailboxName_->setGeometry(units.Rect(198, 7, 50, 14));
    atLabel_->setGeometry(units.Rect(250, 11, 8, 8));
    domainName_->setGeometry(units.Rect(258, 7, 80, 14));
    passwordLabel_->setGeometry(units.Rect(126, 27, 72, 8));
    password_->setGeometry(units.Rect(198, 24, 140, 14));
    confirmLabel_->setGeometry(units.Rect(126, 44, 72, 8));
    confirmPassword_->setGeometry(units.Rect(198, 41, 140, 14));
    closeOpenRelay_->setGeometry(units.Rect(126, 59, 212, 11));
    setupButton_->setGeometry(units.Rect(182, 78, 50, 14));
    closeButton_->setGeometry(units.Rect(240, 78, 50, 14));
    rule_->setGeometry(units.Rect(126, 100, 212, 1).adjusted(0, -1, 0, 1));
    resultLabel_->setGeometry(units.Rect(126, 104, 158, 8));
    resultBox_->setGeometry(units.Rect(126, 116, 212, 102));
}

// The report's separator is as wide as the template made the result box:
// the box's text takes a smaller font where the dialog's would wrap it.
void SetupDialog::FitResultFont()
{
    QWidget* viewport = resultBox_->viewport();
    const qreal width = viewport->width() - 2 * resultBox_->document()->documentMargin();
    const QString separator = FromLocal(SetupRun::Separator);
    resultBox_->setFont(FontThatHolds(font(), separator, width, viewport));
}

bool SetupDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == resultBox_->viewport() && event->type() == QEvent::Resize) {
        FitResultFont();
    }
    return QDialog::eventFilter(watched, event);
}

void SetupDialog::Initialise()
{
    setWindowIcon(Artwork::AppIcon());

    // The About item keeps its built-in text: it is reachable before any
    // language has been read.
    const std::string_view about = BuiltInText(TextId::About);
    if (!about.empty()) {
        aboutAction_ = new QAction(FromLocal(about), this);
        aboutAction_->setObjectName(QStringLiteral("aboutAction"));
        aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
        connect(aboutAction_, &QAction::triggered, this, &SetupDialog::OpenAbout);
        addAction(aboutAction_);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    environment_ = SetupEnvironment::For(context_);

    texts_ = DisplayTexts(DisplayTexts::LanguageFilePath(context_));
    ReplaceTexts();
    ShowResult({}, false);
}

void SetupDialog::ReplaceTexts()
{
    // Labels and buttons alike hold their text in the "text" property.
    const std::map<int, QWidget*> controls = {
        {IDC_MAILBOX_LABEL, mailboxLabel_}, {IDC_PASSWORD_LABEL, passwordLabel_}, {IDC_CONFIRM_LABEL, confirmLabel_},
        {IDC_CLOSE_OPEN_RELAY, closeOpenRelay_}, {OkButton, setupButton_}, {CancelButton, closeButton_},
        {IDC_RESULT_LABEL, resultLabel_}};
    ReplaceDialogTexts(texts_, SetupSection, SetupTexts, DialogTextAccessOf(*this, controls));
}

SetupForm SetupDialog::ReadForm() const
{
    SetupForm form;
    form.MailboxName = ToLocal(mailboxName_->text());
    form.DomainName = ToLocal(domainName_->text());
    form.Password = ToLocal(password_->text());
    form.ConfirmPassword = ToLocal(confirmPassword_->text());
    form.CloseOpenRelay = closeOpenRelay_->isChecked() ? 1 : 0;
    return form;
}

void SetupDialog::RunSetup()
{
    if (running_) {
        return;
    }
    ShowResult({}, false);
    // The trimmed names go only into the run; the boxes keep what was typed.
    std::optional<SetupForm> form = BackgroundRun::CheckForm(
        ReadForm(), texts_, [this](const std::string& caption, const std::string& text) { ShowFormMessage(caption, text); });
    if (!form) {
        return;
    }
    running_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    run_.Start(environment_, texts_, std::move(*form), std::make_unique<QueuedReportView>(*this),
               [this] { QMetaObject::invokeMethod(this, [this] { FinishRun(); }, Qt::QueuedConnection); });
}

void SetupDialog::FinishRun()
{
    run_.Join();
    ShowProgress({});
    running_ = false;
    QApplication::restoreOverrideCursor();
    emit RunFinished();
}

void SetupDialog::ShowFormMessage(const std::string& caption, const std::string& message)
{
    const QString title = FromLocal(caption);
    const QString text = FromLocal(message);
    if (FormMessageSink()) {
        FormMessageSink()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.exec();
}

void SetupDialog::ShowResult(std::string_view text, bool repaint)
{
    resultText_ = text;
    resultBox_->setPlainText(ForDisplay(resultText_));
    if (repaint) {
        resultBox_->viewport()->repaint();
    }
}

void SetupDialog::ScrollToEnd()
{
    QScrollBar* bar = resultBox_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void SetupDialog::SetButtonsEnabled(bool enabled)
{
    setupButton_->setEnabled(enabled);
    closeButton_->setEnabled(enabled);
}

// The result box's label tells what the run waits for; it is widened to
// the box beneath it meanwhile, as the wait's text is longer than its own.
void SetupDialog::ShowProgress(std::string_view text)
{
    if (text.empty()) {
        if (labelBeforeProgress_) {
            resultLabel_->setText(*labelBeforeProgress_);
            resultLabel_->resize(labelWidthBeforeProgress_, resultLabel_->height());
            labelBeforeProgress_.reset();
        }
        return;
    }
    if (!labelBeforeProgress_) {
        labelBeforeProgress_ = resultLabel_->text();
        labelWidthBeforeProgress_ = resultLabel_->width();
        resultLabel_->resize(resultBox_->x() + resultBox_->width() - resultLabel_->x(), resultLabel_->height());
    }
    resultLabel_->setText(FromLocal(text));
}

void SetupDialog::OpenAbout()
{
    AboutDialog about(context_, this);
    about.exec();
}

void SetupDialog::reject()
{
    if (running_) {
        return;
    }
    QDialog::reject();
}

void SetupDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace bootwell
