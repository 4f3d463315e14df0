#include "charts/ui/TfrmGraphAvg.h"

#include "shell/ui/AppContext.h"

namespace glucalog {

namespace {
constexpr int kLineTitle = 41;
}

TfrmGraphAvg::TfrmGraphAvg(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("GRAPHAVG"))
{
    tntlTitle = createTitle();
    InitStrResource();
}

void TfrmGraphAvg::InitStrResource()
{
    tntlTitle->setText(m_ctx.texts().text(kLineTitle));
}

} // namespace glucalog
