#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace glucalog {

class IdentifyCodeBoxes;

// The main program's settings file for the tool's folder, found as the program
// and glucalog-cli find it.
QString idCodeSettingsFile(const QString &programDir);

// The identify-code tool's one window: three one-character boxes and Save,
// which writes the code into the settings file given here.
class IdCodeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IdCodeWindow(const QString &settingsFile, QWidget *parent = nullptr);

    const QString &settingsFile() const { return m_settingsFile; }
    // ed1 + ed2 + ed3; an empty box makes the code shorter.
    QString code() const;

    // Shows a failed write; a modal box by default, replaceable so that nothing blocks.
    std::function<void(const QString &message)> showError;

    QLabel *l1 = nullptr;
    QLabel *l2 = nullptr;
    QLineEdit *ed1 = nullptr;
    QLineEdit *ed2 = nullptr;
    QLineEdit *ed3 = nullptr;
    QPushButton *btn1 = nullptr;

public slots:
    void btn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the key is handled before it reaches the edit.
    bool ed1KeyPress(QObject *edit, const QKeyEvent *event);
    QLineEdit *makeCodeEdit(QChar initial, QFrame **box);
    void centreOnScreen();

    QString m_settingsFile;
    IdentifyCodeBoxes *m_codeBoxes = nullptr;
};

} // namespace glucalog
