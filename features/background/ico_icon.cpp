/*
 * Reads the PNG images embedded in an .ico file and builds an icon from them. The parser checks
 * the header, the directory size and each entry's range before copying bytes, and the icon builder
 * decodes what it returns, falling back to the toolkit when nothing could be decoded.
 */
#include "features/background/ico_icon.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace orvik {

std::vector<IcoPng> icoPngImages(const QByteArray& ico) {
    std::vector<IcoPng> out;
    const auto* d = reinterpret_cast<const uchar*>(ico.constData());
    const qint64 size = ico.size();
    // ICONDIR: reserved 0, type 1 (icon), count; then 16 bytes per entry.
    if (size < 6 || qFromLittleEndian<quint16>(d) != 0 || qFromLittleEndian<quint16>(d + 2) != 1)
        return out;
    const int count = qFromLittleEndian<quint16>(d + 4);
    // The whole directory must fit: two entries need 6 + 2 * 16 = 38 bytes.
    if (6 + qint64(count) * 16 > size)
        return out;
    static const QByteArray pngMagic("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < count; ++i) {
        const uchar* e = d + 6 + i * 16;
        const qint64 length = qFromLittleEndian<quint32>(e + 8);
        const qint64 offset = qFromLittleEndian<quint32>(e + 12);
        // Testing the offset first keeps the subtraction from going negative. With 1000 bytes,
        // offset 900 and length 200, 200 exceeds the remaining 100 and the entry is skipped.
        if (length < pngMagic.size() || offset > size || length > size - offset)
            continue;
        QByteArray bytes = ico.mid(offset, length);
        if (!bytes.startsWith(pngMagic))
            continue;
        // The width is a single byte, so the format writes 256 as 0.
        out.push_back({e[0] == 0 ? 256 : e[0], std::move(bytes)});
    }
    return out;
}

QIcon iconFromIco(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QIcon icon;
    for (const IcoPng& image : icoPngImages(bytes)) {
        QBuffer buffer;
        buffer.setData(image.png);
        // Without auto-detection the toolkit's PNG reader is used as is; with it, every
        // plugin would first be asked whether it reads PNG better.
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage decoded = reader.read();
        if (!decoded.isNull())
            icon.addPixmap(QPixmap::fromImage(decoded));
    }
    return icon.isNull() ? QIcon(path) : icon;
}

} // namespace orvik
