#include "ui/qt/PlainLabel.h"

#include "ui/qt/LocalText.h"

namespace bootwell {

QLabel* MakePlainLabel(QWidget* parent, std::string_view text, const char* name)
{
    auto* label = new QLabel(FromLocal(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace bootwell
