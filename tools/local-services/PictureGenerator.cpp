/*
 * Draws a picture whose size, colours and spots all come from a SHA-256 digest of its key, with up
 * to two initials of the caption on top. Each feature reads its own digest bytes: byte 0 the size,
 * 1 to 5 the gradient, 6 to 20 the spots. Changing which byte feeds what changes the existing
 * pictures. The encoder draws afresh on each call and keeps nothing.
 */
#include "local-services/PictureGenerator.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumora::services {

namespace {

QByteArray digest(const QString& key)
{
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
}

// The cast keeps bytes from 128 upwards positive where char is signed; a negative value would
// spoil the sizes and colours built on it.
int byteAt(const QByteArray& bytes, int index)
{
    return static_cast<unsigned char>(bytes.at(index % bytes.size()));
}

} // namespace

QSize PictureGenerator::sizeFor(const QString& key)
{
    if (key.endsWith(QLatin1String("-large"))) {
        return {1600, 1000};
    }
    static const QSize sizes[] = {{300, 300}, {400, 300}, {240, 320}, {500, 500}, {320, 240}};
    return sizes[byteAt(digest(key), 0) % 5];
}

QImage PictureGenerator::picture(const QString& key, const QString& caption)
{
    const QByteArray bytes = digest(key);
    const QSize size = sizeFor(key);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Scaling keeps the hue within 0 to 359: byte 128 gives 180, byte 255 gives 359. Saturation
    // and value stay between 120 and 239.
    const QColor from = QColor::fromHsv(byteAt(bytes, 1) * 359 / 255, 140 + byteAt(bytes, 2) % 100, 120 + byteAt(bytes, 3) % 120);
    // The second hue lies 60 to 179 degrees further on, so the two ends of the gradient differ
    // clearly.
    const QColor to = QColor::fromHsv((from.hue() + 60 + byteAt(bytes, 4) % 120) % 360, 160, 60 + byteAt(bytes, 5) % 80);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);

    for (int i = 0; i < 5; ++i) {
        const int x = byteAt(bytes, 6 + 3 * i) * size.width() / 255;
        const int y = byteAt(bytes, 7 + 3 * i) * size.height() / 255;
        // The radius grows with the shorter side: at 300 x 300 it runs from 20 to 147. Spots near
        // an edge are cut off by it.
        const int r = 20 + byteAt(bytes, 8 + 3 * i) * std::min(size.width(), size.height()) / 600;
        QColor spot = QColor::fromHsv((from.hue() + 180) % 360, 90, 240);
        spot.setAlpha(70);
        painter.setPen(Qt::NoPen);
        painter.setBrush(spot);
        painter.drawEllipse(QPoint(x, y), r, r);
    }

    QString initials;
    QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A leading "the" is dropped only when another word remains: "The Quiet Rivers" gives QR,
    // "The" alone gives T.
    if (words.size() > 1 && words.first().compare(QLatin1String("the"), Qt::CaseInsensitive) == 0) {
        words.removeFirst();
    }
    for (const QString& word : words) {
        if (initials.size() < 2 && word.at(0).isLetterOrNumber()) {
            initials += word.at(0).toUpper();
        }
    }
    if (!initials.isEmpty()) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::min(size.width(), size.height()) * 2 / 5);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 220));
        painter.drawText(image.rect(), Qt::AlignCenter, initials);
    }
    // Painting must be finished before the image is handed on.
    painter.end();
    return image;
}

QByteArray PictureGenerator::encoded(const QString& key, const QString& caption, Encoding encoding)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // 85 is the JPEG quality; -1 leaves PNG at Qt's default.
    const bool written = picture(key, caption).save(&buffer, encoding == Encoding::Jpeg ? "JPEG" : "PNG", encoding == Encoding::Jpeg ? 85 : -1);
    return written ? bytes : QByteArray();
}

} // namespace lumora::services
