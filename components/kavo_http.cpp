/*
 * Fetches a document in the background and offers it as a stream and as joined text. SetSource
 * starts the transfer, Update polls it, moves the finished body into body_ and queues the play-end
 * event, and GetText converts the stored bytes anew on each call.
 */
#include "components/kavo_http.h"

#include "components/kavo_base_list.h"
#include "components/kavo_scene.h"
#include "files/euc_to_sjis.h"
#include "platform/http_client.h"
#include "script/run_state.h"

namespace kavo {

TKavoHttp::TKavoHttp(TKavoScene* owner) : TKavoComponent(owner) {}

// Defined here, where THttpDownload is a complete type, as its unique_ptr needs.
TKavoHttp::~TKavoHttp() = default;

void TKavoHttp::SetSource(std::string_view value) {
    // A source set during a transfer is dropped, not queued.
    if (download_) return;
    body_.Clear();
    std::string address;
    if (!value.empty() && value.front() == '!') {
        // Looked up as the script's commands look components up: an empty name is the active screen,
        // which has no data, never a deleted component whose name was cleared.
        auto* scene = dynamic_cast<TKavoBaseList*>(GetOwner());
        if (TKavoObject* source = scene ? scene->FindComponent(value.substr(1)) : nullptr)
            if (TStream* stream = source->GetStream()) {
                const int64_t size = stream->GetSize();
                address.resize(static_cast<size_t>(size));
                stream->Seek(0, SeekOrigin::Begin);
                // Cut to the number of bytes actually read, which may be less than the size asked
                // for.
                address.resize(static_cast<size_t>(stream->Read(address.data(), size)));
            }
    } else {
        address = value;
    }
    address_ = address;
    download_ = StartHttpGet(address);
}

bool TKavoHttp::Update() {
    if (!download_ || !download_->IsDone()) return false;
    const std::string body = download_->TakeBody();
    // Let go of before the event is added, so that a handler can set a new source without being
    // turned away.
    download_.reset();
    body_.Clear();
    body_.Write(body.data(), static_cast<int64_t>(body.size()));
    body_.Seek(0, SeekOrigin::Begin);
    if (!TerminateFlag.load() && GetOwner() && !onPlayEnd_.empty())
        GetOwner()->AddEvent(*this, onPlayEnd_, PR_ONPLAYEND, nullptr);
    return false;
}

std::string TKavoHttp::GetText() const {
    const TByteBuffer& bytes = body_.Bytes();
    return HttpBodyText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string HttpBodyText(std::string_view body) {
    if (body.empty()) return {};
    // Converted before splitting; no second byte of a Shift-JIS character equals CR or LF, so a
    // bytewise scan is enough.
    const std::string text = EucToSjis(body);
    std::string joined;
    joined.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            joined += c;
            continue;
        }
        // CR LF counts as one end: a, CR, LF, b, LF becomes a, 0x01, b.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        // A line end before the end of the text separates two lines.
        if (i + 1 < text.size()) joined += '\x01';
    }
    return joined;
}

}  // namespace kavo
