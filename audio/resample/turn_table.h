#pragma once

// Cosines and sines of the multiples of one angle, for the filters' sincs and the transforms'
// factors: m x step is a multiple of a block plus a rest, each with its cosine and sine from
// libm once, in extended precision, and the two are joined by the angle-sum formulas. About two
// libm calls per square root of the count instead of one or two per value, at a few units in
// the last place of 1. The angles carry extended precision's rounding rather than double's:
// at thousands of turns, where a double angle is off by parts in 1e13, these stay near 1e-16.

#include <cstddef>
#include <vector>

class TurnTable {
  public:
    // For m = 0 .. most - 1.
    TurnTable(long double step, std::size_t most);

    double Cos(std::size_t m) const {
        const Turn &a = start_[m / block_], &b = rest_[m % block_];
        return a.cos * b.cos - a.sin * b.sin;
    }
    double Sin(std::size_t m) const {
        const Turn &a = start_[m / block_], &b = rest_[m % block_];
        return a.sin * b.cos + a.cos * b.sin;
    }

  private:
    struct Turn {
        double cos, sin;
    };
    static std::vector<Turn> Turns(long double step, std::size_t count, std::size_t stride);

    std::size_t block_;
    std::vector<Turn> start_, rest_;
};
