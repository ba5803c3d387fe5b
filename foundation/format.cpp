/*
 * Turns a printf-style pattern and a list of type-tagged arguments into a wide string. FormatList
 * drives the main path: FormatBounded copies plain text and hands each '%' to ParseDirective,
 * whose Directive then steers Field to the integer, real or text writer, and Pad settles the
 * width. One ArgumentCursor is shared by parsing and writing, so '*' widths, '*' precisions and
 * values are taken in pattern order. When the text outgrows kLargestResult it is dropped, and
 * FallbackFormat starts again from the first character with simpler rules.
 */
#include "foundation/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/number_text.h"

int64_t FormatArgument::Signed() const {
    return kind == Kind::Real ? static_cast<int64_t>(real) : static_cast<int64_t>(bits);
}

// Going through int64_t lets a negative real keep its two's complement bits: -1.5 becomes -1,
// which %x prints as ffffffff.
uint64_t FormatArgument::Unsigned() const {
    return kind == Kind::Real ? static_cast<uint64_t>(static_cast<int64_t>(real)) : bits;
}

double FormatArgument::Real() const {
    if (kind == Kind::Real) return real;
    return kind == Kind::Signed ? static_cast<double>(static_cast<int64_t>(bits))
                                : static_cast<double>(bits);
}

namespace {

constexpr size_t kLargestResult = 78125000 - 1;  // 1000 * 5^7 units, one kept for the NUL

struct Directive {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1;   // -1: none given
    int lengthBits = 32;  // the argument's width as the platform reads it
    char16_t conversion = 0;
};

// Consumes the arguments in order; a missing one reads as 0 / null.
class ArgumentCursor {
  public:
    explicit ArgumentCursor(FormatArguments arguments) : arguments_(arguments) {}
    const FormatArgument& Next() {
        // Static because Next returns a reference, which must outlive the call. Its kind is
        // Signed, so a %s without an argument prints (null).
        static const FormatArgument kMissing(0);
        return next_ < arguments_.size() ? arguments_[next_++] : kMissing;
    }

