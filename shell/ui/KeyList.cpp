/*
 * Collects the keys that work in a window and lists them in a small dialog. shownKeys() first
 * takes the shortcuts that belong to usable buttons, then adds fixed entries for the shared keys.
 * The dialog copies the result into its table when constructed, so a later change in the window
 * does not alter an open list.
 */
#include "shell/ui/KeyList.h"

#include "store/TextTable.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace glucalog {

namespace {
QString keyText(const QKeySequence &key)
{
    return key.toString(QKeySequence::NativeText);
}
} // namespace

QVector<KeyEntry> shownKeys(const QWidget *window, const TextTable &texts, bool reportShown)
{
    QVector<KeyEntry> keys;
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        const auto *button = qobject_cast<const QAbstractButton *>(shortcut->parent());
        // Only shortcuts whose parent is a button count. The main window's F1 shortcut has the
        // window as parent, so it is skipped here and added by hand below.
        if (!button || shortcut->key().isEmpty() || !button->isVisibleTo(window) || !button->isEnabled())
            continue;
        QString name = button->accessibleName();
        // Without an accessible name the caption serves, less its mnemonic marks: "&Save" is
        // listed as "Save".
        if (name.isEmpty())
            name = QString(button->text()).remove(QLatin1Char('&'));
        // A caption broken over two lines becomes one line, as simplified() turns line breaks into
        // single spaces.
        keys.append({keyText(shortcut->key()), name.simplified()});
    }
    const QString orKey = QStringLiteral(", ");
    keys.append({keyText(QKeySequence(Qt::Key_F1)), texts.text(TextLine::KeyHelp)});
    keys.append({keyText(QKeySequence(Qt::Key_Tab)) + orKey + keyText(QKeySequence(Qt::SHIFT | Qt::Key_Tab)),
                 texts.text(TextLine::KeyTab)});
    keys.append({keyText(QKeySequence(Qt::Key_Return)) + orKey + keyText(QKeySequence(Qt::Key_Space)),
                 texts.text(TextLine::KeyEnter)});
    keys.append({keyText(QKeySequence(Qt::Key_Up)) + QLatin1Char(' ') + keyText(QKeySequence(Qt::Key_Down))
                     + QLatin1Char(' ') + keyText(QKeySequence(Qt::Key_Left)) + QLatin1Char(' ')
                     + keyText(QKeySequence(Qt::Key_Right)),
                 texts.text(TextLine::KeyArrows)});
    if (reportShown)
        keys.append({keyText(QKeySequence(Qt::Key_PageUp)) + orKey + keyText(QKeySequence(Qt::Key_PageDown)),
                     texts.text(TextLine::KeyPages)});
    keys.append({keyText(QKeySequence(Qt::Key_Escape)), texts.text(TextLine::KeyEscape)});
    return keys;
}

KeyListDialog::KeyListDialog(const QVector<KeyEntry> &keys, const TextTable &texts, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("keyList"));
    setWindowTitle(texts.text(TextLine::KeysTitle));
    auto *table = new QTableWidget(int(keys.size()), 2, this);
    table->setObjectName(QStringLiteral("keyTable"));
    table->setAccessibleName(texts.text(TextLine::KeysTitle));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table instead of stepping from cell to cell.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setWordWrap(true);
    for (int row = 0; row < keys.size(); ++row) {
        auto *key = new QTableWidgetItem(keys[row].keys);
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        table->setItem(row, 0, key);
        table->setItem(row, 1, new QTableWidgetItem(keys[row].action));
    }
    // Measures the items, so it comes after the rows are filled; the last column then takes the
    // remaining width.
    table->resizeColumnToContents(0);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setCurrentCell(0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    // The height follows the row count up to 560: with rows of 30, ten keys give 340, while
    // eighteen would give 580 and are cut to 560, leaving the table to scroll.
    resize(560, std::min(560, 40 + int(keys.size()) * table->verticalHeader()->defaultSectionSize()));
}

// Escape is not handled here: it goes on to QDialog, which rejects the dialog.
void KeyListDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F1) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace glucalog
