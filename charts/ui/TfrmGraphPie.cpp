#include "charts/ui/TfrmGraphPie.h"

#include "shell/ui/AppContext.h"

namespace glucalog {

namespace {
constexpr int kLineTitle = 121;
}

TfrmGraphPie::TfrmGraphPie(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("GRAPHPIE"))
{
    tntlTitle = createTitle();
    tntlTitle->setText(ctx.texts().text(kLineTitle));
}

} // namespace glucalog
