#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

namespace glucalog {

class TextTable;

struct KeyEntry
{
    QString keys;
    QString action;
};

// The keys that work in the window as it is shown: each shown button's key with
// the button's name, in the order the buttons were made (the left column first),
// then the keys every screen shares; the report adds its page keys.
QVector<KeyEntry> shownKeys(const QWidget *window, const TextTable &texts, bool reportShown);

// The short list of keys F1 shows: a table of two columns that Escape, Enter or F1 closes.
class KeyListDialog : public QDialog
{
    Q_OBJECT

public:
    KeyListDialog(const QVector<KeyEntry> &keys, const TextTable &texts, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace glucalog
