// Real collections for the object and collector tests: the collector started
// as start-up starts it, records of threads that allocate without a native
// thread of their own listed as the thread layer lists them, and a
// collection requested as `System.gc()` requests it, whose only roots (the
// caller's threads being unscanned) are the objects the test names.
#pragma once

#include <cstdint>
#include <vector>

namespace qvm::testing {

// The thread layer's start-up (threading, thread-local storage, the fault
// handlers, the Java thread layer, the trap pages); once per process.
void startThreadLayer();

// The heap must exist. The thread layer, the direct global references, the
// collector (`GC.init`), its main thread and the Invoker, the permission
// (collections at any time, or only those `collectWith` asks for), then
// booted; once per process: the first call decides.
void startCollector(bool collectionsAllowed = true);

// Puts a thread record (a `ThreadRecord`'s bytes or an `ExecEnv`) on the
// thread list without a stack: every collection retires and restarts its
// heaplets and pools, sweeps its LARGE chunks and adopts its finalizable
// list, but neither counts nor scans it. Starts the collector first (its
// start-up makes the thread list afresh). The record must not allocate while
// a collection runs. `unlistRecord` takes it off again.
void listRecord(void* record);
void unlistRecord(void* record);

// One explicit collection whose roots are the given object headers (held in
// direct global slots for its duration), beside the process's own roots;
// collections are allowed for it and the permission is put back after.
// Answers the collections run since start-up.
uint64_t collectWith(const std::vector<uint64_t>& liveHeaders);

}  // namespace qvm::testing
