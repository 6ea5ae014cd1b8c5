"""The benchmarks' reading of a process's memory."""


def peak_kib(pid):
    """The highest resident size process `pid` has had so far (VmHWM), in KiB."""
    with open("/proc/%d/status" % pid) as status:
        return int(next(line for line in status if line.startswith("VmHWM")).split()[1])
