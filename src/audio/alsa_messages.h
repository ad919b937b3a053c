// ALSA writes its own error lines to standard error when SDL probes or opens a
// device (nine of them on a machine without a sound card), before SDL reports
// the failure that the engine then tells in its own words. While an
// AlsaMessagesMuted lives, those lines are dropped.
#pragma once

class AlsaMessagesMuted {
public:
    AlsaMessagesMuted();
    ~AlsaMessagesMuted();
    AlsaMessagesMuted(const AlsaMessagesMuted&) = delete;
    AlsaMessagesMuted& operator=(const AlsaMessagesMuted&) = delete;

private:
    // The ALSA library SDL loads too (one instance per process); null where
    // there is none.
    void* library;
};
