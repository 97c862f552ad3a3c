/*
 * Defines the 32-bit status codes that factories and operations return: kStatusOk is zero and each
 * failure has a distinct nonzero value.
 */
#pragma once

#include <cstdint>

using VnlStatus = std::int32_t;

constexpr VnlStatus kStatusOk = 0;
constexpr VnlStatus kStatusOutOfMemory = 1000001;
constexpr VnlStatus kStatusBusy = 5000001;
constexpr VnlStatus kStatusNotAllowed = 5000002;
constexpr VnlStatus kStatusInvalidArgument = 5000003;
constexpr VnlStatus kStatusInvalidSampleRate = 5000004;
constexpr VnlStatus kStatusInvalidChannelCount = 5000005;
