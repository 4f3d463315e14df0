/*
 * Measures captions on the patient screens and the main window in each language of the
 * installation, and checks that a language change reaches a screen that is already open.
 * languages() supplies the parameter values, the fixture starts a whole AppShell in a temporary
 * folder and loads the language into it, and the tests open the screens and hand their widgets to
 * expectFits. Widths come from the live widgets and their own fonts, so a screen is opened before
 * its captions are measured.
 */
#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "support/MemorySecrets.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glucalog;

namespace {

// Every language file of the installation, shown on the three patient screens.
class PatientScreenCaptions : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // A failed copy is fatal, and GoogleTest then skips the test body, which would otherwise
        // use a null ctx.
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/resKR.rcc"), dir.filePath("resKR.rcc")));
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), "Orvex VEV"}, std::make_unique<MemorySecrets>(),
                                           [](const QString &) {});
        ctx->frmMain->show();
        // The language is read from the installation folder, not from dir, and replaces the
        // captions of a main window that is already showing.
        ctx->texts().loadFile(QStringLiteral(GLUCALOG_DIST_DIR "/") + QString::fromStdString(GetParam()) + ".lng");
    }

    // A one-line text that is not cut off: it fits the width left by the widget's frame.
    static void expectFits(const QWidget *widget, const QString &text, int frame)
    {
        // An empty caption would pass any width check, so it fails first. The assertion leaves
        // only this helper: the calling test goes on with its next widget.
        ASSERT_FALSE(text.isEmpty()) << widget->objectName().toStdString();
        // With a frame of 2, a header 100 pixels wide leaves 98 for its text; 98 passes and 99
        // fails.
        EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(text), widget->width() - frame)
            << text.toStdString() << " in " << widget->width() << " pixels";
    }

    // Declared before ctx so that it is destroyed after it: the shell is gone by the time its
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
};

std::vector<std::string> languages()
{
    std::vector<std::string> names;
    // The four characters of ".lng" are cut off, so "German.lng" becomes "German"; SetUp puts the
    // ending back when it loads the file.
    for (const QString &file : QDir(QStringLiteral(GLUCALOG_DIST_DIR)).entryList({"*.lng"}, QDir::Files))
        names.push_back(file.chopped(4).toStdString());
    return names;
}

} // namespace

TEST_P(PatientScreenCaptions, FitTheirPlaces)
{
    ctx->frmMain->actBtnDataViewExecute();
    const TfrmDataView &list = *ctx->screen<TfrmDataView>();
    for (const QLabel *header : {list.tntlNo, list.tntlID, list.tntlName, list.tntlGender, list.tntlDDate,
                                 list.tntlDataPeriod})
        expectFits(header, header->text(), 2);
    // A braced list in a range-for needs one element type, so buttons of different classes are
    // cast to their common base.
    for (const QAbstractButton *button : {static_cast<QAbstractButton *>(list.NxGlyphButton6),
                                          static_cast<QAbstractButton *>(list.btnNewPatient),
                                          static_cast<QAbstractButton *>(list.btnNewPatientShow1),
                                          static_cast<QAbstractButton *>(list.btnDeleteUser),
                                          static_cast<QAbstractButton *>(list.btnGraphShow)})
        expectFits(button, button->text(), 8);

    ctx->mainDM->actDataListView();
    for (const QLabel *header : ctx->screen<TfrmDataList>()->headers)
        expectFits(header, header->text(), 2);

    ctx->frmMain->actShowWindowExecute(ctx->screen<TfrmNewUser>());
    const TfrmNewUser &editor = *ctx->screen<TfrmNewUser>();
    for (const QLabel *caption : {editor.tntl_Upper, editor.tntl_Lower, editor.tntl_Hypo})
        expectFits(caption, caption->text(), 0);
    for (const QAbstractButton *button : {static_cast<QAbstractButton *>(editor.btnPatientSave),
                                          static_cast<QAbstractButton *>(editor.btnDataViewShow),
                                          static_cast<QAbstractButton *>(editor.btnIdentifySend),
                                          static_cast<QAbstractButton *>(editor.NxGlyphButton1)})
        expectFits(button, button->text(), 8);
    // The captions of the patient fields may take two lines, no more than their place holds.
    for (const QLabel *caption : {editor.tntl_ID, editor.tntl_NameBirth, editor.tntl_Sex, editor.tntl_Meter,
                                  editor.tntl_Comment}) {
        const QMargins m = caption->contentsMargins();
        // At its present width the wrapped text must need no more height than the label has.
        EXPECT_LE(caption->heightForWidth(caption->width()), caption->height())
            << caption->text().toStdString();
        // Wrapping breaks between words, so the height check alone would miss a single long word
        // that is wider than the label. Each word must fit between the left and right margins.
        for (const QString &word : caption->text().split(' '))
            EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(word), caption->width() - m.left() - m.right())
                << word.toStdString();
    }
}

TEST_P(PatientScreenCaptions, MainWindowButtonsFitTheirColumn)
{
    const TfrmMain &main = *ctx->frmMain;
    for (const QAbstractButton *button : {main.btnDownload, main.btnDataView, main.btnReport, main.btnSetting,
                                          main.btnExit})
        expectFits(button, button->text(), 8);
}

// The language name becomes the last part of the test name, as in FitTheirPlaces/German.
// GoogleTest accepts only letters, digits and underscores there, and each name once, so a language
// file's base name must keep to that.
INSTANTIATE_TEST_SUITE_P(Languages, PatientScreenCaptions, ::testing::ValuesIn(languages()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

TEST(PatientScreenTexts, AnotherLanguageRecaptionsTheListAndTheLogbookAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/resKR.rcc"), dir.filePath("resKR.rcc")));
    AppShell ctx(AppPaths{dir.path(), "Orvex VEV"}, std::make_unique<MemorySecrets>(), [](const QString &) {});
    ctx.frmMain->show();
    ctx.frmMain->actBtnDataViewExecute();
    // No language file has been loaded by the test yet; this fixes the English caption from which
    // the change starts.
    ASSERT_EQ(ctx.screen<TfrmDataView>()->tntlDDate->text(), "Download Date");

    ctx.texts().loadFile(QStringLiteral(GLUCALOG_DIST_DIR "/German.lng"));
    EXPECT_EQ(ctx.screen<TfrmDataView>()->tntlDDate->text(), ctx.texts().text(43));
    // Comparing with the text table alone would also pass if the load had left both table and
    // label in English.
    EXPECT_NE(ctx.screen<TfrmDataView>()->tntlDDate->text(), "Download Date");
    EXPECT_EQ(ctx.screen<TfrmDataList>()->headers[3]->text(), ctx.texts().text(58));
    EXPECT_EQ(ctx.screen<TfrmDataList>()->btnDevGraph->accessibleName(), ctx.texts().text(37));
    EXPECT_TRUE(ctx.screen<TfrmDataList>()->btnDevGraph->toolTip().startsWith(ctx.texts().text(37)));
}
