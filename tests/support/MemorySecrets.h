/*
 * Keeps secrets in a hash under service and key joined, and counts reads and writes so that a test
 * can check how often the store was used.
 */
#pragma once

#include "store/PasswordVault.h"

#include <QHash>

// A secret store in memory, standing in for the keyring in widget tests.
class MemorySecrets : public glucalog::SecretBackend
{
public:
    bool read(const QString &service, const QString &key, std::optional<QString> &out, QString &) override
    {
        ++reads;
        const auto it = store.constFind(service + key);
        // An absent key is no failure: out is emptied and the call still succeeds.
        out = it == store.constEnd() ? std::nullopt : std::optional<QString>(*it);
        return true;
    }
    bool write(const QString &service, const QString &key, const QString &value, QString &) override
    {
        store.insert(service + key, value);
        ++writes;
        return true;
    }
    QHash<QString, QString> store;
    int reads = 0;
    int writes = 0;
};
