/*
 * Carries out the data module's actions that lead from one screen to another. Each goes through
 * the context, naming the screen by id to show it and by type to call it, so no screen pointer is
 * kept here. The stored defaults choose which graph opens and which button is pressed on it.
 */
#include "context/TMainDM.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/AppContext.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

namespace glucalog {

void TMainDM::actDataListView()
{
    m_ctx.showScreen(ScreenId::DataList);
}

void TMainDM::actNewPatientShow()
{
    m_ctx.showScreen(ScreenId::NewUser);
    m_ctx.screen<TfrmNewUser>()->actUserInformationLoad();
}

void TMainDM::actDataViewShow()
{
    // The list's click handler runs first, so the screen appears with its outcome already in
    // place.
    m_ctx.screen<TfrmDataView>()->UserListClick();
    m_ctx.showScreen(ScreenId::DataView);
}

void TMainDM::actGraphShow()
{
    // 0 and 3 open the same graph; other values than 0 to 3 open none.
    switch (settings.defaultGraph) {
    case 0:
    case 3: m_ctx.showScreen(ScreenId::GraphDev); break;
    case 1: m_ctx.showScreen(ScreenId::GraphPie); break;
    case 2: m_ctx.showScreen(ScreenId::GraphAvg); break;
    default: break;
    }
}

void TMainDM::actGraphDevShow()
{
    m_ctx.showScreen(ScreenId::GraphDev);
    // For example, 1 presses the week button; a value outside 0 to 2 presses none.
    switch (settings.defaultTime) {
    case 0: m_ctx.screen<TfrmGraphDev>()->btn24HourClick(); break;
    case 1: m_ctx.screen<TfrmGraphDev>()->btnWeekClick(); break;
    case 2: m_ctx.screen<TfrmGraphDev>()->btnPeriodClick(); break;
    default: break;
    }
}

void TMainDM::actGraphPieShow()
{
    m_ctx.showScreen(ScreenId::GraphPie);
    switch (settings.defaultDay) {
    case 0: m_ctx.screen<TfrmGraphPie>()->btnWorkClick(); break;
    case 1: m_ctx.screen<TfrmGraphPie>()->btnNotWorkClick(); break;
    case 2: m_ctx.screen<TfrmGraphPie>()->btnAllDayClick(); break;
    default: break;
    }
}

void TMainDM::actGraphAvgShow()
{
    m_ctx.showScreen(ScreenId::GraphAvg);
    switch (settings.defaultTime) {
    case 0: m_ctx.screen<TfrmGraphAvg>()->btn24HourClick(); break;
    case 1: m_ctx.screen<TfrmGraphAvg>()->btnWeekClick(); break;
    case 2: m_ctx.screen<TfrmGraphAvg>()->btnPeriodClick(); break;
    default: break;
    }
}

} // namespace glucalog
