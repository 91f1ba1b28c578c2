#pragma once
// A fresh folder per test, removed afterwards, and the golden files of tests/data/records.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/files/atomic_file.h"

// While it lives, files of this process cannot grow beyond `bytes`: writes fail as on a full
// disk (the size-limit signal is ignored, so write() returns an error instead).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*oldHandler_)(int);
    rlimit saved_{};
};

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            std::filesystem::temp_directory_path() / ("vtm_" + std::to_string(::getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string Golden(const std::string& name) {
        return ReadWholeFile(std::filesystem::path(VTM_TEST_DATA_DIR) / "records" / name)
            .value_or("<missing golden file " + name + ">");
    }
    // The golden file with the first `part` replaced by `by`.
    static std::string GoldenWith(const std::string& name, std::string_view part,
                                  std::string_view by) {
        std::string text = Golden(name);
        if (const std::size_t at = text.find(part); at != std::string::npos)
            text.replace(at, part.size(), by);
        return text;
    }

    std::filesystem::path dir_;
};
