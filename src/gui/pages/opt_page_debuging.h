#pragma once
// The debugging page (debug mode only): the debug list that receives every trace line, and the
// recorder's debug options, kept in the debug options file.

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/files/synced_file.h"
#include "gui/base/sheet_page.h"

class QListView;
class QStandardItemModel;
class QStringListModel;

namespace Ui {
class DebuggingPage;
}

class COptPage_Utils : public CSheetPage {
    Q_OBJECT
public:
    explicit COptPage_Utils(QWidget* parent = nullptr);
    ~COptPage_Utils() override;

    QListView* DebugList() const;
    QStringList DebugLines() const;
    void AddLine(const QString& line);
    void SelectLastLine();

    // The check list: one entry per debug option, its bit number as the entry's data.
    QStandardItemModel* Options() const { return options_; }
    std::uint32_t Mask() const { return mask_; }
    // Start-up: the mask from the file (0 when there is none) and the check list from the mask;
    // the file is the one SaveDebugOptions writes.
    void ReadDebugOptions(const std::filesystem::path& path);
    // The mask from the check list, then the file unless another program changed it meanwhile
    // (it is then reloaded, or the user chooses). False when nothing was written.
    bool SaveDebugOptions();

private:
    void ShowMask();

    std::unique_ptr<Ui::DebuggingPage> ui_;
    QStringListModel* lines_ = nullptr;
    QStandardItemModel* options_ = nullptr;
    std::uint32_t mask_ = 0;
    SyncedFile file_;
};
