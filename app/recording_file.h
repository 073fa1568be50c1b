// Recording files for the command line (--simulate-file, replay, descriptor
// files): read whole, refused with the line at fault, and played as
// simulated devices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_recording.h"
#include "platform/hid/rec/recording_player.h"

// The longest recording file read into memory.
inline constexpr std::size_t kMaxRecordingFileBytes = std::size_t{1} << 30;

// What is wrong, for the user: "FILE:LINE: what" (no line for the whole file).
std::string RecordingErrorText(const std::string& path, const corvel::hid::RecordingReadResult& r);

// Reads and checks the file. False with *error for the user when it cannot
// be read or is refused; nothing is kept then.
bool LoadRecordingFile(const std::string& path, corvel::hid::RecordingReadResult* out,
                       std::string* error);

// Each device of each file as a simulated device playing its recording, in
// order. False with *error, and no device added, when a file is refused.
bool AddRecordingPlayers(const std::vector<std::string>& paths,
                         corvel::hid::rec::PlayOptions options,
                         std::vector<std::unique_ptr<corvel::hid::rec::RecordingPlayer>>* players,
                         std::string* error);
