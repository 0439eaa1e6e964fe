#pragma once

namespace bootwell::bench {

// How much of the processors' time other processes took while a
// measurement ran. The wizard is bound by the processor and the baseline by
// the disk, so a machine busy with other work slows one side of a ratio
// more than the other, and a steady baseline does not show it.
class MachineLoad {
public:
    // Starts watching.
    MachineLoad();

    // The share, 0 to 1, of all processors' time since the start that went
    // to processes other than this one and the children it has waited for.
    double OthersShare() const;

private:
    double startBusy_;
    double startOurs_;
    double startWall_;
};

}  // namespace bootwell::bench
