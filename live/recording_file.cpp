#include "live/recording_file.h"

#include "platform/file_access.h"

namespace tarvolin {

bool RecordingFile::Open(const std::string& path, std::string& error) {
    file_.setFileName(QString::fromStdString(path));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = path + " cannot be opened for recording: " + file_.errorString().toStdString();
        return false;
    }
    path_ = path;
    return true;
}

bool RecordingFile::Append(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        return true;
    }
    const qint64 sizeBefore = file_.size();
    const qint64 written =
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (written == static_cast<qint64>(bytes.size())) {
        return true;
    }
    error = "recording to " + path_ + " failed: " + file_.errorString().toStdString();
    if (written > 0) {
        file_.resize(sizeBefore);
    }
    return false;
}

bool RecordingFile::Close(std::string& error) {
    if (!file_.isOpen()) {
        return true;
    }
    const bool synced = SyncFileDescriptor(file_.handle());
    file_.close();
    if (!synced || file_.error() != QFileDevice::NoError) {
        error = "the recording " + path_ + " may be incomplete on the disk";
        return false;
    }
    return true;
}

} // namespace tarvolin
