#pragma once

// While it lives, the n-th allocation through the foundation's hooks (counted
// from 1, reallocations included) fails, and every block the hooks hand out is
// tracked so that a test can tell whether anything leaked.
class HookFailureInjector
{
public:
    explicit HookFailureInjector(long failAt);
    ~HookFailureInjector();
    HookFailureInjector(const HookFailureInjector&) = delete;
    HookFailureInjector& operator=(const HookFailureInjector&) = delete;

    bool failed() const;
    long liveBlocks() const;
};
