#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>

namespace glucalog {

class TfrmGraphAvg : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmGraphAvg(AppContext &ctx);

    // Re-reads the captions from the text table.
    void InitStrResource();

    QLabel *tntlTitle;
};

} // namespace glucalog
