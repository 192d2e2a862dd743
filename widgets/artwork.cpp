#include "widgets/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <initializer_list>

namespace corvane {

namespace {

QPixmap Canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPainterPath ClosedPath(std::initializer_list<QPointF> nodes) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(nodes)));
    path.closeSubpath();
    return path;
}

} // namespace

QPixmap CorvaneLogo(int size) {
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x4A, 0x5E));
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 18, 18);

    // Habitat patches as soft blobs, the tree between their centres on top.
    const std::array<QPointF, 6> nodes{
        {{26, 30}, {52, 22}, {76, 38}, {34, 62}, {62, 70}, {80, 78}}};
    const std::array<std::pair<int, int>, 5> edges{{{0, 1}, {1, 2}, {0, 3}, {3, 4}, {4, 5}}};
    const std::array<QColor, 3> patchColours{
        {QColor(0x5C, 0x8D, 0x5A), QColor(0x7B, 0xA3, 0x6A), QColor(0x4E, 0x7D, 0x6E)}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        p.setBrush(patchColours[i % patchColours.size()]);
        p.drawEllipse(nodes[i], 13, 11);
    }
    p.setPen(QPen(QColor(0xF3, 0xE6, 0xB8), 3.5, Qt::SolidLine, Qt::RoundCap));
    for (const auto& [a, b] : edges)
        p.drawLine(nodes[a], nodes[b]);
    p.setPen(QPen(QColor(0x2F, 0x4A, 0x5E), 2));
    p.setBrush(QColor(0xF3, 0xE6, 0xB8));
    for (const QPointF& n : nodes)
        p.drawEllipse(n, 5, 5);
    return pixmap;
}

QIcon FolderGlyph() {
    QPixmap pixmap = Canvas(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath back = ClosedPath({{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 26}, {3, 26}});
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x2C), 1.2));
    p.setBrush(QColor(0xD9, 0xA8, 0x48));
    p.drawPath(back);
    p.setBrush(QColor(0xF0, 0xC4, 0x62));
    p.drawRoundedRect(QRectF(3, 14, 26, 12), 1.5, 1.5);
    return QIcon(pixmap);
}

QIcon ArrowGlyph(bool down) {
    QPixmap pixmap = Canvas(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (!down) {
        p.translate(32, 32);
        p.rotate(180);
    }
    const QPainterPath arrow =
        ClosedPath({{12, 4}, {20, 4}, {20, 16}, {27, 16}, {16, 28}, {5, 16}, {12, 16}});
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x7A), 1.2));
    p.setBrush(QColor(0x6F, 0xA8, 0xDC));
    p.drawPath(arrow);
    return QIcon(pixmap);
}

} // namespace corvane
