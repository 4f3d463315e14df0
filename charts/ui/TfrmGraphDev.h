#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>

namespace glucalog {

class TfrmGraphDev : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmGraphDev(AppContext &ctx);

    // Re-reads the captions from the text table.
    void InitStrResource();

    QLabel *tntlTitle;
};

} // namespace glucalog
