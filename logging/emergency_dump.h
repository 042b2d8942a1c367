// The emergency dump: the plain-text report of a fault or an uncaught error, written to
// "tmp-kiln.err" in the current directory and to standard error when that is a console or a pipe.
#pragma once

#include <cstdint>

struct _EXCEPTION_POINTERS;

namespace quil::logging {

// The code under which the program raises its own errors as system exceptions; the one
// parameter is the address of the `Error`.
constexpr std::uint32_t kSystemErrorException = 0xEC5EBD11;
// The code under which a fatal error of the collector is raised; the parameters are the address
// of its message (zero-terminated bytes) and the thread's last error code.
constexpr std::uint32_t kCollectorPanicException = 0xEBAD9C9C;

// Writes the dump for the exception; the caller then ends the process with exit code 127. Only
// the first caller writes; a thread that comes while a dump is being written ends at once with
// exit code 127.
void writeEmergencyDump(_EXCEPTION_POINTERS* pointers);

// The same for an exception of the thread `threadId`, written by another thread (one whose stack
// is used up cannot write it itself). Its frames are not walked.
void writeEmergencyDumpFor(_EXCEPTION_POINTERS* pointers, std::uint32_t threadId);

// Whether a dump has been started (the process is ending).
bool dumpInProgress();

}  // namespace quil::logging
