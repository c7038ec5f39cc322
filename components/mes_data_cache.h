#pragma once
// The parsed texts of message commands that a message box shows, most recently used first: 4 script
// pages read from their files (names in any case), and of each page up to 16 command texts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/mes_page_link.h"
#include "graphics/qr_word.h"

namespace kavo {

class TMesDataCacheWord {
public:
    TMesDataCacheWord(int32_t command, std::unique_ptr<TQrWord> document)
        : Command(command), Document(std::move(document)) {}
    int32_t Command;
    std::unique_ptr<TQrWord> Document;
};

class TMesDataCache {
public:
    TMesDataCache(std::string_view name, std::unique_ptr<TMesPageTexts> page)
        : Name(name), Page(std::move(page)) {}
    std::string Name;
    std::unique_ptr<TMesPageTexts> Page;
    std::vector<std::unique_ptr<TMesDataCacheWord>> Words;
};

class TMesDataCacheList {
public:
    static constexpr size_t kPageLimit = 4;
    static constexpr size_t kWordLimit = 16;

    // The parsed text of the command; nullptr when the page cannot be read, the index lies outside it, the
    // command there is no message command or its text cannot be read.
    TQrWord* GetDocument(std::string_view pageName, int32_t command);
    void Clear() { pages_.clear(); }
    const std::vector<std::unique_ptr<TMesDataCache>>& Pages() const { return pages_; }

private:
    std::vector<std::unique_ptr<TMesDataCache>> pages_;
};

}  // namespace kavo
