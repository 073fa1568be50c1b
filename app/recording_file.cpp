/*
 * Reads recording files into memory, has ReadRecording parse them, and words a refusal as one line
 * for the user. AddRecordingPlayers gets its files through LoadRecordingFile and makes a player
 * for each device found in them. Paths go through EscapeDeviceString before they enter a message.
 */
#include "app/recording_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "codec/device_string.h"

using corvel::hid::RecordingError;
using corvel::hid::RecordingReadResult;

namespace {

const char* ErrorWords(RecordingError e) {
  switch (e) {
    case RecordingError::kNone:
      return "no error";
    case RecordingError::kUnknownLine:
      return "not a line of a recording (#, D:, R:, N:, P:, I: or E:)";
    case RecordingError::kBadNumber:
      return "a number is missing, malformed or too large";
    case RecordingError::kBadBytes:
      return "a byte is not two hex digits";
    case RecordingError::kLengthMismatch:
      return "the length differs from the number of bytes";
    case RecordingError::kTooLong:
      return "too long (descriptors up to 4096 bytes, reports up to 16384)";
    case RecordingError::kEmptyReport:
      return "a report without bytes";
    case RecordingError::kBadTime:
      return "the time is not SECONDS.MICROSECONDS (six digits after the dot)";
    case RecordingError::kRepeatedLine:
      return "a second line of this kind for the same device";
    case RecordingError::kReportBeforeDescriptor:
      return "a report before its device's R: line";
    case RecordingError::kNoDescriptor:
      return "no report descriptor (R: line) for a device";
  }
  return "malformed";
}

}  // namespace

std::string RecordingErrorText(const std::string& path, const RecordingReadResult& r) {
  std::string text = EscapeDeviceString(path);
  if (r.line != 0) text += ":" + std::to_string(r.line);
  return text + ": " + ErrorWords(r.error);
}

bool LoadRecordingFile(const std::string& path, RecordingReadResult* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = EscapeDeviceString(path) + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[65536];
  // The last chunk usually comes up short, which fails the read although bytes arrived; gcount()
  // still takes them in. A file of 70000 bytes comes as 65536 and 4464, then a read of none ends
  // the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so the text grows at most one chunk past the limit, even from an
    // input without end.
    if (text.size() > kMaxRecordingFileBytes) {
      *error = EscapeDeviceString(path) + ": larger than 1 GiB";
      return false;
    }
  }
  // The loop ends the same way at the end of the file and on a read error; bad() tells them apart,
  // so half a file is not parsed as a whole one.
  if (in.bad()) {
    *error = EscapeDeviceString(path) + ": read error";
    return false;
  }
  // Parsed into a local, so a refused file leaves *out as it was.
  RecordingReadResult r = corvel::hid::ReadRecording(text);
  if (r.error != RecordingError::kNone) {
    *error = RecordingErrorText(path, r);
    return false;
  }
  *out = std::move(r);
  return true;
}

bool AddRecordingPlayers(const std::vector<std::string>& paths,
                         corvel::hid::rec::PlayOptions options,
                         std::vector<std::unique_ptr<corvel::hid::rec::RecordingPlayer>>* players,
                         std::string* error) {
  // Two passes: players are added only after every file has loaded, or a refusal of the second
  // file would leave the first one's devices behind.
  std::vector<RecordingReadResult> files;
  for (const std::string& path : paths) {
    files.emplace_back();
    if (!LoadRecordingFile(path, &files.back(), error)) return false;
  }
  for (const RecordingReadResult& file : files) {
    for (const corvel::hid::RecordedDevice& device : file.devices)
      players->push_back(corvel::hid::rec::RecordingPlayer::Add(device, options));
  }
  return true;
}
