#pragma once

#include "live/forward_key_set.h"
#include "platform/file_id.h"
#include "platform/file_lock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
// Close releases it. The ledger and its lock are regular files, never written through a
// symbolic link. A ledger whose lines are largely repeats, lines of the first form or torn ones
// is rewritten with one line a key when it is opened (whole or not at all, under its lock).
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

    bool Contains(const std::string& key) const;
    std::size_t KeyCount() const { return keys_.Size(); }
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

    // A ledger is rewritten once at least this many of its bytes are in lines that add no key
    // of their own (repeats, lines of the first form, torn lines), and they are a quarter of it
    // or more.
    static constexpr std::uint64_t kCompactAtIdleBytes = 64 * 1024;

  private:
    struct LedgerFile {
        std::string path;
        std::uint64_t readBytes = 0; // in whole lines, taken in so far
        FileId id;                   // of the file read, once readBytes > 0
    };
    // False, with error_ set, when the file could not be read.
    bool Read(LedgerFile& file);
    void Take(std::string_view line, bool own);
    bool CompactionDue() const;
    // Rewrites the ledger's own file with each of its keys once; false, with error_ set, when it
    // could not be (the file is then as it was).
    bool Compact();
    Opening FailOpening(std::string error);

    std::string path_;
    std::vector<LedgerFile> files_; // the ledger's own first
    ForwardKeySet keys_;
    // Of the ledger's own file: the bytes of its lines, and of those that brought a new key in
    // the key form.
    std::uint64_t ownBytes_ = 0;
    std::uint64_t ownKeyBytes_ = 0;
    std::string error_;
    FileLock lock_;
    std::unique_ptr<AppendableFile> file_; // while open
};

} // namespace tarvolin
