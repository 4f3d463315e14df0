#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>

namespace glucalog {

// The patient information editor: holds the current patient.
class TfrmNewUser : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmNewUser(AppContext &ctx);

    // Re-reads the captions from the text table.
    void InitTexts();

    QLabel *tntlTitle;
    QLabel *imgHasID;
    // Unit labels beside the three limit boxes.
    QLabel *lUnit01;
    QLabel *lUnit02;
    QLabel *lUnit03;
};

} // namespace glucalog
