#pragma once

namespace bootwell::linux_files {

// The kernel tells a lease's holder that another opens the file with SIGIO,
// whose default action ends the process, the dialog's with it. Where SIGIO
// is left at its default, or ignored, a handler of the store's takes it
// (once, for the whole process, whichever thread the signal reaches): it
// lets go at once of every read lease that a writer broke, and settles the
// downgrade of a write lease that a reader broke, so that nobody waits for
// this process to answer. False where another handler of SIGIO stays in
// place: then no read lease is taken, since nothing would let go of it.
bool ListenForLeaseBreaks();

}  // namespace bootwell::linux_files
