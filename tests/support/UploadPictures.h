#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace glucalog::test {

// Pictures to upload, of different sizes with every byte value in them, named
// with a blank and both kinds of quote.
class UploadPictures
{
public:
    explicit UploadPictures(int count = 3, int unit = 20000)
    {
        for (int n = 1; n <= count; ++n) {
            QByteArray bytes;
            for (int i = 0; i < unit * n; ++i)
                bytes.append(char((i * 7 + n) & 0xff));
            const QString path = dir.filePath(name(n));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            files << path;
            contents << bytes;
        }
    }
    static QString name(int n) { return QStringLiteral("7 Kim \"O'Neil\"_20261215_%1.jpg").arg(n); }

    QTemporaryDir dir;
    QStringList files;
    QList<QByteArray> contents;
};

} // namespace glucalog::test
