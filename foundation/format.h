#pragma once
// printf-style formatting into wide strings, in the C locale whatever the process locale is.
//
// Conventions are those of the plug-in's original platform: %s takes a wide (UTF-16) string, %d
// and %u a 32-bit integer (%lld / %I64d for 64 bits), %f a double with six decimals unless a
// precision is given. Arguments are type-checked at the call: a mismatch is converted, never read
// as raw bits. %n writes nothing.
//
// A result must fit the largest of the buffers 1000 * 5^k units (k = 0..7), at most 78124999
// units; a longer one is produced by the fallback formatter instead.
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>

#include "foundation/wide_string.h"

struct FormatArgument {
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };

    template <typename T>
    requires std::is_integral_v<T> FormatArgument(
        T value)  // NOLINT: built from the call's arguments
        : kind(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned),
          bits(static_cast<uint64_t>(value)) {}
    FormatArgument(double value) : kind(Kind::Real), real(value) {}                    // NOLINT
    FormatArgument(const char16_t* value) : kind(Kind::Text), text(value) {}           // NOLINT
    FormatArgument(const WideString& value) : kind(Kind::Text), text(value.Text()) {}  // NOLINT
    FormatArgument(const void* value)                                                  // NOLINT
        : kind(Kind::Pointer), bits(reinterpret_cast<uintptr_t>(value)) {}

    int64_t Signed() const;
    uint64_t Unsigned() const;
    double Real() const;

    Kind kind;
    uint64_t bits = 0;  // integers and pointers, two's complement for signed values
    double real = 0;
    const char16_t* text = nullptr;
};

using FormatArguments = std::span<const FormatArgument>;

WideString FormatList(const char16_t* pattern, FormatArguments arguments);
// The formatter for results too long for any buffer: width pads integers with zeros, precision
// (5 when absent) applies to %f through FixedText, a malformed directive empties the result.
WideString FallbackFormat(const char16_t* pattern, FormatArguments arguments);

template <typename... Arguments>
WideString Format(const char16_t* pattern, const Arguments&... arguments) {
    const std::array<FormatArgument, sizeof...(Arguments)> list{FormatArgument(arguments)...};
    return FormatList(pattern, list);
}

template <typename... Arguments>
void Format(WideString& result, const char16_t* pattern, const Arguments&... arguments) {
    result = Format(pattern, arguments...);
}
