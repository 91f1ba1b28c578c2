#pragma once
// The window against the in-process simulated recorder, with a few waypoints in the store, and
// a way to answer the modal dialogs that the editing pages open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>

#include "core/common/field_text.h"
#include "gui/app/main_dlg.h"
#include "gui/app/my_toolbar.h"
#include "gui/app/options_dlg.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/editing/opt_page_task_a.h"
#include "gui_fakes.h"
#include "window_fixture.h"

// Runs `act` on the modal dialog of type T once it is open. The dialog may open a few events
// later (a double click posts its request); when it never does, the test fails and any other
// modal dialog is closed so that the test goes on.
template <class T>
void WhenOpen(std::function<void(T&)> act, int turnsLeft = 20) {
    QTimer::singleShot(0, [act, turnsLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<T*>(modal)) {
            act(*dialog);
            return;
        }
        if (turnsLeft > 0) {
            WhenOpen<T>(act, turnsLeft - 1);
            return;
        }
        ADD_FAILURE() << "expected dialog is not open";
        if (modal) modal->close();
    });
}

inline CUPWaypoint Waypoint(const char* name, float latitude, float longitude) {
    CUPWaypoint waypoint{};
    SetFieldText(waypoint.name, name);
    waypoint.latitude = latitude;
    waypoint.longitude = longitude;
    return waypoint;
}

inline void SetName(sTaskPoint& point, const char* name, float latitude, float longitude) {
    SetFieldText(point.name, name);
    point.latitude = latitude;
    point.longitude = longitude;
}

class EditingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeApp();
        for (const CUPWaypoint& w :
             {Waypoint("Alpha", 50.0f, 20.0f), Waypoint("Bravo", 50.0f, 21.0f),
              Waypoint("Charlie", 49.0f, 20.0f)})
            app->Store().waypoints.push_back(std::make_unique<CUPWaypoint>(w));
    }

    COptPage_TaskA& Page(char letter) { return *window->Sheet()->TaskPage(letter); }
    sDecl& Record(char letter) { return app->Declaration(letter); }
};
