// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

// Makes the PNG files that icon themes and software centres read from the icon's
// sources: the small sizes are bitmaps drawn pixel by pixel for their size (XPM) and
// are only converted, never scaled, since a scaled bitmap smears at 16 pixels; the
// large ones are the scalable drawing (SVG) rendered at that size. The size is
// checked because the PNG is installed into a folder named after it.

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QImage renderSvg(const QString &path, int size, QString *error)
{
    QSvgRenderer renderer;
    if (!renderer.load(path) || !renderer.isValid()) {
        *error = u"cannot read "_s + path + u" as SVG"_s;
        return {};
    }
    const QRectF box = renderer.viewBoxF();
    if (box.width() != box.height()) {
        *error = path + u" is not square"_s;
        return {};
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    // Qt's renderer skips what SVG Tiny does not have (filters, masks) without a
    // word; a drawing made only of such things would install an empty icon.
    for (int y = 0; y < size; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(line, line + size, [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    *error = path + u" renders to nothing at "_s + QString::number(size) + u" pixels"_s;
    return {};
}

QImage readBitmap(const QString &path, int size, QString *error)
{
    QImage image;
    if (!image.load(path, "XPM")) {
        *error = u"cannot read "_s + path + u" as XPM"_s;
        return {};
    }
    if (image.size() != QSize(size, size)) {
        *error = path + u" is "_s + QString::number(image.width()) + u'x' + QString::number(image.height())
                 + u", expected "_s + QString::number(size) + u'x' + QString::number(size);
        return {};
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INPUT.xpm|INPUT.svg OUTPUT.png SIZE\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&sizeOk);
    if (!sizeOk || size <= 0 || size > 1024) {
        std::fprintf(stderr, "%s: bad size \"%s\"\n", argv[0], argv[3]);
        return 2;
    }

    QString error;
    const QString kind = QFileInfo(input).suffix().toLower();
    QImage image;
    if (kind == u"svg")
        image = renderSvg(input, size, &error);
    else if (kind == u"xpm")
        image = readBitmap(input, size, &error);
    else
        error = input + u": expected an .xpm or .svg file"_s;
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error));
        return 1;
    }
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
