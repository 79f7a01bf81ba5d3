#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <vector>

namespace orvik {

// The PNG images inside an .ico file, in the file's order, each with its width. Entries that
// are not PNG (old bitmap ones) or that point outside the data are left out.
struct IcoPng {
    int width = 0;
    QByteArray png;
};
std::vector<IcoPng> icoPngImages(const QByteArray& ico);

// The icon of an .ico file whose images are PNG, decoded as PNG directly: the toolkit's own
// .ico reader probes every image plugin it has (loading each) to find out what its entries
// are. Other .ico files go through the toolkit.
QIcon iconFromIco(const QString& path);

} // namespace orvik
