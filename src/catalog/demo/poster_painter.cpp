/*
 * Paints a 320×440 poster into a QImage and returns it as PNG bytes. When no valid colour or no
 * pattern is given, the title's MD5 hash picks the hue or the pattern, so a title always maps to
 * the same poster. drawPattern lays the pattern and a darkening foot over the base fill, and the
 * title is then written over the lower half with a drop shadow.
 */
#include "catalog/demo/poster_painter.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace velmor::demo {
namespace {

constexpr int width = 320;
constexpr int height = 440;

quint32 titleHash(const QString& title)
{
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Md5);
    // The first four digest bytes, read big-endian as one 32-bit number.
    return quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8
           | quint32(quint8(digest[3]));
}

void drawPattern(QPainter& p, const QString& pattern, const QColor& base)
{
    const QColor light = base.lighter(135);
    const QColor dark = base.darker(140);
    if (pattern == QLatin1String("bars")) {
        const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        for (int i = 0; i < 7; ++i) {
            QColor c = bars[i];
            c.setAlpha(150);
            // Each bar is one pixel wider than width / 7, so integer division leaves no gap: the
            // last bar starts at 6 * 320 / 7 = 274 and reaches 320.
            p.fillRect(QRect(i * width / 7, 0, width / 7 + 1, height * 2 / 3), c);
        }
    } else if (pattern == QLatin1String("stripes")) {
        p.setPen(QPen(light, 18));
        // Starting at -height lets these 45° lines, each rising by height over a run of height,
        // reach the left corners too.
        for (int x = -height; x < width; x += 48)
            p.drawLine(x, height, x + height, 0);
    } else if (pattern == QLatin1String("grid")) {
        p.setPen(QPen(light, 3));
        for (int x = 20; x < width; x += 40)
            p.drawLine(x, 0, x, height);
        for (int y = 20; y < height; y += 40)
            p.drawLine(0, y, width, y);
    } else {
        // Every name other than the three above, "circles" included, draws these rings.
        p.setPen(QPen(light, 6));
        for (int r = 30; r < 400; r += 36)
            p.drawEllipse(QPoint(width / 2, height / 3), r, r);
    }
    // A darker foot keeps the title readable over any pattern.
    QLinearGradient foot(0, height / 2, 0, height);
    foot.setColorAt(0, Qt::transparent);
    foot.setColorAt(1, dark);
    p.fillRect(QRect(0, height / 2, width, height / 2), foot);
}

} // namespace

QByteArray paintPoster(const QString& title, const QString& colour, const QString& pattern)
{
    const quint32 hash = titleHash(title);
    QColor base(colour);
    // QColor reads an empty or unparseable name as invalid, and the hue then comes from the hash:
    // hash 1000 gives hue 280.
    if (!base.isValid())
        base = QColor::fromHsv(int(hash % 360), 150, 190);
    QString kind = pattern;
    if (kind.isEmpty())
        kind = QString::fromLatin1(posterPatterns[(hash >> 9) % std::size(posterPatterns)]);

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPattern(p, kind, base);

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    const QRect textBox(18, height / 2, width - 36, height / 2 - 24);
    p.setPen(QColor(0, 0, 0, 160));
    // The shadow copy goes first, two pixels down and right, so the white title drawn over it
    // stands out.
    p.drawText(textBox.translated(2, 2), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, title);
    p.setPen(Qt::white);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, title);
    p.end();

    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

} // namespace velmor::demo
