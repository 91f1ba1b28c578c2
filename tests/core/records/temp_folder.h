/*
 * Gives disk tests a private folder through dir_, which exists from SetUp to TearDown; a derived
 * fixture that overrides either must call the base version.
 */
#pragma once
// A fresh folder per test, removed afterwards, and the golden files of tests/data/records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "records/atomic_file.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            std::filesystem::temp_directory_path() / ("vtm_" + std::to_string(::getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
        // Clears what a killed run with the same process id may have left.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string Golden(const std::string& name) {
        // A missing golden file yields a text naming it, so the comparison fails with a readable
        // reason.
        return ReadWholeFile(std::filesystem::path(VTM_TEST_DATA_DIR) / "records" / name)
            .value_or("<missing golden file " + name + ">");
    }

    std::filesystem::path dir_;
};
