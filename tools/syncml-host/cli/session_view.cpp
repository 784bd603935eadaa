// The progress view and the datastore summaries of demo and sync.
#include "cli/session_view.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/output.h"

namespace syncml::host::cli {
namespace {

// Count(1, "session") gives "1 session" and Count(3, "session") gives "3 sessions"; the plural is
// only an appended "s".
std::string Count(int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// Checked once, at construction: when standard error is a terminal, Report redraws a bar in place;
// otherwise it prints one line per phase.
ProgressView::ProgressView() : terminal_(isatty(STDERR_FILENO) == 1) {}

// A negative verbosity silences progress entirely, and a positive one prints a full line per item.
// At the default verbosity, progress is shown as a bar or as a phase line. Receiving counts
// against the read total; sending counts against changes plus deletes together.
void ProgressView::Report(const std::string& datastore, const SSyncMLProgress& p) {
    if (Verbosity() < 0) return;
    const bool receiving = p.m_bRead;
    const int total = receiving ? p.m_nReadTotal : p.m_nChangeTotal + p.m_nDeleteTotal;
    // Both strings are 14 characters wide, so the bar stays in the same column when the direction
    // changes.
    const char* phase = receiving ? "from the phone" : "to the phone  ";
    // Each direction counts from its own first step: the engine's counter
    // runs on from one direction into the next.
    const std::string key = datastore + phase;
    const bool newPhase = key != lastPhase_;
    // Example: the engine's counter is at 5 when the key switches to sending, so phaseStart_
    // becomes 5. A counter that stays or drops within the same key means a new session restarted
    // it, so it restarts the phase too.
    if (newPhase || p.m_nCurrent <= lastCurrent_) phaseStart_ = p.m_nCurrent;  // a new phase, or a new session's counter
    lastPhase_ = key;
    lastCurrent_ = p.m_nCurrent;
    // One-based within the phase: counter 7 with phaseStart_ 5 shows item 3.
    const int current = p.m_nCurrent - phaseStart_ + 1;
    if (Verbosity() > 0) {
        // Ends any open bar line first, so this line does not continue the half-drawn bar.
        EndBar();
        // With no known total (zero or less), the item count is shown as its own total, e.g. "item
        // 4/4".
        std::cerr << datastore << ": item " << current << "/" << (total > 0 ? total : current) << " "
                  << (receiving ? "from" : "to") << " the phone\n";
        return;
    }
    if (!terminal_) {
        // Without a terminal, only the first step of each phase prints, so logs get one line per
        // datastore direction.
        if (newPhase) std::cerr << datastore << ": items " << (receiving ? "from" : "to") << " the phone...\n";
        return;
    }
    constexpr int kWidth = 30;
    // Example: total 40 and current 10 give 10*30/40 = 7 '#' and 23 '.'. std::min caps the bar at
    // 30 if current exceeds total, and a zero total gives an all-dot bar.
    const int filled = total > 0 ? std::min(kWidth, current * kWidth / total) : 0;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    // The leading '\r' rewinds to the start of the line, so each call overwrites the previous bar;
    // %-9s pads the datastore name to 9 columns.
    std::fprintf(stderr, "\r%-9s %s [%s] %d/%d ", datastore.c_str(), phase, bar.c_str(), current,
                 total > 0 ? total : current);
    // The line has no newline, so it is flushed explicitly; open_ then records that a newline is
    // still owed.
    std::fflush(stderr);
    open_ = true;
}

// Shares Report's quiet rule, and closes any bar first so the note starts on its own line.
void ProgressView::Note(const std::string& line) {
    if (Verbosity() < 0) return;
    EndBar();
    std::cerr << line << "\n";
}

// Prints the owed newline only while a bar line is open; repeated calls add nothing more.
void ProgressView::EndBar() {
    if (open_) std::cerr << "\n";
    open_ = false;
}

// Both lambdas capture this, so the ProgressView must outlive the returned observer and any copy
// of it.
DemoObserver ProgressView::Observer() {
    DemoObserver observer;
    observer.progress = [this](const std::string& name, const SSyncMLProgress& p) { Report(name, p); };
    observer.note = [this](const std::string& line) { Note(line); };
    return observer;
}

// A failed datastore prints only its error. firstSync is tested before slowSync, so a first sync
// is never called a plain slow sync.
void PrintDatastoreText(const DemoDatastoreResult& d) {
    std::cout << "\n" << d.name << ": ";
    if (!d.ok) {
        std::cout << "FAILED: " << d.error << "\n";
        return;
    }
    if (d.firstSync) std::cout << "first sync (slow sync: everything compared)";
    else if (d.slowSync) std::cout << "slow sync (everything compared)";
    else std::cout << "incremental sync (only changes since the last session)";
    std::cout << ", " << Count(d.sessions, "session") << "\n";
    std::cout << "  PC -> phone:   " << d.sentAdded << " added, " << d.sentChanged << " changed, " << d.sentDeleted
              << " deleted\n";
    std::cout << "  phone -> PC:   " << d.received << " written, " << d.deletedOnPc << " deleted";
    if (d.matched > 0) std::cout << ", " << d.matched << " found equal on both sides";
    std::cout << "\n";
    std::cout << "  messages:      " << d.messagesToPhone << " to the phone (" << d.bytesToPhone << " bytes), "
              << d.messagesFromPhone << " from the phone (" << d.bytesFromPhone << " bytes)\n";
    std::cout << "  anchor:        " << (d.anchor.empty() ? "(none)" : d.anchor) << "\n";
    // The sum leaves out matched, so a slow sync that only found equal items still reports that
    // nothing changed; a first sync never prints this line.
    if (d.sentAdded + d.sentChanged + d.sentDeleted + d.received + d.deletedOnPc == 0 && !d.firstSync)
        std::cout << "  nothing changed on either side\n";
    // File names are printed as datastore/name, i.e. relative to the data folder.
    for (const auto& f : d.written) std::cout << "  wrote          " << d.name << "/" << f << "\n";
    for (const auto& f : d.removed) std::cout << "  removed        " << d.name << "/" << f << "\n";
    for (const auto& c : d.conflicts) std::cout << "  conflict       " << c << "\n";
    for (const auto& n : d.notes) std::cout << "  note           " << n << "\n";
    for (const auto& f : d.pending) std::cout << "  next session   " << d.name << "/" << f << "\n";
    std::cout << "  store file:    " << d.storeFile.string() << "\n";
    std::cout << "  index:         " << d.indexFile.string() << "\n";
}

// "mode" is only slow or incremental; a first sync shows as firstSync alongside it. "error" is
// always present, even when ok is true.
nlohmann::json DatastoreJson(const DemoDatastoreResult& d) {
    return nlohmann::json{{"name", d.name},
                          {"ok", d.ok},
                          {"error", d.error},
                          {"mode", d.slowSync ? "slow" : "incremental"},
                          {"firstSync", d.firstSync},
                          {"sessions", d.sessions},
                          {"sent", {{"added", d.sentAdded}, {"changed", d.sentChanged}, {"deleted", d.sentDeleted}}},
                          {"received", {{"written", d.received}, {"deleted", d.deletedOnPc}, {"matched", d.matched}}},
                          {"messages", {{"toPhone", d.messagesToPhone}, {"fromPhone", d.messagesFromPhone}}},
                          {"bytes", {{"toPhone", d.bytesToPhone}, {"fromPhone", d.bytesFromPhone}}},
                          {"anchor", d.anchor},
                          {"written", d.written},
                          {"removed", d.removed},
                          {"conflicts", d.conflicts},
                          {"notes", d.notes},
                          {"pending", d.pending},
                          {"storeFile", d.storeFile.string()},
                          {"index", d.indexFile.string()}};
}

}  // namespace syncml::host::cli
