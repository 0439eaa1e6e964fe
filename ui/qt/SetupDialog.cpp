#include "ui/qt/SetupDialog.h"

#include "app/texts/DialogTexts.h"
#include "app/texts/StringTable.h"
#include "ui/qt/AboutDialog.h"
#include "ui/qt/Artwork.h"
#include "ui/qt/DialogTextAccess.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/LocalText.h"
#include "ui/qt/PlainLabel.h"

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
#include <QToolTip>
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

SetupDialog::SetupDialog(const InstallContext& context, DnsChoice dns, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      context_(context),
      controller_(*this, SetupEnvironment::For(context, ServiceProbe::DefaultTimeoutSeconds, std::move(dns)),
                  DisplayTexts(DisplayTexts::LanguageFilePath(context)))
{
    setObjectName(QStringLiteral("setupDialog"));
    CreateControls();
    PlaceControls();
    Initialise();
}

SetupDialog::~SetupDialog() = default;

void SetupDialog::SetMessageSink(MessageSink sink)
{
    if (!sink) {
        SetupController::SetMessageSink({});
        return;
    }
    SetupController::SetMessageSink([sink = std::move(sink)](const std::string& caption, const std::string& text) {
        sink(FromLocal(caption), FromLocal(text));
    });
}

void SetupDialog::CreateControls()
{
    const auto builtIn = [](int control) { return BuiltInDialogText(SetupTexts, control); };
    setWindowTitle(FromLocal(builtIn(DialogText::Caption)));

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    mailboxLabel_ = MakePlainLabel(this, builtIn(IDC_MAILBOX_LABEL), "mailboxLabel");
    mailboxName_ = MakeNameEdit(this, "mailboxName");
    atLabel_ = MakePlainLabel(this, "@", "atLabel");
    domainName_ = MakeNameEdit(this, "domainName");
    passwordLabel_ = MakePlainLabel(this, builtIn(IDC_PASSWORD_LABEL), "passwordLabel");
    password_ = MakePasswordEdit(this, "password");
    confirmLabel_ = MakePlainLabel(this, builtIn(IDC_CONFIRM_LABEL), "confirmLabel");
    confirmPassword_ = MakePasswordEdit(this, "confirmPassword");

    closeOpenRelay_ = new QCheckBox(FromLocal(builtIn(IDC_CLOSE_OPEN_RELAY)), this);
    closeOpenRelay_->setObjectName(QStringLiteral("closeOpenRelay"));
    closeOpenRelay_->setChecked(true);

    setupButton_ = new QPushButton(FromLocal(builtIn(OkButton)), this);
    setupButton_->setObjectName(QStringLiteral("setupButton"));
    setupButton_->setDefault(true);
    closeButton_ = new QPushButton(FromLocal(builtIn(CancelButton)), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    connect(setupButton_, &QPushButton::clicked, this, [this] { controller_.RunSetup(); });
    connect(closeButton_, &QPushButton::clicked, this, &SetupDialog::reject);

    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule_ = rule;
    resultLabel_ = MakePlainLabel(this, builtIn(IDC_RESULT_LABEL), "resultLabel");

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
    resultLabelRect_ = units.Rect(126, 104, 158, 8);
    resultLabel_->setGeometry(resultLabelRect_);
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

    ReplaceDialogTexts(controller_.Texts(), SetupSection, SetupTexts, DialogTextAccessOf(*this, Controls()));
    controller_.ShowResult({}, false);
}

// Labels, boxes and buttons alike hold their text in the "text" property.
std::map<int, QWidget*> SetupDialog::Controls() const
{
    return {{IDC_MAILBOX_LABEL, mailboxLabel_},
            {IDC_MAILBOX_NAME, mailboxName_},
            {IDC_DOMAIN_NAME, domainName_},
            {IDC_PASSWORD_LABEL, passwordLabel_},
            {IDC_PASSWORD, password_},
            {IDC_CONFIRM_LABEL, confirmLabel_},
            {IDC_CONFIRM_PASSWORD, confirmPassword_},
            {IDC_CLOSE_OPEN_RELAY, closeOpenRelay_},
            {OkButton, setupButton_},
            {CancelButton, closeButton_},
            {IDC_RESULT_LABEL, resultLabel_}};
}

std::string SetupDialog::ControlText(int control) const
{
    const QString text = Controls().at(control)->property("text").toString();
    return control == IDC_DOMAIN_NAME ? text.toUtf8().toStdString() : ToLocal(text);
}

bool SetupDialog::Ticked(int control) const
{
    const auto* box = qobject_cast<const QCheckBox*>(Controls().at(control));
    return box != nullptr && box->isChecked();
}

void SetupDialog::ShowMessageBox(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, FromLocal(caption), FromLocal(text), QMessageBox::Ok, this);
    box.exec();
}

// Beneath the box; the focus stays where the message box left it, as the
// dialog has always kept it.
void SetupDialog::ShowFieldRule(int control, const std::string& rule)
{
    auto* edit = qobject_cast<QLineEdit*>(Controls().at(control));
    if (edit == nullptr) {
        return;
    }
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), FromLocal(rule), edit);
}

void SetupDialog::ShowReport(std::string_view report, bool repaint)
{
    resultBox_->setPlainText(ForDisplay(report));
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

void SetupDialog::SetResultLabel(std::string_view text, bool acrossTheBox)
{
    QRect place = resultLabelRect_;
    if (acrossTheBox) {
        place.setRight(resultBox_->geometry().right());
    }
    resultLabel_->setGeometry(place);
    resultLabel_->setText(FromLocal(text));
}

void SetupDialog::ShowBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void SetupDialog::RunEnded() { emit RunFinished(); }

// Queued to this dialog: a call still on its way when the dialog has gone
// is dropped with it.
void SetupDialog::Wake()
{
    QMetaObject::invokeMethod(
        this, [this] { controller_.Deliver(); }, Qt::QueuedConnection);
}

void SetupDialog::OpenAbout()
{
    AboutDialog about(context_, this);
    about.exec();
}

void SetupDialog::reject()
{
    if (!controller_.MayClose()) {
        return;
    }
    QDialog::reject();
}

void SetupDialog::closeEvent(QCloseEvent* event)
{
    if (!controller_.MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace bootwell
