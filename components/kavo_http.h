#pragma once
// TKavoHttp (kind LT_HTTP): downloads one document with an HTTP GET and fires its play-end event when
// the download is over, succeeded or not. The transfer runs on the HTTP client's thread; the update
// step polls it and takes the body at the end, so nothing reads a body being written.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_object.h"
#include "files/stream.h"

namespace kavo {

class THttpDownload;

class TKavoHttp : public TKavoComponent {
public:
    explicit TKavoHttp(TKavoScene* owner);
    // A running download is cancelled; no handler runs.
    ~TKavoHttp() override;

    uint8_t GetCompoType() const override { return LT_HTTP; }
    // The address of the latest download: a "!" source reads as the address it named.
    std::string GetSource() const override { return address_; }
    // Starts a download, unless one runs. "!name": the address is the whole data stream of the scene's
    // component of that name (another download's body); none or no stream: an empty address.
    void SetSource(std::string_view value) override;
    // The body as Shift-JIS lines (EUC-JP converted) joined by 0x01.
    std::string GetText() const override;
    std::string GetOnPlayEnd() const override { return onPlayEnd_; }
    void SetOnPlayEnd(std::string_view value) override { onPlayEnd_ = value; }
    // The body: empty while a download runs and after one that failed.
    TStream* GetStream() override { return &body_; }

    bool IsBusy() const { return download_ != nullptr; }
    bool Update() override;

private:
    std::string onPlayEnd_;
    std::string address_;
    TMemoryStream body_;
    std::unique_ptr<THttpDownload> download_;
};

// EUC-JP text into Shift-JIS lines (ending at CR, LF or CR LF; a last line without an end counts)
// joined by the byte 0x01.
std::string HttpBodyText(std::string_view body);

}  // namespace kavo
