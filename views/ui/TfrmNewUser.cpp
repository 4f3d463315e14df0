#include "views/ui/TfrmNewUser.h"

#include "shell/ui/AppContext.h"
#include "shell/ui/PictureLibrary.h"

namespace glucalog {

namespace {
constexpr int kLineUserInformation = 134;
}

TfrmNewUser::TfrmNewUser(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("NEWUSER"))
{
    tntlTitle = createTitle();
    imgHasID = new QLabel(this);
    imgHasID->setObjectName(QStringLiteral("imgHasID"));
    imgHasID->setPixmap(QPixmap::fromImage(ctx.pictures().load(QStringLiteral("HASID"))));
    imgHasID->setGeometry(430, 93, 24, 24);
    imgHasID->hide();
    lUnit01 = new QLabel(this);
    lUnit02 = new QLabel(this);
    lUnit03 = new QLabel(this);
    for (QLabel *unit : {lUnit01, lUnit02, lUnit03})
        unit->hide(); // shown with the limit boxes of the editor's form
    InitTexts();
}

void TfrmNewUser::InitTexts()
{
    tntlTitle->setText(m_ctx.texts().text(kLineUserInformation));
}

} // namespace glucalog