  private:
    FormatArguments arguments_;
    size_t next_ = 0;
};

int ReadNumber(const char16_t*& at) {
    int value = 0;
    // Digits past the ninth are consumed but dropped, which keeps the value at 999999999 or less
    // and inside an int. Without a digit the result is 0, so "%.f" means precision 0.
    for (; *at >= u'0' && *at <= u'9'; ++at)
        value = value < 100000000 ? value * 10 + (*at - u'0') : value;
    return value;
}

// Parses flags, width, precision and length after the '%'; at ends on the conversion letter.
Directive ParseDirective(const char16_t*& at, ArgumentCursor& cursor) {
    Directive d;
    for (;; ++at) {
        if (*at == u'-')
            d.left = true;
        else if (*at == u'+')
            d.plus = true;
        else if (*at == u' ')
            d.space = true;
        else if (*at == u'#')
            d.alternate = true;
        else if (*at == u'0')
            d.zero = true;
        else
            break;
    }
    // For "%*.*f" the cursor yields the width, the precision and then the number itself. A width
    // of -5 means left-aligned in 5 columns.
    if (*at == u'*') {
        ++at;
        d.width = static_cast<int>(cursor.Next().Signed());
        if (d.width < 0) {
            d.left = true;
            d.width = -d.width;
        }
    } else {
        d.width = ReadNumber(at);
    }
    if (*at == u'.') {
        ++at;
        if (*at == u'*') {
            ++at;
            d.precision = static_cast<int>(cursor.Next().Signed());
        } else {
            d.precision = ReadNumber(at);
        }
        if (d.precision < 0) d.precision = -1;
    }
    // One h means 16 bits and a second h 8; a single l stays at 32 and ll reaches 64, so %ld reads
    // 32 bits. For I64 and I32 the extra step of 2 lands on the last digit, and the loop's ++at
    // then moves past it.
    for (;; ++at) {
        if (*at == u'h')
            d.lengthBits = d.lengthBits == 16 ? 8 : 16;
        else if (*at == u'l')
            d.lengthBits = d.lengthBits == 64 || at[-1] == u'l' ? 64 : 32;
        else if (*at == u'j' || *at == u'z' || *at == u't' || *at == u'q' || *at == u'L')
            d.lengthBits = 64;
        else if (*at == u'I' && at[1] == u'6' && at[2] == u'4')
            at += 2, d.lengthBits = 64;
        else if (*at == u'I' && at[1] == u'3' && at[2] == u'2')
            at += 2, d.lengthBits = 32;
        else if (*at == u'I')
            d.lengthBits = 64;
        else if (*at == u'w')
            continue;
        else
            break;
    }
    d.conversion = *at;
    return d;
}

uint64_t Narrowed(uint64_t value, int bits) {
    return bits >= 64 ? value : value & ((uint64_t{1} << bits) - 1);
}

int64_t SignExtended(uint64_t value, int bits) {
    if (bits >= 64) return static_cast<int64_t>(value);
    const uint64_t sign = uint64_t{1} << (bits - 1);
    value = Narrowed(value, bits);
    // Flipping the sign bit and then subtracting it spreads it upward: with 8 bits, 0xFF becomes
    // 0x7F, and 0x7F - 0x80 is -1.
    return static_cast<int64_t>((value ^ sign) - sign);
}

std::u16string Widened(const char* begin, const char* end) {
    return std::u16string(begin, end);
}

// Places sign, prefix and digits in the field as printf does.
std::u16string Pad(const Directive& d, std::u16string sign, std::u16string digits,
                   bool zeroAllowed) {
    const size_t used = sign.size() + digits.size();
    const size_t width = static_cast<size_t>(d.width);
    if (used >= width) return sign + digits;
    // Zeros go between sign and digits, blanks go outside: 255 under %#08x has sign 0x and digits
    // ff, so four zeros give 0x0000ff. Left alignment cancels the zero flag.
    const std::u16string fill(width - used, d.zero && zeroAllowed && !d.left ? u'0' : u' ');
    if (d.left) return sign + digits + fill;
    if (d.zero && zeroAllowed) return sign + fill + digits;
    return fill + sign + digits;
}

std::u16string SignOf(bool negative, const Directive& d) {
    if (negative) return u"-";
    if (d.plus) return u"+";
    if (d.space) return u" ";
    return u"";
}

std::u16string IntegerField(const Directive& d, const FormatArgument& argument) {
    const bool isSigned = d.conversion == u'd' || d.conversion == u'i';
    // The argument is cut to the directive's length first: 5000000000 under %d keeps its low 32
    // bits and prints 705032704.
    const int64_t signedValue = SignExtended(argument.Unsigned(), d.lengthBits);
    const bool negative = isSigned && signedValue < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the most negative value,
    // which has no positive int64_t counterpart.
    const uint64_t magnitude = isSigned ? (negative ? 0 - static_cast<uint64_t>(signedValue)
                                                    : static_cast<uint64_t>(signedValue))
                                        : Narrowed(argument.Unsigned(), d.lengthBits);
    const int base = d.conversion == u'o'                             ? 8
                     : (d.conversion == u'x' || d.conversion == u'X') ? 16
                                                                      : 10;
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base).ptr;
    if (d.conversion == u'X')
        for (char* c = buffer; c < end; ++c) *c = static_cast<char>(std::toupper(*c));
    std::u16string digits = Widened(buffer, end);
    // An explicit precision of 0 prints the value 0 as no digits at all; otherwise precision is a
    // minimum digit count, so 7 under %.3d is 007.
    if (d.precision == 0 && magnitude == 0) digits.clear();
    if (d.precision > 0 && digits.size() < static_cast<size_t>(d.precision)) {
        digits.insert(0, static_cast<size_t>(d.precision) - digits.size(), u'0');
    }
    std::u16string sign = isSigned ? SignOf(negative, d) : u"";
    // The 0x prefix travels with the sign so that zero fill lands after it. Octal instead gets a
    // leading 0 digit unless precision has already supplied one, so %#.0o of 0 still prints 0.
    if (d.alternate && magnitude != 0 && base == 16) sign += d.conversion == u'X' ? u"0X" : u"0x";
    if (d.alternate && base == 8 && (digits.empty() || digits[0] != u'0'))
        digits.insert(0, 1, u'0');
    return Pad(d, sign, digits, d.precision < 0);
}

