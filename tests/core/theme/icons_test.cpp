/*
 * Reads two .ico files and checks which image sizes they hold. icoSizes() walks the icon's
 * directory and returns the sizes in file order, or an empty list if the header or one of the
 * images is wrong, so a bad file fails the caller's check. The application icon is read from the
 * source tree, the tray icon from the embedded resources.
 */
#include "core/theme/fonts.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace orvik {
namespace {

// The sizes of an .ico's images, each checked to decode to its announced size.
std::vector<int> icoSizes(const QByteArray& ico) {
    std::vector<int> sizes;
    // The header is three little-endian 16-bit numbers: a reserved one, the type, which is 1 for
    // icons, and the image count. Directory entries of 16 bytes each follow.
    if (ico.size() < 6 || qFromLittleEndian<quint16>(ico.constData() + 2) != 1)
        return sizes;
    const int count = qFromLittleEndian<quint16>(ico.constData() + 4);
    for (int i = 0; i < count; ++i) {
        const char* entry = ico.constData() + 6 + 16 * i;
        // The width has one byte, so 256 is stored as 0. The cast matters where char is signed:
        // 128 would otherwise read as -128.
        const int size = static_cast<unsigned char>(entry[0]) == 0 ? 256 : static_cast<unsigned char>(entry[0]);
        const quint32 bytes = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        if (offset + bytes > static_cast<quint32>(ico.size()))
            return {};
        // Only PNG images pass; data in another format gives a null image, whose size cannot
        // match.
        const QImage image = QImage::fromData(ico.mid(offset, bytes), "PNG");
        if (image.size() != QSize(size, size) || !image.hasAlphaChannel())
            return {};
        sizes.push_back(size);
    }
    return sizes;
}

TEST(Icons, ApplicationIconHasTheSizesOfGroup101) {
    QFile file(QStringLiteral(ORVIK_SOURCE_DIR "/assets/app.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing vectors checks the order of the images as well as their sizes.
    EXPECT_EQ(icoSizes(file.readAll()), (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
}

TEST(Icons, TrayIconIsAnEmbeddedAsset) {
    OvFonts::load(); // registers the module's resources
    QFile file(QStringLiteral(":/assets/tray.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<int> sizes = icoSizes(file.readAll());
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), 16);
    EXPECT_EQ(sizes.back(), 64);
}

} // namespace
} // namespace orvik
