#pragma once
// The Utilities page: the recorder's factory reset (and two requests whose buttons stay hidden).

#include <chrono>
#include <functional>
#include <memory>

#include "gui/base/sheet_page.h"

class QPushButton;

namespace Ui {
class UtilitiesPage;
}

inline constexpr char FACTORY_RESET_QUESTION[] =
    "Are you sure ??\nThis operation deletes all settings, tasks and recorded IGC files !!! ";
inline constexpr char DELETE_IGC_QUESTION[] =
    "Are you sure ??\nThis operation deletes all recordered IGC files from device VTM_nnn_IGC "
    "drive ! ";

class COptPage_ObsZone : public CSheetPage {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_FACTORY_RESET = 1042,
        ID_GENERATE_IGC = 1043,
        ID_DELETE_IGC = 1044,
    };
    // Runs `then` once `delay` has passed, with the window's event loop running meanwhile.
    using DelayRunner = std::function<void(std::chrono::milliseconds delay, std::function<void()> then)>;

    explicit COptPage_ObsZone(QWidget* parent = nullptr);
    ~COptPage_ObsZone() override;

    QPushButton* Button(int id) const;
    // Tests run the pause after the factory reset on their own clock.
    void SetDelayRunner(DelayRunner runner) { delay_ = std::move(runner); }

    void OnSetActive() override;

private:
    void OnFactoryReset();
    void OnGenerateIgc();
    void OnDeleteIgcFiles();
    bool Ask(const char* question);

    std::unique_ptr<Ui::UtilitiesPage> ui_;
    DelayRunner delay_;
};
