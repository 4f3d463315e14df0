/*
 * Builds JSON text piece by piece. Each typed add() turns its value into JSON and hands it to
 * addRaw, which stores one finished "key":value member and returns the object for chaining. Keys
 * are escaped too, but repeated ones are not merged.
 */
#include "cli/JsonWriter.h"

namespace glucalog::cli {

QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

JsonObject &JsonObject::add(const QString &key, const QString &text)
{
    return addRaw(key, jsonString(text));
}

JsonObject &JsonObject::add(const QString &key, bool value)
{
    return addRaw(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

JsonObject &JsonObject::add(const QString &key, int value)
{
    return addRaw(key, QString::number(value));
}

JsonObject &JsonObject::add(const QString &key, double value)
{
    // Up to nine significant digits: 0.1 stays 0.1, a third becomes 0.333333333.
    return addRaw(key, QString::number(value, 'g', 9));
}

JsonObject &JsonObject::addRaw(const QString &key, const QString &json)
{
    m_members.append(jsonString(key) + QLatin1Char(':') + json);
    return *this;
}

} // namespace glucalog::cli
