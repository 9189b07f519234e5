#pragma once

#include "platform/file_lock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarvolin {

class AppendableFile;

// The record of frames already sent to a telemetry server, one key a line in a small file that
// survives restarts, so that no frame is sent twice. A key is added only once the server has
// taken the frame, in one write that reaches the disk before the next frame is sent.
//
// A key is ForwardKey's hash of the frame's time and bytes. Lines of the first form, the time
// and the whole frame in hex, are read as well.
//
// Only one program at a time forwards with a ledger: Open takes its lock, a file beside it, and
// Close releases it.
class ForwardLedger {
  public:
    // The ledger in the file at path; the files of alsoHonoured hold frames sent before, and are
    // read, never written.
    explicit ForwardLedger(std::string path, std::vector<std::string> alsoHonoured = {});
    ~ForwardLedger();
    ForwardLedger(const ForwardLedger&) = delete;
    ForwardLedger& operator=(const ForwardLedger&) = delete;

    // The ledger of frames sent to the server at url, in the user's state folder:
    // $XDG_STATE_HOME/tarvolin/forwarded/<ForwardLedgerName>, or ~/.local/state/tarvolin/...;
    // on Windows %LOCALAPPDATA%/tarvolin/forwarded/.... The single ledger that earlier versions
    // kept for every server is honoured for each of them.
    static std::unique_ptr<ForwardLedger> ForServer(const std::string& url);
    static std::string EarlierVersionsPath();

    const std::string& Path() const { return path_; }
    // Whether the files could be read, and the ledger opened (a missing file is an empty
    // ledger); why not, if not.
    bool Loaded() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    bool Contains(const std::string& key) const { return keys_.contains(key); }
    // Takes in the lines that another program (a second window, the tool) added since the last
    // reading; a ledger that could not be read is read again.
    void Refresh();

    enum class Opening { Open, Held, Failed };
    // Makes the ledger ready for Add before anything is sent: takes its lock for this program,
    // opens the file for appending, ends a last line that a full disk left without its end (so
    // that no key is glued to it), and reads what other programs added. Held: another program
    // forwards with it, as Holder() says; Failed: Error() says why.
    Opening Open(const std::string& programName);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Holder() const { return lock_.Holder(); }
    // Adds a key while open; false, with Error() set, when it could not be written.
    bool Add(const std::string& key);
    // Releases the lock: another program may forward with the ledger now.
    void Close();

  private:
    struct LedgerFile {
        std::string path;
        std::uint64_t readBytes = 0; // in whole lines, taken in so far
    };
    // False, with error_ set, when the file could not be read.
    bool Read(LedgerFile& file);
    Opening FailOpening(std::string error);

    std::string path_;
    std::vector<LedgerFile> files_; // the ledger's own first
    std::unordered_set<std::string> keys_;
    std::string error_;
    FileLock lock_;
    std::unique_ptr<AppendableFile> file_; // while open
};

} // namespace tarvolin
