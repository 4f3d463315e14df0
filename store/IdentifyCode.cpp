#include "store/IdentifyCode.h"

#include "store/IniFile.h"

namespace glucalog {

bool isIdentifyCodeCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

QString defaultIdentifyCode()
{
    // The three characters the tool's edits start with, one per edit.
    return QStringLiteral("GLC");
}

void writeIdentifyCode(const QString &settingsFile, const QString &code)
{
    IniFile ini(settingsFile);
    // Lower case as the tool always wrote it; the main program matches sections
    // without regard to case, and an existing "[System]" section gets the key.
    ini.writeString(QStringLiteral("system"), QStringLiteral("HID"), code);
    ini.save();
}

} // namespace glucalog
