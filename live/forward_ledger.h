#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarvolin {

// The record of frames already sent to a telemetry server, one key a line in a small file that
// survives restarts, so that no frame is sent twice. A key is added only once the server has
// taken the frame, and the line reaches the disk before the next frame is sent.
//
// A key is ForwardKey's hash of the frame's time and bytes. A ledger of the first form, whose
// lines hold the time and the whole frame in hex, is read as well and rewritten in keys once.
class ForwardLedger {
  public:
    explicit ForwardLedger(std::string path);

    // Whether the file could be read (a missing file is an empty ledger); why not, if not.
    bool Loaded() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    bool Contains(const std::string& key) const { return keys_.contains(key); }
    // Takes in the lines that another program (a second window, the tool) added since the last
    // reading; a ledger that could not be read is read again.
    void Refresh();
    // False, with Error() set, when the line could not be written.
    bool Add(const std::string& key);

    // $XDG_STATE_HOME/tarvolin/forwarded-frames, or ~/.local/state/tarvolin/forwarded-frames;
    // on Windows %LOCALAPPDATA%/tarvolin/forwarded-frames.
    static std::string DefaultPath();

  private:
    bool RewriteAsKeys(const std::vector<std::string>& keys);

    std::string path_;
    std::unordered_set<std::string> keys_;
    std::string error_;
    std::uint64_t readBytes_ = 0; // of the file, in whole lines, taken in so far
};

} // namespace tarvolin