std::u16string RealField(const Directive& d, double value) {
    const char16_t c = d.conversion;
    const bool upper = c == u'F' || c == u'E' || c == u'G' || c == u'A';
    const int precision = d.precision < 0 ? 6 : d.precision;
    std::chars_format format = std::chars_format::fixed;
    if (c == u'e' || c == u'E') format = std::chars_format::scientific;
    if (c == u'g' || c == u'G') format = std::chars_format::general;
    if (c == u'a' || c == u'A') format = std::chars_format::hex;
    // signbit also catches -0.0, which prints as -0.000000 under %f. The digits are made from the
    // magnitude so that Pad can put zeros after the sign.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::string text(32, '\0');
    // to_chars reports a buffer that is too small, and the loop retries with four times the room.
    // The largest double under %f needs 316 characters, so it fails at 32 and 128 and fits in 512.
    for (;;) {
        const int digits = (c == u'g' || c == u'G') && precision == 0 ? 1 : precision;
        const auto result =
            (c == u'a' || c == u'A') && d.precision < 0
                ? std::to_chars(text.data(), text.data() + text.size(), magnitude, format)
                : std::to_chars(text.data(), text.data() + text.size(), magnitude, format, digits);
        if (result.ec == std::errc()) {
            text.resize(static_cast<size_t>(result.ptr - text.data()));
            break;
        }
        text.resize(text.size() * 4);
    }
    if (c == u'a' || c == u'A') text.insert(0, "0x");
    if (d.alternate && text.find('.') == std::string::npos && std::isfinite(value) &&
        format != std::chars_format::general) {
        // The point belongs before the exponent: 3 under %#.0e comes out of to_chars as 3e+00 and
        // becomes 3.e+00.
        const size_t exponent = text.find_first_of("ep");
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".");
    }
    if (upper)
        for (char& ch : text) ch = static_cast<char>(std::toupper(ch));
    return Pad(d, SignOf(negative, d), Widened(text.data(), text.data() + text.size()),
               std::isfinite(value));
}

std::u16string TextField(const Directive& d, const FormatArgument& argument) {
    // A null text and an argument of another kind both print (null), cut by the precision like
    // other text.
    std::u16string_view text =
        argument.kind == FormatArgument::Kind::Text && argument.text != nullptr
            ? std::u16string_view(argument.text)
            : std::u16string_view(u"(null)");
    if (d.precision >= 0 && text.size() > static_cast<size_t>(d.precision))
        text = text.substr(0, d.precision);
    return Pad(d, u"", std::u16string(text), false);
}

std::u16string Field(const Directive& d, ArgumentCursor& cursor) {
    switch (d.conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            return IntegerField(d, cursor.Next());
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            return RealField(d, cursor.Next().Real());
        case u's':
        case u'S':
            return TextField(d, cursor.Next());
        case u'c':
        case u'C':
            return Pad(d, u"", std::u16string(1, static_cast<char16_t>(cursor.Next().Unsigned())),
                       false);
        case u'p': {
            // HexText drops leading zeros, so they are put back to reach a fixed 16 digits.
            std::u16string digits(HexText(cursor.Next().Unsigned()).View());
            return Pad(d, u"",
                       std::u16string(16 - std::min<size_t>(16, digits.size()), u'0') + digits,
                       false);
        }
        case u'n':
            // The argument is still taken so that later directives stay matched to theirs.
            cursor.Next();
            return u"";
        default:
            // %% arrives here and prints one '%'; an unknown letter also prints itself, and
            // neither takes an argument for its value.
            return std::u16string(1, d.conversion);
    }
}

