#include "ui/qt/AboutDialog.h"

#include "app/texts/DialogTexts.h"
#include "ui/qt/Artwork.h"
#include "ui/qt/DialogTextAccess.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/LocalText.h"
#include "ui/qt/PlainLabel.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <map>

namespace bootwell {

AboutDialog::AboutDialog(const InstallContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("aboutDialog"));
    CreateControls();
    PlaceControls();
    ReplaceTexts(DisplayTexts(DisplayTexts::LanguageFilePath(context)));
}

void AboutDialog::CreateControls()
{
    const auto builtIn = [](int control) { return BuiltInDialogText(AboutTexts, control); };
    setWindowTitle(FromLocal(builtIn(DialogText::Caption)));
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("aboutPicture"));
    picture_->setPixmap(Artwork::AboutPicture());
    version_ = MakePlainLabel(this, builtIn(IDC_VERSION), "version");
    copyright_ = MakePlainLabel(this, builtIn(IDC_COPYRIGHT), "copyright");
    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule_ = rule;
    okButton_ = new QPushButton(FromLocal(builtIn(OkButton)), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &AboutDialog::accept);
    okButton_->setFocus();
}

void AboutDialog::PlaceControls()
{
    const DialogUnits units(font());
    setFixedSize(units.Size(269, 83));
    // The picture keeps its own size, as a bitmap control does.
    picture_->setGeometry(QRect(QPoint(units.X(8), units.Y(15)), Artwork::AboutPictureSize));
    version_->setGeometry(units.Rect(48, 10, 214, 8));
    copyright_->setGeometry(units.Rect(48, 22, 214, 8));
    rule_->setGeometry(units.Rect(48, 51, 214, 1).adjusted(0, -1, 0, 1));
    okButton_->setGeometry(units.Rect(212, 59, 50, 14));
}

void AboutDialog::ReplaceTexts(const DisplayTexts& texts)
{
    const std::map<int, QWidget*> controls = {
        {IDC_VERSION, version_}, {IDC_COPYRIGHT, copyright_}, {OkButton, okButton_}};
    ReplaceDialogTexts(texts, AboutSection, AboutTexts, DialogTextAccessOf(*this, controls));
}

}  // namespace bootwell
