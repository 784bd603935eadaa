// The session history of a data folder: one JSON file per session in
// DIR/.syncml-host/sessions/<id>.json, each written atomically (0600). The
// history is bounded: the oldest records go once there are more than
// kMaxSessionsKept or they take more than kMaxHistoryBytes together.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/history/session_record.h"

namespace syncml::host {

constexpr std::size_t kMaxSessionsKept = 200;
constexpr std::uintmax_t kMaxHistoryBytes = 16u << 20;
constexpr std::uintmax_t kMaxRecordBytes = 2u << 20;  // a larger file is not read

std::filesystem::path HistoryFolder(const std::filesystem::path& data);

// Gives the record its time and a new id ("YYYYMMDD-HHMMSS-N", UTC, N the
// first free number) and writes it; then drops the oldest records beyond the
// bounds. false with `error` (nothing was written).
bool SaveSession(const std::filesystem::path& data, SessionRecord& record, std::string& error,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The records of a data folder, oldest first; files that are not records are skipped.
std::vector<SessionRecord> ListSessions(const std::filesystem::path& data);

// One record by id, or "last" for the newest. false with `error`.
bool LoadSession(const std::filesystem::path& data, const std::string& id, SessionRecord& record, std::string& error);

}  // namespace syncml::host
