#pragma once

#include "app/texts/DisplayTexts.h"
#include "install/ServerInstall.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace bootwell {

// The About box: the product's picture, version and copyright, in the
// language the server was installed in.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(const InstallContext& context, QWidget* parent = nullptr);

private:
    void CreateControls();
    void PlaceControls();
    void ReplaceTexts(const DisplayTexts& texts);

    QLabel* picture_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* copyright_ = nullptr;
    QWidget* rule_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

}  // namespace bootwell
