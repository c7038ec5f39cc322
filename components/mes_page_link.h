#pragma once
// What the message history and the message boxes read of script pages, which the interpreter above them
// loads: whether a page file exists, and the glyph stream of a message command. The interpreter fills it
// in (the other way round from SceneLink).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kavo {

// The message commands of one loaded script page.
class TMesPageTexts {
public:
    TMesPageTexts() : serial_(++LastSerial()) {}
    virtual ~TMesPageTexts() = default;
    TMesPageTexts(const TMesPageTexts&) = delete;
    TMesPageTexts& operator=(const TMesPageTexts&) = delete;

    // The glyph stream of the message command at the index; nullptr outside the page or for another
    // command.
    virtual const std::string* MessageText(int32_t index) const = 0;
    // Never reused: a page loaded again, even at the address of a freed one, is another page.
    uint64_t PageSerial() const { return serial_; }

private:
    static uint64_t& LastSerial() {
        static uint64_t serial = 0;
        return serial;
    }
    uint64_t serial_;
};

class TMesPageLink {
public:
    virtual ~TMesPageLink() = default;
    virtual bool PageExists(std::string_view name) const = 0;
    // The interpreter's loaded page of that name (in any case), nullptr when it holds none; valid until
    // the script runs again.
    virtual const TMesPageTexts* LoadedPage(std::string_view name) const = 0;
    // The page read from its file for the caller alone; nullptr when it cannot be read.
    virtual std::unique_ptr<TMesPageTexts> ReadPage(std::string_view name) const = 0;
};

// The interpreter's link while one exists.
inline TMesPageLink* MesPageLink = nullptr;

}  // namespace kavo
