#include "ui/qt/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace bootwell {

namespace {

const QColor DeepBlue(0x1f, 0x3d, 0x5c);
const QColor Teal(0x4f, 0x9d, 0xa6);
const QColor PaleTeal(0xb8, 0xdf, 0xe0);
const QColor Paper(0xfb, 0xfa, 0xf5);
const QColor PaperShade(0xd9, 0xe2, 0xe6);
const QColor Gold(0xf0, 0xb9, 0x3a);
const QColor DarkGold(0xa8, 0x74, 0x10);

QPixmap TransparentPixmap(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void FillCalmGradient(QPainter& painter, const QRectF& area, qreal radius)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, DeepBlue);
    gradient.setColorAt(1.0, Teal);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, radius, radius);
}

// A bell in a unit square, mapped onto `box`.
void DrawBell(QPainter& painter, const QRectF& box, qreal lineWidth)
{
    QPainterPath body;
    body.moveTo(0.5, 0.10);
    body.cubicTo(0.26, 0.10, 0.21, 0.30, 0.21, 0.50);
    body.lineTo(0.19, 0.66);
    body.cubicTo(0.17, 0.75, 0.06, 0.78, 0.06, 0.84);
    body.lineTo(0.94, 0.84);
    body.cubicTo(0.94, 0.78, 0.83, 0.75, 0.81, 0.66);
    body.lineTo(0.79, 0.50);
    body.cubicTo(0.79, 0.30, 0.74, 0.10, 0.5, 0.10);
    body.closeSubpath();

    QTransform toBox;
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width(), box.height());

    QLinearGradient shine(box.topLeft(), box.topRight());
    shine.setColorAt(0.0, Gold.lighter(130));
    shine.setColorAt(0.6, Gold);
    shine.setColorAt(1.0, DarkGold);
    painter.setPen(lineWidth > 0 ? QPen(DarkGold, lineWidth) : QPen(Qt::NoPen));
    painter.setBrush(shine);
    painter.drawPath(toBox.map(body));

    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkGold);
    const qreal knob = box.width() * 0.06;
    painter.drawEllipse(QPointF(box.left() + box.width() * 0.5, box.top() + box.height() * 0.08), knob, knob);
    const qreal clapper = box.width() * 0.09;
    painter.drawEllipse(QPointF(box.left() + box.width() * 0.5, box.top() + box.height() * 0.9), clapper, clapper);
}

void DrawEnvelope(QPainter& painter, const QRectF& area, qreal lineWidth)
{
    const qreal radius = area.height() * 0.08;
    QLinearGradient paper(area.topLeft(), area.bottomLeft());
    paper.setColorAt(0.0, Paper);
    paper.setColorAt(1.0, PaperShade);
    painter.setPen(QPen(DeepBlue.darker(120), lineWidth));
    painter.setBrush(paper);
    painter.drawRoundedRect(area, radius, radius);

    // The flap and the two folds meeting under it.
    const QPointF middle(area.center().x(), area.top() + area.height() * 0.58);
    QPen fold(DeepBlue.lighter(150), lineWidth);
    fold.setJoinStyle(Qt::RoundJoin);
    fold.setCapStyle(Qt::RoundCap);
    painter.setPen(fold);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = lineWidth;
    painter.drawPolyline(QPolygonF{QPointF(area.left() + inset, area.top() + inset), middle,
                                   QPointF(area.right() - inset, area.top() + inset)});
    painter.drawLine(QPointF(area.left() + inset, area.bottom() - inset),
                     QPointF(area.left() + area.width() * 0.4, area.top() + area.height() * 0.5));
    painter.drawLine(QPointF(area.right() - inset, area.bottom() - inset),
                     QPointF(area.right() - area.width() * 0.4, area.top() + area.height() * 0.5));
}

// The round gold-rimmed badge with the bell, as it sits on the envelope's
// corner in every picture.
void DrawBellBadge(QPainter& painter, QPointF centre, qreal radius, qreal lineWidth)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
    glow.setColorAt(1.0, PaleTeal);
    painter.setPen(QPen(Gold, lineWidth));
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
    const qreal bell = radius * 1.2;
    DrawBell(painter, QRectF(centre.x() - bell / 2, centre.y() - bell / 2, bell, bell), lineWidth / 2);
}

