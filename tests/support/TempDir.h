// A fresh folder under the system's temporary folder for one test, removed with its contents afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "core/base/SettingsPath.h"
#endif

namespace vemro::test {

// A path as the core's file functions take it (UTF-8 on Linux, Windows-1252 text on Windows), and back.
// On Windows both ways convert explicitly: path::string() and a path made of a narrow string would go
// through the system's ANSI code page, which on a Polish, Russian or Japanese Windows is no Windows-1252.
#ifdef _WIN32
inline std::string folderText(const std::filesystem::path& path) { return settingsTextFromPath(path); }
inline std::filesystem::path folderPath(std::string_view text) { return pathFromSettingsText(text); }
#else
inline std::string folderText(const std::filesystem::path& path) { return path.string(); }
inline std::filesystem::path folderPath(std::string_view text) { return text; }
#endif

class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("vemro-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) return;
        }
        throw std::runtime_error("no fresh temporary folder");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return folderText(path_); }

    // Writes `bytes` as the whole of the file `name` in the folder.
    void write(const std::string& name, std::string_view bytes) const {
        std::ofstream out(path_ / folderPath(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The whole of the file `name`, byte for byte; empty when it is missing.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / folderPath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / folderPath(name)); }

private:
    std::filesystem::path path_;
};

}  // namespace vemro::test
