/*
 * Keeps the settings of a film's transition track and reads them from the film stream. Setting a
 * different mask file makes the manager forget its current wipe, while reading stores the fields
 * directly without telling it.
 */
#include "components/wipe_frame_list.h"

#include "components/film_manager.h"
#include "components/rect_frame_list.h"
#include "files/stream_io.h"

namespace kavo {

TWipeFrameList::TWipeFrameList(TFilmManager& manager) : TCustomFrameList(manager) {
    Length = 1;
    // FrameIndexAt answers 0 for any tick, so this frame has to exist from the start.
    Frames.push_back(std::make_unique<TBoxFrame>(*this));
}

void TWipeFrameList::ForgetWipe() {
    Manager->ForgetCurrentWipe();
}

void TWipeFrameList::SetMaskFile(std::string_view value) {
    if (value == maskFile_) return;
    maskFile_ = value;
    ForgetWipe();
}

uint8_t TWipeFrameList::GetWipeByte(int index) const {
    return index >= 0 && index < static_cast<int>(wipeBytes_.size()) ? wipeBytes_[static_cast<size_t>(index)]
                                                                     : 0;
}

void TWipeFrameList::SetWipeByte(int index, uint8_t value) {
    if (index >= 0 && index < static_cast<int>(wipeBytes_.size()))
        wipeBytes_[static_cast<size_t>(index)] = value;
}

void TWipeFrameList::ReadFromStream(TStream& stream, std::string_view directory, int32_t version) {
    TCustomFrameList::ReadFromStream(stream, directory, version);
    wipeType_ = ReadStreamByte(stream);
    // Older records end here; mask, parameters and direction keep the values they had.
    if (version < 101) return;
    const std::string mask = ReadStreamString(stream);
    // An absolute name stays; any other is taken in the film's folder, "..\" steps and all. No name
    // names no mask.
    const bool absolute = (!mask.empty() && mask[0] == '\\') || (mask.size() > 1 && mask[1] == ':');
    // The parts are joined as they are, so the directory must end in its separator: "film\" and
    // "a.bmp" give "film\a.bmp", while "C:\a.bmp" stays.
    maskFile_ = mask.empty() || absolute ? mask : std::string(directory) + mask;
    param1_ = ReadStreamInt(stream);
    param2_ = ReadStreamInt(stream);
    reverse_ = ReadStreamByte(stream) != 0;
}

}  // namespace kavo
