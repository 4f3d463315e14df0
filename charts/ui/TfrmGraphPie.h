#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLabel>

namespace glucalog {

class TfrmGraphPie : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmGraphPie(AppContext &ctx);


    QLabel *tntlTitle;
};

} // namespace glucalog
