#pragma once

#include "ui/ScreenForm.h"

namespace glucalog {

// The report: page preview, printing, pictures and sending.
class TfrmReport : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmReport(AppContext &ctx);

    QLabel *tntlTitle;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace glucalog
