#include "views/ui/TfrmDataView.h"

#include "shell/ui/AppContext.h"

namespace glucalog {

namespace {
constexpr int kLineSearch = 109;
}

TfrmDataView::TfrmDataView(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("DATAVIEW"))
{
    ebSearchInput = new QLineEdit(this);
    ebSearchInput->setObjectName(QStringLiteral("ebSearchInput"));
    ebSearchInput->setGeometry(24, 90, 300, 30);
    btn3 = new QPushButton(ctx.texts().text(kLineSearch), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->setGeometry(334, 90, 110, 30);
    connect(ebSearchInput, &QLineEdit::returnPressed, btn3, &QPushButton::click);
}

void TfrmDataView::listAllPatients()
{
    ebSearchInput->clear();
    btn3->click();
}

} // namespace glucalog
