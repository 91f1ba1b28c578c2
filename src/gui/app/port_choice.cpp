/*
 * Fills the two boxes at construction, restores the saved choices and writes later ones to the
 * profile as they are made. Relist is the entry point for a changed set of ports: it rebuilds the
 * port list and decides which entry stays selected. That decision rests on portChosen_, which
 * tells a deliberate port from one selected for want of a better.
 */
#include "gui/app/port_choice.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalBlocker>

#include "core/link/connection_controller.h"
#include "gui/base/vtm_connect_app.h"

namespace {

// Selects the item saved under `entry`; when there is no such item, selects `fallback` and
// stores its text.
void SelectSavedItem(QComboBox& box, QSettings& profile, const char* entry, int fallback) {
    const int saved = box.findText(profile.value(SettingKey(entry)).toString(), Qt::MatchExactly);
    if (saved >= 0) {
        box.setCurrentIndex(saved);
        return;
    }
    box.setCurrentIndex(fallback);
    profile.setValue(SettingKey(entry), box.currentText());
}

}  // namespace

// QSettings reads the slash as a group separator, so the entry lands inside the program's section.
QString SettingKey(const char* entry) {
    return QString::fromLatin1(PROFILE_SECTION) + QLatin1Char('/') + QLatin1String(entry);
}

PortChoice::PortChoice(QComboBox& ports, QComboBox& bauds, QSettings& profile,
                       QStringList extraPorts, std::function<std::vector<std::string>()> listPorts,
                       QObject* parent)
    : QObject(parent),
      ports_(ports),
      bauds_(bauds),
      profile_(profile),
      extraPorts_(std::move(extraPorts)),
      listPorts_(std::move(listPorts)) {
    FillPorts();
    SelectBaudRate();
    // textActivated fires only when the user picks an item, so selections made by code neither set
    // portChosen_ nor reach the profile through here.
    connect(&ports_, &QComboBox::textActivated, this, [this](const QString& text) {
        portChosen_ = true;
        profile_.setValue(SettingKey(PROFILE_COM_PORT), text);
    });
    connect(&bauds_, &QComboBox::textActivated, this, [this](const QString& text) {
        profile_.setValue(SettingKey(PROFILE_BAUD_RATE), text);
    });
}

// A command-line path the machine also reports is listed once: ports COM1 and COM3 with extras
// COM3 and COM9 give COM1, COM3, COM9.
QStringList PortChoice::PortsToList() const {
    QStringList ports;
    for (const std::string& name : listPorts_()) ports.append(QString::fromStdString(name));
    for (const QString& path : extraPorts_)
        if (!ports.contains(path)) ports.append(path);
    return ports;
}

void PortChoice::FillPorts() {
    ports_.addItems(PortsToList());
    // With no ports the profile is left alone, so a saved port is not overwritten by an empty
    // text.
    if (ports_.count() == 0) return;
    if (!extraPorts_.isEmpty()) {
        // A port named on the command line is the one meant for this run; it is not stored.
        ports_.setCurrentIndex(ports_.findText(extraPorts_.front(), Qt::MatchExactly));
        portChosen_ = true;
        return;
    }
    // Has to come before SelectSavedItem, which stores the fallback when the saved port is absent.
    // Looked up afterwards, the entry would be found and a mere fallback would count as chosen.
    portChosen_ = ports_.findText(profile_.value(SettingKey(PROFILE_COM_PORT)).toString(),
                                  Qt::MatchExactly) >= 0;
    SelectSavedItem(ports_, profile_, PROFILE_COM_PORT, 0);
}

void PortChoice::Relist() {
    QStringList listed;
    for (int i = 0; i < ports_.count(); ++i) listed.append(ports_.itemText(i));
    QStringList ports = PortsToList();
    const QString current = ports_.currentText();
    // A chosen port that has vanished is put back at the end of the list, so it can stay selected
    // until it returns.
    if (portChosen_ && !current.isEmpty() && !ports.contains(current)) ports.append(current);
    if (ports == listed) return;

    QString selected = portChosen_ ? current : QString();
    // Without a choice, the first port not listed before wins, then the current one if it still
    // exists, then the first in the list. With COM1 listed and COM1 and COM5 now present, COM5 is
    // selected.
    if (!portChosen_) {
        for (const QString& port : ports)
            if (!listed.contains(port)) {
                selected = port;
                break;
            }
        if (selected.isEmpty() && ports.contains(current)) selected = current;
        if (selected.isEmpty() && !ports.isEmpty()) selected = ports.front();
    }
    // Clearing and refilling changes the current index several times; listeners to the box should
    // not see those passing states.
    const QSignalBlocker quiet(&ports_);
    ports_.clear();
    ports_.addItems(ports);
    // When no port is left, nothing matches and the index becomes -1, an empty selection.
    ports_.setCurrentIndex(ports_.findText(selected, Qt::MatchExactly));
    // Stored without setting portChosen_, so a port that appears later in this run can still take
    // over.
    if (!portChosen_ && !selected.isEmpty())
        profile_.setValue(SettingKey(PROFILE_COM_PORT), selected);
}

void PortChoice::SelectBaudRate() {
    SelectSavedItem(bauds_, profile_, PROFILE_BAUD_RATE,
                    bauds_.findText(QString::fromLatin1(DEFAULT_BAUD_RATE_TEXT.data(),
                                                        DEFAULT_BAUD_RATE_TEXT.size())));
}
