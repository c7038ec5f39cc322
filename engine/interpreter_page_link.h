#pragma once
// The interpreter's side of what the message history and the boxes read of script pages: its loaded
// pages first, else pages read from their files for the reader alone. The interpreter installs it while
// it exists.
#include <memory>
#include <string_view>

#include "components/mes_page_link.h"

namespace kavo {

class TCallMan;

class TInterpreterPageLink final : public TMesPageLink {
public:
    explicit TInterpreterPageLink(const TCallMan& callMan) : callMan_(callMan) {}

    bool PageExists(std::string_view name) const override;
    const TMesPageTexts* LoadedPage(std::string_view name) const override;
    // A page read this way has no name, so freeing it leaves the running page's own variable alone.
    std::unique_ptr<TMesPageTexts> ReadPage(std::string_view name) const override;

private:
    const TCallMan& callMan_;
};

}  // namespace kavo
