#pragma once

#include "shell/ui/ScreenForm.h"

#include <QLineEdit>
#include <QPushButton>

namespace glucalog {

// The patient list with its search field.
class TfrmDataView : public ScreenForm
{
    Q_OBJECT

public:
    explicit TfrmDataView(AppContext &ctx);

    // Empties the search field and searches: every patient is listed.
    void listAllPatients();

    QLineEdit *ebSearchInput;
    QPushButton *btn3;
};

} // namespace glucalog
