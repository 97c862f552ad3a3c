#pragma once

// Vendor-specific requests (effVendorSpecific) that the library's VST entry
// forwarder sends to the processor through JUCE's wrapper; the index is the
// request, chosen so that no host sends it by chance.
//
// The host set parameter `value` to `opt`.
constexpr int kVendorRequestHostSetsParameter = 0x4C6D5073; // "LmPs"
