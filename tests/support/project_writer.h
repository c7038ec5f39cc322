/*
 * Describes a project file for a test to fill in and pass to ProjectFileBytes. The defaults give a
 * small project without variables or disc folders, so a test sets just what it checks. A variable
 * has a field for each kind of value, and its type picks the one that is written.
 */
#pragma once
// Writes the project file "kavo.kpb" in any version: the exit page from 110, the reserved byte from
// 104, the idle-sleep byte from 106 and the media extensions from 109.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/stream_io.h"

namespace kavo::test {

struct ProjectVariable {
    uint8_t type = 1;  // 1 int, 2 real, 3 flag, 4 string; others are written without a value
    std::string name;
    int32_t intValue = 0;
    Extended realValue = 0;
    uint8_t flagValue = 0;
    std::string strValue;

    static ProjectVariable Int(std::string name, int32_t value) {
        ProjectVariable v = Typed(1, std::move(name));
        v.intValue = value;
        return v;
    }
    static ProjectVariable Real(std::string name, Extended value) {
        ProjectVariable v = Typed(2, std::move(name));
        v.realValue = value;
        return v;
    }
    // Stores 0 or 1; for another byte, set flagValue afterwards.
    static ProjectVariable Flag(std::string name, bool value) {
        ProjectVariable v = Typed(3, std::move(name));
        v.flagValue = value ? 1 : 0;
        return v;
    }
    static ProjectVariable Str(std::string name, std::string value) {
        ProjectVariable v = Typed(4, std::move(name));
        v.strValue = std::move(value);
        return v;
    }
    // Leaves the value at its default. Called directly with a type outside 1 to 4, it makes a
    // record of type and name alone.
    static ProjectVariable Typed(uint8_t type, std::string name) {
        ProjectVariable v;
        v.type = type;
        v.name = std::move(name);
        return v;
    }
};

struct ProjectFile {
    // Fields that this version lacks are dropped without notice, whatever they hold.
    int32_t version = 112;
    std::string title = "demo";
    int32_t screenWidth = 640, screenHeight = 480;
    int32_t fullScreenWidth = 640, fullScreenHeight = 480;
    std::string startPage = "start.ksb";
    std::string exitPage;
    std::string registryKey = "KavoTest";
    int32_t imageCode = 0;
    uint8_t reservedA = 1;
    uint8_t idleSleep = 1;
    std::string mediaExtensions = ".wav.wma.ogg.mid";
    std::string discPrompt = "disc %d";
    std::string discExitText = "leave?";
    std::vector<ProjectVariable> variables;
    // Folder and disc number, written in the order given, duplicates included.
    std::vector<std::pair<std::string, int32_t>> discFolders;
};

std::string ProjectFileBytes(const ProjectFile& project);

}  // namespace kavo::test
