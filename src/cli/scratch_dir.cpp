// A folder of its own under the system's temporary folder.
#include "scratch_dir.h"

#include <filesystem>
#include <random>
#include <system_error>

// Tries random names until a folder is created; Path records the success, and the destructor
// removes only what Path names.
TScratchDir::TScratchDir(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && Path.empty(); ++attempt) {
        const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
        // False for a folder that already exists, so an existing one is never taken over.
        if (std::filesystem::create_directory(candidate, error))
            Path = candidate.string();
    }
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    if (!Path.empty())
        std::filesystem::remove_all(Path, ignored);
}
