#pragma once

#include <QString>
#include <QStringList>

namespace glucalog::cli {

// A JSON object whose keys keep the order they are added in.
class JsonObject
{
public:
    JsonObject &add(const QString &key, const QString &text);
    JsonObject &add(const QString &key, const char *text) { return add(key, QString::fromUtf8(text)); }
    JsonObject &add(const QString &key, bool value);
    JsonObject &add(const QString &key, int value);
    JsonObject &add(const QString &key, double value);
    // value is already JSON (an array or an object).
    JsonObject &addRaw(const QString &key, const QString &json);
    QString toString() const { return QLatin1Char('{') + m_members.join(QLatin1Char(',')) + QLatin1Char('}'); }

private:
    QStringList m_members;
};

QString jsonString(const QString &text);

} // namespace glucalog::cli
