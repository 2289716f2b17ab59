// The first TLS connection of a process costs a few hundred milliseconds on top of the handshake
// (the certificate store loads its roots; Wine reads the whole host store). Starting that work on a
// thread of its own while the first connection is still being set up hides most of it.
#pragma once

namespace maillib {

// Once per loaded library; returns at once. Safe to call from DllMain: the thread only starts
// running once the loader is done.
void StartTlsWarmUp();

}  // namespace maillib
