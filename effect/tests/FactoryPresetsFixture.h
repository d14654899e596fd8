#pragma once

// The factory presets as the plug-in carries them: the setup bundle this
// test program holds, extracted to a temporary folder, each binary preset by
// its '/'-separated relative path ("_1 Basics/Slapback.ztp"), and the value
// of each parameter a binary preset stores.

#include "foundation/SetupBundle.h"
#include "foundation/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace test {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Every file below a folder, by '/'-separated relative path.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(folder, code);
         !code && it != fs::recursive_directory_iterator(); it.increment(code))
        if (it->is_regular_file())
            files[it->path().lexically_relative(folder).generic_string()] = readBytes(it->path());
    return files;
}

// The presets of the bundle this test program carries, as the plug-in
// carries it.
inline std::map<std::string, std::string> bundledPresets() {
    TemporaryFolder folder("factorycontent");
    EXPECT_TRUE(installSetupDocs(folder.path(), "FactoryPresets", true));
    return filesBelow(fsPath(folder.path()));
}

// Value i of a binary preset (NaN beyond its end).
inline float presetValueAt(const std::string& preset, std::int32_t i) {
    const std::size_t at = 12 + 4 * static_cast<std::size_t>(i);
    float value = NAN;
    if (at + 4 <= preset.size()) std::memcpy(&value, preset.data() + at, 4);
    return value;
}

// Every value a binary preset stores, by parameter index.
inline std::vector<float> presetValues(const std::string& preset) {
    std::uint32_t count = 0;
    if (preset.size() >= 12) std::memcpy(&count, preset.data() + 8, 4);
    std::vector<float> values;
    for (std::uint32_t i = 0; i < count && 12 + 4 * std::size_t(i) + 4 <= preset.size(); ++i)
        values.push_back(presetValueAt(preset, static_cast<std::int32_t>(i)));
    return values;
}

// The factory preset of that name ("Dark Tape Echo"), found in any folder of
// the bundle ("Default Setting" at its root); empty when there is none.
inline std::string factoryPreset(const std::map<std::string, std::string>& bundle, const std::string& name) {
    for (const auto& [path, bytes] : bundle) {
        const std::string file = "/" + path;
        const std::string wanted = "/" + name + ".ztp";
        if (file.size() >= wanted.size() &&
            file.compare(file.size() - wanted.size(), wanted.size(), wanted) == 0)
            return bytes;
    }
    ADD_FAILURE() << "no factory preset " << name;
    return {};
}

} // namespace test
