/*
 * Checks the reader that picks the PNG images out of an .ico file, and the icon built from them.
 * Most input is made in memory by ico(), which writes a correct directory unless a test forces a
 * wrong offset, length, type or count. The embedded tray icon serves as the real sample.
 */
#include "features/background/ico_icon.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// Gives an empty array when the resource cannot be opened, which then fails the comparison of
// sizes.
QByteArray asset() {
    QFile f(QStringLiteral(":/assets/tray.ico"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An .ico of the given entries (width, data); offsets follow the directory unless forced.
struct Entry {
    // Stored in a single byte, where 0 means 256.
    int width;
    QByteArray data;
    qint64 offset = -1;
    qint64 length = -1;
};
// The layout is a 6-byte header, 16 bytes for each entry, then the data. Two entries with the
// 12-byte png put the first image at 6 + 32 = 38 and the second at 50.
QByteArray ico(const std::vector<Entry>& entries, int type = 1, int count = -1) {
    QByteArray out(6 + 16 * int(entries.size()), '\0');
    auto* d = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<quint16>(0, d);
    qToLittleEndian<quint16>(quint16(type), d + 2);
    qToLittleEndian<quint16>(quint16(count < 0 ? int(entries.size()) : count), d + 4);
    QByteArray body;
    for (size_t i = 0; i < entries.size(); ++i) {
        uchar* e = reinterpret_cast<uchar*>(out.data()) + 6 + 16 * i;
        e[0] = uchar(entries[i].width);
        qToLittleEndian<quint32>(quint32(entries[i].length >= 0 ? entries[i].length : entries[i].data.size()), e + 8);
        // body holds just the data of earlier entries here, so the sum is where this entry's data
        // will begin.
        const qint64 at = entries[i].offset >= 0 ? entries[i].offset : out.size() + body.size();
        qToLittleEndian<quint32>(quint32(at), e + 12);
        body += entries[i].data;
    }
    return out + body;
}

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "rest";
// The explicit length keeps the zero bytes, at which a plain C string would end.
const QByteArray bmp = QByteArray("\x28\0\0\0bitmap", 10);

} // namespace

TEST(IcoPngImages, ReadsPngEntriesAndSkipsWhatItCannotTrust) {
    struct Case {
        const char* name;
        QByteArray file;
        std::vector<int> widths;
    };
    // A damaged entry costs only itself, a damaged header or directory the whole file. In the
    // wrap-around case the file has 22 + 12 = 34 bytes; offset 40 plus length 0xFFFFFFF0 is 24 in
    // 32 bits and would seem to fit, so the sum needs a wider type. A directory of 40 entries
    // would need 646 bytes.
    const Case cases[] = {
        {"two PNG entries", ico({{16, png}, {0, png}}), {16, 256}},
        {"a bitmap entry among them is left out", ico({{16, bmp}, {32, png}}), {32}},
        {"an entry reaching past the end", ico({{16, png}, {32, png, -1, 1000}}), {16}},
        {"an offset past the end", ico({{16, png, 5000}}), {}},
        {"a length that wraps around", ico({{16, png, 40, 0xFFFFFFF0}}), {}},
        {"not an icon (type 2, a cursor)", ico({{16, png}}, 2), {}},
        {"a directory longer than the file", ico({{16, png}}, 1, 40), {}},
        {"empty", QByteArray(), {}},
        {"a header only", QByteArray("\0\0\1\0", 4), {}},
    };
    for (const Case& c : cases) {
        std::vector<int> widths;
        for (const IcoPng& image : icoPngImages(c.file))
            widths.push_back(image.width);
        EXPECT_EQ(widths, c.widths) << c.name;
    }
}

TEST(IcoPngImages, TheTrayIconAssetIsSevenPngSizes) {
    std::vector<int> widths;
    for (const IcoPng& image : icoPngImages(asset()))
        widths.push_back(image.width);
    EXPECT_EQ(widths, (std::vector<int>{16, 20, 24, 32, 40, 48, 64}));
}

#ifdef __linux__
// The point of reading the file ourselves: the toolkit's reader would load every image
// plugin (GIF, JPEG, SVG, ...) to identify the PNG entries.
TEST(IconFromIco, DecodesTheTrayIconWithoutLoadingImagePlugins) {
    const QIcon icon = iconFromIco(QStringLiteral(":/assets/tray.ico"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 7);
    // Asks for real pixels, so decoding has happened before the list of mapped files is read.
    EXPECT_FALSE(icon.pixmap(64, 64).toImage().isNull());
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    // The maps file names each library mapped into the process, and Qt keeps its image plugins in
    // a directory called imageformats.
    EXPECT_FALSE(maps.readAll().contains("imageformats/"));
}
#endif
