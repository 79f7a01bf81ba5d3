// icon-renderer ASSETS: writes ASSETS/app.ico (icon group 101: 16, 20, 24, 32, 40, 48, 64,
// 128 and 256 px), ASSETS/tray.ico and ASSETS/icons/hicolor/NxN/apps/orvik-hub.png, all
// painted from the brand mark with the hub vessel (the tray icon on a disc of its own).
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvik;

namespace {

QByteArray png(int size) {
    // Painted at the icon's own size, so the mark picks the size class that suits it
    // (flat below 24 px, the glow from 48 px).
    QImage image = MarkPainter::render(OvVessel::hub, size, 1.0).convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The tray's own rendering: the mark's arch and core in light on an opaque crimson disc
// with a deep rim. A tray panel may be black, white or anything between; the translucent
// brand mark drowns on both at 16 px, an opaque disc reads on all of them.
QByteArray trayPng(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double rim = std::max(1.0, s / 20);
    const QPointF centre(s / 2, s / 2);
    const double radius = s / 2 - rim / 2;
    p.setPen(QPen(QColor::fromRgba(OvColor::primaryDeep), rim));
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor::fromRgba(OvColor::primaryHover));
    fill.setColorAt(1, QColor::fromRgba(OvColor::primary));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);

    // The arch and its core in the mark's own units (arch 27..73 wide, 25..84 high), scaled
    // to fill the disc and centred in it.
    const double k = 0.8 * s / 100;
    auto at = [&](double x, double y) { return QPointF(s / 2 + (x - 50) * k, s / 2 + (y - 54.5) * k); };
    QPainterPath arch;
    arch.moveTo(at(27, 84));
    arch.lineTo(at(27, 48));
    const QPointF topLeft = at(27, 25);
    arch.arcTo(QRectF(topLeft, at(73, 71)), 180, -180);
    arch.lineTo(at(73, 84));
    const QColor light = QColor::fromRgba(OvColor::onSurface);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(light, std::max(1.5, 12 * k), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arch);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    const double core = std::max(1.1, 8 * k);
    p.drawEllipse(at(50, 62), core, core);
    p.end();
    return encodePng(image.convertToFormat(QImage::Format_ARGB32));
}

// An .ico with PNG-compressed 32-bit images (read by Windows Vista and later).
bool writeIco(const QString& path, const std::vector<int>& sizes, QByteArray (*render)(int) = png) {
    QByteArray out;
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    std::vector<QByteArray> images;
    for (int size : sizes)
        images.push_back(render(size));
    u16(0);
    u16(1);
    u16(static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0)); // palette
        out.append(char(0));
        u16(1);  // planes
        u16(32); // bits per pixel
        u32(static_cast<quint32>(images[i].size()));
        u32(offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon-renderer ASSETS\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    bool ok = writeIco(assets.filePath(QStringLiteral("app.ico")), {16, 20, 24, 32, 40, 48, 64, 128, 256});
    ok = writeIco(assets.filePath(QStringLiteral("tray.ico")), {16, 20, 24, 32, 40, 48, 64}, trayPng) && ok;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = assets.filePath(QStringLiteral("icons/hicolor/%1x%1/apps").arg(size));
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/orvik-hub.png"));
        ok = file.open(QIODevice::WriteOnly) && file.write(png(size)) > 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "could not write the icons\n");
        return 1;
    }
    std::printf("icons written to %s\n", argv[1]);
    return 0;
}
