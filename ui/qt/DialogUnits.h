#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace bootwell {

// Converts the dialog-unit geometry of the dialog templates to pixels for
// a font: a horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height, so the controls grow with
// the font and texts keep their room.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int alphabet =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        charWidth_ = (alphabet / 26 + 1) / 2;
        charHeight_ = metrics.height();
    }

    int X(int units) const { return Scale(units, charWidth_, 4); }
    int Y(int units) const { return Scale(units, charHeight_, 8); }

    // Both corners are converted, so neighbouring controls meet exactly.
    QRect Rect(int x, int y, int width, int height) const
    {
        return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
    }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    static int Scale(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

    int charWidth_ = 0;
    int charHeight_ = 0;
};

}  // namespace bootwell
