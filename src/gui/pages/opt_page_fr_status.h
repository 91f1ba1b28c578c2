#pragma once
// The FR Status page: identity, versions, sensors, memory and seal state of the connected
// recorder.

#include <array>

#include "core/link/messages.h"
#include "gui/base/sheet_page.h"

class QLabel;

class COptPage_FRStatus : public CSheetPage {
    Q_OBJECT
public:
    // Value controls in the order of the page's rows.
    static constexpr std::array<int, 9> VALUE_CONTROLS = {1016, 1017, 1018, 1019, 1020,
                                                          1021, 1023, 1024, 1022};

    explicit COptPage_FRStatus(QWidget* parent = nullptr);

    // Shows a record, or the not-connected form for none.
    void Fill(const sDeviceInfo* info);
    QString ValueText(int controlId) const;

private:
    std::array<QLabel*, VALUE_CONTROLS.size()> values_{};
};
