#include "report/ui/TfrmReport.h"

#include "shell/ui/AppContext.h"

namespace glucalog {

namespace {
constexpr int kLineReport = 21;
}

TfrmReport::TfrmReport(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("REPORT"))
{
    tntlTitle = createTitle();
}

void TfrmReport::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    tntlTitle->setText(m_ctx.texts().text(kLineReport));
}

} // namespace glucalog
