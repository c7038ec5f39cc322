/*
 * Finds the parsed text of a message command through two nested lists, pages and then the words of
 * a page, each kept with the latest hit in front. A miss reads the page through MesPageLink or
 * parses the command's text, puts the result in front and drops the last entry beyond the limit.
 * The cache owns the returned document, so the pointer dies when its word or page is dropped or
 * the list is cleared.
 */
#include "components/mes_data_cache.h"

#include <algorithm>

#include "files/error.h"
#include "files/sjis_case.h"
#include "files/stream.h"

namespace kavo {

namespace {

// Moves the element at it to the front.
template <typename T>
void ToFront(std::vector<T>& list, typename std::vector<T>::iterator it) {
    // The others keep their order: A, B, C with C found becomes C, A, B.
    std::rotate(list.begin(), it, it + 1);
}

}  // namespace

TQrWord* TMesDataCacheList::GetDocument(std::string_view pageName, int32_t command) {
    auto page = std::find_if(pages_.begin(), pages_.end(),
                             [&](const auto& entry) { return SameTextCp932(entry->Name, pageName); });
    if (page != pages_.end()) {
        ToFront(pages_, page);
    } else {
        std::unique_ptr<TMesPageTexts> texts =
            MesPageLink != nullptr ? MesPageLink->ReadPage(pageName) : nullptr;
        if (texts == nullptr) return nullptr;
        pages_.insert(pages_.begin(), std::make_unique<TMesDataCache>(pageName, std::move(texts)));
        if (pages_.size() > kPageLimit) pages_.resize(kPageLimit);
    }
    // A hit and a fresh read both leave the wanted page in front.
    TMesDataCache& cache = *pages_.front();

    auto word = std::find_if(cache.Words.begin(), cache.Words.end(),
                             [&](const auto& entry) { return entry->Command == command; });
    if (word != cache.Words.end()) {
        ToFront(cache.Words, word);
        return cache.Words.front()->Document.get();
    }
    const std::string* text = cache.Page->MessageText(command);
    // Failures are not cached, so the next call tries again; the page itself stays in front.
    if (text == nullptr) return nullptr;
    auto document = std::make_unique<TQrWord>();
    try {
        TMemoryStream stream(*text);
        document->LoadFromStream(stream);
    } catch (const EKavoError&) {
        // A damaged text shows nothing rather than the part read before the damage.
        return nullptr;
    }
    cache.Words.insert(cache.Words.begin(),
                       std::make_unique<TMesDataCacheWord>(command, std::move(document)));
    if (cache.Words.size() > kWordLimit) cache.Words.resize(kWordLimit);
    return cache.Words.front()->Document.get();
}

}  // namespace kavo
