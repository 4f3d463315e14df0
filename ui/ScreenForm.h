#pragma once

#include "ui/PictureLibrary.h"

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
    // Where the focus goes when the screen is shown: its first useful control;
    // none gives the first control of the Tab order.
    virtual QWidget *firstControl() const { return nullptr; }

protected:
    // The screen's heading, top left under the picture's band.
    QLabel *createTitle();
    // A note box whose frame stays whole at 150 % and other fractional scales.
    static void frameMemo(QWidget *memo);
    void paintEvent(QPaintEvent *event) override;

    AppContext &m_ctx;
    PaintedPicture img1;

private:
    int m_headerLine = -1;
};

} // namespace glucalog
