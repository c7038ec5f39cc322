#pragma once
// A script page: the compiled commands of one page file, with the property masks that tell the
// component commands which expressions their records carry.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/mes_page_link.h"
#include "engine/command.h"
#include "files/obj_list.h"
#include "files/stream.h"

namespace kavo {

class TCallMan;
class TParamCollectionItem;

using TComList = TObjList<TCommand>;

// The project file and the pages are read whole into memory; real ones hold a few hundred kilobytes.
inline constexpr int64_t kMaxScriptFileSize = int64_t{8} << 20;
// The newest page and project version this player reads.
inline constexpr int32_t kNewestVersion = 112;

class TPage final : public TMesPageTexts {
public:
    static constexpr int kMaskCount = 61;
    static constexpr int kMaskBytes = 21;
    static constexpr int32_t kOldestVersion = 103;

    TPage() = default;
    // Frees the page's own variable when this page object made it.
    ~TPage() override;
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // Reads the page file through the file system; a missing file raises the file system's error. A
    // page too old for this player sets the terminate flag, says so and keeps no commands.
    void Load(std::string_view name);
    // Reads a page file's bytes; false when the page is too old to be read (it then keeps no commands).
    // A damaged file raises EKavoError.
    bool LoadFromStream(TStream& stream);
    // The command class of a code byte (its low 7 bits); "不正なコマンド" for a code outside the table.
    std::unique_ptr<TCommand> CreateCommand(uint8_t code);

    int32_t IndexOfLabel(std::string_view name) const;
    int32_t IndexOfCommand(const TCommand* command) const;
    const std::string& GetName() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    int32_t CommandCount() const { return commands_.Count(); }
    TCommand* GetCommand(int32_t index) const { return commands_[index]; }
    uint8_t ResultType() const { return resultType_; }
    int32_t Version() const { return version_; }
    // Whether the mask of a command code carries property id.
    bool MaskHas(uint8_t code, int id) const;
    const std::string* MessageText(int32_t index) const override;

    // The page's own variable (byte 0x01 and the page name), made of the value type when there is none.
    // Only the page object that made it frees it: another object of the same name (a copy loaded for
    // reading, an evicted one) leaves it to the page that runs. nullptr without a variable store.
    TParamCollectionItem* OwnVariable(uint8_t valueType);

    // Runs the command at pc once. page becomes nil when pc is outside the page.
    void Step(TCallMan& callMan, TPage*& page, bool& yields, bool& entered, int32_t& pc);

private:
    uint8_t resultType_ = 1;
    TComList commands_;
    std::string name_;
    std::array<std::array<uint8_t, kMaskBytes>, kMaskCount> masks_{};
    int32_t version_ = 104;
    bool madeOwnVariable_ = false;
};

}  // namespace kavo
