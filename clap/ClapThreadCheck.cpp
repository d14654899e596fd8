/*
 * Reports a host's misbehaviour through the host's clap.log at most once per entry-point name.
 * bind fetches the host's thread-check and log extensions. report first claims the name in the
 * atomic table through firstReport, then builds "<call> <reason>" on the stack and logs it. A name
 * that is already in the table, or a full table, ends report before anything is written.
 */
#include "clap/ClapThreadCheck.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kUnnamedCall = "a call";

// Appends at most `limit` characters of `text` to the report.
void append(char (&report)[ClapThreadCheck::kReportSize], std::size_t& length, const char* text,
            std::size_t limit = ClapThreadCheck::kReportSize) {
    // The copy takes the smallest of three lengths: the text, the caller's limit, and the room
    // left before the terminator. For example, length 120 leaves 128 - 1 - 120 = 7 characters.
    const std::size_t count = std::min({std::strlen(text), limit, sizeof report - 1 - length});
    std::memcpy(report + length, text, count);
    length += count;
    report[length] = '\0';
}

} // namespace

void ClapThreadCheck::bind(const clap_host_t* host) {
    host_ = host;
    // Both pointers are cleared first, so binding again to a null host leaves no extension from an
    // earlier host.
    threads_ = nullptr;
    log_ = nullptr;
    if (host == nullptr || host->get_extension == nullptr) return;
    threads_ = static_cast<const clap_host_thread_check_t*>(host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    log_ = static_cast<const clap_host_log_t*>(host->get_extension(host, CLAP_EXT_LOG));
}

bool ClapThreadCheck::firstReport(const char* call) const noexcept {
    for (std::atomic<const char*>& slot : reported_) {
        const char* seen = slot.load(std::memory_order_acquire);
        // A free slot: take it, unless another thread takes it first.
        while (seen == nullptr)
            if (slot.compare_exchange_weak(seen, call, std::memory_order_acq_rel)) return true;
        // The pointer comparison catches the same literal cheaply, and strcmp catches equal names
        // held at different addresses. A slot another thread has just filled is compared here like
        // any other.
        if (seen == call || std::strcmp(seen, call) == 0) return false;
    }
    // All slots are taken by other names, so this call stays quiet.
    return false;
}

void ClapThreadCheck::report(const char* call, const char* reason) const noexcept {
    // A null name is tracked and logged under one shared placeholder.
    if (call == nullptr) call = kUnnamedCall;
    if (!firstReport(call) || log_ == nullptr || log_->log == nullptr) return;
    // A long call name is cut; the reason always shows.
    const std::size_t callRoom = kReportSize - 2 - std::strlen(reason);
    char text[kReportSize];
    std::size_t length = 0;
    append(text, length, call, callRoom);
    append(text, length, " ");
    append(text, length, reason);
    log_->log(host_, CLAP_LOG_HOST_MISBEHAVING, text);
}
