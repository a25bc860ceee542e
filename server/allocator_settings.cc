// The allocator settings of tarvola-db, read by jemalloc when the program starts (the service is
// linked with it outside sanitizer builds; see docs/server.md, "Memory").
//
// Why jemalloc: a storm of connections leaves glibc's heap at its peak after they close. Each
// connection's buffers are freed, but between them sit the few small objects allocated while they
// were open that live on (the device records of the tree, the event loop's descriptor slots), so
// few whole pages are free to give back even with malloc_trim. jemalloc keeps objects of one size
// class together, so the pages of the closed connections empty out entirely.
//
// background_thread: pages are given back on a timer, also when the service is idle after the
//   storm (otherwise only allocations trigger the purge).
// dirty_decay_ms: freed pages are given back after about a second unused (the default is 10 s),
//   muzzy_decay_ms: and returned outright rather than kept lazily.
// The environment variable MALLOC_CONF still overrides these, for measurements.
extern "C" {
// NOLINTNEXTLINE: the name and type are jemalloc's.
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
