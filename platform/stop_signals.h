#pragma once

#include <string>

namespace tarvolin {

// SIGINT and SIGTERM ask a long-running command (the tool's live session) to stop. While they are
// watched they no longer end the program: each makes a descriptor readable, which the program's
// event loop watches, so that the work ends in order (the recording closed whole, the files
// written). The handler only writes a byte to a pipe. A program that is stuck (say in a write to
// a pipe that nobody reads) cannot take that byte: a second signal that comes before the first
// was taken ends it as if the signals were not watched.
//
// On Windows, whose tool has no live reception, watching is not available.

// Starts watching (a second call while watching does nothing); false, with the reason in error,
// when it cannot.
bool WatchStopSignals(std::string& error);

// The descriptor that becomes readable once a stop signal arrived (to be watched for reading,
// e.g. by a QSocketNotifier of type Read); -1 while not watching.
int StopSignalDescriptor();

// Takes the stop signals that came (the descriptor is no longer readable after it), so that the
// next one is a new stop rather than the sign of a stuck program.
void TakeStopSignals();

// Gives both signals the handling they had before and closes the descriptor; whatever watched it
// must be gone or disabled first.
void StopWatchingSignals();

} // namespace tarvolin