// Arcs spreading from the badge, as from a ringing bell.
void DrawRings(QPainter& painter, QPointF centre, qreal radius, int count)
{
    painter.setBrush(Qt::NoBrush);
    for (int i = 1; i <= count; ++i) {
        const qreal r = radius + i * radius * 0.45;
        QColor colour = PaleTeal;
        colour.setAlphaF(0.55f - 0.12f * static_cast<float>(i));
        painter.setPen(QPen(colour, radius * 0.12, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        painter.drawArc(arc, 20 * 16, 70 * 16);
    }
}

void DrawWordmark(QPainter& painter, const QRectF& area)
{
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(static_cast<int>(area.height() * 0.5));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(255, 255, 255, 230));
    const QRectF top(area.left(), area.top(), area.width(), area.height() * 0.62);
    painter.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Bellwick"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setStyleHint(QFont::SansSerif);
    subtitle.setPixelSize(static_cast<int>(area.height() * 0.22));
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, area.height() * 0.06);
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 255, 180));
    const QRectF bottom(area.left(), top.bottom() + area.height() * 0.06, area.width(), area.height() * 0.32);
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("MAIL SERVER"));
}

void DrawIcon(QPainter& painter, int side)
{
    const qreal s = side;
    FillCalmGradient(painter, QRectF(0, 0, s, s), s * 0.18);
    if (side <= 16) {
        // Too small for the badge: the envelope with a gold corner dot.
        DrawEnvelope(painter, QRectF(2.5, 4.5, 11, 8), 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Gold);
        painter.drawEllipse(QPointF(12, 4.5), 3, 3);
        return;
    }
    DrawEnvelope(painter, QRectF(s * 0.1, s * 0.34, s * 0.64, s * 0.46), s / 32);
    DrawBellBadge(painter, QPointF(s * 0.7, s * 0.32), s * 0.22, s / 32);
}

}  // namespace

QPixmap Artwork::SetupPicture(QSize size)
{
    QPixmap pixmap = TransparentPixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    FillCalmGradient(painter, QRectF(QPointF(0, 0), QSizeF(size)), 0);

    // The motif is laid out on the design size and kept in proportion.
    const qreal scale =
        std::min(qreal(size.width()) / SetupPictureSize.width(), qreal(size.height()) / SetupPictureSize.height());
    painter.translate((size.width() - SetupPictureSize.width() * scale) / 2,
                      (size.height() - SetupPictureSize.height() * scale) / 2);
    painter.scale(scale, scale);

    // Soft light from the upper left.
    QRadialGradient light(QPointF(30, 40), 150);
    light.setColorAt(0.0, QColor(255, 255, 255, 60));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawRect(QRectF(-20, -20, 204, 352));

    const QPointF badge(118, 118);
    DrawRings(painter, badge, 24, 3);
    DrawEnvelope(painter, QRectF(24, 126, 106, 72), 2);
    DrawBellBadge(painter, badge, 24, 2);
    DrawWordmark(painter, QRectF(8, 232, 148, 44));
    return pixmap;
}

QPixmap Artwork::AboutPicture()
{
    QPixmap pixmap = TransparentPixmap(AboutPictureSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    FillCalmGradient(painter, QRectF(0.5, 0.5, 50, 36), 5);
    DrawEnvelope(painter, QRectF(6.5, 12.5, 28, 19), 1);
    DrawBellBadge(painter, QPointF(35, 13), 9, 1);
    return pixmap;
}

QPixmap Artwork::Icon(int side)
{
    QPixmap pixmap = TransparentPixmap(QSize(side, side));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawIcon(painter, side);
    painter.end();
    return pixmap;
}

QIcon Artwork::AppIcon()
{
    QIcon icon;
    for (const int side : {16, 32, 48}) {
        icon.addPixmap(Icon(side));
    }
    return icon;
}

}  // namespace bootwell
