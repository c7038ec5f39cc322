/*
 * Puts a project description into a memory stream field by field and returns the stream's bytes as
 * a string. Two lists, the variables and the disc folders, close the file, each with its count in
 * front. No field is labelled, so a reader can only tell them apart by their order and the
 * version.
 */
#include "tests/support/project_writer.h"

namespace kavo::test {

std::string ProjectFileBytes(const ProjectFile& p) {
    TMemoryStream s;
    WriteStreamInt(s, p.version);
    WriteStreamString(s, p.title);
    WriteStreamInt(s, p.screenWidth);
    WriteStreamInt(s, p.screenHeight);
    WriteStreamInt(s, p.fullScreenWidth);
    WriteStreamInt(s, p.fullScreenHeight);
    WriteStreamString(s, p.startPage);
    // The version checks follow the file's layout, not the numbers: a version 109 file lacks this
    // page but still has the media extensions further down.
    if (p.version >= 110) WriteStreamString(s, p.exitPage);
    WriteStreamString(s, p.registryKey);
    WriteStreamInt(s, p.imageCode);
    if (p.version >= 104) WriteStreamByte(s, p.reservedA);
    if (p.version >= 106) WriteStreamByte(s, p.idleSleep);
    if (p.version >= 109) WriteStreamString(s, p.mediaExtensions);
    WriteStreamString(s, p.discPrompt);
    WriteStreamString(s, p.discExitText);
    WriteStreamInt(s, static_cast<int32_t>(p.variables.size()));
    for (const ProjectVariable& v : p.variables) {
        WriteStreamByte(s, v.type);
        WriteStreamString(s, v.name);
        switch (v.type) {
            case 1:
                WriteStreamInt(s, v.intValue);
                break;
            case 2:
                WriteStreamExtended(s, v.realValue);
                break;
            case 3:
                WriteStreamByte(s, v.flagValue);
                break;
            case 4:
                WriteStreamString(s, v.strValue);
                break;
            default:
                break;
        }
    }
    WriteStreamInt(s, static_cast<int32_t>(p.discFolders.size()));
    for (const auto& [folder, disc] : p.discFolders) {
        WriteStreamString(s, folder);
        WriteStreamInt(s, disc);
    }
    const auto& bytes = s.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kavo::test
