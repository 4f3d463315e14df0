#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>

namespace glucalog {

class AppContext;

// A screen shown inside the main window's screen area: borderless, filling the
// area, painting its background picture (plain when the picture library is missing).
class ScreenForm : public QWidget
{
    Q_OBJECT

public:
    ScreenForm(AppContext &ctx, const QString &pictureName, QWidget *parent = nullptr);

    // The heading in the picture's top band, in the user's language.
    QString headerText() const;

protected:
    // The screen's heading, top left under the picture's band.
    QLabel *createTitle();
    void paintEvent(QPaintEvent *event) override;

    AppContext &m_ctx;
    QImage img1; // decoded at the first paint

private:
    QString m_pictureName;
    bool m_pictureTried = false;
    int m_headerLine = -1;
};

} // namespace glucalog
