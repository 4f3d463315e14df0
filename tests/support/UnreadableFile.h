#pragma once

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes an existing file unreadable while the guard lives: mode 000, and this
// thread runs without the capabilities that let root read such a file anyway
// (tests run as root in containers).
class UnreadableFile
{
public:
    explicit UnreadableFile(const QString &path) : m_path(path)
    {
        QFile::setPermissions(m_path, {});
        setOverride(false);
    }
    ~UnreadableFile()
    {
        setOverride(true);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;

private:
    static void setOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        constexpr unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (on)
            data[0].effective |= bits & data[0].permitted;
        else
            data[0].effective &= ~bits;
        syscall(SYS_capset, &header, data);
    }

    QString m_path;
};
