#pragma once

#include "bench/Ratio.h"

#include <string>
#include <vector>

namespace bootwell::bench {

// The bytes read whole, then written beside the file, flushed and renamed
// over it: what any program that changes the file must do at least.
void PlainRewrite(const std::string& path);

// The wizard's whole process, start to exit, on a large installation:
// the unattended add of one mailbox (backup and manifest included), the
// --undo of that run and a --dry-run of it, each against what the run
// cannot do without: reading, writing, flushing and renaming the two files
// it changes, timed in this process before and after each round. Each
// figure is the median of the rounds' own ratios, each round's wizard
// against that round's baseline, since on a shared machine a single
// baseline may be slow or fast by luck; when the baselines wander too far
// apart the ratios are shown but not judged. Beside them, without a limit,
// the add and its undo where another process holds userauth.cfg open, so
// that the run keeps a copy of it, against the same baselines. Then the
// same at a small installation, to show that both time and memory grow
// with the file and with nothing else. Memory is judged as time is: each
// round's peak beyond the same step's at a bare installation (files of next
// to nothing, where the program takes only what it takes of its own),
// against the size of userauth.cfg, the median of the rounds.
std::vector<Ratio> WholeRunRatios(const std::string& program);

}  // namespace bootwell::bench
