#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

// Points $XDG_CONFIG_HOME and $XDG_DATA_HOME at "config" and "data" below root
// while the guard lives: the user's folders of an installed program.
class XdgFolders
{
public:
    explicit XdgFolders(const QString &root)
        : m_config(qgetenv("XDG_CONFIG_HOME")), m_data(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QDir(root).filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", QDir(root).filePath(QStringLiteral("data")).toUtf8());
    }
    ~XdgFolders()
    {
        restore("XDG_CONFIG_HOME", m_config);
        restore("XDG_DATA_HOME", m_data);
    }
    XdgFolders(const XdgFolders &) = delete;
    XdgFolders &operator=(const XdgFolders &) = delete;

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QByteArray m_config;
    QByteArray m_data;
};
