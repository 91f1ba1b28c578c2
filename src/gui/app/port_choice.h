#pragma once
// The toolbar's port and baud rate boxes: filled from the machine's ports and the profile, kept
// in the profile as the pilot chooses, and following the ports while no recorder is connected.

#include <QObject>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QSettings;

// The profile entry of the section the program's settings are kept in.
QString SettingKey(const char* entry);

class PortChoice : public QObject {
    Q_OBJECT
public:
    // `extraPorts`: paths named on the command line, listed after the machine's ports.
    PortChoice(QComboBox& ports, QComboBox& bauds, QSettings& profile, QStringList extraPorts,
               std::function<std::vector<std::string>()> listPorts, QObject* parent = nullptr);

    // The port box follows the machine's ports: the chosen port stays selected, even while it
    // is unplugged; until the pilot has chosen one, a port that appears is selected, as a
    // recorder just plugged in would be.
    void Relist();

private:
    void FillPorts();
    void SelectBaudRate();
    QStringList PortsToList() const;

    QComboBox& ports_;
    QComboBox& bauds_;
    QSettings& profile_;
    QStringList extraPorts_;
    std::function<std::vector<std::string>()> listPorts_;
    bool portChosen_ = false;
};
