#include "app/texts/DialogTexts.h"
#include "tools/devkit/ScratchFolder.h"
#include "ui/qt/AboutDialog.h"
#include "ui/qt/Artwork.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace bootwell::test {

class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { install_ = std::make_unique<ScratchFolder>(); }
    void cleanup() { install_.reset(); }

    void showsBuiltInTextsWithoutALanguageFile();
    void textsComeFromSectionInitAbout();
    void okAndEscapeCloseIt();

private:
    InstallContext Context() const { return {install_->Dir(), "localhost", "127.0.0.1", "english", PrimaryDomain{}}; }
    static QString Text(AboutDialog& dialog, const char* name)
    {
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<missing>");
    }
    static QPushButton* OkButton(AboutDialog& dialog)
    {
        return dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    }

    std::unique_ptr<ScratchFolder> install_;
};

void AboutDialogTest::showsBuiltInTextsWithoutALanguageFile()
{
    // A language file of another section changes nothing here.
    install_->WriteFile("language/english.ini", "[InitSetup]\r\ncaption=Assistant\r\n");
    AboutDialog dialog(Context());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(Text(dialog, "version"), QStringLiteral("Initialize Wizard Tool V2.4(Build 0530)"));
    QCOMPARE(Text(dialog, "copyright"), QString::fromLatin1(BuiltInDialogText(AboutTexts, IDC_COPYRIGHT).data()));
    QCOMPARE(OkButton(dialog)->text(), QStringLiteral("OK"));
    QVERIFY(OkButton(dialog)->isDefault());
    auto* picture = dialog.findChild<QLabel*>(QStringLiteral("aboutPicture"));
    QVERIFY(picture != nullptr);
    QCOMPARE(picture->pixmap().size(), Artwork::AboutPictureSize);
}

void AboutDialogTest::textsComeFromSectionInitAbout()
{
    install_->WriteFile("language/english.ini",
                        "[InitAbout]\r\ncaption=Info\r\nversion=Tool & Co V9\r\ncopyright=(C) Someone\r\n"
                        "right=All rights kept\r\nclose=Fertig\r\n");
    AboutDialog dialog(Context());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(Text(dialog, "version"), QStringLiteral("Tool & Co V9"));
    QCOMPARE(Text(dialog, "copyright"), QStringLiteral("(C) Someone"));
    QCOMPARE(OkButton(dialog)->text(), QStringLiteral("Fertig"));
    // The box has no line for "right".
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        QVERIFY(!label->text().contains(QStringLiteral("rights kept")));
    }
}

void AboutDialogTest::okAndEscapeCloseIt()
{
    AboutDialog dialog(Context());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

}  // namespace bootwell::test

QTEST_MAIN(bootwell::test::AboutDialogTest)
#include "AboutDialogTest.moc"
