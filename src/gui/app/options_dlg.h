#pragma once
// The page sheet: page titles listed on the left, the page shown on the right.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/records/declaration.h"

class CSheetPage;
class COptPage_FRStatus;
class COptPage_FlightList;
class COptPage_ObsZone;
class COptPage_Settings;
class COptPage_TaskA;
class COptPage_Utils;
class QListWidget;
class QStackedWidget;

inline constexpr int SHEET_LIST_WIDTH = 150;

// The pages of the sheet, by index.
enum SheetPage : int {
    PAGE_STATUS = 0,
    PAGE_FLIGHTS = 1,
    PAGE_SETTINGS = 2,
    PAGE_TASK_A = 3,
    PAGE_TASK_B = 4,
    PAGE_UTILITIES = 5,
    PAGE_DEBUGGING = 6,
};

class COptionsDlg : public QWidget {
    Q_OBJECT
public:
    // Builds every page in sheet order; the debugging page only when asked.
    COptionsDlg(QWidget* parent, bool withDebugPage);

    int PageCount() const { return int(pages_.size()); }
    CSheetPage* Page(int index) const { return pages_[index]; }
    QString PageTitle(int index) const;
    int ActiveIndex() const { return active_; }
    // The Task A and Task B pages take their records and titles.
    void BindDeclarations(sDecl& taskA, sDecl& taskB);
    // Shows a page; the activation handlers run only when the page changes.
    void SetActivePage(int index);
    // Off while a list or a file comes in, except `stillUsable` (with what it holds), which
    // stays as it is: a progress with its Cancel. Disabling took the focus from, say, the page
    // list; the keyboard user finds it there again unless they moved it meanwhile.
    void EnableKeepingFocus(bool enabled, QWidget* stillUsable = nullptr);

    COptPage_FRStatus* StatusPage() const { return statusPage_; }
    COptPage_FlightList* FlightsPage() const { return flightsPage_; }
    COptPage_Settings* SettingsPage() const { return settingsPage_; }
    // 'A' or 'B'.
    COptPage_TaskA* TaskPage(char letter) const { return letter == 'B' ? taskB_ : taskA_; }
    COptPage_ObsZone* UtilitiesPage() const { return utilitiesPage_; }
    // Null without debug mode.
    COptPage_Utils* DebugPage() const { return debugPage_; }
    QListWidget* TitleList() const { return titles_; }

signals:
    // Another page is shown; its activation handler has run.
    void PageChanged(int index);

private:
    void AddPage(CSheetPage* page);
    void OnRowChanged(int row);
    // Disables every widget under `root` that neither is nor holds `stillUsable`.
    void DisableAround(QWidget& root, QWidget& stillUsable);

    std::vector<CSheetPage*> pages_;
    QListWidget* titles_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    COptPage_FRStatus* statusPage_ = nullptr;
    COptPage_FlightList* flightsPage_ = nullptr;
    COptPage_Settings* settingsPage_ = nullptr;
    COptPage_TaskA* taskA_ = nullptr;
    COptPage_TaskA* taskB_ = nullptr;
    COptPage_ObsZone* utilitiesPage_ = nullptr;
    COptPage_Utils* debugPage_ = nullptr;
    int active_ = -1;
    // Disabled around a widget that stays usable, to be enabled again.
    std::vector<QPointer<QWidget>> disabledAround_;
    // While the sheet is disabled: the control of the sheet that had the keyboard focus, and
    // where Qt moved the focus from it.
    QPointer<QWidget> focusInSheet_;
    QPointer<QWidget> focusMovedTo_;
};