// The full text, or false when it would not fit the largest buffer.
bool FormatBounded(const char16_t* pattern, FormatArguments arguments, std::u16string& out) {
    ArgumentCursor cursor(arguments);
    // ParseDirective leaves at on the conversion letter and the loop's ++at passes it. A pattern
    // that ends inside a directive has to break out first, or the loop would step over the
    // terminating NUL.
    for (const char16_t* at = pattern; *at != 0; ++at) {
        if (*at != u'%') {
            out += *at;
        } else if (*++at == 0) {
            break;
        } else {
            const Directive d = ParseDirective(at, cursor);
            if (*at == 0) break;
            out += Field(d, cursor);
        }
        if (out.size() > kLargestResult) return false;
    }
    return true;
}

}  // namespace

WideString FormatList(const char16_t* pattern, FormatArguments arguments) {
    if (pattern == nullptr) return {};
    std::u16string text;
    if (!FormatBounded(pattern, arguments, text)) return FallbackFormat(pattern, arguments);
    return WideString(std::u16string_view(text));
}

namespace {

// One fallback directive after its '%'; false when it is malformed (the whole result is empty).
bool FallbackDirective(const char16_t*& at, ArgumentCursor& cursor, std::u16string& out) {
    int width = 0, precision = 5;
    bool sawPoint = false;
    for (;; ++at) {
        const char16_t c = *at;
        if (c == 0) return false;
        if (c == u'.') {
            if (sawPoint) return false;
            sawPoint = true;
            precision = 0;
            continue;
        }
        if (c >= u'0' && c <= u'9') {
            // Digits before the point build the width and those after it the precision. A leading
            // 0 leaves the width unchanged, since integers are zero-filled here anyway.
            int& number = sawPoint ? precision : width;
            number = number < 100000000 ? number * 10 + (c - u'0') : number;
            continue;
        }
        std::u16string digits;
        bool negative = false;
        switch (c) {
            case u'd':
            case u'i': {
                const auto value = static_cast<int32_t>(cursor.Next().Signed());
                negative = value < 0;
                digits = UnsignedText(negative ? 0 - static_cast<uint32_t>(value)
                                               : static_cast<uint32_t>(value))
                             .View();
                break;
            }
            case u'u':
                digits = UnsignedText(static_cast<uint32_t>(cursor.Next().Unsigned())).View();
                break;
            case u'x':
            case u'X': {
                digits = HexText(static_cast<uint32_t>(cursor.Next().Unsigned())).View();
                if (c == u'x')
                    for (char16_t& h : digits) h = FoldAscii(h);
                break;
            }
            case u'f':
                out += FixedText(cursor.Next().Real(), precision).View();
                return true;
            case u's': {
                const FormatArgument& text = cursor.Next();
                // Unlike in TextField, a null or non-text argument adds nothing.
                if (text.kind == FormatArgument::Kind::Text && text.text != nullptr)
                    out += text.text;
                return true;
            }
            case u'%':
                out += u'%';
                return true;
            default:
                continue;  // flags and length letters
        }
        if (negative) out += u'-';
        const size_t used = digits.size() + (negative ? 1 : 0);
        // The minus counts toward the width and precedes the zeros: -42 under %5d becomes -0042.
        if (static_cast<size_t>(width) > used) out.append(static_cast<size_t>(width) - used, u'0');
        out += digits;
        return true;
    }
}

}  // namespace

WideString FallbackFormat(const char16_t* pattern, FormatArguments arguments) {
    if (pattern == nullptr) return {};
    std::u16string out;
    ArgumentCursor cursor(arguments);
    for (const char16_t* at = pattern; *at != 0; ++at) {
        if (*at != u'%') {
            out += *at;
            continue;
        }
        ++at;
        // A malformed directive throws away the text built so far. Returning also keeps ++at from
        // passing the NUL after a trailing '%'.
        if (!FallbackDirective(at, cursor, out)) return {};
    }
    return WideString(std::u16string_view(out));
}
