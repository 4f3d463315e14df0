#include "charts/ui/TfrmGraphDev.h"

#include "shell/ui/AppContext.h"

namespace glucalog {

namespace {
constexpr int kLineTitle = 37;
}

TfrmGraphDev::TfrmGraphDev(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("GRAPHDEV"))
{
    tntlTitle = createTitle();
    InitStrResource();
}

void TfrmGraphDev::InitStrResource()
{
    tntlTitle->setText(m_ctx.texts().text(kLineTitle));
}

} // namespace glucalog
