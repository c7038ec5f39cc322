#pragma once
// The message history's formats: each keeps its own records with its own layout, taken from a model
// message box (FormatHist); the format with the empty name always exists. The one manager is made with the
// component globals and freed before the scene.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/kavo_new_history.h"

namespace kavo {

class TKavoMes;

class TKavoHistoryFormat {
public:
    // The layout values in their order: font height, font border, font shadow, width, height, line space.
    enum { kFontHeight, kFontBorder, kFontShadow, kWidth, kHeight, kLineSpace, kLayoutCount };

    explicit TKavoHistoryFormat(std::string_view name);
    TKavoHistoryFormat(const TKavoHistoryFormat&) = delete;
    TKavoHistoryFormat& operator=(const TKavoHistoryFormat&) = delete;

    const std::string& GetName() const { return name_; }
    TKavoNewHistory& History() { return *history_; }
    const TKavoNewHistory& History() const { return *history_; }
    void ClearLayout() { Layout.fill(0); }

    std::array<int32_t, kLayoutCount> Layout{};

private:
    std::unique_ptr<TKavoNewHistory> history_;
    std::string name_;
};

class TKavoHistoryFormatManager {
public:
    // With the default format.
    TKavoHistoryFormatManager();

    // The format whose name is exactly name; the empty name finds the default format.
    TKavoHistoryFormat* FindFormat(std::string_view name) const;
    TKavoHistoryFormat& GetOrAddFormat(std::string_view name);
    // Frees every format and makes a new default one.
    void Clear();
    // Empties every format's records.
    void ClearHistories();
    int GetCount() const { return static_cast<int>(formats_.size()); }
    TKavoHistoryFormat& GetFormat(int index) const { return *formats_[static_cast<size_t>(index)]; }

    // What the message boxes tell every format.
    void SetPendingMessage(const TKavoMes& box, std::string_view pageName, int32_t command, int32_t start,
                           int32_t end, int32_t pageIndex, std::string_view variables);
    void CommitMessage(std::string_view boxName);

private:
    std::vector<std::unique_ptr<TKavoHistoryFormat>> formats_;
};

// The formats of the run, made and freed with the component globals.
inline TKavoHistoryFormatManager* HistoryFormatMan = nullptr;

}  // namespace kavo
